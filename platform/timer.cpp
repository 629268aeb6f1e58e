/*
 * Drives OnTimer from a QTimer, with Restart applying the interval and enabled state. A new timer
 * is already running at the default interval; an interval of 0 keeps it stopped.
 */
#include "platform/timer.h"

#include <QTimer>

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  FTimer = new QTimer();
  FTimer->setTimerType(Qt::PreciseTimer);
  QObject::connect(FTimer, &QTimer::timeout, [this]() { Tick(); });
  Restart();
}

TTimer::~TTimer() {
  BeginDestroy();
  FTimer->stop();
  delete FTimer;
}

void TTimer::Restart() {
  FTimer->stop();
  if (FEnabled && FInterval > 0) FTimer->start(static_cast<int>(FInterval));
}

void TTimer::SetInterval(uint32_t ms) {
  // Setting an equal value leaves the running count undisturbed.
  if (ms == FInterval) return;
  FInterval = ms;
  Restart();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  Restart();
}

void TTimer::Tick() {
  if (!Destroying() && OnTimer) OnTimer(this);
}
