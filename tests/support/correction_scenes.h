// Pictures that give the automatic correction nothing to correct: one
// colour (flat or in a few shades), a product photographed on white, a
// subject cut out onto white, a ramp of near-whites. Shared by the
// correction's tests and its bench.
#pragma once
#include <algorithm>
#include <cstdint>
#include <random>

#include "imaging/bitmap32.h"

namespace testsupport {

inline uint32_t Rgb(int r, int g, int b) {
  auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
  return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

// One colour; noise > 0 adds up to +-noise levels (the same in the three
// channels) and a gentle shading of up to 2 * noise across the picture.
inline TBitmap32 OneColour(int32_t w, int32_t h, int r, int g, int b, int noise = 0) {
  std::mt19937 rng(uint32_t(r * 65536 + g * 256 + b));
  TBitmap32 out(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int n = noise > 0 ? int(rng() % uint32_t(2 * noise + 1)) - noise + 2 * noise * x / w - noise : 0;
      out.Pixel(x, y) = Rgb(r + n, g + n, b + n);
    }
  return out;
}

// A product on a white table: a blue-grey box shaded from dark to light, a
// red label, a soft grey shadow, on white (255, or 248..255 with jpegWhite).
inline TBitmap32 ProductOnWhite(int32_t w, int32_t h, bool jpegWhite = false) {
  std::mt19937 rng(11);
  TBitmap32 out(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int n = int(rng() % 5) - 2;
      uint32_t p = jpegWhite ? Rgb(253 + n, 253 + n, 253 + n) : Rgb(255, 255, 255);
      const int32_t left = w * 3 / 10, right = w * 7 / 10, topY = h / 5, bottom = h * 3 / 4;
      if (y >= bottom && y < bottom + h / 12 && x >= left - w / 20 && x < right + w / 10) {
        const int v = 150 + 80 * (y - bottom) / (h / 12);
        p = Rgb(v + n, v + n, v + 2 + n);
      } else if (x >= left && x < right && y >= topY && y < bottom) {
        const int v = 25 + 170 * (x - left) / (right - left);
        p = Rgb(v * 8 / 10 + n, v * 9 / 10 + n, v + n);
        if (y > (topY + bottom) / 2 && y < (topY + bottom) / 2 + h / 10 && x > left + 8 && x < right - 8)
          p = Rgb(190 + n, 40 + n, 35 + n);
      }
      out.Pixel(x, y) = p;
    }
  return out;
}

// A person cut out onto pure white: dark hair, a face, a red shirt.
inline TBitmap32 CutOutOnWhite(int32_t w, int32_t h) {
  std::mt19937 rng(13);
  TBitmap32 out(w, h);
  const int32_t cx = w / 2;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int n = int(rng() % 7) - 3;
      const int32_t dx = x - cx, dyHead = y - h * 3 / 10, r = h / 6;
      uint32_t p = Rgb(255, 255, 255);
      if (dx * dx + dyHead * dyHead < r * r) {
        p = dyHead < -r / 3 ? Rgb(45 + n, 32 + n, 26 + n) : Rgb(212 + n, 162 + n, 132 + n - dx / 8);
      } else if (y > h * 3 / 10 + r && std::abs(dx) < w / 4 + (y - h / 2) / 3) {
        p = Rgb(180 + n - (y - h / 2) / 4, 42 + n, 36 + n);
      }
      out.Pixel(x, y) = p;
    }
  return out;
}

// Neutral near-whites rising from from at the left to 255 at the right (a
// soft window light on a white wall).
inline TBitmap32 NearWhiteRamp(int32_t w, int32_t h, int from = 220) {
  TBitmap32 out(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int v = from + (255 - from) * x / (w - 1);
      out.Pixel(x, y) = Rgb(v, v, v);
    }
  return out;
}

}  // namespace testsupport
