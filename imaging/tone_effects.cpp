/*
 * Changes the colours of 32-bit bitmaps in place and keeps the top byte of the pixels as it was.
 * Tone changes are reduced to 256-entry tables that ApplyChannelTables runs over the picture,
 * while hue and saturation changes convert pixel by pixel to HSL and back. Curve points, which
 * ParseCurvePoint can read from text, are expanded by BuildCurveTable; two single-slot caches per
 * thread keep the latest RGB and saturation curves. Convolve3x3 does the sharpening, with vector
 * kernels where the weights allow it. Some effects convert other pixel formats first, others
 * return without touching them.
 */
#include "imaging/tone_effects.h"

#include <immintrin.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "imaging/bitmap32_ops.h"
#include "imaging/level_tables.h"
#include "imaging/transform_draw.h"

namespace {
// One per thread: pictures are decoded with their effects on several at once.
thread_local TCurveTable RgbCurveCache;
// A slot of its own, so that a picture using both curves does not rebuild both tables each time.
thread_local TCurveTable HueSatCurveCache;

bool Is32(const TBitmap32* bmp) { return bmp && !bmp->Empty() && bmp->PixelFormat() == pf32bit; }

bool SamePoints(const TCurvePoints& a, const TCurvePoints& b) {
  return a.P1 == b.P1 && a.P2 == b.P2 && a.P3 == b.P3;
}

// Tells whether the points describe the curve that changes nothing. The middle point differs by
// caller: 128 for the RGB curves, 127 for the saturation curve.
bool IsCurve(const TCurvePoints& p, int32_t mid) {
  return p.P1 == TPoint{0, 0} && p.P2 == TPoint{mid, mid} && p.P3 == TPoint{255, 255};
}

int32_t RoundClampByte(double v) { return ClampByte(FastRound(float(v))); }

// Gives q at t = 0 and r at t = 1; p and s only bend the path between them. The result can
// overshoot the range of the points, which is why callers clamp it.
double CatmullRom(double p, double q, double r, double s, double t) {
  return ((-p + 3 * q - 3 * r + s) * t * t * t + (2 * p - 5 * q + 4 * r - s) * t * t + (-p + r) * t + 2 * q) / 2;
}

std::array<uint8_t, 256> Outputs(const TCurveTable& t) {
  std::array<uint8_t, 256> out{};
  for (int i = 0; i < 256; ++i) out[size_t(i)] = uint8_t(t.Entries[size_t(i)].Y);
  return out;
}

// Returns the cache itself, so the reference shows other values after a later call with different
// points on the same thread.
const TCurveTable& CachedCurve(TCurveTable& cache, const TCurvePoints& points) {
  if (!cache.Built || !SamePoints(cache.Points, points)) BuildCurveTable(points, cache);
  return cache;
}

// Clipped inclusive rectangle; false when nothing is left.
bool ClipIncl(const TBitmap32& bmp, const TRect& r, TRect& out) {
  out = TRect{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, bmp.Width() - 1),
              std::min(r.Bottom, bmp.Height() - 1)};
  return out.Left <= out.Right && out.Top <= out.Bottom;
}

// Walks the pixels as one unbroken block of width * height values, so the bitmap must already be
// pf32bit.
template <typename F>
void ForEachPixel(TBitmap32& bmp, F&& f) {
  uint32_t* p = bmp.Pixels32();
  const size_t n = size_t(bmp.Width()) * size_t(bmp.Height());
  for (size_t i = 0; i < n; ++i) p[i] = f(p[i]);
}

uint32_t WithRgb(uint32_t p, uint32_t r, uint32_t g, uint32_t b) {
  return (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
}
}  // namespace

// The curve caches are per thread, so this clears those of the calling thread. Tables held by
// other threads remain usable, because CachedCurve compares the points before it uses one.
void InitializeToneEffects() {
  InitializeLevelTables();
  RgbCurveCache = TCurveTable{};
  HueSatCurveCache = TCurveTable{};
}

void FinalizeToneEffects() {
  FinalizeLevelTables();
  RgbCurveCache = TCurveTable{};
  HueSatCurveCache = TCurveTable{};
}

// In place; the three tables need 256 entries and may be the same one.
void ApplyChannelTables(TBitmap32& bmp, const uint8_t* red, const uint8_t* green, const uint8_t* blue) {
  if (bmp.Empty() || bmp.PixelFormat() != pf32bit) return;
  ForEachPixel(bmp, [&](uint32_t p) {
    return WithRgb(p, red[(p >> 16) & 255], green[(p >> 8) & 255], blue[p & 255]);
  });
}

