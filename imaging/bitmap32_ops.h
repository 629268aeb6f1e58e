// Creating, sizing, filling and alpha-drawing of 32-bit bitmaps. Nil bitmaps
// are ignored where a routine takes a pointer; routines that replace or
// free the bitmap take its owning pointer.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "foundation/geometry.h"
#include "imaging/bitmap32.h"

// Entry i = i * 7 div 10; the 70 % shade of DarkenBorder.
extern const std::array<int32_t, 256> Dim70Table;

// Exchanges bytes 0 and 2: TColor <-> pixel value.
constexpr uint32_t SwapRB(uint32_t v) {
  return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
}

// Largest rectangle of the aspect inside the area less margin, centred in
// the full area; edges rounded to nearest, halves to even. Needs a positive
// aspect and an area above twice the margin.
TRect FitAspectRect(TPoint area, TPoint aspect, int32_t margin);

void SetGreyPalette8(TBitmap32* bmp, int32_t width, int32_t height);
void NewBitmap32Default(std::unique_ptr<TBitmap32>& bmp);
void NewBitmap32(std::unique_ptr<TBitmap32>& bmp, int32_t width, int32_t height);
void NewBitmap32Filled(std::unique_ptr<TBitmap32>& bmp, int32_t width, int32_t height, uint32_t value);
void SetBitmap32Size(TBitmap32* bmp, int32_t width, int32_t height);
void ResetBitmap32(TBitmap32* bmp, int32_t width, int32_t height, uint32_t value);
void FreeBitmap(std::unique_ptr<TBitmap32>& bmp);
bool ForceBitmap32(TBitmap32* bmp);

// Dst becomes the rectangle's size; parts of the rectangle outside Src stay 0.
void CropBitmap(TBitmap32* src, const TRect& rect, TBitmap32* dst);
// The rectangle counts inclusively (Left..Right, Top..Bottom) after clipping.
void FillRect32(TBitmap32* bmp, const TRect& rect, uint32_t value);
void SetBitmapAlpha(TBitmap32* bmp, uint8_t alpha);
// Colour bytes := pixel's, alpha := the former green byte (coverage of
// white-on-black text).
void ColorizeMask(TBitmap32* bmp, uint32_t pixel);
void DarkenBorder(TBitmap32* bmp);
void DrawBitmapAlpha(TBitmap32* dst, int32_t x, int32_t y, const TBitmap32* src, uint8_t alpha);
// Mixes Color 50 % into the rectangle, alpha kept.
void BlendColorRect(TBitmap32* bmp, const TRect& rect, TColor color);
