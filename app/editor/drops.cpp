// The editor window's designs and drops: opening a downloaded design,
// emptying the editor, the window's own downloads (layouts, backgrounds,
// clip art), the drop dispatcher of the page editor, desktop file drops and
// the automatic fill of the album.
#include "app/editor/window.h"

#include "app/dialogs/progress_dialog.h"
#include "app/shop/server_link.h"
#include "controls/btn.h"
#include "controls/drag_drop_img.h"
#include "controls/img_list.h"
#include "controls/picker_list.h"
#include "controls/progress_osx.h"
#include "document/template_values.h"
#include "editor/obj_layer_list.h"
#include "editor/obj_previews.h"
#include "editor/obj_viewer.h"
#include "editor/qfd_file.h"
#include "foundation/debug_log.h"
#include "foundation/file_format.h"
#include "foundation/geometry.h"
#include "foundation/streams.h"
#include "foundation/text_routines.h"
#include "foundation/url_routines.h"
#include "foundation/window_helpers.h"
#include "imaging/png_reader.h"
#include "photos/drag_drop_comp.h"
#include "photos/photo_browser.h"
#include "platform/application.h"
#include "platform/memo.h"
#include "platform/std_controls.h"
#include "platform/notebook.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

TEditorDropSettings EditorDropSettings;

namespace {

bool IsFile(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

void RemoveFile(const std::string& name) {
  std::error_code ec;
  std::filesystem::remove(name, ec);
}

// "scheme://host[:port]" of a URL; empty when it has none.
std::string SchemeAndHost(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const size_t slash = url.find('/', scheme + 3);
  return slash == std::string::npos ? url : url.substr(0, slash);
}

// Why a photo file cannot go into the design; empty when it can.
std::string UnusablePhoto(const std::string& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return "파일이 없습니다 (지워졌거나 옮겨졌습니다)";
  if (std::filesystem::file_size(file, ec) == 0) return "빈 파일입니다";
  const TFormat f = File_Format(file, true);
  if (f != fmtJpg && f != fmtBmp && f != fmtPNG) return "사진 파일(JPG, BMP, PNG)이 아닙니다";
  return {};
}

// A JPEG whose data ends before its end marker (a cut-short copy or
// download): it shows only as far as it goes.
bool CutShortJpeg(const std::string& file) {
  if (File_Format(file, true) != fmtJpg) return false;
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> b;
  uint8_t chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) b.insert(b.end(), chunk, chunk + n);
  std::fclose(f);
  // Segments up to the first scan by their lengths (an embedded thumbnail
  // has an end marker of its own), then the marker in the coded data.
  size_t i = 2;
  while (i + 4 <= b.size() && b[i] == 0xFF) {
    const uint8_t m = b[i + 1];
    if (m == 0xFF) {
      ++i;
      continue;
    }
    const size_t len = size_t(b[i + 2]) << 8 | b[i + 3];
    i += 2 + len;
    if (m == 0xDA) break;
  }
  for (; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xD9) return false;
  return true;
}

// The customer's word on the photos a drop passed over or showed in part.
std::string PhotoDropNote(const std::vector<std::pair<std::string, std::string>>& skipped,
                          const std::vector<std::string>& cut) {
  std::string text;
  if (!skipped.empty()) {
    text += "다음 파일은 사진으로 쓸 수 없어 담지 않았습니다.";
    for (const auto& [file, why] : skipped) text += "\r\n  " + ExtractFileNamePart(file) + ": " + why;
  }
  if (!cut.empty()) {
    if (!text.empty()) text += "\r\n\r\n";
    text += "다음 사진은 파일 끝이 잘려 있어, 읽을 수 있는 부분만 담았습니다.";
    for (const std::string& file : cut) text += "\r\n  " + ExtractFileNamePart(file);
  }
  return text;
}

// What the page holds in its photo places and objects, to tell whether a
// placing changed it.
std::vector<int32_t> PlacedIds(const TPxPageRec& page) {
  std::vector<int32_t> ids{PageObjCount(page)};
  for (int32_t o = 0; o < PageObjCount(page); ++o)
    for (int32_t k = 0; k <= ObjPiPMax(page.Objs[o]); ++k) ids.push_back(page.Objs[o].PiPs[k].ImgID);
  return ids;
}

constexpr int RefusalCue = 7;
constexpr const char* PageFullText = "이 페이지에는 더 이상 개체를 추가할 수 없습니다.";

}  // namespace