// Runs a spline through (0,0), P1, P2, P3 and (255,255). The end points are listed twice because
// each of the four segments needs a neighbour on both sides.
void BuildCurveTable(const TCurvePoints& points, TCurveTable& table) {
  const TPoint q[7] = {{0, 0}, {0, 0}, points.P1, points.P2, points.P3, {255, 255}, {255, 255}};
  // A cached table may hold an older curve; zeroed entries also mark the inputs that no sample
  // lands on.
  table.Entries = {};
  for (int k = 1; k <= 4; ++k) {
    const TPoint &p0 = q[k - 1], &p1 = q[k], &p2 = q[k + 1], &p3 = q[k + 2];
    for (int j = 0; j < 255; ++j) {
      const double t = j / 255.0;
      const int32_t x = RoundClampByte(CatmullRom(p0.X, p1.X, p2.X, p3.X, t));
      const int32_t y = RoundClampByte(CatmullRom(p0.Y, p1.Y, p2.Y, p3.Y, t));
      // Samples are filed under their rounded X, so a later one replaces an earlier one at the
      // same X, and steep stretches leave gaps.
      table.Entries[size_t(x)] = TCurveEntry{x, y};
    }
  }
  // Fills gaps from the left and keeps the curve from falling. With {10,12} at index 10, nothing
  // at 11 and {12,9} at 12, both 11 and 12 become {10,12}: the first has a smaller X, the second a
  // smaller Y. This relies on going upwards, as the entry before is already final.
  for (size_t i = 0; i < 256; ++i) {
    TCurveEntry& e = table.Entries[i];
    e.Y = std::clamp(e.Y, 0, 255);
    const TCurveEntry& before = table.Entries[i == 0 ? 0 : i - 1];
    if (e.X < before.X || e.Y < before.Y) e = before;
  }
  table.Points = points;
  table.Built = true;
}

void ApplyRgbCurve(TBitmap32* bmp, const TCurvePoints& points) {
  if (!Is32(bmp) || IsCurve(points, 128)) return;
  const auto out = Outputs(CachedCurve(RgbCurveCache, points));
  ApplyChannelTables(*bmp, out.data(), out.data(), out.data());
}

void ApplyChannelCurves(TBitmap32* bmp, const TCurvePoints& red, const TCurvePoints& green,
                        const TCurvePoints& blue) {
  if (!Is32(bmp) || (IsCurve(red, 128) && IsCurve(green, 128) && IsCurve(blue, 128))) return;
  // Local tables, as the single-slot cache would be rebuilt for each differing channel.
  TCurveTable r, g, b;
  BuildCurveTable(red, r);
  BuildCurveTable(green, g);
  BuildCurveTable(blue, b);
  const auto ro = Outputs(r), go = Outputs(g), bo = Outputs(b);
  ApplyChannelTables(*bmp, ro.data(), go.data(), bo.data());
}

// Hue, saturation and lightness all lie in 0..255, with red at hue 0, green at 85 and blue at 170.
// Greys get hue and saturation 0, which also keeps the divisions below away from zero.
void RgbToHslByte(uint8_t r, uint8_t g, uint8_t b, int32_t& h, int32_t& s, int32_t& l) {
  const int32_t mx = std::max({r, g, b}), mn = std::min({r, g, b});
  l = (mx + mn) / 2;
  if (mx == mn) {
    s = 0;
    h = 0;
    return;
  }
  // The divisor is the largest spread possible at this lightness, so the result stays within
  // 0..255 and can index a table.
  s = (mx - mn) * 255 / (l <= 127 ? mx + mn : 510 - mx - mn);
  const int32_t d = (mx - mn) * 255 * 6;
  // The factor works out at 42.5 * (g - b) / (mx - mn), a sixth of the hue circle to either side
  // of the main colour.
  if (r == mx) h = (int32_t(g) - b) * 65025 / d;
  else if (g == mx) h = (int32_t(b) - r) * 65025 / d + 85;
  else h = (int32_t(r) - g) * 65025 / d + 170;
  // The byte cast takes the value modulo 256: for (255, 0, 128) the hue is -21, and -21 + 510 =
  // 489 is stored as 233.
  if (h < 0) h = uint8_t(h + 510);
}

int32_t SaturationByte(uint8_t r, uint8_t g, uint8_t b) {
  int32_t h, s, l;
  RgbToHslByte(r, g, b, h, s, l);
  return s;
}

