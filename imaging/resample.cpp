/*
 * Scales 32-bit bitmaps by nearest pixel, bilinear or Lanczos-3 filtering, and turns them by
 * quarter circles. ResampleBitmap prepares both bitmaps, copies when the size is unchanged, and
 * otherwise lets the chosen method fill a separate bitmap that is moved to the target, so source
 * and target may be the same object. The Lanczos path computes the weights of both axes first,
 * filters source rows across into a ring of rows, then sums ring rows downwards. Its SSE2 and AVX2
 * kernels must stay bit for bit alike, so a change to one has to be made in the other.
 */
#include "imaging/resample.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/geometry.h"
#include "imaging/bitmap32_ops.h"

namespace {
// Read once at the start of each Lanczos call, so a change applies from the next call on. It has
// no lock.
bool GAvx2Allowed = true;

// Treats a row as whole 32-bit pixels, so the bitmap must already be pf32bit.
const uint32_t* Row32(const TBitmap32& b, int32_t y) {
  return reinterpret_cast<const uint32_t*>(b.ScanLine(y));
}
uint32_t* Row32(TBitmap32& b, int32_t y) { return reinterpret_cast<uint32_t*>(b.ScanLine(y)); }

// Tap table of one axis: output i reads Taps consecutive source positions
// from First[i] (before mirroring at the edges) with the weights
// Weight[i * Taps ..]. Each output's own contributors come in source order;
// positions the filter gives no weight, and the padding up to Taps, carry a
// zero weight, which leaves every sum exactly as the contributors alone make
// it. Outputs up to Padded (a multiple of 16) repeat the last output's taps.
struct TTapTable {
  // The widest span of any output, used for all of them so that the kernels can run a fixed number
  // of steps.
  int32_t Taps = 0;
  int32_t Padded = 0;
  // Counted before mirroring: Lo can be negative and Hi can lie beyond the last source pixel.
  int32_t Lo = 0, Hi = 0;  // positions any output reads
  std::vector<int32_t> First;
  std::vector<float> Weight;
  // The same weights by groups of eight outputs: tap k of output 8g + c at
  // (g * Taps + k) * 8 + c.
  std::vector<float> Grouped;
};

// With 10 source pixels, -2 becomes 2, 10 becomes 9 and 11 becomes 8: the left edge pixel is not
// repeated, the right one is. The clamp serves sources shorter than the filter's reach: with 2
// pixels, 5 folds to -2 and ends at 0.
int32_t MirrorIndex(int32_t j, int32_t srcLen) {
  if (j < 0) j = -j;
  else if (j >= srcLen) j = 2 * srcLen - 1 - j;
  return std::clamp(j, 0, srcLen - 1);
}

// Works out which source positions each output reads and with what weight. A dstLen of 1 with a
// longer source would make the scale 0 and divide by it; ResampleLanczos3 sends that case
// elsewhere before calling.
TTapTable MakeTapTable(int32_t dstLen, int32_t srcLen) {
  // Maps the first and last outputs onto the first and last source pixels: 9 pixels to 5 gives 4 /
  // 8 = 0.5, and output 4 is centred on 4 / 0.5 = 8.
  const float scale = srcLen == 1 ? float(dstLen) / float(srcLen) : float(dstLen - 1) / float(srcLen - 1);
  std::vector<int32_t> lo(static_cast<size_t>(dstLen)), hi(static_cast<size_t>(dstLen));
  for (int32_t i = 0; i < dstLen; ++i) {
    const double centre = double(float(i) / scale);
    // Shrinking widens the filter so that no source pixel is skipped. At scale 0.5 the radius is
    // 6, so output 1, centred on 2, reads -4 to 8, which is 13 taps.
    const float radius = scale >= 1 ? 3.0f : 3 / scale;
    lo[size_t(i)] = int32_t(std::floor(centre - double(radius)));
    hi[size_t(i)] = int32_t(std::ceil(centre + double(radius)));
  }
  TTapTable t;
  // Outputs differ in span when enlarging: a centre at 0 reads -3 to 3, seven positions, while one
  // at 0.5 reads -3 to 4, eight.
  for (int32_t i = 0; i < dstLen; ++i) t.Taps = std::max(t.Taps, hi[size_t(i)] - lo[size_t(i)] + 1);
  // Rounds up to a multiple of 16, the widest block a kernel writes: 17 outputs become 32.
  t.Padded = (dstLen + 15) & ~15;
  t.First.resize(size_t(t.Padded));
  t.Weight.assign(size_t(t.Padded) * size_t(t.Taps), 0.0f);
  for (int32_t i = 0; i < t.Padded; ++i) {
    // Padding outputs copy the last real one, so the kernels compute them from valid positions and
    // need no special tail.
    const int32_t o = std::min(i, dstLen - 1);
    const float centre = float(o) / scale;
    t.First[size_t(i)] = lo[size_t(o)];
    float* w = &t.Weight[size_t(i) * size_t(t.Taps)];
    for (int32_t j = lo[size_t(o)]; j <= hi[size_t(o)]; ++j) {
      if (scale >= 1) {
        // The steps between float and double decide the last bits of each weight; computing in one
        // type throughout could change output pixels.
        w[j - lo[size_t(o)]] = Lanczos3Weight(float(double(centre) - j));
      } else {
        const float f = 1 / scale;
        // Distances are divided by f and so is the weight, which keeps the sum near 1 over the
        // wider span. At scale 0.5, f is 2 and a pixel two away is weighed as if one away. The
        // weights are not normalised afterwards.
        w[j - lo[size_t(o)]] = float(double(Lanczos3Weight(float((double(centre) - j) / f))) / f);
      }
    }
  }
  // Puts the same tap of eight neighbouring outputs side by side, so a kernel moves eight floats
  // on per tap. With 7 taps, tap 2 of output 10 is at (1 * 7 + 2) * 8 + 2 = 74.
  t.Grouped.resize(t.Weight.size());
  for (int32_t i = 0; i < t.Padded; ++i)
    for (int32_t k = 0; k < t.Taps; ++k)
      t.Grouped[(size_t(i / 8) * size_t(t.Taps) + size_t(k)) * 8 + size_t(i % 8)] =
          t.Weight[size_t(i) * size_t(t.Taps) + size_t(k)];
  t.Lo = t.First[0];
  t.Hi = t.First[size_t(t.Padded) - 1] + t.Taps - 1;
  // The bounds take in the full Taps of each output, zero-weight padding included, because the
  // kernels load those positions too.
  for (int32_t f : t.First) {
    t.Lo = std::min(t.Lo, f);
    t.Hi = std::max(t.Hi, f + t.Taps - 1);
  }
  return t;
}

// Four Single sums -> four bytes: round half to even (the default MXCSR
// mode; out-of-range gives INT32_MIN like FastRound), then clamp to 0..255.
inline uint32_t PackSums(__m128 acc) {
  const __m128i i32 = _mm_cvtps_epi32(acc);
  // Two saturating packs do the clamping: -20 ends as 0 and 300 as 255. Only the low four bytes
  // are used.
  const __m128i i16 = _mm_packs_epi32(i32, i32);
  return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(i16, i16)));
}

