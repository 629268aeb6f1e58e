// Runs the application's message loop for the app tests.
#pragma once
#include <functional>

namespace appfixture {

// Processes messages until done() holds; false after timeoutMs without it.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 30000);

}  // namespace appfixture