// v is the largest channel and m the smallest; the high part of h6 picks one of six sectors and
// its low byte the place within it. Integer rounding makes this an inexact inverse of
// RgbToHslByte: pure green becomes h 85, s 255, l 127, hence v 253, m 1, f 250, and returns as (3,
// 253, 1).
void HslToRgbByte(int32_t h, int32_t s, int32_t l, uint8_t& r, uint8_t& g, uint8_t& b) {
  const int32_t v = l <= 127 ? (l * (s + 256)) >> 8 : l + s - l * s / 255;
  if (v <= 0) {
    r = g = b = 0;
    return;
  }
  const int32_t m = 2 * l - v;
  const int32_t h6 = 6 * h;
  const int32_t f = ((v - m) * (h6 & 255)) >> 8;
  const uint8_t V = uint8_t(ClampByte(v)), M = uint8_t(ClampByte(m));
  const uint8_t up = uint8_t(ClampByte(m + f)), down = uint8_t(ClampByte(v - f));
  switch ((h6 >> 8) % 6) {
    case 0: r = V; g = up; b = M; break;
    case 1: r = down; g = V; b = M; break;
    case 2: r = M; g = V; b = up; break;
    case 3: r = M; g = down; b = V; break;
    case 4: r = up; g = M; b = V; break;
    default: r = V; g = M; b = down; break;
  }
}

// The curve maps saturation to saturation and leaves lightness alone. The early return for a
// neutral setting matters for quality as well as speed, since the trip through HSL bytes alone
// shifts colours slightly.
void ApplyHueSaturationCurve(TBitmap32* bmp, const TCurvePoints& points, int32_t hue) {
  if (!bmp || bmp->Empty()) return;
  if (hue == 0 && IsCurve(points, 127)) return;
  ForceBitmap32(bmp);
  const auto sat = Outputs(CachedCurve(HueSatCurveCache, points));
  ForEachPixel(*bmp, [&](uint32_t p) {
    int32_t h, s, l;
    RgbToHslByte(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), h, s, l);
    uint8_t r, g, b;
    // The hue wraps as a byte: 250 turned by 10 is 260, stored as 4.
    HslToRgbByte(uint8_t(h + hue), sat[size_t(s)], l, r, g, b);
    return WithRgb(p, r, g, b);
  });
}

// Float counterpart of RgbToHslByte, with a hue circle of 255 and 42.5 per sixth. The 511 shows in
// light colours: (255, 128, 128) has l 191.5 and gets s = 127 * 255 / 128, about 253 rather than
// 255.
void RgbToHslF(uint8_t r, uint8_t g, uint8_t b, float& h, float& s, float& l) {
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  l = (mx + mn) / 2;
  if (mx == mn) {
    s = 0;
    h = 0;
    return;
  }
  // 511, not 510: kept, it shapes the saturation of light colours.
  s = (mx - mn) * 255 / (l < 128 ? mx + mn : 511 - mx - mn);
  float t;
  if (r == mx) t = (float(g) - b) / (mx - mn);
  else if (g == mx) t = (float(b) - r) / (mx - mn) + 2;
  else t = (float(r) - g) / (mx - mn) + 4;
  h = t * 42.5f;
  if (h < 0) h += 255;
  else if (h > 255) h -= 255;
}

namespace {
// One channel as a function of hue: rising from m1 to m2 up to 42.5, level to 127.5, falling to
// 170, then m1. m1 and m2 are on a 0..1 scale. The hue is wrapped by one turn at most.
uint8_t HueToChannel(float h, float m2, float m1) {
  if (h > 255) h -= 255;
  else if (h < 0) h += 255;
  float v;
  if (h < 42.5f) v = m1 + (m2 - m1) * h / 42.5f;
  else if (h < 127.5f) v = m2;
  else if (h < 170) v = m1 + (m2 - m1) * (170 - h) / 42.5f;
  else v = m1;
  return uint8_t(ClampByte(FastRound(v * 255)));
}
}  // namespace

// Red, green and blue read the same curve a third of the circle (85) apart. For h 0, s 255, l
// 127.5, m2 is 1 and m1 is 0: red looks at 85 and gets 255, green at 0 and blue at 170 get 0.
void HslToRgbF(float h, float s, float l, uint8_t& r, uint8_t& g, uint8_t& b) {
  if (s == 0) {
    r = g = b = uint8_t(ClampByte(FastRound(l)));
    return;
  }
  const float m2 = l >= 128 ? (s + l - s * l / 255) / 255 : l * (s + 255) / 65025;
  const float m1 = l / 127.5f - m2;
  r = HueToChannel(h + 85, m2, m1);
  g = HueToChannel(h, m2, m1);
  b = HueToChannel(h - 85, m2, m1);
}

