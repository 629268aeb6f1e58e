/*
 * Moves whole files between disk and byte vectors, turning a failure into one line on stderr and a
 * false result.
 */
#include "tools/tool_files.h"

#include "foundation/save_temp.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

// An empty file succeeds with an empty vector; when the file cannot be opened, bytes keeps its old
// contents.
bool ReadToolFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream f(path, std::ios::binary);
  bool ok = static_cast<bool>(f);
  if (ok) {
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    ok = !f.bad();
  }
  if (!ok) {
    std::fprintf(stderr, "error: cannot read %s\n", path.c_str());
    return false;
  }
  return true;
}

bool WriteToolFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (!WriteFileReplacing(path, bytes)) {
    std::fprintf(stderr, "error: cannot write %s: %s\n", path.c_str(), std::strerror(LastSaveError()));
    return false;
  }
  return true;
}
