// The walk's fault steps: the order file of an upload meets a disk that
// fails (the fault switch: no space, no permission, an I/O error, a
// read-only folder, on the write or the rename), and the promise,
// checked after every step: a failure is told to the customer, the design in
// memory is what it was, each file in the folder is the old one and no
// temporary is left.
#pragma once
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/app/walk_checks.h"

namespace walk {

struct TFaultAction {
  const char* Name;
  int Weight;
  std::function<bool(TStepRecord&)> Run;  // false: not possible now, nothing sent
};

// The fault steps; dir takes the design they save afterwards.
std::vector<TFaultAction> FaultActions(const std::filesystem::path& dir, std::mt19937& rng);
// The promise after the step just run: its failures (none after a
// step that was no fault step).
std::vector<std::string> CheckFaultPromise();

}  // namespace walk
