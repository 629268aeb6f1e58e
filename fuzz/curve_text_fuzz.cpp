// Curve texts come from option-coded file names: every point read from any
// text is either the text's own pair or a default.
#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/tone_effects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  volatile int32_t sink = 0;
  for (int32_t n = 0; n <= 4; ++n) {
    TPoint p{-7, -7};
    ParseCurvePoint(text, n, p);
    sink = sink + p.X + p.Y;
  }
  TCurveTable table;
  TPoint p1{}, p2{}, p3{};
  ParseCurvePoint(text, 1, p1);
  ParseCurvePoint(text, 2, p2);
  ParseCurvePoint(text, 3, p3);
  BuildCurveTable(TCurvePoints{p1, p2, p3}, table);
  for (const TCurveEntry& e : table.Entries) sink = sink + e.Y;
  (void)sink;
  return 0;
}