// Saturation is a percentage change: -100 gives greys, 0 keeps it, 100 doubles it up to the limit
// of 255. Hue is in units of a 255-step circle; between -170 and 170, the single wrap in
// HueToChannel brings all three channels back into range.
void ApplySaturationHue(TBitmap32* bmp, int32_t saturation, int32_t hue) {
  if (!Is32(bmp)) return;
  ForEachPixel(*bmp, [&](uint32_t p) {
    float h, s, l;
    RgbToHslF(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), h, s, l);
    s = float(saturation + 100) * s / 100;
    if (s >= 255) s = 255;
    else if (!(s > 0)) s = 0;
    uint8_t r, g, b;
    HslToRgbF(h + float(hue), s, l, r, g, b);
    return WithRgb(p, r, g, b);
  });
}

// Level 100 means no change and returns before the format conversion, so such a bitmap keeps its
// pixel format.
void ApplyLevel(TBitmap32* bmp, int32_t level) {
  if (!bmp || bmp->Empty() || level == 100) return;
  ForceBitmap32(bmp);
  const uint8_t* row = LevelTableRow(level);
  ApplyChannelTables(*bmp, row, row, row);
}

// Blends the straight line with a logarithmic curve that lifts dark and middle tones and keeps 0
// and 255 in place. For i = 51 the curve gives 255 * ln 5 / ln 21, rounded to 135; strength 50
// then yields 51 + 50 * 84 / 100 = 93. Strength 0 changes nothing, and negative values darken.
std::array<uint8_t, 256> BuildToneTable(int32_t strength) {
  std::array<uint8_t, 256> t{};
  const double ln21 = std::log(21.0);
  for (int32_t i = 0; i < 256; ++i) {
    const int32_t c = int32_t(std::nearbyint(255 * std::log(1 + 20.0 * i / 255) / ln21));
    // Strength / 100 * (c - i), truncated: exact in integers.
    const int64_t v = i + int64_t(strength) * (c - i) / 100;
    t[size_t(i)] = uint8_t(std::clamp<int64_t>(v, 0, 255));
  }
  return t;
}

void ApplyToneTable(TBitmap32* bmp, int32_t strength) {
  if (!bmp || bmp->Empty()) return;
  ForceBitmap32(bmp);
  const auto t = BuildToneTable(strength);
  ApplyChannelTables(*bmp, t.data(), t.data(), t.data());
}

void ApplyContrast(TBitmap32* bmp, int32_t contrast) {
  if (!Is32(bmp)) return;
  std::array<uint8_t, 256> t{};
  // Distances from 127 are scaled by (100 + contrast) percent. At contrast 50, 227 becomes 277 and
  // is cut to 255, 27 becomes -23 and is cut to 0, and 127 stays. The 64-bit sum keeps extreme
  // contrast values from overflowing.
  for (int32_t i = 0; i < 256; ++i)
    t[size_t(i)] = uint8_t(std::clamp(std::nearbyint(double((i - 127) * (100 + int64_t(contrast))) / 100 + 127), 0.0, 255.0));
  ApplyChannelTables(*bmp, t.data(), t.data(), t.data());
}

// Scales the channels so that a near-white reference pixel becomes white. The report is filled in
// for any non-empty picture, also when the answer is false; the conversion to 32 bits then remains
// too.
bool WhiteBalanceByBrightest(TBitmap32* bmp, int32_t threshold, std::string& report) {
  if (!bmp || bmp->Empty()) return false;
  ForceBitmap32(bmp);
  int32_t cr = 0, cg = 0, cb = 0;
  for (int32_t y = 0; y < bmp->Height(); ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(bmp->ScanLine(y));
    for (int32_t x = 0; x < bmp->Width(); ++x) {
      const int32_t r = (row[x] >> 16) & 255, g = (row[x] >> 8) & 255, b = row[x] & 255;
      // A pixel takes over when all three channels exceed the current candidate's, so the outcome
      // depends on scan order: (250, 90, 250) does not replace (100, 100, 100).
      if (r > cr && g > cg && b > cb) {
        cr = r;
        cg = g;
        cb = b;
      }
    }
  }
  const int32_t avg = int32_t(std::nearbyint((cr + cg + cb) / 3.0));
  const int32_t mx = std::max({cr, cg, cb}), mn = std::min({cr, cg, cb});
  report = "Avg:" + std::to_string(avg) + ", " + "DMax:" + std::to_string(mx - mn);
  // Refuses a reference that is too dark, or whose channels differ by more than 20 and so is a
  // colour rather than a tinted white.
  if (avg < threshold || mx - mn > 20) return false;
  // A nearly full channel beside a lower one also refuses: (252, 245, 248) fails although its
  // spread is just 7.
  if (mx > 250 && mn < 250) return false;
  // A black candidate (threshold 0 on a black picture) has nothing to stretch.
  if (mn == 0) return false;
  std::array<uint8_t, 256> tr{}, tg{}, tb{};
  // The reference value maps to 255 and anything brighter is clamped: with cr = 200, 150 becomes
  // 191 and 220 becomes 255. The check above guarantees that no divisor is zero.
  for (int32_t i = 0; i < 256; ++i) {
    tr[size_t(i)] = uint8_t(RoundClampByte(double(i) / cr * 255));
    tg[size_t(i)] = uint8_t(RoundClampByte(double(i) / cg * 255));
    tb[size_t(i)] = uint8_t(RoundClampByte(double(i) / cb * 255));
  }
  ApplyChannelTables(*bmp, tr.data(), tg.data(), tb.data());
  return true;
}

