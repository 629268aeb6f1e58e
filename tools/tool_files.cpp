#include "tools/tool_files.h"

#include <cstdio>
#include <fstream>
#include <iterator>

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
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) {
    std::fprintf(stderr, "error: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}
