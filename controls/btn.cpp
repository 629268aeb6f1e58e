/*
 * Draws and drives a button whose picture strip holds three frames stacked from top to bottom: at
 * rest, hovered and pressed. The mouse handlers pick a frame number from 1 to 3 and invalidate;
 * Paint then cuts that frame out, fits it to the control and adds text, greying and focus mark. A
 * press records the frame before it and the frame it leads to, and later moves and the release
 * choose between the two. Key presses are replayed as mouse events, so both follow the same rules.
 */
#include "controls/btn.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/resample.h"

namespace {

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

TBitmap32 SilverStrip() {
  TBitmap32 b(50, 150, pf32bit);
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) b.Pixel(x, y) = 0xFFC0C0C0u;
  return b;
}

}  // namespace

TBtn::TBtn(TComponent* AOwner) : TCustomControl(AOwner) {
  FTextFont.Name = "MS Shell Dlg 2";
  SetTabStop(true);
  // Assigned directly and not through SetAB_Bitmap, so the control starts at 30 x 30 and not at
  // the 50 x 50 of a strip frame.
  FStrip = SilverStrip();
  SetBounds(Left(), Top(), 30, 30);
}

TBtn::~TBtn() { BeginDestroy(); }

// The height need not divide by three. A strip 50 high gives 17, so the third frame covers rows 34
// to 50 and its last row lies outside the strip; RenderFrame skips such rows.
int32_t TBtn::FrameHeight() const { return RoundHalfEven(FStrip.Height() / 3.0); }

// A nonzero FVWidth or FVHeight overrides the strip's own measure, and 30 stands in where an empty
// strip would give 0.
void TBtn::SizeFromStrip() {
  int32_t h = FVHeight != 0 ? FVHeight : FrameHeight();
  int32_t w = FVWidth != 0 ? FVWidth : FStrip.Width();
  if (w == 0) w = 30;
  if (h == 0) h = 30;
  SetBounds(Left(), Top(), w, h);
}

void TBtn::SetAB_Bitmap(const TBitmap32& bmp) {
  FStrip = bmp;
  if (!FStrip.Empty() && FStrip.PixelFormat() != pf32bit) {
    FStrip.SetPixelFormat(pf32bit);
    // Pixels converted from another format may carry no useful alpha, so they are made opaque.
    for (int32_t y = 0; y < FStrip.Height(); ++y)
      for (int32_t x = 0; x < FStrip.Width(); ++x) FStrip.Pixel(x, y) |= 0xFF000000u;
  }
  // Without this flag FitFrame would keep the old picture whenever the size and frame happen to
  // stay the same.
  FStripChanged = true;
  SizeFromStrip();
  Invalidate();
}

// The number is stored unchecked; ShownFrame brings it into range when drawing.
void TBtn::SetAB_BtnInx(int32_t v) {
  FBtnInx = v;
  Invalidate();
}

void TBtn::SetAB_BtnType(TBtnType v) {
  FBtnType = v;
  Invalidate();
}

void TBtn::SetAB_Text_PosX(int32_t v) {
  FTextPosX = v;
  Invalidate();
}

void TBtn::SetAB_Text_PosY(int32_t v) {
  FTextPosY = v;
  Invalidate();
}

void TBtn::SetAB_Text_Str(const std::string& v) {
  FTextStr = v;
  Invalidate();
}

void TBtn::SetAB_Text_Font(const TFont& f) {
  FTextFont = f;
  Invalidate();
}

void TBtn::SetAB_VWidth(int32_t v) {
  FVWidth = v;
  SetWidth(v != 0 ? v : FStrip.Width());
}

void TBtn::SetAB_VHeight(int32_t v) {
  FVHeight = v;
  SetHeight(v != 0 ? v : FrameHeight());
}

void TBtn::SetAB_VColor(TColor c) {
  FVColor = c;
  Invalidate();
}

void TBtn::SetFocusRect(bool v) {
  FFocusRect = v;
  Invalidate();
}

void TBtn::SetEnabled(bool enabled) {
  FOwnEnabled = enabled;
  Invalidate();
}

// Returns 1 to 3: a stored 0 shows frame 1 and a 7 shows frame 3. The hover look shows frame 2
// while FBtnInx stays 1, so hovering over a toggle does not alter its on or off state.
int32_t TBtn::ShownFrame() const {
  const int32_t row = std::clamp(FBtnInx - 1, 0, 2);
  if (FHoverLook && row == 0) return 2;
  return row + 1;
}

