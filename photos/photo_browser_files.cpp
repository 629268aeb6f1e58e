// Operations that change files or the order of the table: delete, the
// lossless turn, the order-mode renames, the info strip's dispatcher and
// sorting. Every operation that changes files or entries is refused while
// a load runs (no nesting inside its message pumping).
#include <QCollator>
#include <QString>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>

#include "foundation/date_time.h"
#include "foundation/file_format.h"
#include "foundation/file_helpers.h"
#include "foundation/language_texts.h"
#include "foundation/text_routines.h"
#include "foundation/window_helpers.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_info.h"
#include "photos/cache_db.h"
#include "photos/dsp_effect.h"
#include "photos/exif_popup.h"
#include "photos/image_array.h"
#include "photos/photo_browser.h"
#include "photos/print_options_window.h"
#include "photos/print_sizes.h"
#include "platform/application.h"
#include "platform/component_ref.h"
#include "platform/desktop_open.h"
#include "platform/message_box.h"

using namespace xTypes_Photo;

namespace VCL_PhotoBrowser {

namespace {

// "## file(s) could not be deleted."
constexpr int UndeletedText = 732;
const char* const InfoCaption = "\xec\xa0\x95\xeb\xb3\xb4";  // 정보

// The caption colour of the EXIF pop-up's lines.
constexpr TColor ExifLabelColor = 0x800000;

// Bytes to kilobytes, to the nearest integer.
int64_t KiloBytes(int64_t bytes) { return (bytes + 512) / 1024; }

// "2026:05:03", with the time " 14:22:10" when asked.
std::string ExifDateText(TDateTime date, bool withTime) {
  TDateTimeParts p;
  if (!DecodeDateTime(date, p)) return "";
  char buf[48];
  if (withTime)
    std::snprintf(buf, sizeof buf, "%04d:%02d:%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second);
  else
    std::snprintf(buf, sizeof buf, "%04d:%02d:%02d", p.Year, p.Month, p.Day);
  return buf;
}

std::string FileNamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

int32_t PrintRank(int32_t size) {
  static const std::pair<int32_t, int32_t> ranks[] = {
      {psD03, 1},  {ps03x05, 2}, {psD04, 3},   {ps04x06, 4},  {psD05, 6},   {ps05x07, 7},
      {ps06x08, 9}, {psD08, 10}, {psDA4, 11},  {psA4, 12},    {ps08x10, 13}, {ps10x13, 14},
      {psD10, 15}, {ps10x15, 16}, {ps11x14, 17}, {ps12x14, 18}, {ps12x17, 19},
  };
  for (const auto& r : ranks)
    if (r.first == size) return r.second;
  return 21;
}

bool IsPictureContent(const std::string& path) {
  const TFormat f = File_Format(path, true);
  return f == fmtJpg || f == fmtMPO || f == fmtBmp || f == fmtPNG || f == fmtTif || f == fmtPSD || f == fmtGIF ||
         f == fmtWebP || f == fmtHeif;
}

}  // namespace

// ---- deleting ----

void TPhoto_Browser::DeleteSelectedConfirm() {
  if (FOperation.Busy == osBusy) return;
  const int32_t n = SelectedKinds();
  if (n == 0) return;
  const std::string text = ReplaceAll(LangTextUtf8(FBrowserMode == bmOrder ? 314 : 315), "##", std::to_string(n));
  SetBusy(osBusy, false);
  if (MessageBox(this, text, InfoCaption, MB_YESNO | MB_ICONINFORMATION) == IDYES) {
    FCacheDB->SetActive(false);
    DebugInfo("FCacheDB:False");
    DeleteSelectedFiles();
    UpdateCountPanels();
    FCacheDB->SetActive(true);
    DebugInfo("FCacheDB:True");
    Refresh();
    if (OnPrintsNoChg) OnPrintsNoChg(this);
    Application.ProcessMessages();
    HideInfoBar();
    FDirty = true;
    Invalidate();
  }
  FFocused = true;
  SetBusy(osIdle, false);
}

void TPhoto_Browser::DeleteSelectedFiles() {
  TImgDB& db = *FImgDB;
  const int32_t n = SelectedKinds();
  BeginProgressBar(n);
  int32_t done = 0, failed = 0;
  // An entry whose file stays is unselected, so the walk always ends.
  for (int32_t i = 1; i <= db.Count;) {
    if (!db.Items[static_cast<size_t>(i)].Selected) {
      ++i;
      continue;
    }
    if (DeleteFileFn(EntryFileName(i))) {
      RemoveEntry(i);
      StepProgressBar(++done);
    } else {
      db.Items[static_cast<size_t>(i)].Selected = 0;
      ++failed;
      ++i;
    }
  }
  for (TImgDBEntry& e : db.Items) e.Selected = 0;
  EndProgressBar();
  if (failed > 0)
    MessageBox(this, ReplaceAll(LangTextUtf8(UndeletedText), "##", std::to_string(failed)), InfoCaption,
               MB_OK | MB_ICONWARNING);
  if (OnPrintsNoChg) OnPrintsNoChg(this);
  Refresh();
}

bool TPhoto_Browser::DeleteEntryConfirm(int32_t index, std::string& deletedPath) {
  deletedPath.clear();
  if (FOperation.Busy == osBusy || index < 1 || index > FImgDB->Count) return false;
  SetBusy(osBusy, false);
  const std::string text = ReplaceAll(LangTextUtf8(FBrowserMode == bmOrder ? 314 : 315), "##", "1");
  bool deleted = false;
  if (MessageBox(this, text, LangTextUtf8(304), MB_YESNO | MB_ICONINFORMATION) == IDYES) {
    FCacheDB->SetActive(false);
    DebugInfo("SetDelInx.FCacheDB:False");
    const std::string path = EntryFileName(index);
    if (DeleteFileFn(path)) {
      deletedPath = path;
      RemoveEntry(index);
      deleted = true;
    }
    FCacheDB->SetActive(true);
    DebugInfo("SetDelInx.FCacheDB:True");
    UpdateCountPanels();
    Refresh();
    if (OnPrintsNoChg) OnPrintsNoChg(this);
    Application.ProcessMessages();
    HideInfoBar();
    FDirty = true;
    Invalidate();
  }
  SetBusy(osIdle, false);
  return deleted;
}

// ---- the lossless turn ----

bool TPhoto_Browser::RotateEntry(int32_t index, std::string& newPath) {
  newPath.clear();
  if (index < 1 || index > FImgDB->Count) return false;
  const std::string path = EntryFileName(index);
  std::string upper = path;
  for (char& ch : upper) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  if (upper.find(".VTQ") != std::string::npos) {
    MessageBox(this, ReplaceAll(LangTextUtf8(311), "/n", "\n"), LangTextUtf8(304), MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (FOperation.Busy == osBusy) return false;
  SetBusy(osBusy, false);
  bool ok = false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !(st.st_mode & S_IWUSR)) {
    // A read-only photo is left as it is; the owner is told why.
    if (OnHintInfo) OnHintInfo(this, LangTextUtf8(312), LangTextUtf8(313));
  } else if (TranscodeJpegFile(path, path, 1 | JpegTurnAsShown)) {
    TImgDBEntry& e = FImgDB->Items[static_cast<size_t>(index)];
    const uint8_t selected = e.Selected;
    Get_Thumbnail(e.Cell, path, 0, index);
    e.Selected = selected;
    newPath = path;
    ok = true;
    Refresh();
  }
  SetBusy(osIdle, false);
  return ok;
}

// ---- order-mode renames ----

bool TPhoto_Browser::RenameEntry(int32_t index, const std::string& newPath) {
  const std::string old = EntryFileName(index);
  if (!RenameFileTo(old, newPath)) return false;
  TImgDBEntry& e = FImgDB->Items[static_cast<size_t>(index)];
  Get_Thumbnail(e.Cell, newPath, 0, index);
  StrToLenStr(newPath.size() <= 510 ? newPath : FileNamePart(newPath), e.Path, 510);
  return true;
}

bool TPhoto_Browser::SetCopiesEntry(int32_t index, int32_t copies, std::string& newPath) {
  newPath.clear();
  if (FOperation.Busy == osBusy || index < 1 || index > FImgDB->Count) return false;
  SetBusy(osBusy, false);
  const std::string old = EntryFileName(index);
  DebugInfo("SetCopyCntInx::OriName::" + old);
  std::string composed;
  bool ok = TDSP_Effect::ChangeOrderCount(old, composed, copies) && RenameEntry(index, composed);
  if (ok) {
    FImgDB->Items[static_cast<size_t>(index)].Copies = copies;
    newPath = composed;
  }
  Refresh();
  SetBusy(osIdle, false);
  return ok;
}

bool TPhoto_Browser::CycleRetouchEntry(int32_t index, std::string& newPath) {
  newPath.clear();
  if (FOperation.Busy == osBusy || index < 1 || index > FImgDB->Count) return false;
  SetBusy(osBusy, false);
  const std::string old = EntryFileName(index);
  DebugInfo("SetRetouch::OriName::" + old);
  TRetouchType next = TDSP_Effect::GetOrderRetouch(old).value_or(rtNone);
  switch (next) {
    case rtNone: next = rtPerfect; break;
    case rtPerfect: next = rtCurve; break;
    case rtCurve: next = rtSharpen; break;
    case rtSharpen: next = rtNone; break;
    default: break;
  }
  std::string composed;
  bool ok = TDSP_Effect::ChangeOrderRetouch(old, composed, next);
  if (ok) {
    DebugInfo("SetRetouch::OriName::" + old + "::" + "ModName::" + composed);
    ok = RenameEntry(index, composed);
    if (ok) DebugInfo("SetCopyCntInx::Rename OK");
  }
  if (ok) {
    FImgDB->Items[static_cast<size_t>(index)].Retouch = next;
    newPath = composed;
  }
  Refresh();
  SetBusy(osIdle, false);
  return ok;
}

bool TPhoto_Browser::SetCMYDEntry(int32_t index, uint32_t cmyd, std::string& newPath) {
  newPath.clear();
  if (index < 1 || index > FImgDB->Count) return false;
  const bool own = FOperation.Busy == osIdle;
  if (own) SetBusy(osBusy, false);
  const std::string old = EntryFileName(index);
  std::string composed;
  bool ok = TDSP_Effect::ChangeOrderCMYD(old, composed, cmyd);
  if (ok) {
    DebugInfo("SetCMYDCntInx::OriName::" + old + "::" + "ModName::" + composed);
    ok = RenameEntry(index, composed);
    if (ok) DebugInfo("SetCMYDCntInx::Rename OK");
  }
  if (ok) newPath = composed;
  FImgDB->Items[static_cast<size_t>(index)].CMYD = cmyd;
  if (own) {
    Refresh();
    SetBusy(osIdle, false);
  }
  return ok;
}

bool TPhoto_Browser::ChangeSizeEntry(int32_t index, int32_t size, std::string& newPath) {
  newPath.clear();
  if (FOperation.Busy == osBusy || index < 1 || index > FImgDB->Count) return false;
  SetBusy(osBusy, false);
  const std::string old = EntryFileName(index);
  std::string composed;
  bool ok = TDSP_Effect::ChangeOrderSize(old, composed, size) && RenameEntry(index, composed);
  if (ok) {
    FImgDB->Items[static_cast<size_t>(index)].PaperSize = static_cast<uint16_t>(size);
    newPath = composed;
  }
  Refresh();
  SetBusy(osIdle, false);
  return ok;
}

void TPhoto_Browser::ChangeFitSelected(TFullStyle fit) {
  RunBulk(false, SelectedKinds(), [fit](int32_t, const std::string& old, std::string& composed) {
    return TDSP_Effect::ChangeOrderFit(old, composed, fit);
  }, nullptr);
}

void TPhoto_Browser::SetCopiesSelected(int32_t copies) {
  RunBulk(false, SelectedKinds(), [copies](int32_t, const std::string& old, std::string& composed) {
    return TDSP_Effect::ChangeOrderCount(old, composed, copies);
  }, [this, copies](int32_t i) { FImgDB->Items[static_cast<size_t>(i)].Copies = copies; });
  if (OnPrintsNoChg) OnPrintsNoChg(this);
}

void TPhoto_Browser::ChangeBorderSelected(xTypes_Photo::TBorderStyle style, TColor color, int32_t width) {
  RunBulk(false, SelectedKinds(), [=](int32_t, const std::string& old, std::string& composed) {
    return TDSP_Effect::ChangeOrderBorder(old, composed, style, static_cast<int32_t>(color), width);
  }, nullptr);
}

void TPhoto_Browser::ChangeDateSelected(TPhoto_Date date) {
  RunBulk(false, SelectedKinds(), [date](int32_t, const std::string& old, std::string& composed) {
    return TDSP_Effect::ChangeOrderDate(old, composed, date);
  }, nullptr);
}

void TPhoto_Browser::ChangeRetouchAll(TRetouchType retouch) {
  RunBulk(true, FImgDB->Count, [retouch](int32_t, const std::string& old, std::string& composed) {
    return TDSP_Effect::ChangeOrderRetouch(old, composed, retouch);
  }, [this, retouch](int32_t i) { FImgDB->Items[static_cast<size_t>(i)].Retouch = retouch; });
}

void TPhoto_Browser::StepCopiesSelected(bool up) {
  RunBulk(false, FImgDB->Count, [this, up](int32_t i, const std::string& old, std::string& composed) {
    TImgDBEntry& e = FImgDB->Items[static_cast<size_t>(i)];
    // The counter is set first (kept even when the rename fails).
    if (up && e.Copies < 9999) ++e.Copies;
    else if (!up && e.Copies > 0) --e.Copies;
    return TDSP_Effect::ChangeOrderCount(old, composed, e.Copies);
  }, nullptr, false);
  if (OnPrintsNoChg) OnPrintsNoChg(this);
}

void TPhoto_Browser::TogglePassSelected() {
  RunBulk(false, SelectedCount(), [](int32_t, const std::string& old, std::string& composed) {
    return TDSP_Effect::TogglePassMark(old, composed);
  }, nullptr, false);
  if (OnPrintsNoChg) OnPrintsNoChg(this);
}

void TPhoto_Browser::RunBulk(bool all, int32_t progressMax, const TBulkCompose& compose,
                             const std::function<void(int32_t)>& after, bool remake) {
  if (FOperation.Busy == osBusy) return;
  SetBusy(osBusy, false);
  Screen.SetCursor(crHourGlass);
  BeginProgressBar(progressMax);
  int32_t changed = 0, step = 0;
  for (int32_t i = 1; i <= FImgDB->Count && !FOperation.Stop; ++i) {
    TImgDBEntry& e = FImgDB->Items[static_cast<size_t>(i)];
    if (!all && !e.Selected) continue;
    const std::string old = EntryFileName(i);
    std::string composed;
    const bool ok = compose(i, old, composed) &&
                    (remake ? RenameEntry(i, composed) : RenameFileTo(old, composed));
    if (ok) {
      if (!remake) StrToLenStr(composed.size() <= 510 ? composed : FileNamePart(composed), e.Path, 510);
      if (after) after(i);
      if (++changed % 2 == 0) Refresh();
    }
    StepProgressBar(++step);
    Application.ProcessMessages();
  }
  EndProgressBar();
  Screen.SetCursor(crDefault);
  Refresh();
  SetBusy(osIdle, false);
}

void TPhoto_Browser::AdjustCMYDSelected(uint32_t step) {
  if (FOperation.Busy == osBusy) return;
  SetBusy(osBusy, false);
  BeginProgressBar(FImgDB->Count);
  const TCMYD_Halvora s = UnpackCMYD(step);
  for (int32_t i = 1; i <= FImgDB->Count && !FOperation.Stop; ++i) {
    TImgDBEntry& e = FImgDB->Items[static_cast<size_t>(i)];
    StepProgressBar(i);
    if (!e.Selected) continue;
    TCMYD_Halvora v = UnpackCMYD(e.CMYD);
    auto add = [](int8_t cur, int8_t part) {
      const int32_t sum = cur + part;
      return static_cast<int8_t>(sum >= -99 && sum <= 99 ? sum : cur);
    };
    v.C = add(v.C, s.C);
    v.M = add(v.M, s.M);
    v.Y = add(v.Y, s.Y);
    v.D = add(v.D, s.D);
    const uint32_t packed = PackCMYD(v.C, v.M, v.Y, v.D);
    e.CMYD = packed;
    std::string newPath;
    SetCMYDEntry(i, packed, newPath);
  }
  EndProgressBar();
  Refresh();
  SetBusy(osIdle, false);
}

void TPhoto_Browser::ClearCMYDSelected() {
  if (FOperation.Busy == osBusy) return;
  SetBusy(osBusy, false);
  for (int32_t i = 1; i <= FImgDB->Count; ++i) {
    TImgDBEntry& e = FImgDB->Items[static_cast<size_t>(i)];
    if (!e.Selected) continue;
    e.CMYD = 0;
    std::string newPath;
    SetCMYDEntry(i, 0, newPath);
  }
  Refresh();
  SetBusy(osIdle, false);
}

void TPhoto_Browser::ResetDensitySelected() {
  if (FOperation.Busy == osBusy) return;
  SetBusy(osBusy, false);
  for (int32_t i = 1; i <= FImgDB->Count; ++i) {
    TImgDBEntry& e = FImgDB->Items[static_cast<size_t>(i)];
    if (!e.Selected) continue;
    TCMYD_Halvora v = UnpackCMYD(e.CMYD);
    v.D = 0;
    e.CMYD = PackCMYD(v.C, v.M, v.Y, v.D);
    std::string newPath;
    SetCMYDEntry(i, e.CMYD, newPath);
  }
  Refresh();
  SetBusy(osIdle, false);
}

// ---- the info strip's actions ----

void TPhoto_Browser::OnInfoBarChange(TComponent*, TInfoEvent EventType, uint8_t, const std::string& PaperSize,
                                     int32_t CopyCnt, TCMYD_Halvora CMYD) {
  const int32_t focus = FImgDB->Focus;
  DebugInfo("OnInfoBarChange::" + std::to_string(focus));
  if (EventType == etEdit) DebugInfo("OnInfoBarChange::CopyCnt::" + std::to_string(CopyCnt));
  std::string path;
  switch (EventType) {
    case etZoom:
      if (FBrowserMode == bmOrder) OpenEntry(focus);
      break;
    case etEdit:
      SetCopiesEntry(focus, CopyCnt, path);
      if (OnPrintsNoChg) OnPrintsNoChg(this);
      break;
    case etReto: CycleRetouchEntry(focus, path); break;
    case etTrim:
      if (focus >= 1 && focus <= FImgDB->Count && FImgDB->Items[static_cast<size_t>(focus)].Copies >= 1) {
        if (FInfoBarStyle == osNormal && !OnTrimWindow) {
          TrimWindow(focus);
        } else if (OnTrimWindow) {
          DebugInfo("OnInfoBarChange::Before TrimWindow");
          OnTrimWindow(this, focus, *FImgDB);
          DebugInfo("OnInfoBarChange::After TrimWindow");
        }
      }
      return;
    case etRota: RotateEntry(focus, path); break;
    case etEras:
      HideInfoBar();
      DeleteEntryConfirm(focus, path);
      if (OnPrintsNoChg) OnPrintsNoChg(this);
      break;
    case etSize:
      ChangeSizeEntry(focus, SizeIdOfShortCode(PaperSize), path);
      if (OnPrintsNoChg) OnPrintsNoChg(this);
      break;
    case etExif: ShowExifInfo(ClientToScreen(FPopUpPoint), focus); break;
    case etCMYD:
      SetCMYDEntry(focus, PackCMYD(CMYD.C, CMYD.M, CMYD.Y, CMYD.D), path);
      Refresh();
      break;
  }
  if (CanFocus()) SetFocus();
}

void TPhoto_Browser::TrimWindow(int32_t index) {
  if (!FFormTrim || index < 1 || index > FImgDB->Count) return;
  if (FOperation.Busy == osBusy) return;
  SetBusy(osBusy, false, "TrimWindow");
  TForm_Trim& f = *FFormTrim;
  const std::string path = EntryFileName(index);
  // 1.
  Screen.SetCursor(crHourGlass);
  f.SetDSP(FDSP);
  // 2.
  f.Pnl_BrowserHeader->SetCaption(LangTextUtf8(257));
  f.Lbl_PrintDPI_Help->SetCaption(LangTextUtf8(258));
  f.Pnl_BrowserOption->SetCaption(LangTextUtf8(259));
  f.GB_InfoPrint_Copy->SetCaption(LangTextUtf8(260));
  f.Lbl_InfoPrint_Copy->SetCaption(LangTextUtf8(261));
  f.GB_InfoPrint_Size->SetCaption(LangTextUtf8(262));
  f.GB_InfoPrint_Border->SetCaption(LangTextUtf8(263));
  f.BtnXP_Border_Yes->SetCaption(LangTextUtf8(264));
  f.BtnXP_Border_No->SetCaption(LangTextUtf8(265));
  f.BtnXP_PaperFull->SetCaption(LangTextUtf8(266));
  f.BtnXP_ImageFull->SetCaption(LangTextUtf8(267));
  f.GB_ExifDate->SetCaption(LangTextUtf8(268));
  f.BtnXP_ExifDate->SetCaption(LangTextUtf8(269));
  f.GB_CMYD->SetCaption(LangTextUtf8(270));
  f.GB_InfoPrint_Retouch->SetCaption(LangTextUtf8(271));
  f.Btn_Cancel->SetAB_Text_Str(LangTextUtf8(272));
  f.Btn_Apply->SetAB_Text_Str(LangTextUtf8(273));
  // 3.
  if (GetLanguage() == langKR)
    f.CB_Retouch->SetItems({"\xeb\xac\xb4\xeb\xb3\xb4\xec\xa0\x95", "\xec\xa0\x84\xec\xb2\xb4\xeb\xb3\xb4\xec\xa0\x95",
                            "\xeb\xb0\x9d\xea\xb8\xb0\xeb\xb3\xb4\xec\xa0\x95",
                            "\xec\x84\xa0\xeb\xaa\x85\xeb\xb3\xb4\xec\xa0\x95"});  // 무보정 전체보정 밝기보정 선명보정
  else
    f.CB_Retouch->SetItems({"None", "AutoFix", "BrightFix", "SharpenFix"});
  f.HintLbl->SetTitle("");
  f.HintLbl->SetCont("");
  // 4.
  const TImgDBEntry e = FImgDB->Items[static_cast<size_t>(index)];
  const TPoint px = e.PixelSize;
  f.Lbl_Info1->SetCaption(LangTextUtf8(274) + std::to_string(px.X) + "x" + std::to_string(px.Y) + LangTextUtf8(275));
  f.Lbl_Info2->SetCaption(LangTextUtf8(276) + std::to_string(KiloBytes(e.FileSize)) + "kb");
  TJpegTInfo info;
  if (File_Format(path, true) == fmtJpg && ReadJpegInfo(path, info, 0)) {
    f.Lbl_Info3->SetCaption(info.DateFound ? ExifDateText(info.Date, false) : "");
    f.Lbl_Info4->SetCaption(info.Model);
  } else {
    f.Lbl_Info3->SetCaption("");
    f.Lbl_Info4->SetCaption("");
  }
  // 5.
  DSP::TEditOptions o;
  TDSP_Effect::DecodeOrderName(FDSP->GetOrderName(path, 0), o);
  const uint32_t baseCMYD = PackCMYD(FBaseCMYD.C, FBaseCMYD.M, FBaseCMYD.Y, FBaseCMYD.D);
  const uint32_t photoCMYD = PackCMYD(o.CMYD.C, o.CMYD.M, o.CMYD.Y, o.CMYD.D);
  f.VB->LoadPhoto(path, o.PaperSize, o.BorderStyle, static_cast<TColor>(o.BorderColor), o.BorderWidth, o.FullStyle,
                  o.DPI, o.Center, o.RetouchType, o.DateType, baseCMYD, photoCMYD);
  // 6.
  f.SetCaption(LangTextUtf8(277) + GetSizeDisplayName(o.PaperSize));
  f.Se_PrintsNo->SetValueQuiet(e.Copies);
  f.CopyCount = e.Copies;
  f.ClearSizeButtons();
  if (auto* b = dynamic_cast<TBtnXP*>(f.FindComponent("BtnXP_Photo" + GetSizeShortCode(o.PaperSize))))
    b->SetChecked(true);
  // 7. The border radios follow the fit (a former showing may have hidden
  // them for "No Resize").
  const bool bordered = o.BorderStyle == bsBorderYes;
  f.BtnXP_Border_Yes->SetChecked(bordered);
  f.BtnXP_Border_No->SetChecked(o.BorderStyle == bsBorderNo);
  const bool radios = o.FullStyle != fsNoResize;
  f.BtnXP_Border_Yes->SetVisible(radios);
  f.BtnXP_Border_No->SetVisible(radios);
  f.ColorPicker->SetVisible(radios && bordered);
  f.SE_BorderWidth->SetVisible(radios && bordered);
  f.Lbl_mm->SetVisible(radios && bordered);
  f.SetPickerColor(static_cast<TColor>(o.BorderColor));
  f.SE_BorderWidth->SetValueQuiet(o.BorderWidth);
  f.BtnXP_ImageFull->SetChecked(o.FullStyle == fsImage);
  f.BtnXP_PaperFull->SetChecked(o.FullStyle == fsPaper);
  f.BtnXP_NoResize->SetChecked(o.FullStyle == fsNoResize);
  f.BtnXP_ExifDate->SetChecked(o.DateType == dtDateOn);
  // 8.
  f.VBChangeDPI(f.VB->DPICur());
  // 9.
  int32_t item = 0;
  switch (o.RetouchType) {
    case rtSharpen: item = 3; break;
    case rtPerfect: item = 1; break;
    case rtCurve: item = 2; break;
    default: item = 0; break;
  }
  f.CB_Retouch->SetItemIndex(item);
  f.VB->SetRetouchType(o.RetouchType);
  const int32_t cmyd[4] = {o.CMYD.C, o.CMYD.M, o.CMYD.Y, o.CMYD.D};
  TSpinNumEdit* boxes[4] = {f.SE_CMYD_C, f.SE_CMYD_M, f.SE_CMYD_Y, f.SE_CMYD_D};
  for (int i = 0; i < 4; ++i) {
    boxes[i]->ValueMin = -99;
    boxes[i]->ValueMax = 99;
    boxes[i]->SetValueQuiet(cmyd[i]);
  }
  // 10.
  Screen.SetCursor(crDefault);
  f.SetWindowState(wsNormal);
  f.ResetState();
  HideInfoBar();
  TComponentRef<TPhoto_Browser> alive(this);
  ShowModalOnTop(&f);
  if (!alive.Get()) return;
  // 11.
  if (!f.Applied && !f.ClosedByBox) {
    DebugInfo("Canceled");
  } else {
    if (f.Applied && !f.ResultName.empty()) {
      TImgDBEntry& cur = FImgDB->Items[static_cast<size_t>(index)];
      Get_Thumbnail(cur.Cell, f.ResultName, 0, index);
      Refresh();
    }
    if (OnPrintsNoChg) OnPrintsNoChg(this);
  }
  SetBusy(osIdle, false, "TrimWindow");
}

void TPhoto_Browser::ShowExifInfo(TPoint screen, int32_t index) {
  if (!FFormExif || index < 1 || index > FImgDB->Count) return;
  const TImgDBEntry e = FImgDB->Items[static_cast<size_t>(index)];
  if (e.Format != fmtJpg) return;
  const std::string path = EntryFileName(index);
  TForm_Exif& f = *FFormExif;
  f.ClearText();
  auto line = [&f](int text, const std::string& value) {
    // Text 0274 carries its own colon.
    std::string label = TrimRight(LangTextUtf8(text));
    if (label.empty() || label.back() != ':') label += ":";
    f.AddText(ExifLabelColor, true, label);
    f.AddText(clBlack, false, value);
    f.NewLine();
  };
  const TPoint px = e.PixelSize;
  line(251, FileNamePart(FDSP->GetOrderName(path, 1)));
  line(253, std::to_string(KiloBytes(e.FileSize)) + "k");
  line(252, std::to_string(px.X) + "x" + std::to_string(px.Y) + LangTextUtf8(275));
  f.SetBounds(screen.X, screen.Y, f.Width(), f.Height());
  TJpegTInfo info;
  if (ReadJpegInfo(path, info, 0)) {
    if (info.DateFound) line(316, ExifDateText(info.Date, true));
    if (!info.Model.empty()) line(317, info.Model);
    line(274, std::to_string(info.Width) + "x" + std::to_string(info.Height) + LangTextUtf8(275));
  }
  f.RTF->SetSelStart(0);
  ShowModalOnTop(&f);
}

bool TPhoto_Browser::OpenEntry(int32_t index) {
  if (index < 1 || index > FImgDB->Count) return false;
  const std::string path = EntryFileName(index);
  // Only pictures (by content) go to the desktop's handler.
  if (!IsPictureContent(path)) return false;
  return OpenWithDesktop(path);
}

// ---- sorting ----

void TPhoto_Browser::SortEntries(TSortItem item, TSortStyle style) {
  TImgDB& db = *FImgDB;
  const int32_t n = db.Count;
  if (n < 2) return;
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseSensitive);
  // Keys once per entry.
  std::vector<TVal> keys(static_cast<size_t>(n) + 1);
  std::vector<QString> names;
  const bool byName = item == siNameNormal || item == siNameOrigin;
  if (byName) names.resize(static_cast<size_t>(n) + 1);
  for (int32_t i = 1; i <= n; ++i) {
    const TImgDBEntry& e = db.Items[static_cast<size_t>(i)];
    TVal& k = keys[static_cast<size_t>(i)];
    const std::string path = LenStrToStr(e.Path);
    switch (item) {
      case siNameNormal: k.S = FileNamePart(path); break;
      case siNameOrigin: k.S = FileNamePart(FDSP->GetOrderName(path, 1)); break;
      case siSizeFile: k.I = e.FileSize; break;
      case siSizePrint: k.I = PrintRank(e.PaperSize); break;
      case siDPI: k.I = e.Dpi; break;
      case siExifDate: k.D = DateTimeToNumber(e.ExifDate); break;
    }
    if (byName) names[static_cast<size_t>(i)] = QString::fromUtf8(k.S.data(), static_cast<qsizetype>(k.S.size()));
  }
  auto compare = [&](int32_t a, int32_t b) -> int {
    if (byName) {
      const int c = collator.compare(names[static_cast<size_t>(a)], names[static_cast<size_t>(b)]);
      if (c != 0) return c;
      const int bytes = keys[static_cast<size_t>(a)].S.compare(keys[static_cast<size_t>(b)].S);
      return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
    }
    if (item == siExifDate) {
      const double x = keys[static_cast<size_t>(a)].D, y = keys[static_cast<size_t>(b)].D;
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int32_t x = keys[static_cast<size_t>(a)].I, y = keys[static_cast<size_t>(b)].I;
    return x < y ? -1 : (x > y ? 1 : 0);
  };
  // The exchange rule on indexes; the records move once afterwards.
  std::vector<int32_t> perm(static_cast<size_t>(n) + 1);
  std::iota(perm.begin(), perm.end(), 0);
  for (int32_t p = 1; p <= n; ++p)
    for (int32_t i = p; i <= n; ++i) {
      const int c = compare(perm[static_cast<size_t>(p)], perm[static_cast<size_t>(i)]);
      if (style == ss_Asc ? c > 0 : c < 0) std::swap(perm[static_cast<size_t>(p)], perm[static_cast<size_t>(i)]);
    }
  // Records: the entry from old position perm[p] goes to p, ImageId = p.
  std::vector<TImgDBEntry> old(db.Items.begin() + 1, db.Items.begin() + 1 + n);
  int32_t focusTo = 0;
  for (int32_t p = 1; p <= n; ++p) {
    const int32_t from = perm[static_cast<size_t>(p)];
    db.Items[static_cast<size_t>(p)] = old[static_cast<size_t>(from - 1)];
    db.Items[static_cast<size_t>(p)].ImageId = p;
    if (from == db.Focus) focusTo = p;
  }
  if (db.Focus >= 1 && db.Focus <= n) db.Focus = focusTo;
  // Pictures follow by exchanges: the one of old position perm[p] ends under key p.
  std::vector<int32_t> where(static_cast<size_t>(n) + 1), holds(static_cast<size_t>(n) + 1);
  std::iota(where.begin(), where.end(), 0);
  std::iota(holds.begin(), holds.end(), 0);
  for (int32_t p = 1; p <= n; ++p) {
    const int32_t j = perm[static_cast<size_t>(p)];
    const int32_t k = where[static_cast<size_t>(j)];
    if (k == p) continue;
    FImages->Exchange(p, k);
    const int32_t o = holds[static_cast<size_t>(p)];
    holds[static_cast<size_t>(k)] = o;
    where[static_cast<size_t>(o)] = k;
    holds[static_cast<size_t>(p)] = j;
    where[static_cast<size_t>(j)] = p;
  }
}

void TPhoto_Browser::SortBy(TSortItem item, TSortStyle style) {
  if (FOperation.Busy == osBusy) {
    StopNow();
    QueueCommand(101, static_cast<int32_t>(item) | (static_cast<int32_t>(style) << 8), "");
    return;
  }
  Stop();
  FSortStyle = style;
  FSortItem = item;
  HideInfoBar();
  if (!FDirectory.empty()) Get_ScreenDir(FDirectory);
}

}  // namespace VCL_PhotoBrowser
