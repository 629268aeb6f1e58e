// rmbg SIZE IN OUT: the background remover the bundled shop offers. Writes
// its stages ("start", "model", "load", "save", then "stop", or "error" and
// the reason) line by line into rmbg.log beside itself, as the program reads
// them, and the cut-out with alpha to OUT.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/rmbg/cutout.h"

namespace {

std::filesystem::path LogPath(const char* argv0) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv0, ec);
  return self.parent_path() / "rmbg.log";
}

void Append(const std::filesystem::path& log, const std::string& line) {
  std::ofstream(log, std::ios::app) << line << "\n";
}

// A run's log starts afresh, so no word of an earlier run is read.
void Start(const std::filesystem::path& log) { std::ofstream(log, std::ios::trunc) << "start\n"; }

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path log = LogPath(argv[0]);
  Start(log);
  const auto fail = [&log](const std::string& reason) {
    Append(log, "error " + reason);
    std::fprintf(stderr, "rmbg: %s\n", reason.c_str());
    return 1;
  };
  if (argc != 4) return fail("usage: rmbg SIZE IN OUT");
  char* end = nullptr;
  const long size = std::strtol(argv[1], &end, 10);
  if (*argv[1] == '\0' || *end != '\0' || size <= 0 || size > 100000) return fail("bad size " + std::string(argv[1]));
  std::string error;
  if (!rmbg::RemoveBackgroundFile(argv[2], argv[3], int(size), [&log](const char* stage) { Append(log, stage); },
                                  error))
    return fail(error);
  Append(log, "stop");
  return 0;
}