// Frame rows are cut from the strip as 24-bit pictures, like the screen
// frames they were made for.
void TBtn::RenderFrame() {
  const int32_t row = ShownFrame() - 1;
  const int32_t fh = FrameHeight();
  const int32_t w = FStrip.Width();
  FFrame = TBitmap32(w, fh, pf32bit);
  for (int32_t y = 0; y < fh; ++y) {
    const int32_t sy = y + row * fh;
    if (sy < 0 || sy >= FStrip.Height()) continue;
    std::memcpy(FFrame.ScanLine(y), FStrip.ScanLine(sy), static_cast<size_t>(w) * 4);
  }
  for (int32_t y = 0; y < FFrame.Height(); ++y)
    for (int32_t x = 0; x < w; ++x) FFrame.Pixel(x, y) |= 0xFF000000u;
}

// The fitted frame is kept until the strip, the size or the frame changes,
// so hovering does not resample again.
void TBtn::FitFrame() {
  const int32_t row = ShownFrame() - 1;
  if (!FStripChanged && row == FFittedRow && Width() == FFittedW && Height() == FFittedH) return;
  RenderFrame();
  // A button without area keeps the frame unscaled. So does a failed resample, and ComposeFace
  // then centres the frame as it is.
  if (!FFrame.Empty() && (FFrame.Width() != Width() || FFrame.Height() != Height()) && Width() > 0 &&
      Height() > 0) {
    TBitmap32 out;
    if (ResampleBilinear(FFrame, Width(), Height(), out)) FFitted = std::move(out);
    else FFitted = FFrame;
  } else {
    FFitted = FFrame;
  }
  FStripChanged = false;
  FFittedRow = row;
  FFittedW = Width();
  FFittedH = Height();
}

// Works in layers: text goes onto the frame, a disabled button is greyed with its text, and the
// result is centred over the background colour. The focus rectangle comes last, so it is never
// greyed.
void TBtn::ComposeFace() {
  FitFrame();
  // A copy, because text and greying would otherwise build up in the cached frame from one paint
  // to the next.
  TBitmap32 frame = FFitted;
  if (!frame.Empty() && !FTextStr.empty()) {
    TCanvas c(frame.View());
    TFont font = FTextFont;
    if (AB_Text_Focus && ShownFrame() == 3) {
      int32_t h = font.Height;
      // A font given in points is turned into a negative pixel height at 96 dpi, then enlarged by
      // two: 9 points give -12, then -14. Size is cleared so that Height alone decides.
      if (h == 0 && font.Size != 0) h = -RoundHalfEven(font.Size * 96.0 / 72.0);
      font.Height = h < 0 ? h - 2 : h + 2;
      font.Size = 0;
      font.Style |= fsBold;
    }
    c.Font = font;
    c.Brush.Style = bsClear;
    const int32_t textW = c.TextWidth(FTextStr);
    int32_t x = FTextPosX;
    switch (AB_Text_Align) {
      case taManual: break;
      // Left alignment starts beside the strip's own width, not at the button's left edge, which
      // suits a button wider than its picture.
      case taLeft: x = FStrip.Width() + 5; break;
      case taMiddle: x = RoundHalfEven((frame.Width() - textW) / 2.0); break;
      case taRight: x = frame.Width() - textW - 5; break;
    }
    TRect r{x, FTextPosY, x + 1000, FTextPosY + 100};
    c.DrawText(FTextStr, r, DT_SINGLELINE | DT_LEFT);
    c.Flush();
  }
  if (!FOwnEnabled && !frame.Empty()) {
    for (int32_t y = 0; y < frame.Height(); ++y) {
      uint8_t* p = frame.ScanLine(y);
      for (int32_t x = 0; x < frame.Width(); ++x, p += 4)
        for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>((p[i] + 192) / 2);
    }
  }
  FFace = TBitmap32(std::max(0, Width()), std::max(0, Height()), pf32bit);
  if (FFace.Empty()) return;
  TCanvas c(FFace.View());
  c.Brush.Color = FVColor;
  c.Brush.Style = bsSolid;
  c.FillRect(TRect{0, 0, Width(), Height()});
  if (!frame.Empty())
    c.Draw(RoundHalfEven((Width() - frame.Width()) / 2.0), RoundHalfEven((Height() - frame.Height()) / 2.0),
           frame.View());
  if (FFocus && FFocusRect) c.DrawFocusRect(TRect{3, 3, Width() - 3, Height() - 3});
  c.Flush();
}

void TBtn::Paint() {
  ComposeFace();
  if (!FFace.Empty()) Canvas().Draw(0, 0, FFace.View());
}

bool TBtn::Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x <= Width() && y <= Height(); }

void TBtn::Click() {}  // clicks are reported by the release rules

// OnClickPeek fires before the checks, so it also reports presses on a disabled or protected
// button and those of other mouse buttons. An accepted press swaps a toggle between frames 1 and 3
// and gives the other types frame 3, but no click is reported until the release.
void TBtn::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnClickPeek) OnClickPeek(this);
  if (InputProtect || !FOwnEnabled || Button != mbLeft) return;
  FPressed = true;
  TCustomControl::MouseDown(Button, Shift, X, Y);
  FHoverLook = false;
  FFrameBefore = FBtnInx;
  if (FBtnType == btToggle) {
    if (FBtnInx == 1) FFrameGiven = 3;
    else if (FBtnInx == 3) FFrameGiven = 1;
    else FFrameGiven = FBtnInx;
  } else {
    FFrameGiven = 3;
  }
  SetAB_BtnInx(FFrameGiven);
}

