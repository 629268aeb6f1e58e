// The automatic photo correction behind the correction library's entry
// point: exposure, contrast, colour cast, vibrance and sharpening of one
// 8-bit picture in place, measured from the picture alone.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pcs {

// Three 8-bit channels of one picture; pixel (x, y) of a channel is at
// Channel[y * RowBytes + x * PixelBytes].
struct TPlanes {
  int32_t Width = 0;
  int32_t Height = 0;
  ptrdiff_t RowBytes = 0;
  int32_t PixelBytes = 0;
  uint8_t* Red = nullptr;
  uint8_t* Green = nullptr;
  uint8_t* Blue = nullptr;
};

struct TSettings {
  bool Exposure = true;
  bool Midtones = true;          // the midtone curve besides the black and white points
  int32_t Vibrance = 35;         // percent
  bool Contrast = true;
  int32_t ClipShare = 50;        // hundredths of a percent of pixels that may go to black or white
  bool Cast = true;
  float CastStrength = 1.0f;     // share of the estimated cast that is removed
  int32_t Sharpen = 30;          // percent
  int32_t SharpenThreshold = 0;  // levels
};

// The three tone tables of one picture (red, green, blue) and its
// vibrance, from its statistics: the first half of CorrectPhoto.
struct TToneTables {
  uint8_t Red[256], Green[256], Blue[256];
  int32_t Vibrance = 0;  // percent, after the picture's own saturation
  // The level of all three channels of a pixel at 255 in each, when the
  // tables above would part them (a cast removed); -1 otherwise.
  int32_t Blown = -1;

  // An overexposed picture's highlights. The tables above darken each
  // channel alone; a pixel whose brightest channel, before darkening,
  // reaches LiftFrom instead takes Encode[Darkened[c][v] + lift] in each
  // channel c, the lift being the darkest channel's LiftOf plus the share
  // Apart (in 256ths, by the channel's distance above the darkest) of the
  // difference to its own. Linear levels are in 1 / LinearOne; LiftOf and
  // Apart are indexed by levels / LiftStep.
  static constexpr uint16_t LinearOne = 16383, LiftStep = 4;
  static constexpr size_t LiftSteps = LinearOne / LiftStep + 1;
  bool Lifted = false;
  uint16_t LiftFrom = LinearOne;
  uint16_t Before[3][256], Darkened[3][256];  // red, green, blue
  uint16_t LiftOf[LiftSteps], Apart[LiftSteps];
  uint8_t Encode[LinearOne + 1];
};
void MeasureTones(const TPlanes& planes, const TSettings& settings, TToneTables& tables);

// Corrects the picture in place. Pictures of fewer than 3 rows or columns
// are measured but not sharpened. Throws std::bad_alloc before the first
// pixel is written when its row buffers cannot be had.
void CorrectPhoto(const TPlanes& planes, const TSettings& settings);

}  // namespace pcs
