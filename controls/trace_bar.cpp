/*
 * Implements two picture sliders over a shared mapping between values and pixel positions. A mouse
 * press is hit-tested and the part found is remembered; moves and the release act on that part,
 * update FValue and report through OnChange. Paint composes the whole control into FBuffer from
 * the current value, part and pressed state and then draws it on the canvas, so a state change
 * just calls Invalidate. SetValue repaints without an event, while SetMin and SetMax report when
 * they have to move the value.
 */
#include "controls/trace_bar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "controls/skin_pictures.h"

namespace {

// All four edges count as inside, so a box from 0 to 10 takes in x = 10.
bool Inside(int32_t x, int32_t y, int32_t l, int32_t t, int32_t r, int32_t b) {
  return x >= l && x <= r && y >= t && y <= b;
}

// Plain copy of src at (0, 0) into dst, clipped.
void CopyAt(TBitmap32& dst, const TBitmap32& src) {
  if (src.Empty() || dst.Empty()) return;
  TBitmap32 s = As32WithAlpha(src);
  // The overlap of both sizes is copied; dst must be 32-bit as well, since rows are copied at four
  // bytes a pixel.
  const int32_t w = std::min(dst.Width(), s.Width()), h = std::min(dst.Height(), s.Height());
  for (int32_t y = 0; y < h; ++y) std::memcpy(dst.ScanLine(y), s.ScanLine(y), static_cast<size_t>(w) * 4);
}

// A bar picture: lower half the empty look across, then the first `filled`
// pixels of the upper half.
void DrawBar(TBitmap32& dst, int32_t x, int32_t y, const TBitmap32& bar, int32_t filled) {
  // An odd height loses its last row: 21 gives two halves of 10.
  const int32_t half = bar.Height() / 2;
  DrawPartAlpha(dst, x, y, bar, TRect{0, half, bar.Width(), 2 * half});
  if (filled > 0) DrawPartAlpha(dst, x, y, bar, TRect{0, 0, std::min(filled, bar.Width()), half});
}

// Frame 0 is idle, 1 the active part, 2 the active part while pressed; a press elsewhere leaves a
// part at 0.
int32_t FrameFor(bool isActive, bool pressed) { return isActive ? (pressed ? 2 : 1) : 0; }

TBitmap32 Load(const char* name) {
  TBitmap32 b;
  LoadSkinBitmap(name, b);
  return b;
}

}  // namespace

// ---------------------------------------------------------------- mapping

int32_t TTraceMapping::ValueToX(int32_t v) const {
  // An empty range would divide by zero. With 50..400 on x 82..191, the value 100 gives 50 * 109 /
  // 350 + 82 = 97.57, cut to 97.
  if (Max == Min) return 0;
  const float x = static_cast<float>((v - Min) * (XMax - XMin)) / static_cast<float>(Max - Min) + static_cast<float>(XMin);
  return static_cast<int32_t>(std::trunc(x));
}

// Min gives 0 and Max the full width; in 50..400 with a bar 100 wide, 225 gives 175 * 100 / 350 =
// 50.
int32_t TTraceMapping::ValueToBarWidth(int32_t v) const {
  if (Max == Min) return 0;
  const float w = static_cast<float>((v - Min) * BarWidth) / static_cast<float>(Max - Min);
  return static_cast<int32_t>(std::trunc(w));
}

int32_t TTraceMapping::XToValue(int32_t x) const {
  if (XMax == XMin) return Min;
  const float v = static_cast<float>((x - XMin) * (Max - Min)) / static_cast<float>(XMax - XMin) + static_cast<float>(Min);
  // Cutting the fraction can lose a little on a round trip: 100 sits at x 97, which reads back as
  // 15 * 350 / 109 + 50 = 98.17, cut to 98. The upper bound is raised to Min if needed, because
  // std::clamp requires its bounds in order.
  return std::clamp(static_cast<int32_t>(std::trunc(v)), Min, std::max(Min, Max));
}

