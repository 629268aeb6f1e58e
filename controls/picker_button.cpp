/*
 * Turns mouse events into one of three button frames and paints it under the derived class's
 * content. A left press shows the pressed frame and calls OpenPopup; moves and releases then
 * choose the frame, and a changed state asks for a repaint. Paint builds the face in a back buffer
 * before it reaches the canvas.
 */
#include "controls/picker_button.h"

#include <cstring>

TPickerButton::TPickerButton(TComponent* AOwner) : TCustomControl(AOwner) {}

void TPickerButton::SetBtnBmp(const TBitmap32& bmp) {
  FStrip = bmp;
  // Paint copies rows at four bytes a pixel, so the strip has to be 32-bit.
  if (FStrip.PixelFormat() != pf32bit) FStrip.SetPixelFormat(pf32bit);
  if (!FStrip.Empty()) SetBounds(Left(), Top(), FStrip.Width(), FStrip.Height() / 3);
  Changed();
}

void TPickerButton::SetStateValue(uint8_t state) {
  // Comes before the early return, so the press is cleared even when the state is already 0.
  if (state == 0) FPressed = false;
  if (FState == state) return;
  FState = state;
  Changed();
}

void TPickerButton::Changed() { Invalidate(); }

void TPickerButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  if (CanFocus()) SetFocus();
  FPressed = true;
  SetStateValue(2);
  OpenPopup();
}

void TPickerButton::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  const bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
  if (FPressed) {
    // Written directly, because SetStateValue(0) would end the press and dragging back inside
    // would not show frame 2 again.
    FState = inside ? 2 : 0;
    Changed();
    return;
  }
  if (!inside) {
    FReleasedInside = false;
    SetStateValue(0);
    return;
  }
  // After a release inside, the over frame stays off until a move outside clears the flag.
  SetStateValue(FReleasedInside ? 0 : 1);
}

void TPickerButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  FPressed = false;
  SetStateValue(0);
  FReleasedInside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
}

void TPickerButton::Paint() {
  const int32_t w = std::max(1, Width()), h = std::max(1, Height());
  if (FBack.Width() != w || FBack.Height() != h) FBack = TBitmap32(w, h, pf32bit);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) FBack.Pixel(x, y) = 0xFFFFFFFFu;
  if (!FStrip.Empty()) {
    const int32_t fh = FStrip.Height() / 3;
    for (int32_t y = 0; y < std::min(h, fh); ++y)
      std::memcpy(FBack.ScanLine(y), FStrip.ScanLine(FState * fh + y),
                  static_cast<size_t>(std::min(w, FStrip.Width())) * 4);
  }
  DrawContent(FBack);
  Canvas().Draw(0, 0, FBack.View());
}

TPoint PlacePickerList(const TRect& work, int monitorCount, const TRect& control, TSize list) {
  TPoint p{control.Left, control.Bottom};
  // Work bottom 1000, list height 200, control from 770 to 798: 200 + 798 + 50 exceeds 1000, so Y
  // = 798 - 228 = 570 and the list ends at 770.
  if (work.Bottom < list.cy + p.Y + 50) p.Y -= list.cy + control.Height();
  if (p.Y < work.Top) {
    p.Y = work.Top + 10;
    p.X += control.Width();
  }
  // The control's width serves as the list's, since TPickerList opens its list as wide as the
  // button.
  if (monitorCount == 1 && work.Right < control.Width() + p.X) p.X = control.Left - control.Width();
  return p;
}

TPoint PlacePickerColor(const TRect& work, const TRect& control, TSize grid) {
  TPoint p{control.Left, control.Bottom};
  if (work.Bottom < grid.cy + p.Y + 50) p.Y -= grid.cy + control.Height();
  if (work.Right < grid.cx + p.X + 10) p.X = control.Left + control.Width() - grid.cx;
  return p;
}
