// Feeds the "DR" raw picture reader and writes what it read back.
#include <cstddef>
#include <cstdint>

#include "imaging/raw_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  TBytesViewStream in(data, size);
  TBitmap32 bmp;
  if (LoadRawStream(bmp, in)) {
    TMemoryStream out;
    WriteRawStream(bmp, out);
    volatile uint32_t sink = 0;
    for (uint8_t b : out.Bytes()) sink = sink + b;
    (void)sink;
  }
  return 0;
}
