// The one picture type of the system: a device-independent bitmap in one
// gap-free block, rows bottom-up (ScanLine(0) is the top row and has the
// highest address). 32-bit pixels are B, G, R, A bytes ($AARRGGBB read as a
// little-endian value), alpha straight. 8-bit bitmaps are grey masks (palette
// entry i = i, i, i) and 24-bit ones hold B, G, R. Rows of 8- and 24-bit
// bitmaps are padded to four bytes like a DIB; 32-bit rows never need it.
// New pixels are zero (Uninitialized and InKeptMemory leave them as they
// are). Drawing with a canvas goes through View().
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/pixel_view.h"

enum TPixelFormat : uint8_t { pf8bit = 0, pf24bit = 1, pf32bit = 2 };

class TBitmap32 final {
 public:
  using TPalette = std::array<uint32_t, 256>;  // $AARRGGBB entries

  TBitmap32() = default;
  TBitmap32(int32_t width, int32_t height, TPixelFormat format = pf32bit);
  TBitmap32(const TBitmap32& other);
  // Pixels left as the allocator gives them, for a caller that writes all.
  static TBitmap32 Uninitialized(int32_t width, int32_t height, TPixelFormat format = pf32bit);
  // Pixels at bits (stride-packed rows, left as they are) in memory that
  // keeper owns: the bitmap holds the keeper instead of freeing the bits.
  static TBitmap32 InKeptMemory(int32_t width, int32_t height, TPixelFormat format, uint8_t* bits,
                                std::shared_ptr<void> keeper);
  // The bytes a bitmap of this size and format needs.
  static size_t BytesFor(int32_t width, int32_t height, TPixelFormat format);
  TBitmap32(TBitmap32&& other) noexcept;
  TBitmap32& operator=(const TBitmap32& other);
  TBitmap32& operator=(TBitmap32&& other) noexcept;
  ~TBitmap32();

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  bool Empty() const { return FWidth <= 0 || FHeight <= 0; }
  TPixelFormat PixelFormat() const { return FFormat; }
  int32_t BytesPerPixel() const { return FFormat == pf8bit ? 1 : (FFormat == pf24bit ? 3 : 4); }
  // Bytes from one row to the next; Width * 4 for 32-bit bitmaps.
  int32_t Stride() const { return FStride; }
  size_t ByteSize() const { return static_cast<size_t>(FStride) * static_cast<size_t>(FHeight); }

  // Size changes keep the overlapping top-left part and zero the rest.
  // Negative sides count as 0. Throws std::bad_alloc when memory runs out.
  void SetWidth(int32_t width) { SetSize(width, FHeight); }
  void SetHeight(int32_t height) { SetSize(FWidth, height); }
  void SetSize(int32_t width, int32_t height);
  // Converts the pixels: to 32 bits alpha becomes 0 (as in a DIB whose fourth
  // byte was unused), to 24 bits alpha is dropped, to 8 bits the nearest grey
  // level (Rec. 601 luma) is kept and the palette is reset to grey.
  void SetPixelFormat(TPixelFormat format);
  // A copy in another format, converted as SetPixelFormat does (a plain copy
  // in the same format); the bitmap itself stays as it is.
  TBitmap32 Converted(TPixelFormat format) const;

  // Address of row y, 0 the top row. No bounds check beyond a debug assert.
  uint8_t* ScanLine(int32_t y);
  const uint8_t* ScanLine(int32_t y) const;
  // Lowest address of the block: the bottom row. Width*Height pixels follow
  // without gaps in a 32-bit bitmap. Null when empty.
  uint8_t* Bits() { return FBits; }
  const uint8_t* Bits() const { return FBits; }
  uint32_t* Pixels32() { return reinterpret_cast<uint32_t*>(FBits); }
  const uint32_t* Pixels32() const { return reinterpret_cast<const uint32_t*>(FBits); }
  // 32-bit pixel (x, y), y from the top. Caller keeps x, y inside.
  uint32_t& Pixel(int32_t x, int32_t y) { return reinterpret_cast<uint32_t*>(ScanLine(y))[x]; }
  uint32_t Pixel(int32_t x, int32_t y) const { return reinterpret_cast<const uint32_t*>(ScanLine(y))[x]; }

  // Only meaningful for pf8bit; grey (i, i, i, 255) unless set otherwise.
  const TPalette& Palette() const { return FPalette; }
  void SetPalette(const TPalette& palette) { FPalette = palette; }
  void SetGreyPalette();

  void Assign(const TBitmap32& src) { *this = src; }
  // Releases the pixels; the bitmap becomes 0 x 0 and keeps its format.
  void FreeImage();
  void FillZero();

  TPixelView View();
  // A view of a const bitmap; the platform layer must not write through it.
  TPixelView View() const;

 private:
  void Allocate(int32_t width, int32_t height, TPixelFormat format, bool zero = true);
  static int32_t StrideFor(int32_t width, TPixelFormat format);
  void ReleaseBits();

  uint8_t* FBits = nullptr;
  std::shared_ptr<void> FKeeper;  // owns FBits when set
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FStride = 0;
  TPixelFormat FFormat = pf32bit;
  TPalette FPalette = GreyPalette();

  static TPalette GreyPalette();
};

// One row of width pixels repacked between 32-bit B, G, R, A and 24-bit
// B, G, R. PackRow24 drops alpha; UnpackRow24 keeps the alpha bytes already
// in bgra when keepAlpha is set and writes 0 otherwise. The rows must not
// overlap.
void PackRow24(const uint8_t* bgra, uint8_t* bgr, int32_t width);
void UnpackRow24(const uint8_t* bgr, uint8_t* bgra, int32_t width, bool keepAlpha);
