// The photo effects a picture slot can carry, as in-place filters on a
// bitmap: grey, sepia, a three-point tone curve, colour balance, mirroring
// and two sharpening kernels. No filter changes the alpha byte.
#pragma once
#include <array>
#include <cstdint>

#include "foundation/geometry.h"
#include "imaging/bitmap32.h"

void BmpGrayscale(TBitmap32* bmp);
void BmpSepia(TBitmap32* bmp);
// Points are clamped to 0..255. Bitmaps other than 24 or 32 bits become
// 24-bit first.
void BmpToneCurve(TBitmap32* bmp, TPoint p1, TPoint p2, TPoint p3);
// Shifts: signed bytes, bits 0-7 blue, 8-15 green, 16-23 red.
void BmpColorBalance(TBitmap32* bmp, int32_t factor, int32_t shifts);
// 1 left-right, 2 upside down, 3 both.
void BmpFlip(TBitmap32* bmp, uint8_t mode);
// 1: -2 -1 -2 / -1 28 -1 / -2 -1 -2 div 16; 2: 0 -1 0 / -1 5 -1 / 0 -1 0.
void BmpSharpen(TBitmap32* bmp, int32_t mode);

// The curve's look-up table (never falling).
std::array<uint8_t, 256> BuildBmpToneCurveTable(TPoint p1, TPoint p2, TPoint p3);
