/*
 * Resizes the neighbouring control as the bar is dragged. MouseDown stores the press point and the
 * neighbour's size, MouseMove turns the distance from that point into a new size, and ResizeTo
 * applies the limits, asks OnCanResize, sets the size and realigns the parent.
 */
#include "platform/splitter.h"

#include "platform/canvas.h"

TSplitter::TSplitter(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 3, 100);
}

TControl* TSplitter::ResizeControl() const {
  TControl* parent = Parent();
  if (!parent) return nullptr;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    // Only a visible sibling with the same alignment counts, and its edge must meet the bar
    // exactly: for alLeft, a control at 0 with width 100 matches a bar at 100.
    if (c == this || !c->Visible() || c->Align() != Align()) continue;
    switch (Align()) {
      case alLeft: if (c->Left() + c->Width() == Left()) return c; break;
      case alRight: if (c->Left() == Left() + Width()) return c; break;
      case alTop: if (c->Top() + c->Height() == Top()) return c; break;
      case alBottom: if (c->Top() == Top() + Height()) return c; break;
      default: break;
    }
  }
  return nullptr;
}

bool TSplitter::ResizeTo(int32_t newSize) {
  TControl* c = ResizeControl();
  if (!c) return false;
  // With MinSize 30, a request for 20 collapses the control to 0 under AutoSnap and is refused
  // without it.
  if (newSize < MinSize) {
    if (!AutoSnap) return false;
    newSize = 0;
  }
  bool accept = true;
  if (OnCanResize) OnCanResize(this, newSize, accept);
  if (!accept) return false;
  if (Align() == alLeft || Align() == alRight) c->SetWidth(newSize);
  else c->SetHeight(newSize);
  if (Parent()) Parent()->AlignControls();
  if (OnMoved) OnMoved(this);
  return true;
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  TControl* c = ResizeControl();
  if (Button != mbLeft || !c) return;
  FDown = true;
  // Screen coordinates are used because the bar itself moves during the drag, which would shift
  // client coordinates.
  FPress = ClientToScreen(TPoint{X, Y});
  FStartSize = Align() == alLeft || Align() == alRight ? c->Width() : c->Height();
}

void TSplitter::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!FDown) return;
  const TPoint p = ClientToScreen(TPoint{X, Y});
  int32_t delta = Align() == alLeft || Align() == alRight ? p.X - FPress.X : p.Y - FPress.Y;
  // Here the control lies beyond the bar, so dragging 20 pixels towards the left or top makes it
  // 20 larger.
  if (Align() == alRight || Align() == alBottom) delta = -delta;
  ResizeTo(FStartSize + delta);
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  FDown = false;
}

void TSplitter::Paint() {
  Canvas().Brush.Color = Color();
  Canvas().FillRect(ClientRect());
}
