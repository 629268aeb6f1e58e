/*
 * Keeps the global view state (PxView) in step with the control's properties, scroll bars and zoom
 * controls, and turns it into frames. Setters, scrolling, zooming and resizing change PxView and
 * then ask for a redraw; the queued step renders all layers into the back buffer, tells OnChange,
 * and leaves Paint nothing but a copy. Selection, picture list and count reports read the document
 * records and go out through the event callbacks. Output rendering takes another path: a
 * TPageRenderer built from the current properties for the call. The constructor must have set up
 * the document records, the bitmaps PxView points to and the child controls before the first
 * resize or render reaches them.
 */
#include "editor/obj_viewer.h"
#include "foundation/sound_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QGuiApplication>
#include <QScreen>

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "document/doc_switches.h"
#include "document/doc_units.h"
#include "document/picture_io.h"
#include "document/raster_marks.h"
#include "document/template_values.h"
#include "document/view_zoom.h"
#include "editor/view_tiles.h"
#include "imaging/bitmap32.h"
#include "imaging/bitmap32_ops.h"
#include "platform/application.h"
#include "platform/resources.h"

using namespace VCL_ObjViewer;

// Shared by the whole program: LoadPictures fills it and SetUIDevice later swaps Knob and Rota, so
// a user of those two should read them afresh instead of keeping the pointer.
TViewerPictures PxViewerPictures;

namespace {

// Sound of each cue kind; other kinds are silent.
const char* CueSound(int kind) {
  switch (kind) {
    case 1: return "SND_u8_22K_BESTFIT";
    case 4: return "SND_u8_22K_LOCK";
    case 5: return "SND_u8_22K_CHANGE";
    case 6: return "SND_u8_22K_ROTATE";
    case 7: return "SND_u8_22K_SPRING";
    case 8: return "SND_u8_22K_EXTRACT";
    case 9: return "SND_u8_22K_TRASH";
    default: return nullptr;
  }
}

// Hands back whatever LoadPngResource leaves in the pointer, which starts as null; the callers
// test the pictures they pass on to PxMarks.
std::shared_ptr<TBitmap32> Png(const char* name) {
  std::shared_ptr<TBitmap32> bmp;
  LoadPngResource(bmp, name);
  return bmp;
}

std::shared_ptr<TBitmap32> Bitmap(const char* name) {
  TResourcePicture pic;
  if (!LoadResourcePicture(RT_BITMAP, name, pic)) return nullptr;
  auto out = std::make_shared<TBitmap32>(pic.Width, pic.Height, pf32bit);
  // The source rows are packed, 4 bytes a pixel, while the target row address comes from ScanLine,
  // so the copy makes no assumption about the target's row layout. With a width of 10, row 2 is
  // read from byte 80. The size_t casts keep the offset out of 32-bit arithmetic.
  for (int32_t y = 0; y < pic.Height; ++y)
    std::memcpy(out->ScanLine(y), pic.Pixels.data() + size_t(y) * size_t(pic.Width) * 4, size_t(pic.Width) * 4);
  return out;
}

// Divides as float so that FastRound sees the half pixel of an odd width (7 gives 3.5, not 3). A
// missing picture counts as width 0.
int32_t HalfWidth(const std::shared_ptr<TBitmap32>& b) { return b ? FastRound(float(b->Width()) / 2) : 0; }

TSize ScreenSize() {
  if (QScreen* s = QGuiApplication::primaryScreen()) return {s->geometry().width(), s->geometry().height()};
  // Without a primary screen DoResize still needs some upper limit for the view size.
  return {1920, 1080};
}

}  // namespace

// The text is stored before the event, so a handler that reads Text() gets the new value.
// Notification is off by default because ShowZoomText sets the text during a render; notifying
// there would run ZoomComboChange and queue another render.
void TZoomComboBox::SetText(const std::string& text, bool notify) {
  FText = text;
  if (notify && OnChange) OnChange(this);
}

// ---- construction ------------------------------------------------------------------

