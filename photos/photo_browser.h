// The photo folder browser: the picture files of one folder as a scrolling
// grid of cells (a thumbnail square with an info strip under it), in image
// mode (file names) or order mode (print options coded in the names).
//
// Sources by concern:
//   photo_browser.cpp        construction, properties, the entry table, traces
//   photo_browser_grid.cpp   geometry, painting, hit tests, scrolling, hover
//   photo_browser_load.cpp   folder loads, thumbnails, deferred commands
//   photo_browser_files.cpp  delete, turn, order-mode renames, sorting
//   photo_browser_input.cpp  mouse, keys, touch, drag picture, pop-up menu
//
// The input file defines MouseDown/MouseMove/MouseUp/KeyDown/KeyUp/
// TouchInput, PrepareDrag, ApplyLanguage and the band and navigation
// helpers declared under "input" below. Selection helpers (ClearSelection,
// SelectAll, SelectedCount, SelectedKinds, SelectRange) live in
// photo_browser.cpp, as the loads and file operations use them too.
//
// Names that clash with the platform layer (TOperation) and the folder tree
// (TSortStyle) live in namespace VCL_PhotoBrowser; the class is also
// visible as ::TPhoto_Browser.
//
// File names are bytes: Path and SourceName keep the file system's bytes;
// every use forms Directory + the file-name part of Path, so bare names from
// the cache and full paths behave alike. Directory is absolute and ends in
// '/'.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/geometry.h"
#include "imaging/auto_enhance.h"
#include "imaging/bitmap32.h"
#include "imaging/jpeg_info.h"
#include "photos/img_db.h"
#include "photos/photo_types.h"
#include "platform/controls.h"

class TDSP_Effect;
class TCacheDB;
class TImageArray;
class TScrollBarEx;
class TDragDropImg;
class TStatusBar;
class TProgressOSX;
class TTimer;
class TThumbnailPool;
// Held and wired where their units are present; null otherwise.
class TInfoBar;
class TForm_Trim;
class TForm_Exif;
class TGestureRecognizer;
class TFolderWatcher;

enum TsbrUIStyle : uint8_t;
enum TScrollCode : uint8_t;

namespace VCL_PhotoBrowser {

enum TSortItem : uint8_t { siNameNormal, siNameOrigin, siSizeFile, siSizePrint, siDPI, siExifDate };
enum TSortStyle : uint8_t { ss_Asc, ss_Des };
enum TSelectType : uint8_t { st_Multi, st_Single };
enum TImgDPIType : uint8_t { idtNormal, idtLarge };
enum TOpStatus : uint8_t { osIdle, osBusy };
enum TIconDPI : uint8_t { idIconDPI_Old, idIconDPI_New };
enum TPopUpItem : uint8_t { piView, piExif, piSelect, piUnselect, piDelete, piSelectAll, piUnselectAll, piRefresh };
using TPopUpItems = uint8_t;  // bit n for TPopUpItem n
constexpr TPopUpItems PopUpBit(TPopUpItem i) { return static_cast<TPopUpItems>(1u << i); }
constexpr TPopUpItems AllPopUpItems = 0xFF;

// The order-mode layout of the info strip (the info bar's TOrdStyle).
constexpr uint8_t osNormal = 0, osVardel = 1;

struct TOperation {
  bool Pending = false;
  TOpStatus Busy = osIdle;
  bool Stop = false;
  uint8_t Code = 0;
  int32_t Value = 0;
  std::string Text;
};

struct TGridScroll {
  int32_t VirtualWidth = 0;
  int32_t VirtualHeight = 0;
  int32_t PageHeight = 0;
  bool ScrollNeeded = false;
  int32_t ScrollPos = 0;
};

struct THintInfo {
  int32_t Count = 0;
  int32_t Threshold = 5;
  uint8_t State = 0;  // 0 waiting, 1 just shown, 2 showing, 3 just hidden
  TPoint Point;
  TRect CellRect;
  std::string FileName;
  TPoint LastPoint;
  std::string LastFileName;
};

struct TSelCursor {
  bool ShiftDown = false;
  bool CtrlDown = false;
  int32_t Anchor = 0;
  int32_t Current = 0;
};

struct TVal {
  std::string S;
  int32_t I = 0;
  double D = 0;
};

class TPhoto_Browser;

using TOnHintInfo = std::function<void(TComponent* Sender, const std::string& Title, const std::string& Conts)>;
using TOnHintPreview = std::function<void(TComponent* Sender, TPoint XY, bool Show, const std::string& FileName)>;
using TOnDebugInfo = std::function<void(TComponent* Sender, const std::string& Info)>;
using TOnDebugCache = std::function<void(TComponent* Sender, const std::string& Info)>;
using TOnDebugDSP = std::function<void(TComponent* Sender, const std::string& Info)>;
using TOnPrintsNoChg = std::function<void(TComponent* Sender)>;
using TOnBrowseStart = std::function<void(TComponent* Sender)>;
using TOnBrowseEnd = std::function<void(TComponent* Sender)>;
using TOnOrderID = std::function<void(TComponent* Sender, const std::string& OrderId, const std::string& OrderDate)>;
using TOnFileSelected = std::function<void(TComponent* Sender, TShiftState Shift, const std::string& FileName,
                                           int32_t PaperSize, const TBitmap32& Thumbnail)>;
using TOnFileSelectedCnt = std::function<void(TComponent* Sender, int32_t SelCount)>;
using TOnEmpty = std::function<void(TComponent* Sender)>;
using TOnTrimWindow = std::function<void(TComponent* Sender, int32_t ID, TImgDB& ImgDB)>;
using TOnPrepare = std::function<void(TComponent* Sender, int32_t CntTotal, int32_t CntCurrent)>;
using TOnMyDragDrop = std::function<void(TComponent* Sender, const std::vector<std::string>& DragFiles)>;

// The info strip's event kinds (the info bar's VCL_InfoBar::TEventType).
enum TInfoEvent : uint8_t { etZoom, etEdit, etReto, etTrim, etRota, etEras, etSize, etExif, etCMYD };

// A pop-up menu item: caption and whether it shows at the next pop-up.
struct TBrowserMenuItem {
  std::string Caption;
  bool Visible = true;
};

class TPhoto_Browser : public TCustomControl {
public:
  explicit TPhoto_Browser(TComponent* AOwner);
  ~TPhoto_Browser() override;