// Widens the four bytes to floats in memory order, blue first, so PackSums can put them back in
// the same order.
inline __m128 PixelToFloats(uint32_t p) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i b = _mm_cvtsi32_si128(int(p));
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(b, zero), zero));
}

// Every pixel is written afterwards, so old contents need not be kept.
void PrepareDst(TBitmap32* dst, int32_t width, int32_t height) {
  // The target may be replaced or overwritten row by row, so the methods calling this need a
  // target that is not their source.
  if (dst->Width() != width || dst->Height() != height || dst->PixelFormat() != pf32bit)
    *dst = TBitmap32(width, height, pf32bit);
}
}  // namespace

float SincPi(float x) {
  // Sine over argument would be 0 / 0 here; the limit is 1.
  if (x == 0) return 1;
  const float a = float(3.14159265358979323846 * double(x));
  return float(std::sin(double(a)) / double(a));
}

// The weight is 1 at the centre, practically 0 at distances 1 and 2, and exactly 0 from 3 on, so a
// pixel lying right on a source position keeps its value.
float Lanczos3Weight(float x) {
  x = std::fabs(x);
  if (x >= 3) return 0;
  return float(double(SincPi(x)) * double(SincPi(float(double(x) / 3))));
}

// Works in fixed point with 15 fraction bits. An empty source returns true and leaves dst as it
// was.
bool ResampleBilinear(const TBitmap32& src, int32_t width, int32_t height, TBitmap32& dst) {
  const int32_t sw = src.Width(), sh = src.Height();
  if (sw < 1 || sh < 1) return true;
  width = std::max(width, 1);
  height = std::max(height, 1);
  PrepareDst(&dst, width, height);
  // Divides by width, not width - 1, so the last output stops short of the last source pixel: from
  // 5 pixels to 8 the step is 16384, half a pixel, and output 7 sits at 3.5.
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
      // Each pair of weights is split by subtraction, so the four add up to exactly 32768 whatever
      // the rounding. A flat area keeps its value and no channel can pass 255. With fx and fy at
      // 16384 each weight is 8192.
      const uint32_t w10 = (fx * gy) >> 15, w00 = gy - w10;
      const uint32_t w11 = (fx * fy) >> 15, w01 = fy - w11;
      const uint32_t p00 = r0[x0], p10 = r0[x1], p01 = r1[x0], p11 = r1[x1];
      uint32_t out = 0;
      // Alpha is blended like the colour bytes, without weighting them by it.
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
  // Steps have 10 fraction bits: from 100 columns to 40 the step is 2560, and output 3 takes
  // column 7680 >> 10 = 7.
  const int64_t stepX = FastTrunc(float(double(sw) / width * 1024));
  const int64_t stepY = FastTrunc(float(double(sh) / height * 1024));
  std::vector<int32_t> cols(static_cast<size_t>(width));
  // The columns are the same for all rows and are worked out once; the minimum keeps a step
  // rounded upwards from passing the last column.
  for (int32_t x = 0; x < width; ++x) cols[size_t(x)] = int32_t(std::min<int64_t>((x * stepX) >> 10, sw - 1));
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* s = Row32(src, int32_t(std::min<int64_t>((y * stepY) >> 10, sh - 1)));
    uint32_t* d = Row32(dst, y);
    for (int32_t x = 0; x < width; ++x) d[x] = s[cols[size_t(x)]];
  }
}

