// The page editor control: shows the current page of the current document
// (PxDoc, CurPage) zoomed in a back buffer and edits its objects. The one
// instance of the program ("OV" of the editor window) owns the picture store,
// the scroll bars, the zoom controls and the sound-cue timer; the document,
// the view, the mouse and drag states and the undo ring are the document
// model's globals (PxDoc, PxView, PxMouseState, PxXferState, PxPageUndo).
//
// Rendering happens outside paint: Redraw(0) marks the view dirty and queues
// one render step (RenderView, then OnChange); Paint only copies BackBuffer.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/scroll_bar_ex.h"
#include "controls/trace_bar.h"
#include "document/doc_records.h"
#include "document/page_view.h"
#include "document/picture_store.h"
#include "document/picture_xfer.h"
#include "editor/page_render.h"
#include "editor/qfd_file.h"
#include "foundation/gesture_recognizer.h"
#include "foundation/sys_info.h"
#include "foundation/touch_input.h"
#include "imaging/jpeg_info.h"
#include "platform/controls.h"
#include "platform/timer.h"

class TBitmap32;
class TTransformCache;
class TViewTiles;
class TProgressOSX;
class TObjPreviews;
class TObjLayerList;
class TPopupMenu;
class TMenuItem;

// The result of CheckFrames: per page the empty photo places and the
// pictures that were missing from the store.
struct TFrameCheckPage {
  int32_t Empty;
  int32_t Missing;
};
struct TFrameCheck {
  int32_t PageCount = 0;
  TFrameCheckPage Pages[PxMaxPages] = {};
  int32_t EmptyPages = 0;
  int32_t MissingPages = 0;
};

// The picture ids a layout change collected from a page's photo places.
constexpr int32_t PxPhotoListMax = 10501;
struct TPxPhotoList {
  int32_t Next;
  int32_t Count;
  int32_t IDs[PxPhotoListMax];
};
extern TPxPhotoList PxPhotoList;

// Names the unit shares with others; they live in the unit's namespace.
class TPhotoPrefetch;

namespace VCL_ObjViewer {
enum TEditOption : uint8_t { eoCopy, eoPaste, eoUndo, eoRedo, eoTitleLock, eoReadOnly };
using TEditOptions = uint8_t;  // bit n = TEditOption n
constexpr TEditOptions EditOption(TEditOption o) { return TEditOptions(1u << o); }
enum TEventType : uint8_t {
  etInfo, etKeyBoard, etMouse, etResize, etScroll, etZoom, etSyncAct, etDebug, etReserved, etMouseState
};
using TOnChange = std::function<void(int32_t Page)>;
// The parameters of OnSelect, in their order.
struct TSelectInfo {
  TPxAttr Attr = paNone;
  TPxStrObjName Name{};
  TPxStrHint Hint{};
  TSelRgn SelRgn = srNone;
  int32_t iObj = -1;
  int32_t iPiP = -1;
  TPxLock Lock = plLockNone;
  bool Include_Imgs = false;
  TColor OColor = 0;
  float OAngle = 0;
  bool LShow = false;
  float LWidth = 0;
  TColor LColor = 0;
  TColor FontColor = 0;
  std::string FontName;  // UTF-8
  float FontHeight = 0;
  TFontStyles FontStyles = 0;
  TPxTextAlign TextAlign = ptaLeft;
  TPxWStr Text{};
  TPxEfts Efts = PxDefEfts;
  TPxPageAttr AttrPage = ppaNone;
};
using TOnSelect = std::function<void(const TSelectInfo& info)>;
using TOnDelete = std::function<void(int32_t iObj, int32_t iPiP, TPxAttr Attr)>;
}  // namespace VCL_ObjViewer

enum TZoomUI : uint8_t { zuNone, zuCombo, zuTrace };

struct TZoomInfo {
  TZoomStyle ZoomStyle;
  float Zoom;  // per cent
};

// The zoom combo box: an editable list of zoom texts. It stands in for the
// platform's combo box and keeps what the page editor uses of one.
class TZoomComboBox final : public TControl {
public:
  explicit TZoomComboBox(TComponent* AOwner) : TControl(AOwner) {}
  std::vector<std::string> Items;
  const std::string& Text() const { return FText; }
  // Typing or picking a text: OnChange follows.
  void SetText(const std::string& text, bool notify = false);
  TNotifyEvent OnChange;

private:
  std::string FText;
};

