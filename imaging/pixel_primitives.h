// Innermost loops of all compositing: filling, copying and blending runs of
// 32-bit B, G, R, A pixels, mixing a colour in, and the bilinear combination
// of four pixels. Their exact integer results (truncations, the +128 bias of
// the blend, 255 -> 254 at weight 255) are part of the program's output.
// No bounds checks: the caller guarantees Count pixels behind each address.
#pragma once
#include <array>
#include <cstdint>

// The tables are constant data built at compile time: nothing to initialise.
// MulTable[j][i] (row j, column i) = round(i * j / 255).
extern const std::array<std::array<uint8_t, 256>, 256> MulTable;
// Byte i in all four bytes.
extern const std::array<uint32_t, 256> GreyTable;
// Entry i: four 16-bit words equal to i; BlendBias is entry 128.
struct alignas(8) TAlphaWeights {
  uint16_t W[4];
};
extern const std::array<TAlphaWeights, 256> AlphaTable;
extern const TAlphaWeights& BlendBias;

// Blend of one pixel with weight a (0..255), every byte alike:
// ((S - D) * a + D * 256 + 128) shr 8. Weight 255 does not copy (255 over 0
// gives 254); only the explicit 255 cases of the callers copy.
inline uint32_t BlendPixels(uint32_t s, uint32_t d, uint32_t a) {
  const uint32_t na = 256 - a;
  const uint32_t rb = (((s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * na + 0x00800080u) >> 8) & 0x00FF00FFu;
  const uint32_t ga = ((((s >> 8) & 0x00FF00FFu) * a + ((d >> 8) & 0x00FF00FFu) * na + 0x00800080u)) & 0xFF00FF00u;
  return rb | ga;
}

inline void BlendPixelOwnAlpha(uint32_t src, uint32_t& dst) {
  const uint32_t a = src >> 24;
  if (a == 0) return;
  dst = a == 255 ? src : BlendPixels(src, dst, a);
}

inline void BlendPixelAlpha(uint32_t src, uint32_t& dst, uint8_t alpha) {
  if (alpha == 0) return;
  dst = alpha == 255 ? src : BlendPixels(src, dst, alpha);
}

inline void BlendPixelMasterAlpha(uint32_t src, uint32_t& dst, uint8_t master) {
  const uint32_t sa = src >> 24;
  if (sa == 0) return;
  const uint32_t w = (uint32_t(master) + 1) * sa;
  if (w < 256) return;
  dst = BlendPixels(src, dst, w >> 8);
}

// row1 holds P00, P01 (adjacent pixels), row2 P10, P11. wx weighs the first
// pixel of a row and wy the first row, out of 256; truncating, no bias.
inline uint32_t BilinearPixel(uint32_t wx, uint32_t wy, const uint32_t* row1, const uint32_t* row2) {
  const uint32_t nx = 256 - wx, ny = 256 - wy;
  const uint32_t p00 = row1[0], p01 = row1[1], p10 = row2[0], p11 = row2[1];
  const uint32_t topRb = (((p00 & 0x00FF00FFu) * wx + (p01 & 0x00FF00FFu) * nx) >> 8) & 0x00FF00FFu;
  const uint32_t topGa = (((p00 >> 8) & 0x00FF00FFu) * wx + ((p01 >> 8) & 0x00FF00FFu) * nx) >> 8 & 0x00FF00FFu;
  const uint32_t botRb = (((p10 & 0x00FF00FFu) * wx + (p11 & 0x00FF00FFu) * nx) >> 8) & 0x00FF00FFu;
  const uint32_t botGa = (((p10 >> 8) & 0x00FF00FFu) * wx + ((p11 >> 8) & 0x00FF00FFu) * nx) >> 8 & 0x00FF00FFu;
  const uint32_t rb = ((topRb * wy + botRb * ny) >> 8) & 0x00FF00FFu;
  const uint32_t ga = (topGa * wy + botGa * ny) & 0xFF00FF00u;
  return rb | ga;
}

// Weights passed doubled into both 16-bit halves (w | w << 16).
inline uint32_t BilinearPixelPacked(uint32_t wx, uint32_t wy, const uint32_t* row1, const uint32_t* row2) {
  return BilinearPixel(wx & 0xFFFF, wy & 0xFFFF, row1, row2);
}

void FillPixels32(uint32_t* dst, int32_t count, uint32_t value);
void MovePixels32(const uint32_t* src, uint32_t* dst, int32_t count);
void SetAlphaPixels32(uint32_t* dst, uint8_t alpha, int32_t count);
// B, G, R := (pixel byte + colour byte) div 2; alpha kept.
void MixColorPixels32(uint32_t* dst, uint32_t color, int32_t count);
void BlendLineOwnAlpha(const uint32_t* src, uint32_t* dst, int32_t count);
void BlendLineMasterAlpha(const uint32_t* src, uint32_t* dst, int32_t count, uint8_t master);
// As BlendLineMasterAlpha where Dst's alpha is at least minAlpha; Dst kept
// elsewhere.
void BlendLineMasterAlphaWhere(const uint32_t* src, uint32_t* dst, int32_t count, uint8_t master, uint8_t minAlpha);
void BlendLineConstAlpha(const uint32_t* src, uint32_t* dst, int32_t count, uint8_t alpha);
// The three blends above run eight pixels at a time in AVX2 where the
// processor has it, else four in SSE2; both give the same bits. Returns the
// setting before; for tests and benches.
bool SetBlendAvx2(bool allowed);
// For Src pixels with alpha > 0: a = ((Src alpha + 1) * Master) shr 8 and
// every byte of Dst := (S * a + D * (255 - a)) shr 8. Note the argument order.
void MixLineMasterAlpha(uint32_t* dst, const uint32_t* src, int32_t count, uint8_t master);

inline int32_t MinOf3(int32_t a, int32_t b, int32_t c) {
  const int32_t m = a < b ? a : b;
  return m < c ? m : c;
}
inline int32_t MaxOf3(int32_t a, int32_t b, int32_t c) {
  const int32_t m = a > b ? a : b;
  return m > c ? m : c;
}
// Raised to lo first, then lowered to hi (hi wins when lo > hi).
inline int32_t ClampLoHi(int32_t value, int32_t lo, int32_t hi) {
  if (value < lo) value = lo;
  if (value > hi) value = hi;
  return value;
}
// No packed-integer state is kept by these routines.
inline void EndMMX() {}