int32_t TTraceMapping::SnapValue(int32_t v) const {
  const int32_t snap = Snap > 0 ? Snap : 1;  // a step of 0 would divide by zero
  // Steps count from 0, not from Min: with a step of 4, 98 becomes 96, and 51 becomes 48, which
  // the clamp lifts to a Min of 50.
  return std::clamp(snap * (v / snap), Min, std::max(Min, Max));
}

// ---------------------------------------------------------------- TTraceBarBase

TTraceBarBase::TTraceBarBase(TComponent* AOwner) : TCustomControl(AOwner) {
  FBar = Load("TBB_Bar");
  FCtl = Load("TBB_Ctl");
  FFit = Load("TBB_Fit");
  FTitle = Load("TBB_Title");
  FBmpBack = TBitmap32(1, 1, pf32bit);
  SetBounds(Left(), Top(), 315, 23);
}

TTraceBarBase::~TTraceBarBase() { BeginDestroy(); }

// Built anew on each call, so changes to the public CtlXmin and CtlXmax or to the bar picture
// count at once.
TTraceMapping TTraceBarBase::Mapping() const {
  return TTraceMapping{FMin, FMax, CtlXmin, CtlXmax, FBar.Width(), FValueSnap};
}

void TTraceBarBase::SetPictures(const TBitmap32& bar, const TBitmap32& ctl, const TBitmap32& fit,
                                const TBitmap32& title) {
  FBar = As32WithAlpha(bar);
  FCtl = As32WithAlpha(ctl);
  FFit = As32WithAlpha(fit);
  FTitle = As32WithAlpha(title);
  Invalidate();
}

void TTraceBarBase::SetBmpBack(const TBitmap32& bmp) {
  FBmpBack = As32WithAlpha(bmp);
  SetBounds(Left(), Top(), FBmpBack.Width(), FBmpBack.Height());
  Invalidate();
}

void TTraceBarBase::CopyBack(const TBitmap32& bitmap, int32_t x, int32_t y) {
  TBitmap32 back(Width(), Height(), pf32bit);
  const TBitmap32 src = As32WithAlpha(bitmap);
  for (int32_t row = 0; row < back.Height(); ++row) {
    const int32_t sy = y + row;
    // Rows and columns outside the source are skipped and keep the new bitmap's initial pixels;
    // with x = -5 those are the first five columns.
    if (sy < 0 || sy >= src.Height()) continue;
    for (int32_t col = 0; col < back.Width(); ++col) {
      const int32_t sx = x + col;
      if (sx >= 0 && sx < src.Width()) back.Pixel(col, row) = src.Pixel(sx, sy);
    }
  }
  FBmpBack = std::move(back);
  Invalidate();
}

void TTraceBarBase::Change(int32_t v) {
  if (OnChange) OnChange(this, v);
}

void TTraceBarBase::Trace(const char* msg) {
  if (OnDebug) OnDebug(this, msg);
}

void TTraceBarBase::SetMin(int32_t v) {
  // Refusing a crossed range keeps FMin <= FMax, which std::clamp in SetValue relies on. To move
  // from 50..400 to 500..900, SetMax must therefore come first.
  if (v > FMax) return;
  FMin = v;
  if (FValue < FMin) {
    FValue = FMin;
    Change(FValue);
  }
  Invalidate();
}

void TTraceBarBase::SetMax(int32_t v) {
  if (v < FMin) return;
  FMax = v;
  if (FValue > FMax) {
    FValue = FMax;
    Change(FValue);
  }
  Invalidate();
}

void TTraceBarBase::SetValue(int32_t v) {
  FValue = std::clamp(v, FMin, FMax);
  Invalidate();
}

void TTraceBarBase::SetValueSnap(int32_t v) {
  if (v < 1) return;
  FValueSnap = v;
  Invalidate();
}

void TTraceBarBase::SetOptions(TTBOptions o) {
  FOptions = o;
  Invalidate();
}

