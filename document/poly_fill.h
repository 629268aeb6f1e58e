// Anti-aliased polygon filling and outlines on 32-bit bitmaps: a 16.16
// fixed-point scan converter with sub-pixel crossing lists, the non-zero
// winding rule and a per-row coverage buffer; outlines are the band between
// the polygon offset to both sides. The work arrays are the thread's own and
// the drawing routines leave PxFillRec alone, so threads may draw at once
// (into different bitmaps).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/geometry.h"

class TBitmap32;

struct TFixedPoint {
  int32_t X;
  int32_t Y;
};

using TArrayOfFixedPoint = std::vector<TFixedPoint>;
using TArrayOfArrayOfFixedPoint = std::vector<TArrayOfFixedPoint>;
using TArrayOfPoint = std::vector<TPoint>;
using TArrayOfArrayOfPoint = std::vector<TArrayOfPoint>;
// Crossings of one sub-pixel scanline: X in bits 0..30, bit 31 set for an
// edge going up (towards smaller Y).
using TArrayOfInteger = std::vector<uint32_t>;
using TArrayOfArrayOfInteger = std::vector<TArrayOfInteger>;

constexpr int32_t FixedOne = 65536;
constexpr uint32_t CrossingUp = 0x80000000u;

// Anti-aliasing levels 0..4: samples per pixel 32, 16, 8, 4, 2.
constexpr int32_t AALevelSamples[5] = {32, 16, 8, 4, 2};
constexpr int32_t AALevelShift[5] = {5, 4, 3, 2, 1};
constexpr int32_t AALevelMultiplier[5] = {65, 273, 1167, 5460, 32662};
constexpr int32_t AALevelFill = 4;
constexpr int32_t AALevelOutline = 1;

struct TPxFillRec {
  uint8_t Mode = 1;            // 0 no fill, 1 solid colour
  uint32_t Color = 0xCFCFCF;   // pixel byte order B, G, R
  // Kept for the page renderer; no drawing routine here reads it.
  std::shared_ptr<const TBitmap32> Pattern;
  int32_t Alpha = 224;         // opacity 0..255
};

// Shared with the page renderer; starts as Mode 1, $CFCFCF, alpha 224.
extern TPxFillRec PxFillRec;

// c * 65536, rounded to nearest with ties to even, saturated to 32 bits.
int32_t FloatToFixed(float value);
TArrayOfFixedPoint FPolyToFixed(const TFPoly& poly, bool close);

// A TColor to pixel byte order: bytes 0 and 2 exchanged, top byte kept.
uint32_t SwapColorRB(uint32_t color);

// Fills the poly-polygon with the non-zero rule at the given level, Fill.Color
// blended by coverage with master alpha Fill.Alpha. Clipped to the bitmap.
void FillPolyPolygonAA(TBitmap32& bmp, const TArrayOfArrayOfFixedPoint& polys, int32_t level,
                       const TPxFillRec& fill);
// Every polygon of more than one point as itself and reversed.
void OutlinePolyPolygon(const TArrayOfArrayOfFixedPoint& polys, TArrayOfArrayOfFixedPoint& result);
// Offsets every polygon by delta (fixed) along its edge normals; corners are
// mitred while sharp enough for edgeSharpness (clamped to 0..0.99), else bevelled.
void GrowPolyPolygon(int32_t delta, const TArrayOfArrayOfFixedPoint& polys,
                     TArrayOfArrayOfFixedPoint& result, float edgeSharpness);

// Poly in bitmap pixels. Fills when fill.Mode != 0 (level 4); with outline,
// a band of width pixels to each side of the edges in outlineColor (a TColor)
// at fill.Alpha (level 1).
void DrawPolygonAA(TBitmap32& bmp, const TFPoly& poly, uint32_t outlineColor, float width,
                   bool outline, const TPxFillRec& fill);
// Closed polygon in color at alpha 255. The colour is used as given (pixel
// byte order), unlike the two routines around it.
void FillPolygonAA(TBitmap32& bmp, const TFPoly& poly, uint32_t color);
// FillPolygonAA in color (a TColor), then a black outline at alpha 16.
void FillPolygonEdgeAA(TBitmap32& bmp, const TFPoly& poly, uint32_t color, float width);
