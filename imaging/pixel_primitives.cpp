/*
 * Fills, copies and blends runs of 32-bit pixels, with alpha in the top byte. The line blends work
 * in stages that share one index: AVX2 takes groups of eight if the processor has it and the
 * switch allows it, SSE2 takes groups of four, and a scalar loop finishes the rest. Each stage
 * must give the same bytes as the scalar formula, or a pixel's result would depend on its position
 * in the run. A change to rounding, bias or a weight therefore has to be made in all the stages at
 * once. The only state that can change is the AVX2 switch.
 */
#include "imaging/pixel_primitives.h"

#include <atomic>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {
// i * j / 255 never ends in exactly .5 (2ij = 255 * odd has no integer
// solution), so plain rounding equals rounding half to even.
constexpr std::array<std::array<uint8_t, 256>, 256> MakeMulTable() {
  // (2ij + 255) / 510 is ij / 255 + 1/2 rounded down, in integers only. With i = 1, j = 127 gives
  // 509 / 510 = 0 and j = 128 gives 511 / 510 = 1; 255 x 255 gives 255.
  std::array<std::array<uint8_t, 256>, 256> t{};
  for (int j = 0; j < 256; ++j)
    for (int i = 0; i < 256; ++i) t[j][i] = static_cast<uint8_t>((2 * i * j + 255) / 510);
  return t;
}

constexpr std::array<uint32_t, 256> MakeGreyTable() {
  std::array<uint32_t, 256> t{};
  // The multiplication copies the byte into all four places; as i is below 256 nothing carries, so
  // 0x80 becomes 0x80808080.
  for (uint32_t i = 0; i < 256; ++i) t[i] = i * 0x01010101u;
  return t;
}

constexpr std::array<TAlphaWeights, 256> MakeAlphaTable() {
  std::array<TAlphaWeights, 256> t{};
  for (int i = 0; i < 256; ++i) {
    const auto w = static_cast<uint16_t>(i);
    t[i] = TAlphaWeights{{w, w, w, w}};
  }
  return t;
}
}  // namespace

// constexpr alone would make these tables local to this unit; the extern declarations in the
// header, seen first, give them external linkage.
constexpr std::array<std::array<uint8_t, 256>, 256> MulTable = MakeMulTable();
constexpr std::array<uint32_t, 256> GreyTable = MakeGreyTable();
constexpr std::array<TAlphaWeights, 256> AlphaTable = MakeAlphaTable();
// Refers to the table entry and makes no copy: four words of 128, which is one half in the blend's
// 1/256 units.
const TAlphaWeights& BlendBias = AlphaTable[128];

void FillPixels32(uint32_t* dst, int32_t count, uint32_t value) {
  for (int32_t i = 0; i < count; ++i) dst[i] = value;
}

void MovePixels32(const uint32_t* src, uint32_t* dst, int32_t count) {
  // A negative count would become a huge size_t in the call below. Using memmove lets the two runs
  // overlap.
  if (count < 1 || src == dst) return;
  std::memmove(dst, src, static_cast<size_t>(count) * 4);
}

void SetAlphaPixels32(uint32_t* dst, uint8_t alpha, int32_t count) {
  const uint32_t a = uint32_t(alpha) << 24;
  int32_t i = 0;
#if defined(__SSE2__)
  // Sixteen pixels (a cache line) at a time, stored only when one of them
  // changes: the lines of a picture that has the alpha already stay clean
  // and need not be written back.
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF), av = _mm_set1_epi32(int32_t(a));
  for (; i + 16 <= count; i += 16) {
    __m128i* at = reinterpret_cast<__m128i*>(dst + i);
    // same starts as all ones and is ANDed with each comparison, so it stays full only if all
    // sixteen pixels already have the wanted alpha.
    __m128i v[4], same = _mm_set1_epi32(-1);
    for (int k = 0; k < 4; ++k) {
      const __m128i p = _mm_loadu_si128(at + k);
      v[k] = _mm_or_si128(_mm_and_si128(p, colour), av);
      same = _mm_and_si128(same, _mm_cmpeq_epi32(p, v[k]));
    }
    if (_mm_movemask_epi8(same) != 0xFFFF)
      for (int k = 0; k < 4; ++k) _mm_storeu_si128(at + k, v[k]);
  }
#endif
  // Handles the last 15 pixels at most, or the whole run without SSE2, and stores whether or not
  // the alpha changes.
  for (; i < count; ++i) dst[i] = (dst[i] & 0x00FFFFFFu) | a;
}