  // ---- properties (photo_browser.cpp) ----
  void SetColor(TColor color) override;
  TColor ColorFocusOut = clSilver;
  TColor ColorFocusIn = clBlack;
  // The current folder with a trailing '/', or "".
  const std::string& Directory() const { return FDirectory; }
  void SetDirectory(const std::string& folder) { RequestDirectory(folder); }
  TBrowserMode BrowserMode() const { return FBrowserMode; }
  void SetBrowserMode(TBrowserMode mode);
  TFormats FormatFilter = 0;
  int32_t Filter_Size() const { return FFilter_Size; }
  void SetFilter_Size(int32_t size);
  xTypes_Photo::TPaperMaterial Filter_Paper() const { return FFilter_Paper; }
  void SetFilter_Paper(xTypes_Photo::TPaperMaterial paper);
  xTypes_Photo::TPrintStyle Filter_PrintStyle() const { return FFilter_PrintStyle; }
  void SetFilter_PrintStyle(xTypes_Photo::TPrintStyle style);
  TForm_Trim* FormTrim() const { return FFormTrim; }
  void SetFormTrim(TForm_Trim* form) { FFormTrim = form; }
  TForm_Exif* FormExif() const { return FFormExif; }
  bool InputProtect() const { return FInputProtect; }
  void SetInputProtect(bool value);
  bool DeleteProtect = false;
  bool Retouch_Active() const { return FRetouch_Active; }
  void SetRetouch_Active(bool value);
  bool CMYD_Active() const { return FCMYD_Active; }
  void SetCMYD_Active(bool value);
  bool CacheActive() const { return FCacheActive; }
  void SetCacheActive(bool value);
  std::string CacheFile = "quillfen.qfc";
  TDSP_Effect* DSP() const { return FDSP; }
  const TBitmap32& SplashBmp() const { return FSplashBmp; }
  void SetSplashBmp(const TBitmap32& bmp);
  bool MyDragDrop() const { return FMyDragDrop; }
  void SetMyDragDrop(bool value);
  int32_t MyDragLen = 2;
  const std::vector<std::string>& MyDragFiles() const { return FMyDragFiles; }
  int32_t ThumbSize() const { return FThumbSize; }
  void SetThumbSize(int32_t value);
  xTypes_Photo::TThumbStyle ThumbStyle = xTypes_Photo::tsRatio;
  TColor ThumbSeleColorOn = 0xDE7636;
  TColor ThumbSeleColorOff = clSilver;
  int32_t ThumbSeleWidth = 2;
  TOpStatus Busy() const { return FOperation.Busy; }
  int32_t PrintNo = 1;
  TSortItem SortItem() const { return FSortItem; }
  void SetSortItem(TSortItem item);
  TSortStyle SortStyle() const { return FSortStyle; }
  void SetSortStyle(TSortStyle style);
  TSelectType SelectType() const { return FSelectType; }
  void SetSelectType(TSelectType type);
  bool SmartHelpOn = false;
  bool SmartHelpSize() const { return FSmartHelpSize; }
  void SetSmartHelpSize(bool value);
  bool SmartHelpDPI() const { return FSmartHelpDPI; }
  void SetSmartHelpDPI(bool value);
  uint8_t InfoBarStyle() const { return FInfoBarStyle; }
  void SetInfoBarStyle(uint8_t style);
  TInfoBar* InfoBar() const { return FInfoBar; }
  int32_t MinDPI = 0;
  int32_t BorderWidth = 3;
  int32_t LookUpColumn() const { return FLookUpColumn; }
  void SetLookUpColumn(int32_t value);
  bool FileDelete() const { return FFileDelete; }
  void SetFileDelete(bool value);
  bool SkipPrint = true;
  bool SkipInfoBack() const { return FSkipInfoBack; }
  void SetSkipInfoBack(bool value);
  bool ShowStatus() const { return FShowStatus; }
  void SetShowStatus(bool value);
  bool ShowUsedIcon = false;
  bool ShowSize() const { return FShowSize; }
  void SetShowSize(bool value);
  bool ShowFocusRect = true;
  TImgDPIType ImgDPIType = idtNormal;
  TIconDPI IconDPI() const { return FIconDPI; }
  void SetIconDPI(TIconDPI value);
  TCacheDB* CacheDB() const { return FCacheDB; }
  TJpegTOrient JpegOrient() const { return FJpegOrient; }
  void SetJpegOrient(TJpegTOrient value);
  bool JpegThumbnail() const { return FJpegThumbnail; }
  void SetJpegThumbnail(bool value);
  TsbrUIStyle UIScrollBar() const;
  void SetUIScrollBar(TsbrUIStyle style);
  TUIDevice UIDevice = udMouse;
  TScrollBarEx* ScrollBar() const { return FScrollBar; }
  TPopUpItems PopUpItems = AllPopUpItems;
  TStatusBar* StatusBar() const { return FStatusBar; }
  TProgressOSX* Progress() const { return FProgress; }
  TImageArray* Images() const { return FImages; }
  TDragDropImg* DropTarget() const { return FDropTarget; }
  const std::vector<std::string>& UsedFiles() const { return FUsedFiles; }
  const std::array<TBrowserMenuItem, 8>& MenuItems() const { return FMenuItems; }

