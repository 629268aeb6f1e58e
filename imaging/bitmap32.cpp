#include "imaging/bitmap32.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {
// 2^31 bytes: far beyond any page the program renders, and keeps every
// row offset inside int32 arithmetic of the callers.
constexpr size_t MaxBitmapBytes = size_t(1) << 31;

uint8_t GreyOf(uint8_t b, uint8_t g, uint8_t r) {
  return static_cast<uint8_t>((r * 77u + g * 150u + b * 29u + 128u) >> 8);
}
}  // namespace

TBitmap32::TPalette TBitmap32::GreyPalette() {
  TPalette p{};
  for (uint32_t i = 0; i < 256; ++i) p[i] = 0xFF000000u | (i << 16) | (i << 8) | i;
  return p;
}

int32_t TBitmap32::StrideFor(int32_t width, TPixelFormat format) {
  const int64_t bpp = format == pf8bit ? 1 : (format == pf24bit ? 3 : 4);
  const int64_t raw = static_cast<int64_t>(width) * bpp;
  return static_cast<int32_t>((raw + 3) & ~int64_t(3));
}

TBitmap32::TBitmap32(int32_t width, int32_t height, TPixelFormat format) {
  Allocate(width, height, format);
}

TBitmap32 TBitmap32::Uninitialized(int32_t width, int32_t height, TPixelFormat format) {
  TBitmap32 b;
  b.Allocate(width, height, format, false);
  return b;
}

size_t TBitmap32::BytesFor(int32_t width, int32_t height, TPixelFormat format) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<size_t>(StrideFor(width, format)) * static_cast<size_t>(height);
}

TBitmap32 TBitmap32::InKeptMemory(int32_t width, int32_t height, TPixelFormat format, uint8_t* bits,
                                  std::shared_ptr<void> keeper) {
  TBitmap32 b;
  b.FFormat = format;
  if (width <= 0 || height <= 0 || !bits) return b;
  b.FBits = bits;
  b.FKeeper = std::move(keeper);
  b.FWidth = width;
  b.FHeight = height;
  b.FStride = StrideFor(width, format);
  return b;
}

void TBitmap32::ReleaseBits() {
  if (FKeeper) FKeeper.reset();
  else std::free(FBits);
  FBits = nullptr;
}

TBitmap32::TBitmap32(const TBitmap32& other)
    : FFormat(other.FFormat), FPalette(other.FPalette) {
  Allocate(other.FWidth, other.FHeight, other.FFormat, false);
  if (FBits) std::memcpy(FBits, other.FBits, ByteSize());
}

TBitmap32::TBitmap32(TBitmap32&& other) noexcept
    : FBits(std::exchange(other.FBits, nullptr)),
      FKeeper(std::move(other.FKeeper)),
      FWidth(std::exchange(other.FWidth, 0)),
      FHeight(std::exchange(other.FHeight, 0)),
      FStride(std::exchange(other.FStride, 0)),
      FFormat(other.FFormat),
      FPalette(other.FPalette) {}

TBitmap32& TBitmap32::operator=(const TBitmap32& other) {
  if (this == &other) return *this;
  if (FWidth != other.FWidth || FHeight != other.FHeight || FFormat != other.FFormat)
    Allocate(other.FWidth, other.FHeight, other.FFormat, false);
  if (FBits) std::memcpy(FBits, other.FBits, ByteSize());
  FPalette = other.FPalette;
  return *this;
}

TBitmap32& TBitmap32::operator=(TBitmap32&& other) noexcept {
  if (this == &other) return *this;
  ReleaseBits();
  FBits = std::exchange(other.FBits, nullptr);
  FKeeper = std::move(other.FKeeper);
  FWidth = std::exchange(other.FWidth, 0);
  FHeight = std::exchange(other.FHeight, 0);
  FStride = std::exchange(other.FStride, 0);
  FFormat = other.FFormat;
  FPalette = other.FPalette;
  return *this;
}

TBitmap32::~TBitmap32() { ReleaseBits(); }