void MixColorPixels32(uint32_t* dst, uint32_t color, int32_t count) {
  // The colour's own top byte is dropped, so it can affect neither the mean nor the pixel's alpha.
  const uint32_t c = color & 0x00FFFFFFu;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t p = dst[i];
    // Per-byte mean without carries between bytes: (x & y) + ((x ^ y) >> 1).
    const uint32_t rgb = p & 0x00FFFFFFu;
    // The shift moves the low bit of each byte into the top of the byte below, and the 0x7F mask
    // removes it. For bytes 3 and 6: 3 & 6 = 2, (3 ^ 6) >> 1 = 2, sum 4, which is 9 / 2 rounded
    // down.
    const uint32_t mean = (rgb & c) + (((rgb ^ c) >> 1) & 0x007F7F7Fu);
    dst[i] = (p & 0xFF000000u) | mean;
  }
}

#if defined(__SSE2__)
namespace {
// Four pixels at once: every byte (S * A + D * (256 - A) + 128) shr 8 with
// A given per pixel in the low byte of its 32 bits, exactly as BlendPixels
// (the sums stay below 65536, so 16-bit lanes carry nothing over).
inline __m128i Blend4(__m128i s, __m128i d, __m128i a32) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256), half = _mm_set1_epi16(128);
  // Copies each weight into the upper half of its 32 bits; the unpacks then double that, giving
  // four equal words per pixel. aLo serves pixels 0 and 1 and aHi pixels 2 and 3, matching the
  // byte unpacks of s and d.
  const __m128i a16 = _mm_or_si128(a32, _mm_slli_epi32(a32, 16));
  const __m128i aLo = _mm_unpacklo_epi32(a16, a16), aHi = _mm_unpackhi_epi32(a16, a16);
  auto half4 = [&](__m128i sw, __m128i dw, __m128i aw) {
    // The weights add up to 256, so the largest sum with the bias is 255 * 256 + 128 = 65408. For
    // S = 200, D = 100, A = 128 it is 25600 + 12800 + 128 = 38528, and the shift gives 150.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(sw, aw), _mm_mullo_epi16(dw, _mm_sub_epi16(full, aw)));
    return _mm_srli_epi16(_mm_add_epi16(t, half), 8);
  };
  const __m128i lo = half4(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), aLo);
  const __m128i hi = half4(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), aHi);
  // Every word is at most 255 after the shift, so the saturating pack changes no value.
  return _mm_packus_epi16(lo, hi);
}
}  // namespace
#endif

#if defined(__SSE2__)
namespace {
// Relaxed access is enough because both paths give the same bits: a thread that sees a change late
// still blends correctly.
std::atomic<bool> GBlendAvx2{true};

bool UseAvx2() {
  // The processor is asked once, on the first call; the switch is read each time, so SetBlendAvx2
  // takes effect from the next line blended.
  static const bool has = __builtin_cpu_supports("avx2");
  return has && GBlendAvx2.load(std::memory_order_relaxed);
}

// The target attribute lets this function use AVX2 even when the rest of the unit is built without
// it. Such functions may run only after UseAvx2 has returned true, as the processor would
// otherwise fault on the instructions.
__attribute__((target("avx2"))) inline __m256i BlendHalf8(__m256i sw, __m256i dw, __m256i aw) {
  const __m256i full = _mm256_set1_epi16(256), half = _mm256_set1_epi16(128);
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(sw, aw), _mm256_mullo_epi16(dw, _mm256_sub_epi16(full, aw)));
  return _mm256_srli_epi16(_mm256_add_epi16(t, half), 8);
}

// Blend4 on eight pixels: the same per-byte arithmetic, lane by lane (the
// unpacks and the pack stay within each 128-bit half, so pixel order holds).
__attribute__((target("avx2"))) inline __m256i Blend8(__m256i s, __m256i d, __m256i a32) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i a16 = _mm256_or_si256(a32, _mm256_slli_epi32(a32, 16));
  const __m256i aLo = _mm256_unpacklo_epi32(a16, a16), aHi = _mm256_unpackhi_epi32(a16, a16);
  const __m256i lo = BlendHalf8(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), aLo);
  const __m256i hi = BlendHalf8(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), aHi);
  return _mm256_packus_epi16(lo, hi);
}

