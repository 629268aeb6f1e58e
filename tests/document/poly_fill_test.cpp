#include "document/poly_fill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "imaging/bitmap32.h"

namespace {

TFPoly MakePoly(std::initializer_list<TFPoint> pts) {
  TFPoly p{};
  for (const auto& q : pts) p.Points[p.Count++] = q;
  return p;
}

TFPoly Star(float cx, float cy, float r) {
  // Five points joined every second point: a self-crossing pentagram.
  TFPoly p{};
  for (int i = 0; i < 5; ++i) {
    const double a = (-90.0 + i * 144.0) * M_PI / 180.0;
    p.Points[p.Count++] = {float(cx + r * std::cos(a)), float(cy + r * std::sin(a))};
  }
  return p;
}

uint8_t AlphaAt(const TBitmap32& b, int x, int y) { return b.Pixel(x, y) >> 24; }

int CountTouched(const TBitmap32& b) {
  int n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) n += b.Pixel(x, y) != 0;
  return n;
}

}  // namespace

TEST(PolyFill, SolidRectangleFillsInsideOnly) {
  TBitmap32 bmp(12, 12);
  FillPolygonAA(bmp, MakePoly({{2, 2}, {9, 2}, {9, 9}, {2, 9}}), 0x00FFFFFF);
  // Full coverage blends at weight 255, which gives 254 over 0.
  EXPECT_EQ(bmp.Pixel(5, 5), 0xFEFEFEFEu);
  EXPECT_EQ(bmp.Pixel(3, 3), 0xFEFEFEFEu);
  EXPECT_EQ(bmp.Pixel(0, 0), 0u);
  EXPECT_EQ(bmp.Pixel(11, 5), 0u);
  EXPECT_EQ(bmp.Pixel(5, 11), 0u);
}

TEST(PolyFill, FillLevelGivesOnlyThreeCoverageSteps) {
  TBitmap32 bmp(16, 16);
  FillPolygonAA(bmp, MakePoly({{1.3f, 2.7f}, {13.6f, 4.1f}, {7.2f, 14.4f}}), 0x00FFFFFF);
  // Two by two samples: coverage 0, 1/2 or full, seen in the blue byte.
  std::set<int> blues;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) blues.insert(bmp.Pixel(x, y) & 0xFF);
  for (int b : blues) EXPECT_TRUE(b == 0 || b == 127 || b == 254) << b;
  EXPECT_TRUE(blues.count(127));
}

TEST(PolyFill, ColourByteOrder) {
  TBitmap32 bmp(8, 8);
  // FillPolygonAA takes pixel order; the edge variant takes a TColor ($00BBGGRR).
  FillPolygonAA(bmp, MakePoly({{0, 0}, {8, 0}, {8, 4}, {0, 4}}), 0x000000FF);
  FillPolygonEdgeAA(bmp, MakePoly({{0, 4}, {8, 4}, {8, 8}, {0, 8}}), 0x000000FF, 0.0f);
  EXPECT_EQ(bmp.Pixel(4, 1) & 0x00FFFFFF, 0x000000FEu);  // blue byte
  EXPECT_EQ(bmp.Pixel(4, 6) & 0x00FFFFFF, 0x00FE0000u);  // red byte
  EXPECT_EQ(SwapColorRB(0x80112233u), 0x80332211u);
}

TEST(PolyFill, SelfCrossingStarIsFilledInTheCentre) {
  TBitmap32 bmp(64, 64);
  FillPolygonAA(bmp, Star(32, 32, 28), 0x00FFFFFF);
  EXPECT_EQ(AlphaAt(bmp, 32, 33), 254);  // winding 2 in the pentagon
  EXPECT_EQ(AlphaAt(bmp, 32, 8), 254);   // a tip
  EXPECT_EQ(AlphaAt(bmp, 5, 60), 0);     // outside
}

TEST(PolyFill, HundredPointStarOutlineStaysNearItsEdges) {
  TFPoly p{};
  for (int i = 0; i < 100; ++i) {
    const double a = i * 2 * M_PI / 100;
    const double r = (i % 2) ? 20 : 40;
    p.Points[p.Count++] = {float(50 + r * std::cos(a)), float(50 + r * std::sin(a))};
  }
  TBitmap32 bmp(100, 100);
  TPxFillRec fill;
  fill.Mode = 0;
  fill.Alpha = 255;
  DrawPolygonAA(bmp, p, 0x00FFFFFF, 1.0f, true, fill);
  EXPECT_EQ(AlphaAt(bmp, 50, 50), 0);  // no fill, only the band
  EXPECT_GT(AlphaAt(bmp, 89, 50), 200);  // just inside the outer tip at (90, 50)
  EXPECT_EQ(AlphaAt(bmp, 99, 50), 0);
}

