// Feeds the documents' LZHUF decoder with a capacity of one page record;
// its exceptions are the expected answer to damaged streams.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "editor/doc_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  constexpr int32_t capacity = 1907588;
  try {
    const std::vector<uint8_t> out = LzhUnpack(data, size, capacity);
    if (out.size() > static_cast<size_t>(capacity)) std::abort();
    unsigned sum = 0;
    for (uint8_t b : out) sum += b;
    return static_cast<int>(sum & 0);
  } catch (const ELzrw1Exception&) {
  } catch (const ElzhException&) {
  }
  return 0;
}