// Eight pixels at a time; returns how many it did (a multiple of 8).
__attribute__((target("avx2"))) int32_t BlendOwnAlphaAvx2(const uint32_t* src, uint32_t* dst, int32_t count) {
  int32_t i = 0;
  const __m256i opaque = _mm256_set1_epi32(255);
  for (; i + 8 <= count; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i a = _mm256_srli_epi32(s, 24);
    const __m256i keep = _mm256_cmpeq_epi32(a, opaque);
    const int keepMask = _mm256_movemask_epi8(keep);
    // All 32 mask bits set means eight opaque pixels, which are copied without reading dst.
    if (keepMask == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s);
      continue;
    }
    if (keepMask == 0 && _mm256_testz_si256(a, a)) continue;  // all transparent: D stays
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    // Opaque pixels take S unchanged, since weight 255 would turn 255 over 0 into 254. Pixels with
    // alpha 0 come out of the blend as D, because (D * 256 + 128) >> 8 is D.
    const __m256i r = _mm256_blendv_epi8(Blend8(s, d, a), s, keep);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), r);
  }
  return i;
}

__attribute__((target("avx2"))) int32_t BlendMasterAlphaAvx2(const uint32_t* src, uint32_t* dst, int32_t count,
                                                             uint8_t master) {
  int32_t i = 0;
  // With 1 added, master 255 multiplies by 256 and leaves the source alpha unchanged after the
  // shift. The largest product, 256 * 255 = 65280, fits the 16-bit multiply. Master 127 with alpha
  // 200 gives 25600 >> 8 = 100.
  const __m256i m = _mm256_set1_epi32(int32_t(master) + 1);
  for (; i + 8 <= count; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i a = _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_srli_epi32(s, 24), m), 8);
    if (_mm256_testz_si256(a, a)) continue;  // weight 0 everywhere: D stays
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    // There is no copy for opaque pixels here: weight 255 goes through the blend, as it does in
    // BlendPixelMasterAlpha.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), Blend8(s, d, a));
  }
  return i;
}

__attribute__((target("avx2"))) int32_t BlendMasterAlphaWhereAvx2(const uint32_t* src, uint32_t* dst,
                                                                  int32_t count, uint8_t master, uint8_t minAlpha) {
  int32_t i = 0;
  // The comparison used below is a strict "greater than", so the limit is lowered by one to mean
  // "at least". A minAlpha of 0 gives -1, which every alpha exceeds.
  const __m256i m = _mm256_set1_epi32(int32_t(master) + 1), below = _mm256_set1_epi32(int32_t(minAlpha) - 1);
  for (; i + 8 <= count; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i a = _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_srli_epi32(s, 24), m), 8);
    if (_mm256_testz_si256(a, a)) continue;
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    // Tests the alpha dst had before this blend, as the scalar loop does; the blend itself changes
    // that byte.
    const __m256i take = _mm256_cmpgt_epi32(_mm256_srli_epi32(d, 24), below);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_blendv_epi8(d, Blend8(s, d, a), take));
  }
  return i;
}
}  // namespace
#endif

bool SetBlendAvx2(bool allowed) {
#if defined(__SSE2__)
  // exchange sets the new value and returns the old one in a single step, so a caller can put the
  // setting back afterwards.
  return GBlendAvx2.exchange(allowed);
#else
  (void)allowed;
  // Without SSE2 there is no vector path to switch, so the request has no effect.
  return false;
#endif
}

void BlendLineOwnAlpha(const uint32_t* src, uint32_t* dst, int32_t count) {
  int32_t i = 0;
#if defined(__SSE2__)
  // i comes back as a multiple of 8 with at most seven pixels left: one group of four for SSE2 and
  // up to three for the scalar loop.
  if (UseAvx2()) i = BlendOwnAlphaAvx2(src, dst, count);
  const __m128i opaque = _mm_set1_epi32(255);
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i a = _mm_srli_epi32(s, 24);
    // Alpha 0 blends to D by itself; 255 takes S as it is.
    const __m128i keep = _mm_cmpeq_epi32(a, opaque);
    // Plain SSE2 has no select by mask, so the and / andnot pair does it: S where keep is set, the
    // blend elsewhere.
    const __m128i r = _mm_or_si128(_mm_and_si128(keep, s), _mm_andnot_si128(keep, Blend4(s, d, a)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
  }
#endif
  for (; i < count; ++i) BlendPixelOwnAlpha(src[i], dst[i]);
}

void BlendLineMasterAlpha(const uint32_t* src, uint32_t* dst, int32_t count, uint8_t master) {
  int32_t i = 0;
#if defined(__SSE2__)
  if (UseAvx2()) i = BlendMasterAlphaAvx2(src, dst, count, master);
  // ((Master + 1) * source alpha) shr 8, 0 leaving D as it is.
  const __m128i m = _mm_set1_epi32(int32_t(master) + 1);
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    // A weight of 0 needs no branch, as Blend4 then returns D, the same result as the early
    // returns in BlendPixelMasterAlpha.
    const __m128i a = _mm_srli_epi32(_mm_mullo_epi16(_mm_srli_epi32(s, 24), m), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), Blend4(s, d, a));
  }