// A view gesture: a drag that pans the page or zooms about the pointer.
struct TPxViewGesture {
  uint8_t Active = 0;
  uint8_t Kind = 0;     // 1 pan, 2 zoom about the pointer, 3 touch pan
  TFPoint StartPt{};    // view point where it began
  TFPoint DocPt{};      // the document point under StartPt
  TFRect StartVis{};    // the visible rectangle when it began
  TFPoint CurPt{};      // the pointer now (touch pan)
  float StartZoom = 100;
  float Factor = 1;
  float SavedSnap = 0;  // SnapAngle kept by a rotate gesture
  TPoint LastTouch{};
};

class TObjViewer : public TCustomControl {
public:
  using TEditOptions = VCL_ObjViewer::TEditOptions;
  using TEventType = VCL_ObjViewer::TEventType;
  using TMsgEvent = std::function<void(TEventType meType, float meFloat, const std::string& meStr)>;
  using TOnEdit = std::function<void(int32_t idImg, TBitmap32* Bmp, TBitmap32* OMsk)>;
  using TOnImageList = std::function<void(const std::vector<std::string>& ImageList)>;
  using TOnImageStatus = std::function<void(TComponent* Sender, int32_t ImgCnt, int32_t ImgTot)>;
  using TOnPngEditor = std::function<void(int32_t iObj)>;
  using TOnZoomChange = std::function<void(const TZoomInfo& ZoomInfo)>;
  using TOnDebugMsg = std::function<void(const std::string& DebugMsg)>;
  using TOnUndoRedo = std::function<void(TComponent* Sender, int32_t Undo, int32_t Redo)>;
  using TDragOverEvent =
      std::function<void(TComponent* Sender, TComponent* Source, int32_t X, int32_t Y, TDragState State, bool& Accept)>;
  using TDragDropEvent = std::function<void(TComponent* Sender, TComponent* Source, int32_t X, int32_t Y)>;

  explicit TObjViewer(TComponent* AOwner);
  ~TObjViewer() override;

  // ---- owned parts ----------------------------------------------------------------
  TObjFileDB* FileDB = nullptr;
  TScrollBarEx* VScroll = nullptr;
  TScrollBarEx* HScroll = nullptr;
  TZoomComboBox* ZoomCombo = nullptr;
  TTraceBarBase* ZoomTrace = nullptr;
  TTimer* SoundTimer = nullptr;
  TPopupMenu* PopupMenu = nullptr;  // items owned by the control, found by name
  std::vector<std::string> ImageNames;

  // ---- published properties: plain values ------------------------------------------
  int32_t DPIWarning = 50;
  bool DocModified = false;
  TDocVersion DocVerSave = dvVer_31;
  TEditOptions EditOptions = VCL_ObjViewer::EditOption(VCL_ObjViewer::eoCopy) |
                             VCL_ObjViewer::EditOption(VCL_ObjViewer::eoPaste) |
                             VCL_ObjViewer::EditOption(VCL_ObjViewer::eoUndo) |
                             VCL_ObjViewer::EditOption(VCL_ObjViewer::eoRedo);
  bool ExportPSD = false;
  bool FloatingBmp = true;
  bool FloatingPiP = true;
  float FontHeightMax = -1;
  bool FrameEdit = true;
  bool PiPResize = false;  // stored only
  int32_t PreviewDim = 300;
  bool ProtectBKGnd = false;
  int32_t SnapAngle = 15;
  int32_t SnapMove = 1;
  bool RotateCenter = false;
  bool ShowCtrlPt = true;
  bool ShowCtrlMenu = true;
  bool ShowPreviewMode = false;
  bool ShowGuide = true;
  THintSize ShowHintSize = hsLarge;
  bool ShowImgMCover = true;
  bool ShowImgMPiP = true;
  bool ShowPopUpMenu = true;
  bool ShowPropBtn = true;
  bool ShowPropBtnText = false;
  bool ShowProtected = true;
  bool ShowBackPattern = false;
  bool ShowBarCode = false;
  bool ShowPageShadow = true;
  bool ShowShadow = true;
  bool SmartHelp = false;
  bool SmartRender = true;
  bool SoundEffect = true;
  TXferImg XferImg = xiSwap;
  TVendor Vendor = vdQuillfen;
  TColor ColorDocTxt = clBlack;
  TColor ColorDocTxtHlp = 0x0000D2FF;
  int32_t InxObj = -1;
  int32_t InxPiP = -1;
  bool OptBackGroundPopUp = true;
  std::string FileName = "quillfen01.qfd";
  bool HasEditOption(VCL_ObjViewer::TEditOption o) const { return (EditOptions & VCL_ObjViewer::EditOption(o)) != 0; }

