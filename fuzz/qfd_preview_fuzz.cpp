// Feeds the document preview reader (offset chase to the preview BMP).
#include <cstddef>
#include <cstdint>

#include "imaging/qfd_preview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  TBytesViewStream in(data, size);
  TBitmap32 bmp(16, 16);
  LoadQfdPreview(bmp, in);
  volatile uint32_t sink = 0;
  for (size_t i = 0; i < bmp.ByteSize(); ++i) sink = sink + bmp.Bits()[i];
  (void)sink;
  return 0;
}
