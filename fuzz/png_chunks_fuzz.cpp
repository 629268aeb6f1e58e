// Feeds the PNG reader with its private-chunk scan (ExtA mask, ExtS lines,
// zTXt texts). Pictures above a megapixel that the input could hold are
// skipped.
#include <cstddef>
#include <cstdint>

#include "imaging/picture_reader.h"
#include "imaging/png_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TBytesViewStream probe(data, size);
  TPoint s;
  // Large pictures are skipped unless their header is forged (far more
  // pixels than so few bytes can hold).
  const bool sized = GetImageStreamSize(probe, s);
  const int64_t pixels = int64_t(s.X) * s.Y;
  if (sized && pixels > (1 << 20) && pixels <= int64_t(size) * 262144) return 0;
  TBytesViewStream in(data, size);
  TBitmap32 bmp, mask;
  std::vector<std::string> lines;
  const int32_t kind = LoadPngEx(bmp, in, &lines, &mask);
  volatile size_t sink = static_cast<size_t>(kind);
  for (const auto& l : lines) sink = sink + l.size();
  for (const TBitmap32* b : {&bmp, &mask})
    for (size_t i = 0; b->Bits() && i < b->ByteSize(); ++i) sink = sink + b->Bits()[i];
  (void)sink;
  return 0;
}
