/*
 * Checks the geometry and pixel work behind placing objects: print resolution, fitting pictures,
 * blending and resampling bitmaps, and resizing by a dragged handle. Quads list their corners
 * clockwise from the top left, and the handle functions rely on this to find the opposite corner
 * or edge that stays put. The functions write their results into arguments, often changing a quad
 * in place, so the tests start from copies.
 */
#include "document/obj_geometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "document/raster_marks.h"
#include "imaging/bitmap32.h"
#include "imaging/transform_draw.h"
#include "tests/support/bitmap_support.h"

namespace {

using testsupport::Flat;

}  // namespace

TEST(PlacedDpi, FigureForAPrintSizedPicture) {
  struct {
    TFQuad quad;
    TUnit unit;
    float expected;
  } cases[] = {
      {FQuad(0, 0, 4, 0, 4, 6, 0, 6), unInch, 300},
      {FQuad(0, 0, 101.6f, 0, 101.6f, 152.4f, 0, 152.4f), unmm, 300},
      {FQuad(0, 0, 10.16f, 0, 10.16f, 15.24f, 0, 15.24f), unCm, 300},
      {FQuad(0, 0, 1200, 0, 1200, 1800, 0, 1800), unPix, 300},
      {FQuad(4, 0, 0, 0, 0, 6, 4, 6), unInch, 300},  // mirrored: same figure
      {FQuad(0, 0, 8, 0, 8, 12, 0, 12), unInch, 75},  // area ratio, not linear
  };
  for (const auto& c : cases)
    EXPECT_NEAR(CalcPlacedPictureDpi(c.quad, c.unit, {1200, 1800}), c.expected, 0.05f) << int(c.unit);
  // A quad without area must yield a huge figure, not a small one that would look like poor
  // resolution.
  EXPECT_GT(CalcPlacedPictureDpi(FQuad(0, 0, 0, 0, 0, 0, 0, 0), unInch, {10, 10}), 1e6f);
}

TEST(PictureFit, CoverAndContain) {
  TFQuad q{};
  // A landscape picture into a portrait window covers it and is centred.
  FitPicToQuadBounds(FQuad(0, 0, 2, 0, 2, 3, 0, 3), {300, 200}, q, 1.0f);
  // The height of 3 sets the scale, so the width is 3 x 300 / 200 = 4.5. Centred on x = 1 it runs
  // from -1.25 to 3.25, past both sides of the window.
  EXPECT_FLOAT_EQ(q.P[0].X, -1.25f);
  EXPECT_FLOAT_EQ(q.P[0].Y, 0.0f);
  EXPECT_FLOAT_EQ(q.P[2].X, 3.25f);
  EXPECT_FLOAT_EQ(q.P[2].Y, 3.0f);

  TFRect r{};
  // Here the picture stays inside: 10 wide at 2:1 is 5 high, leaving 2.5 above and below.
  FitRectKeepAspect(FRect(0, 0, 10, 10), FRect(0, 0, 4, 2), r);
  EXPECT_FLOAT_EQ(r.Left, 0);
  EXPECT_FLOAT_EQ(r.Top, 2.5f);
  EXPECT_FLOAT_EQ(r.Bottom, 7.5f);

  struct {
    TPoint size, shape, expected;
  } sizes[] = {
      {{100, 100}, {4, 2}, {100, 50}},
      {{100, 100}, {2, 4}, {50, 100}},
      {{100, 100}, {4, 0}, {0, 100}},  // shape without height: ratio 0
      {{100, 0}, {4, 2}, {100, 50}},
      {{-5, 10}, {0, 0}, {-5, 0}},     // would divide by a zero ratio
  };
  for (const auto& s : sizes) {
    TPoint out{};
    FitSizeKeepAspect(s.size, s.shape, out);
    EXPECT_EQ(out, s.expected) << s.size.X << "x" << s.size.Y << " " << s.shape.X << ":" << s.shape.Y;
  }
}

