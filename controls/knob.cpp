/*
 * Draws a dial into an off-screen bitmap and turns it by mouse drags. A press arms the drag; a
 * move with the left button held then goes through PointerAngle and SnapAngle to a new FAngle, a
 * repaint and OnChange. FFrame picks the square picture cut from the button strip: 0 while held, 1
 * normal, 2 disabled. The mouse handlers test FOwnEnabled, so a disabled knob ignores them and
 * keeps frame 2.
 */
#include "controls/knob.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "controls/skin_pictures.h"

namespace {

int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace

TKnob::TKnob(TComponent* AOwner) : TCustomControl(AOwner) {
  TBitmap32 back, btn;
  LoadSkinBitmap("KnobBack", back);
  LoadSkinBitmap("KnobBtn", btn);
  FBack = As32WithAlpha(back);
  FBtn = As32WithAlpha(btn);
  const int32_t side = FBack.Width() > 0 ? FBack.Width() : 30;
  // The control is square, sized from the background's width alone, or 30 without a picture.
  SetBounds(Left(), Top(), side, side);
  FFrameBuf = TBitmap32(FBtn.Width(), FBtn.Width(), pf32bit);
  SetWantArrows(true);
}

TKnob::~TKnob() { BeginDestroy(); }

void TKnob::SetKnobBack(const TBitmap32& bmp) {
  FBack = As32WithAlpha(bmp);
  const int32_t side = FBack.Width() > 0 ? FBack.Width() : 30;
  SetBounds(Left(), Top(), side, side);
  Invalidate();
}

void TKnob::SetKnobBtn(const TBitmap32& bmp) {
  FBtn = As32WithAlpha(bmp);
  FFrameBuf = TBitmap32(FBtn.Width(), FBtn.Width(), pf32bit);
  Invalidate();
}

void TKnob::SetAngle(int32_t v) {
  FAngle = v % 360;
  Invalidate();
}

void TKnob::SetAngleSnap(int32_t v) {
  if (v % 360 == 0) return;  // snapping divides by the step
  FAngleSnap = v % 360;
  Invalidate();
}

void TKnob::SetEnabled(bool enabled) {
  FOwnEnabled = enabled;
  // Re-enabled shows the normal look; the lit one is only for a held knob.
  FFrame = enabled ? 1 : 2;
  FPressed = false;
  Invalidate();
}

int32_t TKnob::PointerAngle(int32_t x, int32_t y) const {
  const int32_t c = RoundHalfEven(Width() / 2.0);
  double dx = x - c, dy = y - c;
  // At the exact centre r would be 0 and the divisions below undefined; (1, 1) stands in and
  // yields 45.
  if (dx == 0 && dy == 0) dx = dy = 1;
  const double r = std::sqrt(dx * dx + dy * dy);
  const double deg = 180.0 / std::numbers::pi;
  double a;
  if (dx > 0 && dy <= 0) a = std::asin(-dy / r) * deg;
  else if (dx > 0) a = 360.0 - std::asin(dy / r) * deg;
  else if (dy <= 0) a = 180.0 - std::asin(-dy / r) * deg;
  else a = 180.0 + std::asin(dy / r) * deg;
  // a runs counterclockwise, the result clockwise: a pointer straight below the centre gives a =
  // 270 and so 90. The loops bring 360 down to 0, but 359.7 still rounds to 360, which SnapAngle
  // wraps.
  double cw = 360.0 - a;
  while (cw >= 360.0) cw -= 360.0;
  while (cw < 0.0) cw += 360.0;
  return RoundHalfEven(cw);
}

int32_t TKnob::SnapAngle(int32_t p) const {
  const double s = FAngleSnap;
  // Ties go to the even multiple: with a step of 10, 45 becomes 40 and 55 becomes 60; 357 rounds
  // to 360 and wraps to 0.
  int32_t n = RoundHalfEven(s * std::nearbyint(p / s));
  while (n >= 360) n -= 360;
  while (n < 0) n += 360;
  return n;
}

void TKnob::Paint() {
  TBitmap32 face(std::max(1, Width()), std::max(1, Height()), pf32bit);
  {
    TCanvas c(face.View());
    c.Brush.Color = Color();
    c.FillRect(TRect{0, 0, face.Width(), face.Height()});
    c.Flush();
  }
  if (!FBack.Empty()) DrawPartAlpha(face, 0, 0, FBack, TRect{0, 0, FBack.Width(), FBack.Height()});
  const int32_t w = FBtn.Width();
  // A strip too short to hold frame FFrame leaves the button undrawn.
  if (w > 0 && FBtn.Height() >= (FFrame + 1) * w) {
    for (int32_t y = 0; y < w; ++y)
      for (int32_t x = 0; x < w; ++x) FFrameBuf.Pixel(x, y) = FBtn.Pixel(x, FFrame * w + y);
    const int32_t c = RoundHalfEven(Width() / 2.0);
    // sin and minus cos measure from 12 o'clock, so 90 moves zero to 3 o'clock; the 2 puts the
    // button slightly counterclockwise of FAngle.
    const double t = (FAngle + 90 - 2) * std::numbers::pi / 180.0;
    const int32_t bx = RoundHalfEven(c + KnobRadius * std::sin(t));
    const int32_t by = RoundHalfEven(c - KnobRadius * std::cos(t));
    DrawPartAlpha(face, bx - RoundHalfEven(w / 2.0), by - RoundHalfEven(w / 2.0), FFrameBuf, TRect{0, 0, w, w});
  }
  {
    TCanvas c(face.View());
    const std::string text = std::to_string(FAngle) + "\xC2\xB0";
    c.Font = Canvas().Font;
    c.Font.Color = KnobTxtColor;
    c.Brush.Style = bsClear;
    const TSize ext = c.TextExtent(text);
    c.TextOut(RoundHalfEven(Width() / 2.0 - ext.cx / 2.0), RoundHalfEven(Height() / 2.0 - ext.cy / 2.0), text);
    c.Flush();
  }
  FFace = face;
  Canvas().Draw(0, 0, face.View());
}

void TKnob::MouseDown(TMouseButton, TShiftState, int32_t, int32_t) {
  if (!FOwnEnabled) return;
  FPressed = true;
  FFrame = 0;
  Repaint();
}

void TKnob::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (!FOwnEnabled || !FPressed || !(Shift & ssLeft)) return;
  const int32_t a = SnapAngle(PointerAngle(X, Y));
  // Moves within the same step neither repaint nor fire OnChange.
  if (a == FAngle) return;
  FAngle = a;
  Repaint();
  if (OnChange) OnChange(this, FAngle);
}

void TKnob::MouseUp(TMouseButton, TShiftState, int32_t, int32_t) {
  if (!FOwnEnabled) return;
  FFrame = 1;
  FPressed = false;
  Repaint();
}

void TKnob::DoEnter() {
  Invalidate();
  TCustomControl::DoEnter();
}

void TKnob::DoExit() {
  if (OnDebug) OnDebug(this, "KillFocus");
  Invalidate();
  TCustomControl::DoExit();
}