TEST(PolyFill, OutlineBandIsTwiceTheWidth) {
  TBitmap32 bmp(40, 40);
  TPxFillRec fill;
  fill.Mode = 0;
  fill.Alpha = 255;
  DrawPolygonAA(bmp, MakePoly({{10, 10}, {30, 10}, {30, 30}, {10, 30}}), 0x00FFFFFF, 1.0f, true, fill);
  // Along the left edge x = 10 the band covers 9..11: pixels 9 and 10.
  EXPECT_GT(AlphaAt(bmp, 9, 20), 200);
  EXPECT_GT(AlphaAt(bmp, 10, 20), 200);
  EXPECT_EQ(AlphaAt(bmp, 8, 20), 0);
  EXPECT_EQ(AlphaAt(bmp, 12, 20), 0);
  EXPECT_EQ(AlphaAt(bmp, 20, 20), 0);
}

TEST(PolyFill, SharedFillRecordIsRestored) {
  PxFillRec.Mode = 1;
  PxFillRec.Color = 0x123456;
  PxFillRec.Alpha = 99;
  TBitmap32 bmp(20, 20);
  FillPolygonEdgeAA(bmp, MakePoly({{2, 2}, {18, 3}, {10, 17}}), 0x00FF00FF, 0.9f);
  EXPECT_EQ(PxFillRec.Mode, 1);
  EXPECT_EQ(PxFillRec.Color, 0x123456u);
  EXPECT_EQ(PxFillRec.Alpha, 99);
}

TEST(PolyFill, OutsideAndDegenerateDrawNothing) {
  struct {
    const char* name;
    TFPoly poly;
  } cases[] = {
      {"left of the bitmap", MakePoly({{-30, 1}, {-20, 1}, {-20, 8}})},
      {"below", MakePoly({{1, 20}, {8, 20}, {8, 30}})},
      {"two points", MakePoly({{1, 1}, {8, 8}})},
      {"flat", MakePoly({{1, 5}, {8, 5}, {4, 5}})},
      {"empty", MakePoly({})},
  };
  TPxFillRec fill;
  fill.Alpha = 255;
  for (const auto& c : cases) {
    TBitmap32 bmp(10, 10);
    DrawPolygonAA(bmp, c.poly, 0x00FFFFFF, 1.0f, false, fill);
    EXPECT_EQ(CountTouched(bmp), 0) << c.name;
  }
  TBitmap32 bmp(10, 10);
  TFPoly bad = MakePoly({{1, 1}, {8, 1}, {8, 8}});
  bad.Count = 5000;  // a count read from a damaged file
  FillPolygonAA(bmp, bad, 0x00FFFFFF);
}

TEST(PolyFill, HugeCoordinatesAreClippedAtTheBitmap) {
  TBitmap32 bmp(10, 10);
  FillPolygonAA(bmp, MakePoly({{-1e7f, -1e7f}, {1e7f, -1e7f}, {1e7f, 1e7f}, {-1e7f, 1e7f}}), 0x00FFFFFF);
  EXPECT_EQ(bmp.Pixel(0, 0), 0xFEFEFEFEu);
  EXPECT_EQ(bmp.Pixel(9, 9), 0xFEFEFEFEu);
}

TEST(PolyFill, GrowBevelsSharpCornersOfLargePolygonsSooner) {
  // A right-angle corner: mitred at sharpness 0.99, bevelled at 0.3? The
  // mitre test is R > (1 - sharpness) * delta with R = delta for 90 degrees.
  TArrayOfArrayOfFixedPoint in{{{0, 0}, {20 * FixedOne, 0}, {20 * FixedOne, 20 * FixedOne}}};
  TArrayOfArrayOfFixedPoint out;
  GrowPolyPolygon(FixedOne, in, out, 0.99f);
  ASSERT_EQ(out.size(), 1u);
  const size_t mitred = out[0].size();
  GrowPolyPolygon(FixedOne, in, out, 0.0f);
  EXPECT_GT(out[0].size(), mitred);
}
