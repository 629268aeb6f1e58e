// One-call corrections of a photo: the retouch kinds carried by print
// options and picture slots, the three automatic corrections (the closed
// correction library, our histogram-based enhancement, a 30 % tone lift)
// and 14 colour-look presets. In place on 32-bit pictures.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "foundation/geometry.h"
#include "imaging/bitmap32.h"

enum TRetouchType : uint8_t {
  rtSharpen, rtPerfect, rtRedEye, rtAll, rtNone, rtCurve, rtMachine,
  rtSF0, rtSF1, rtSF2, rtSF3, rtSF4, rtSF5, rtSF6, rtSF7, rtSF8, rtSF9
};

struct THAnalysis {
  bool NeedWhiteBalance = false;
  int32_t LevelClass = 0;
  int32_t LevelDistance = 0;
  int32_t SatClass = 0;
  int32_t SatDistance = 0;
  std::string Report;
};

// 1 level base, 2 level step, 3-8 RGB curve, 9-14 saturation curve,
// 15 hue, 16 contrast, 17 sharpen kind (index 0 holds #1).
extern const std::array<int32_t, 17> AutoEnhanceDefaults;

struct TRetouchPreset {
  int32_t Saturation;
  int32_t Hue;
  TCurvePoints Red, Green, Blue;
};
extern const std::array<TRetouchPreset, 14> RetouchPresets;  // presets 1..14

void ApplyRetouch(TBitmap32* bmp, TRetouchType kind);
// 0 the correction library, 1 AutoEnhance, 2 the tone table at 30 %; others
// nothing. True when the picture was handled (mode 0 without the library: False).
bool AutoCorrect(TBitmap32* bmp, uint8_t mode);
void ApplyRetouchPreset(TBitmap32* bmp, int32_t n);
void AutoEnhance(TBitmap32* bmp);
// The picture the analysis works on: the picture itself (as 32 bits) when
// narrower and lower than 100 pixels, else a bilinear copy whose longer side
// is 100.
void MakeEnhanceCopy(TBitmap32* bmp, TBitmap32& copy);
// Views, when given, get the luminance / saturation histograms drawn on
// them (diagnostics).
void AnalyseForEnhance(TBitmap32* bmp, TBitmap32* lumView, TBitmap32* satView, THAnalysis& analysis);
// False when the library is not loaded or its call failed; the picture is
// then untouched.
bool PerfectlyClearBitmap(TBitmap32* bmp);