void TBitmap32::Allocate(int32_t width, int32_t height, TPixelFormat format, bool zero) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  uint8_t* bits = nullptr;
  int32_t stride = 0;
  if (width > 0 && height > 0) {
    const int64_t s = static_cast<int64_t>(width) * (format == pf8bit ? 1 : (format == pf24bit ? 3 : 4));
    if (s > int64_t(MaxBitmapBytes)) throw std::bad_alloc();
    stride = StrideFor(width, format);
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    if (bytes / static_cast<size_t>(height) != static_cast<size_t>(stride) || bytes > MaxBitmapBytes)
      throw std::bad_alloc();
    bits = static_cast<uint8_t*>(zero ? std::calloc(bytes, 1) : std::malloc(bytes));
    if (!bits) throw std::bad_alloc();
  } else {
    width = 0;
    height = 0;
  }
  ReleaseBits();
  FBits = bits;
  FWidth = width;
  FHeight = height;
  FStride = stride;
  FFormat = format;
}

void TBitmap32::SetSize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == 0 || height == 0) {
    if (!Empty()) FreeImage();
    return;
  }
  if (width == FWidth && height == FHeight) return;
  // Allocated first: when memory runs out the bitmap stays as it was.
  TBitmap32 sized(width, height, FFormat);
  sized.FPalette = FPalette;
  const int32_t rows = std::min(height, FHeight);
  const size_t rowBytes = static_cast<size_t>(std::min(width, FWidth)) * BytesPerPixel();
  for (int32_t y = 0; y < rows; ++y) std::memcpy(sized.ScanLine(y), ScanLine(y), rowBytes);
  *this = std::move(sized);
}

void TBitmap32::SetPixelFormat(TPixelFormat format) {
  if (format == FFormat) return;
  if (Empty()) {
    FFormat = format;
    FStride = 0;
    if (format == pf8bit) SetGreyPalette();
    return;
  }
  TBitmap32 converted(FWidth, FHeight, format);
  converted.FPalette = FPalette;
  const TBitmap32& old = *this;
  TBitmap32& out = converted;
  if (format == pf8bit) out.SetGreyPalette();
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* s = old.ScanLine(y);
    uint8_t* d = out.ScanLine(y);
    for (int32_t x = 0; x < FWidth; ++x) {
      uint8_t b, g, r;
      switch (old.FFormat) {
        case pf8bit: {
          const uint32_t c = old.FPalette[s[x]];
          b = uint8_t(c); g = uint8_t(c >> 8); r = uint8_t(c >> 16);
          break;
        }
        case pf24bit: b = s[3 * x]; g = s[3 * x + 1]; r = s[3 * x + 2]; break;
        default: b = s[4 * x]; g = s[4 * x + 1]; r = s[4 * x + 2]; break;
      }
      switch (format) {
        case pf8bit: d[x] = GreyOf(b, g, r); break;
        case pf24bit: d[3 * x] = b; d[3 * x + 1] = g; d[3 * x + 2] = r; break;
        default: d[4 * x] = b; d[4 * x + 1] = g; d[4 * x + 2] = r; d[4 * x + 3] = 0; break;
      }
    }
  }
  *this = std::move(converted);
}

uint8_t* TBitmap32::ScanLine(int32_t y) {
  assert(y >= 0 && y < FHeight);
  return FBits + static_cast<ptrdiff_t>(FHeight - 1 - y) * FStride;
}

const uint8_t* TBitmap32::ScanLine(int32_t y) const {
  assert(y >= 0 && y < FHeight);
  return FBits + static_cast<ptrdiff_t>(FHeight - 1 - y) * FStride;
}

void TBitmap32::SetGreyPalette() { FPalette = GreyPalette(); }

void TBitmap32::FreeImage() {
  ReleaseBits();
  FWidth = FHeight = FStride = 0;
}

void TBitmap32::FillZero() {
  if (FBits) std::memset(FBits, 0, ByteSize());
}

TPixelView TBitmap32::View() {
  TPixelView v;
  v.Bits = FBits;
  v.Width = FWidth;
  v.Height = FHeight;
  v.Stride = FStride;
  v.Format = FFormat == pf8bit ? TPixelViewFormat::pvGrey8
             : FFormat == pf24bit ? TPixelViewFormat::pvBGR24 : TPixelViewFormat::pvBGRA32;
  v.RowOrder = TPixelRowOrder::roBottomUp;
  v.Palette = FFormat == pf8bit ? FPalette.data() : nullptr;
  return v;
}

TPixelView TBitmap32::View() const { return const_cast<TBitmap32*>(this)->View(); }