TObjViewer::TObjViewer(TComponent* AOwner) : TCustomControl(AOwner) {
  // These two run first because the rest of the constructor works on PxDoc, PxPageBuf and PxMarks.
  InitializeDocRecords();
  InitializeMarkPictures();
  // The smallest size DoResize accepts. OnResize is not assigned yet, so this call cannot reach
  // DoResize while the control is half built.
  SetBounds(0, 0, 100, 100);
  SetWantArrows(true);
  // Cues go to the program's sound effects (silent until they are initialised).
  SoundOutput = [](const std::string& name) {
    // Cues arrive by name and the player wants an index, hence the search. A name that matches no
    // effect plays nothing.
    for (int i = 0; i < SoundEffectCount; ++i)
      if (name == SoundEffectName(i)) PlaySoundEffect(uint8_t(i));
  };

  // The parts created from here on get this control as their owner; the destructor contains no
  // delete for them.
  FileDB = new TObjFileDB(this);
  FileDB->Clear();
  VScroll = new TScrollBarEx(this);
  VScroll->SetKind(sbVertical);
  VScroll->SetUIStyle(sbuRect);
  VScroll->SetTabStop(false);
  // Parked far outside the client area until LayoutScrollBars gives the bar its real place. The
  // thickness of 10 lasts, because LayoutScrollBars reads it back from Width(); the same goes for
  // the height of HScroll.
  VScroll->SetBounds(-10000, 0, 10, 100);
  VScroll->SetVisible(false);
  VScroll->SetParent(this);
  VScroll->OnScroll = [this](TComponent* s, TScrollCode c, int32_t& p) { VScrollScroll(s, c, p); };
  HScroll = new TScrollBarEx(this);
  HScroll->SetKind(sbHorizontal);
  HScroll->SetUIStyle(sbuRect);
  HScroll->SetTabStop(false);
  HScroll->SetBounds(-10000, 0, 100, 10);
  HScroll->SetVisible(false);
  HScroll->SetParent(this);
  HScroll->OnScroll = [this](TComponent* s, TScrollCode c, int32_t& p) { HScrollScroll(s, c, p); };
  ZoomCombo = new TZoomComboBox(this);
  ZoomCombo->SetName("ZoomCombo");
  ZoomCombo->SetVisible(false);
  ZoomCombo->SetWidth(55);
  ZoomCombo->SetText("맞춤");
  ZoomCombo->OnChange = [this](TComponent* s) { ZoomComboChange(s); };
  ZoomTrace = new TTraceBarBase(this);
  ZoomTrace->SetVisible(false);
  ZoomTrace->SetMin(10);
  ZoomTrace->SetMax(400);
  ZoomTrace->SetOptions(7);
  ZoomTrace->OnChange = [this](TComponent* s, int32_t v) { ZoomTraceChange(s, v); };
  SoundTimer = new TTimer(this);
  SoundTimer->SetInterval(50);
  SoundTimer->SetEnabled(false);
  // Switching itself off makes the timer fire once for each QueueSoundCue. PendingCue is read at
  // the tick, not when the timer was started.
  SoundTimer->OnTimer = [this](TComponent*) {
    SoundTimer->SetEnabled(false);
    PlaySoundCue(PendingCue);
  };

  PxView = TPxView{};
  PxView.ViewWidth = float(Width());
  PxView.ViewHeight = float(Height());
  PxView.PageRect = {0, 0, PxView.ViewWidth, PxView.ViewHeight};
  PxView.VisRect = {0, 0, 6.0f, 4.0f};
  // Ruler display, ruler unit and zoom style are held twice, in a field for the getter and in
  // PxView for the view. Here PxView's defaults win over the field initialisers; afterwards the
  // setters have to write both.
  FShowRuler = PxView.ShowRuler != 0;
  FRulerUnit = PxView.RulerUnit;
  FZoomStyle = PxView.ZoomStyle;

  ClearDocRec(*PxDoc);
  InitPageRec(*PxPageBuf, true);
  // Taken from the global rather than written to it; SetRetouchVirtual is what changes both. A
  // mode other than 1 reads as off.
  FRetouchVirtual = PxAutoCorrectMode == 1;

  ApplyViewZoom(PxView, FShowDocInfo, PxView.Zoom);
  // The control owns these bitmaps and PxView merely borrows raw pointers to them. Code that
  // replaces one must renew the matching pointer in PxView as well.
  FBackBuffer = std::make_unique<TBitmap32>(Width(), Height());
  FWorkBmp = std::make_unique<TBitmap32>(100, 100);
  for (int i = 0; i < 4; ++i) {
    FShadowCorners[i] = std::make_unique<TBitmap32>(7, 7);
    MakeShadowCorner(*FShadowCorners[i], uint8_t(i));
    PxView.ShadowCorners[i] = FShadowCorners[i].get();
  }
  FShadowSide = std::make_unique<TBitmap32>(7, 7);
  PxView.ShadowSide = FShadowSide.get();
  PxView.BackBuffer = FBackBuffer.get();
  PxView.WorkBmp = FWorkBmp.get();

  LoadPictures();
  CreatePopupMenu();
  FFocused = false;
  ResetMouseState(PxMouseState, false);
  SetSelInfo(PxMouseState.Sel, srNone, plLockNone, -1, -1);
  ResetXferState(PxXferState);
  // Hooked up last, when the view, the buffers and the children exist. The direct call then gives
  // the view its first size and queues the first render.
  OnResize = [this](TComponent* s) { DoResize(s); };
  DoResize(this);
}

