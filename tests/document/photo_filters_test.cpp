/*
 * Checks the in-place picture filters against small bitmaps whose results can be worked out by
 * hand. The tests run a filter through a pointer, then compare single pixels, or the whole picture
 * with a copy saved beforehand. The tone curve is covered in two layers: first the 256-entry table
 * alone, then pictures whose colour bytes must equal lookups in that table. Px takes blue, green,
 * red and alpha in that order, and alpha has to come through each filter unchanged.
 */
#include "document/photo_filters.h"

#include <gtest/gtest.h>

#include "tests/support/bitmap_support.h"

namespace {
using testsupport::Px;
using testsupport::Noise;
using testsupport::Flat;
using testsupport::SameBitmap;

uint32_t Filtered(uint32_t p, void (*filter)(TBitmap32*)) {
  TBitmap32 b = Flat(1, 1, p);
  filter(&b);
  return b.Pixel(0, 0);
}
}  // namespace

TEST(PhotoFilters, GreyAndSepia) {
  // Grey is weighted while sepia starts from the plain mean: pure red 255 gives grey 76 (0.299 *
  // 255), but sepia 255 / 3 = 85, then +15 for green and +30 for red. The 250 row checks clamping,
  // as 265 and 280 both end at 255.
  struct {
    uint32_t in, grey, sepia;
  } cases[] = {
      {Px(0, 0, 255, 9), Px(76, 76, 76, 9), Px(85, 100, 115, 9)},
      {Px(255, 255, 255, 255), Px(255, 255, 255, 255), Px(255, 255, 255, 255)},
      {Px(0, 0, 0, 0), Px(0, 0, 0, 0), Px(0, 15, 30, 0)},
      {Px(90, 90, 90, 1), Px(90, 90, 90, 1), Px(90, 105, 120, 1)},
      {Px(250, 250, 250, 3), Px(250, 250, 250, 3), Px(250, 255, 255, 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Filtered(c.in, BmpGrayscale), c.grey) << std::hex << c.in;
    EXPECT_EQ(Filtered(c.in, BmpSepia), c.sepia) << std::hex << c.in;
  }
  // An 8-bit picture has to come out as 32-bit, so callers can't rely on the old row layout
  // afterwards.
  TBitmap32 grey(2, 2, pf8bit);
  BmpGrayscale(&grey);
  EXPECT_EQ(grey.PixelFormat(), pf32bit);
}

TEST(PhotoFilters, ToneCurveTableNeverFallsAndKeepsEnds) {
  const auto lift = BuildBmpToneCurveTable({0, 0}, {128, 160}, {255, 255});
  EXPECT_EQ(lift[0], 0);
  EXPECT_EQ(lift[255], 255);
  EXPECT_NEAR(lift[128], 160, 1);
  for (int i = 1; i < 256; ++i) EXPECT_GE(lift[size_t(i)], lift[size_t(i - 1)]);
  // With the middle point lifted from 128 to 160, the curve may not dip below the diagonal
  // anywhere.
  for (int i = 1; i < 255; ++i) EXPECT_GE(lift[size_t(i)], i) << i;

  const auto steps = BuildBmpToneCurveTable({50, 20}, {60, 240}, {200, 230});
  for (int i = 0; i <= 50; ++i) EXPECT_EQ(steps[size_t(i)], 20);
  // The spline overshoots above P3 between P2 and P3; the never-falling pass
  // then carries that peak through the tail.
  EXPECT_GT(steps[199], 230);
  for (int i = 200; i < 256; ++i) EXPECT_EQ(steps[size_t(i)], steps[199]);
  for (int i = 1; i < 256; ++i) EXPECT_GE(steps[size_t(i)], steps[size_t(i - 1)]);

  // Points outside 0..255 and a falling X range stay inside the table.
  const auto wild = BuildBmpToneCurveTable({-80, 400}, {300, -9}, {1000, 1000});
  for (int i = 1; i < 256; ++i) EXPECT_GE(wild[size_t(i)], wild[size_t(i - 1)]);
  // With X falling from 200 to 50, the ends still take the Y of the first and last points, 10 and
  // 240.
  const auto back = BuildBmpToneCurveTable({200, 10}, {100, 100}, {50, 240});
  EXPECT_EQ(back[0], 10);
  EXPECT_EQ(back[255], 240);
}

TEST(PhotoFilters, ToneCurveOnPictures) {
  const TBitmap32 src = Noise(9, 4, 1);
  TBitmap32 bmp = src;
  // A straight curve must change nothing, which also leaves bmp equal to src for the lifted curve
  // that follows.
  BmpToneCurve(&bmp, {0, 0}, {128, 128}, {255, 255});
  EXPECT_TRUE(SameBitmap(bmp, src));
  const auto t = BuildBmpToneCurveTable({0, 0}, {128, 160}, {255, 255});
  BmpToneCurve(&bmp, {0, 0}, {128, 160}, {255, 255});
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 9; ++x) {
      const uint32_t p = src.Pixel(x, y);
      ASSERT_EQ(bmp.Pixel(x, y), (p & 0xFF000000u) | uint32_t(t[(p >> 16) & 255]) << 16 |
                                     uint32_t(t[(p >> 8) & 255]) << 8 | t[p & 255]);
    }
  TBitmap32 rgb(3, 2, pf24bit), grey(3, 2, pf8bit);
  // Byte 8 of a 24-bit row is the third byte of pixel 2 (2 * 3 + 2).
  rgb.ScanLine(1)[8] = 128;
  BmpToneCurve(&rgb, {0, 0}, {128, 160}, {255, 255});
  EXPECT_EQ(rgb.PixelFormat(), pf24bit);
  EXPECT_EQ(rgb.ScanLine(1)[8], t[128]);
  BmpToneCurve(&grey, {0, 0}, {128, 160}, {255, 255});
  EXPECT_EQ(grey.PixelFormat(), pf24bit);
}

