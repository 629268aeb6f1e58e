/*
 * Checks the print arithmetic of TDSP_Effect with plain numbers, without files or windows. The
 * first test covers the helpers that judge resolution and crop to a paper's shape; the others run
 * LayoutPrint, which places paper, picture and cut areas in a square preview and works out the
 * resulting dpi. Expected values depend on whole-number rounding, so a change in rounding shows up
 * here.
 */
#include <gtest/gtest.h>

#include "photos/dsp_effect.h"

using namespace xTypes_Photo;

TEST(PrintLayout, QualityChecks) {
  // The second row is the first one turned, because the class must not depend on which side is
  // longer.
  struct { TPoint pic; int cls; } classes[] = {{{1800, 1200}, 0}, {{1200, 1800}, 0}, {{1000, 700}, 1}, {{700, 500}, 2}};
  for (const auto& c : classes) EXPECT_EQ(TDSP_Effect::ResolutionClass(ps04x06, c.pic), c.cls) << c.pic.X;
  EXPECT_EQ(TDSP_Effect::LargestPrintSize(ps04x06, {3000, 2000}), ps08x10);
  EXPECT_EQ(TDSP_Effect::LargestPrintSize(ps04x06, {2000, 3000}), ps08x10);
  // 0 means that no print size suits the picture.
  EXPECT_EQ(TDSP_Effect::LargestPrintSize(ps04x06, {10, 10}), 0);
  EXPECT_EQ(TDSP_Effect::LargestPrintSize(ps16x20, {2400, 1800}), ps24x32);
  // The edge fits a long side of 152 mm: 152 / 25.4 * 300 = 1795.3, so 1796 pixels reach it and
  // 1795 don't. The short side of 100 plays no part.
  EXPECT_TRUE(TDSP_Effect::IsSizeReachable(ps04x06, {1796, 100}, 300));
  EXPECT_FALSE(TDSP_Effect::IsSizeReachable(ps04x06, {1795, 100}, 300));

  TPoint off, crop;
  // The full height stays and the width is cut to 1.49 times it, 1490. The offset centres the
  // crop: (3000 - 1490) / 2 = 755.
  ASSERT_TRUE(TDSP_Effect::CropToSizeAspect(ps04x06, {3000, 1000}, off, crop));
  EXPECT_EQ(crop, (TPoint{1490, 1000}));
  EXPECT_EQ(off, (TPoint{755, 0}));
  ASSERT_TRUE(TDSP_Effect::CropToSizeAspect(ps04x06, {1000, 3000}, off, crop));
  EXPECT_EQ(crop, (TPoint{1000, 1490}));
  EXPECT_FALSE(TDSP_Effect::CropToSizeAspect(ps04x06, {0, 10}, off, crop));

  // Halves and fractions are cut off: (100 - 41) / 2 gives 29, and 200 * 100 / 300 gives 66.
  EXPECT_EQ(TDSP_Effect::CenterOffset({100, 50}, {41, 50}), (TPoint{29, 0}));
  EXPECT_EQ(TDSP_Effect::FitAspect({200, 100}, {300, 100}), (TPoint{200, 66}));
  EXPECT_EQ(TDSP_Effect::FitAspect({200, 100}, {100, 100}), (TPoint{100, 100}));
  EXPECT_EQ(TDSP_Effect::OffsetRectBy({2, 3}, {1, 1, 5, 5}), (TRect{3, 4, 7, 8}));
}

TEST(PrintLayout, ImageAndPaperFitNumbers) {
  TPrintLayout l;
  // A 3:2 picture at 300 dpi, no border, image fit: the paper fills the width.
  TDSP_Effect::LayoutPrint({1800, 1200}, 600, ps04x06, 300, bsBorderNo, 0, fsImage, l);
  EXPECT_EQ(l.PaperRect, (TRect{0, 99, 600, 501}));
  EXPECT_EQ(l.PictureRect.Left, 0);
  EXPECT_EQ(l.PictureRect.Right, 600);
  EXPECT_EQ(l.CutRect, TRect{});
  // 1800 pixels over 152 mm are 300.8 per inch, rounded to 301.
  EXPECT_EQ(l.Dpi, 301);

  // Paper fit of a wide panorama: the sides are cut away.
  TDSP_Effect::LayoutPrint({3000, 1000}, 600, ps04x06, 300, bsBorderNo, 0, fsPaper, l);
  // The picture is drawn 600 by 200, and the paper keeps 200 * 1.49 = 298 of that width. The other
  // 302 are the cut, and 1000 pixels over 102 mm give 249 dpi.
  EXPECT_EQ(l.InnerRect.Width(), 298);
  EXPECT_EQ(l.PictureRect.Width(), 600);
  EXPECT_EQ(l.CutRect.Right, 302);
  EXPECT_EQ(l.CutRect.Bottom, 0);
  EXPECT_EQ(l.Dpi, 249);

  // A portrait picture is laid out turned back.
  TPrintLayout p;
  TDSP_Effect::LayoutPrint({1000, 3000}, 600, ps04x06, 300, bsBorderNo, 0, fsPaper, p);
  EXPECT_EQ(p.InnerRect.Height(), 298);
  EXPECT_EQ(p.CutRect.Bottom, 302);

  // No resize of a large enough picture writes nothing.
  TPrintLayout n;
  // A marker to show whether LayoutPrint wrote; callers keep their old values in this case.
  n.Dpi = 77;
  TDSP_Effect::LayoutPrint({3000, 2000}, 600, ps04x06, 300, bsBorderNo, 0, fsNoResize, n);
  EXPECT_EQ(n.Dpi, 77);
  // An empty picture gives empty rectangles.
  TDSP_Effect::LayoutPrint({0, 0}, 600, ps04x06, 300, bsBorderNo, 0, fsImage, n);
  EXPECT_EQ(n.PaperRect, TRect{});
}

TEST(PrintLayout, EveryBorderWidthGivesFiniteOrderedRectangles) {
  // Includes a single pixel and a very long strip, where rounding and borders can bring a side
  // down to nothing.
  const TPoint pictures[] = {{3000, 2000}, {2000, 3000}, {1000, 1000}, {300, 200}, {5000, 200}, {1, 1}};
  for (TPoint pic : pictures)
    for (TFullStyle fit : {fsImage, fsPaper, fsNoResize})
      for (int dpi : {0, -5, 300})
        for (int bw = 0; bw <= 99; ++bw) {
          // A new layout for each round, since fsNoResize may write nothing and the numbers of the
          // round before would be checked again.
          TPrintLayout l;
          TDSP_Effect::LayoutPrint(pic, 704, ps04x06, dpi, bsBorderYes, bw, fit, l);
          for (const TRect& r : {l.PaperRect, l.InnerRect, l.PictureRect, l.CutRect}) {
            ASSERT_LE(r.Left, r.Right) << pic.X << "x" << pic.Y << " fit " << int(fit) << " bw " << bw;
            ASSERT_LE(r.Top, r.Bottom) << pic.X << "x" << pic.Y << " fit " << int(fit) << " bw " << bw;
            // The wide bounds catch an overflow or a division by zero that ends up as a huge
            // integer.
            ASSERT_GT(r.Right, -10000);
            ASSERT_LT(r.Right, 10000);
          }
          ASSERT_GE(l.Dpi, 0);
          ASSERT_LT(l.Dpi, 1000000);
        }
}
