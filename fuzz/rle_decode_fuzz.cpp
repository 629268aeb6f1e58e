// Feeds the documents' run-length decoder; the capacity comes from the first
// two bytes (at most 1 MB) and the bytes past it must stay untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "editor/doc_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  const int32_t capacity = static_cast<int32_t>((data[0] | (data[1] << 8)) * 16);
  std::vector<uint8_t> out(static_cast<size_t>(capacity) + 64, 0xA5);
  const int32_t n = RleDecode(data + 2, static_cast<int32_t>(size - 2), out.data(), capacity);
  if (n > capacity) std::abort();
  for (size_t i = static_cast<size_t>(capacity); i < out.size(); ++i)
    if (out[i] != 0xA5) std::abort();
  unsigned sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += out[static_cast<size_t>(i)];
  std::vector<uint8_t> again;
  if (RleUnpack(data + 2, size - 2, static_cast<size_t>(capacity), again) != (n >= 0)) std::abort();
  return static_cast<int>(sum & 0);
}