namespace {

// The two passes of Lanczos-3 streamed through a ring of horizontal results:
// source rows are filtered across in pairs (the pair's pixels interleaved,
// eight floats a position, so one 256-bit lane pair serves both rows) when a
// destination row first needs them, rounded to bytes as the work picture
// holds them and kept as floats; each destination row then sums its rows.
// Every sum adds its terms in source order, one multiply and one add each,
// in the MXCSR rounding: the AVX2 and the SSE2 kernels give the same bits.
struct TLanczosPlan {
  // Borrowed, so the source has to outlive the plan.
  const TBitmap32* Src = nullptr;
  int32_t Width = 0, Height = 0;
  TTapTable Cols, Rows;
  int32_t RowFloats = 0;             // Cols.Padded * 4
  int32_t Slots = 0;                 // ring rows (even)
  std::vector<float> Ring;           // Slots x RowFloats
  std::vector<int32_t> SlotRow;      // source row in each slot, -1 none
  std::vector<float> Pair;           // (Cols.Hi - Cols.Lo + 1) x 8
  std::vector<int32_t> SrcCol;       // mirrored source column of each position
  std::vector<uint32_t> Out;         // one destination row, Cols.Padded pixels
};

// Slots enough for the rows of any one destination row, rounded out to
// whole pairs, so that filling one never evicts another.
int32_t RingSlots(const TTapTable& rows, int32_t height, int32_t srcH) {
  int32_t span = 1;
  for (int32_t y = 0; y < height; ++y) {
    // Counts mirrored rows, since the ring is indexed by real source rows.
    int32_t lo = srcH, hi = -1;
    for (int32_t k = 0; k < rows.Taps; ++k) {
      const int32_t r = MirrorIndex(rows.First[size_t(y)] + k, srcH);
      lo = std::min(lo, r);
      hi = std::max(hi, r);
    }
    // Rows 3 to 8 widen to the pairs 2 to 9 and need 8 slots. Rows within such a span have
    // different remainders by Slots, so they never share a slot.
    span = std::max(span, (hi | 1) - (lo & ~1) + 1);
  }
  // An even count puts an even row in an even slot with its partner directly behind it, which the
  // pair filters rely on.
  return (span + 1) & ~1;
}

// Position k gets four floats of rowA followed by four of rowB. SrcCol already contains the
// mirroring, so the filter needs no edge tests.
void FillPair(TLanczosPlan& p, int32_t rowA, int32_t rowB) {
  const uint32_t* a = Row32(*p.Src, rowA);
  const uint32_t* b = Row32(*p.Src, rowB);
  float* q = p.Pair.data();
  const size_t n = p.SrcCol.size();
  for (size_t k = 0; k < n; ++k) {
    const int32_t c = p.SrcCol[k];
    _mm_storeu_ps(q + k * 8, PixelToFloats(a[c]));
    _mm_storeu_ps(q + k * 8 + 4, PixelToFloats(b[c]));
  }
}

// The rounded sums as the bytes they become, back as floats.
inline __m128 RoundedFloats(__m128 acc) { return PixelToFloats(PackSums(acc)); }

// Four outputs at a time, the pair's two rows in eight sums.
void FilterPairSse2(TLanczosPlan& p, float* outA, float* outB) {
  const TTapTable& t = p.Cols;
  const float* q = p.Pair.data();
  const size_t taps = size_t(t.Taps);
  for (int32_t i = 0; i < t.Padded; i += 4) {
    const int32_t* first = &t.First[size_t(i)];
    const float* s0 = q + size_t(first[0] - t.Lo) * 8;
    const float* s1 = q + size_t(first[1] - t.Lo) * 8;
    const float* s2 = q + size_t(first[2] - t.Lo) * 8;
    const float* s3 = q + size_t(first[3] - t.Lo) * 8;
    // Four outputs are half a group of eight, so i & 7 is 0 or 4. With 7 taps, output 12 starts at
    // 8 * 7 + 4 = 60, and w still moves on by eight per tap.
    const float* w = &t.Grouped[size_t(i & ~7) * taps + size_t(i & 7)];
    __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
    for (size_t k = 0, o = 0; k < taps; ++k, o += 8, w += 8) {
      const __m128 w0 = _mm_set1_ps(w[0]), w1 = _mm_set1_ps(w[1]);
      const __m128 w2 = _mm_set1_ps(w[2]), w3 = _mm_set1_ps(w[3]);
      // Multiply and add stay separate: a fused operation rounds once instead of twice and would
      // give other bits than the AVX2 kernel.
      a0 = _mm_add_ps(a0, _mm_mul_ps(w0, _mm_loadu_ps(s0 + o)));
      b0 = _mm_add_ps(b0, _mm_mul_ps(w0, _mm_loadu_ps(s0 + o + 4)));
      a1 = _mm_add_ps(a1, _mm_mul_ps(w1, _mm_loadu_ps(s1 + o)));
      b1 = _mm_add_ps(b1, _mm_mul_ps(w1, _mm_loadu_ps(s1 + o + 4)));
      a2 = _mm_add_ps(a2, _mm_mul_ps(w2, _mm_loadu_ps(s2 + o)));
      b2 = _mm_add_ps(b2, _mm_mul_ps(w2, _mm_loadu_ps(s2 + o + 4)));
      a3 = _mm_add_ps(a3, _mm_mul_ps(w3, _mm_loadu_ps(s3 + o)));
      b3 = _mm_add_ps(b3, _mm_mul_ps(w3, _mm_loadu_ps(s3 + o + 4)));
    }
    float* da = outA + size_t(i) * 4;
    float* db = outB + size_t(i) * 4;
    _mm_storeu_ps(da, RoundedFloats(a0));
    _mm_storeu_ps(da + 4, RoundedFloats(a1));
    _mm_storeu_ps(da + 8, RoundedFloats(a2));
    _mm_storeu_ps(da + 12, RoundedFloats(a3));
    _mm_storeu_ps(db, RoundedFloats(b0));
    _mm_storeu_ps(db + 4, RoundedFloats(b1));
    _mm_storeu_ps(db + 8, RoundedFloats(b2));
    _mm_storeu_ps(db + 12, RoundedFloats(b3));
  }
}

// Counts x in floats, so 32 are eight pixels. It writes whole blocks, padding included, which is
// why out has to hold Cols.Padded pixels.
void SumRowsSse2(const TLanczosPlan& p, const float* const* rows, const float* wt, uint32_t* out) {
  const int32_t taps = p.Rows.Taps;
  for (int32_t x = 0; x < p.RowFloats; x += 32) {
    __m128 acc[8];
    for (__m128& a : acc) a = _mm_setzero_ps();
    for (int32_t k = 0; k < taps; ++k) {
      const __m128 w = _mm_set1_ps(wt[k]);
      const float* r = rows[k] + x;
#pragma GCC unroll 8
      for (int c = 0; c < 8; ++c) acc[c] = _mm_add_ps(acc[c], _mm_mul_ps(w, _mm_loadu_ps(r + c * 4)));
    }
    for (int c = 0; c < 8; ++c) out[x / 4 + c] = PackSums(acc[c]);
  }
}

// The low half of the register takes the pixel of the first row, the high half that of the second,
// the same layout FillPair writes.
__attribute__((target("avx2"))) inline void PairFloatsAvx2(uint32_t a, uint32_t b, float* d) {
  const __m128i ab = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(a)), _mm_cvtsi32_si128(int(b)));
  _mm256_storeu_ps(d, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(ab)));
}