void TBtn::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (InputProtect || !FOwnEnabled) return;
  const bool inside = Inside(X, Y);
  if (FPressed) {
    if (FBtnType == btButton) {
      // Dragging out shows the button at rest, and dragging back in shows it pressed again, as the
      // press is still held.
      SetAB_BtnInx(inside ? FFrameGiven : 1);
    } else if (!inside) {
      // The press is cancelled visually: the state from before it shows.
      SetAB_BtnInx(FFrameBefore);
      if (FBtnType == btGroup) {
        // For a group button leaving ends the press for good: MouseUp returns early when FPressed
        // is false, so coming back and releasing selects nothing.
        FPressed = false;
        FHover = false;
      }
    } else {
      SetAB_BtnInx(FFrameGiven);
    }
    return;
  }
  if (!AB_Tracking) return;
  if (inside) {
    switch (FBtnType) {
      case btToggle:
        // FHover is set by a release inside and cleared on leaving, so a button just clicked shows
        // no hover effect until the pointer has left it.
        if (!FHover && FBtnInx == 1 && !FHoverLook) {
          FHoverLook = true;
          Invalidate();
        }
        break;
      case btGroup:
        if (!FHover && FBtnInx == 1) SetAB_BtnInx(2);
        break;
      case btButton:
        if (FBtnInx != 2) SetAB_BtnInx(2);
        break;
    }
    // Fires on every move inside the button, not just on entry.
    if (OnFocused) OnFocused(this);
  } else {
    switch (FBtnType) {
      case btToggle:
        FHoverLook = false;
        Invalidate();
        break;
      case btGroup:
        // Frame 3 marks the selected member of the group and must survive the pointer leaving.
        if (FBtnInx != 3) SetAB_BtnInx(1);
        break;
      case btButton:
        SetAB_BtnInx(1);
        break;
    }
    FHover = false;
  }
}

void TBtn::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (InputProtect || !FOwnEnabled || !FPressed) return;
  FPressed = false;
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Inside(X, Y)) {
    ReleaseInside();
    return;
  }
  FHover = false;
  // A release outside reports no click and restores the state from before the press.
  SetAB_BtnInx(FBtnType == btButton ? 1 : FFrameBefore);
}

// The new frame is set before any handler runs, so a handler reads the final state. Toggles call
// OnBtnClick before OnClick, plain buttons call OnClick first, and group buttons call only
// OnBtnClick.
void TBtn::ReleaseInside() {
  switch (FBtnType) {
    case btToggle:
      FHover = true;
      SetAB_BtnInx(FFrameGiven);
      if (OnBtnClick) OnBtnClick(this, btToggle, AB_Action);
      if (OnClick) OnClick(this);
      break;
    case btGroup:
      FHover = true;
      SetAB_BtnInx(3);
      ResetGroup();
      if (OnBtnClick) OnBtnClick(this, btGroup, AB_Action);
      break;
    case btButton:
      SetAB_BtnInx(1);
      FHover = true;
      if (OnClick) {
        FHover = false;
        OnClick(this);
      }
      if (OnBtnClick) OnBtnClick(this, btButton, AB_Action);
      break;
  }
}

// Other buttons of the group are the TBtns owned by the top-most parent.
void TBtn::ResetGroup() {
  TControl* top = this;
  // The limit of 100 steps ends the walk even if the parent chain loops.
  for (int i = 0; i < 100 && top->Parent(); ++i) top = top->Parent();
  for (int i = 0; i < top->ComponentCount(); ++i) {
    auto* b = dynamic_cast<TBtn*>(top->Components(i));
    // Goes through the frame setter alone, so the buttons switched off report no click.
    if (b && b != this && b->AB_BtnGroup == AB_BtnGroup) b->SetAB_BtnInx(1);
  }
}

void TBtn::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (InputProtect) return;
  if (Key == VK_RETURN || Key == VK_SPACE) {
    // The point (1, 1) lies inside any button of at least one pixel each way, so the release
    // counts as a click. On a disabled button just OnClickPeek fires, because the press is refused
    // and the release finds none.
    MouseDown(mbLeft, ssLeft, 1, 1);
    MouseMove(ssLeft, 1, 1);
    MouseUp(mbLeft, ssLeft, 1, 1);
  }
}

void TBtn::DoEnter() {
  FFocus = true;
  Invalidate();
  TCustomControl::DoEnter();
}

void TBtn::DoExit() {
  FFocus = false;
  Invalidate();
  TCustomControl::DoExit();
}