// The three words are read as four signed bytes: byte 0 serves red, 1 green, 2 blue, and byte 3
// enters all three gains. If b and c are zero, the gains are 255, which changes nothing, hence the
// early return.
void ColorBalanceRect(TBitmap32* bmp, const TRect& rect, uint32_t a, uint32_t b, uint32_t c) {
  if (!Is32(bmp) || (b == 0 && c == 0)) return;
  auto sb = [](uint32_t w, int k) { return int32_t(int8_t(uint8_t(w >> (8 * k)))); };
  std::array<std::array<uint8_t, 256>, 3> t{};  // red, green, blue
  for (int k = 0; k < 3; ++k) {
    // A gain of 255 is neutral. If byte 0 of a is 1, byte 0 of b is -51 and the other bytes are
    // zero, red gets 255 + 51 = 306, a factor of 1.2, so 100 becomes 120.
    const int32_t gain = 255 - sb(a, k) * sb(b, k) - sb(a, 3) * sb(b, 3) - sb(a, k) * sb(c, k) - sb(a, k) * sb(c, 3);
    for (int32_t i = 0; i < 256; ++i) t[size_t(k)][size_t(i)] = uint8_t(RoundClampByte(gain / 255.0 * i));
  }
  // Right and Bottom are exclusive here, unlike in the functions that use ClipIncl.
  const int32_t x0 = std::max(rect.Left, 0), x1 = std::min(rect.Right, bmp->Width());
  const int32_t y0 = std::max(rect.Top, 0), y1 = std::min(rect.Bottom, bmp->Height());
  for (int32_t y = y0; y < y1; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(bmp->ScanLine(y));
    for (int32_t x = x0; x < x1; ++x) {
      const uint32_t p = row[x];
      row[x] = WithRgb(p, t[0][(p >> 16) & 255], t[1][(p >> 8) & 255], t[2][p & 255]);
    }
  }
}

namespace {
// Sixteen bytes (four pixels) of a row at once in 16-bit lanes. Used when
// every sum fits in 16 bits and the divisor is a power of two, which holds
// for the program's kernels.
void ConvolveRowSse2(const uint8_t* u, const uint8_t* m, const uint8_t* d, uint8_t* out, size_t from, size_t to,
                     const int32_t k[9], int shift) {
  const __m128i zero = _mm_setzero_si128();
  __m128i w[9];
  for (int i = 0; i < 9; ++i) w[i] = _mm_set1_epi16(int16_t(k[i]));
  // An arithmetic shift rounds down, while C++ division rounds toward zero. With shift 4, -20
  // becomes (-20 + 15) >> 4 = -1, the same as -20 / 16; without the bias it would be -2.
  const __m128i round = _mm_set1_epi16(int16_t((1 << shift) - 1));
  const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
  const __m128i count = _mm_cvtsi32_si128(shift);
  size_t j = from;
  // The loads reach 4 bytes before j and 20 after it, so from must be at least 4 and to at least 4
  // short of the row's end.
  for (; j + 16 <= to; j += 16) {
    const uint8_t* rows[3] = {u, m, d};
    __m128i lo = zero, hi = zero, centre = zero;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        // Steps of 4 bytes reach the same channel of the neighbouring pixel.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + j + 4 * c - 4));
        if (r == 1 && c == 1) centre = v;
        lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), w[3 * r + c]));
        hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), w[3 * r + c]));
      }
    // Division truncating toward zero: negative sums are biased up first.
    lo = _mm_sra_epi16(_mm_add_epi16(lo, _mm_and_si128(_mm_srai_epi16(lo, 15), round)), count);
    hi = _mm_sra_epi16(_mm_add_epi16(hi, _mm_and_si128(_mm_srai_epi16(hi, 15), round)), count);
    const __m128i v = _mm_packus_epi16(lo, hi);  // clamps to 0..255
    const __m128i res = _mm_or_si128(_mm_andnot_si128(alpha, v), _mm_and_si128(alpha, centre));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), res);
  }
  // The bytes left over, one at a time by the same integer formula; every fourth byte is alpha and
  // is copied from the middle row.
  for (; j < to; ++j) {
    const int32_t sum = k[0] * u[j - 4] + k[1] * u[j] + k[2] * u[j + 4] + k[3] * m[j - 4] + k[4] * m[j] +
                        k[5] * m[j + 4] + k[6] * d[j - 4] + k[7] * d[j] + k[8] * d[j + 4];
    out[j] = (j & 3) == 3 ? m[j] : uint8_t(std::clamp(sum / (1 << shift), 0, 255));
  }
}