// Fills Pair with the same values as FillPair. Like the other avx2 functions it may run only after
// UseAvx2 has said yes, since the instructions fault on older processors.
__attribute__((target("avx2"))) void FillPairAvx2(TLanczosPlan& p, int32_t rowA, int32_t rowB) {
  const uint32_t* a = Row32(*p.Src, rowA);
  const uint32_t* b = Row32(*p.Src, rowB);
  float* q = p.Pair.data();
  const int32_t n = int32_t(p.SrcCol.size()), sw = p.Src->Width();
  // Positions k that are the source columns k + Lo in order run four at a time.
  const int32_t from = std::max(0, -p.Cols.Lo), to = std::min(n, sw - p.Cols.Lo);
  int32_t k = 0;
  // Positions left of the first column are mirrored, so they go one by one through SrcCol.
  for (; k < from; ++k) PairFloatsAvx2(a[p.SrcCol[size_t(k)]], b[p.SrcCol[size_t(k)]], q + size_t(k) * 8);
  // In the middle the mirrored column is simply k + Lo. With Lo = -3, 100 columns and 106
  // positions, k from 3 up to 102 qualifies, and a block starts only if all four pixels lie inside
  // the row.
  for (; k + 4 <= to; k += 4) {
    const int32_t c = k + p.Cols.Lo;
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + c));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + c));
    // Interleaving yields a0 b0 a1 b1 in lo and a2 b2 a3 b3 in hi, so each 8-byte half is one
    // position of the pair.
    const __m128i lo = _mm_unpacklo_epi32(va, vb), hi = _mm_unpackhi_epi32(va, vb);
    float* d = q + size_t(k) * 8;
    _mm256_storeu_ps(d, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(lo)));
    _mm256_storeu_ps(d + 8, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(lo, 8))));
    _mm256_storeu_ps(d + 16, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(hi)));
    _mm256_storeu_ps(d + 24, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(hi, 8))));
  }
  // Takes what is left of the middle and then the mirrored right edge.
  for (; k < n; ++k) PairFloatsAvx2(a[p.SrcCol[size_t(k)]], b[p.SrcCol[size_t(k)]], q + size_t(k) * 8);
}