std::string LayoutTemplateURL(size_t photoCount) {
  const std::string base =
      EditorDropSettings.LayoutServer.empty() ? SchemeAndHost(Server_Info.URL_Resources) : EditorDropSettings.LayoutServer;
  char number[8];
  std::snprintf(number, sizeof number, "%04zu", std::min<size_t>(photoCount, 10) * 100 + 1);
  return base + "/template_layout/p" + number + ".qfd";
}

// ---- designs --------------------------------------------------------------------------------

void TForm_Editor::ResetDocument() {
  OV->NewDocument(true);
  OV->Redraw(1);
  if (Previews) {
    Previews->Clear();
    Previews->Redraw(1);  // laid out and drawn anew: the buffer held the old pages
  }
  ObjLayer->Clear();
  ObjLayer->Redraw(1);
  Lbl_AlbumTitle->SetCaption("...");
  Lbl_Price_Sum->SetCaption("...");
  Lbl_Price_Info->SetCaption("...");
  NB_Property->SetPageIndex(0);
  NB_Property->Tag = 0;
  SelectMenuButton(1);
}

void TForm_Editor::OpenDesign(const std::string& fileName) {
  if (!IsFile(fileName)) return;
  OP_Bottom_MenuResize();
  TForm* shade = nullptr;
  ShowDimmer(shade, this);
  TControl* host = shade ? static_cast<TControl*>(shade) : this;
  if (ProgressBox) {
    DockProgressDialog(host, ProgressBox, 1, false);
    ProgressBox->SetTexts("디자인 로딩 중", "");
    ProgressBox->BindStopTransfer(&HTTP);
  }
  if (OnLoadShown) OnLoadShown(shade != nullptr, ProgressBox && ProgressBox->Visible());
  LoadIntoViewer(fileName, ProgressBox ? ProgressBox->ProgOSX : nullptr, 2);
  if (ProgressBox) DockProgressDialog(host, ProgressBox, 0, false);
  FreeDimmer(shade);
  if (QfdLastLoadDamage().Any()) TellDamagedDesign();
  Timer_Selected->SetEnabled(true);
  OP_Bottom_MenuResize();
}

bool TForm_Editor::LoadIntoViewer(const std::string& fileName, TProgressOSX* bar, int mode) {
  Application.ProcessMessages();
  OV->NewDocument(true);
  if (bar) bar->Show();
  TQfdProgressBar progress(bar);
  IQfdProgress* steps = bar ? &progress : nullptr;
  const bool loaded = OV->LoadFromFile(fileName, &LoadBitmap, Previews, steps, mode);
  if (QfdLastLoadDamage().Any()) {
    // A damaged file keeps what it held: places whose pictures were lost are
    // emptied, pictures whose data was lost go.
    auto check = std::make_unique<TFrameCheck>();
    OV->CheckFrames(*check, 4);
  }
  OV->GoToPage(0, true, nullptr, steps, 1);
  return loaded;
}

void TForm_Editor::TellDamagedDesign() { ShowInfo("정보", QfdDamageText(QfdLastLoadDamage())); }

bool TForm_Editor::IsDocEmpty() { return OV->IsDocEmpty(); }

// ---- downloads ---------------------------------------------------------------------------------

bool TForm_Editor::RunTransfer(const std::string& url, TXferType type, const std::string& resultFile,
                               TProgressOSX* bar) {
  if (bar) {
    bar->SetProgress(0);
    bar->Show();
  }
  Application.ProcessMessages();
  Screen.SetCursor(crHourGlass);
  HTTP.URL_Request = url;
  HTTP.XferType = type;
  HTTP.Result_File = resultFile;
  TransferProgress = bar;
  HTTP.SetActive(true);
  TransferProgress = nullptr;
  HTTP.SetActive(false);
  Screen.SetCursor(crDefault);
  if (bar) {
    bar->SetProgress(0);
    bar->Hide();
  }
  return HTTP.LastTransferOK();
}

