// The page editor's mouse, keyboard, wheel and drag-and-drop entry points.
// Selection by click is here; moving, resizing, turning and the picture
// transfer build on the same press and release.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "editor/obj_viewer.h"

using namespace VCL_ObjViewer;

namespace {

TPxPageRec& CurrentPage() { return PxDoc->Pages[std::clamp(PxDoc->CurPage, 0, PxMaxPages - 1)]; }

}  // namespace

void TObjViewer::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (HasEditOption(eoReadOnly)) return;
  if (OnSelNotify) OnSelNotify(this);
  TPxPageRec& page = CurrentPage();
  const TFPoint pt{float(X), float(Y)};
  PxMouseState.Pressed = 1;
  PxMouseState.DownPt = pt;
  PxMouseState.Dragging = 0;
  HitTest(pt, PxView, page, PxMouseState.Hit, 0);
  int32_t iObj = -1, iPiP = -1;
  GetSelIndices(PxMouseState.Sel, iObj, iPiP);
  DeselectAllObjs(page);
  if (ObjIndexValid(page, iObj)) {
    TPxObjRec& obj = page.Objs[iObj];
    obj.Selected = 1;
    for (int32_t k = 0; k <= ObjPiPMax(obj); ++k) obj.PiPs[k].Selected = k == iPiP ? 1 : 0;
    DocToViewPt(PxView, obj.PtUnit, obj.CtrlPt, PxMouseState.Anchor, 75.0f, false);
    PxMouseState.Angle = obj.Angle;
    NotifySelect(page, iObj, iPiP);
  } else if (PxMouseState.Sel.Rgn == srNone || PxMouseState.Sel.Rgn == srOutSide) {
    NotifySelect(page, -1, -1);
  }
  Redraw(0);
}

void TObjViewer::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
}

void TObjViewer::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (HasEditOption(eoReadOnly)) return;
  PxMouseState.Pressed = 0;
  PxMouseState.Dragging = 0;
  Redraw(0);
}

void TObjViewer::KeyDown(uint16_t& Key, TShiftState Shift) { TCustomControl::KeyDown(Key, Shift); }
void TObjViewer::KeyUp(uint16_t& Key, TShiftState Shift) { TCustomControl::KeyUp(Key, Shift); }

// The platform hands over whole notches (multiples of 120); ScaleSelStep
// sends +1 or -1. The factor applies once per notch.
bool TObjViewer::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  if (WheelDelta == 0) return false;
  const TPoint pt = ScreenToClient(MousePos);
  const int32_t notches = WheelDelta == 9999 || WheelDelta == -9999 ? 1 : std::max(1, std::abs(WheelDelta) / 120);
  if (Shift & ssLeft) {
    BeginViewGesture(pt, pt, 0);
    if (ViewGesture.Active && ViewGesture.Kind == 2) {
      for (int32_t i = 0; i < notches; ++i) ViewGesture.Factor *= WheelDelta < 1 ? 0.9f : 1.1f;
      SetZoom(ViewGesture.StartZoom * ViewGesture.Factor);
    }
  }
  if (HasEditOption(eoReadOnly)) return true;
  float factor = WheelDelta < 1 ? 0.9f : 1.1f;
  if (WheelDelta == 9999) factor = 1.04f;
  else if (WheelDelta == -9999) factor = 0.96f;
  else factor = std::pow(factor, float(notches));
  ScaleSelection(PxMouseState.Hit, factor * 100.0f);
  return true;
}

bool TObjViewer::BeginViewGesture(TPoint pt, TPoint pt2, int kind) {
  if (ViewGesture.Active && ViewGesture.Kind == 2) return false;
  const TPxPageRec& page = CurrentPage();
  auto emptyAt = [&](TPoint p, TPxHitInfo& hit) {
    HitTest({float(p.X), float(p.Y)}, PxView, page, hit, 0);
    const int32_t o = hit.Sel.iObj, k = hit.Sel.iPiP;
    if (!ObjIndexValid(page, o)) return true;
    if (PiPFillsPage(page, o) && k < 0) return true;
    const TPxObjRec& obj = page.Objs[o];
    return obj.Attr == paImgM && k >= 1 && k <= ObjPiPMax(obj) && !PiPBmp(obj.PiPs[k]);
  };
  TPxHitInfo a{}, b{};
  bool empty = emptyAt(pt, a);
  if (empty && kind == 0) {
    const bool emptyB = emptyAt(pt2, b);
    empty = emptyB || a.Sel.iObj != b.Sel.iObj || a.Sel.iPiP != b.Sel.iPiP;
  }
  if (!empty) return false;
  SetZoomStyle(zsZoomPercent);
  ViewGesture.Active = 1;
  ViewGesture.Kind = kind == 0 ? 2 : 3;
  ViewGesture.StartPt = ViewGesture.CurPt = {float(pt.X), float(pt.Y)};
  DocPointAt(ViewGesture.StartPt, ViewGesture.DocPt);
  ViewGesture.StartZoom = PxView.Zoom;
  ViewGesture.Factor = 1;
  ViewGesture.StartVis = PxView.VisRect;
  ResetMouseState(PxMouseState, false);
  return true;
}

void TObjViewer::EndViewGesture() {
  ViewGesture.Active = 0;
  ViewGesture.Kind = 0;
}

void TObjViewer::DragOver(TComponent* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
  else TCustomControl::DragOver(Source, X, Y, State, Accept);
}

void TObjViewer::DragDrop(TComponent* Source, int32_t X, int32_t Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
  else TCustomControl::DragDrop(Source, X, Y);
}

void TObjViewer::ClickAt(TPoint pt) {
  MouseDown(mbLeft, ssLeft, pt.X, pt.Y);
  MouseUp(mbLeft, 0, pt.X, pt.Y);
}

void TObjViewer::ClearSelection() {
  ResetMouseState(PxMouseState, false);
  SetSelInfo(PxMouseState.Sel, srNone, plLockNone, -1, -1);
  DeselectAllObjs(CurrentPage());
  InxObj = InxPiP = -1;
  Redraw(0);
}