TObjViewer::~TObjViewer() {
  // Dropped before the teardown so that nothing below can report an undo change to a listener.
  OnUndoRedo = nullptr;
  FreeDocBitmaps(*PxDoc);
  FileDB->Clear();
  // PxView is global and outlives the control, whereas the bitmaps are freed with the members
  // after this body ends. Clearing the pointers keeps PxView from referring to freed memory.
  PxView.BackBuffer = nullptr;
  PxView.WorkBmp = nullptr;
  for (auto& c : PxView.ShadowCorners) c = nullptr;
  PxView.ShadowSide = nullptr;
}

void TObjViewer::LoadPictures() {
  TViewerPictures& p = PxViewerPictures;
  p.Knob = Png("SPOT_KNOB");
  p.Rota = Png("SPOT_ROTA");
  p.Move2 = Png("SPOT_MOVE2");
  p.Frame = Png("SPOT_FRAME");
  p.FrameMove = Png("Frame_Move");
  p.Prop = Png("SPOT_PROP");
  p.Warning = Png("Warning");
  p.IconDrop = Png("Icon_Drop");
  p.BackPattern = Png("Back_Pattern");
  p.BarCode = Png("Bar_Code");
  p.SpringTab = Png("Spring_Tab");
  p.PageShadowC = Png("Page_ShadowC");
  p.PageShadowR = Png("Page_ShadowR");
  p.PageProtect = Png("Page_Protect");
  p.SplitVTab = Png("SPLT_VTab");
  p.DlgBaseWarn = Png("Dlg_BaseWarn");
  p.BarInfo = Bitmap("Bar_Info");
  p.IconZoom = Bitmap("Icon_Zoom");
  p.DocInfo = Bitmap("DOC_Info");
  p.DocLock = Bitmap("DOC_Lock");
  // A picture that did not load leaves the existing PxMarks entry in place. Corner and edge
  // handles share one picture.
  if (p.Knob) PxMarks.CornerHandle = PxMarks.EdgeHandle = p.Knob;
  if (p.Rota) PxMarks.RotateKnob = p.Rota;
  if (p.Move2) PxMarks.CtrlPoint = p.Move2;
  if (p.Prop) PxMarks.PropButton = p.Prop;
  if (p.Warning) PxMarks.LowResIcon = p.Warning;
  // Called with the device already in force for its side effects: it picks the knob pictures of
  // that device and derives the handle sizes and the knob distance from them.
  SetUIDevice(FUIDevice);
  EdgeTolerance = 30;
}

// Flags and limits are copied when the renderer is made, so a later property change does not reach
// it. The store, the mouse and drag states, the drop icon and the decoded pictures are passed as
// pointers, and Trace captures this; the renderer must therefore not outlive the control or those
// objects.
TPageRenderer TObjViewer::MakeRenderer() const {
  TPageRenderSettings s;
  s.ShowPreviewMode = ShowPreviewMode;
  s.ShowImgMPiP = ShowImgMPiP;
  s.ShowImgMCover = ShowImgMCover;
  s.ShowHintSize = ShowHintSize;
  s.DPIWarning = DPIWarning;
  s.FileDB = FileDB;
  s.MouseState = &PxMouseState;
  s.XferState = &PxXferState;
  // The clamp keeps the address inside the page array: a CurPage of -1 yields page 0.
  s.XferPage = &PxDoc->Pages[std::clamp(PxDoc->CurPage, 0, PxMaxPages - 1)];
  s.DropIcon = PxViewerPictures.IconDrop.get();
  s.Trace = [this](const std::string& line) { MsgEvent(etDebug, line); };
  s.Decoded = FDecoded;
  return TPageRenderer(std::move(s));
}

// ---- properties ---------------------------------------------------------------------