bool TForm_Editor::ApplyLayoutFromUrl(const std::string& url, TProgressOSX* bar) {
  const std::string name = UrlFileName(url);
  if (name.empty()) return false;
  const std::string file = PathWSs.Temp + name;
  // An older file of that name is never applied in place of a failed download.
  RemoveFile(file);
  RunTransfer(url, xtFile, file, bar);
  if (!IsFile(file)) return false;
  if (!OV->LoadPageFromFile(file, *PxLayoutPage)) {
    DebugLog("[Err] Layout not read: " + file);
    return false;
  }
  const bool applied = OV->ApplyLayout(OV->GetCurPage(), *PxLayoutPage);
  if (!applied) DebugLog("[Err] Layout not applied: " + file);
  return applied;
}

bool TForm_Editor::DownloadToFolder(const std::string& url, TProgressOSX* bar, std::string& fileName,
                                    const std::string& folder) {
  const std::string name = UrlFileName(url);
  fileName = name.empty() ? std::string() : folder + name;
  if (fileName.empty()) return false;
  RemoveFile(fileName);
  RunTransfer(url, xtFile, fileName, bar);
  return IsFile(fileName);
}

bool TForm_Editor::DownloadBitmap(const std::string& url, TBitmap32& bmp) {
  HTTP.URL_Request = url;
  HTTP.XferType = xtStream;
  TransferProgress = nullptr;
  HTTP.SetActive(true);
  // The stream is read before the client goes inactive, which empties it.
  bool decoded = false;
  if (HTTP.LastTransferOK()) {
    TMemoryStream stream(HTTP.MemStream());
    decoded = LoadPngEx(bmp, stream, nullptr, nullptr) != 0 && !bmp.Empty();
  }
  HTTP.SetActive(false);
  return decoded;
}

void TForm_Editor::HTTPXferStatus(const THTTPProgressInfo& status) {
  const int32_t done = static_cast<int32_t>(status.BytesDone), total = static_cast<int32_t>(status.BytesTotal);
  if (!TransferProgress) return;
  if (TransferProgress->MaxValue() != total) TransferProgress->SetMaxValue(static_cast<int32_t>(total));
  if (done != TransferProgress->Progress()) {
    TransferProgress->SetProgress(static_cast<int32_t>(done));
    SetPercentCaption(TransferProgress, "", TransferProgress->MaxValue(), TransferProgress->Progress());
  }
}

// ---- drops on the page ------------------------------------------------------------------------

