/*
 * Applies one named photo effect to a picture file. A table ties each effect name to its argument
 * count and to a lambda that unpacks the integers and calls the imaging function. CmdEffect finds
 * the row, checks the count and parses the numbers before it loads the picture, so the lambdas can
 * index their values without checks. The tone effects are initialised once before the effect runs,
 * and the result is then saved. The usage text comes from the same table, so a new row is listed
 * there by itself.
 */
#include <cstdio>
#include <functional>
#include <strings.h>

#include "document/photo_filters.h"
#include "imaging/tone_effects.h"
#include "tools/tool_commands.h"
#include "tools/tool_pictures.h"

namespace {
using TInts = std::vector<int32_t>;

// Takes six values starting at "at"; the caller guarantees that they exist. The channel curves
// read at 0, 6 and 12 of their 18 values.
TCurvePoints CurveOf(const TInts& v, size_t at) {
  return TCurvePoints{{v[at], v[at + 1]}, {v[at + 2], v[at + 3]}, {v[at + 4], v[at + 5]}};
}

struct TEffect {
  const char* Name;
  const char* Args;
  // CmdEffect demands exactly this many, so it has to cover the highest index used in Run:
  // huesaturation reads v[6] and needs 7.
  size_t Count;  // integer arguments
  std::function<void(TBitmap32&, const TInts&)> Run;
};

const std::vector<TEffect>& Effects() {
  static const std::vector<TEffect> effects = {
      {"grayscale", "", 0, [](TBitmap32& b, const TInts&) { BmpGrayscale(&b); }},
      {"sepia", "", 0, [](TBitmap32& b, const TInts&) { BmpSepia(&b); }},
      {"tonecurve", "X1 Y1 X2 Y2 X3 Y3", 6,
       [](TBitmap32& b, const TInts& v) { BmpToneCurve(&b, {v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}); }},
      {"colorbalance", "FACTOR BLUE GREEN RED", 4,
       [](TBitmap32& b, const TInts& v) {
         // Packs blue into the lowest byte, green above it and red into the third: 16 32 48
         // becomes 0x302010. The masks keep a negative or too large value from spilling into its
         // neighbours.
         BmpColorBalance(&b, v[0], (v[1] & 255) | (v[2] & 255) << 8 | (v[3] & 255) << 16);
       }},
      {"flip", "MODE", 1, [](TBitmap32& b, const TInts& v) { BmpFlip(&b, uint8_t(v[0])); }},
      {"sharpen", "MODE", 1, [](TBitmap32& b, const TInts& v) { BmpSharpen(&b, v[0]); }},
      {"rgbcurve", "X1 Y1 X2 Y2 X3 Y3", 6, [](TBitmap32& b, const TInts& v) { ApplyRgbCurve(&b, CurveOf(v, 0)); }},
      {"channelcurves", "R(6) G(6) B(6)", 18,
       [](TBitmap32& b, const TInts& v) { ApplyChannelCurves(&b, CurveOf(v, 0), CurveOf(v, 6), CurveOf(v, 12)); }},
      {"huesaturation", "X1 Y1 X2 Y2 X3 Y3 HUE", 7,
       [](TBitmap32& b, const TInts& v) { ApplyHueSaturationCurve(&b, CurveOf(v, 0), v[6]); }},
      {"saturationhue", "SATURATION HUE", 2,
       [](TBitmap32& b, const TInts& v) { ApplySaturationHue(&b, v[0], v[1]); }},
      {"level", "LEVEL", 1, [](TBitmap32& b, const TInts& v) { ApplyLevel(&b, v[0]); }},
      {"tone", "STRENGTH", 1, [](TBitmap32& b, const TInts& v) { ApplyToneTable(&b, v[0]); }},
      {"contrast", "CONTRAST", 1, [](TBitmap32& b, const TInts& v) { ApplyContrast(&b, v[0]); }},
      {"whitebalance", "THRESHOLD", 1,
       [](TBitmap32& b, const TInts& v) {
         std::string report;
         // The result is only printed; the picture is saved in either case.
         const bool applied = WhiteBalanceByBrightest(&b, v[0], report);
         std::printf("report: %s\napplied: %s\n", report.c_str(), applied ? "yes" : "no");
       }},
      {"colorbalancerect", "A B C (packed signed bytes: red, green, blue, all)", 3,
       [](TBitmap32& b, const TInts& v) {
         // The casts keep the bits of negative numbers, so -1 arrives as 0xFFFFFFFF, four signed
         // bytes of -1.
         ColorBalanceRect(&b, TRect{0, 0, b.Width(), b.Height()}, uint32_t(v[0]), uint32_t(v[1]), uint32_t(v[2]));
       }},
      {"sharpenkind", "KIND", 1, [](TBitmap32& b, const TInts& v) { SharpenBitmap(&b, uint8_t(v[0])); }},
      {"highlight", "LEFT TOP RIGHT BOTTOM", 4,
       [](TBitmap32& b, const TInts& v) { HighlightRect(&b, TRect{v[0], v[1], v[2], v[3]}); }},
      {"mixcolor", "LEFT TOP RIGHT BOTTOM TCOLOR", 5,
       [](TBitmap32& b, const TInts& v) { MixColorRect(&b, TRect{v[0], v[1], v[2], v[3]}, TColor(v[4])); }},
      {"dotted", "LEFT TOP RIGHT BOTTOM TCOLOR", 5,
       [](TBitmap32& b, const TInts& v) { DrawDottedRect(&b, TRect{v[0], v[1], v[2], v[3]}, TColor(v[4])); }},
  };
  return effects;
}

int EffectUsage() {
  std::fprintf(stderr, "usage: brevano-tool effect IN OUT NAME [ARGS]\neffects:\n");
  for (const TEffect& e : Effects()) std::fprintf(stderr, "  %s %s\n", e.Name, e.Args);
  return 2;
}
}  // namespace

// effect IN OUT NAME [ARGS]: one photo effect on a picture file.
int CmdEffect(const TToolArgs& args) {
  if (args.size() < 3) return EffectUsage();
  const TEffect* effect = nullptr;
  for (const TEffect& e : Effects())
    if (strcasecmp(e.Name, args[2].c_str()) == 0) effect = &e;
  // Both missing and surplus arguments are refused: tonecurve needs exactly 9, three of them IN,
  // OUT and NAME. Usage errors return 2, file errors 1.
  if (!effect || args.size() != 3 + effect->Count) return EffectUsage();
  TInts values(effect->Count);
  for (size_t i = 0; i < effect->Count; ++i)
    if (!ParseToolInt(args[3 + i], values[i])) return EffectUsage();
  TBitmap32 bmp;
  if (!LoadToolPicture(args[0], bmp)) {
    std::fprintf(stderr, "effect: cannot read %s\n", args[0].c_str());
    return 1;
  }
  InitializeToneEffects();
  effect->Run(bmp, values);
  if (!SaveToolPicture(args[1], bmp)) {
    std::fprintf(stderr, "effect: cannot write %s: %s\n", args[1].c_str(), ToolWriteReason().c_str());
    return 1;
  }
  std::printf("size: %dx%d\n", bmp.Width(), bmp.Height());
  return 0;
}
