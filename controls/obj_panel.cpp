/*
 * Composes the panel's whole picture in FBack and copies it to the canvas in one draw. In the
 * scroll alignments a press saves the pointer and the current offset, and each move while pressed
 * derives a new FScroll from those two, clamps it, shifts the recorded children and invalidates,
 * so the next paint places the background at the same offset.
 */
#include "controls/obj_panel.h"

#include <cmath>

#include "controls/skin_pictures.h"

namespace {

int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace

TObjPanel::TObjPanel(TComponent* AOwner) : TCustomPanel(AOwner) {
  SetBevelInner(bvNone);
  SetBevelOuter(bvNone);
}

TObjPanel::~TObjPanel() { BeginDestroy(); }

void TObjPanel::SetBackAlign(TBackAlign a) {
  FBackAlign = a;
  Invalidate();
}

void TObjPanel::SetBackPicture(const TBitmap32& bmp) {
  FBackCache = bmp.Empty() ? TBitmap32() : As32WithAlpha(bmp);
  Invalidate();
}

void TObjPanel::SetBackPictureRight(const TBitmap32& bmp) {
  FRightCache = bmp.Empty() ? TBitmap32() : As32WithAlpha(bmp);
  Invalidate();
}

void TObjPanel::SetBackPictureBottom(const TBitmap32& bmp) {
  FBottomCache = bmp.Empty() ? TBitmap32() : As32WithAlpha(bmp);
  Invalidate();
}

// The buffer is the panel's size (not capped at the screen), so a wide
// panel never shows stale pixels.
void TObjPanel::Compose() {
  const int32_t W = Width(), H = Height();
  FBack = TBitmap32(std::max(1, W), std::max(1, H), pf32bit);
  TCanvas c(FBack.View());
  c.Brush.Color = Color();
  c.FillRect(TRect{0, 0, FBack.Width(), FBack.Height()});
  if (!FBackCache.Empty()) {
    const int32_t w = FBackCache.Width(), h = FBackCache.Height();
    TPoint p;
    switch (FBackAlign) {
      case baLeft: p = {0, 0}; break;
      // A picture wider than the panel gets a negative x and loses about the same amount on both
      // sides: W = 200 and w = 300 give -50.
      case baMiddle: p = {RoundHalfEven((W - w) / 2.0), 0}; break;
      case baRight: p = {W - w, 0}; break;
      case baCenter: p = {RoundHalfEven((W - w) / 2.0), RoundHalfEven((H - h) / 2.0)}; break;
      case baScrollH: p = {FScroll.X, 0}; break;
      case baScrollV: p = {0, FScroll.Y}; break;
    }
    c.Draw(p.X, p.Y, FBackCache.View());
  }
  if (!FRightCache.Empty()) c.Draw(W - FRightCache.Width(), 0, FRightCache.View());
  if (!FBottomCache.Empty()) c.Draw(0, H - FBottomCache.Height(), FBottomCache.View());
  // The drawing is flushed before OnDraw receives the bitmap, so the owner paints over the
  // finished background and edge pictures.
  c.Flush();
  if (OnDraw) OnDraw(this, FBack);
}

void TObjPanel::Paint() {
  Compose();
  Canvas().Draw(0, 0, FBack.View());
}

void TObjPanel::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  FPressed = true;
  FPressPt = FCurPt = TPoint{X, Y};
  FPressScroll = FScroll;
  // The children are recorded once, at the first press; entries of freed
  // children turn null and are skipped.
  if (!FRecorded) {
    // FScroll changes only in a move after a press, so the positions stored here are those at
    // offset zero. At most 100 children are recorded.
    FRecorded = true;
    for (int i = 0; i < ControlCount() && FChildren.size() < 100; ++i)
      FChildren.push_back(TChildPos{Controls(i), Controls(i)->Left(), Controls(i)->Top()});
  }
  TCustomPanel::MouseDown(Button, Shift, X, Y);
}

void TObjPanel::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  FCurPt = TPoint{X, Y};
  if (FPressed && (FBackAlign == baScrollH || FBackAlign == baScrollV)) {
    if (FBackAlign == baScrollH) {
      int32_t x = FPressScroll.X + X - FPressPt.X;
      if (x > 0) x = 0;
      // With a 500 wide picture on a 200 wide panel x stays within -300 to 0, so no gap opens at
      // either edge. Without a picture only the upper limit applies.
      if (!FBackCache.Empty() && x + FBackCache.Width() < Width()) x = Width() - FBackCache.Width();
      FScroll = TPoint{x, 0};
    } else {
      int32_t y = FPressScroll.Y + Y - FPressPt.Y;
      if (y > 0) y = 0;
      if (!FBackCache.Empty() && y + FBackCache.Height() < Height()) y = Height() - FBackCache.Height();
      FScroll = TPoint{0, y};
    }
    // Positions are the recorded ones plus the whole offset, not steps added to the current place,
    // so repeated drags cannot make the children drift.
    for (const TChildPos& p : FChildren)
      if (TControl* c = p.Control.Get()) c->SetBounds(p.Left + FScroll.X, p.Top + FScroll.Y, c->Width(), c->Height());
    Invalidate();
  }
  TCustomPanel::MouseMove(Shift, X, Y);
}

void TObjPanel::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  FPressed = false;
  FPressPt = FCurPt = TPoint{X, Y};
  TCustomPanel::MouseUp(Button, Shift, X, Y);
}