TEST(PhotoFilters, ColorBalanceShiftsThroughTables) {
  TBitmap32 bmp(2, 1);
  bmp.Pixel(0, 0) = Px(100, 100, 100, 4);
  bmp.Pixel(1, 0) = Px(5, 250, 240, 4);
  const TBitmap32 before = bmp;
  BmpColorBalance(&bmp, 3, 0);
  EXPECT_TRUE(SameBitmap(bmp, before));
  // Each byte is a signed shift multiplied by the strength 3: blue 100 - 30 = 70, green 100 - 6 =
  // 94, red 100 + 30 = 130. In the second pixel 5 - 30 and 240 + 30 clamp to 0 and 255.
  BmpColorBalance(&bmp, 3, (10 << 16) | (0xFE << 8) | 0xF6);  // red +10, green -2, blue -10
  EXPECT_EQ(bmp.Pixel(0, 0), Px(70, 94, 130, 4));
  EXPECT_EQ(bmp.Pixel(1, 0), Px(0, 244, 255, 4));
}

TEST(PhotoFilters, FlipsComposeToTheIdentity) {
  const TBitmap32 src = Noise(5, 3, 2);
  for (uint8_t mode : {1, 2, 3}) {
    TBitmap32 bmp = src;
    BmpFlip(&bmp, mode);
    EXPECT_FALSE(SameBitmap(bmp, src)) << int(mode);
    BmpFlip(&bmp, mode);
    EXPECT_TRUE(SameBitmap(bmp, src)) << int(mode);
  }
  TBitmap32 bmp = src;
  BmpFlip(&bmp, 1);
  EXPECT_EQ(bmp.Pixel(0, 0), src.Pixel(4, 0));
  bmp = src;
  BmpFlip(&bmp, 2);
  EXPECT_EQ(bmp.Pixel(0, 0), src.Pixel(0, 2));
  EXPECT_EQ(bmp.Pixel(3, 1), src.Pixel(3, 1));  // the middle row of an odd height stays
  bmp = src;
  BmpFlip(&bmp, 3);
  EXPECT_EQ(bmp.Pixel(0, 0), src.Pixel(4, 2));
  // Modes outside 1 to 3 leave the picture untouched.
  for (uint8_t mode : {0, 4, 200}) {
    bmp = src;
    BmpFlip(&bmp, mode);
    EXPECT_TRUE(SameBitmap(bmp, src));
  }
  TBitmap32 one = Flat(1, 1, 42);
  BmpFlip(&one, 3);
  EXPECT_EQ(one.Pixel(0, 0), 42u);
}

TEST(PhotoFilters, SharpenKernels) {
  // Two rows leave no pixel with neighbours on all sides, so both modes must return the picture as
  // it was.
  TBitmap32 thin = Noise(6, 2, 3), keep = thin;
  BmpSharpen(&thin, 1);
  BmpSharpen(&thin, 2);
  EXPECT_TRUE(SameBitmap(thin, keep));
  for (int mode : {1, 2}) {
    TBitmap32 flat = Flat(4, 4, Px(10, 128, 250, 77));
    BmpSharpen(&flat, mode);
    EXPECT_TRUE(SameBitmap(flat, Flat(4, 4, Px(10, 128, 250, 77)))) << mode;
  }
  TBitmap32 spot = Flat(5, 5, Px(100, 100, 100, 200));
  spot.Pixel(2, 2) = Px(110, 90, 100, 10);
  BmpSharpen(&spot, 2);
  // The neighbours must be read as they were before sharpening: with already changed values above
  // and to the left (90 each), blue would be 550 - 380 = 170 instead of 150.
  EXPECT_EQ(spot.Pixel(2, 2), Px(150, 50, 100, 10));  // 5c - 4 * 100
  EXPECT_EQ(spot.Pixel(2, 1), Px(90, 110, 100, 200));  // 500 - 300 - centre
  EXPECT_EQ(spot.Pixel(1, 1), Px(100, 100, 100, 200));
  TBitmap32 same = spot;
  BmpSharpen(&spot, 0);
  BmpSharpen(&spot, 3);
  EXPECT_TRUE(SameBitmap(spot, same));
}
