// The browser's construction, properties, entry table and traces.
#include "photos/photo_browser.h"

#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cstdio>

#include "controls/drag_drop_img.h"
#include "controls/progress_osx.h"
#include "controls/scroll_bar_ex.h"
#include "controls/skin_pictures.h"
#include "foundation/file_helpers.h"
#include "foundation/language_texts.h"
#include "foundation/text_fitting.h"
#include "photos/cache_db.h"
#include "photos/dsp_effect.h"
#include "photos/exif_popup.h"
#include "photos/image_array.h"
#include "photos/info_bar.h"
#include "photos/print_options_window.h"
#include "platform/application.h"
#include "platform/drag.h"
#include "platform/folder_watcher.h"
#include "platform/resources.h"
#include "platform/status_bar.h"
#include "platform/timer.h"

using namespace xTypes_Photo;

namespace VCL_PhotoBrowser {

namespace {

// Milliseconds since the last full hour, 0 to 3599999; the hour itself is left out. At
// 10:02:03.004 this gives 2 * 60000 + 3 * 1000 + 4 = 123004.
int32_t TimeOfDayBase() {
  const QTime t = QTime::currentTime();
  return t.minute() * 60000 + t.second() * 1000 + t.msec();
}

// Clock value of the last trace written. It is one variable for the whole program, so the
// differences DebugInfo prints run across all browsers and not per browser.
int32_t PreviousTrace = 0;

const TFormats DefaultFormats = FormatBit(fmtJpg) | FormatBit(fmtMPO) | FormatBit(fmtBmp) | FormatBit(fmtPNG) |
                                FormatBit(fmtTif) | FormatBit(fmtPSD) | FormatBit(fmtQFD);

// "a/b.jpg" gives "b.jpg", a name without '/' comes back whole, and a path ending in '/' gives "".
std::string FileNamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A PNG resource of the group as a 32-bit bitmap, colours multiplied by alpha.
bool LoadPremultipliedPng(const char* group, const char* name, TBitmap32& bmp) {
  TResourcePicture pic;
  // On failure bmp is left as it was, since nothing has touched it yet.
  if (!LoadResourcePicture(group, name, pic) || pic.Width <= 0 || pic.Height <= 0) return false;
  bmp.SetSize(pic.Width, pic.Height);
  for (int32_t y = 0; y < pic.Height; ++y) {
    // The resource rows lie end to end, 4 bytes a pixel, while the bitmap's rows are asked for one
    // by one through ScanLine, so its row layout need not match.
    const uint8_t* src = pic.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(pic.Width) * 4;
    uint8_t* dst = bmp.ScanLine(y);
    for (int32_t x = 0; x < pic.Width * 4; x += 4) {
      const uint32_t a = src[x + 3];
      // Integer scaling that rounds down: colour 200 at alpha 128 gives 25600 / 255 = 100. Alpha
      // 255 keeps the colour and alpha 0 makes it 0.
      dst[x] = static_cast<uint8_t>(src[x] * a / 255);
      dst[x + 1] = static_cast<uint8_t>(src[x + 1] * a / 255);
      dst[x + 2] = static_cast<uint8_t>(src[x + 2] * a / 255);
      dst[x + 3] = static_cast<uint8_t>(a);
    }
  }
  return true;
}

}  // namespace

// Shared by all browsers. A replacement clock has to return milliseconds, as DebugInfo labels the
// differences that way.
std::function<int32_t()> TPhoto_Browser::TraceClock = TimeOfDayBase;

// The entry table is made in the initialiser list, before any component, because ClearTable and
// the closing Refresh read it. The components are raw pointers owned by this browser, so they are
// not deleted one by one. The order of the steps matters: the setters called further down use
// FInfoBar, FScrollBar, FImages and FStatusBar without a null test.
TPhoto_Browser::TPhoto_Browser(TComponent* AOwner) : TCustomControl(AOwner), FImgDB(std::make_unique<TImgDB>()) {
  // 1. Opaque painting, manual drag, arrows kept.
  SetDragMode(dmManual);
  SetWantArrows(true);

  // 2. Engine and cache, their traces passed on.
  FDSP = new TDSP_Effect(this);
  // The handler looks at OnDebugDSP at each call, so a listener may be set, changed or removed
  // long after construction.
  FDSP->OnDspDbg = [this](TComponent*, const std::string& info) {
    if (OnDebugDSP) OnDebugDSP(this, info);
  };
  FCacheDB = new TCacheDB(this);
  FCacheDB->OnDbgCache = [this](TComponent*, const std::string& info) {
    if (OnDebugCache) OnDebugCache(this, info);
  };
  FCacheActive = false;

  // 3. Info bar, scroll bar, image store, drop target, menu, status bar with
  // its progress bar, timers, the two windows.
  FInfoBar = new TInfoBar(this);
  FInfoBar->SetParent(this);
  // Visible but parked far outside the browser until something places it over a cell.
  FInfoBar->SetBounds(-1000, -1000, FInfoBar->Width(), FInfoBar->Height());
  FInfoBar->SetColorFixMax(99);
  FInfoBar->SetLookUpList({"3x5", "D3", "4x6", "D4", "5x7", "D5", "8x10", "D8", "10x15", "D10", "A4", "DA4"});
  FInfoBar->SetLookUpTxt("D4");
  FInfoBar->SetLookUpColumn(4);
  FInfoBar->SetColor(clWhite);
  FInfoBar->SetVisible(true);
  // The plain casts work only while TInfoEvent keeps the same order and values as the info bar's
  // own TEventType; change both together.
  FInfoBar->OnChange = [this](TComponent* sender, VCL_InfoBar::TEventType type, VCL_InfoBar::TEventSize size,
                              const std::string& paper, int32_t copies, TCMYD_Halvora cmyd) {
    OnInfoBarChange(sender, static_cast<TInfoEvent>(type), static_cast<uint8_t>(size), paper, copies, cmyd);
  };
  FScrollBar = new TScrollBarEx(this);
  FScrollBar->SetParent(this);
  FScrollBar->SetKind(sbVertical);
  FScrollBar->SetUIStyle(sbuRect);
  FScrollBar->SetSmallChange(1);
  FScrollBar->SetTabStop(false);
  FScrollBar->SetBounds(0, 0, 10, 100);
  FScrollBar->SetPageSize(0);
  FScrollBar->SetPosition(0);
  FScrollBar->SetMax(100000);
  FScrollBar->SetVisible(false);
  FScrollBar->OnScroll = [this](TComponent* s, TScrollCode code, int32_t& pos) { ScrollBarScroll(s, code, pos); };

  FImages = new TImageArray(this);
  MyDragLen = 2;
  FMyDragDrop = true;
  FDropTarget = new TDragDropImg(this);
  FDropTarget->SetFilterEXT({});
  FDropTarget->SetFilterEXT({".JPG", ".JPEG", ".PNG", ".WEBP", ".HEIF"});
  FDropTarget->OnDropFile = [this](TPoint, const std::vector<std::string>& files, const std::string&, int32_t) {
    // Stored before the event is raised, so MyDragFiles() already answers with the new list inside
    // the handler. Each drop replaces the list of the one before.
    FMyDragFiles = files;
    if (OnMyDragDrop) OnMyDragDrop(this, FMyDragFiles);
  };

  // The order is that of TPopUpItem, which is also the index into FMenuItems. A new item needs its
  // caption at the same place and both arrays made longer.
  static const char* const captions[8] = {
      "\xec\x9b\x90\xeb\xb3\xb8\xeb\xb3\xb4\xea\xb8\xb0",                      // 원본보기
      "Exif \xec\xa0\x95\xeb\xb3\xb4\xeb\xb3\xb4\xea\xb8\xb0",                 // Exif 정보보기
      "\xec\x84\xa0\xed\x83\x9d",                                              // 선택
      "\xed\x95\xb4\xec\xa0\x9c",                                              // 해제
      "\xec\x82\xad\xec\xa0\x9c",                                              // 삭제
      "\xec\xa0\x84\xec\xb2\xb4 \xec\x84\xa0\xed\x83\x9d(&A)",                 // 전체 선택(&A)
      "\xec\xa0\x84\xec\xb2\xb4 \xed\x95\xb4\xec\xa0\x9c(&E)",                 // 전체 해제(&E)
      "\xec\x83\x88\xeb\xa1\x9c \xea\xb3\xa0\xec\xb9\xa8(&R)",                 // 새로 고침(&R)
  };
  for (size_t i = 0; i < FMenuItems.size(); ++i) FMenuItems[i].Caption = captions[i];

  FStatusBar = new TStatusBar(this);
  FStatusBar->SetParent(this);
  FStatusBar->SetAlign(alBottom);
  FStatusBar->AddPanel(60);
  FStatusBar->AddPanel(60);
  FStatusBar->AddPanel(340);
  FStatusBar->AddPanel(100, "PGB", psOwnerDraw);
  // Owned by the status bar and not by the browser, so it is destroyed along with the bar it sits
  // in.
  FProgress = new TProgressOSX(FStatusBar);
  FProgress->SetParent(FStatusBar);
  FProgress->SetVisible(false);
  // A bar that takes another row of panels leaves the grid another height.
  FStatusBar->OnResize = [this](TComponent*) {
    FDirty = true;
    Invalidate();
  };
  FStatusBar->OnDrawPanel = [this](TStatusBar*, int32_t panel, const TRect& r) {
    // Panels count from 0, so 3 is the owner-drawn one added last.
    if (panel != 3) return;
    const TRect want{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1};
    // Without this test every paint of the panel would post another move of the progress bar, even
    // when it already sits right.
    if (FProgress->BoundsRect() == want) return;
    // No geometry change inside a paint: placed right after it.
    Application.PostCall(FStatusBar, [this, want] {
      // The rectangle is captured by value, since r belongs to a paint that is over when this
      // runs.
      FProgress->SetBounds(want.Left, want.Top, want.Width(), want.Height());
    });
  };

  FWatchTimer = new TTimer(this);
  FWatchTimer->SetEnabled(false);
  FWatchTimer->SetInterval(300);
  FWatchTimer->OnTimer = [this](TComponent*) {
    // Switched off before the work, so one start of the timer gives one FollowFolder and not a
    // repeat every 300 ms.
    FWatchTimer->SetEnabled(false);
    FollowFolder();
  };
  FCommandTimer = new TTimer(this);
  FCommandTimer->SetEnabled(false);
  FCommandTimer->SetInterval(10);
  FCommandTimer->OnTimer = [this](TComponent*) { DeferredCommandTimer(); };
  FHoverTimer = new TTimer(this);
  FHoverTimer->SetInterval(20);
  FHoverTimer->OnTimer = [this](TComponent*) { HoverTimer(); };
  // Unlike the watch and command timers, which wait to be started, this one runs from construction
  // until the destructor stops it.
  FHoverTimer->SetEnabled(true);
  FFormTrim = new TForm_Trim(this);
  FFormExif = new TForm_Exif(this);

  // 4. Geometry and the selection look.
  SetGeometry(145);
  ThumbStyle = tsRatio;
  ThumbSeleColorOn = 0xDE7636;
  ThumbSeleColorOff = clSilver;
  ThumbSeleWidth = 2;
  FDirectory.clear();
  SmartHelpOn = false;
  FSmartHelpSize = false;
  FSmartHelpDPI = false;

  // 5. The fixed pictures.
  LoadSkinBitmap("Dummy_Base", FDummyBase);
  LoadSkinBitmap("Info", FInfoIcon);
  // Loads the three DPI icons as well as setting the field, so it cannot be replaced by a plain
  // assignment.
  SetIconDPI(idIconDPI_Old);
  LoadSkinBitmap("UsedIcon", FUsedIconWork);
  LoadPremultipliedPng("PNGIMAGES", "Checker_g", FUsedMark);

  // 6. State.
  TCustomControl::SetColor(clWhite);
  // The qualified call above bypasses this class's SetColor, so the scroll bar has to be coloured
  // here; the info bar was made white when it was created.
  FScrollBar->SetBackGround(clWhite);
  // Field and info bar are set directly because SetBrowserMode would also ask for a folder load.
  FBrowserMode = bmImage;
  FInfoBar->SetBrowserMode(bmImage);
  FormatFilter = DefaultFormats;
  FOperation = TOperation{};
  PrintNo = 1;
  BorderWidth = 3;
  FInputProtect = false;
  DeleteProtect = false;
  FLookUpColumn = 4;
  PopUpItems = AllPopUpItems;
  FFileDelete = true;
  FPopUpPoint = {0, 0};
  ClearTable();
  SetTabStop(true);
  FRetouch_Active = false;
  FCMYD_Active = true;
  FBaseCMYD = UnpackCMYD(PackCMYD(3, 3, 3, 5));
  FScroll.ScrollPos = 0;
  FDirty = true;
  FFocused = false;
  SkipPrint = true;
  FSkipInfoBack = false;
  FFilter_PrintStyle = prsAll;
  FShowStatus = true;
  ShowUsedIcon = false;
  ShowFocusRect = true;
  CacheFile = "quillfen.qfc";
  UIDevice = udMouse;
  ImgDPIType = idtNormal;
  FHint = THintInfo{};
  FHint.Threshold = 5;
  FQueued = false;
  // Hovering needs the browser on screen, its form active and the cursor over it, and is off
  // during a drag or while a mouse button is held.
  HoverAllowed = [this] {
    return Showing() && IsParentFormActive(this) && IsCursorOverControl(this) && !DragManager::Active() &&
           !FMouseDown;
  };
  DeleteFileFn = [](const std::string& fileName) { return RemoveFile(fileName, 0); };
  SetGeometry(FThumbSize);
  Refresh();
}

TPhoto_Browser::~TPhoto_Browser() {
  // The watcher and the timers go quiet first, so that no folder change or tick reaches a browser
  // that is half taken down.
  FWatcher.reset();
  FWatchTimer->SetEnabled(false);
  FCommandTimer->SetEnabled(false);
  FHoverTimer->SetEnabled(false);
  // The owned components go with the inherited destruction, last created first.
  BeginDestroy();
  // Called in the destructor body, while the members of this class still exist: the components'
  // handlers capture this and use those members.
  DestroyComponents();
}

// ---- properties ----

void TPhoto_Browser::SetColor(TColor color) {
  TCustomControl::SetColor(color);
  if (FScrollBar) FScrollBar->SetBackGround(color);
  if (FInfoBar) FInfoBar->SetColor(color);
  FDirty = true;
  Invalidate();
}

void TPhoto_Browser::SetBrowserMode(TBrowserMode mode) {
  FBrowserMode = mode;
  FInfoBar->SetBrowserMode(mode);
  // Mode 0 loads without emptying the table first. There is no test for an unchanged mode, so
  // setting the same one again still loads.
  ReloadAfterWriter(0);
}

void TPhoto_Browser::SetFilter_Size(int32_t size) {
  // The only one of the filter setters that ignores an unchanged value; the paper and print style
  // setters always load again.
  if (size == FFilter_Size) return;
  FFilter_Size = size;
  ReloadAfterWriter(0);
}

void TPhoto_Browser::SetFilter_Paper(TPaperMaterial paper) {
  FFilter_Paper = paper;
  // Mode 1: the load starts from an emptied table, here and for the print style.
  ReloadAfterWriter(1);
}

void TPhoto_Browser::SetFilter_PrintStyle(TPrintStyle style) {
  FFilter_PrintStyle = style;
  ReloadAfterWriter(1);
}

void TPhoto_Browser::SetInputProtect(bool value) {
  FInputProtect = value;
  FInfoBar->SetInputProtect(value);
  // piDelete is item 4, so its bit is 0x10 and a full set goes from 0xFF to 0xEF. Lifting the
  // protection puts the bit back whatever PopUpItems held before, so a caller that wants Delete
  // hidden must clear it again afterwards.
  if (value) PopUpItems = static_cast<TPopUpItems>(PopUpItems & ~PopUpBit(piDelete));
  else PopUpItems = static_cast<TPopUpItems>(PopUpItems | PopUpBit(piDelete));
}

void TPhoto_Browser::SetRetouch_Active(bool value) {
  FRetouch_Active = value;
  FInfoBar->SetRetouch(value);
  Refresh();
}

void TPhoto_Browser::SetCMYD_Active(bool value) {
  FCMYD_Active = value;
  FInfoBar->SetColorFix(value);
  // The cell geometry is taken anew before the drawing, so that Refresh lays out the cells with
  // the current strip height.
  SetGeometry(FThumbSize);
  Refresh();
  // A step in direction 0, then one in direction 1, with the waiting messages handled after each.
  // Other events, including calls back into this browser, can therefore run before this setter
  // returns.
  ScrollStep(0, 1);
  Application.ProcessMessages();
  ScrollStep(1, 1);
  Application.ProcessMessages();
}

void TPhoto_Browser::SetCacheActive(bool value) {
  FCacheDB->SetActive(value);
  // Keeps the value asked for; no result of the cache's SetActive is looked at.
  FCacheActive = value;
}

void TPhoto_Browser::SetSplashBmp(const TBitmap32& bmp) {
  FSplashBmp = bmp;
  FDirty = true;
  Invalidate();
}

void TPhoto_Browser::SetMyDragDrop(bool value) {
  FMyDragDrop = value;
  if (!value) return;
  FDropTarget->EnableDragImage(this);
  FDropTarget->SetTargetControl(this);
}

void TPhoto_Browser::SetThumbSize(int32_t value) {
  // Sizes below 1 are ignored, and so is the current size, which would otherwise cost a whole
  // folder load.
  if (value == FThumbSize || value < 1) return;
  if (FOperation.Busy == osBusy) {
    // Never nested in a running load: after it, through command 1.
    StopNow();
    // FThumbSize keeps its old value until the command runs. The queue holds one command, so the
    // last of several sizes set during a load wins.
    QueueCommand(1, value, "");
    return;
  }
  FThumbSize = value;
  FInfoBar->SetWidth(value);
  // One small scroll step moves by the height of a thumbnail, so it has to follow the size.
  FScrollBar->SetSmallChange(value);
  DebugInfo("SetThumbmax.Calc_Resize");
  SetGeometry(value);
  // Set before the load is requested, so the load can tell a size change from an ordinary visit to
  // the folder.
  FChgThumbSize = true;
  RequestDirectory(FDirectory);
}

void TPhoto_Browser::SetSortItem(TSortItem item) {
  FSortItem = item;
  // The field is already stored, but the table is left alone while a load is filling it.
  // SetSortStyle follows the same rule.
  if (FOperation.Busy == osBusy) return;
  SortEntries(FSortItem, FSortStyle);
  Refresh();
}

void TPhoto_Browser::SetSortStyle(TSortStyle style) {
  FSortStyle = style;
  if (FOperation.Busy == osBusy) return;
  SortEntries(FSortItem, FSortStyle);
  Refresh();
}

void TPhoto_Browser::SetSelectType(TSelectType type) {
  FSelectType = type;
  // Selecting or unselecting everything is offered only with multiple selection; the items are
  // hidden, not removed, so the indexes stay valid.
  FMenuItems[piSelectAll].Visible = type == st_Multi;
  FMenuItems[piUnselectAll].Visible = type == st_Multi;
}

void TPhoto_Browser::SetSmartHelpSize(bool value) {
  FSmartHelpSize = value;
  Refresh();
}

void TPhoto_Browser::SetSmartHelpDPI(bool value) {
  FSmartHelpDPI = value;
  Refresh();
}

void TPhoto_Browser::SetInfoBarStyle(uint8_t style) {
  // A plain cast: osNormal and osVardel must keep the values of the info bar's TOrdStyle.
  FInfoBar->SetOrdStyle(static_cast<VCL_InfoBar::TOrdStyle>(style));
  FInfoBarStyle = style;
}

void TPhoto_Browser::SetLookUpColumn(int32_t value) {
  FLookUpColumn = value;
  FInfoBar->SetLookUpColumn(value);
}

void TPhoto_Browser::SetFileDelete(bool value) {
  FFileDelete = value;
  FMenuItems[piDelete].Visible = value;
}

void TPhoto_Browser::SetSkipInfoBack(bool value) {
  FSkipInfoBack = value;
  FInfoBar->SetSkipBackImg(value);
}

void TPhoto_Browser::SetShowStatus(bool value) {
  FShowStatus = value;
  FStatusBar->SetVisible(value);
  Rescan();
}

void TPhoto_Browser::SetShowSize(bool value) {
  FShowSize = value;
  FInfoBar->SetShowSize(value);
}

void TPhoto_Browser::SetIconDPI(TIconDPI value) {
  static const char* const oldNames[3] = {"DPI_Good", "DPI_Normal", "DPI_Bad"};
  static const char* const newNames[3] = {"DPI_Good2", "DPI_Normal2", "DPI_Bad2"};
  // Both name lists run good, normal, bad, and FDpiIcons keeps that order. Any value other than
  // idIconDPI_Old takes the second set.
  for (size_t i = 0; i < 3; ++i)
    LoadSkinBitmap(value == idIconDPI_Old ? oldNames[i] : newNames[i], FDpiIcons[i]);
  FIconDPI = value;
}

void TPhoto_Browser::SetJpegOrient(TJpegTOrient value) {
  FJpegOrient = value;
  FDSP->JpegOrient = value;
}

void TPhoto_Browser::SetJpegThumbnail(bool value) {
  FJpegThumbnail = value;
  FDSP->JpegThumbnail = value;
}

TsbrUIStyle TPhoto_Browser::UIScrollBar() const { return FScrollBar->UIStyle(); }

void TPhoto_Browser::SetUIScrollBar(TsbrUIStyle style) { FScrollBar->SetUIStyle(style); }

// ---- the entry table ----

void TPhoto_Browser::ClearTable() {
  // Entries and their pictures are cleared together, because the entries refer to pictures by
  // ImageId.
  FImgDB->Clear();
  FImages->Clear();
}

// Closes the gap by moving each later entry down one slot, its picture with it. Removing 1 of 3
// moves 2 to 1 and 3 to 2, clears slot 3 and leaves a count of 2. Slots are numbered from 1, and
// an index outside 1..Count does nothing. The file on disk is not touched and nothing is redrawn,
// so the caller has to do both.
void TPhoto_Browser::RemoveEntry(int32_t index) {
  TImgDB& db = *FImgDB;
  if (index < 1 || index > db.Count) return;
  HideInfoBar();
  for (int32_t p = index; p < db.Count; ++p) {
    // Swapping carries the removed entry's picture up to the freed slot instead of losing it.
    FImages->Exchange(p, p + 1);
    TImgDBEntry& e = db.Items[static_cast<size_t>(p)];
    // ImageId belongs to the slot and not to the file. The pictures have just been swapped, so
    // copying the id along with the entry would point it at the wrong picture.
    const int32_t id = e.ImageId;
    e = db.Items[static_cast<size_t>(p + 1)];
    e.ImageId = id;
  }
  // The freed slot is zeroed, so no stale Selected flag stays behind.
  ClearEntry(db.Items[static_cast<size_t>(db.Count)]);
  --db.Count;
  // Only a focus past the end is moved, to the new last entry, or to 0 when the table has become
  // empty.
  if (db.Focus > db.Count) db.Focus = db.Count;
}

std::string TPhoto_Browser::EntryFileName(int32_t index) const {
  if (index < 1 || index > FImgDB->Count) return {};
  // With FDirectory "/p/" both "a.jpg" and "/old/a.jpg" give "/p/a.jpg".
  return FDirectory + FileNamePart(LenStrToStr(FImgDB->Items[static_cast<size_t>(index)].Path));
}

void TPhoto_Browser::GetSelectedFiles(std::vector<std::string>* list) const {
  // A null list is accepted and ignored; otherwise the old contents are dropped and the names
  // follow in table order.
  if (!list) return;
  list->clear();
  for (int32_t i = 1; i <= FImgDB->Count; ++i)
    if (FImgDB->Items[static_cast<size_t>(i)].Selected) list->push_back(EntryFileName(i));
}

void TPhoto_Browser::GetAllFiles(std::vector<std::string>& list) const {
  list.clear();
  for (int32_t i = 1; i <= FImgDB->Count; ++i) list.push_back(EntryFileName(i));
}

void TPhoto_Browser::SetUsedFiles(const std::vector<std::string>& files) {
  FUsedFiles = files;
  Refresh();
}

int64_t TPhoto_Browser::TotalFileSize() const {
  // Summed in 64 bits, so a folder of many gigabytes does not overflow; an empty table gives 0.
  int64_t total = 0;
  for (int32_t i = 1; i <= FImgDB->Count; ++i) total += FImgDB->Items[static_cast<size_t>(i)].FileSize;
  return total;
}

void TPhoto_Browser::UpdateCountPanels() {
  SetStatusText(0, std::to_string(FImgDB->Count) + " " + LangTextUtf8(242));
  char size[64];
  // Bytes over 1024 * 1024, with two decimals: 5242880 shows as "5.00MB".
  std::snprintf(size, sizeof size, "%4.2f", static_cast<double>(TotalFileSize()) / 1048576.0);
  SetStatusText(1, std::string(size) + "MB");
}

void TPhoto_Browser::Refresh() {
  DrawGrid();
  // Drawn: the paint need not draw it again (an empty grid's paint still
  // reports it empty).
  if (FImgDB->Count > 0) FDirty = false;
  UpdateCountPanels();
  Invalidate();
}

void TPhoto_Browser::SetStatusText(int32_t panel, const std::string& text) { FStatusBar->SetPanelText(panel, text); }

void TPhoto_Browser::SetGeometry(int32_t thumbSize) {
  FThumbSize = thumbSize;
  const int32_t h = InfoBarHeight();
  FCellHeight = thumbSize + h;
  FGap = 10;
  FInfoOrigin = {0, thumbSize};
  FThumbRect = {0, 0, thumbSize, thumbSize};
  // The strip's rectangle starts one row below FInfoOrigin and ends at the cell height: with a
  // size of 145 and a strip of h it runs from 146 to 145 + h. Nothing is redrawn here; callers
  // follow with Refresh or a load.
  FInfoRect = {0, thumbSize + 1, thumbSize, thumbSize + h};
}

void TPhoto_Browser::DebugInfo(const std::string& text) {
  // Without a listener the clock is not read and PreviousTrace stays, so the first trace after one
  // is attached counts from the last trace that was written.
  if (!OnDebugInfo) return;
  const int32_t now = TraceClock();
  // Padded with zeros to five places: a difference of 42 gives "00042[mS]:" before the text.
  // Longer numbers are not cut.
  std::string prefix = std::to_string(now - PreviousTrace);
  PreviousTrace = now;
  while (prefix.size() < 5) prefix = "0" + prefix;
  OnDebugInfo(this, prefix + "[mS]" + ":" + text);
}

void TPhoto_Browser::HideInfoBar() {
  if (FInfoBar) FInfoBar->HideBar();
}

void TPhoto_Browser::BeginProgressBar(int32_t max) {
  const TRect r = FStatusBar->PanelRect(3);
  // One pixel over the panel on each side, the same rectangle the panel's draw handler wants, so
  // that handler finds the bar in place and posts no move.
  FProgress->SetBounds(r.Left - 1, r.Top - 1, r.Width() + 2, r.Height() + 2);
  // At least 1, so a job with no items does not give the bar an empty range.
  FProgress->SetMaxValue(std::max(1, max));
  FProgress->SetProgress(0);
  FProgress->SetVisible(true);
}

void TPhoto_Browser::StepProgressBar(int32_t value) { FProgress->SetProgress(value); }

void TPhoto_Browser::EndProgressBar() { FProgress->SetVisible(false); }

// ---- selection ----

void TPhoto_Browser::ClearSelection() {
  for (int32_t i = 1; i <= FImgDB->Count; ++i) {
    TImgDBEntry& e = FImgDB->Items[static_cast<size_t>(i)];
    e.Selected = 0;
    // In order mode InBand and Copies outlive the deselection and the info bar stays up. As with
    // the other selection helpers, nothing is redrawn; the caller refreshes.
    if (FBrowserMode == bmImage) {
      e.InBand = 0;
      e.Copies = 0;
    }
  }
  if (FBrowserMode == bmImage) HideInfoBar();
}

void TPhoto_Browser::SelectAll() {
  HideInfoBar();
  for (int32_t i = 1; i <= FImgDB->Count; ++i) FImgDB->Items[static_cast<size_t>(i)].Selected = 1;
}

void TPhoto_Browser::SelectRange(const TSelCursor& cursor) {
  // The ends may come in either order and are clamped to the table: anchor 7 and current 3 with 5
  // entries select 3..5. Entries already selected outside the range stay selected, and an empty
  // table gives hi = 0, so the loop does not run.
  const int32_t lo = std::max(1, std::min(cursor.Anchor, cursor.Current));
  const int32_t hi = std::min(FImgDB->Count, std::max(cursor.Anchor, cursor.Current));
  for (int32_t i = lo; i <= hi; ++i) FImgDB->Items[static_cast<size_t>(i)].Selected = 1;
}

int32_t TPhoto_Browser::SelectedCount(int32_t* first) const {
  int32_t n = 0;
  // Set to 0 before the search, so the caller gets 0 when nothing is selected and otherwise the
  // lowest selected index.
  if (first) *first = 0;
  for (int32_t i = 1; i <= FImgDB->Count; ++i)
    if (FImgDB->Items[static_cast<size_t>(i)].Selected) {
      if (n == 0 && first) *first = i;
      ++n;
    }
  return n;
}

int32_t TPhoto_Browser::SelectedKinds() const {
  int32_t n = 0;
  // Walks all slots, not just those up to Count. This counts correctly only because RemoveEntry
  // zeroes the slot it frees; code that shortens the table another way must do the same.
  for (int32_t i = 1; i <= ImgDBCapacity; ++i) {
    const TImgDBEntry& e = FImgDB->Items[static_cast<size_t>(i)];
    if (!e.Selected) continue;
    const auto f = static_cast<TFormat>(e.Format);
    const bool picture = f == fmtJpg || f == fmtMPO || f == fmtBmp || f == fmtPNG || f == fmtTif || f == fmtPSD;
    // A range test that depends on the order of TFormat: a format inserted between fmtPDF and
    // fmtQFD is counted as a document, while a new picture format has to be added to the list
    // above.
    const bool document = f >= fmtPDF && f <= fmtQFD;
    if (picture || document) ++n;
  }
  return n;
}

}  // namespace VCL_PhotoBrowser
