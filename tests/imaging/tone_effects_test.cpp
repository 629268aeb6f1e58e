/*
 * Checks colour, tone and sharpening effects on small bitmaps against tables, per-pixel sums or
 * values worked out by hand. Table effects share one pattern: build or fetch the table, run the
 * effect on a copy, and compare it with the source mapped through that table. The other tests
 * spell out expected pixels, mostly with an odd alpha value to show that alpha is left alone.
 * Pixels hold blue in the low byte and red in the third, and Px takes its arguments in that order,
 * whereas TColor arguments hold red in the low byte.
 */
#include "imaging/tone_effects.h"

#include <gtest/gtest.h>

#include <utility>

#include "imaging/level_tables.h"
#include "tests/support/bitmap_support.h"

namespace {
using testsupport::Px;
using testsupport::Noise;
using testsupport::Flat;
using testsupport::SameBitmap;

// Every pixel's colour through a table, alpha kept: what a table effect must give.
TBitmap32 Mapped(const TBitmap32& src, const uint8_t* r, const uint8_t* g, const uint8_t* b) {
  TBitmap32 out = src;
  for (int32_t y = 0; y < out.Height(); ++y)
    for (int32_t x = 0; x < out.Width(); ++x) {
      const uint32_t p = out.Pixel(x, y);
      // Alpha is carried over by mask, and each colour byte is looked up in its own table and put
      // back at the same position.
      out.Pixel(x, y) = (p & 0xFF000000u) | uint32_t(r[(p >> 16) & 255]) << 16 | uint32_t(g[(p >> 8) & 255]) << 8 |
                        b[p & 255];
    }
  return out;
}

TCurvePoints Curve(int x1, int y1, int x2, int y2, int x3, int y3) {
  return TCurvePoints{{x1, y1}, {x2, y2}, {x3, y3}};
}
}  // namespace

TEST(CurveTable, NeutralIsIdentityAndBentCurvesNeverFall) {
  TCurveTable t;
  BuildCurveTable(Curve(0, 0, 128, 128, 255, 255), t);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t.Entries[size_t(i)].Y, i);
  // Apart from the first, these curves fall somewhere or list their points out of x order. The
  // table must still rise or stay level from entry to entry, so a later entry cannot be darker
  // than an earlier one.
  const TCurvePoints bends[] = {Curve(0, 0, 116, 137, 255, 255), Curve(30, 200, 60, 10, 250, 40),
                                Curve(0, 255, 128, 0, 255, 255), Curve(255, 0, 0, 255, 128, 128)};
  for (const auto& p : bends) {
    BuildCurveTable(p, t);
    for (int i = 1; i < 256; ++i) ASSERT_GE(t.Entries[size_t(i)].Y, t.Entries[size_t(i - 1)].Y);
  }
  BuildCurveTable(bends[0], t);
  EXPECT_NEAR(t.Entries[116].Y, 137, 1);
  EXPECT_LE(t.Entries[0].Y, 1);  // a later sample near black may land on entry 0
  EXPECT_EQ(t.Entries[255].Y, 255);
}

