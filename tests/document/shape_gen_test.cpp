#include "document/ruler.h"
#include "document/shape_gen.h"
#include "imaging/bitmap32.h"
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

void ExpectPoints(const TFPoly& poly, const std::vector<TFPoint>& want, const char* what) {
  ASSERT_EQ(poly.Count, int32_t(want.size())) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(poly.Points[i].X, want[i].X, 1e-5) << what << " " << i;
    EXPECT_NEAR(poly.Points[i].Y, want[i].Y, 1e-5) << what << " " << i;
  }
}

TEST(ShapeGen, FixedShapes) {
  const TFRect r{1, 2, 5, 4};  // W 4, H 2
  TFPoly p{};
  GenShapeRect(r, p);
  ExpectPoints(p, {{1, 2}, {5, 2}, {5, 4}, {1, 4}}, "Rect");
  GenShapeTriangle(r, p);
  ExpectPoints(p, {{1, 2}, {5, 4}, {1, 4}}, "Triangle");
  GenShapeLBlock(r, p);
  ExpectPoints(p, {{1, 2}, {3, 2}, {3, 3}, {5, 3}, {5, 4}, {1, 4}}, "LBlock");
  GenShapeHelpRect(r, p);
  ExpectPoints(p, {{1, 2}, {5, 2}, {5, 3.6f}, {2.2f, 3.6f}, {1.2f, 4}, {1.8f, 3.6f}, {1, 3.6f}},
               "HelpRect");
  GenShapeRect({1, 2, 0, 4}, p);  // negative width
  EXPECT_EQ(p.Count, 0);
}

TEST(ShapeGen, RoundedRectangles) {
  const TFRect r{10, 20, 14, 22};
  TFPoly p{};
  GenShapeRRect(r, 4, 0.5f, p);
  ASSERT_EQ(p.Count, 22);
  EXPECT_FLOAT_EQ(p.Points[0].X, 12);
  EXPECT_FLOAT_EQ(p.Points[0].Y, 20);
  EXPECT_FLOAT_EQ(p.Points[21].X, 12);
  EXPECT_FLOAT_EQ(p.Points[21].Y, 20);
  EXPECT_NEAR(p.Points[4].X, 14, 1e-5);    // end of the top-right arc: (R, T + r)
  EXPECT_NEAR(p.Points[4].Y, 20.5f, 1e-5);
  EXPECT_NEAR(p.Points[5].Y, 21.5f, 1e-5);  // (R, B - r)
  for (int k = 1; k <= 4; ++k)  // arc points lie on the corner circle
    EXPECT_NEAR(std::hypot(p.Points[k].X - 13.5f, p.Points[k].Y - 20.5f), 0.5f, 1e-5);
  // The top-right arc mirrors the top-left one (indices 16..19) about x = 12.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_NEAR(p.Points[i].X + p.Points[19 - i].X, 24, 1e-4) << i;
    EXPECT_NEAR(p.Points[i].Y, p.Points[19 - i].Y, 1e-4) << i;
  }

  struct {
    int32_t segments;
    int32_t want;
  } counts[] = {{1, 10}, {23, 98}, {24, 98}, {1000, 98}, {0, 0}, {-3, 0}};
  for (const auto& c : counts) {
    GenShapeRRect(r, c.segments, 0.5f, p);
    EXPECT_EQ(p.Count, c.want) << c.segments;
  }

  GenShapeSRect(r, 4, 0.5f, 0.5f, p);
  ASSERT_EQ(p.Count, 20);
  EXPECT_NEAR(p.Points[0].X, 10.5f, 1e-5);
  // At the left edge (t = 1) (L, B - r) moves up and (L, T + r) down by
  // Bend x H / 2 = 0.5: both meet the middle.
  EXPECT_NEAR(p.Points[14].X, 10, 1e-5);
  EXPECT_NEAR(p.Points[14].Y, 21.5f - 0.5f, 1e-4);
  EXPECT_NEAR(p.Points[15].Y, 20.5f + 0.5f, 1e-4);
  EXPECT_NEAR(p.Points[4].Y, 20.5f, 1e-5);  // right edge: t = 0, unmoved
  GenShapeSRect(r, 100, 0.5f, 0.5f, p);
  EXPECT_EQ(p.Count, 100);
}

