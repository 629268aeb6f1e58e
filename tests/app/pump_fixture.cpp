/*
 * Pumps the application's messages in steps of about 5 ms, testing done() before each step and the
 * time limit only while it fails.
 */
#include "tests/app/pump_fixture.h"

#include <QElapsedTimer>
#include <chrono>
#include <thread>

#include "platform/application.h"

namespace appfixture {

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    Application.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace appfixture