TEST(CurveTable, CachedCurvesFollowTheirPoints) {
  const TBitmap32 src = Noise(16, 9, 1);
  const TCurvePoints a = Curve(0, 0, 100, 160, 255, 255), b = Curve(0, 20, 128, 100, 240, 255);
  // The first curve comes back after the second, so a table remembered from the previous call and
  // used for other points would show.
  for (const TCurvePoints& p : {a, b, a}) {
    TCurveTable t;
    BuildCurveTable(p, t);
    uint8_t out[256];
    for (int i = 0; i < 256; ++i) out[i] = uint8_t(t.Entries[size_t(i)].Y);
    TBitmap32 bmp = src;
    ApplyRgbCurve(&bmp, p);
    EXPECT_TRUE(SameBitmap(bmp, Mapped(src, out, out, out)));
  }
  TBitmap32 bmp = src;
  ApplyRgbCurve(&bmp, Curve(0, 0, 128, 128, 255, 255));
  ApplyChannelCurves(&bmp, Curve(0, 0, 128, 128, 255, 255), Curve(0, 0, 128, 128, 255, 255),
                     Curve(0, 0, 128, 128, 255, 255));
  // The neutral middle point is 127 for this curve, where the RGB curves above use 128.
  ApplyHueSaturationCurve(&bmp, Curve(0, 0, 127, 127, 255, 255), 0);
  EXPECT_TRUE(SameBitmap(bmp, src));

  TCurveTable ta, tb;
  BuildCurveTable(a, ta);
  BuildCurveTable(b, tb);
  uint8_t ra[256], rb[256], id[256];
  for (int i = 0; i < 256; ++i) {
    ra[i] = uint8_t(ta.Entries[size_t(i)].Y);
    rb[i] = uint8_t(tb.Entries[size_t(i)].Y);
    id[i] = uint8_t(i);
  }
  // The bitmap still equals the source here because the neutral curves changed nothing, so the
  // expected picture can be built from the source. Green gets the identity table to show that the
  // channels do not share a curve.
  ApplyChannelCurves(&bmp, a, Curve(0, 0, 128, 128, 255, 255), b);
  EXPECT_TRUE(SameBitmap(bmp, Mapped(src, ra, id, rb)));
}

TEST(Hsl, FloatModelRoundTripsAndIntegerModelKeepsGreys) {
  int worst = 0;
  // Steps of 3 reach both 0 and 255 and give 86 values per channel, about 636,000 colours, without
  // walking through all 16.7 million.
  for (int r = 0; r < 256; r += 3)
    for (int g = 0; g < 256; g += 3)
      for (int b = 0; b < 256; b += 3) {
        float h, s, l;
        RgbToHslF(uint8_t(r), uint8_t(g), uint8_t(b), h, s, l);
        uint8_t R, G, B;
        HslToRgbF(h, s, l, R, G, B);
        worst = std::max({worst, std::abs(R - r), std::abs(G - g), std::abs(B - b)});
      }
  EXPECT_LE(worst, 1);
  // A grey has saturation 0, and its lightness alone must bring back exactly the same value. An
  // error of 1 here would tint or shift neutral areas.
  for (int v = 0; v < 256; ++v) {
    int32_t h, s, l;
    RgbToHslByte(uint8_t(v), uint8_t(v), uint8_t(v), h, s, l);
    EXPECT_EQ(s, 0);
    uint8_t R, G, B;
    HslToRgbByte(h, s, l, R, G, B);
    ASSERT_EQ(R, v);
    ASSERT_EQ(G, v);
    ASSERT_EQ(B, v);
  }
  // Red: L 127, S 255, H 0; hue 85 (a third of a turn) makes it green.
  int32_t h, s, l;
  RgbToHslByte(255, 0, 0, h, s, l);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s, 255);
  EXPECT_EQ(l, 127);
  // Blue lies two thirds of the way round the hue circle: 255 * 2 / 3 = 170.
  RgbToHslByte(0, 0, 255, h, s, l);
  EXPECT_EQ(h, 170);
  RgbToHslByte(255, 0, 10, h, s, l);  // just below red: hue -1 is stored as 253
  EXPECT_EQ(h, 253);
  TBitmap32 red = Flat(1, 1, Px(0, 0, 255, 77));
  ApplyHueSaturationCurve(&red, Curve(0, 0, 127, 127, 255, 255), 85);
  // Green comes out as (3, 253, 1) and not (0, 255, 0), because hue, saturation and lightness are
  // held as whole numbers on the way. Lightness is 127, not 127.5.
  EXPECT_EQ(red.Pixel(0, 0), Px(1, 253, 3, 77));
}

TEST(Hsl, SaturationHueScalesSaturation) {
  const TBitmap32 src = Noise(8, 8, 3);
  TBitmap32 same = src;
  // Even with both settings at 0 a channel may move by 1, so this effect is not an exact identity
  // as the neutral curves are.
  ApplySaturationHue(&same, 0, 0);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x)
      for (int sh = 0; sh < 32; sh += 8)
        ASSERT_LE(std::abs(int((same.Pixel(x, y) >> sh) & 255) - int((src.Pixel(x, y) >> sh) & 255)), 1);
  TBitmap32 grey = src;
  // Saturation -100 must make the three colour channels equal in each pixel, whatever the hue was,
  // and leave alpha as it was.
  ApplySaturationHue(&grey, -100, 0);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const uint32_t p = grey.Pixel(x, y);
      ASSERT_EQ((p >> 16) & 255, p & 255);
      ASSERT_EQ((p >> 8) & 255, p & 255);
      ASSERT_EQ(p >> 24, src.Pixel(x, y) >> 24);
    }
}