void TForm_Editor::OVDragDrop(TComponent* /*Sender*/, TComponent* Source, int32_t X, int32_t Y) {
  const int32_t page = OV->GetCurPage();
  const TPxPageAttr pageKind = OV->GetPageAttr(page);
  if (pageKind == ppaCoverProduct) {
    ShowInfo("정보", "커버 수정/변경 기능을 사용하실 수 없습니다.\r\n기성 커버 제품은 디자인 변경/추가를 하실 수 없습니다.");
    return;
  }
  const TPoint pt{X, Y};
  const bool endPage = pageKind == ppaEndPageSingle || pageKind == ppaEndPageDouble;
  const bool innerPage = pageKind == ppaPageSingle || pageKind == ppaPageDouble;
  const std::string first = DragInfo.Items.empty() ? std::string() : DragInfo.Items.front();
  const auto refuse = [this] { OV->PlaySoundCue(RefusalCue); };
  // The page editor takes no object more on a full page: the customer hears
  // and reads why the drop did nothing.
  const auto refuseFull = [&] {
    refuse();
    OV->Redraw(0);
    ShowInfo("정보", PageFullText);
  };
  TQfdProgressBar hostProgress(ActivationProgress);
  switch (DragKindOf(DragInfo.Kind)) {
    case 0: {  // a document
      if (first.empty()) return;
      // Unsaved work is never replaced without a question.
      if (OV->DocModified && !AskYesNo("정보", "편집 중인 디자인이 있습니다.\n새 디자인으로 바꾸시겠습니까?")) return;
      SetBusyMode(this, 1, false);
      LoadIntoViewer(first, nullptr, 2);
      SetBusyMode(this, 0, false);
      if (QfdLastLoadDamage().Any()) TellDamagedDesign();
      break;
    }
    case 1:  // a layout
      if (endPage) {
        refuse();
        ShowInfo("경고", "프롤로그/에필로그는 레이아웃 변경이 불가능합니다");
        return;
      }
      ApplyLayoutFromUrl(first, nullptr);
      break;
    case 3: {  // photos
      if (DragInfo.Items.size() == 1) {
        if (OV->IsOutsidePage(pt)) return refuse();
        // A file that is gone or no picture is refused with the reason.
        if (const std::string why = UnusablePhoto(first); !why.empty()) {
          refuse();
          ShowInfo("정보", PhotoDropNote({{first, why}}, {}));
          return;
        }
        int32_t iObj = -1, iPiP = -1;
        OV->ObjAtPoint(pt, iObj, iPiP);
        const std::vector<int32_t> before = PlacedIds(PxDoc->Pages[page]);
        Screen.SetCursor(crHourGlass);
        SetEnabled(false);
        OV->PlaceImgFile(page, pt, std::max(iPiP, 0), first, false, false);
        SetEnabled(true);
        Screen.SetCursor(crDefault);
        OV->DocModified = true;
        if (PlacedIds(PxDoc->Pages[page]) == before) {
          ShowInfo("정보", PhotoDropNote({{first, "사진을 담지 못했습니다"}}, {}));
        } else if (CutShortJpeg(first)) {
          ShowInfo("정보", PhotoDropNote({}, {first}));
        }
      } else {
        // Files that cannot be photos are passed over before the fill, so
        // the usable ones fill the frames in order; the customer reads
        // which were left out and why.
        std::vector<std::string> usable;
        std::vector<std::pair<std::string, std::string>> skipped;
        for (const std::string& file : DragInfo.Items) {
          // Web addresses are fetched by the fill itself.
          std::string why = UpperCase(file).find("HTTP") != std::string::npos ? std::string() : UnusablePhoto(file);
          if (why.empty()) usable.push_back(file);
          else skipped.emplace_back(file, std::move(why));
        }
        std::vector<std::string> cut;
        if (!usable.empty()) {
          int32_t frames = 0, filled = 0;
          OV->CountFrames(page, frames, filled);
          if (frames == 0) {
            ApplyLayoutFromUrl(LayoutTemplateURL(usable.size()), ActivationProgress);
            OV->CountFrames(page, frames, filled);
          }
          const int32_t emptyBefore = frames - filled;
          {
            // The fill pumps messages: clicks on the window (undo among them) wait until it ends.
            const TBusyGuard busy(this);
            OV->AutoFillFrames(usable, true, ActivationProgress ? &hostProgress : nullptr, PathWSs.Temp, page);
          }
          OV->CountFrames(page, frames, filled);
          const int32_t placed = std::max(0, emptyBefore - (frames - filled));
          for (size_t i = 0; i < usable.size() && i < static_cast<size_t>(placed); ++i)
            if (CutShortJpeg(usable[i])) cut.push_back(usable[i]);
        }
        if (!skipped.empty() || !cut.empty()) ShowInfo("정보", PhotoDropNote(skipped, cut));
      }
      break;
    }
    case 4: {  // clip art
      if (OV->IsOutsidePage(pt)) return refuse();
      if (first == "URL") {
        if (DragInfo.Value < 0 || DragInfo.Value >= PageObjCount(*PxObjTplPage)) return refuse();
        TPxObjRec tpl = PxObjTplPage->Objs[DragInfo.Value];
        // The text panel's add button inserts a text object: the template only
        // places it, and the render lays its box out around the memo's lines.
        if (DragInfo.Text == "IL_03_Text") tpl.Attr = paText;
        MulFPoly(tpl.Poly, 5);
        const int32_t iObj = OV->InsertObjRec(page, pt, tpl);
        if (iObj < 0) return refuseFull();
        TPxObjRec& obj = PxDoc->Pages[page].Objs[iObj];
        obj.Visible = 1;
        if (Source == IL_02_Frame || DragInfo.Source == IL_02_Frame) obj.Include_Imgs = NB_Property->Tag == 1;
        if (IsPolyAttr(obj.Attr) && !obj.Include_Imgs && IsTransparentColor(obj.Color)) {
          // A shape without fill that takes no photo shows only its outline.
          obj.Line.Show = 1;
          if (IsTransparentColor(obj.Line.Color)) obj.Line.Color = 0;
          obj.Line.Width = std::max(obj.Line.Width, 1.0f);
        } else {
          obj.Line.Show = 0;
          obj.Line.Color = 0xFFFFFF;
        }
        SetShortStrText(obj.Hint, DragInfo.Text.substr(0, 32));
        const bool text = obj.Attr == paText;
        if (text) {
          ApplyTextPanelToObject(page, iObj);
          if (Memo_Prop_Txt_Text->LineCount() > 0) {
            SetTextFromMemo(obj);
            SetShortStrText(obj.Hint, DragInfo.Text.substr(0, 32));
          }
          MemoSkipNextChange = false;
        }
        OV->Redraw(0);
        if (!text) OV->ClickAt(pt);
      } else {
        if (PageObjCount(PxDoc->Pages[page]) >= PxMaxObjs) return refuseFull();
        auto bmp = std::make_unique<TBitmap32>();
        if (!DownloadBitmap(first, *bmp)) return refuse();
        const int32_t id = OV->AddMaskBitmap(*bmp);
        const TPoint size{bmp->Width() * 5, bmp->Height() * 5};
        // Clip art is an object of its own, never a photo for the frame under the point.
        TPxPiPWindows clipArt{};
        clipArt.Count = -1;
        const bool placed = OV->InsertBmpObj(page, pt, 0, bmp.get(), nullptr, size, id, clipArt, false);
        if (placed && OV->LastInsertedObj() >= 0 && !Trim(DragInfo.Text).empty())
          SetShortStrText(PxDoc->Pages[page].Objs[OV->LastInsertedObj()].Hint, DragInfo.Text.substr(0, 32));
        Screen.SetCursor(crDefault);
        OV->DocModified = true;
      }
      break;
    }
    case 7: {  // a background
      if (endPage) {
        ShowInfo("경고", "프롤로그/에필로그는 배경 변경이 불가능합니다");
        return;
      }
      if (innerPage && PL_BackGround_Thema->ItemIndex() != 2) {
        refuse();
        ShowInfo("경고", "내지에는 배경 페이지만 사용 가능합니다");
        return;
      }
      std::string file;
      if (!DownloadToFolder(first, nullptr, file, PathWSs.BackGround)) return;
      OV->AddBackImgFile(page, file, PxPiPWindows);
      // The page editor's background call leaves the view as it was.
      OV->Redraw(0);
      break;
    }
    default:
      break;
  }
  OV->SetFocus();
  OV->PushUndo();
}