  // ---- events ----
  TOnHintInfo OnHintInfo;
  TOnHintPreview OnHintPreview;
  TOnDebugInfo OnDebugInfo;
  TOnDebugCache OnDebugCache;
  TOnDebugDSP OnDebugDSP;
  TOnPrintsNoChg OnPrintsNoChg;
  TOnBrowseStart OnBrowseStart;
  TOnBrowseEnd OnBrowseEnd;
  TOnOrderID OnOrderID;
  TOnFileSelected OnFileSelected;
  TOnFileSelectedCnt OnFileSelectedCnt;
  TOnEmpty OnEmpty;
  TOnTrimWindow OnTrimWindow;
  TOnPrepare OnPrepare;
  TOnMyDragDrop OnMyDragDrop;

  // ---- the entry table (photo_browser.cpp) ----
  TImgDB& ImgDB() { return *FImgDB; }
  const TImgDB& ImgDB() const { return *FImgDB; }
  void ClearTable();
  void RemoveEntry(int32_t index);
  int32_t GetFileCount() const { return FImgDB->Count; }
  // Directory + the file-name part of the entry's Path.
  std::string EntryFileName(int32_t index) const;
  void GetSelectedFiles(std::vector<std::string>* list) const;
  void GetAllFiles(std::vector<std::string>& list) const;
  void SetUsedFiles(const std::vector<std::string>& files);
  // Draws the grid, sets the count and size panels and invalidates.
  void Refresh();
  void SetGeometry(int32_t thumbSize);
  void DebugInfo(const std::string& text);
  // The program-wide time base of the trace prefix (tests fix it).
  static std::function<int32_t()> TraceClock;

