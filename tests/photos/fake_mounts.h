#pragma once

#include <vector>

#include "photos/shell_namespace.h"

// Mount table of the tests: whatever List holds.
class TFakeMounts final : public TMountProvider {
public:
  std::vector<TMountEntry> Mounts() override { return List; }
  std::vector<TMountEntry> List;
};