  // ---- published properties with setters -------------------------------------------
  uint8_t RulerUnit() const { return FRulerUnit; }
  void SetRulerUnit(uint8_t unit);
  TZoomStyle ZoomStyle() const { return FZoomStyle; }
  void SetZoomStyle(TZoomStyle style);
  bool ShowRuler() const { return FShowRuler; }
  void SetShowRuler(bool show);
  bool ShowDocInfo() const { return FShowDocInfo; }
  void SetShowDocInfo(bool show);
  bool ShowImgMProp() const { return FShowImgMProp; }
  void SetShowImgMProp(bool show);
  bool ShowImageErr() const { return FShowImageErr; }
  void SetShowImageErr(bool show);
  TJpegTOrient JpegOrient() const { return FJpegOrient; }
  void SetJpegOrient(TJpegTOrient orient);
  bool RetouchVirtual() const { return FRetouchVirtual; }
  void SetRetouchVirtual(bool on);
  // The editing view samples reduced copies of pictures drawn small; off
  // while pages render for output, whose full-size pictures the view only
  // passes through.
  void SetViewReduced(bool on);
  bool SyncAct() const { return FSyncAct; }
  void SetSyncAct(bool on) { FSyncAct = on; }
  TsbrUIStyle UIScrollBar() const { return FUIScrollBar; }
  void SetUIScrollBar(TsbrUIStyle style);
  TZoomUI ZoomUI() const { return FZoomUI; }
  void SetZoomUI(TZoomUI ui);
  TUIDevice UIDevice() const { return FUIDevice; }
  void SetUIDevice(TUIDevice device);

  // ---- events ---------------------------------------------------------------------
  TMsgEvent OnMsgEvent;
  VCL_ObjViewer::TOnSelect OnSelect;
  VCL_ObjViewer::TOnDelete OnDelete;
  TOnEdit OnEdit;
  TNotifyEvent OnSelNotify;
  VCL_ObjViewer::TOnChange OnChange;
  TOnImageList OnImageList;
  TOnImageStatus OnImageStatus;
  TNotifyEvent OnDocInfo;
  TOnPngEditor OnPngEditor;
  TOnZoomChange OnZoomChange;
  TOnDebugMsg OnDebugMsg;
  TNotifyEvent OnPopUp;
  TOnUndoRedo OnUndoRedo;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  // Where sound cues go; Create points it at the program's sound effects.
  std::function<void(const std::string& soundName)> SoundOutput;
  // Short debug lines (undo steps, "Started", touch samples); none attached.
  std::vector<std::string>* DebugSink = nullptr;

  // ---- painting and the common operations -----------------------------------------
  void Redraw(int mode);
  void RenderView(TPxView& view);
  void SetViewSize(TPxView& view, float w, float h);
  bool Dirty() const { return FDirty; }
  // The renderer set up from the control's properties.
  TPageRenderer MakeRenderer() const;
  // Pictures decoded ahead that the renders take instead of decoding them
  // (nil: none); the caller keeps them alive while they are set.
  void SetDecodedPictures(const TDecodedPictures* pictures) { FDecoded = pictures; }
  // Photos the automatic fill had read and decoded ahead (nil: none); the
  // picture additions take a prepared file from here.
  TPhotoPrefetch* Prefetched = nullptr;
  // The size the picture being placed has at the decoding in force, when a
  // smaller decode of it stands in ({0, 0}: the bitmap's own size).
  TPoint PlacedDecodedSize{};
  // The picture being placed when its adder gives it up: the slot takes it
  // instead of a copy (nil: copied).
  TBitmap32* PlacedSpare = nullptr;
  // The picture being placed had its automatic correction already.
  bool PlacedCorrected = false;
  // The picture additions leave the undo snapshot to their caller: a run of
  // them (the automatic fill) is one step.
  bool InsertUndoHeld = false;