__attribute__((target("avx2"))) inline __m256i Load32(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// One half of the lanes (the low or high bytes of each 16, widened): the
// weighted sum, divided truncating toward zero (negative sums are biased up
// first).
template <bool High>
__attribute__((target("avx2"))) inline __m256i SymmetricHalf(const __m256i (&v)[9], __m256i wc, __m256i we,
                                                             __m256i wm, __m256i round, __m128i count) {
  const __m256i zero = _mm256_setzero_si256();
  auto wide = [&](int i) __attribute__((target("avx2"))) {
    return High ? _mm256_unpackhi_epi8(v[i], zero) : _mm256_unpacklo_epi8(v[i], zero);
  };
  const __m256i corners = _mm256_add_epi16(_mm256_add_epi16(wide(0), wide(2)), _mm256_add_epi16(wide(6), wide(8)));
  const __m256i edges = _mm256_add_epi16(_mm256_add_epi16(wide(1), wide(7)), _mm256_add_epi16(wide(3), wide(5)));
  __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(wide(4), wm),
                                 _mm256_add_epi16(_mm256_mullo_epi16(edges, we), _mm256_mullo_epi16(corners, wc)));
  sum = _mm256_add_epi16(sum, _mm256_and_si256(_mm256_srai_epi16(sum, 15), round));
  return _mm256_sra_epi16(sum, count);
}

// A kernel whose four corners share one weight and whose four edges share
// another (every sharpening kernel of the program): 32 bytes at once, three
// products per lane instead of nine. The sums are the same integers as the
// nine-term ones (each partial sum stays within the 16-bit lanes, as the
// whole does), so the pixels are too.
__attribute__((target("avx2"))) void ConvolveRowSymmetricAvx2(const uint8_t* u, const uint8_t* m, const uint8_t* d,
                                                              uint8_t* out, size_t from, size_t to,
                                                              const int32_t k[9], int shift) {
  // Three weights stand for all nine, which is valid only for kernels that pass Symmetric.
  const __m256i wc = _mm256_set1_epi16(int16_t(k[0])), we = _mm256_set1_epi16(int16_t(k[1])),
                wm = _mm256_set1_epi16(int16_t(k[4]));
  const __m256i round = _mm256_set1_epi16(int16_t((1 << shift) - 1));
  const __m256i alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
  const __m128i count = _mm_cvtsi32_si128(shift);
  size_t j = from;
  for (; j + 32 <= to; j += 32) {
    const __m256i v[9] = {Load32(u + j - 4), Load32(u + j), Load32(u + j + 4),
                          Load32(m + j - 4), Load32(m + j), Load32(m + j + 4),
                          Load32(d + j - 4), Load32(d + j), Load32(d + j + 4)};
    const __m256i lo = SymmetricHalf<false>(v, wc, we, wm, round, count);
    const __m256i hi = SymmetricHalf<true>(v, wc, we, wm, round, count);
    const __m256i px = _mm256_packus_epi16(lo, hi);  // clamps to 0..255; undoes the unpacks lane by lane
    const __m256i res = _mm256_or_si256(_mm256_andnot_si256(alpha, px), _mm256_and_si256(alpha, v[4]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), res);
  }
  // Fewer than 32 bytes remain; the SSE2 routine continues at j and finishes them.
  ConvolveRowSse2(u, m, d, out, j, to, k, shift);
}

bool Symmetric(const int32_t k[9]) {
  return k[0] == k[2] && k[0] == k[6] && k[0] == k[8] && k[1] == k[3] && k[1] == k[5] && k[1] == k[7];
}
}  // namespace