TEST(Compositing, BlendBitmapAtClipsAndHonoursModes) {
  TBitmap32 src = Flat(4, 4, 0x80FF0000);  // half-transparent red
  TBitmap32 dst = Flat(6, 6, 0xFF000000);
  BlendBitmapAt(dst, {4, 4}, src, 0, 0);  // only a 2 x 2 corner overlaps
  // Alpha 0x80 over black leaves about half of the red 0xFF.
  EXPECT_EQ(dst.Pixel(5, 5) & 0x00FF0000, 0x00800000u);
  EXPECT_EQ(dst.Pixel(3, 3), 0xFF000000u);
  // The copy is taken after the first blend, so the next two calls are measured against that
  // state.
  TBitmap32 before = dst;
  BlendBitmapAt(dst, {6, 0}, src, 0, 0);   // entirely outside
  BlendBitmapAt(dst, {0, 0}, src, 2, 100);  // unknown mode
  EXPECT_EQ(std::memcmp(before.Bits(), dst.Bits(), dst.ByteSize()), 0);
  TBitmap32 opaque = Flat(2, 2, 0xFFFFFFFF);
  BlendBitmapAt(dst, {0, 0}, opaque, 1, 128);  // constant alpha
  EXPECT_EQ(dst.Pixel(0, 0) & 0xFF, 0x80u);

  TBitmap32 sub = Flat(2, 2, 0x00300030);
  TBitmap32 base = Flat(2, 2, 0xFF201040);
  BmpSubtractAt(base, {0, 0}, sub);
  // Channel by channel: red 0x20 - 0x30 stops at 0, green stays 0x10, blue 0x40 - 0x30 is 0x10.
  EXPECT_EQ(base.Pixel(1, 1), 0xFF001010u);  // clamped at 0, alpha kept
}

TEST(Compositing, RepeatFirstRowAndResample) {
  TBitmap32 src(3, 1);
  src.Pixel(0, 0) = 0;
  src.Pixel(1, 0) = 100;
  src.Pixel(2, 0) = 200;
  TBitmap32 dst(4, 3);
  BmpResampleBilinear(src, dst);
  // Positions i * (3 - 1) / 4: 0, 0.5, 1, 1.5; the one row repeats.
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(dst.Pixel(0, y), 0u);
    EXPECT_EQ(dst.Pixel(1, y), 50u);
    EXPECT_EQ(dst.Pixel(2, y), 100u);
    // The step is 2 / 4 and not 2 / 3, so the last column stops at 1.5 and the source's final 200
    // is not reached.
    EXPECT_EQ(dst.Pixel(3, y), 150u);
  }
  TBitmap32 empty;
  BmpResampleBilinear(src, empty);  // a zero-size target does nothing

  TBitmap32 row = Flat(4, 1, 0x11223344);
  TBitmap32 wide(5, 2), same(4, 3);
  RepeatFirstRow(row, wide);
  // The widths differ, 5 against 4, so the target is left as it was.
  EXPECT_EQ(wide.Pixel(0, 1), 0u);
  RepeatFirstRow(row, same);
  EXPECT_EQ(same.Pixel(3, 2), 0x11223344u);
}

TEST(Compositing, ShrinkSmoothReachesTheWidth) {
  TBitmap32 src = Flat(400, 300, 0xFF808080);
  TBitmap32 dst;
  BmpShrinkSmooth(src, dst, 100);
  EXPECT_EQ(dst.Width(), 100);
  // The height follows from the width: 300 x 100 / 400 = 75.
  EXPECT_EQ(dst.Height(), 75);
  TBitmap32 none, out;
  BmpShrinkSmooth(none, out, 100);
  EXPECT_TRUE(out.Empty());
}

TEST(Compositing, QuadFilledWithTiledBrush) {
  TBitmap32 brush(2, 1);
  brush.Pixel(0, 0) = 0x00FF0000;
  brush.Pixel(1, 0) = 0x000000FF;
  TBitmap32 dst(8, 8);
  FillQuadWithBitmap(dst, brush, FQuad(2, 2, 6.2f, 2, 6.2f, 6, 2, 6));
  // The brush is anchored to the bitmap and not to the quad: even columns take its first pixel,
  // odd ones its second. Its alpha of 0 is replaced by 0xFF.
  EXPECT_EQ(dst.Pixel(2, 2), 0xFFFF0000u);  // tiled from (0, 0), written opaque
  EXPECT_EQ(dst.Pixel(3, 2), 0xFF0000FFu);
  EXPECT_EQ(dst.Pixel(5, 5), 0xFF0000FFu);
  EXPECT_EQ(dst.Pixel(6, 2), 0u);  // right edge excluded
  EXPECT_EQ(dst.Pixel(2, 6), 0u);
  EXPECT_EQ(dst.Pixel(1, 3), 0u);
}

