/*
 * Corrects the colours of a picture in place, by fixed looks, by an outside correction library or
 * by measuring the picture itself. ApplyRetouch turns a retouch type into a sharpening, a curve or
 * AutoCorrect, and for some types adds a row of RetouchPresets afterwards. AutoCorrect chooses
 * between the library, AutoEnhance and a tone table. AutoEnhance first lets AnalyseForEnhance
 * match the histogram of a reduced copy against reference rows, then uses the classes found to set
 * the strength of its level and saturation steps. The tables here are constant, so no call depends
 * on an earlier one.
 */
#include "imaging/auto_enhance.h"

#include <algorithm>

#include "imaging/bitmap32_ops.h"
#include "imaging/correction_library.h"
#include "imaging/histogram.h"
#include "imaging/resample.h"
#include "imaging/tone_effects.h"
#include "platform/canvas.h"

// AutoEnhance reads these by position: 0 and 1 are the level's base and its step per class, 2 to 7
// the RGB curve's points, 8 to 14 the hue and saturation curve with its last argument, 15 the
// contrast (0 skips it) and 16 the sharpening.
const std::array<int32_t, 17> AutoEnhanceDefaults = {125, 10, 32, 20, 126, 122, 255, 250, 0,
                                                     0,   127, 170, 255, 255, 0, 0, 1};

namespace {
constexpr TCurvePoints C(int x1, int y1, int x2, int y2, int x3, int y3) {
  return TCurvePoints{{x1, y1}, {x2, y2}, {x3, y3}};
}
}  // namespace

// Row order matters: callers number the presets from 1, and SfPresets in ApplyRetouch refers to
// them by number, so a row inserted in the middle would change the looks after it.
const std::array<TRetouchPreset, 14> RetouchPresets = {{
    {3, 0, C(42, 48, 167, 211, 255, 255), C(42, 48, 167, 211, 255, 255), C(42, 48, 167, 211, 255, 255)},
    {-38, 0, C(73, 63, 211, 214, 251, 244), C(81, 70, 211, 214, 251, 244), C(47, 45, 211, 214, 251, 244)},
    {-23, 0, C(71, 105, 129, 214, 246, 255), C(96, 117, 125, 221, 208, 255), C(104, 128, 146, 208, 202, 255)},
    {-40, 8, C(93, 45, 192, 158, 252, 178), C(93, 45, 192, 158, 252, 178), C(93, 45, 200, 144, 252, 178)},
    {20, 0, C(37, 39, 128, 149, 251, 255), C(37, 39, 132, 135, 251, 255), C(37, 39, 129, 146, 248, 250)},
    {0, 0, C(0, 0, 128, 131, 252, 209), C(0, 0, 127, 127, 253, 245), C(0, 0, 127, 127, 242, 245)},
    {-1, 0, C(71, 55, 150, 117, 220, 176), C(76, 51, 147, 116, 197, 191), C(63, 52, 140, 126, 204, 203)},
    {0, 0, C(0, 0, 130, 126, 255, 168), C(0, 0, 131, 132, 252, 230), C(0, 0, 67, 58, 250, 255)},
    {-79, 0, C(0, 0, 124, 123, 253, 239), C(0, 0, 124, 123, 255, 255), C(0, 0, 124, 123, 255, 255)},
    {0, 5, C(0, 0, 145, 179, 250, 217), C(26, 28, 93, 119, 173, 221), C(0, 0, 113, 105, 174, 211)},
    {0, 5, C(20, 21, 147, 182, 247, 236), C(26, 28, 111, 111, 235, 253), C(0, 0, 114, 134, 250, 247)},
    {0, 5, C(36, 42, 148, 150, 245, 172), C(70, 40, 151, 134, 242, 244), C(0, 0, 153, 110, 250, 247)},
    {-68, 0, C(51, 63, 97, 162, 235, 200), C(51, 63, 125, 184, 236, 214), C(51, 63, 96, 172, 233, 208)},
    {-100, 0, C(0, 0, 127, 127, 252, 229), C(0, 0, 127, 127, 231, 248), C(0, 0, 131, 141, 213, 247)},
}};

// A number outside 1 to 14 or a null picture changes nothing. The curves run on the result of the
// saturation and hue step, so the two calls cannot be swapped freely.
void ApplyRetouchPreset(TBitmap32* bmp, int32_t n) {
  if (n < 1 || n > 14 || !bmp) return;
  const TRetouchPreset& p = RetouchPresets[size_t(n - 1)];
  ApplySaturationHue(bmp, p.Saturation, p.Hue);
  ApplyChannelCurves(bmp, p.Red, p.Green, p.Blue);
}