__attribute__((target("avx2"))) inline void StoreRoundedPair(__m256 acc, float* outA, float* outB) {
  // Clamping in 32 bits gives the same bytes as the saturating packs of the SSE2 path; an
  // out-of-range sum converts to INT32_MIN and becomes 0 in both.
  const __m256i r = _mm256_min_epi32(_mm256_max_epi32(_mm256_cvtps_epi32(acc), _mm256_setzero_si256()),
                                     _mm256_set1_epi32(255));
  const __m256 f = _mm256_cvtepi32_ps(r);
  _mm_storeu_ps(outA, _mm256_castps256_ps128(f));
  _mm_storeu_ps(outB, _mm256_extractf128_ps(f, 1));
}

// Eight outputs at a time, eight sums in registers; each tap is one
// broadcast weight against the pair's two pixels at that position.
__attribute__((target("avx2"))) void FilterPairAvx2(TLanczosPlan& p, float* outA, float* outB) {
  const TTapTable& t = p.Cols;
  const float* q = p.Pair.data();
  const size_t taps = size_t(t.Taps);
  for (int32_t i = 0; i < t.Padded; i += 8) {
    const int32_t* first = &t.First[size_t(i)];
    const float* s0 = q + size_t(first[0] - t.Lo) * 8;
    const float* s1 = q + size_t(first[1] - t.Lo) * 8;
    const float* s2 = q + size_t(first[2] - t.Lo) * 8;
    const float* s3 = q + size_t(first[3] - t.Lo) * 8;
    const float* s4 = q + size_t(first[4] - t.Lo) * 8;
    const float* s5 = q + size_t(first[5] - t.Lo) * 8;
    const float* s6 = q + size_t(first[6] - t.Lo) * 8;
    const float* s7 = q + size_t(first[7] - t.Lo) * 8;
    const float* w = &t.Grouped[size_t(i) * taps];
    // Each sum carries row A in its low half and row B in its high half, and StoreRoundedPair
    // separates them.
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
    for (size_t k = 0, o = 0; k < taps; ++k, o += 8, w += 8) {
      a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_broadcast_ss(w + 0), _mm256_loadu_ps(s0 + o)));
      a1 = _mm256_add_ps(a1, _mm256_mul_ps(_mm256_broadcast_ss(w + 1), _mm256_loadu_ps(s1 + o)));
      a2 = _mm256_add_ps(a2, _mm256_mul_ps(_mm256_broadcast_ss(w + 2), _mm256_loadu_ps(s2 + o)));
      a3 = _mm256_add_ps(a3, _mm256_mul_ps(_mm256_broadcast_ss(w + 3), _mm256_loadu_ps(s3 + o)));
      a4 = _mm256_add_ps(a4, _mm256_mul_ps(_mm256_broadcast_ss(w + 4), _mm256_loadu_ps(s4 + o)));
      a5 = _mm256_add_ps(a5, _mm256_mul_ps(_mm256_broadcast_ss(w + 5), _mm256_loadu_ps(s5 + o)));
      a6 = _mm256_add_ps(a6, _mm256_mul_ps(_mm256_broadcast_ss(w + 6), _mm256_loadu_ps(s6 + o)));
      a7 = _mm256_add_ps(a7, _mm256_mul_ps(_mm256_broadcast_ss(w + 7), _mm256_loadu_ps(s7 + o)));
    }
    float* da = outA + size_t(i) * 4;
    float* db = outB + size_t(i) * 4;
    StoreRoundedPair(a0, da, db);
    StoreRoundedPair(a1, da + 4, db + 4);
    StoreRoundedPair(a2, da + 8, db + 8);
    StoreRoundedPair(a3, da + 12, db + 12);
    StoreRoundedPair(a4, da + 16, db + 16);
    StoreRoundedPair(a5, da + 20, db + 20);
    StoreRoundedPair(a6, da + 24, db + 24);
    StoreRoundedPair(a7, da + 28, db + 28);
  }
}