TEST(HandleDrag, FactorsAndResizes) {
  const TFQuad q = FQuad(0, 0, 4, 0, 4, 2, 0, 2);
  TFPoint pct{}, nc{}, c{};
  HandleDragFactor(q, srObj_Pt2, {8, 4}, pct, nc, c);  // bottom-right dragged to twice the size
  EXPECT_FLOAT_EQ(pct.X, 200);
  // The top-left corner is the anchor, so the new centre lies halfway between (0, 0) and (8, 4).
  EXPECT_FLOAT_EQ(nc.X, 4);
  EXPECT_FLOAT_EQ(nc.Y, 2);
  HandleDragFactor(q, srObj_Pt2, {-4, -2}, pct, nc, c);  // past the anchor: scaled, not mirrored
  // The pointer is as far from the anchor as the old corner was, only on the other side, hence 100
  // and not -100.
  EXPECT_FLOAT_EQ(pct.X, 100);
  HandleDragFactor(FQuad(1, 1, 1, 1, 1, 1, 1, 1), srObj_Pt0, {5, 5}, pct, nc, c);
  // A quad shrunk to a point has no size to divide by, yet the factor comes out finite.
  EXPECT_FLOAT_EQ(pct.X, 150);

  TFQuad corner = q;
  ResizeQuadByHandle(srObj_Pt2, {8, 4}, corner);
  EXPECT_FLOAT_EQ(corner.P[0].X, 0);
  EXPECT_FLOAT_EQ(corner.P[2].X, 8);
  EXPECT_FLOAT_EQ(corner.P[2].Y, 4);

  // Right edge dragged to x = 6: the left edge stays, the height too.
  TFQuad edge = q;
  ResizeQuadByHandle(srObj_Pt12, {6, 1}, edge);
  EXPECT_NEAR(edge.P[0].X, 0, 1e-5);
  EXPECT_NEAR(edge.P[1].X, 6, 1e-5);
  EXPECT_NEAR(edge.P[2].Y, 2, 1e-5);
  // Top edge of a quad turned by 90 degrees keeps its bottom-left corner.
  TFQuad turned = FQuad(2, 0, 2, 4, 0, 4, 0, 0);
  // Copied first because the call below rewrites the quad. The top edge of this quad lies at x =
  // 2, so dragging to x = 4 doubles its height.
  const TFPoint pinned = turned.P[3];
  ResizeQuadByHandle(srObj_Pt01, {4, 2}, turned);
  EXPECT_NEAR(turned.P[3].X, pinned.X, 1e-5);
  EXPECT_NEAR(turned.P[3].Y, pinned.Y, 1e-5);
  EXPECT_NEAR(FPointDistance(turned.P[0], turned.P[3]), 4, 1e-4);  // height 2 -> 4

  TFQuad none = q;
  ResizeQuadByHandle(srNone, {9, 9}, none);
  EXPECT_FLOAT_EQ(none.P[2].X, 4);
}

TEST(HandleDrag, SmallObjectsGrowButDoNotShrink) {
  auto obj = std::make_unique<TPxObjRec>();
  InitObjRec(*obj, true);
  obj->Attr = paImgS;
  obj->PiPs[0].ImgQuad = FQuad(0, 0, 0.1f, 0, 0.1f, 0.1f, 0, 0.1f);
  // The object is 0.1 wide, already under the 0.2 passed in. Shrinking to 0.05 is refused, but
  // growing to 0.3 must work or it could not be rescued; from 1 down to 0.5 stays above the limit.
  EXPECT_FALSE(CanResizeByHandle(srObj_Pt2, {0.05f, 0.05f}, *obj, 0.2f));
  EXPECT_TRUE(CanResizeByHandle(srObj_Pt2, {0.3f, 0.3f}, *obj, 0.2f));
  obj->PiPs[0].ImgQuad = FQuad(0, 0, 1, 0, 1, 1, 0, 1);
  EXPECT_TRUE(CanResizeByHandle(srObj_Pt2, {0.5f, 0.5f}, *obj, 0.2f));

  // Slots follow the frame.
  obj->PiPMax = 1;
  obj->PiPs[1].WinQuad = FQuad(0.5f, 0.5f, 1, 0.5f, 1, 1, 0.5f, 1);
  TFQuad frame = FQuad(0, 0, 1, 0, 1, 1, 0, 1);
  // The frame doubles from its top-left corner, so the window's 0.5 to 1 becomes 1 to 2.
  ResizePiPsByHandle(srObj_Pt2, {2, 2}, frame, *obj);
  EXPECT_FLOAT_EQ(obj->PiPs[1].WinQuad.P[2].X, 2);
  EXPECT_FLOAT_EQ(obj->PiPs[1].WinQuad.P[0].X, 1);
}

// Rows resampled in bands on threads come out as resampled on one, both
// shrinking and enlarging.
TEST(Compositing, ResampleOnThreadsMatchesOneThread) {
  // Noise makes a wrong row at a band's edge visible, which a flat colour would hide.
  const TBitmap32 src = testsupport::Noise(700, 500, 3);
  // The call returns the previous setting, which is put back at the end because it applies to the
  // whole process.
  const bool threads = SetTransformThreads(false);
  for (const TPoint size : {TPoint{613, 411}, TPoint{1003, 777}}) {
    TBitmap32 one(size.X, size.Y), many(size.X, size.Y);
    SetTransformThreads(false);
    BmpResampleBilinear(src, one);
    SetTransformThreads(true);
    BmpResampleBilinear(src, many);
    EXPECT_TRUE(testsupport::SameBitmap(one, many)) << size.X;
  }
  SetTransformThreads(threads);
}
