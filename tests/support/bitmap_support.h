// Small 32-bit pictures for the tests of imaging and the layers above it.
#pragma once
#include <cstdint>
#include <random>

#include "imaging/bitmap32.h"

namespace testsupport {

// One BGRA pixel as TBitmap32 stores it.
inline uint32_t Px(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  return uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16) | (uint32_t(a) << 24);
}

// Every pixel the same value.
inline TBitmap32 Flat(int32_t w, int32_t h, uint32_t value) {
  TBitmap32 b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.Pixel(x, y) = value;
  return b;
}

// Random pixels (alpha included), the same for the same seed.
inline TBitmap32 Noise(int32_t w, int32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  TBitmap32 b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.Pixel(x, y) = rng();
  return b;
}

// Same size and every pixel equal.
inline bool SameBitmap(const TBitmap32& a, const TBitmap32& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

}  // namespace testsupport