// Four sums of two pixels each -> the eight pixels in order: the packs work
// within 128-bit halves, the permutation restores the order.
__attribute__((target("avx2"))) inline void StoreEightPixels(__m256 a, __m256 b, __m256 c, __m256 d,
                                                              uint32_t* out) {
  const __m256i ab = _mm256_packs_epi32(_mm256_cvtps_epi32(a), _mm256_cvtps_epi32(b));
  const __m256i cd = _mm256_packs_epi32(_mm256_cvtps_epi32(c), _mm256_cvtps_epi32(d));
  // After the packs the pixels lie as 0 2 4 6 1 3 5 7; the index list picks them back into rising
  // order.
  const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(ab, cd),
                                                    _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
}

// Sixteen pixels at a time, eight sums in registers, one broadcast weight a row.
__attribute__((target("avx2"))) void SumRowsAvx2(const TLanczosPlan& p, const float* const* rows,
                                                 const float* wt, uint32_t* out) {
  const int32_t taps = p.Rows.Taps;
  // A step of 64 floats is sixteen pixels, the reason Padded is a multiple of 16.
  for (int32_t x = 0; x < p.RowFloats; x += 64) {
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
    for (int32_t k = 0; k < taps; ++k) {
      const __m256 w = _mm256_broadcast_ss(wt + k);
      const float* r = rows[k] + x;
      a0 = _mm256_add_ps(a0, _mm256_mul_ps(w, _mm256_loadu_ps(r)));
      a1 = _mm256_add_ps(a1, _mm256_mul_ps(w, _mm256_loadu_ps(r + 8)));
      a2 = _mm256_add_ps(a2, _mm256_mul_ps(w, _mm256_loadu_ps(r + 16)));
      a3 = _mm256_add_ps(a3, _mm256_mul_ps(w, _mm256_loadu_ps(r + 24)));
      a4 = _mm256_add_ps(a4, _mm256_mul_ps(w, _mm256_loadu_ps(r + 32)));
      a5 = _mm256_add_ps(a5, _mm256_mul_ps(w, _mm256_loadu_ps(r + 40)));
      a6 = _mm256_add_ps(a6, _mm256_mul_ps(w, _mm256_loadu_ps(r + 48)));
      a7 = _mm256_add_ps(a7, _mm256_mul_ps(w, _mm256_loadu_ps(r + 56)));
    }
    StoreEightPixels(a0, a1, a2, a3, out + x / 4);
    StoreEightPixels(a4, a5, a6, a7, out + x / 4 + 8);
  }
}

