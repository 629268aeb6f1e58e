// The system's up/down button pair: two halves drawn as push buttons with
// arrows. A press clicks at once and repeats while held (first after
// 400 ms, then every 100 ms) through a TTimer that tests tick.
#pragma once

#include "platform/controls.h"
#include "platform/timer.h"

class TSpinButton : public TCustomControl {
public:
  explicit TSpinButton(TComponent* AOwner);
  ~TSpinButton() override;

  void SetEnabled(bool enabled) override;
  // 0 none, 1 up, 2 down.
  int Held() const { return FHeld; }
  TTimer& RepeatTimer() { return *FTimer; }

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

  TNotifyEvent OnUpClick, OnDownClick;

protected:
  void Paint() override;

private:
  void Fire();
  TTimer* FTimer = nullptr;
  int FHeld = 0;
};
