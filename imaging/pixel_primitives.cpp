#include "imaging/pixel_primitives.h"

#include <cstring>

namespace {
// i * j / 255 never ends in exactly .5 (2ij = 255 * odd has no integer
// solution), so plain rounding equals rounding half to even.
constexpr std::array<std::array<uint8_t, 256>, 256> MakeMulTable() {
  std::array<std::array<uint8_t, 256>, 256> t{};
  for (int j = 0; j < 256; ++j)
    for (int i = 0; i < 256; ++i) t[j][i] = static_cast<uint8_t>((2 * i * j + 255) / 510);
  return t;
}

constexpr std::array<uint32_t, 256> MakeGreyTable() {
  std::array<uint32_t, 256> t{};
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

constexpr std::array<std::array<uint8_t, 256>, 256> MulTable = MakeMulTable();
constexpr std::array<uint32_t, 256> GreyTable = MakeGreyTable();
constexpr std::array<TAlphaWeights, 256> AlphaTable = MakeAlphaTable();
const TAlphaWeights& BlendBias = AlphaTable[128];

void FillPixels32(uint32_t* dst, int32_t count, uint32_t value) {
  for (int32_t i = 0; i < count; ++i) dst[i] = value;
}

void MovePixels32(const uint32_t* src, uint32_t* dst, int32_t count) {
  if (count < 1 || src == dst) return;
  std::memmove(dst, src, static_cast<size_t>(count) * 4);
}

void SetAlphaPixels32(uint32_t* dst, uint8_t alpha, int32_t count) {
  const uint32_t a = uint32_t(alpha) << 24;
  for (int32_t i = 0; i < count; ++i) dst[i] = (dst[i] & 0x00FFFFFFu) | a;
}

void MixColorPixels32(uint32_t* dst, uint32_t color, int32_t count) {
  const uint32_t c = color & 0x00FFFFFFu;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t p = dst[i];
    // Per-byte mean without carries between bytes: (x & y) + ((x ^ y) >> 1).
    const uint32_t rgb = p & 0x00FFFFFFu;
    const uint32_t mean = (rgb & c) + (((rgb ^ c) >> 1) & 0x007F7F7Fu);
    dst[i] = (p & 0xFF000000u) | mean;
  }
}

void BlendLineOwnAlpha(const uint32_t* src, uint32_t* dst, int32_t count) {
  for (int32_t i = 0; i < count; ++i) BlendPixelOwnAlpha(src[i], dst[i]);
}

void BlendLineMasterAlpha(const uint32_t* src, uint32_t* dst, int32_t count, uint8_t master) {
  for (int32_t i = 0; i < count; ++i) BlendPixelMasterAlpha(src[i], dst[i], master);
}

void BlendLineConstAlpha(const uint32_t* src, uint32_t* dst, int32_t count, uint8_t alpha) {
  if (count < 1 || alpha == 0) return;
  if (alpha == 255) {
    MovePixels32(src, dst, count);
    return;
  }
  for (int32_t i = 0; i < count; ++i) dst[i] = BlendPixels(src[i], dst[i], alpha);
}

void MixLineMasterAlpha(uint32_t* dst, const uint32_t* src, int32_t count, uint8_t master) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t s = src[i];
    const uint32_t sa = s >> 24;
    if (sa == 0) continue;
    const uint32_t a = ((sa + 1) * master) >> 8;
    const uint32_t na = 255 - a;
    const uint32_t d = dst[i];
    // Lane sums stay below 255 * 255 + 1, so the 65535 saturation never bites.
    const uint32_t rb = (((s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * na) >> 8) & 0x00FF00FFu;
    const uint32_t ga = (((s >> 8) & 0x00FF00FFu) * a + ((d >> 8) & 0x00FF00FFu) * na) & 0xFF00FF00u;
    dst[i] = rb | ga;
  }
}
