/*
 * Draws a check box or radio button from one frame of a vertical strip and runs it as a small
 * state machine. FState holds both the tick and the pointer look, and its numeric value is the
 * frame that Paint copies. A press moves a resting or hover state to its down state, and the
 * release turns that into the opposite resting state. FChecked is then brought back in line with
 * FState by CheckedFromState. Setters that change the strip, frame count, font or caption go
 * through UpdateSize before repainting.
 */
#include "controls/btn_xp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

bool StrictlyInside(const TControl& c, int32_t x, int32_t y) {
  return x > 0 && y > 0 && x < c.Width() && y < c.Height();
}

}  // namespace

TBtnXP::TBtnXP(TComponent* AOwner) : TCustomControl(AOwner) {
  FFont.Name = "MS Shell Dlg 2";
  FFont.SetSize(9);
  SetTabStop(true);
  SetBounds(Left(), Top(), 30, 30);
}

TBtnXP::~TBtnXP() { BeginDestroy(); }

const TBitmap32& TBtnXP::Strip() const {
  // Only one level is followed: the source's own FBitmap is read, not the strip it may borrow
  // itself.
  if (TBtnXP* src = FBitmapSrc.Get()) return src->FBitmap;
  return FBitmap;
}

// Ties round to the even number under the default rounding mode: a strip 75 high with 6 frames
// gives 12.5 and so 12, while 81 gives 13.5 and so 14.
int32_t TBtnXP::FrameHeight() const { return RoundHalfEven(static_cast<double>(Strip().Height()) / FImgCnt); }

int32_t TBtnXP::CaptionWidth() const {
  if (FCaption.empty()) return 0;
  TCanvas c;
  c.Font = FFont;
  return c.TextWidth(FCaption);
}

void TBtnXP::UpdateSize() {
  int32_t w = Strip().Width() + CaptionWidth() + 8;
  int32_t h = FrameHeight();
  if (w == 0) w = 30;
  if (h == 0) h = 30;
  SetBounds(Left(), Top(), w, h);
}

void TBtnXP::SetBtnBitmap(const TBitmap32& bmp) {
  FBitmap = bmp;
  if (!FBitmap.Empty() && FBitmap.PixelFormat() != pf32bit) {
    FBitmap.SetPixelFormat(pf32bit);
    // The converted pixels are made opaque by setting their top byte. A strip that arrives as
    // 32-bit skips this and keeps its own alpha.
    for (int32_t y = 0; y < FBitmap.Height(); ++y)
      for (int32_t x = 0; x < FBitmap.Width(); ++x) FBitmap.Pixel(x, y) |= 0xFF000000u;
  }
  UpdateSize();
  Invalidate();
}

void TBtnXP::SetBtnBitmapSrc(TBtnXP* src) {
  // Naming itself as source means using the own strip. With a real source the own bitmap is
  // dropped, so the strip is empty once that source is gone.
  FBitmapSrc = src == this ? nullptr : src;
  if (FBitmapSrc) FBitmap = TBitmap32();
  UpdateSize();
  Invalidate();
}

void TBtnXP::SetBtnState(TBtnXPState s) {
  if (s == FState) return;
  FState = s;
  if (s == bxUnChk) FChecked = false;
  if (s == bxChk) FChecked = true;
  Invalidate();
}

void TBtnXP::SetBtnEnable(bool v) {
  FEnable = v;
  SetTabStop(v);
  // DoExit leaves FFocus alone while the button is disabled, so it has to be cleared here.
  if (!v) FFocus = false;
  Invalidate();
}

void TBtnXP::SetBtnImgCnt(int32_t v) {
  if (v < 1) return;  // a frame height of strip / 0 has no meaning
  FImgCnt = v;
  UpdateSize();
  if (v == 6) FEnable = true, SetTabStop(true);
  Invalidate();
}

void TBtnXP::SetBtnBackColor(TColor c) {
  if (c == FBackColor) return;
  FBackColor = c;
  Invalidate();
}

void TBtnXP::SetBtnFont(const TFont& f) {
  FFont = f;
  UpdateSize();
  Invalidate();
}

void TBtnXP::SetChecked(bool v) {
  // FChecked is stored before the early return because MouseDown may have flipped it while FState
  // stayed behind. No event fires, which lets a radio button clear its group quietly.
  FChecked = v;
  const TBtnXPState s = v ? bxChk : bxUnChk;
  if (s == FState) return;
  FState = s;
  Invalidate();
}

void TBtnXP::SetCaption(const std::string& v) {
  FCaption = v;
  UpdateSize();
  Invalidate();
}

void TBtnXP::SetFocusRect(bool v) {
  FFocusRect = v;
  Invalidate();
}

void TBtnXP::CheckedFromState() {
  if (FState == bxUnChk) FChecked = false;
  if (FState == bxChk) FChecked = true;
}

