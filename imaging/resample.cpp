#include "imaging/resample.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/geometry.h"
#include "imaging/bitmap32_ops.h"

namespace {
const uint32_t* Row32(const TBitmap32& b, int32_t y) {
  return reinterpret_cast<const uint32_t*>(b.ScanLine(y));
}
uint32_t* Row32(TBitmap32& b, int32_t y) { return reinterpret_cast<uint32_t*>(b.ScanLine(y)); }

// Contributor lists of one axis: for destination index i the entries
// Start[i] .. Start[i + 1] - 1 of Index and Weight.
struct TContributors {
  std::vector<int32_t> Start;
  std::vector<int32_t> Index;
  std::vector<float> Weight;
};

TContributors MakeContributors(int32_t dstLen, int32_t srcLen) {
  TContributors c;
  c.Start.reserve(size_t(dstLen) + 1);
  const float scale = srcLen == 1 ? float(dstLen) / float(srcLen) : float(dstLen - 1) / float(srcLen - 1);
  auto mirror = [srcLen](int32_t j) {
    if (j < 0) j = -j;
    else if (j >= srcLen) j = 2 * srcLen - 1 - j;
    return std::clamp(j, 0, srcLen - 1);
  };
  for (int32_t i = 0; i < dstLen; ++i) {
    c.Start.push_back(int32_t(c.Index.size()));
    const float centre = float(i) / scale;
    if (scale >= 1) {
      const int32_t lo = int32_t(std::floor(double(centre) - 3)), hi = int32_t(std::ceil(double(centre) + 3));
      for (int32_t j = lo; j <= hi; ++j) {
        const float w = Lanczos3Weight(float(double(centre) - j));
        if (w == 0) continue;
        c.Index.push_back(mirror(j));
        c.Weight.push_back(w);
      }
    } else {
      const float radius = 3 / scale, f = 1 / scale;
      const int32_t lo = int32_t(std::floor(double(centre) - radius));
      const int32_t hi = int32_t(std::ceil(double(centre) + radius));
      for (int32_t j = lo; j <= hi; ++j) {
        const float w = float(double(Lanczos3Weight(float((double(centre) - j) / f))) / f);
        if (w == 0) continue;
        c.Index.push_back(mirror(j));
        c.Weight.push_back(w);
      }
    }
  }
  c.Start.push_back(int32_t(c.Index.size()));
  return c;
}

// Four Single sums -> four bytes: round half to even (the default MXCSR
// mode; out-of-range gives INT32_MIN like FastRound), then clamp to 0..255.
inline uint32_t PackSums(__m128 acc) {
  const __m128i i32 = _mm_cvtps_epi32(acc);
  const __m128i i16 = _mm_packs_epi32(i32, i32);
  return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(i16, i16)));
}

inline __m128 PixelToFloats(uint32_t p) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i b = _mm_cvtsi32_si128(int(p));
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(b, zero), zero));
}

// Every pixel is written afterwards, so old contents need not be kept.
void PrepareDst(TBitmap32* dst, int32_t width, int32_t height) {
  if (dst->Width() != width || dst->Height() != height || dst->PixelFormat() != pf32bit)
    *dst = TBitmap32(width, height, pf32bit);
}
}  // namespace

float SincPi(float x) {
  if (x == 0) return 1;
  const float a = float(3.14159265358979323846 * double(x));
  return float(std::sin(double(a)) / double(a));
}

float Lanczos3Weight(float x) {
  x = std::fabs(x);
  if (x >= 3) return 0;
  return float(double(SincPi(x)) * double(SincPi(float(double(x) / 3))));
}

bool ResampleBilinear(const TBitmap32& src, int32_t width, int32_t height, TBitmap32& dst) {
  const int32_t sw = src.Width(), sh = src.Height();
  if (sw < 1 || sh < 1) return true;
  width = std::max(width, 1);
  height = std::max(height, 1);
  PrepareDst(&dst, width, height);
  const int64_t xstep = (int64_t(sw - 1) * 32768) / width;
  const int64_t ystep = (int64_t(sh - 1) * 32768) / height;
  int64_t sy = 0;
  for (int32_t y = 0; y < height; ++y, sy += ystep) {
    const int32_t y0 = int32_t(sy >> 15);
    const uint32_t fy = uint32_t(sy & 32767), gy = 32768 - fy;
    const uint32_t* r0 = Row32(src, y0);
    const uint32_t* r1 = Row32(src, std::min(y0 + 1, sh - 1));
    uint32_t* d = Row32(dst, y);
    int64_t sx = 0;
    for (int32_t x = 0; x < width; ++x, sx += xstep) {
      const int32_t x0 = int32_t(sx >> 15);
      const int32_t x1 = std::min(x0 + 1, sw - 1);
      const uint32_t fx = uint32_t(sx & 32767);
      const uint32_t w10 = (fx * gy) >> 15, w00 = gy - w10;
      const uint32_t w11 = (fx * fy) >> 15, w01 = fy - w11;
      const uint32_t p00 = r0[x0], p10 = r0[x1], p01 = r1[x0], p11 = r1[x1];
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t v = (w00 * ((p00 >> shift) & 0xFF) + w10 * ((p10 >> shift) & 0xFF) +
                            w01 * ((p01 >> shift) & 0xFF) + w11 * ((p11 >> shift) & 0xFF)) >> 15;
        out |= v << shift;
      }
      d[x] = out;
    }
  }
  return true;
}