void Convolve3x3(TBitmap32& bmp, const int32_t kernel[9], int32_t divisor) {
  if (bmp.Empty() || bmp.PixelFormat() != pf32bit || bmp.Width() < 3 || bmp.Height() < 3 || divisor == 0) return;
  const int32_t w = bmp.Width(), h = bmp.Height();
  const size_t rowBytes = size_t(w) * 4;
  int32_t weight = 0;
  for (int i = 0; i < 9; ++i) weight += std::abs(kernel[i]);
  int shift = -1;
  // shift stays -1 for a divisor that is not a power of two or is negative, which leads to the
  // plain loop.
  for (int s = 0; s < 15; ++s)
    if (divisor == (1 << s)) shift = s;
  // With absolute weights adding up to 128 at most, a sum cannot exceed 128 * 255 = 32640, which
  // fits a signed 16-bit lane.
  const bool packed = weight <= 128 && shift >= 0;
  static const bool avx2 = __builtin_cpu_supports("avx2");
  const bool symmetric = packed && avx2 && Symmetric(kernel);
  const int32_t k0 = kernel[0], k1 = kernel[1], k2 = kernel[2], k3 = kernel[3], k4 = kernel[4], k5 = kernel[5],
                k6 = kernel[6], k7 = kernel[7], k8 = kernel[8];
  // The pixels of row y from the originals of rows y - 1, y and y + 1 (not
  // the first and last pixel, which stay).
  const auto convolve = [&](const uint8_t* u, const uint8_t* m, const uint8_t* d, uint8_t* out) {
    if (symmetric) {
      ConvolveRowSymmetricAvx2(u, m, d, out, 4, rowBytes - 4, kernel, shift);
    } else if (packed) {
      ConvolveRowSse2(u, m, d, out, 4, rowBytes - 4, kernel, shift);
    } else {
      for (size_t j = 4; j < rowBytes - 4; ++j) {
        const int32_t sum = k0 * u[j - 4] + k1 * u[j] + k2 * u[j + 4] + k3 * m[j - 4] + k4 * m[j] +
                            k5 * m[j + 4] + k6 * d[j - 4] + k7 * d[j] + k8 * d[j + 4];
        out[j] = (j & 3) == 3 ? m[j] : uint8_t(std::clamp(sum / divisor, 0, 255));
      }
    }
  };
  // Rows 1 .. h - 2 change, in bands at once. A band writes its inner rows
  // in place as it goes (the originals of the row above and the current one
  // kept aside, the row below still unchanged), but keeps its first and last
  // rows apart until every band has ended: the bands beside read them.
  std::mutex lock;
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> edges;
  ForRowBands(h - 2, int64_t(h - 2) * w, [&](int32_t from, int32_t to) {
    // Band indexes count from 0 but the rows changed start at 1, so the range from 0 to 4, end
    // excluded, means rows 1 to 4.
    const int32_t first = from + 1, last = to;  // rows first .. last
    std::vector<uint8_t> above(rowBytes), middle(rowBytes), head, tail;
    std::memcpy(above.data(), bmp.ScanLine(first - 1), rowBytes);
    std::memcpy(middle.data(), bmp.ScanLine(first), rowBytes);
    for (int32_t y = first; y <= last; ++y) {
      const bool edge = y == first || y == last;
      std::vector<uint8_t>& kept = y == first ? head : tail;
      // Copied first because convolve skips the outer pixels, which must carry their original
      // values when the row is put back.
      if (edge) kept = middle;
      uint8_t* out = edge ? kept.data() : bmp.ScanLine(y);
      convolve(above.data(), middle.data(), bmp.ScanLine(y + 1), out);
      if (y == last) break;
      // The current original becomes the row above, and the next row is saved before the following
      // round overwrites it.
      std::swap(above, middle);
      std::memcpy(middle.data(), bmp.ScanLine(y + 1), rowBytes);
    }
    std::lock_guard<std::mutex> g(lock);
    edges.emplace_back(first, std::move(head));
    // In a band of one row that row went into head, and tail is empty.
    if (last != first) edges.emplace_back(last, std::move(tail));
  });
  for (const auto& [y, row] : edges) std::memcpy(bmp.ScanLine(y), row.data(), rowBytes);
}

// The weights add up to the divisor in both kernels (16 and 2), so evenly coloured areas stay as
// they are and just differences are strengthened. Other kinds do nothing.
void SharpenBitmap(TBitmap32* bmp, uint8_t kind) {
  static constexpr int32_t Kind1[9] = {-2, -1, -2, -1, 28, -1, -2, -1, -2};
  static constexpr int32_t Kind2[9] = {0, -1, 0, -1, 6, -1, 0, -1, 0};
  if (!bmp) return;
  if (kind == 1) Convolve3x3(*bmp, Kind1, 16);
  else if (kind == 2) Convolve3x3(*bmp, Kind2, 2);
}