TEST(ShapeGen, PolygonsStarsAndCallouts) {
  const TFRect r{0, 0, 4, 2};  // centre (2, 1), radii 2 and 1
  TFPoly p{};
  GenShapePolygon(r, 6, p);
  ASSERT_EQ(p.Count, 6);
  EXPECT_NEAR(p.Points[0].X, 4, 1e-5);
  EXPECT_NEAR(p.Points[0].Y, 1, 1e-5);
  EXPECT_NEAR(p.Points[3].X, 0, 1e-5);
  EXPECT_NEAR(p.Points[1].X + p.Points[2].X, 4, 1e-5);
  GenShapePolygon(r, 500, p);
  EXPECT_EQ(p.Count, 100);
  GenShapePolygon(r, 0, p);
  EXPECT_EQ(p.Count, 0);

  GenShapeStar({0, 0, 2, 2}, 10, 0.5f, p);  // five points
  ASSERT_EQ(p.Count, 10);
  for (int k = 0; k < 10; ++k)
    EXPECT_NEAR(std::hypot(p.Points[k].X - 1, p.Points[k].Y - 1), k % 2 ? 0.5f : 1.0f, 1e-5) << k;
  EXPECT_NEAR(std::atan2(p.Points[0].Y - 1, p.Points[0].X - 1) * 180 / M_PI, -18, 1e-3);

  GenShapeHelpCircle({1, 1, 3, 5}, p);
  ASSERT_EQ(p.Count, 48);
  EXPECT_FLOAT_EQ(p.Points[17].X, 1);
  EXPECT_FLOAT_EQ(p.Points[17].Y, 5);
  EXPECT_NEAR(p.Points[0].X, 3, 1e-5);       // ellipse over the top 90 %: centre y 2.8
  EXPECT_NEAR(p.Points[0].Y, 2.8f, 1e-5);
  EXPECT_NEAR(p.Points[12].Y, 4.6f, 1e-5);   // 90 degrees: the ellipse's bottom

  TFPoly keep{};
  keep.Count = 2;
  GenShape(scNone, r, {}, keep);
  EXPECT_EQ(keep.Count, 2);
  GenShape(scStar, r, TPxShapeParams{0, 0, 0, 8, 0.5f}, keep);
  EXPECT_EQ(keep.Count, 8);
}

// ---- rulers ---------------------------------------------------------------

uint32_t Rgb(const TBitmap32& b, int x, int y) { return b.Pixel(x, y) & 0xFFFFFF; }

TBitmap32 Ruler(int dir, TPoint size, uint8_t pageUnit, TFPoint range, uint8_t rulerUnit) {
  TBitmap32 bmp(size.X, size.Y);
  TCanvas canvas(bmp.View());
  DrawRuler(canvas, dir, size, pageUnit, range, rulerUnit, 300);
  canvas.Unbind();
  return bmp;
}

// Columns x in 1..width-2 that hold a full tick (ink all down the lower rows).
std::vector<int> FullTicks(const TBitmap32& b) {
  std::vector<int> xs;
  for (int x = 1; x < b.Width() - 1; ++x) {
    bool all = true;
    for (int y = 10; y < b.Height() - 1; ++y) all = all && Rgb(b, x, y) == 0x666666;
    if (all) xs.push_back(x);
  }
  return xs;
}

TEST(Ruler, TicksPerUnit) {
  TBitmap32 inch = Ruler(1, {452, 17}, unInch, {0, 6.0f * 452 / 450}, unInch);
  EXPECT_EQ(Rgb(inch, 30, 14), 0xE2E2E2u);
  EXPECT_EQ(Rgb(inch, 0, 8), 0x666666u);  // frame
  EXPECT_EQ(FullTicks(inch), (std::vector<int>{75, 150, 225, 300, 375, 450}));

  // Millimetres: every 14 mm (about 41 pixels), the first step above 40 pixels.
  TBitmap32 mm = Ruler(1, {452, 17}, unInch, {0, 6.0f * 452 / 450}, unmm);
  std::vector<int> ticks = FullTicks(mm);
  ASSERT_GE(ticks.size(), 3u);
  EXPECT_EQ(ticks[0], 41);
  EXPECT_EQ(ticks[1], 83);

  // Starting at 2.3 in steps of 5 (pixels): label 3 sits at 0.7 x PixPerUnit.
  TBitmap32 pix = Ruler(1, {302, 17}, unPix, {2.3f, 2.3f + 302.0f / 8}, unPix);  // 8 px a unit
  ticks = FullTicks(pix);
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks[0], 6);  // 0.7 x 8 = 5.6
  EXPECT_EQ(ticks[1] - ticks[0], 40);

  // No scale: just the frame, and the call ends.
  for (TFPoint range : {TFPoint{2, 2}, TFPoint{3, 1}, TFPoint{0, std::nanf("")}}) {
    TBitmap32 none = Ruler(1, {100, 17}, unInch, range, unInch);
    EXPECT_TRUE(FullTicks(none).empty());
  }
}

TEST(Ruler, VerticalRulerTicksDown) {
  TBitmap32 b = Ruler(0, {17, 302}, unInch, {0, 4.0f * 302 / 300}, unInch);
  for (int y : {75, 150, 225, 300}) EXPECT_EQ(Rgb(b, 12, y), 0x666666u) << y;
  EXPECT_EQ(Rgb(b, 12, 100), 0xE2E2E2u);
}

}  // namespace