void TBtnXP::Paint() {
  const TBitmap32& strip = Strip();
  const int32_t fh = FrameHeight();
  int32_t index = FEnable ? FState : bxDisable;
  // A strip without a disabled picture shows the checked state's frame.
  if (!FEnable && FImgCnt < 7) index = FChecked ? bxChk : bxUnChk;
  FFace = TBitmap32(std::max(1, Width()), std::max(1, Height()), pf32bit);
  {
    TCanvas c(FFace.View());
    c.Brush.Color = FBackColor;
    c.FillRect(TRect{0, 0, FFace.Width(), FFace.Height()});
    // The state is the frame number: bxChk is 3, so with frames 13 high rows 39 to 51 are copied.
    // A state beyond the strip's frame count draws no picture.
    if (!strip.Empty() && fh > 0 && index < FImgCnt)
      c.CopyRect(TRect{0, 0, strip.Width(), fh}, strip.View(), TRect{0, index * fh, strip.Width(), index * fh + fh});
    if (!FCaption.empty()) {
      c.Font = FFont;
      if (!FEnable) c.Font.Color = 0x808080;
      c.Brush.Style = bsClear;
      c.TextOut(strip.Width() + 4, 0, FCaption);
    }
    if (FEnable && FFocus && FFocusRect) c.DrawFocusRect(TRect{strip.Width() + 2, 1, Width() - 2, Height() - 1});
    c.Flush();
  }
  Canvas().Draw(0, 0, FFace.View());
}

void TBtnXP::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (!FEnable) return;
  TCustomControl::MouseDown(Button, Shift, X, Y);
  const TBtnXPState saved = FState;
  if (FState == bxUnChk || FState == bxUnChkMoving) FState = bxUnChkDown;
  else if (FState == bxChk || FState == bxChkMoving) FState = bxChkDown;
  if (CanFocus()) SetFocus();
  FPressed = true;
  if (BtnStyle == bsCheck) FChecked = !FChecked;
  if (FState != saved) Invalidate();
}

void TBtnXP::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!FEnable) return;
  const TBtnXPState saved = FState;
  if (StrictlyInside(*this, X, Y)) {
    if (FState == bxUnChk) FState = bxUnChkMoving;
    else if (FState == bxChk) FState = bxChkMoving;
    if (OnFocused) OnFocused(this);
  } else if (FPressed) {
    // Dragging out while pressed cancels the toggle: bxUnChkDown becomes bxUnChkMoving, which the
    // release turns back into bxUnChk. Coming back inside does not restore the down state.
    if (FState == bxUnChkDown) FState = bxUnChkMoving;
    else if (FState == bxChkDown) FState = bxChkMoving;
  } else {
    if (FState == bxUnChkMoving) FState = bxUnChk;
    else if (FState == bxChkMoving) FState = bxChk;
  }
  CheckedFromState();
  if (FState != saved) Invalidate();
}

void TBtnXP::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (!FEnable) return;
  TCustomControl::MouseUp(Button, Shift, X, Y);
  const TBtnXPState saved = FState;
  switch (FState) {
    case bxUnChkMoving: FState = bxUnChk; break;
    case bxUnChkDown: FState = bxChk; break;
    case bxChkMoving: FState = bxChk; break;
    case bxChkDown: FState = bxUnChk; break;
    default: break;
  }
  FPressed = false;
  if (OnSelect) {
    // The handler must set Action to true to accept the change. Otherwise the new state is flipped
    // back, for example bxUnChk to bxChk and back again, and neither the group nor OnSelectDone is
    // reached.
    FAction = false;
    OnSelect(this, FAction);
    if (!FAction) {
      if (FState == bxUnChk) FState = bxChk;
      else if (FState == bxChk) FState = bxUnChk;
      CheckedFromState();
      Invalidate();
      return;
    }
  }
  // Checked always follows the picture after a release.
  CheckedFromState();
  if (BtnStyle == bsRadio) {
    // Pressing a radio button that is already chosen has just produced bxUnChk, so the checked
    // state is forced again.
    FState = bxChk;
    FChecked = true;
    TControl* container = Parent();
    // Climbs to the nearest ancestor that owns components and is a form or has no parent. Group
    // members are looked for among the components it owns.
    while (container && !(container->ComponentCount() > 0 &&
                          (!container->Parent() || dynamic_cast<TForm*>(container) != nullptr)))
      container = container->Parent();
    if (container) {
      for (int i = 0; i < container->ComponentCount(); ++i) {
        auto* b = dynamic_cast<TBtnXP*>(container->Components(i));
        if (b && b != this && b->BtnGroup == BtnGroup) b->SetChecked(false);
      }
    }
  }
  if (FState != saved) Invalidate();
  if (OnSelectDone) OnSelectDone(this);
}

void TBtnXP::KeyUp(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyUp(Key, Shift);
  if (Key != VK_SPACE || !FEnable) return;
  // Space replays a full click. The point must be (1,1), as StrictlyInside rejects 0 and the move
  // would then cancel the press.
  MouseDown(mbLeft, ssLeft, 1, 1);
  MouseMove(ssLeft, 1, 1);
  MouseUp(mbLeft, ssLeft, 1, 1);
}

void TBtnXP::DoEnter() {
  if (FEnable) {
    FFocus = true;
    Invalidate();
  }
  TCustomControl::DoEnter();
}

void TBtnXP::DoExit() {
  if (FEnable) {
    FFocus = false;
    Invalidate();
  }
  TCustomControl::DoExit();
}
