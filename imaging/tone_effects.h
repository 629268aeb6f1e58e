// Tone curves, HSL changes, levels, the brightening tone table, contrast,
// white balance, colour balance, sharpening and small rectangle marks, all
// in place on 32-bit pictures. Blue, green and red change; alpha never does.
// Routines that do not say they convert leave other pixel formats alone.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "foundation/geometry.h"
#include "imaging/bitmap32.h"

struct TCurveEntry {
  int32_t X = 0;  // input value
  int32_t Y = 0;  // output value
};

struct TCurveTable {
  std::array<TCurveEntry, 256> Entries{};
  TCurvePoints Points{};
  bool Built = false;
};

void InitializeToneEffects();  // level tables built, curve caches emptied
void FinalizeToneEffects();

// Catmull-Rom through (0,0), (0,0), P1, P2, P3, (255,255), (255,255), then
// made non-decreasing.
void BuildCurveTable(const TCurvePoints& points, TCurveTable& table);
void ApplyRgbCurve(TBitmap32* bmp, const TCurvePoints& points);
void ApplyChannelCurves(TBitmap32* bmp, const TCurvePoints& red, const TCurvePoints& green,
                        const TCurvePoints& blue);
// Converts to 32 bits; saturation through the curve, hue shifted (a full
// turn is 255).
void ApplyHueSaturationCurve(TBitmap32* bmp, const TCurvePoints& points, int32_t hue);
// Saturation scaled by (100 + Saturation) / 100 and Hue added, floating point.
void ApplySaturationHue(TBitmap32* bmp, int32_t saturation, int32_t hue);
// Converts to 32 bits; a row of the level tables.
void ApplyLevel(TBitmap32* bmp, int32_t level);
// c(i) = round(255 ln(1 + 20 i / 255) / ln 21) mixed in at Strength percent.
std::array<uint8_t, 256> BuildToneTable(int32_t strength);
void ApplyToneTable(TBitmap32* bmp, int32_t strength);
void ApplyContrast(TBitmap32* bmp, int32_t contrast);
// Converts to 32 bits; stretches to the brightest pixel when it is bright and
// neutral enough. Report receives "Avg:<n>, DMax:<n>".
bool WhiteBalanceByBrightest(TBitmap32* bmp, int32_t threshold, std::string& report);
// A, B, C: four signed bytes each (red, green, blue, all). Columns
// Left..Right-1 and rows Top..Bottom-1, clipped to the picture.
void ColorBalanceRect(TBitmap32* bmp, const TRect& rect, uint32_t a, uint32_t b, uint32_t c);
// Kind 1: 3x3 kernel -2 -1 -2 / -1 28 -1 / -2 -1 -2, div 16; kind 2:
// 0 -1 0 / -1 6 -1 / 0 -1 0, div 2. The one-pixel frame stays.
void SharpenBitmap(TBitmap32* bmp, uint8_t kind);
// Rectangles include right and bottom edges and are clipped to the picture.
void HighlightRect(TBitmap32* bmp, const TRect& rect);
void MixColorRect(TBitmap32* bmp, const TRect& rect, TColor color);
void DrawDottedRect(TBitmap32* bmp, const TRect& rect, TColor color);
// Point N (1..3) of a curve text such as "0,0 128,128 255,255". A text of
// another form, or with a pair that is not a number, gives the defaults
// (0,0), (127,127), (255,255); other N leave Point unchanged.
void ParseCurvePoint(const std::string& text, int32_t n, TPoint& point);

// Integer HSL on a 0..255 scale (hue: a full turn is 255).
void RgbToHslByte(uint8_t r, uint8_t g, uint8_t b, int32_t& h, int32_t& s, int32_t& l);
void HslToRgbByte(int32_t h, int32_t s, int32_t l, uint8_t& r, uint8_t& g, uint8_t& b);
int32_t SaturationByte(uint8_t r, uint8_t g, uint8_t b);
// Floating-point HSL on the same scale.
void RgbToHslF(uint8_t r, uint8_t g, uint8_t b, float& h, float& s, float& l);
void HslToRgbF(float h, float s, float l, uint8_t& r, uint8_t& g, uint8_t& b);

// A 3 x 3 kernel (rows from the top) over blue, green and red; the sum is
// divided by Divisor truncating toward zero and clamped. Pictures below
// 3 x 3 and the one-pixel frame stay as they are.
void Convolve3x3(TBitmap32& bmp, const int32_t kernel[9], int32_t divisor);
// Red, green and blue of every pixel of a 32-bit picture through the tables.
void ApplyChannelTables(TBitmap32& bmp, const uint8_t* red, const uint8_t* green, const uint8_t* blue);