void ApplyRetouch(TBitmap32* bmp, TRetouchType kind) {
  // Presets after the library correction for rtSF1 .. rtSF8.
  static constexpr int32_t SfPresets[8] = {1, 4, 5, 6, 7, 9, 10, 14};
  switch (kind) {
    case rtSharpen: SharpenBitmap(bmp, 1); break;
    case rtPerfect:
    case rtAll:
    case rtSF0:
    case rtSF9: AutoCorrect(bmp, 0); break;
    case rtCurve: ApplyRgbCurve(bmp, TCurvePoints{{0, 0}, {116, 137}, {255, 255}}); break;
    case rtSF1: case rtSF2: case rtSF3: case rtSF4: case rtSF5: case rtSF6: case rtSF7: case rtSF8:
      // The result is not looked at: the preset is applied even when the library correction could
      // not be made.
      AutoCorrect(bmp, 0);
      // Needs rtSF1 to rtSF8 to be consecutive values. For example rtSF3 gives index 2, preset 5,
      // which is RetouchPresets[4].
      ApplyRetouchPreset(bmp, SfPresets[kind - rtSF1]);
      break;
    default: break;  // rtRedEye, rtNone, rtMachine
  }
}

// False means an unknown mode or, for mode 0, that the library did not correct the picture; modes
// 1 and 2 report true in every case.
bool AutoCorrect(TBitmap32* bmp, uint8_t mode) {
  switch (mode) {
    case 0: return PerfectlyClearBitmap(bmp);
    case 1: AutoEnhance(bmp); return true;
    case 2: ApplyToneTable(bmp, 30); return true;
    default: return false;
  }
}

// For a null or empty picture, copy is left as it was. The conversion to 32 bits is done on bmp
// itself, so the caller's picture changes format too.
void MakeEnhanceCopy(TBitmap32* bmp, TBitmap32& copy) {
  if (!bmp || bmp->Empty()) return;
  ForceBitmap32(bmp);
  // Both sides must be under 100 for a plain copy: 80 x 99 is copied as it is, 300 x 50 goes
  // through the resampler.
  if (bmp->Width() < 100 && bmp->Height() < 100) copy = *bmp;
  else ResampleBitmapFit(bmp, &copy, 100, rkBilinear);
}

// The result is reset before the checks, so a null or empty picture yields the default analysis
// rather than an old one.
void AnalyseForEnhance(TBitmap32* bmp, TBitmap32* lumView, TBitmap32* satView, THAnalysis& analysis) {
  analysis = THAnalysis{};
  if (!bmp || bmp->Empty()) return;
  TBitmap32 copy;
  MakeEnhanceCopy(bmp, copy);

  uint32_t* p = copy.Pixels32();
  const size_t n = size_t(copy.Width()) * size_t(copy.Height());
  for (size_t i = 0; i < n; ++i) {
    const uint32_t r = (p[i] >> 16) & 255, g = (p[i] >> 8) & 255, b = p[i] & 255;
    // The weights add up to 256, so the shift keeps the range: white gives 255, pure red 77 * 255
    // >> 8 = 76.
    const uint32_t lum = (77 * r + 150 * g + 29 * b) >> 8;
    const uint32_t sat = uint32_t(SaturationByte(uint8_t(lum), uint8_t(g), uint8_t(b)));
    // Luminance replaces red and saturation replaces green, so the histogram's first two channels,
    // read below as Stats[0] and Stats[1], describe these instead of colours.
    p[i] = (p[i] & 0xFF0000FFu) | (lum << 16) | (sat << 8);
  }

  THistogram hist;
  hist.LoadBitmap(&copy);
  // Drawing the histograms is optional; AutoEnhance passes null for both views and only wants the
  // numbers.
  for (int kind = 0; kind < 2; ++kind) {
    TBitmap32* view = kind == 0 ? lumView : satView;
    if (!view || view->Empty()) continue;
    TCanvas canvas(view->View());
    hist.Draw(kind, canvas);
    canvas.Unbind();
  }
  const THistStats& lum = hist.Stats[0];
  const THistStats& sat = hist.Stats[1];
  // Both gaps are needed: modes 200 and 30 with means 120 and 60 (gaps 170 and 60) ask for white
  // balance, but with means 100 and 60 they do not.
  analysis.NeedWhiteBalance = std::abs(lum.Mode - sat.Mode) > 150 && std::abs(lum.Mean - sat.Mean) > 50;

  // No row nearer than the largest possible distance leaves these values.
  int32_t lumPos = 0, lumDist = 4080, lumClass = 0;
  FindNearestReference(0, lum.Buckets, lumPos, lumDist, lumClass);
  const bool readjust = lumDist > 500 && lumClass > 3;
  // A high class from a poor match is trusted only by half, rounded down: class 7 at distance 600
  // becomes 3, while at distance 500 it stays 7. The saturation class gets no such cut.
  if (readjust) lumClass /= 2;
  analysis.LevelClass = lumClass;
  analysis.LevelDistance = lumDist;
  int32_t satPos = 0, satDist = 4080, satClass = 0;
  FindNearestReference(1, sat.Buckets, satPos, satDist, satClass);
  analysis.SatClass = satClass;
  analysis.SatDistance = satDist;

  const std::string is = std::to_string(lumPos), ss = std::to_string(satPos);
  analysis.Report = "LH:" + BucketsText(lum.Buckets) + " \r\n" + "CH:" + BucketsText(sat.Buckets) + " \r\n" +
                    "LInx:" + std::to_string(lumClass) + "/ " + "Database: " + "Lvl: ID " + is + "," + "Inx " +
                    std::to_string(lumClass) + "," + "Err " + std::to_string(lumDist) + " / " + "Sat: ID " + ss +
                    "," + "Inx " + std::to_string(satClass) + "," + "Err " + std::to_string(satDist);
  if (lumDist > 500 && lumClass > 3) analysis.Report += " Readjust LvlInx";
}