TEST(Levels, RowsFollowTheLawAndKnownValues) {
  const TBitmap32& t = LevelTables();
  EXPECT_EQ(t.Width(), 256);
  // One row for each level from 90 to 300: 300 - 90 + 1 = 211.
  EXPECT_EQ(t.Height(), 211);
  EXPECT_EQ(t.PixelFormat(), pf8bit);
  // The dark inputs get their own checks because they leave the power law: at level 300 the law
  // would turn 1 into about 40, while the table holds 8.
  struct {
    int level, in, out;
  } known[] = {{90, 128, 119},  {140, 1, 3},    {140, 2, 5},    {140, 3, 8},    {140, 128, 156},
               {190, 128, 177}, {300, 0, 1},    {300, 1, 8},    {300, 2, 16},   {300, 3, 23},
               {300, 4, 30},    {300, 5, 37},   {300, 6, 44},   {300, 7, 50},   {300, 128, 203},
               {300, 252, 254}, {300, 253, 254}, {300, 254, 255}, {300, 255, 255}};
  for (const auto& k : known) EXPECT_EQ(LevelTableRow(k.level)[k.in], k.out) << k.level << " " << k.in;
  // At level 100 the exponent is 100 / 100 = 1, so the row is the identity.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(LevelTableRow(100)[i], i);
  for (int level = 90; level <= 300; ++level) {
    const uint8_t* row = LevelTableRow(level);
    for (int i = 1; i < 256; ++i) ASSERT_GE(row[i], row[i - 1]) << level;
    EXPECT_EQ(row[255], 255);
    // The tolerance is half a step for rounding to a byte plus a trace for floating-point error.
    // Level 300 turns 128 into 255 * (128 / 255) ^ (1 / 3) = 202.7, stored as 203.
    for (int i = 40; i < 256; ++i)  // middle and upper range: the plain power law
      ASSERT_NEAR(row[i], 255 * std::pow(i / 255.0, 100.0 / level), 0.5 + 1e-9) << level << " " << i;
  }
}

TEST(Levels, ApplyLevelPicksTheClampedRow) {
  const TBitmap32 src = Noise(7, 5, 2);
  // Levels outside 90..300 use the nearest end row, so -9999 gives row 90 and does not index
  // outside the table.
  struct {
    int level, row;
  } cases[] = {{85, 90}, {-9999, 90}, {1000, 300}, {150, 150}};
  for (const auto& c : cases) {
    TBitmap32 bmp = src;
    ApplyLevel(&bmp, c.level);
    const uint8_t* r = LevelTableRow(c.row);
    EXPECT_TRUE(SameBitmap(bmp, Mapped(src, r, r, r))) << c.level;
  }
  TBitmap32 bmp = src;
  ApplyLevel(&bmp, 100);
  EXPECT_TRUE(SameBitmap(bmp, src));
}