#endif
  for (; i < count; ++i) BlendPixelMasterAlpha(src[i], dst[i], master);
}

void BlendLineMasterAlphaWhere(const uint32_t* src, uint32_t* dst, int32_t count, uint8_t master, uint8_t minAlpha) {
  int32_t i = 0;
#if defined(__SSE2__)
  if (UseAvx2()) i = BlendMasterAlphaWhereAvx2(src, dst, count, master, minAlpha);
  const __m128i m = _mm_set1_epi32(int32_t(master) + 1), below = _mm_set1_epi32(int32_t(minAlpha) - 1);
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i a = _mm_srli_epi32(_mm_mullo_epi16(_mm_srli_epi32(s, 24), m), 8);
    const __m128i take = _mm_cmpgt_epi32(_mm_srli_epi32(d, 24), below);
    const __m128i r = _mm_or_si128(_mm_and_si128(take, Blend4(s, d, a)), _mm_andnot_si128(take, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
  }
#endif
  for (; i < count; ++i)
    if ((dst[i] >> 24) >= minAlpha) BlendPixelMasterAlpha(src[i], dst[i], master);
}

void BlendLineConstAlpha(const uint32_t* src, uint32_t* dst, int32_t count, uint8_t alpha) {
  if (count < 1 || alpha == 0) return;
  if (alpha == 255) {
    // An explicit copy, because blending at weight 255 would give 254 for 255 over 0. For other
    // values the source's alpha byte is blended like a colour and does not act as a weight.
    MovePixels32(src, dst, count);
    return;
  }
  for (int32_t i = 0; i < count; ++i) dst[i] = BlendPixels(src[i], dst[i], alpha);
}

// Unlike the blends above, the two weights here add up to 255 and no bias is added, so results
// come out slightly lower. A weight of 0 from a source alpha above 0 still changes dst: D = 100
// becomes 100 * 255 >> 8 = 99.
void MixLineMasterAlpha(uint32_t* dst, const uint32_t* src, int32_t count, uint8_t master) {
  int32_t i = 0;
#if defined(__SSE2__)
  // Four pixels at once, each byte as below; source alpha 0 keeps D.
  const __m128i m = _mm_set1_epi32(master), one = _mm_set1_epi32(1), c255 = _mm_set1_epi32(255);
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i sa = _mm_srli_epi32(s, 24);
    // Here the 1 is added to the source alpha and not to master, so swapping the two gives other
    // results. The product is at most 256 * 255 = 65280, so a stays within 0..255.
    const __m128i a = _mm_srli_epi32(_mm_mullo_epi16(_mm_add_epi32(sa, one), m), 8);
    const __m128i na = _mm_sub_epi32(c255, a);
    const auto lanes = [](__m128i w) {  // per pixel its weight in four 16-bit lanes
      const __m128i w16 = _mm_or_si128(w, _mm_slli_epi32(w, 16));
      return std::pair{_mm_unpacklo_epi32(w16, w16), _mm_unpackhi_epi32(w16, w16)};
    };
    const auto [aLo, aHi] = lanes(a);
    const auto [nLo, nHi] = lanes(na);
    // With weights adding up to 255 a sum is at most 255 * 255 = 65025 and fits an unsigned 16-bit
    // lane.
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), aLo),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), nLo)), 8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), aHi),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), nHi)), 8);
    // Tests the source alpha and not the weight, since a weight of 0 alone would still lower dst.
    const __m128i keep = _mm_cmpeq_epi32(sa, zero);
    const __m128i r = _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, _mm_packus_epi16(lo, hi)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
  }
#endif
  for (; i < count; ++i) {
    const uint32_t s = src[i];
    const uint32_t sa = s >> 24;
    if (sa == 0) continue;
    const uint32_t a = ((sa + 1) * master) >> 8;
    const uint32_t na = 255 - a;
    const uint32_t d = dst[i];
    // Lane sums stay below 255 * 255 + 1, so the 65535 saturation never bites.
    const uint32_t rb = (((s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * na) >> 8) & 0x00FF00FFu;
    // These two bytes were shifted down before multiplying, so the high byte of each sum already
    // lies in its final place; the mask replaces the shift by 8 used for rb.
    const uint32_t ga = (((s >> 8) & 0x00FF00FFu) * a + ((d >> 8) & 0x00FF00FFu) * na) & 0xFF00FF00u;
    dst[i] = rb | ga;
  }
}