// Later tests override earlier ones, so the thumb wins over the bar it lies on, and the fit button
// over the rest.
int32_t TTraceBarBase::HitTest(int32_t x, int32_t y) const {
  int32_t hit = 0;
  if (Inside(x, y, 0, 0, BarX - 15, Height())) hit = 3;
  if (Inside(x, y, BarX, BarY - FBar.Height() / 2, BarX + FBar.Width(), BarY + FBar.Height())) hit = 2;
  const int32_t c = ValueToX(FValue);
  if (Inside(x, y, c - FCtl.Width() / 2, CtlY - FCtl.Height() / 2, c + FCtl.Width() / 2, CtlY + FCtl.Height() / 2))
    hit = 1;
  if (Inside(x, y, FitX, 0, FitX + FFit.Width(), FFit.Height() / 2)) hit = 4;
  return hit;
}

void TTraceBarBase::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  FPressed = true;
  FHit = HitTest(X, Y);
  switch (FHit) {
    case 0: Trace("None"); break;
    case 1: Trace("Ctl"); break;
    case 2:
      Trace("Bar");
      FValue = SnapValue(XToValue(X));
      Change(FValue);
      FHit = 1;  // the press goes on as a thumb drag
      break;
    default: break;
  }
  Invalidate();
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TTraceBarBase::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (FPressed) {
    if (FHit == 1) {
      FValue = SnapValue(XToValue(X));
      Change(FValue);
    }
    Invalidate();
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TTraceBarBase::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // FHit is kept after the release, so a thumb just dragged goes on being drawn in its active
  // frame until a press lands elsewhere.
  FPressed = false;
  switch (FHit) {
    case 1:
      Trace("Ctl");
      FValue = XToValue(X);
      Change(FValue);
      break;
    // Title and fit send 0 and leave FValue alone; HitPart still tells the handler which of them
    // it was.
    case 3: Trace("Title"); Change(0); break;
    case 4: Trace("Fit"); Change(0); break;
    default: break;
  }
  Invalidate();
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TTraceBarBase::Compose() {
  FBuffer = TBitmap32(std::max(1, Width()), std::max(1, Height()), pf32bit);
  CopyAt(FBuffer, FBmpBack);
  DrawBar(FBuffer, BarX, BarY, FBar, ValueToBarWidth(FValue));
  // ValueToX gives the thumb's centre, hence the half width taken off.
  DrawPartAlpha(FBuffer, ValueToX(FValue) - FCtl.Width() / 2, CtlY, FCtl, FrameRect(FCtl, FrameFor(FHit == 1, FPressed), 3));
  // tboShowBack governs the title picture; the background is drawn regardless.
  if (FOptions & tboShowBack) DrawPartAlpha(FBuffer, TitleX, TitleY, FTitle, TRect{0, 0, FTitle.Width(), FTitle.Height()});
  if (FOptions & tboShowValue) {
    TCanvas c(FBuffer.View());
    c.Font.Name = "arial";
    c.Font.Height = -12;
    c.Font.Style = fsBold;
    c.Font.Color = 0xCA643F;
    c.Brush.Style = bsClear;
    c.TextOut(TextX, TextY, std::to_string(FValue) + "%");
  }
  if (FOptions & tboShowFit)
    DrawPartAlpha(FBuffer, FitX, FitY, FFit, FrameRect(FFit, (FPressed && FHit == 4) ? 1 : 0, 3));
}

void TTraceBarBase::Paint() {
  Compose();
  Canvas().Draw(0, 0, FBuffer.View());
}

// ---------------------------------------------------------------- TTraceBarEx

TTraceBarEx::TTraceBarEx(TComponent* AOwner) : TCustomControl(AOwner) {
  FBmpBack = Load("TraceBarEx_Btn_Back.bmp");
  FBmpBar = Load("TraceBarEx_Btn_Bar.bmp");
  FBmpLeft = Load("TraceBarEx_Btn_ZoomIn.bmp");
  FBmpRight = Load("TraceBarEx_Btn_ZoomOut.bmp");
  FBmpCtl = Load("TraceBarEx_Btn_Ctl.bmp");
  FBmpHint = Load("TraceBarEx_Hint.bmp");
  // The timer stays off until a press hits a part; RepeatTick then shortens its interval.
  FTimer = new TTimer(this);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(100);
  FTimer->OnTimer = [this](TComponent*) { RepeatTick(); };
  SetBounds(Left(), Top(), 201, 28);
}

TTraceBarEx::~TTraceBarEx() { BeginDestroy(); }

TTraceMapping TTraceBarEx::Mapping() const {
  return TTraceMapping{FMin, FMax, BmpCtlXmin, BmpCtlXmax, FBmpBar.Width(), FValueSnap};
}

// Unlike the other picture setters, this one also resizes the control, to the size of the
// background.
void TTraceBarEx::SetBmpBack(const TBitmap32& bmp) {
  FBmpBack = As32WithAlpha(bmp);
  SetBounds(Left(), Top(), FBmpBack.Width(), FBmpBack.Height());
  Invalidate();
}
void TTraceBarEx::SetBmpBar(const TBitmap32& bmp) { FBmpBar = As32WithAlpha(bmp); Invalidate(); }
void TTraceBarEx::SetBmpLeft(const TBitmap32& bmp) { FBmpLeft = As32WithAlpha(bmp); Invalidate(); }
void TTraceBarEx::SetBmpRight(const TBitmap32& bmp) { FBmpRight = As32WithAlpha(bmp); Invalidate(); }
void TTraceBarEx::SetBmpCtl(const TBitmap32& bmp) { FBmpCtl = As32WithAlpha(bmp); Invalidate(); }
void TTraceBarEx::SetBmpHint(const TBitmap32& bmp) { FBmpHint = As32WithAlpha(bmp); Invalidate(); }

void TTraceBarEx::Trace(const char* msg) {
  if (OnDebug) OnDebug(this, msg);
}

void TTraceBarEx::SetMin(int32_t v) {
  if (v > FMax) return;
  FMin = v;
  if (FValue < FMin) {
    FValue = FMin;
    if (OnChange) OnChange(this, FValue, FPressed);
  }
  Invalidate();
}

void TTraceBarEx::SetMax(int32_t v) {
  if (v < FMin) return;
  FMax = v;
  if (FValue > FMax) {
    FValue = FMax;
    if (OnChange) OnChange(this, FValue, FPressed);
  }
  Invalidate();
}

void TTraceBarEx::SetValue(int32_t v) {
  FValue = std::clamp(v, FMin, FMax);
  Invalidate();
}

void TTraceBarEx::SetValueSnap(int32_t v) {
  if (v < 1) return;
  FValueSnap = v;
  Invalidate();
}

// The thumb is tested last because it lies over the bar, which would otherwise take its presses.
TTraceBarBtn TTraceBarEx::HitTest(int32_t x, int32_t y) const {
  TTraceBarBtn hit = tbbNone;
  if (Inside(x, y, BmpBarLeftX, BmpBarLeftY, BmpBarLeftX + FBmpLeft.Width(), BmpBarLeftY + FBmpLeft.Height()))
    hit = tbbLeft;
  if (Inside(x, y, BmpBarRightX, BmpBarRightY, BmpBarRightX + FBmpRight.Width(), BmpBarRightY + FBmpRight.Height()))
    hit = tbbRight;
  if (Inside(x, y, BmpBarX, BmpBarY - FBmpBar.Height() / 2, BmpBarX + FBmpBar.Width(), BmpBarY + FBmpBar.Height()))
    hit = tbbBar;
  const int32_t c = ValueToX(FValue);
  if (Inside(x, y, c - FBmpCtl.Width() / 2, BmpCtlY - FBmpCtl.Height() / 2, c + FBmpCtl.Width() / 2,
             BmpCtlY + FBmpCtl.Height() / 2))
    hit = tbbCtl;
  return hit;
}

// OnChange is raised even when the value already stands at a limit. The result is not snapped: 53
// with a step of 5 goes to 58.
void TTraceBarEx::Step(int32_t delta) {
  FValue = std::clamp(FValue + delta, FMin, FMax);
  if (OnChange) OnChange(this, FValue, FPressed);
}

void TTraceBarEx::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  FPressed = true;
  FActive = HitTest(X, Y);
  switch (FActive) {
    case tbbNone: Trace("None"); break;
    case tbbLeft: Trace("Left"); Step(-FValueSnap); break;
    case tbbRight: Trace("Right"); Step(FValueSnap); break;
    case tbbCtl: Trace("Ctl"); break;
    case tbbBar:
      Trace("Bar");
      FValue = SnapValue(XToValue(X));
      if (OnChange) OnChange(this, FValue, true);
      FActive = tbbCtl;
      break;
  }
  if (FActive != tbbNone) {
    // An earlier hold may have shortened the interval, so the count and the 100 ms start over. The
    // timer runs during a thumb drag too, but RepeatTick changes no value then.
    FTickCount = 0;
    FTimer->SetEnabled(false);
    FTimer->SetInterval(100);
    FTimer->SetEnabled(true);
  }
  Invalidate();
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TTraceBarEx::RepeatTick() {
  ++FTickCount;
  // While a button is held the intervals run 100, 92, 76, 52, 20 and then stay at 10. Signed
  // arithmetic lets the difference fall below zero (20 - 40) before the floor applies.
  FTimer->SetInterval(static_cast<uint32_t>(std::max<int32_t>(static_cast<int32_t>(FTimer->Interval()) - 8 * FTickCount, 10)));
  // The first tick moves by one step, later ones by two.
  const int32_t steps = std::min(2, FTickCount) * FValueSnap;
  if (FActive == tbbLeft) Step(-steps);
  else if (FActive == tbbRight) Step(steps);
  else return;
  Invalidate();
}

void TTraceBarEx::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (FPressed) {
    if (FActive == tbbCtl) {
      FValue = SnapValue(XToValue(X));
      if (OnChange) OnChange(this, FValue, true);
      Invalidate();
    }
  } else {
    // While pressed, FActive stays with the part first hit, so a held step button goes on
    // repeating when the pointer slides off it; without a press it follows the pointer.
    const TTraceBarBtn hover = HitTest(X, Y);
    if (hover != FActive) {
      FActive = hover;
      Invalidate();
    }
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TTraceBarEx::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  FPressed = false;
  FTimer->SetEnabled(false);
  if (FActive == tbbLeft || FActive == tbbRight || FActive == tbbCtl) {
    if (FActive == tbbCtl) FValue = XToValue(X);
    // This closing call carries false, which tells the handler that the press is over; the step
    // buttons send it too, with the value they reached.
    if (OnChange) OnChange(this, FValue, false);
  }
  Invalidate();
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TTraceBarEx::Compose() {
  FBuffer = TBitmap32(std::max(1, Width()), std::max(1, Height()), pf32bit);
  CopyAt(FBuffer, FBmpBack);
  DrawPartAlpha(FBuffer, BmpBarLeftX, BmpBarLeftY, FBmpLeft, FrameRect(FBmpLeft, FrameFor(FActive == tbbLeft, FPressed), 3));
  DrawPartAlpha(FBuffer, BmpBarRightX, BmpBarRightY, FBmpRight,
                FrameRect(FBmpRight, FrameFor(FActive == tbbRight, FPressed), 3));
  DrawBar(FBuffer, BmpBarX, BmpBarY, FBmpBar, ValueToBarWidth(FValue));
  const int32_t c = ValueToX(FValue);
  DrawPartAlpha(FBuffer, c - FBmpCtl.Width() / 2, BmpCtlY, FBmpCtl, FrameRect(FBmpCtl, FrameFor(FActive == tbbCtl, FPressed), 3));
  // The bubble appears during a press on any part, or on none.
  if (FPressed && HintShow) {
    DrawPartAlpha(FBuffer, c - FBmpHint.Width() / 2, BmpHintY, FBmpHint, TRect{0, 0, FBmpHint.Width(), FBmpHint.Height()}, 64);
    std::string text = std::to_string(FValue);
    // The handler may replace the text or empty it, which leaves the bubble picture without a
    // text.
    if (OnHintText) OnHintText(this, FValue, text);
    if (!text.empty()) {
      TCanvas cv(FBuffer.View());
      cv.Font.Name = "arial";
      cv.Font.Height = -11;
      cv.Font.Color = clWhite;
      cv.Brush.Style = bsClear;
      cv.TextOut(c - cv.TextWidth(text) / 2, BmpHintY + 4, text);
    }
  }
}

void TTraceBarEx::Paint() {
  Compose();
  Canvas().Draw(0, 0, FBuffer.View());
}