bool UseAvx2() {
  // The processor is asked once and the answer kept, while the switch is looked at on every call.
  static const bool has = __builtin_cpu_supports("avx2");
  return has && GAvx2Allowed;
}

}  // namespace

// Returns the former setting so that a caller can restore it afterwards.
bool SetResampleAvx2(bool allowed) {
  const bool was = GAvx2Allowed;
  GAvx2Allowed = allowed;
  return was;
}

bool ResampleLanczos3(const TBitmap32& src, int32_t width, int32_t height, TBitmap32& dst) {
  const int32_t sw = src.Width(), sh = src.Height();
  if (sw < 1 || sh < 1) return false;
  width = std::max(width, 1);
  height = std::max(height, 1);
  // Shrinking an axis to one pixel has no usable Lanczos scale, so both axes then go through the
  // bilinear method.
  if ((width == 1 && sw > 1) || (height == 1 && sh > 1)) return ResampleBilinear(src, width, height, dst);

  const bool avx2 = UseAvx2();
  TLanczosPlan p;
  p.Src = &src;
  p.Width = width;
  p.Height = height;
  p.Cols = MakeTapTable(width, sw);
  p.Rows = MakeTapTable(height, sh);
  p.RowFloats = p.Cols.Padded * 4;
  p.Slots = RingSlots(p.Rows, height, sh);
  p.Ring.assign(size_t(p.Slots) * size_t(p.RowFloats), 0.0f);
  p.SlotRow.assign(size_t(p.Slots), -1);
  p.SrcCol.resize(size_t(p.Cols.Hi - p.Cols.Lo + 1));
  // Mirroring is settled once per position here rather than for each row.
  for (size_t k = 0; k < p.SrcCol.size(); ++k) p.SrcCol[k] = MirrorIndex(p.Cols.Lo + int32_t(k), sw);
  p.Pair.resize(p.SrcCol.size() * 8);
  p.Out.resize(size_t(p.Cols.Padded));

  auto slotOf = [&](int32_t row) { return row % p.Slots; };
  auto ringRow = [&](int32_t slot) { return p.Ring.data() + size_t(slot) * size_t(p.RowFloats); };
  auto ensure = [&](int32_t row) {
    // The slot remembers which source row it holds, so a row shared by neighbouring outputs is
    // filtered only once while it stays in the ring.
    if (p.SlotRow[size_t(slotOf(row))] == row) return;
    // Rows load in pairs from an even one: asking for row 7 filters 6 and 7.
    const int32_t a = row & ~1, b = std::min(a + 1, sh - 1);
    float* outA = ringRow(slotOf(a));
    // A last row without a partner fills the pair's second slot with itself.
    float* outB = ringRow(slotOf(a) + 1);
    if (avx2) {
      FillPairAvx2(p, a, b);
      FilterPairAvx2(p, outA, outB);
    } else {
      FillPair(p, a, b);
      FilterPairSse2(p, outA, outB);
    }
    p.SlotRow[size_t(slotOf(a))] = a;
    // A missing partner is marked -1, so the duplicate in that slot is never taken for a real row.
    p.SlotRow[size_t(slotOf(a) + 1)] = a + 1 < sh ? a + 1 : -1;
  };

  PrepareDst(&dst, width, height);
  std::vector<const float*> rows(size_t(p.Rows.Taps));
  for (int32_t y = 0; y < height; ++y) {
    // All rows for this output are brought in before their addresses are used; RingSlots made the
    // ring large enough that a later one does not displace an earlier one.
    for (int32_t k = 0; k < p.Rows.Taps; ++k) ensure(MirrorIndex(p.Rows.First[size_t(y)] + k, sh));
    for (int32_t k = 0; k < p.Rows.Taps; ++k)
      rows[size_t(k)] = ringRow(slotOf(MirrorIndex(p.Rows.First[size_t(y)] + k, sh)));
    const float* wt = &p.Rows.Weight[size_t(y) * size_t(p.Rows.Taps)];
    if (avx2) SumRowsAvx2(p, rows.data(), wt, p.Out.data());
    else SumRowsSse2(p, rows.data(), wt, p.Out.data());
    // Out also contains the padding pixels, so only the real width is copied.
    std::memcpy(Row32(dst, y), p.Out.data(), size_t(width) * 4);
  }
  return true;
}