  void MsgEvent(TEventType type, const std::string& text) const;
  void DebugMsg(const std::string& text);
  void NotifySelect(const TPxPageRec& page, int32_t iObj, int32_t iPiP);
  void NotifyImageList();
  void TraceStoreDump();
  void PlaySoundCue(int kind);
  void QueueSoundCue(int kind);

  float GetZoom() const;
  void SetZoom(float percent);
  void ZoomComboChange(TComponent* Sender);
  void ZoomTraceChange(TComponent* Sender, int32_t value);
  void ZoomToFit();
  void ShowZoomText(float zoom);
  void DocPointAt(TFPoint viewPt, TFPoint& docPt) const;
  void LayoutScrollBars(TPxView& view);
  void VScrollScroll(TComponent* Sender, TScrollCode code, int32_t& pos);
  void HScrollScroll(TComponent* Sender, TScrollCode code, int32_t& pos);
  void DoResize(TComponent* Sender);

  // ---- painting layers (obj_viewer_paint.cpp) -------------------------------------
  // The page's tiles the frames are made of (nullptr before the first frame).
  TViewTiles* ViewTiles() { return FViewTiles.get(); }
  void PrepareBackBuffer(TPxView& view);
  void PaintPageAndObjects(TPxView& view);
  void PaintProtected(TPxView& view);
  void PaintBarCode(TPxView& view);
  void PaintSpringTab(TPxView& view);
  void PaintCenterShadow(TPxView& view);
  void PaintPageSurround(TPxView& view);
  void PaintRulers(TPxView& view);
  void PaintTouchTab(TPxView& view);
  void ExcludeChildControls();
  void PaintViewBorder(TPxView& view);
  void PaintGuides(TPxView& view);
  void PaintZoomIcon(TPxView& view);
  void PaintDocInfo(TPxView& view);
  // The zoom icon and the zoom control shown beside it, which the
  // document-information strip keeps DocInfoGap pixels clear of.
  TRect ZoomUIRect() const;
  static constexpr int32_t DocInfoGap = 6;
  void FillViewBackground(TBitmap32& bmp, const TRect& rect);
  void PlaceZoomUI();

  // ---- the renderers (page_render) -------------------------------------------------
  void RenderPageAtDpi(TBitmap32& bmp, IQfdProgress* progress, const std::string& dumpPrefix, float dpi,
                       TPxPageRec& page, TPxView& view);
  void RenderObj(TBitmap32& bmp, IQfdProgress* progress, const std::string& dumpPrefix, const TRenderMode& mode,
                 int32_t iObj, TPxObjRec& obj, const TPxView& view);
  void RenderPictureInQuad(TBitmap32& bmp, TBitmap32& picture, bool dpiMapped, float dpi, const TPxView& view,
                           const TFQuad& quad);
  void PaintPageBackground(TCanvas& canvas, const TRect& rect, const int32_t guides[13],
                           const TPxBackground& background, TPxPageAttr pageKind);
  void DrawFrameNumber(TBitmap32& bmp, TPoint centre, int32_t number);

  // ---- input (obj_viewer_input.cpp) -----------------------------------------------
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
  void DragOver(TComponent* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) override;
  void DragDrop(TComponent* Source, int32_t X, int32_t Y) override;
  // A left click (MouseDown then MouseUp) at a view point.
  void ClickAt(TPoint pt);
  void ClearSelection();
  // The rotation knob and the control point to the middle of the object (after
  // a resize, or a selection made without a press on it).
  void AnchorAtObject(int32_t iObj);
  void ScaleSelection(const TPxHitInfo& hit, float percent);
  // One rotation step of the selection in state (the knob drag, or angle
  // with useAngle); always False.
  bool RotateObjSnap(int32_t iObj, int32_t iPiP, TPxMouseState& state, bool useAngle, TFPoint pt, float angle);
  void SetRotateBusy(bool busy) { RotateStepBusy = busy; }
  // The point lies on the property button hanging under anchor.
  bool HitPropBtn(TFPoint anchor, TFPoint pt) const;
  void UpdateHoverCursor(bool pressed, const TPxSelInfo& sel);
  uint8_t ResizeCursorFor(TSelRgn rgn, float angle) const;
  static float NormAngle360(float angle);
  void TouchInput(const TTouchMessage& Message) override;
  // A view gesture at a view point on empty space (kind 0 wheel zoom about
  // the point, checked at both points; kind 1 touch drag); False when the
  // points hit something or a wheel zoom is under way.
  bool BeginViewGesture(TPoint pt, TPoint pt2, int kind);
  void EndViewGesture();
  // Gestures (state 1 begins, 2 in progress, 3 ends), view points.
  void TouchZoom(int state, TPoint pt, TPoint first, TPoint second, float value);
  void TouchRotate(int state, TPoint pt, float angle);
  void TwoFingerTap(TPoint pt);
  void PressAndTap(TPoint pt);

