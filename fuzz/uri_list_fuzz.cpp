// text/uri-list bytes of a file-manager drop through the path reader and
// the extension filter.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/drag_drop_img.h"
#include "platform/file_drop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> paths = LocalPathsFromUriList(bytes);
  size_t sum = 0;
  for (const std::string& p : paths) {
    // The empty test must come first because p[0] follows it. A zero byte is refused since it
    // would cut the name short in C file calls.
    if (p.empty() || p[0] != '/' || p.find('\0') != std::string::npos) __builtin_trap();
    for (char c : p) sum += static_cast<unsigned char>(c);
  }
  const std::vector<std::string> kept = FilterDropFiles(paths, {".JPG", ".PNG", ".QFD"});
  // The filter may drop paths but must not add any.
  if (kept.size() > paths.size()) __builtin_trap();
  // Masked to 0 for every input, while the sum keeps the byte reads in use.
  return static_cast<int>(sum & 0);
}
