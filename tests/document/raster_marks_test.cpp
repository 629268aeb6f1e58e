#include "document/raster_marks.h"

#include <gtest/gtest.h>

#include "imaging/bitmap32.h"

TEST(SmoothLine, HorizontalLineOnPixelCentresTouchesOneRow) {
  TBitmap32 bmp(30, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) bmp.Pixel(x, y) = 0xFF102030;
  PxSmoothLines = true;
  DrawLineAA(bmp, 0x000000FF, 10.5f, 10, 20.5f, 10);  // red TColor
  for (int x = 11; x <= 20; ++x) {
    EXPECT_EQ(bmp.Pixel(x, 10), 0xFFFF0000u) << x;  // red in pixel order, opaque
    EXPECT_EQ(bmp.Pixel(x, 11), 0xFF102030u) << x;  // weight 0 keeps the pixel
  }
  EXPECT_EQ(bmp.Pixel(10, 10), 0xFF102030u);
  EXPECT_EQ(bmp.Pixel(21, 10), 0xFF102030u);
}

TEST(SmoothLine, EdgesOfTheRange) {
  PxSmoothLines = true;
  TBitmap32 bmp(10, 10);
  DrawLineAA(bmp, 0xFFFFFF, 2, 2, 2, 2);        // equal points
  DrawLineAA(bmp, 0xFFFFFF, 0, 0, 2e7f, 5);     // beyond the limit
  DrawLineAA(bmp, 0xFFFFFF, -5e6f, 3.5f, 5e6f, 3.5f);  // long but walked only inside
  for (int x = 0; x < 10; ++x) EXPECT_EQ(bmp.Pixel(x, 2) >> 24, 0u);
  EXPECT_EQ(bmp.Pixel(5, 3), 0x80808080u);  // half weight on rows 3 and 4
  EXPECT_EQ(bmp.Pixel(5, 4), 0x80808080u);
  EXPECT_EQ(MixColor(0x00FF00FF, 0xFF000000, 0.5f), 0x00800080u);
}

TEST(RasterRoutines, DottedLineAndRectangleTints) {
  TBitmap32 bmp(8, 8);
  DrawDottedVLine(bmp, 7, 0, 7, 0xFF0000FF);  // last column: nothing
  for (int y = 0; y < 8; ++y) EXPECT_EQ(bmp.Pixel(7, y), 0u);
  DrawDottedVLine(bmp, 0, -3, 20, 0xFF0000FF);
  EXPECT_EQ(bmp.Pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(bmp.Pixel(0, 1), 0x00FFFFFFu);
  EXPECT_EQ(bmp.Pixel(0, 7), 0x00FFFFFFu);

  TBitmap32 t(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) t.Pixel(x, y) = 0x80204060;
  TintRect(t, {2, 2, 10, 10}, 0x00FFFFFF);  // partly outside: inside part only
  EXPECT_EQ(t.Pixel(3, 3), 0x808F9FAFu);
  EXPECT_EQ(t.Pixel(1, 1), 0x80204060u);
  BrightenRect(t, {0, 0, 0, 0}, 300);
  EXPECT_EQ(t.Pixel(0, 0), 0x80FFFFFFu);
  ColorizeRect(t, {1, 0, 1, 0}, 0);
  // L of (0x20, 0x40, 0x60) halves with black.
  const uint32_t l = ((0x20 * 4897 + 0x40 * 9617 + 0x60 * 1868) >> 14) / 2;
  EXPECT_EQ(t.Pixel(1, 0), 0x80000000u | (l << 16) | (l << 8) | l);
}

TEST(RasterRoutines, MaskIntoAndOutOfAlpha) {
  TBitmap32 src(3, 2);
  src.Pixel(0, 0) = 0x40000000;
  src.Pixel(2, 1) = 0xFF123456;
  TBitmap32 mask;
  AlphaToMaskBitmap(src, mask);
  EXPECT_EQ(mask.Pixel(0, 0), 0x40404040u);
  EXPECT_EQ(mask.Pixel(2, 1), 0xFFFFFFFFu);
  TBitmap32 dst(4, 4);
  CopyMaskToAlpha(dst, {2, 2, 0, 0}, mask);  // only a 2 x 2 part overlaps
  EXPECT_EQ(dst.Pixel(2, 2) >> 24, 0x40u);
  EXPECT_EQ(dst.Pixel(0, 0) >> 24, 0u);
}

TEST(Marks, SelectionFrameDrawsItsHandles) {
  InitializeMarkPictures();
  TBitmap32 bmp(60, 60);
  DrawSelectionFrame(bmp, FQuad(10, 10, 50, 10, 50, 50, 10, 50), 0x00FF0000, true, false, true);
  EXPECT_EQ(bmp.Pixel(10, 10) >> 24, 255u);  // corner handle
  EXPECT_EQ(bmp.Pixel(30, 50) >> 24, 255u);  // edge middle
  EXPECT_EQ(bmp.Pixel(30, 30), 0u);
  TBitmap32 hidden(60, 60);
  DrawSelectionFrame(hidden, FQuad(10, 10, 50, 10, 50, 50, 10, 50), 0x00FF0000, true, false, false);
  EXPECT_EQ(hidden.Pixel(30, 52), 0u);  // no handle below the edge
  FinalizeMarkPictures();
}

TEST(PenLine, OnePixelLineLeavesOutItsEndAndClipsFarEnds) {
  PxSmoothLines = false;
  TBitmap32 bmp(12, 12);
  bmp.FillZero();
  DrawLineAA(bmp, 0x000000FF, 2, 3, 8, 3);
  for (int x = 2; x < 8; ++x) EXPECT_EQ(bmp.Pixel(x, 3), 0xFFFF0000u) << x;
  EXPECT_EQ(bmp.Pixel(8, 3), 0u);
  DrawLineColor(bmp, 0, 0, 5, 5, 0x00FF00);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bmp.Pixel(i, i), 0xFF00FF00u) << i;
  // Ends far outside: only the pixels inside are walked.
  DrawLineColor(bmp, -2000000000, 10, 2000000000, 10, 0xFF0000);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(bmp.Pixel(x, 10), 0xFF0000FFu) << x;
  DrawLineColor(bmp, -50, -50, -10, -60, 0xFF0000);  // wholly outside
  PxSmoothLines = true;
}

TEST(RasterRoutines, BitmapFillTilesTheBrushFromTheBitmapOrigin) {
  // Each covered pixel is the brush pixel at (x mod width, y mod height),
  // made opaque; spans start and end anywhere within a brush row.
  TBitmap32 brush(7, 3, pf32bit);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 7; ++x) brush.Pixel(x, y) = uint32_t(0x00102030 + 0x10 * x + 0x1000 * y);
  for (const float left : {0.0f, 3.4f, 6.6f, 13.0f}) {
    TBitmap32 dst(40, 12, pf32bit);
    TFPoly poly{};
    poly.Count = 4;
    poly.Points[0] = {left, 1.0f};
    poly.Points[1] = {left + 17.3f, 2.0f};
    poly.Points[2] = {left + 21.0f, 11.0f};
    poly.Points[3] = {left - 3.0f, 9.0f};
    FillPolygonWithBitmap(dst, brush, poly);
    int32_t covered = 0;
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        const uint32_t px = dst.Pixel(x, y);
        if (px == 0) continue;
        ++covered;
        ASSERT_EQ(px, brush.Pixel(x % 7, y % 3) | 0xFF000000u) << x << "," << y;
      }
    EXPECT_GT(covered, 150) << left;
  }
}