  // ---- document and pages (obj_viewer_doc.cpp) ----------------------------------
  // The view set-up of GoToPage: the page's own Dim (any unit) as the view's
  // page, margins, zoom and visible rectangle reset for a fresh page.
  void SetupPageView(int32_t page);
  bool GoToPage(int32_t page, bool keepPictures, TControl* statusLabel, IQfdProgress* progress, uint8_t undoMode);
  bool NextPage(IQfdProgress* progress);
  bool PrevPage(IQfdProgress* progress);
  int32_t GetCurPage() const;
  TPxPageAttr GetCurPageAttr() const;
  TPxPageAttr GetPageAttr(int32_t page) const;
  void GetPageSize(int32_t page, TPxPageDim& size) const;
  void NewDocument(bool notifyImages);
  bool LoadFromFile(const std::string& fileName, TBitmap32* bmp, TObjPreviews* previews, IQfdProgress* progress,
                    int mode);
  // ProductType receives the reader's product byte (66 when nothing was read).
  bool LoadFromFile(const std::string& fileName, TBitmap32* bmp, TObjPreviews* previews, IQfdProgress* progress,
                    uint8_t& productType, int mode);
  // Reads the first page of a current, 3.0, 2.6, 2.4 or 2.2 file; False
  // (pageBuffer untouched) for other versions and damaged files.
  bool LoadPageFromFile(const std::string& fileName, TPxPageRec& pageBuffer);
  // The writer's result; DocModified is cleared only when the file was written.
  bool SaveToFile(const std::string& fileName, TObjPreviews* previews, uint8_t compression, IQfdProgress* progress,
                  bool withPictures);
  // SaveToFile in three steps, on this thread but for the writing: the
  // writing only reads the document, the store and the page strip, and
  // may run on another thread while nothing changes them.
  using TQfdWriting = std::function<bool()>;
  TQfdWriting PrepareSave(const std::string& fileName, TObjPreviews* previews, uint8_t compression,
                          IQfdProgress* progress, bool withPictures);
  void EndSave(bool written);
  // The document preview SaveToFile stores: the current page at 30 dpi fitted into maxSide x maxSide.
  void SaveThumb(int32_t maxSide, TBitmap32& thumb);
  void FillProductInfo(TPxDocRec& doc) const;
  // False for an index outside 0..98 or the pages, or a full document.
  bool InsertPageAfter(const TPxPageRec& pageRec, int32_t index, TObjPreviews* previews, const TBitmap32& thumb);
  bool AllFramesFilled(const TPxPageRec& page, int32_t& counter) const;
  void CollectPagePhotos(const TPxPageRec& page, TPxPhotoList& list) const;
  void RefillPagePhotos(int32_t page, TPxPhotoList& list);
  void ClearPagePictures(TPxPageRec& page, bool notify);
  void RepairDocument();
  // The reader's and writer's message boxes (unset: the platform's).
  TQfdEnv QfdEnv;
  bool AddPage(TObjPreviews* previews);
  bool CopyPage(TObjPreviews* previews, int32_t page);
  bool DeletePage(int32_t page);
  bool MovePage(int32_t from, int32_t to);
  bool SwapPages(int32_t a, int32_t b);
  void RenderPage(int32_t page, IQfdProgress* progress, float dpi, TBitmap32& bmp, const std::string& dumpPrefix);
  void RenderPageThumb(TPoint maxSize, TBitmap32& bmp);
  // Every page of the document whose strip entry has no picture gets its
  // thumbnail (PreviewDim x PreviewDim), rendered with that page's own view and
  // pictures; the current page and the view stay as they are.
  void FillMissingThumbs(TObjPreviews* previews);
  void FillLayerList(int32_t size, TColor backColor, TObjLayerList* layerList);
  void FillLayerList(TPoint size, TColor backColor, TObjLayerList* layerList);
  bool ApplyLayout(int32_t page, const TPxPageRec& layoutPage);
  void ClearAllPictures(IQfdProgress* progress, bool notify = false);
  void SetPageBackColor(int32_t page, TColor color);
  bool IsDocEmpty() const;
  int32_t CountPages(int mode) const;
  void GetDocCode(TShortStr<12>& code, uint8_t& flag1, uint8_t& flag2) const;
  void GetDocData(uint8_t data[PxDocVendorSize]) const;
  void SetDocData(const uint8_t data[PxDocVendorSize]);
  void GetDocFormat(uint8_t& productType, int32_t& width, int32_t& height, TUnit& unit, int32_t& pageCount) const;
  // The page undo ring (eoUndo): a snapshot when the page changed, then
  // OnUndoRedo(steps back, steps forward).
  bool PushUndo();
  bool StepUndo(int dir);  // 0 undo, 1 redo
  bool Undo() { return StepUndo(0); }
  bool Redo() { return StepUndo(1); }
  void ResetUndo();
  bool AddStoreFile(const std::string& fileName, int32_t& id, TBitmap32& bmp, TBitmap32& mask, bool& hasMask,
                    TPxPiPWindows& windows);
  bool AddStoreStream(TStream* stream, const std::string& name, int32_t& id, TBitmap32& bmp, TBitmap32& mask,
                      bool& hasMask, TPxPiPWindows& windows);
  void DeleteStoreItem(int32_t id);
  int32_t AddMaskBitmap(const TBitmap32& bmp);
  int32_t AddBuiltInMask(int32_t index, TBitmap32& bmp);