  // Selection (photo_browser.cpp).
  void ClearSelection();
  void SelectAll();
  void SelectRange(const TSelCursor& cursor);
  int32_t SelectedCount(int32_t* first = nullptr) const;
  // Selected entries over slots 1..3500 of the picture and document kinds.
  int32_t SelectedKinds() const;

  // ---- the grid (photo_browser_grid.cpp) ----
  int32_t CellHeight() const { return FCellHeight; }
  int32_t Gap() const { return FGap; }
  int32_t InfoBarHeight() const;
  const TGridScroll& GridScroll() const { return FScroll; }
  void SetScrollPos(int32_t pos);
  const THintInfo& HintInfo() const { return FHint; }
  bool Dirty() const { return FDirty; }
  void SetDirty() { FDirty = true; }
  bool HasFocus() const { return FFocused; }
  // Grid size, rows and columns for count entries in a grid width.
  void GridMetrics(int32_t count, int32_t width, TPoint& size, int32_t& rows, int32_t& columns) const;
  TPoint ViewSize() const;
  void Layout(int32_t columns, int32_t rows);
  void DrawGrid();
  // Draws cells first..last on the buffer and renders only them, when
  // nothing else changed since the grid was drawn; else Refresh.
  void RefreshCells(int32_t first, int32_t last);
  const TBitmap32& BackBuffer() const { return FBackBuffer; }
  // P in grid coordinates; Kind 0 margin, 1 thumbnail, 2 info strip.
  int32_t HitTest(TPoint p, uint8_t& kind, TImgDBEntry* entry = nullptr) const;
  // 0 none, 1 above, 2 inside, 3 below; delta scrolls it into view.
  int32_t CellVisibility(int32_t index, int32_t& delta) const;
  void ScrollStep(uint8_t direction, int32_t amount);
  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
  void ScrollBarScroll(TComponent* Sender, TScrollCode ScrollCode, int32_t& ScrollPos);
  void Resize() override;
  void DoEnter() override;
  void DoExit() override;
  void HoverTimer();
  void HoverTick();
  void ResetHover();
  // The hover record after a move to client (x, y) over entry index/kind.
  void HoverMoved(int32_t x, int32_t y, int32_t index, uint8_t kind);
  // Hover conditions (replaceable in tests).
  std::function<bool()> HoverAllowed;
  // Deletes one file (into the trash; replaceable in tests).
  std::function<bool(const std::string& fileName)> DeleteFileFn;

  // ---- loading (photo_browser_load.cpp) ----
  void RequestDirectory(const std::string& folder);
  void Rescan();
  // Image mode: the list follows its folder on disk (a watcher, then a quiet
  // moment): entries whose files went leave it, and new files load the
  // folder again with the selection and scroll position kept.
  void FollowFolder();
  void QueueCommand(uint8_t code, int32_t value, const std::string& text);
  void Stop();
  void StopNow();
  void SetBusy(TOpStatus busy, bool stop, const std::string& name = "");
  const TOperation& Operation() const { return FOperation; }
  void DeferredCommandTimer();
  // F5 (vk) and the menu's Refresh: the cache file deleted, the folder loaded again.
  void RebuildCache(const std::string& tracePrefix);
  TTimer* CommandTimer() const { return FCommandTimer; }
  TTimer* HoverTimerObj() const { return FHoverTimer; }

  // ---- file operations (photo_browser_files.cpp) ----
  void DeleteSelectedConfirm();
  void DeleteSelectedFiles();
  bool DeleteEntryConfirm(int32_t index, std::string& deletedPath);
  bool RotateEntry(int32_t index, std::string& newPath);
  bool SetCopiesEntry(int32_t index, int32_t copies, std::string& newPath);
  bool CycleRetouchEntry(int32_t index, std::string& newPath);
  bool SetCMYDEntry(int32_t index, uint32_t cmyd, std::string& newPath);
  bool ChangeSizeEntry(int32_t index, int32_t size, std::string& newPath);
  void ChangeFitSelected(xTypes_Photo::TFullStyle fit);
  void SetCopiesSelected(int32_t copies);
  void ChangeBorderSelected(xTypes_Photo::TBorderStyle style, TColor color, int32_t width);
  void ChangeDateSelected(xTypes_Photo::TPhoto_Date date);
  void ChangeRetouchAll(TRetouchType retouch);
  void StepCopiesSelected(bool up);
  void TogglePassSelected();
  void AdjustCMYDSelected(uint32_t step);
  void ClearCMYDSelected();
  void ResetDensitySelected();
  void OnInfoBarChange(TComponent* Sender, TInfoEvent EventType, uint8_t EventSize, const std::string& PaperSize,
                       int32_t CopyCnt, xTypes_Photo::TCMYD_Halvora CMYD);
  void TrimWindow(int32_t index);
  void ShowExifInfo(TPoint screen, int32_t index);
  bool OpenEntry(int32_t index);
  void SortEntries(TSortItem item, TSortStyle style);
  void SortBy(TSortItem item, TSortStyle style);