void TObjViewer::SetRulerUnit(uint8_t unit) {
  FRulerUnit = unit;
  PxView.RulerUnit = unit;
  Redraw(0);
}

void TObjViewer::SetZoomStyle(TZoomStyle style) {
  FZoomStyle = style;
  PxView.ZoomStyle = style;
  Redraw(0);
}

void TObjViewer::SetShowRuler(bool show) {
  FShowRuler = show;
  PxView.ShowRuler = show ? 1 : 0;
  Redraw(0);
}

void TObjViewer::SetShowDocInfo(bool show) {
  FShowDocInfo = show;
  Redraw(0);
}

void TObjViewer::SetShowImgMProp(bool show) {
  FShowImgMProp = show;
  Redraw(0);
}

void TObjViewer::SetShowImageErr(bool show) {
  FShowImageErr = show;
  FileDB->ShowImgErr = show;
}

void TObjViewer::SetJpegOrient(TJpegTOrient orient) {
  FJpegOrient = orient;
  PxJpegOrient = int32_t(orient);
}

void TObjViewer::SetRetouchVirtual(bool on) {
  FRetouchVirtual = on;
  PxAutoCorrectMode = on ? 1 : 0;
}

void TObjViewer::SetUIScrollBar(TsbrUIStyle style) {
  FUIScrollBar = style;
  VScroll->SetUIStyle(style);
  HScroll->SetUIStyle(style);
}

// The control not chosen loses its parent, and zuNone detaches both.
void TObjViewer::SetZoomUI(TZoomUI ui) {
  FZoomUI = ui;
  ZoomCombo->SetParent(ui == zuCombo ? this : nullptr);
  ZoomTrace->SetParent(ui == zuTrace ? this : nullptr);
  Redraw(0);
}

// A value above udTouch keeps the current device and pictures, but the sizes and visibility below
// are still worked out again.
void TObjViewer::SetUIDevice(TUIDevice device) {
  if (device <= udTouch) FUIDevice = device;
  TViewerPictures& p = PxViewerPictures;
  if (device == udMouse) {
    p.Knob = Png("SPOT_KNOB");
    p.Rota = Png("SPOT_ROTA");
  } else if (device == udTouch) {
    p.Knob = Png("SPOT_KNOBX2");
    p.Rota = Png("SPOT_ROTAX2");
  }
  if (p.Knob) PxMarks.CornerHandle = PxMarks.EdgeHandle = p.Knob;
  if (p.Rota) {
    PxMarks.RotateKnob = p.Rota;
    PxMarks.RotateDistance = p.Rota->Width() + 3;
  }
  // The zoom controls belong to the mouse device; with touch, ShowZoomText draws the percentage
  // into the frame instead.
  ZoomCombo->SetVisible(FUIDevice == udMouse && FZoomUI == zuCombo);
  ZoomTrace->SetVisible(FUIDevice == udMouse && FZoomUI == zuTrace);
  HandleSize = HalfWidth(p.Knob);
  KnobSize = HalfWidth(p.Rota);
  // Same rule as PxMarks.RotateDistance above, and the two must agree so that the knob is hit
  // where it is drawn. A picture 24 wide gives 27; without a picture the old distance stays.
  KnobDistance = p.Rota ? p.Rota->Width() + 3 : KnobDistance;
  Redraw(0);
}

// ---- redraw cycle -------------------------------------------------------------------

void TObjViewer::Redraw(int mode) {
  if (mode != 0 && mode != 1) return;
  FDirty = true;
  // Mode 1 renders before returning. A step queued earlier still runs, finds FDirty cleared and
  // does nothing.
  if (mode == 1) {
    RenderPending();
    Repaint();
    return;
  }
  // FDirty is already set at this point, so the waiting step covers this request too: ten property
  // changes in a row give one frame.
  if (FRenderQueued) return;
  FRenderQueued = true;
  Application.PostCall(this, [this] {
    // Cleared before rendering, so that a Redraw(0) made by a handler during the render queues a
    // new step instead of being swallowed.
    FRenderQueued = false;
    if (!FDirty) return;
    RenderPending();
    Invalidate();
  });
}