  // ---- order check ----------------------------------------------------------------
  int32_t CountPlacedImages(int32_t& total) const;  // placed; total = every photo place
  void CountPagePlaced(const TPxPageRec& page, int32_t& placed, int32_t& total) const;
  bool CheckFrames(TFrameCheck& check, uint8_t flags);
  bool HasNoEmptyFrames();
  void GetOrderSummary(const TFrameCheck& check, uint8_t flags, int style, std::string& text);
  void CountFrames(int32_t page, int32_t& frames, int32_t& filled) const;
  int32_t AutoFillFrames(const std::vector<std::string>& files, bool autoFix, IQfdProgress* progress,
                         const std::string& folder, int32_t page);
  // Loop: the list starts again at its end (one pass without a usable entry ends it).
  int32_t AutoFillFrames(const std::vector<std::string>& files, bool autoFix, bool loop, IQfdProgress* progress,
                         const std::string& folder, int32_t page);
  // The next usable entry from position on: a JPEG, BMP or PNG file, or a web
  // address downloaded into tempFolder and checked alike; empty at the end.
  std::string NextAutoFillFile(const std::vector<std::string>& files, size_t& position, bool loop,
                               const std::string& tempFolder);

  // ---- placing content (obj_viewer_insert.cpp) -------------------------------------
  // Picture files into the store and onto the page (a view point, or one
  // object); False, store and undo ring unchanged, when nothing was placed.
  bool AddImgFile(int32_t page, TPoint viewPt, int32_t slot, const std::string& fileName, bool autoFix,
                  bool autoFixPng);
  bool AddImgFileAt(int32_t page, int32_t iObj, int32_t slot, const std::string& fileName, bool autoFix,
                    bool autoFixPng);
  void PlaceImgFile(int32_t page, TPoint viewPt, int32_t slot, const std::string& fileName, bool autoFix,
                    bool autoFixPng);
  // The picture, already in the store under imgID, into the object under the
  // point (or object iObj), else as a new object of its inch size at 300 dpi.
  bool InsertBmpObj(int32_t page, TPoint viewPt, int32_t slot, TBitmap32* bmp, TBitmap32* mask, TPoint pixelSize,
                    int32_t imgID, const TPxPiPWindows& windows, bool autoFix);
  bool InsertBmpObjAt(int32_t page, int32_t iObj, int32_t slot, TBitmap32* bmp, TBitmap32* mask, TPoint pixelSize,
                      int32_t imgID, const TPxPiPWindows& windows, bool autoFix);
  int32_t LastInsertedObj() const { return FLastInserted; }
  // The slot of object iObj that took the picture at docPt, or -1.
  int32_t PutPictureInObj(int32_t page, TFPoint docPt, int32_t imgID, TBitmap32* bmp, int32_t slot, int32_t iObj);
  bool InsertStoredImage(int32_t page, TPoint viewPt, int32_t imgID, int32_t slot);
  bool InsertSample(int32_t page, TPoint viewPt, int kind, int32_t slot);
  void SetPiPMask(int32_t iObj, int32_t iPiP, const TBitmap32& mask);
  bool AddBackImgFile(int32_t page, const std::string& fileName, const TPxPiPWindows& windows);
  bool AddBackgroundObj(int32_t page, TBitmap32* bmp, TPoint pixelSize, int32_t imgID, const TPxPiPWindows& windows,
                        bool autoFix, TPxLock lock);
  void ClearPageBack();
  // A new object from a template centred at the point; its index or -1.
  int32_t InsertObjRec(int32_t page, TPoint viewPt, const TPxObjRec& tpl);
  bool DuplicateObj(int32_t iObj);
  // Mode 0 to the front (last), 1 or 2 exchanged with object 0.
  bool ChangeZOrder(int32_t iObj, int mode);
  void SwapObjs(int32_t a, int32_t b);
  void DeleteObj(int32_t iObj);
  bool ObjAtPoint(TPoint viewPt, int32_t& iObj, int32_t& iPiP);
  void HitTestAt(TPoint viewPt, TPxSelInfo& sel);
  bool IsOutsidePage(TPoint viewPt);

