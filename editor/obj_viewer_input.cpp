// The page editor's mouse, keyboard, wheel and drag-and-drop entry points.
// Selection by click is here; moving, resizing, turning and the picture
// transfer build on the same press and release.
#include <algorithm>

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

bool TObjViewer::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  return TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos);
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