// One rendered frame: the back buffer, the slider's picture under it, OnChange.
void TObjViewer::RenderPending() {
  // Reset at the start, not the end, so a change made while rendering stays marked for the next
  // frame. An OnChange handler that calls Redraw(0) unconditionally would therefore keep the
  // control rendering without end.
  FDirty = false;
  PlaceZoomUI();
  RenderView(PxView);
  // The slider shows the zoom this render arrived at (a fit computes it).
  if (FZoomUI == zuTrace) ZoomTrace->SetValue(FastRound(PxView.Zoom));
  // Has to follow RenderView, since it takes the slider's background from the finished back
  // buffer.
  if (FZoomUI == zuTrace && ZoomTrace->Visible()) ZoomTrace->CopyBack(*FBackBuffer, ZoomTrace->Left(), ZoomTrace->Top());
  if (OnChange) OnChange(PxDoc->CurPage);
}

void TObjViewer::Paint() {
  if (FBackBuffer && !FBackBuffer->Empty()) Canvas().Draw(0, 0, FBackBuffer->View());
}

void TObjViewer::RenderView(TPxView& view) {
  ApplyViewZoom(view, FShowDocInfo, view.Zoom);
  // A running gesture moves the view after the zoom is applied and before the first layer is
  // painted, so all layers use the same visible rectangle. Kind 3 passes the rectangle from the
  // gesture's start, so its steps do not add up from frame to frame.
  if (ViewGesture.Active && (ViewGesture.Kind == 1 || ViewGesture.Kind == 2))
    PanViewByDrag(view, ViewGesture.StartPt, ViewGesture.DocPt);
  else if (ViewGesture.Active && ViewGesture.Kind == 3)
    PanViewFromOrigin(view, ViewGesture.StartPt, ViewGesture.CurPt, ViewGesture.StartVis);
  // The order of these calls is the stacking order in the back buffer: a later layer covers an
  // earlier one.
  PrepareBackBuffer(view);
  PaintPageAndObjects(view);
  PaintBarCode(view);
  PaintSpringTab(view);
  PaintCenterShadow(view);
  PaintPageSurround(view);
  PaintRulers(view);
  PaintTouchTab(view);
  ExcludeChildControls();
  PaintViewBorder(view);
  PaintGuides(view);
  LayoutScrollBars(view);
  // The image counts go to the handler only while the information strip is hidden; with neither
  // strip nor handler the document is not counted at all.
  if (FShowDocInfo) {
    PaintZoomIcon(view);
    PaintDocInfo(view);
  } else if (OnImageStatus) {
    int32_t total = 0;
    const int32_t placed = CountPlacedImages(total);
    OnImageStatus(this, placed, total);
  }
  // Comes after the layers because on a touch device it writes straight into the back buffer and
  // would otherwise be painted over.
  ShowZoomText(view.Zoom);
  TraceViewGeometry();
}

void TObjViewer::SetViewSize(TPxView& view, float w, float h) {
  view.ViewWidth = w;
  view.ViewHeight = h;
}

// ---- notifications ---------------------------------------------------------------------

void TObjViewer::MsgEvent(TEventType type, const std::string& text) const {
  if (OnMsgEvent) OnMsgEvent(type, 0.0f, text);
}

void TObjViewer::DebugMsg(const std::string& text) {
  if (OnDebugMsg) OnDebugMsg(text);
}

void TObjViewer::NotifySelect(const TPxPageRec& page, int32_t iObj, int32_t iPiP) {
  if (!OnSelect) return;
  TSelectInfo info;
  // Both indexes at -1 stand for the page itself: the remembered selection is cleared and the
  // page's name and kind are reported.
  if (iObj == -1 && iPiP == -1) {
    InxObj = InxPiP = -1;
    info.Attr = paPage;
    info.Name = page.Name;
    info.Include_Imgs = true;
    info.AttrPage = page.Attr;
    OnSelect(info);
    return;
  }
  if (!ObjIndexValid(page, iObj)) return;
  const TPxObjRec& obj = page.Objs[iObj];
  // In a multi-picture frame, a slot that is out of range or holds no bitmap falls back to slot 0,
  // the frame as a whole: with 4 windows, slot 6 becomes 0. The range tests must stay in front of
  // PiPBmp, as they guard the array access.
  if (obj.Attr == paImgM && (iPiP < 0 || iPiP > ObjPiPMax(obj) || !PiPBmp(obj.PiPs[iPiP]))) iPiP = 0;
  InxObj = iObj;
  InxPiP = iPiP;
  info.Attr = obj.Attr;
  info.Name = obj.Name;
  info.Hint = obj.Hint;
  info.SelRgn = srObj;
  info.iObj = iObj;
  info.iPiP = iPiP;
  info.Lock = obj.Lock;
  info.Include_Imgs = obj.Include_Imgs != 0;
  info.OColor = obj.Color;
  info.OAngle = obj.Angle;
  info.LShow = obj.Line.Show != 0;
  info.LWidth = obj.Line.Width;
  info.LColor = obj.Line.Color;
  info.FontColor = obj.Color;
  info.FontName = ShortStrText(obj.TextInfo.FontName);
  info.FontHeight = obj.TextInfo.FontHeight;
  info.FontStyles = obj.TextInfo.FontStyles;
  info.TextAlign = obj.TextInfo.TextAlign;
  info.Text = obj.TextInfo.Text;
  // An object reported without a valid slot, such as iPiP -1, gets the default effects.
  info.Efts = ObjPiPIndexValid(obj, iPiP) ? obj.PiPs[iPiP].Efts : PxDefEfts;
  info.AttrPage = ppaNone;
  OnSelect(info);
}