  // ---- property setters (obj_viewer_props.cpp) ------------------------------------
  void SetObjColor(int32_t iObj, TColor color);
  void SetObjLineColor(int32_t iObj, TColor color);
  void SetObjLineShow(int32_t iObj, bool show);
  void SetObjLineWidth(int32_t iObj, float width);
  void SetObjLockVisible(int32_t iObj, int lock, bool visible);
  void SelectObj(int32_t iObj, int32_t iPiP);
  void SetText(int32_t iObj, const TPxWStr& text);
  void SetTextColor(int32_t iObj, TColor color);
  void SetTextFontName(int32_t iObj, const std::string& name);
  void SetTextHeight(int32_t iObj, float height);
  void SetTextLineSpacing(int32_t iObj, float percent);
  void SetTextCharScale(int32_t iObj, float percent);
  void IncTextLineSpacing(int32_t iObj, float delta);
  void IncTextCharScale(int32_t iObj, float delta);
  void SetTextBold(int32_t iObj, uint8_t on);
  void SetTextItalic(int32_t iObj, uint8_t on);
  void SetTextUnderline(int32_t iObj, uint8_t on);
  void SetTextAlign(int32_t iObj, TPxTextAlign align);
  void SetPiPEfts(int32_t iObj, int32_t iPiP, const TPxEfts& efts);
  void RotatePiP90(int32_t iObj, int32_t iPiP, int dir);
  bool GetPiPAngle(int32_t iObj, int32_t iPiP, int32_t& angle) const;
  void ScaleSelStep(int out);  // 0 enlarge, 1 reduce: one wheel notch
  void RotateSelPiP(float delta);
  void SetSelAngle(float angle);
  // Direction 0 up, 1 down, 2 left, 3 right, by view pixels.
  void Nudge(int direction, int pixels);
  // Linked windows: the windows 1..PiPMax of frame iObj whose window has the
  // size of window iPiP's (iPiP itself included when it is one of them).
  void FindLinkedSlots(const TPxPageRec& page, int32_t iObj, int32_t iPiP, std::vector<int32_t>& slots) const;
  // Each repeats a change of window iPiP in its other linked windows; the
  // centres are each window's picture top-left plus relCentre.
  void SyncOffset(TPxPageRec& page, int32_t iObj, int32_t iPiP, TFPoint offset);
  void SyncScale(TPxPageRec& page, int32_t iObj, int32_t iPiP, TFPoint relCentre, TFPoint percent);
  void SyncRotate(TPxPageRec& page, int32_t iObj, int32_t iPiP, TFPoint relCentre, float angle);
  void SyncClear(TPxPageRec& page, int32_t iObj, int32_t iPiP);
  // Decodes the slot's stored picture with efts into its Bmp and Msk.
  bool DecodeSlotPicture(TPxPiPRec& pip, const TPxEfts& efts);

