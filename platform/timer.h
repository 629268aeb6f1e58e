// TTimer of the class library over QTimer: Interval in milliseconds (run at
// the interval asked, not rounded to a system tick), Enabled, OnTimer.
// Changing Interval or Enabled while it runs restarts the count.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/component.h"

class QTimer;

class TTimer final : public TComponent {
public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  uint32_t Interval() const { return FInterval; }
  void SetInterval(uint32_t ms);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  // Runs OnTimer now, as a tick would (tests drive timers with it).
  void Tick();
  std::function<void(TComponent* Sender)> OnTimer;

private:
  void Restart();
  QTimer* FTimer = nullptr;
  uint32_t FInterval = 1000;
  bool FEnabled = true;
};
