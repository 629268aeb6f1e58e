// A raw view of picture memory: what the platform layer (canvas, screen copy)
// knows of a bitmap. It owns nothing; the bitmap that hands it out must
// outlive it and keep its size while the view is in use.
#pragma once
#include <cstdint>

enum class TPixelViewFormat : uint8_t {
  pvGrey8,   // one byte a pixel, index into Palette (grey when Palette is null)
  pvBGR24,   // blue, green, red
  pvBGRA32,  // blue, green, red, alpha; straight alpha, 255 opaque
};

enum class TPixelRowOrder : uint8_t {
  roTopDown,   // row 0 (the top row) at the lowest address
  roBottomUp,  // the bottom row at the lowest address
};

struct TPixelView {
  uint8_t* Bits = nullptr;  // lowest address of the pixel block
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Stride = 0;       // bytes from one row to the next in memory, > 0
  TPixelViewFormat Format = TPixelViewFormat::pvBGRA32;
  TPixelRowOrder RowOrder = TPixelRowOrder::roBottomUp;
  const uint32_t* Palette = nullptr;  // 256 entries $AARRGGBB for pvGrey8, or null

  bool Empty() const { return Bits == nullptr || Width <= 0 || Height <= 0; }

  // Address of picture row y, 0 being the top row, whatever the row order.
  uint8_t* Row(int32_t y) const {
    const int32_t memRow = RowOrder == TPixelRowOrder::roBottomUp ? Height - 1 - y : y;
    return Bits + static_cast<intptr_t>(memRow) * Stride;
  }

  int32_t BytesPerPixel() const {
    return Format == TPixelViewFormat::pvGrey8 ? 1 : (Format == TPixelViewFormat::pvBGR24 ? 3 : 4);
  }
};