TEST(ToneTable, LogCurveMixedAtStrength) {
  const auto full = BuildToneTable(100);
  EXPECT_EQ(full[1], 6);
  EXPECT_EQ(full[16], 68);
  EXPECT_EQ(full[128], 201);
  EXPECT_EQ(full[255], 255);
  const auto t30 = BuildToneTable(30);
  EXPECT_EQ(t30[0], 0);
  // The strength mixes the full curve with the identity in whole numbers: 30 * 73 / 100 = 21.9 is
  // cut to 21, giving 149.
  EXPECT_EQ(t30[128], 128 + (30 * (201 - 128)) / 100);
  EXPECT_EQ(t30[255], 255);
  const auto none = BuildToneTable(0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(none[size_t(i)], i);
  TBitmap32 empty;
  // An empty bitmap and a null pointer are both accepted and nothing is done.
  ApplyToneTable(&empty, 30);
  ApplyToneTable(nullptr, 30);
  EXPECT_TRUE(empty.Empty());
}

TEST(Contrast, AboutTheMiddle) {
  TBitmap32 bmp(5, 1);
  const uint8_t in[5] = {0, 100, 127, 130, 200};
  for (int x = 0; x < 5; ++x) bmp.Pixel(x, 0) = Px(in[x], in[x], in[x], 9);
  ApplyContrast(&bmp, 100);
  // At 100 the distance from 127 doubles: 100 gives 127 - 54 = 73 and 130 gives 133. 200 would
  // give 273 and 0 would give -127, so both are clamped.
  const uint8_t want[5] = {0, 73, 127, 133, 255};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(bmp.Pixel(x, 0), Px(want[x], want[x], want[x], 9)) << x;
  ApplyContrast(&bmp, 0);
  EXPECT_EQ(bmp.Pixel(1, 0), Px(73, 73, 73, 9));
}

// The report holds the rounded mean of the brightest pixel and the spread between its largest and
// smallest channel: (250 + 240 + 235) / 3 = 241.7 and 250 - 235 give 242 and 15. It is filled in
// whether or not the correction is applied.
TEST(WhiteBalance, StretchesOnlyBrightNeutralWhites) {
  struct {
    uint8_t r, g, b;
    int threshold;
    bool applied;
    const char* report;
  } cases[] = {
      {250, 240, 235, 220, true, "Avg:242, DMax:15"},
      {255, 245, 240, 220, false, "Avg:247, DMax:15"},  // largest above 250, smallest below
      {250, 240, 235, 243, false, "Avg:242, DMax:15"},  // not bright enough
      {250, 220, 235, 200, false, "Avg:235, DMax:30"},  // not neutral
      {0, 0, 0, 0, false, "Avg:0, DMax:0"},             // nothing to stretch
  };
  for (const auto& c : cases) {
    TBitmap32 bmp = Flat(3, 2, Px(100, 100, 100, 255));
    bmp.Pixel(1, 0) = Px(c.b, c.g, c.r, 255);
    // On the usual grey background a black pixel would not be the brightest, so the whole picture
    // turns black for this case.
    if (c.r == 0) bmp = Flat(3, 2, Px(0, 0, 0, 255));
    std::string report;
    EXPECT_EQ(WhiteBalanceByBrightest(&bmp, c.threshold, report), c.applied) << int(c.r);
    EXPECT_EQ(report, c.report);
    if (c.applied) {
      EXPECT_EQ(bmp.Pixel(1, 0), Px(255, 255, 255, 255));
      // 100 * 255 / 250 = 102, / 240 = 106.25, / 235 = 108.51
      EXPECT_EQ(bmp.Pixel(0, 0), Px(109, 106, 102, 255));
    }
  }
}

TEST(ColorBalance, GainsPerChannelInsideTheClippedRectangle) {
  TBitmap32 bmp = Flat(4, 3, Px(200, 200, 200, 7));
  const TBitmap32 before = bmp;
  // Zero second and third arguments cancel whatever the first one holds, so the picture must not
  // change at all.
  ColorBalanceRect(&bmp, TRect{0, 0, 4, 3}, 0x7F7F7F7Fu, 0, 0);
  EXPECT_TRUE(SameBitmap(bmp, before));
  // red: A0 = 2, B0 = 3 -> gain 249; green: C0 of green -1 with A1 = 5 -> gain 260;
  // blue: nothing.
  ColorBalanceRect(&bmp, TRect{1, 1, 99, 99}, 0x00000502u, 0x00000003u, 0x0000FF00u);
  EXPECT_EQ(bmp.Pixel(0, 0), before.Pixel(0, 0));
  // The gains are over 255: 255 - 2 * 3 = 249 and 255 + 1 * 5 = 260. So red is 200 * 249 / 255 =
  // 195.3 and green 200 * 260 / 255 = 203.9, rounded. The rectangle reaches far outside and is cut
  // to the bitmap, whose last pixel is (3, 2).
  EXPECT_EQ(bmp.Pixel(3, 2), Px(200, 204, 195, 7));
  EXPECT_EQ(bmp.Pixel(1, 1), Px(200, 204, 195, 7));
}

TEST(Sharpen, KernelsKeepFlatPicturesAndTheFrame) {
  // In both kernels the weights add up to the divisor, 28 - 12 = 16 and 6 - 4 = 2, so a flat area
  // must come back unchanged.
  for (uint8_t kind : {1, 2}) {
    TBitmap32 flat = Flat(6, 5, Px(90, 120, 150, 33));
    SharpenBitmap(&flat, kind);
    EXPECT_TRUE(SameBitmap(flat, Flat(6, 5, Px(90, 120, 150, 33)))) << int(kind);
  }
  TBitmap32 spike = Flat(5, 5, Px(100, 100, 100, 50));
  spike.Pixel(2, 2) = Px(200, 200, 200, 60);
  SharpenBitmap(&spike, 1);
  EXPECT_EQ(spike.Pixel(2, 2), Px(255, 255, 255, 60));  // (5600 - 1200) / 16 = 275
  EXPECT_EQ(spike.Pixel(2, 1), Px(93, 93, 93, 50));     // 1500 / 16
  EXPECT_EQ(spike.Pixel(1, 1), Px(87, 87, 87, 50));     // 1400 / 16
  // The outermost pixels lack a full set of neighbours and are left as they were.
  EXPECT_EQ(spike.Pixel(0, 0), Px(100, 100, 100, 50));
  TBitmap32 spike2 = Flat(5, 5, Px(100, 100, 100, 50));
  spike2.Pixel(2, 2) = Px(120, 120, 120, 50);
  SharpenBitmap(&spike2, 2);
  EXPECT_EQ(spike2.Pixel(2, 2), Px(160, 160, 160, 50));  // (720 - 400) / 2
  EXPECT_EQ(spike2.Pixel(2, 1), Px(90, 90, 90, 50));     // (600 - 420) / 2
  EXPECT_EQ(spike2.Pixel(1, 1), Px(100, 100, 100, 50));  // corners weigh 0
  // Two rows have no inner pixel, so the whole picture counts as frame.
  TBitmap32 thin = Noise(9, 2, 4), keep = thin;
  SharpenBitmap(&thin, 1);
  EXPECT_TRUE(SameBitmap(thin, keep));
}

TEST(RectMarks, InclusiveAndClipped) {
  TBitmap32 bmp = Flat(4, 4, Px(0, 100, 200, 5));
  HighlightRect(&bmp, TRect{2, 2, 10, 10});
  // Each channel is averaged with 240: (0 + 240) / 2 = 120 and (200 + 240) / 2 = 220. Alpha stays
  // 5.
  EXPECT_EQ(bmp.Pixel(3, 3), Px(120, 170, 220, 5));
  EXPECT_EQ(bmp.Pixel(2, 2), Px(120, 170, 220, 5));
  EXPECT_EQ(bmp.Pixel(1, 2), Px(0, 100, 200, 5));
  // Right and bottom belong to the rectangle, so one ending at 0 still covers pixel (0, 0) and
  // nothing else of the bitmap.
  MixColorRect(&bmp, TRect{-3, -3, 0, 0}, 0x00FF0000);  // TColor: blue in the third byte
  EXPECT_EQ(bmp.Pixel(0, 0), Px(127, 50, 100, 5));
  EXPECT_EQ(bmp.Pixel(1, 0), Px(0, 100, 200, 5));

  TBitmap32 dots = Flat(6, 6, 0);
  // Along each side the pixels with an odd running coordinate are set, counted from the bitmap's
  // origin. With inclusive edges, column 5 and row 5 are part of the outline.
  DrawDottedRect(&dots, TRect{0, 0, 5, 5}, 0x000000FF);  // red
  const uint32_t red = Px(0, 0, 255, 0);
  EXPECT_EQ(dots.Pixel(1, 0), red);
  EXPECT_EQ(dots.Pixel(2, 0), 0u);
  EXPECT_EQ(dots.Pixel(3, 5), red);
  EXPECT_EQ(dots.Pixel(0, 1), red);
  EXPECT_EQ(dots.Pixel(5, 3), red);
  EXPECT_EQ(dots.Pixel(0, 2), 0u);
  EXPECT_EQ(dots.Pixel(0, 5), 0u);  // bottom row: column 0 is even
  EXPECT_EQ(dots.Pixel(2, 2), 0u);
}

// The fallbacks are (0, 0), (127, 127) and (255, 255) for points 1, 2 and 3. A wrong number of
// pairs spoils the whole text, and a number too large for 32 bits also gives the fallback, while
// spaces at the ends and negative numbers are accepted.
TEST(CurveText, ParsesThreePairsOrGivesTheDefaults) {
  struct {
    const char* text;
    int n;
    TPoint want;
  } cases[] = {
      {"0,0 128,128 255,255", 2, {128, 128}},
      {"  10,20 30,40 250,245 ", 3, {250, 245}},
      {"10,20 30,40 250,245", 1, {10, 20}},
      {"0,0 128,128", 2, {127, 127}},            // two pairs only
      {"0,0 128,128 255,255 1,1", 1, {0, 0}},    // four pairs
      {"a,0 1,1 2,2", 1, {0, 0}},                // not a number: default
      {"0,0 1,x 2,2", 2, {127, 127}},
      {"0,0 1,1 $FF,2", 3, {255, 255}},          // decimal only
      {"0,0  1,1,2,2", 3, {255, 255}},
      {"-5,0 1,1 2,99999999999", 3, {255, 255}},
      {"-5,0 1,1 2,2", 1, {-5, 0}},
  };
  for (const auto& c : cases) {
    // Starting from (-1, -1), which is in no expected result, shows that the point really is
    // written.
    TPoint p{-1, -1};
    ParseCurvePoint(c.text, c.n, p);
    EXPECT_EQ(p, c.want) << c.text << " #" << c.n;
  }
  TPoint p{7, 7};
  // There is no fourth point, so the output keeps what it held.
  ParseCurvePoint("0,0 1,1 2,2", 4, p);
  EXPECT_EQ(p, (TPoint{7, 7}));
}

TEST(Sharpen, ConvolutionMatchesPerPixelSumsOnNoise) {
  // The last kernel is not symmetric, so a mirrored kernel would show. Its weights add up to 100
  // over a divisor of 3, which also drives many sums beyond 255.
  const int32_t kernels[][9] = {{-2, -1, -2, -1, 28, -1, -2, -1, -2}, {0, -1, 0, -1, 6, -1, 0, -1, 0},
                                {0, -1, 0, -1, 5, -1, 0, -1, 0},       {1, 2, 1, 2, 4, 2, 1, 2, 1},
                                {-9, 0, 9, -30, 100, 30, -9, 0, 9}};
  const int32_t divisors[] = {16, 2, 1, 16, 3};
  // Narrow rows take the scalar ends only; the large picture is cut into
  // bands of rows drawn at once.
  const std::pair<int32_t, int32_t> sizes[] = {{3, 6}, {4, 6}, {5, 6}, {8, 6}, {37, 6}, {45, 3}, {211, 317}};
  for (int k = 0; k < 5; ++k)
    for (const auto& [w, h] : sizes) {
      const TBitmap32 src = Noise(w, h, uint32_t(k * 100 + w));
      TBitmap32 got = src;
      Convolve3x3(got, kernels[k], divisors[k]);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          for (int sh = 0; sh < 32; sh += 8) {
            int want = int((src.Pixel(x, y) >> sh) & 255);
            // Alpha and the outer frame keep the source value; the rest is summed from the
            // untouched source, not from pixels already replaced.
            if (sh < 24 && x > 0 && y > 0 && x < w - 1 && y < h - 1) {
              int sum = 0;
              for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                  sum += kernels[k][(dy + 1) * 3 + dx + 1] * int((src.Pixel(x + dx, y + dy) >> sh) & 255);
              // The division cuts toward zero and the clamp follows it, so 1500 / 16 = 93.75 gives
              // 93 and a negative sum ends at 0.
              want = std::clamp(sum / divisors[k], 0, 255);
            }
            ASSERT_EQ(int((got.Pixel(x, y) >> sh) & 255), want) << k << " " << w << "x" << h << " " << x << "," << y;
          }
    }
}