// Null pointers are ignored and sides below 1 become 1. Both bitmaps are turned into 32-bit form,
// the source included, even if no scaling follows.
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
  // Comes after the equal-size copy, so an unknown kind still copies when no scaling is needed,
  // and otherwise leaves the target's picture alone.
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

// The longer side becomes size and the other follows in proportion: 400 by 300 with size 100 gives
// 100 by 75. A rounded side of 0 is raised to 1 by ResampleBitmap.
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
  // Halves round to the even width in the default mode. The result is clamped while still a
  // double, because converting a value beyond the int range is undefined.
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
  // Quarter turns swap the sides and a half turn keeps them. Writing to a separate bitmap lets src
  // and dst be the same, as RotateBitmap needs.
  TBitmap32 out(turns == 2 ? w : h, turns == 2 ? h : w, pf32bit);
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* s = Row32(*src, y);
    switch (turns) {
      case 1:
        // The top source row becomes the right-hand column, a clockwise turn: in a 3 by 2 picture
        // the pixel at 0, 0 goes to row 0, column 1.
        for (int32_t x = 0; x < w; ++x) Row32(out, x)[h - 1 - y] = s[x];
        break;
      case 2: {
        uint32_t* d = Row32(out, h - 1 - y);
        for (int32_t x = 0; x < w; ++x) d[w - 1 - x] = s[x];
        break;
      }
      default:
        // Three turns are one anticlockwise turn: the top row becomes the left column, read from
        // the bottom up.
        for (int32_t x = 0; x < w; ++x) Row32(out, w - 1 - x)[y] = s[x];
        break;
    }
  }
  *dst = std::move(out);
}

// Turns above 3 are ignored by QuarterTurnCopy, so the bitmap then stays as it is.
void RotateBitmap(TBitmap32* bmp, uint8_t turns) {
  if (!bmp || bmp->Empty() || turns == 0) return;
  QuarterTurnCopy(bmp, bmp, turns);
}