void TObjViewer::NotifyImageList() {
  if (!OnImageList) return;
  // During a held run the call is only noted, so that one report can replace many.
  if (FImageListHeld) {
    FImageListSkipped = true;
    return;
  }
  ImageNames.clear();
  for (int32_t p = 0; p < DocPageCount(*PxDoc); ++p) {
    const TPxPageRec& page = PxDoc->Pages[p];
    for (int32_t o = 0; o < PageObjCount(page); ++o)
      for (int32_t k = 0; k <= ObjPiPMax(page.Objs[o]); ++k) {
        // Slot 0 is included as well as the windows. Ids the store cannot name are left out, and a
        // picture used in two places is listed twice.
        const int32_t id = page.Objs[o].PiPs[k].ImgID;
        std::string name;
        if (id != -1 && FileDB->GetName(id, name)) ImageNames.push_back(name);
      }
  }
  OnImageList(ImageNames);
}

void TObjViewer::TraceStoreDump() {
  std::vector<std::string> lines;
  FileDB->DumpList(lines);
  for (const std::string& l : lines) MsgEvent(etInfo, l);
}

// Plays at once and returns: nothing is pumped, so no input re-enters.
void TObjViewer::PlaySoundCue(int kind) {
  if (!SoundEffect) return;
  const char* sound = CueSound(kind);
  if (sound && SoundOutput) SoundOutput(sound);
}

// Turning the timer off and on restarts its 50 ms, so of several quick cues only the last is
// heard: cue 5 followed 30 ms later by cue 7 plays just 7.
void TObjViewer::QueueSoundCue(int kind) {
  PendingCue = uint8_t(kind);
  SoundTimer->SetEnabled(false);
  SoundTimer->SetEnabled(true);
}

// ---- zoom and view ------------------------------------------------------------------------

float TObjViewer::GetZoom() const { return PxView.Zoom; }

void TObjViewer::SetZoom(float percent) {
  PxView.Zoom = percent;
  Redraw(0);
  if (FFocused) SetFocus();
}

void TObjViewer::ZoomComboChange(TComponent* /*Sender*/) {
  float value = ParseNumber(ZoomCombo->Text());
  // Zero is the code for fitting the page, and text that parses to a negative or non-finite number
  // is treated the same way.
  if (!std::isfinite(value) || value < 0) value = 0;
  if (value == 0) {
    // Fit: the whole page becomes the visible part (a zoomed-in view shows
    // only some of it), then the fit zoom is computed from the view and the page.
    ResetMouseState(PxMouseState, false);
    PxView.VisRect = {0, 0, PxView.PageDim.Width, PxView.PageDim.Height};
    PxView.CanPanV = PxView.CanPanH = 0;
    SetZoomStyle(zsZoomInFix);
    // Run now instead of waiting for the queued render, so that OnZoomChange below reports the
    // computed fit zoom and not 0. The style must be set before it. The redraws requested along
    // the way merge into one frame.
    ApplyViewZoom(PxView, FShowDocInfo, PxView.Zoom);
    value = PxView.Zoom;
    SetZoom(value);
  } else {
    SetZoomStyle(zsZoomPercent);
    ResetMouseState(PxMouseState, false);
    SetZoom(value);
  }
  if (OnZoomChange) OnZoomChange({FZoomStyle, value});
}

// Sends the slider through the combo box text so that both controls share one path. SetText stays
// silent here, so the change is handled once, by the direct call. A value of 0 means fit, which is
// how ZoomToFit uses it.
void TObjViewer::ZoomTraceChange(TComponent* Sender, int32_t value) {
  ZoomCombo->SetText(std::to_string(value));
  ZoomComboChange(Sender);
}

