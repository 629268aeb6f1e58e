// Feeds the header size readers of every picture kind (by content).
#include <cstddef>
#include <cstdint>

#include "imaging/picture_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TBytesViewStream in(data, size);
  TPoint s;
  if (GetImageStreamSize(in, s)) {
    volatile int64_t sink = int64_t(s.X) * s.Y;
    (void)sink;
  }
  return 0;
}