  // ---- input (photo_browser_input.cpp) ----
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void TouchInput(const TTouchMessage& Message) override;
  void PrepareDrag(std::vector<std::string>& list, TBitmap32& picture, TColor colour);
  void ApplyLanguage();
  // The rubber band while it is drawn (grid coordinates).
  bool BandActive() const { return FBandActive; }
  TRect BandRect() const { return FBandRect; }
  TPoint PopUpPoint() const { return FPopUpPoint; }
  const TSelCursor& SelCursor() const { return FSelCursor; }
  // Neither InputProtect nor DeleteProtect: every delete path asks this.
  bool CanDelete() const;
  // UIDevice with the browser taking touch while it is udTouch.
  void SetUIDevice(TUIDevice device);
  // The gesture recogniser's notify point (screen): the touch goes down there.
  void GestureNotify(TPoint screen);
  // The band's auto-scroll: steps every 20 ms while the button is held at or
  // past the top or bottom edge.
  TTimer* BandTimer() const { return FBandTimer; }
  void BandScrollTick();
  // Runs a pop-up menu item for the entry under the pop-up point.
  void MenuClick(TPopUpItem item);
  // Keyboard navigation by a virtual key (arrows, pages, Home, End, Delete).
  void Navigate(uint16_t key);

protected:
  void Paint() override;

  // Input state (Part of the input file's work; kept here so it can be
  // read by painting and reset by loads).
  TSelCursor FSelCursor;
  bool FShiftHeld = false;
  bool FMouseDown = false;
  bool FDoubleClick = false;
  bool FBandActive = false;
  TRect FBandRect;
  TPoint FPressPoint;
  TPoint FPopUpPoint;
  bool FTouchTracking = false;
  TPoint FTouchStart, FTouchLast, FTouchTravel;
  int32_t FTouchMoves = 0;
  bool FVerticalPan = false;
  int32_t FPanStartRow = 0, FPanStartPos = 0;
  std::array<TBrowserMenuItem, 8> FMenuItems;
  TTimer* FBandTimer = nullptr;
  int32_t FBandStep = 0;
  int8_t FBandDir = 0;  // -1 up, 1 down, 0 none
  std::shared_ptr<TGestureRecognizer> FGestures;

  // Shared by the sources.
  void HideInfoBar();
  void SetStatusText(int32_t panel, const std::string& text);
  void UpdateCountPanels();
  void BeginProgressBar(int32_t max);
  void StepProgressBar(int32_t value);
  void EndProgressBar();
  // The cell picture of an entry, its strip painted (Get_Thumbnail step 4).
  void PaintStrip(TCanvas& canvas, const TImgDBEntry& e, bool selected, int32_t top) const;
  // The strip painted straight into a cell picture.
  void PaintStripInto(TBitmap32& cell, const TImgDBEntry& e, bool selected) const;
  // The strip and its opaque rows: the last step of a loaded cell.
  void FinishCell(TBitmap32& cell, const TImgDBEntry& e, bool selected) const;
  // True when PaintStrip draws the two entries alike (unselected).
  static bool SameStrip(const TImgDBEntry& a, const TImgDBEntry& b);
  bool Get_Thumbnail(TPoint cell, const std::string& path, uint8_t mode, int32_t index);
  void Get_ScreenDir(const std::string& folder);
  void SetDirectoryNow(const std::string& folder);
  // A reloading writer: the folder loaded again (mode 1: from an emptied
  // table); while busy the load is stopped and runs once idle.
  void ReloadAfterWriter(uint8_t mode);
  void HandOver();
  void MakeDummy(TBitmap32& dummy) const;
  // Renames an entry's file to newName (full path) and remakes its cell.
  bool RenameEntry(int32_t index, const std::string& newPath);
  // One bulk rename: the chosen entries (selected, or all) renamed to the
  // composed names, after() on each success; refreshed every second change,
  // ends early on Stop. remake: the cell made again after the rename.
  using TBulkCompose = std::function<bool(int32_t index, const std::string& old, std::string& composed)>;
  void RunBulk(bool all, int32_t progressMax, const TBulkCompose& compose, const std::function<void(int32_t)>& after,
               bool remake = true);
  int64_t TotalFileSize() const;