void ResamplePoint(const TBitmap32& src, int32_t width, int32_t height, TBitmap32& dst) {
  const int32_t sw = src.Width(), sh = src.Height();
  if (sw < 1 || sh < 1) return;
  width = std::max(width, 1);
  height = std::max(height, 1);
  PrepareDst(&dst, width, height);
  const int64_t stepX = FastTrunc(float(double(sw) / width * 1024));
  const int64_t stepY = FastTrunc(float(double(sh) / height * 1024));
  std::vector<int32_t> cols(static_cast<size_t>(width));
  for (int32_t x = 0; x < width; ++x) cols[size_t(x)] = int32_t(std::min<int64_t>((x * stepX) >> 10, sw - 1));
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* s = Row32(src, int32_t(std::min<int64_t>((y * stepY) >> 10, sh - 1)));
    uint32_t* d = Row32(dst, y);
    for (int32_t x = 0; x < width; ++x) d[x] = s[cols[size_t(x)]];
  }
}

bool ResampleLanczos3(const TBitmap32& src, int32_t width, int32_t height, TBitmap32& dst) {
  const int32_t sw = src.Width(), sh = src.Height();
  if (sw < 1 || sh < 1) return false;
  width = std::max(width, 1);
  height = std::max(height, 1);
  if ((width == 1 && sw > 1) || (height == 1 && sh > 1)) return ResampleBilinear(src, width, height, dst);

  const TContributors cols = MakeContributors(width, sw);
  TBitmap32 work(width, sh, pf32bit);
  std::vector<float> rowF(size_t(sw) * 4);
  for (int32_t y = 0; y < sh; ++y) {
    const uint32_t* s = Row32(src, y);
    for (int32_t x = 0; x < sw; ++x) _mm_storeu_ps(&rowF[size_t(x) * 4], PixelToFloats(s[x]));
    uint32_t* w = Row32(work, y);
    const float* rf = rowF.data();
    const int32_t* idx = cols.Index.data();
    const float* wt = cols.Weight.data();
    auto tap = [&](__m128 acc, int32_t k) {
      return _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(wt[k]), _mm_loadu_ps(rf + size_t(idx[k]) * 4)));
    };
    int32_t i = 0;
    // Four columns at a time keep four independent sum chains in flight;
    // each column still adds its contributors in list order.
    for (; i + 4 <= width; i += 4) {
      const int32_t* st = &cols.Start[size_t(i)];
      const int32_t common = std::min({st[1] - st[0], st[2] - st[1], st[3] - st[2], st[4] - st[3]});
      __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
      for (int32_t k = 0; k < common; ++k) {
        a0 = tap(a0, st[0] + k);
        a1 = tap(a1, st[1] + k);
        a2 = tap(a2, st[2] + k);
        a3 = tap(a3, st[3] + k);
      }
      for (int32_t k = st[0] + common; k < st[1]; ++k) a0 = tap(a0, k);
      for (int32_t k = st[1] + common; k < st[2]; ++k) a1 = tap(a1, k);
      for (int32_t k = st[2] + common; k < st[3]; ++k) a2 = tap(a2, k);
      for (int32_t k = st[3] + common; k < st[4]; ++k) a3 = tap(a3, k);
      w[i] = PackSums(a0);
      w[i + 1] = PackSums(a1);
      w[i + 2] = PackSums(a2);
      w[i + 3] = PackSums(a3);
    }
    for (; i < width; ++i) {
      __m128 acc = _mm_setzero_ps();
      for (int32_t k = cols.Start[size_t(i)], e = cols.Start[size_t(i) + 1]; k < e; ++k) acc = tap(acc, k);
      w[i] = PackSums(acc);
    }
  }

  const TContributors rows = MakeContributors(height, sh);
  PrepareDst(&dst, width, height);
  std::vector<float> acc(size_t(width) * 4);
  const __m128i zero = _mm_setzero_si128();
  for (int32_t y = 0; y < height; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (int32_t k = rows.Start[size_t(y)], e = rows.Start[size_t(y) + 1]; k < e; ++k) {
      const __m128 wk = _mm_set1_ps(rows.Weight[size_t(k)]);
      const uint8_t* s = work.ScanLine(rows.Index[size_t(k)]);
      float* a = acc.data();
      int32_t x = 0;
      // Four pixels (sixteen bytes) at a time; the sums per byte keep the
      // contributor order, so the result equals the per-pixel loop.
      for (; x + 4 <= width; x += 4) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + size_t(x) * 4));
        const __m128i lo = _mm_unpacklo_epi8(px, zero), hi = _mm_unpackhi_epi8(px, zero);
        const __m128 f0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero));
        const __m128 f1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero));
        const __m128 f2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero));
        const __m128 f3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero));
        float* ax = a + size_t(x) * 4;
        _mm_storeu_ps(ax, _mm_add_ps(_mm_loadu_ps(ax), _mm_mul_ps(wk, f0)));
        _mm_storeu_ps(ax + 4, _mm_add_ps(_mm_loadu_ps(ax + 4), _mm_mul_ps(wk, f1)));
        _mm_storeu_ps(ax + 8, _mm_add_ps(_mm_loadu_ps(ax + 8), _mm_mul_ps(wk, f2)));
        _mm_storeu_ps(ax + 12, _mm_add_ps(_mm_loadu_ps(ax + 12), _mm_mul_ps(wk, f3)));
      }
      for (; x < width; ++x) {
        uint32_t p;
        __builtin_memcpy(&p, s + size_t(x) * 4, 4);
        float* ax = a + size_t(x) * 4;
        _mm_storeu_ps(ax, _mm_add_ps(_mm_loadu_ps(ax), _mm_mul_ps(wk, PixelToFloats(p))));
      }
    }
    uint32_t* d = Row32(dst, y);
    for (int32_t x = 0; x < width; ++x) d[x] = PackSums(_mm_loadu_ps(&acc[size_t(x) * 4]));
  }
  return true;
}

