// A temporary HOME for the test's scope: XDG_DATA_HOME, XDG_CONFIG_HOME and
// TMPDIR are cleared, so that the data folder, the registry values file and
// the desktop all live inside it. The previous environment is restored.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace testsupport {

class TTempHome final {
public:
  TTempHome() {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR"}) {
      const char* v = std::getenv(name);
      FSaved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
      unsetenv(name);
    }
    setenv("HOME", FDir.Path().c_str(), 1);
  }
  ~TTempHome() {
    for (const auto& s : FSaved) {
      if (s.second) setenv(s.first, s.second->c_str(), 1);
      else unsetenv(s.first);
    }
  }
  TTempHome(const TTempHome&) = delete;
  TTempHome& operator=(const TTempHome&) = delete;
  const std::filesystem::path& Path() const { return FDir.Path(); }
  std::filesystem::path operator/(const std::string& name) const { return FDir / name; }

private:
  TempDir FDir;
  std::vector<std::pair<const char*, std::optional<std::string>>> FSaved;
};

}  // namespace testsupport