  // ---- popup menu (obj_viewer_popup.cpp) -------------------------------------------
  // Item visibility by the region and kind of sel (Property always shown).
  void SetPopupItems(const TPxSelInfo& sel);
  void SetPopupItems(bool del, bool retouch, bool fitFrame, bool fitPage, bool bringFront, bool sendBack,
                     bool copyObject, bool pngEditor, bool actAs);
  void SetRetouchCaption(int32_t page, int32_t iObj, int32_t iPiP);
  // OnPopUp, then the menu at the view point (client pixels).
  void ShowPopup(TPoint viewPt);
  TMenuItem* PopupItem(const std::string& name) const;
  void DeleteSelection();
  void ToggleAutoRetouch();
  void EditPicture();
  void FitSelInFrame();
  void FitSelInPage();
  void BringSelToFront();
  void SendSelToBack();
  void CopySelObject();
  void ToggleActAs();
  void SelProperty();
  void OpenPngEditor();
  void TraceViewGeometry();

  // ---- state the other units of the control share ----------------------------------
  TPxViewGesture ViewGesture;
  int32_t CopiedObj = -1;
  bool RotateStepBusy = false;
  uint8_t PendingCue = 0;
  TFQuad SelPiPQuad{};  // mapped picture quad of the selected slot (PiPResize)

protected:
  void Paint() override;

private:
  bool PlaceListedPhoto(int32_t page, int32_t iObj, int32_t slot, TPxPhotoList& list);
  void RenderPending();
  void LoadPictures();
  // The store's unused pictures dropped (FileDB->Purge), or only noted while
  // a run holds the purges for one at its end.
  void PurgeStore();
  // What a save changes before the writing: the dates, a title, the
  // product, missing page thumbnails; the undo ring goes and the store
  // keeps only what the pages use.
  void PrepareHeader(TObjPreviews* previews);
  void CreatePopupMenu();
  void GestureMessage(const TGestureInfo& info);
  int32_t FSelObj = -1, FSelPiP = -1;  // object and slot of the last hit
  TFPoint FPrevDownPt{};               // the press before this one
  TFPoly FGeomSnapshot{};              // the outline when a handle drag began
  struct {
    int32_t Count = 0;
    float Multiplier = 1;
    float SavedSnap = 0;
  } FGesture;
  std::unique_ptr<TGestureRecognizer> FRecognizer;
  TMenuItem* FPngEditorItem = nullptr;  // not one of the menu's entries
  bool FFocused = false;
  bool FDirty = true;
  bool FRenderQueued = false;
  uint8_t FRulerUnit = unInch;
  TZoomStyle FZoomStyle = zsZoomInFix;
  bool FShowRuler = true;
  bool FShowDocInfo = true;
  bool FShowImgMProp = true;
  bool FShowImageErr = true;
  TJpegTOrient FJpegOrient = jtoAuto;
  bool FRetouchVirtual = false;
  bool FSyncAct = false;
  TsbrUIStyle FUIScrollBar = sbuRect;
  TZoomUI FZoomUI = zuNone;
  TUIDevice FUIDevice = udMouse;
  int32_t FLastInserted = -1;
  bool FPurgesHeld = false, FPurgeSkipped = false;
  // Only the current page's objects hold decoded pictures: a page change
  // releases theirs instead of looking through the whole document, and does
  // not draw the page it leaves (it only reports it, OnChange).
  bool FOnlyCurrentDecoded = false;
  // The photo browser hears of the pictures in use once, at the run's end.
  bool FImageListHeld = false, FImageListSkipped = false;
  std::unique_ptr<TBitmap32> FBackBuffer, FWorkBmp, FShadowCorners[4], FShadowSide;
  std::shared_ptr<TTransformCache> FTransformCache;  // the pictures as the last frame drew them
  std::unique_ptr<TViewTiles> FViewTiles;             // the page as the last frames drew it
  const TDecodedPictures* FDecoded = nullptr;
};

// The pictures the page editor draws with, loaded by the control.
struct TViewerPictures {
  std::shared_ptr<TBitmap32> Knob, Rota, Move2, Frame, FrameMove, Prop, Warning, IconDrop, BackPattern, BarCode,
      SpringTab, PageShadowC, PageShadowR, PageProtect, SplitVTab, BarInfo, IconZoom, DlgBaseWarn, DocInfo, DocLock;
};
extern TViewerPictures PxViewerPictures;