void AutoEnhance(TBitmap32* bmp) {
  if (!bmp || bmp->Empty()) return;
  const auto& d = AutoEnhanceDefaults;
  THAnalysis a;
  // The analysis comes before any correction, so the classes describe the picture as it was given.
  AnalyseForEnhance(bmp, nullptr, nullptr, a);
  if (a.NeedWhiteBalance) {
    std::string dropped;
    WhiteBalanceByBrightest(bmp, 220, dropped);
  }
  // Each level class adds 10 to the base: class 3 gives 125 + 3 * 10 = 155. A base of 100 would
  // skip the step together with its class part.
  if (d[0] != 100) ApplyLevel(bmp, d[0] + a.LevelClass * d[1]);
  ApplyRgbCurve(bmp, TCurvePoints{{d[2], d[3]}, {d[4], d[5]}, {d[6], d[7]}});
  // The curve's middle point rises with the saturation class: class 2 gives 170 + 20 = 190. Class
  // 9 would give 260, more than a byte holds, hence the clamp.
  const int32_t y = ClampByte(d[11] + 10 * a.SatClass);
  ApplyHueSaturationCurve(bmp, TCurvePoints{{d[8], d[9]}, {d[10], y}, {d[12], d[13]}}, d[14]);
  if (d[15] != 0) ApplyContrast(bmp, d[15]);
  SharpenBitmap(bmp, uint8_t(d[16]));
}

bool PerfectlyClearBitmap(TBitmap32* bmp) {
  const TPerfectlyClearComprehensive correct = PerfectlyClearEntry();
  if (!correct || !bmp) return false;
  // A picture of three rows or fewer is left unchanged and still counts as corrected.
  if (bmp->Height() <= 3) return true;
  // The 24-bit copy the library corrects; the picture is written only when
  // it succeeds.
  TBitmap32 copy = bmp->Converted(pf24bit);
  uint8_t* first = copy.Bits();  // the bottom scan line: the buffer's start
  // The three channel pointers are one byte apart in the same interleaved pixels. They point into
  // copy's own buffer, so copy must stay alive and unmoved until the call returns.
  TPCImageDesc desc{copy.Width(), copy.Height(), copy.Stride(), 3, first, first + 1, first + 2};
  int32_t strength = 35;
  try {
    correct(&desc, 0, 0, 0, 1, 2, &strength, 1, 50, 1, 1.0f, 0, 0, 30, 0, 1.0f, 0, 0, 0);
  } catch (...) {
    // Only the copy has been handed to the library, so after an exception bmp still holds its
    // former pixels.
    return false;
  }
  // A 24-bit picture takes over the copy's buffer and keeps its format; a picture of any other
  // format comes back as 32-bit.
  if (bmp->PixelFormat() == pf24bit) {
    *bmp = std::move(copy);
    return true;
  }
  // Must come before the loop, which writes four bytes per pixel into the rows of bmp.
  ForceBitmap32(bmp);
  for (int32_t row = 0; row < bmp->Height(); ++row)
    UnpackRow24(copy.ScanLine(row), bmp->ScanLine(row), bmp->Width(), true);
  return true;
}