void ResampleBitmap(TBitmap32* src, TBitmap32* dst, int32_t width, int32_t height, uint8_t kind) {
  if (!src || !dst) return;
  width = std::max(width, 1);
  height = std::max(height, 1);
  ForceBitmap32(src);
  ForceBitmap32(dst);
  if (width == src->Width() && height == src->Height()) {
    if (dst != src) dst->Assign(*src);
    return;
  }
  if (kind > rkLanczos3 || src->Empty()) return;
  TBitmap32 out;
  if (dst != src) out = std::move(*dst);  // reuse its memory when the size fits
  switch (kind) {
    case rkBilinear: ResampleBilinear(*src, width, height, out); break;
    case rkPoint: ResamplePoint(*src, width, height, out); break;
    default: ResampleLanczos3(*src, width, height, out); break;
  }
  *dst = std::move(out);
}

void ResampleBitmapFit(TBitmap32* src, TBitmap32* dst, int32_t size, uint8_t kind) {
  if (!src || !dst || src->Empty()) return;
  const int64_t sw = src->Width(), sh = src->Height();
  if (sh > sw)
    ResampleBitmap(src, dst, FastRound(float(double(sw * size) / double(sh))), size, kind);
  else
    ResampleBitmap(src, dst, size, FastRound(float(double(sh * size) / double(sw))), kind);
}

void ResampleToHeight(TBitmap32* src, TBitmap32* dst, int32_t height) {
  if (!src || !dst || src->Empty()) return;
  if (height == src->Height()) {
    if (dst != src) dst->Assign(*src);
    return;
  }
  const double w = std::nearbyint(double(src->Width()) / double(src->Height()) * double(height));
  ResampleBitmap(src, dst, int32_t(std::clamp(w, 1.0, 2147483647.0)), height, rkBilinear);
}

void QuarterTurnCopy(TBitmap32* src, TBitmap32* dst, uint8_t turns) {
  if (!src || !dst || src->Empty() || turns > 3) return;
  ForceBitmap32(src);
  if (turns == 0) {
    if (dst != src) dst->Assign(*src);
    return;
  }
  const int32_t w = src->Width(), h = src->Height();
  TBitmap32 out(turns == 2 ? w : h, turns == 2 ? h : w, pf32bit);
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* s = Row32(*src, y);
    switch (turns) {
      case 1:
        for (int32_t x = 0; x < w; ++x) Row32(out, x)[h - 1 - y] = s[x];
        break;
      case 2: {
        uint32_t* d = Row32(out, h - 1 - y);
        for (int32_t x = 0; x < w; ++x) d[w - 1 - x] = s[x];
        break;
      }
      default:
        for (int32_t x = 0; x < w; ++x) Row32(out, w - 1 - x)[y] = s[x];
        break;
    }
  }
  *dst = std::move(out);
}

void RotateBitmap(TBitmap32* bmp, uint8_t turns) {
  if (!bmp || bmp->Empty() || turns == 0) return;
  QuarterTurnCopy(bmp, bmp, turns);
}
