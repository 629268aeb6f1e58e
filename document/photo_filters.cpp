/*
 * Recolours, mirrors and sharpens bitmaps in place. Most filters first pass the bitmap through
 * Make32, which turns away null and empty ones, and then work on 32-bit pixels directly or through
 * 256-entry tables per channel. The tone curve is the exception: it leaves 24-bit bitmaps 24-bit.
 */
#include "document/photo_filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "imaging/bitmap32_ops.h"
#include "imaging/tone_effects.h"

namespace {
bool Make32(TBitmap32* bmp) { return bmp && !bmp->Empty() && ForceBitmap32(bmp); }

uint32_t WithRgb(uint32_t p, uint32_t r, uint32_t g, uint32_t b) {
  return (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

template <typename F>
void ForEachPixel(TBitmap32& bmp, F&& f) {
  uint32_t* p = bmp.Pixels32();
  const size_t n = size_t(bmp.Width()) * size_t(bmp.Height());
  for (size_t i = 0; i < n; ++i) p[i] = f(p[i]);
}

// Clamped first because converting a double outside int32_t's range is undefined.
int32_t RoundInt(double v) { return int32_t(std::clamp(std::nearbyint(v), -1e9, 1e9)); }

TPoint ClampPoint(TPoint p) { return TPoint{std::clamp(p.X, 0, 255), std::clamp(p.Y, 0, 255)}; }
}  // namespace

void BmpGrayscale(TBitmap32* bmp) {
  if (!Make32(bmp)) return;
  ForEachPixel(*bmp, [](uint32_t p) {
    // The weights add up to 256, so white stays 255 after the shift; pure red gives 255 * 77 >> 8
    // = 76.
    const uint32_t v = (((p >> 16) & 255) * 77 + ((p >> 8) & 255) * 150 + (p & 255) * 29) >> 8;
    return WithRgb(p, v, v, v);
  });
}

void BmpSepia(TBitmap32* bmp) {
  if (!Make32(bmp)) return;
  ForEachPixel(*bmp, [](uint32_t p) {
    const uint32_t m = (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3;
    return WithRgb(p, std::min(m + 30, 255u), std::min(m + 15, 255u), m);
  });
}

std::array<uint8_t, 256> BuildBmpToneCurveTable(TPoint p1, TPoint p2, TPoint p3) {
  p1 = ClampPoint(p1);
  p2 = ClampPoint(p2);
  p3 = ClampPoint(p3);
  int32_t table[256] = {};
  // A Catmull-Rom spline through the three points; doubling the ends gives both segments the four
  // points eval needs. X is itself a function of t, so the steps need not reach each table
  // position.
  const TPoint ctrl[5] = {p1, p1, p2, p3, p3};
  const int32_t n = p3.X - p1.X;
  if (n > 0) {
    for (int seg = 0; seg < 2; ++seg) {
      const TPoint &q0 = ctrl[seg + 0], &q1 = ctrl[seg + 1], &q2 = ctrl[seg + 2], &q3 = ctrl[seg + 3];
      auto eval = [](double a0, double a1, double a2, double a3, double t) {
        const double a = -a0 + 3 * a1 - 3 * a2 + a3, b = 2 * a0 - 5 * a1 + 4 * a2 - a3, c = a2 - a0, d = 2 * a1;
        return (a * t * t * t + b * t * t + c * t + d) / 2;
      };
      for (int32_t k = 1; k <= n; ++k) {
        const double t = double(k) / n;
        // The spline can overshoot 0..255 between steep points: such
        // positions have no entry.
        const int32_t x = RoundInt(eval(q0.X, q1.X, q2.X, q3.X, t));
        if (x < 0 || x > 255) continue;
        table[x] = RoundInt(eval(q0.Y, q1.Y, q2.Y, q3.Y, t));
      }
    }
  }
  // Runs after the spline so that the flat ends replace anything it wrote beyond them. Without a
  // spline (n <= 0) these fills make the table, p3.Y winning where they overlap.
  for (int32_t i = 0; i <= p1.X; ++i) table[i] = p1.Y;
  for (int32_t i = p3.X; i < 256; ++i) table[i] = p3.Y;
  std::array<uint8_t, 256> out{};
  int32_t before = 0;
  for (int32_t i = 0; i < 256; ++i) {
    int32_t v = std::clamp(table[i], 0, 255);
    // Keeps the table from falling and fills positions no step reached, which still hold 0: 120,
    // 0, 122 becomes 120, 120, 122. A p3 lower than p1 therefore gives no inverted curve.
    if (i > 0 && v < before) v = before;
    out[size_t(i)] = uint8_t(v);
    before = v;
  }
  return out;
}

void BmpToneCurve(TBitmap32* bmp, TPoint p1, TPoint p2, TPoint p3) {
  if (!bmp || bmp->Empty()) return;
  // Tested before the format change, so the straight curve leaves the bitmap untouched.
  if (p1 == TPoint{0, 0} && p2 == TPoint{128, 128} && p3 == TPoint{255, 255}) return;
  if (bmp->PixelFormat() != pf24bit && bmp->PixelFormat() != pf32bit) bmp->SetPixelFormat(pf24bit);
  const auto t = BuildBmpToneCurveTable(p1, p2, p3);
  if (bmp->PixelFormat() == pf32bit) {
    ApplyChannelTables(*bmp, t.data(), t.data(), t.data());
    return;
  }
  for (int32_t y = 0; y < bmp->Height(); ++y) {
    uint8_t* row = bmp->ScanLine(y);
    for (int32_t x = 0; x < bmp->Width() * 3; ++x) row[x] = t[row[x]];
  }
}

void BmpColorBalance(TBitmap32* bmp, int32_t factor, int32_t shifts) {
  if (!Make32(bmp)) return;
  // Three signed bytes, blue lowest: 0x00F60A with factor 2 adds 20 to blue, takes 20 from green
  // and leaves red.
  const int32_t sb = int8_t(uint8_t(shifts)), sg = int8_t(uint8_t(shifts >> 8)), sr = int8_t(uint8_t(shifts >> 16));
  if (sb == 0 && sg == 0 && sr == 0) return;
  std::array<uint8_t, 256> tb{}, tg{}, tr{};
  for (int32_t i = 0; i < 256; ++i) {
    tb[size_t(i)] = uint8_t(std::clamp<int64_t>(i + int64_t(sb) * factor, 0, 255));
    tg[size_t(i)] = uint8_t(std::clamp<int64_t>(i + int64_t(sg) * factor, 0, 255));
    tr[size_t(i)] = uint8_t(std::clamp<int64_t>(i + int64_t(sr) * factor, 0, 255));
  }
  ApplyChannelTables(*bmp, tr.data(), tg.data(), tb.data());
}

void BmpFlip(TBitmap32* bmp, uint8_t mode) {
  if (mode == 0 || !Make32(bmp)) return;
  const int32_t w = bmp->Width(), h = bmp->Height();
  if (mode == 1 || mode == 3)
    for (int32_t y = 0; y < h; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(bmp->ScanLine(y));
      std::reverse(row, row + w);
    }
  if (mode == 2 || mode == 3)
    for (int32_t k = 0; k < h / 2; ++k) {
      uint32_t* a = reinterpret_cast<uint32_t*>(bmp->ScanLine(k));
      uint32_t* b = reinterpret_cast<uint32_t*>(bmp->ScanLine(h - 1 - k));
      std::swap_ranges(a, a + w, b);
    }
}

void BmpSharpen(TBitmap32* bmp, int32_t mode) {
  // Each kernel's sum equals its divisor, 28 - 12 = 16 and 5 - 4 = 1, so evenly coloured areas
  // keep their value.
  static constexpr int32_t Mode1[9] = {-2, -1, -2, -1, 28, -1, -2, -1, -2};
  static constexpr int32_t Mode2[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
  if ((mode != 1 && mode != 2) || !Make32(bmp)) return;
  Convolve3x3(*bmp, mode == 1 ? Mode1 : Mode2, mode == 1 ? 16 : 1);
}