void TObjViewer::ZoomToFit() { ZoomTraceChange(this, 0); }

void TObjViewer::ShowZoomText(float zoom) {
  const std::string text = std::to_string(FastRound(zoom)) + "%";
  if (FUIDevice == udMouse) {
    // In the fit style the combo keeps its own text, so the word for fit is not replaced by a
    // number after each render.
    if (PxView.ZoomStyle == zsZoomPercent) ZoomCombo->SetText(text);
    return;
  }
  TCanvas c(FBackBuffer->View());
  c.Font.Name = "Arial";
  c.Font.Height = -11;
  c.Font.Color = clWhite;
  c.Brush.Style = bsClear;
  c.TextOut(Width() - 150, 10, text);
}

void TObjViewer::DocPointAt(TFPoint viewPt, TFPoint& docPt) const {
  ViewToDocPt(viewPt, PxView.PageRect, {PxView.VisRect.Left, PxView.VisRect.Top}, docPt, PxView.PageDim.Unit,
              PxView.Zoom);
}

void TObjViewer::LayoutScrollBars(TPxView& view) {
  const uint8_t unit = view.PageDim.Unit;
  // Works in pixels at 75 per inch, so a bar's range depends on the page and not on the zoom. A
  // page 8 inches long with 4 visible from inch 2 gives a maximum of 600, a page size of 300 and a
  // position of 2 / 8 * 600 = 150.
  auto layout = [&](TScrollBarEx* bar, float pageLen, float visLen, float visStart) {
    const float page = ConvertUnit(unit, unPix, pageLen, 75.0f);
    const float vis = ConvertUnit(unit, unPix, visLen, 75.0f);
    // Position and page size go to their smallest values before the maximum changes, so that the
    // old ones cannot lie outside the new range.
    bar->SetPosition(0);
    bar->SetPageSize(1);
    const int32_t max = std::max(0, FastRound(page));
    bar->SetMax(max);
    bar->SetPageSize(std::max(1, FastRound(vis)));
    const float pos = pageLen > 0 ? visStart / pageLen * float(max) : 0;
    bar->SetPosition(std::max(0, FastRound(std::isfinite(pos) ? pos : 0)));
    // The half pixel of slack keeps rounding differences from showing a bar when the whole page is
    // visible.
    const bool on = page > vis + 0.5f;
    bar->SetEnabled(on);
    bar->SetVisible(on);
  };
  VScroll->SetBackGround(0x00CDCDCD);
  // The bars meet without overlapping. In a 500 x 400 view with bars 10 thick, the vertical one
  // starts at x 489 and runs from y 31 to 390, where the horizontal one begins with a width of
  // 488.
  VScroll->SetBounds(FastRound(view.ViewWidth) - VScroll->Width() - 1, 31, VScroll->Width(),
                     std::max(1, FastRound(view.ViewHeight) - HScroll->Height() - 30 - 1));
  layout(VScroll, view.PageDim.Height, view.VisRect.Bottom - view.VisRect.Top, view.VisRect.Top);
  HScroll->SetBackGround(0x00CDCDCD);
  HScroll->SetBounds(0, FastRound(view.ViewHeight) - HScroll->Height(),
                     std::max(1, FastRound(view.ViewWidth) - VScroll->Width() - 2), HScroll->Height());
  layout(HScroll, view.PageDim.Width, view.VisRect.Right - view.VisRect.Left, view.VisRect.Left);
}

void TObjViewer::VScrollScroll(TComponent* /*Sender*/, TScrollCode code, int32_t& pos) {
  // Other scroll codes are ignored; dragging the thumb and the end of a scroll are what move the
  // view.
  if (code != scTrack && code != scEndScroll) return;
  // The position is passed together with the maximum LayoutScrollBars set, as it has meaning only
  // as a share of that range. The second argument selects the axis, 0 vertical and 1 horizontal.
  ScrollViewTo(PxView, 0, float(VScroll->Max()), float(pos));
  // Points and hits kept in the mouse state were taken against the view before the scroll.
  ResetMouseState(PxMouseState, false);
  Redraw(0);
}

void TObjViewer::HScrollScroll(TComponent* /*Sender*/, TScrollCode code, int32_t& pos) {
  if (code != scTrack && code != scEndScroll) return;
  ScrollViewTo(PxView, 1, float(HScroll->Max()), float(pos));
  ResetMouseState(PxMouseState, false);
  Redraw(0);
}