  std::unique_ptr<TImgDB> FImgDB;
  TOperation FOperation;
  // One-deep command waiting for the idle state (a later one replaces it).
  bool FQueued = false;
  uint8_t FQueuedCode = 0;
  int32_t FQueuedValue = 0;
  std::string FQueuedText;
  bool FHandOverPosted = false;
  bool FChgThumbSize = false;
  // Decoding ahead during a load (image mode): worker engines owned here.
  TThumbnailPool* FPool = nullptr;
  std::vector<TDSP_Effect*> FPoolEngines;

  TDSP_Effect* FDSP = nullptr;
  TCacheDB* FCacheDB = nullptr;
  TInfoBar* FInfoBar = nullptr;
  TScrollBarEx* FScrollBar = nullptr;
  TImageArray* FImages = nullptr;
  TDragDropImg* FDropTarget = nullptr;
  TStatusBar* FStatusBar = nullptr;
  TProgressOSX* FProgress = nullptr;
  TTimer* FCommandTimer = nullptr;
  TTimer* FHoverTimer = nullptr;
  TForm_Trim* FFormTrim = nullptr;
  TForm_Exif* FFormExif = nullptr;

  TBitmap32 FBackBuffer;
  std::shared_ptr<uint8_t> FBackStore;  // its memory, kept across sizes
  size_t FBackStoreBytes = 0;
  void SizeBackBuffer(TPoint v);
  TBitmap32 FDummyBase, FInfoIcon, FUsedIconWork, FUsedMark, FSplashBmp;
  std::array<TBitmap32, 3> FDpiIcons;
  std::vector<std::string> FMyDragFiles;
  std::vector<std::string> FUsedFiles;

  std::string FDirectory;
  std::unique_ptr<TFolderWatcher> FWatcher;
  TTimer* FWatchTimer = nullptr;
  void WatchDirectory();
  TBrowserMode FBrowserMode = bmImage;
  int32_t FFilter_Size = xTypes_Photo::psNone;
  xTypes_Photo::TPaperMaterial FFilter_Paper = xTypes_Photo::pGlossy;
  xTypes_Photo::TPrintStyle FFilter_PrintStyle = xTypes_Photo::prsAll;
  bool FInputProtect = false;
  bool FRetouch_Active = false;
  bool FCMYD_Active = true;
  bool FCacheActive = false;
  bool FMyDragDrop = true;
  int32_t FThumbSize = 145;
  TSortItem FSortItem = siNameNormal;
  TSortStyle FSortStyle = ss_Asc;
  TSelectType FSelectType = st_Multi;
  bool FSmartHelpSize = false;
  bool FSmartHelpDPI = false;
  uint8_t FInfoBarStyle = osNormal;
  int32_t FLookUpColumn = 4;
  bool FFileDelete = true;
  bool FSkipInfoBack = false;
  bool FShowStatus = true;
  bool FShowSize = false;
  TIconDPI FIconDPI = idIconDPI_Old;
  TJpegTOrient FJpegOrient = jtoAuto;
  bool FJpegThumbnail = false;
  xTypes_Photo::TCMYD_Halvora FBaseCMYD;

  // Geometry and the grid.
  int32_t FCellHeight = 0;
  int32_t FGap = 10;
  TRect FThumbRect, FInfoRect;
  TPoint FInfoOrigin;
  TGridScroll FScroll;
  THintInfo FHint;
  bool FDirty = true;
  bool FFocused = false;
  int32_t FColumns = 1;
  // What the grid's layout was drawn for.
  struct TGridStamp {
    int32_t ViewWidth, ViewHeight, ClientWidth, ClientHeight, ScrollPos, PageHeight, Columns, Count, ThumbSize,
        CellHeight;
    TColor Background;
    bool operator==(const TGridStamp&) const = default;
  };
  TGridStamp GridStamp() const;
  // Cell i on the buffer when it meets visible (grid coordinates); framed:
  // it wants a selection frame.
  bool DrawCell(int32_t i, const TRect& visible, TBitmap32& cell, bool& framed);
  TGridStamp FDrawnStamp{};
  bool FGridDrawn = false;  // the buffer holds the grid of FDrawnStamp, no frames
};

}  // namespace VCL_PhotoBrowser

using VCL_PhotoBrowser::TPhoto_Browser;