void HighlightRect(TBitmap32* bmp, const TRect& rect) {
  TRect r;
  if (!Is32(bmp) || !ClipIncl(*bmp, rect, r)) return;
  for (int32_t y = r.Top; y <= r.Bottom; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(bmp->ScanLine(y));
    for (int32_t x = r.Left; x <= r.Right; ++x) {
      const uint32_t p = row[x];
      // Halfway to 240 per channel: 0 becomes 120, 100 becomes 170 and 255 becomes 247.
      row[x] = WithRgb(p, (((p >> 16) & 255) + 240) / 2, (((p >> 8) & 255) + 240) / 2, ((p & 255) + 240) / 2);
    }
  }
}

void MixColorRect(TBitmap32* bmp, const TRect& rect, TColor color) {
  TRect r;
  if (!Is32(bmp) || !ClipIncl(*bmp, rect, r)) return;
  // A TColor has red in its lowest byte, whereas the pixels have blue there.
  const uint32_t cr = color & 255, cg = (color >> 8) & 255, cb = (color >> 16) & 255;
  for (int32_t y = r.Top; y <= r.Bottom; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(bmp->ScanLine(y));
    for (int32_t x = r.Left; x <= r.Right; ++x) {
      const uint32_t p = row[x];
      row[x] = WithRgb(p, (((p >> 16) & 255) + cr) / 2, (((p >> 8) & 255) + cg) / 2, ((p & 255) + cb) / 2);
    }
  }
}

void DrawDottedRect(TBitmap32* bmp, const TRect& rect, TColor color) {
  TRect r;
  if (!Is32(bmp) || !ClipIncl(*bmp, rect, r)) return;
  const uint32_t cr = color & 255, cg = (color >> 8) & 255, cb = (color >> 16) & 255;
  auto set = [&](int32_t x, int32_t y) {
    uint32_t& p = reinterpret_cast<uint32_t*>(bmp->ScanLine(y))[x];
    p = WithRgb(p, cr, cg, cb);
  };
  // Dots fall on odd bitmap coordinates, not on distances from the corner, so neighbouring
  // rectangles share one pattern. A rectangle reaching outside is clipped first and gets its
  // border along the bitmap's edge.
  for (int32_t x = r.Left; x <= r.Right; ++x)
    if (x & 1) {
      set(x, r.Top);
      set(x, r.Bottom);
    }
  for (int32_t y = r.Top + 1; y <= r.Bottom - 1; ++y)
    if (y & 1) {
      set(r.Left, y);
      set(r.Right, y);
    }
}

namespace {
bool ParseDecimal(const std::string& s, int32_t& v) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  int64_t n = 0;
  for (; i < s.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    n = n * 10 + (s[i] - '0');
    // Tested after each digit so that n cannot overflow; 2147483648 itself passes because it is
    // valid after a minus sign.
    if (n > 2147483648LL) return false;
  }
  if (negative) n = -n;
  if (n < INT32_MIN || n > INT32_MAX) return false;
  v = int32_t(n);
  return true;
}
}  // namespace

// Reads pair n (1 to 3) of a text such as "10,20 127,140 250,240"; n = 2 gives (127, 140). Text
// that does not parse gives the default, and the three defaults together form the curve that
// ApplyHueSaturationCurve treats as neutral. Any other n leaves the point alone.
void ParseCurvePoint(const std::string& text, int32_t n, TPoint& point) {
  static constexpr TPoint Defaults[3] = {{0, 0}, {127, 127}, {255, 255}};
  if (n < 1 || n > 3) return;
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  const std::string t = text.substr(first, last - first);
  point = Defaults[n - 1];
  // Counting does not prove that each pair has its comma: "1,2,3 4 5,6" passes, yet its second
  // pair has none and falls back to the default below.
  if (std::count(t.begin(), t.end(), ',') != 3 || std::count(t.begin(), t.end(), ' ') != 2) return;
  std::string pairs[3];
  size_t start = 0;
  for (int k = 0; k < 3; ++k) {
    const size_t end = k < 2 ? t.find(' ', start) : t.size();
    pairs[k] = t.substr(start, end - start);
    start = end + 1;
  }
  const std::string& pair = pairs[n - 1];
  const size_t comma = pair.find(',');
  if (comma == std::string::npos) return;
  // Parsed into a temporary, so a pair with one good number does not leave the point half changed.
  TPoint p;
  // A pair that is not a number keeps the default: these texts come from
  // file names.
  if (!ParseDecimal(pair.substr(0, comma), p.X) || !ParseDecimal(pair.substr(comma + 1), p.Y)) return;
  point = p;
}