void TForm_Editor::DragDropCompDrop(TControl* target, TControl* source, TPoint targetXY) {
  if (target != OV) return;
  OVDragDrop(this, source, targetXY.X, targetXY.Y);
}

void TForm_Editor::DragDropDropFile(const std::vector<std::string>& files, TPoint screenPoint) {
  const TPoint pt = OV->ScreenToClient(screenPoint);
  if (OV->IsOutsidePage(pt)) {
    OV->PlaySoundCue(RefusalCue);
    return;
  }
  for (const std::string& file : files) {
    const TFormat f = File_Format(file, true);
    if (f != fmtJpg && f != fmtBmp && f != fmtPNG && f != fmtTif && f != fmtPSD) continue;
    Screen.SetCursor(crHourGlass);
    OV->AddImgFile(OV->GetCurPage(), pt, 0, file, true, false);
    OV->SetFocus();
    Screen.SetCursor(crDefault);
    return;
  }
}

void TForm_Editor::Btn_XferBtnClick() {
  Btn_Xfer->AB_Action = true;
  Btn_Xfer->SetEnabled(false);
  if (OV->HasNoEmptyFrames()) {
    ShowInfo("정보", "모든 사진이 담겨서, 앨범이 완성된 상태이므로,\r\n사진자동담기 기능을 사용하실 수 없습니다.");
  } else if (NB_UserPhoto->ActivePage() == "Local") {
    std::vector<std::string> files;
    BrowserAll->GetSelectedFiles(&files);
    if (files.empty()) BrowserAll->GetAllFiles(files);
    if (!files.empty()) {
      TQfdProgressBar progress(ActivationProgress);
      {
        const TBusyGuard busy(this);
        OV->AutoFillFrames(files, Btn_Retouch_Dir->AB_BtnInx() == 3, ActivationProgress ? &progress : nullptr,
                           PathWSs.Temp, -1);
      }
      if (OV->HasNoEmptyFrames()) ShowInfo("정보", "자동 편집 기능으로, 사진이 모두 담겼습니다.");
    }
  }
  Btn_Xfer->SetEnabled(true);
}
