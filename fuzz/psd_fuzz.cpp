// Feeds the PSD composite reader. Pictures above a megapixel are skipped.
#include <cstddef>
#include <cstdint>

#include "imaging/psd_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TBytesViewStream probe(data, size);
  TPoint s;
  if (ReadPsdHeaderSize(probe, s) && int64_t(s.X) * s.Y > (1 << 20)) return 0;
  TBytesViewStream in(data, size);
  TBitmap32 bmp;
  if (LoadPsdStream(bmp, in)) {
    volatile uint32_t sink = 0;
    for (size_t i = 0; i < bmp.ByteSize(); ++i) sink = sink + bmp.Bits()[i];
    (void)sink;
  }
  return 0;
}
