/*
 * Turns a held left button into a series of click events. MouseDown records the pressed half in
 * FHeld, fires once and starts the timer; each tick fires again for the same half until MouseUp or
 * disabling clears FHeld and stops the timer. Paint reads FHeld to draw that half pushed in.
 */
#include "platform/spin_button.h"

TSpinButton::TSpinButton(TComponent* AOwner) : TCustomControl(AOwner) {
  FTimer = new TTimer(this);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(400);
  FTimer->OnTimer = [this](TComponent*) {
    // The first tick ends the long initial delay; later ticks set the same value, which TTimer
    // ignores.
    FTimer->SetInterval(100);
    if (FHeld) Fire();
  };
  SetBounds(Left(), Top(), 20, 25);
}

TSpinButton::~TSpinButton() {
  BeginDestroy();
  FTimer->SetEnabled(false);
}

void TSpinButton::SetEnabled(bool enabled) {
  TCustomControl::SetEnabled(enabled);
  if (!enabled) {
    FHeld = 0;
    FTimer->SetEnabled(false);
  }
  Invalidate();
}

void TSpinButton::Fire() {
  if (FHeld == 1 && OnUpClick) OnUpClick(this);
  if (FHeld == 2 && OnDownClick) OnDownClick(this);
}

void TSpinButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  // At the default height of 25 the half is 12, so Y 11 is up and Y 12 is down.
  FHeld = Y < Height() / 2 ? 1 : 2;
  Repaint();
  Fire();
  // An earlier hold may have left the interval at 100, so the long first delay is set again.
  FTimer->SetInterval(400);
  FTimer->SetEnabled(true);
}

void TSpinButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  FHeld = 0;
  FTimer->SetEnabled(false);
  Invalidate();
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TSpinButton::Paint() {
  TCanvas& c = Canvas();
  const int32_t half = Height() / 2;
  const TRect up{0, 0, Width(), half}, down{0, half, Width(), Height()};
  c.DrawFrameControlButton(up, DFCS_BUTTONPUSH | (FHeld == 1 ? DFCS_PUSHED : 0));
  c.DrawFrameControlButton(down, DFCS_BUTTONPUSH | (FHeld == 2 ? DFCS_PUSHED : 0));
  c.Pen.Style = psClear;
  c.Brush.Style = bsSolid;
  c.Brush.Color = Enabled() ? clBtnText : clGrayText;
  const int32_t cx = Width() / 2;
  auto arrow = [&](const TRect& r, bool pointsUp) {
    const int32_t cy = (r.Top + r.Bottom) / 2;
    if (pointsUp)
      c.Polygon({TPoint{cx - 3, cy + 2}, TPoint{cx + 3, cy + 2}, TPoint{cx, cy - 1}});
    else
      c.Polygon({TPoint{cx - 3, cy - 1}, TPoint{cx + 3, cy - 1}, TPoint{cx, cy + 2}});
  };
  arrow(up, true);
  arrow(down, false);
  c.Pen.Style = psSolid;
}