void TObjViewer::DoResize(TComponent* /*Sender*/) {
  if (Width() < 100 || Height() < 100) {
    // Raises just the side that is too small: 80 x 300 becomes 100 x 300.
    SetBounds(Left(), Top(), std::max(Width(), 100), std::max(Height(), 100));
    return;  // SetBounds resizes again
  }
  const TSize screen = ScreenSize();
  // The view is capped at the primary screen's size, so a control 5000 wide on a screen of 1920
  // gets a view of 1920.
  SetViewSize(PxView, float(std::min(Width(), screen.cx)), float(std::min(Height(), screen.cy)));
  ResetMouseState(PxMouseState, false);
  Redraw(0);
}

// ---- renderers of the control -------------------------------------------------------------

void TObjViewer::RenderPageAtDpi(TBitmap32& bmp, IQfdProgress* progress, const std::string& dumpPrefix, float dpi,
                                 TPxPageRec& page, TPxView& view) {
  MakeRenderer().RenderPageAtDpi(bmp, progress, dumpPrefix, dpi, page, view);
}

void TObjViewer::RenderObj(TBitmap32& bmp, IQfdProgress* progress, const std::string& dumpPrefix,
                           const TRenderMode& mode, int32_t iObj, TPxObjRec& obj, const TPxView& view) {
  MakeRenderer().RenderObj(bmp, progress, dumpPrefix, mode, iObj, obj, view);
}

void TObjViewer::RenderPictureInQuad(TBitmap32& bmp, TBitmap32& picture, bool dpiMapped, float dpi,
                                     const TPxView& view, const TFQuad& quad) {
  MakeRenderer().RenderPictureInQuad(bmp, picture, dpiMapped, dpi, view, quad);
}

void TObjViewer::PaintPageBackground(TCanvas& canvas, const TRect& rect, const int32_t guides[13],
                                     const TPxBackground& background, TPxPageAttr pageKind) {
  TPageRenderer::PaintPageBackground(canvas, rect, guides, background, pageKind);
}

void TObjViewer::DrawFrameNumber(TBitmap32& bmp, TPoint centre, int32_t number) {
  MakeRenderer().DrawFrameNumber(bmp, centre, number);
}

// ---- page view set-up and counts --------------------------------------------------------

void TObjViewer::SetupPageView(int32_t page) {
  const TPxPageRec& p = PxDoc->Pages[std::clamp(page, 0, PxMaxPages - 1)];
  PxView.PageAttr = 0;
  PxView.ViewWidth = float(Width());
  PxView.ViewHeight = float(Height());
  PxView.PxPerInch = 75.0f;
  PxView.PageDim = p.Dim;
  PxView.ZoomStyle = zsZoomInFix;
  FZoomStyle = zsZoomInFix;
  PxView.Zoom = 100.0f;
  PxView.ShowRuler = FShowRuler ? 1 : 0;
  PxView.RulerUnit = unInch;
  PxView.VisRect = {0, 0, p.Dim.Width, p.Dim.Height};
}

// Adds to both counters without clearing them, so that CountPlacedImages can sum over the pages; a
// caller interested in one page must pass zeros.
void TObjViewer::CountPagePlaced(const TPxPageRec& page, int32_t& placed, int32_t& total) const {
  for (int32_t o = 0; o < PageObjCount(page); ++o) {
    const TPxObjRec& obj = page.Objs[o];
    // A shape that takes no photo (a decoration) is no photo place.
    if (IsPolyAttr(obj.Attr) && obj.Include_Imgs) {
      ++total;
      if (obj.PiPs[0].ImgID != -1) ++placed;
    } else if (obj.Attr == paImgM) {
      // Slot 0 is the frame itself and no photo place; the windows are 1 to ObjPiPMax. A frame
      // with 4 windows, 3 of them filled, adds 4 to total and 3 to placed.
      total += ObjPiPMax(obj);
      for (int32_t k = 1; k <= ObjPiPMax(obj); ++k)
        if (obj.PiPs[k].ImgID != -1) ++placed;
    }
  }
}

int32_t TObjViewer::CountPlacedImages(int32_t& total) const {
  int32_t placed = 0;
  total = 0;
  for (int32_t p = 0; p < DocPageCount(*PxDoc); ++p) CountPagePlaced(PxDoc->Pages[p], placed, total);
  return placed;
}
