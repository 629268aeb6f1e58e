/*
 * Checks that pictures are placed, scaled, turned and blended correctly, and that the faster ways
 * of drawing give the expected result. Early tests compare with positions and colours worked out
 * by hand. Later ones draw the same picture twice, once plainly and once through a cache, another
 * kernel, threads or a reduced copy, and compare pixels. Caches and reduced-copy stores take
 * effect through scope objects, so a reference drawing has to happen outside such a scope or under
 * a null one. Kernel and thread choices are set by calls that return the earlier value for
 * restoring.
 */
#include "imaging/transform_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "imaging/pixel_primitives.h"
#include "tests/support/bitmap_support.h"

namespace {
using testsupport::Px;
using testsupport::Flat;
using testsupport::Noise;
using testsupport::SameBitmap;

TBitmap32 Numbered(int32_t w, int32_t h) {
  TBitmap32 b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.Pixel(x, y) = Px(uint8_t(10 * x), uint8_t(10 * y), 99, 255);
  return b;
}

// What BlendPixelMasterAlpha at Master 255 leaves of an opaque pixel drawn
// on transparent black.
uint32_t OpaqueOnClear(uint32_t s) { return BlendPixels(s, 0, 255); }

// Larger than each destination used here, so it limits nothing beyond the bitmap's own edges.
const TRect All{0, 0, 1000, 1000};
}  // namespace

TEST(DrawTransformed, NearestAtHundredPercentPlacesEverySourcePixel) {
  TBitmap32 src = Numbered(4, 4);
  // Anchors 0 to 8 form a 3 x 3 grid read row by row, and the chosen spot of the picture lands on
  // Pos. Anchor 5 is the right end of the middle row: left = 5 - 4 = 1 and top = 5 - 2 = 3.
  struct {
    uint8_t anchor;
    int32_t left, top;  // where the picture's top-left lands for Pos (5, 5)
  } cases[] = {{4, 3, 3}, {0, 5, 5}, {8, 1, 1}, {1, 3, 5}, {5, 1, 3}};
  for (const auto& c : cases) {
    TBitmap32 dst(10, 10);
    DrawTransformed(&dst, All, &src, TPoint{5, 5}, 0, TFPoint{100, 100}, 255, c.anchor, 0);
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) {
        const int32_t sx = x - c.left, sy = y - c.top;
        const bool inside = sx >= 0 && sx < 4 && sy >= 0 && sy < 4;
        ASSERT_EQ(dst.Pixel(x, y), inside ? OpaqueOnClear(src.Pixel(sx, sy)) : 0u)
            << "anchor " << int(c.anchor) << " at " << x << "," << y;
      }
  }
}

TEST(DrawTransformed, ScaleFix) {
  TBitmap32 src = Flat(8, 8, Px(200, 200, 200, 255));
  // Counts the pixels drawn at a given scale, which gives the area in effect without looking at
  // its position.
  auto covered = [&](TFPoint scale) {
    TBitmap32 dst(20, 20);
    DrawTransformed(&dst, All, &src, TPoint{10, 10}, 0, scale, 255, 4, 0);
    int n = 0;
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 20; ++x) n += dst.Pixel(x, y) != 0;
    return n;
  };
  // A scale of 0 on both sides means full size, 8 x 8 = 64. A single 0 takes over the other side's
  // value, so 0 and 50 cover 4 x 4 = 16.
  EXPECT_EQ(covered(TFPoint{0, 0}), 64);
  EXPECT_EQ(covered(TFPoint{0, 50}), 16);
  EXPECT_EQ(covered(TFPoint{200, 200}), 256);
}

TEST(DrawTransformed, BilinearEdgesFadeAndInteriorIsFull) {
  TBitmap32 src = Flat(20, 20, Px(50, 60, 70, 255));
  TBitmap32 dst(40, 40);
  DrawTransformed(&dst, All, &src, TPoint{20, 20}, 30, TFPoint{100, 100}, 255, 4, 1);
  EXPECT_EQ(dst.Pixel(20, 20), OpaqueOnClear(src.Pixel(0, 0)));
  int partial = 0;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const uint32_t a = dst.Pixel(x, y) >> 24;
      // Alpha 254 already counts as full, so just the truly faded outline pixels are added up. The
      // square's outline is 80 pixels long.
      partial += a > 0 && a < 254;
    }
  EXPECT_GT(partial, 40);  // all four edges of the turned square
  EXPECT_EQ(dst.Pixel(0, 0), 0u);
}

TEST(DrawTransformed, ClipRectAndInvalidArgumentsLimitDrawing) {
  TBitmap32 src = Flat(10, 10, Px(1, 2, 3, 255));
  TBitmap32 dst(10, 10);
  // Right and bottom of the clip are exclusive here: 2 to 5 lets columns and rows 2, 3 and 4
  // through.
  DrawTransformed(&dst, TRect{2, 2, 5, 5}, &src, TPoint{5, 5}, 0, TFPoint{100, 100}, 255, 4, 0);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x)
      ASSERT_EQ(dst.Pixel(x, y) != 0, x >= 2 && x < 5 && y >= 2 && y < 5) << x << "," << y;
  TBitmap32 untouched(10, 10);
  // Five calls that must leave the bitmap clear: an anchor beyond 8, a sampling mode beyond 1, a
  // clip outside the bitmap, a scale that shrinks the picture to nothing, and a position far off
  // to the left.
  DrawTransformed(&untouched, All, &src, TPoint{5, 5}, 0, TFPoint{100, 100}, 255, 9, 0);
  DrawTransformed(&untouched, All, &src, TPoint{5, 5}, 0, TFPoint{100, 100}, 255, 4, 2);
  DrawTransformed(&untouched, TRect{20, 20, 30, 30}, &src, TPoint{5, 5}, 0, TFPoint{100, 100}, 255, 4, 1);
  DrawTransformed(&untouched, All, &src, TPoint{5, 5}, 0, TFPoint{1e-30f, 1e-30f}, 255, 4, 1);
  DrawTransformed(&untouched, All, &src, TPoint{-500, 5}, 45, TFPoint{100, 100}, 255, 4, 1);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(untouched.Pixel(x, y), 0u);
}

TEST(DrawTransformed, MaskedWritesOnlyIntoOpaqueArea) {
  TBitmap32 src = Flat(10, 10, Px(200, 100, 50, 255));
  TBitmap32 clear(10, 10);
  DrawTransformedMasked(&clear, All, &src, TPoint{5, 5}, 10, TFPoint{100, 100}, 255, 4, 1);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(clear.Pixel(x, y), 0u);

  TBitmap32 half(10, 10);
  // Columns 0 to 3 are opaque, column 4 is half transparent and the rest is clear, so one drawing
  // shows how each kind of destination pixel is treated.
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 5; ++x) half.Pixel(x, y) = Px(0, 0, 0, x == 4 ? 128 : 255);
  TBitmap32 nearest = half;
  DrawTransformedMasked(&half, All, &src, TPoint{5, 5}, 0, TFPoint{100, 100}, 255, 4, 1);
  DrawTransformedMasked(&nearest, All, &src, TPoint{5, 5}, 0, TFPoint{100, 100}, 255, 4, 0);
  EXPECT_NE(half.Pixel(4, 5), Px(0, 0, 0, 128));      // bilinear: alpha above 0 is enough
  EXPECT_EQ(nearest.Pixel(4, 5), Px(0, 0, 0, 128));   // nearest: only alpha 255
  EXPECT_NE(nearest.Pixel(3, 5), Px(0, 0, 0, 255));
  EXPECT_EQ(half.Pixel(6, 5), 0u);
  EXPECT_EQ(nearest.Pixel(6, 5), 0u);
}

TEST(DrawTransformedWithMask, CombinesPictureAlphaWithMask) {
  const uint32_t dst0 = Px(10, 20, 30, 40);
  // In the last case the destination colour is the one scaled by the mask: 200 * 128 / 255 = 100.4
  // plus 10 * (200 / 255) * (127 / 255) = 3.9 gives 104. The alpha sum 128 + 200 = 328 is held at
  // 255.
  struct {
    uint8_t a, m;
    uint32_t want;
  } cases[] = {
      {0, 0, Px(200, 100, 50, 0)},        // both faint: picture pixel copied
      {0, 200, Px(10, 20, 30, 200)},      // faint picture: mask becomes alpha, colour kept
      {255, 8, Px(200, 100, 50, 255)},    // faint mask: picture pixel copied
      {128, 200, Px(104, 58, 37, 255)},   // colour scaled by m, blended, alpha a + m clamped
  };
  for (const auto& c : cases) {
    TBitmap32 src = Flat(4, 4, Px(200, 100, 50, c.a));
    TBitmap32 mask(4, 4, pf8bit);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x) mask.ScanLine(y)[x] = c.m;
    TBitmap32 dst = Flat(10, 10, dst0);
    DrawTransformedWithMask(&dst, All, &src, TPoint{5, 5}, 0, TFPoint{100, 100}, &mask);
    EXPECT_EQ(dst.Pixel(5, 5), c.want) << int(c.a) << " " << int(c.m);
    // Outside the picture the destination must keep its partial alpha too.
    EXPECT_EQ(dst.Pixel(0, 0), dst0);
  }
}

TEST(DrawTransformedWithMask, PlacementWithoutMaskAndMismatchedMask) {
  TBitmap32 src = Numbered(4, 4);
  TBitmap32 plain = Flat(10, 10, Px(1, 1, 1, 255));
  DrawTransformedWithMask(&plain, All, &src, TPoint{5, 5}, 0, TFPoint{0, 0}, nullptr);
  // Centred on Pos; the first source column sits at u = 0, which the
  // u >= 10 rule leaves out.
  EXPECT_EQ(plain.Pixel(3, 3), Px(1, 1, 1, 255));
  // The 4 x 4 picture is centred on (5, 5) and so starts at 3, which puts source (1, 1) on (4, 4).
  // Scale 0 again means full size.
  EXPECT_EQ(plain.Pixel(4, 4), src.Pixel(1, 1));
  EXPECT_EQ(plain.Pixel(6, 6), src.Pixel(3, 3));
  EXPECT_EQ(plain.Pixel(7, 7), Px(1, 1, 1, 255));

  TBitmap32 wrong(3, 4, pf8bit);  // not the picture's size: ignored
  TBitmap32 masked = Flat(10, 10, Px(1, 1, 1, 255));
  DrawTransformedWithMask(&masked, All, &src, TPoint{5, 5}, 0, TFPoint{0, 0}, &wrong);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(masked.Pixel(x, y), plain.Pixel(x, y));

  TBitmap32 keep = Flat(10, 10, 7);
  // The clip starts at column 11 of a bitmap 10 wide, so nothing is left to draw.
  DrawTransformedWithMask(&keep, TRect{11, 0, 20, 20}, &src, TPoint{5, 5}, 0, TFPoint{100, 100}, nullptr);
  EXPECT_EQ(keep.Pixel(5, 5), 7u);
}

namespace {
// A picture with detail everywhere, so that any wrong sample shows.
TBitmap32 Detailed(int32_t w, int32_t h, uint32_t seed) {
  // Colours change from pixel to pixel and the seed shifts two of the channels. Column 3 has alpha
  // 90, so blending is tested inside the picture and not just at its edge.
  TBitmap32 b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      b.Pixel(x, y) = Px(uint8_t(x * 7 + seed), uint8_t(y * 13), uint8_t((x ^ y) + seed), uint8_t(x == 3 ? 90 : 255));
  return b;
}

// A destination with half its pixels transparent, for the masked drawing.
TBitmap32 Backdrop() {
  TBitmap32 b(60, 50);
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 60; ++x) b.Pixel(x, y) = (x + y) % 3 ? Px(uint8_t(x), 40, uint8_t(y), 255) : 0;
  return b;
}
}  // namespace

TEST(TransformCache, RepeatedDrawingIsTheSameToTheBit) {
  TBitmap32 src = Detailed(37, 23, 5);
  struct {
    TPoint pos;
    float angle;
    TFPoint scale;
    uint8_t alpha, sampling;
    bool masked;
  } cases[] = {{{30, 25}, 0, {100, 100}, 255, 1, false}, {{28, 20}, 17, {73, 121}, 255, 1, true},
               {{-5, 48}, 5, {160, 160}, 200, 1, false},  {{31, 26}, 33, {90, 90}, 255, 0, true},
               {{40, 10}, 0, {50, 50}, 128, 0, false}};
  for (const auto& c : cases) {
    auto draw = [&](TBitmap32& dst, TPoint shift) {
      const TPoint at{c.pos.X + shift.X, c.pos.Y + shift.Y};
      if (c.masked) DrawTransformedMasked(&dst, All, &src, at, c.angle, c.scale, c.alpha, 4, c.sampling);
      else DrawTransformed(&dst, All, &src, at, c.angle, c.scale, c.alpha, 4, c.sampling);
    };
    TTransformCache cache;
    // The first frame samples, the next ones replay, also on another backdrop
    // and moved by whole pixels.
    for (int frame = 0; frame < 3; ++frame) {
      // Each round counts as a new frame for the cache. What was recorded in one frame has to
      // survive into the next to be replayed.
      cache.NextFrame();
      // The last frame moves the picture by (3, -2). A whole-pixel move leaves the sampling
      // fractions unchanged, so recorded samples still fit.
      const TPoint shift{frame == 2 ? 3 : 0, frame == 2 ? -2 : 0};
      // Frame 1 uses an opaque grey backdrop. A recording that had the first backdrop mixed into
      // it would show here.
      TBitmap32 want = frame == 1 ? Flat(60, 50, Px(9, 9, 9, 255)) : Backdrop(), got = want;
      draw(want, shift);
      {
        // The cache is in effect just inside this block, so the expected picture above is sampled
        // directly.
        const TTransformCacheScope scope(&cache);
        draw(got, shift);
      }
      ASSERT_EQ(got.Width(), want.Width());
      for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 60; ++x)
          ASSERT_EQ(got.Pixel(x, y), want.Pixel(x, y)) << "angle " << c.angle << " frame " << frame << " at " << x << "," << y;
    }
    // Equal pixels alone would also result if the cache were bypassed; the hit count shows that a
    // replay took place.
    EXPECT_GE(cache.Hits(), 1u) << "angle " << c.angle;
  }
}

TEST(TransformCache, ChangedPicturesAreSampledAgainAndUnusedOnesDropped) {
  TTransformCache cache;
  const TTransformCacheScope scope(&cache);
  TBitmap32 src = Detailed(40, 30, 1);
  auto drawn = [&] {
    TBitmap32 dst(60, 50);
    DrawTransformed(&dst, All, &src, TPoint{30, 25}, 8, TFPoint{100, 100}, 255, 4, 1);
    return dst;
  };
  auto plain = [&] {
    // A null scope switches caching off while it lives, and the outer cache is in effect again
    // once it ends.
    const TTransformCacheScope off(nullptr);
    return drawn();
  };
  cache.NextFrame();
  drawn();
  // The same bitmap repainted in place, and a new picture of the same size in
  // the same object.
  for (const uint32_t seed : {2u, 3u}) {
    // Neither change alters the object's address or the picture's size, so a cache that went by
    // those alone would replay the old pixels.
    if (seed == 2)
      for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) src.Pixel(x, y) ^= 0x00102030u;
    else src = Detailed(40, 30, seed);
    cache.NextFrame();
    const TBitmap32 got = drawn(), want = plain();
    for (int32_t y = 0; y < 50; ++y)
      for (int32_t x = 0; x < 60; ++x) ASSERT_EQ(got.Pixel(x, y), want.Pixel(x, y)) << seed << " at " << x << "," << y;
  }
  EXPECT_GT(cache.Bytes(), 0u);
  // The first call ends the frame that drew the picture, so its entry may stay. The second ends a
  // frame without drawing, which must empty the cache.
  cache.NextFrame();
  cache.NextFrame();  // a frame that drew nothing
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_EQ(cache.Bytes(), 0u);

  // Too small a cache keeps nothing and still draws.
  TTransformCache tiny(16);
  const TTransformCacheScope small(&tiny);
  // The small cache's scope is nested inside the first one and replaces it, so this drawing goes
  // to the cache without room.
  const TBitmap32 got = drawn(), want = plain();
  EXPECT_EQ(tiny.Count(), 0u);
  EXPECT_EQ(got.Pixel(30, 25), want.Pixel(30, 25));
}

TEST(TransformCache, OnClearMatchesDrawingIntoATransparentBitmap) {
  TBitmap32 src = Detailed(37, 23, 9);
  TBitmap32 want(50, 40);
  DrawTransformed(&want, All, &src, TPoint{24, 21}, 12, TFPoint{110, 95}, 255, 4, 1);
  TBitmap32 scratch;
  // Drawn before the cache exists, so this is the uncached path. The result is read through the
  // returned reference and not from the scratch bitmap.
  const TBitmap32& direct = DrawTransformedOnClear(scratch, {50, 40}, &src, {24, 21}, 12, {110, 95}, 255, 4, 1);
  TTransformCache cache;
  const TTransformCacheScope scope(&cache);
  for (int frame = 0; frame < 2; ++frame) {
    cache.NextFrame();
    TBitmap32 other;
    const TBitmap32& got = DrawTransformedOnClear(other, {50, 40}, &src, {24, 21}, 12, {110, 95}, 255, 4, 1);
    for (const TBitmap32* b : {&direct, &got}) {
      ASSERT_EQ(b->Width(), 50);
      ASSERT_EQ(b->Height(), 40);
      for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 50; ++x) ASSERT_EQ(b->Pixel(x, y), want.Pixel(x, y)) << frame << " at " << x << "," << y;
    }
  }
  // The first frame records and the second replays, which makes exactly one hit. The direct
  // drawing does not count.
  EXPECT_EQ(cache.Hits(), 1u);
}

TEST(TransformCache, ANewAngleEachFrameStartsFromClearStorage) {
  // A zoom or turn draws every picture anew each frame, into the storage an
  // earlier frame dropped: nothing of the earlier drawing may show through,
  // and what is recorded there replays as drawn.
  TBitmap32 src = Detailed(37, 23, 9);
  TTransformCache cache;
  const TTransformCacheScope scope(&cache);
  // The repeated 8 asks for a replay from the frame before. The 75 returns after several frames,
  // when its earlier entry has gone unused and been dropped.
  const float angles[] = {0, 40, 12, 75, 33, 8, 8, 75, 21, 64};
  for (int frame = 0; frame < 10; ++frame) {
    const float angle = angles[frame];
    cache.NextFrame();
    TBitmap32 want = Detailed(60, 50, 3);
    {
      const TTransformCacheScope direct(nullptr);
      DrawTransformed(&want, All, &src, TPoint{30, 26}, angle, TFPoint{130, 150}, 200, 4, 1);
    }
    // Recorded by the first kernel (or replayed from the frame before), replayed by the second.
    const TTransformKernel first = frame % 2 ? TTransformKernel::Scalar : TTransformKernel::Avx2;
    const TTransformKernel second = first == TTransformKernel::Scalar ? TTransformKernel::Avx2 : TTransformKernel::Scalar;
    for (const TTransformKernel kernel : {first, second}) {
      const TTransformKernel before = SetTransformKernel(kernel);
      TBitmap32 got = Detailed(60, 50, 3);
      DrawTransformed(&got, All, &src, TPoint{30, 26}, angle, TFPoint{130, 150}, 200, 4, 1);
      // Restored before the comparison, because a failing ASSERT leaves the test at once and would
      // keep the kernel switched.
      SetTransformKernel(before);
      for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 60; ++x)
          ASSERT_EQ(got.Pixel(x, y), want.Pixel(x, y)) << angle << " kernel " << int(kernel) << " at " << x << "," << y;
    }
    TBitmap32 clear(50, 40);
    // This second drawing has its own size and scale but the same source and frame, so one frame
    // holds several recordings side by side.
    DrawTransformed(&clear, All, &src, TPoint{24, 21}, angle, TFPoint{90, 80}, 255, 4, 1);
    TBitmap32 other;
    const TBitmap32& got = DrawTransformedOnClear(other, {50, 40}, &src, {24, 21}, angle, {90, 80}, 255, 4, 1);
    ASSERT_EQ(got.Width(), 50);
    ASSERT_EQ(got.Height(), 40);
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 50; ++x) ASSERT_EQ(got.Pixel(x, y), clear.Pixel(x, y)) << angle << " at " << x << "," << y;
  }
  EXPECT_GT(cache.Bytes(), 0u);
  cache.NextFrame();
  cache.NextFrame();
  EXPECT_EQ(cache.Bytes(), 0u);
}

namespace {
// A backdrop whose alpha is often exactly 0 or 255 (the masked drawings'
// edges) and otherwise anything.
TBitmap32 MixedAlpha(int32_t w, int32_t h, std::mt19937& rng) {
  TBitmap32 b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t r = rng(), kind = (uint32_t(x / 7 + y / 5) + r) % 3;
      // About a third of the pixels each get alpha 0, alpha 255 and a random alpha. That last kind
      // takes an extra number from the generator, so the sequence depends on the pixels before it.
      b.Pixel(x, y) = (r & 0x00FFFFFFu) | (kind == 0 ? 0u : kind == 1 ? 0xFF000000u : (rng() & 0xFF000000u));
    }
  return b;
}

struct TKernelCase {
  int32_t sw, sh, dw, dh;
  TPoint pos;
  float angle;
  TFPoint scale;
  uint8_t alpha, anchor, sampling;
  bool masked, opaque;
  TRect clip;
};

// Draws one set of arguments from the generator. The picks run in a fixed order, so a seed gives
// the same cases each time; adding or moving a pick changes all cases after it.
TKernelCase RandomCase(std::mt19937& rng) {
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  static const int32_t sizes[] = {1, 2, 3, 9, 40, 257};
  static const float angles[] = {0, 90, 180, -90, 360, 0.5f};
  static const uint8_t alphas[] = {0, 1, 128, 254, 255};
  TKernelCase c{};
  c.sw = sizes[pick(0, 5)];
  c.sh = sizes[pick(0, 5)];
  c.dw = pick(1, 420);
  c.dh = pick(1, 320);
  c.pos = {pick(-60, c.dw + 60), pick(-60, c.dh + 60)};
  // Two cases in three use a fine angle within 400 degrees either way, and the rest use right
  // angles, a full turn or half a degree, where the row steps become exact or tiny.
  c.angle = pick(0, 2) ? float(pick(-400000, 400000)) / 1000 : angles[pick(0, 5)];
  // Scales run from 0.01 to 800 percent, and three cases in four use the same scale for both
  // sides.
  const float sx = float(pick(1, 80000)) / 100, sy = pick(0, 3) ? sx : float(pick(1, 80000)) / 100;
  // One case in ten uses zero or negative scales instead, to reach the rule that replaces them.
  c.scale = pick(0, 9) ? TFPoint{sx, sy} : TFPoint{float(pick(-1, 0)), float(pick(-1, 1) * 50)};
  c.alpha = pick(0, 1) ? alphas[pick(0, 4)] : uint8_t(pick(0, 255));
  c.anchor = uint8_t(pick(0, 8));
  c.sampling = uint8_t(pick(0, 1));
  c.masked = pick(0, 1);
  c.opaque = pick(0, 1);
  // One case in three gets a random clip. Its edges are picked independently, so it may be empty,
  // reversed or partly outside the destination.
  c.clip = pick(0, 2) ? All : TRect{pick(-10, c.dw), pick(-10, c.dh), pick(0, c.dw + 10), pick(0, c.dh + 10)};
  return c;
}
}  // namespace

TEST(DrawTransformed, SimdAndThreadedRowsMatchTheScalarReference) {
  // Both settings outlive the test, so the earlier values are kept and put back at the end.
  const TTransformKernel was = SetTransformKernel(TTransformKernel::Scalar);
  const bool threads = SetTransformThreads(false);
  std::mt19937 rng(74);
  struct {
    TTransformKernel kernel;
    bool threads;
    const char* name;
  } const ways[] = {{TTransformKernel::Sse2, false, "SSE2"},
                    {TTransformKernel::Avx2, false, "AVX2"},
                    {TTransformKernel::Avx2, true, "AVX2 on threads"}};
  for (int round = 0; round < 400; ++round) {
    const TKernelCase c = RandomCase(rng);
    TBitmap32 src = c.opaque ? Flat(c.sw, c.sh, 0) : Noise(c.sw, c.sh, rng());
    // Opaque sources get random colours with alpha forced to 255, so that code which treats fully
    // opaque pictures separately is reached as well.
    if (c.opaque)
      for (int32_t y = 0; y < c.sh; ++y)
        for (int32_t x = 0; x < c.sw; ++x) src.Pixel(x, y) = rng() | 0xFF000000u;
    const TBitmap32 backdrop = MixedAlpha(c.dw, c.dh, rng);
    auto draw = [&](TBitmap32& dst) {
      if (c.masked) DrawTransformedMasked(&dst, c.clip, &src, c.pos, c.angle, c.scale, c.alpha, c.anchor, c.sampling);
      else DrawTransformed(&dst, c.clip, &src, c.pos, c.angle, c.scale, c.alpha, c.anchor, c.sampling);
    };
    // Set again in each round, because the loop over the faster ways leaves another kernel and
    // threading switched on.
    SetTransformKernel(TTransformKernel::Scalar);
    SetTransformThreads(false);
    TBitmap32 want = backdrop;
    draw(want);
    for (const auto& w : ways) {
      SetTransformKernel(w.kernel);
      SetTransformThreads(w.threads);
      // Uncached, then sampled into a cache and replayed from it.
      TTransformCache cache;
      // Pass 0 draws without a cache, pass 1 records into a fresh one and pass 2 replays. All
      // three start from the same backdrop and must match the scalar result.
      for (int pass = 0; pass < 3; ++pass) {
        TBitmap32 got = backdrop;
        if (pass == 0) {
          draw(got);
        } else {
          cache.NextFrame();
          const TTransformCacheScope scope(&cache);
          draw(got);
        }
        ASSERT_TRUE(SameBitmap(got, want))
            << w.name << " pass " << pass << " round " << round << ": " << c.sw << "x" << c.sh << " on " << c.dw
            << "x" << c.dh << " at " << c.pos.X << "," << c.pos.Y << " angle " << c.angle << " scale " << c.scale.X
            << "/" << c.scale.Y << " alpha " << int(c.alpha) << " anchor " << int(c.anchor) << " sampling "
            << int(c.sampling) << (c.masked ? " masked" : "");
      }
    }
  }
  SetTransformKernel(was);
  SetTransformThreads(threads);
}

// Rows split over threads draw what one thread draws: masked and not,
// turned, scaled, clipped on every side.
TEST(DrawTransformedWithMask, ThreadedRowsMatchOneThread) {
  std::mt19937 rng(91);
  TBitmap32 src = Noise(300, 200, 5);
  TBitmap32 mask(300, 200, pf8bit);
  // The mask holds random bytes, so faint, middling and full values lie close together and the
  // blending cases mix within a row.
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 300; ++x) mask.ScanLine(y)[x] = uint8_t(rng());
  const struct {
    bool masked;
    float angle;
    TFPoint scale;
    TRect clip;
  } cases[] = {{true, 0, {100, 100}, All},
               {true, 17.5f, {163, 141}, {-20, 35, 390, 260}},
               {false, -41, {77, 212}, {12, -5, 455, 300}}};
  const bool threads = SetTransformThreads(false);
  for (const auto& c : cases) {
    const TBitmap32 backdrop = MixedAlpha(480, 320, rng);
    TBitmap32 one = backdrop, many = backdrop;
    SetTransformThreads(false);
    DrawTransformedWithMask(&one, c.clip, &src, TPoint{240, 160}, c.angle, c.scale, c.masked ? &mask : nullptr);
    SetTransformThreads(true);
    DrawTransformedWithMask(&many, c.clip, &src, TPoint{240, 160}, c.angle, c.scale, c.masked ? &mask : nullptr);
    EXPECT_TRUE(SameBitmap(one, many)) << c.angle;
    // Guards against two equal but untouched pictures: if nothing were drawn, the comparison above
    // would pass without testing anything.
    EXPECT_FALSE(SameBitmap(one, backdrop)) << c.angle;
  }
  SetTransformThreads(threads);
}

// ---- reduced copies for small scales ------------------------------------------------

TEST(ReducedPictures, LevelIsTheLargestHalvingThatKeepsBothScalesAtMostFull) {
  // The larger scale decides, and it may at most reach 100 after the doublings: 49 gives 98 at
  // level 1, while 51 would give 102 and stays at 0. For 12.4, three halvings give 99.2. With -5
  // and 20 the 20 counts: 20 * 4 = 80 at level 2.
  const struct {
    TFPoint scale;
    int32_t w, h, level;
  } cases[] = {{{100, 100}, 3000, 2000, 0}, {{51, 30}, 3000, 2000, 0}, {{50, 50}, 3000, 2000, 1},
               {{26, 49}, 3000, 2000, 1},   {{25, 25}, 3000, 2000, 2}, {{12.4f, 3}, 3000, 2000, 3},
               {{0.5f, 0.5f}, 3000, 2000, 6},  // at most 64 x 64 blocks
               {{1, 1}, 5, 400, 1},             // at least 2 x 2 pixels left
               {{0, 0}, 3000, 2000, 0},       {{-5, 20}, 3000, 2000, 2}};
  for (const auto& c : cases)
    EXPECT_EQ(ReductionLevel(c.scale, c.w, c.h), c.level) << c.scale.X << "/" << c.scale.Y << " " << c.w << "x" << c.h;
}

TEST(ReducedPictures, BlocksAverageColourByAlphaAndCutShortAtTheEdges) {
  // 5 x 3 at level 1: blocks of 2 x 2, the last column and row of blocks
  // narrower.
  TBitmap32 src(5, 3);
  const uint32_t red = Px(0, 0, 200, 255), blue = Px(240, 0, 0, 0), grey = Px(10, 20, 30, 255);
  // Two opaque reds and two clear blues: the colour stays red 200 because clear pixels carry no
  // weight, while alpha is the plain mean 510 / 4 = 127.5, rounded to 128.
  src.Pixel(0, 0) = red;
  src.Pixel(1, 0) = blue;  // transparent: no say in the colour
  src.Pixel(0, 1) = red;
  src.Pixel(1, 1) = blue;
  src.Pixel(2, 0) = Px(0, 0, 0, 255);
  src.Pixel(3, 0) = Px(0, 0, 255, 255);
  src.Pixel(2, 1) = Px(0, 0, 255, 255);
  src.Pixel(3, 1) = Px(0, 0, 255, 255);  // red (0 + 3 * 255) / 4 rounds to 191
  src.Pixel(4, 0) = grey;
  // Column 4 forms a block one pixel wide, so the sums are divided by 2 and not 4: (10 + 12) / 2 =
  // 11 and (20 + 21) / 2 = 20.5, rounded to 21.
  src.Pixel(4, 1) = Px(12, 21, 31, 255);
  for (int32_t x = 0; x < 4; ++x) src.Pixel(x, 2) = Px(100, 0, 0, 0);  // all transparent: plain average
  // The corner block holds this one pixel and must return it unchanged, alpha 100 included.
  src.Pixel(4, 2) = Px(7, 8, 9, 100);
  const TBitmap32 r = ReducePicture(src, 1);
  // Sides round up, 5 / 2 to 3 and 3 / 2 to 2, so the leftover column and row are kept.
  ASSERT_EQ(r.Width(), 3);
  ASSERT_EQ(r.Height(), 2);
  const struct {
    int32_t x, y;
    uint32_t want;
  } cases[] = {{0, 0, Px(0, 0, 200, 128)}, {1, 0, Px(0, 0, 191, 255)}, {2, 0, Px(11, 21, 31, 255)},
               {0, 1, Px(100, 0, 0, 0)},   {1, 1, Px(100, 0, 0, 0)},   {2, 1, Px(7, 8, 9, 100)}};
  for (const auto& c : cases) EXPECT_EQ(r.Pixel(c.x, c.y), c.want) << c.x << "," << c.y;
  EXPECT_TRUE(SameBitmap(ReducePicture(src, 0), src));
}

namespace {
// A smooth opaque picture: ramps in both directions.
TBitmap32 Ramp(int32_t w, int32_t h) {
  // Both sides must be at least 2, since the ramps divide by w - 1 and h - 1. Neighbouring pixels
  // differ by little, so averaging a block barely changes the colour.
  TBitmap32 b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      b.Pixel(x, y) = Px(uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)), uint8_t((x + y) / 8), 255);
  return b;
}
}  // namespace

// Drawn far below its size, a picture from its reduced copy differs from
// the picture drawn directly by at most 3 per channel (a smooth picture)
// except on its outline, whose edge now fades over a pixel: differences
// there lie within 2 pixels of the direct drawing's edge. Drawn above half
// size it is not reduced at all.
TEST(ReducedPictures, DrawingFromACopyStaysCloseToDrawingFromThePicture) {
  TBitmap32 src = Ramp(1200, 800);
  const struct {
    float angle;
    TFPoint scale;
    bool masked;
    bool reduced;
  } cases[] = {{0, {20, 20}, false, true},  {0, {7, 9}, false, true},  {13, {24, 18}, false, true},
               {-32, {11, 11}, true, true}, {0, {60, 45}, false, false}, {5, {100, 100}, true, false}};
  constexpr int32_t W = 400, H = 300;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.angle) + " at " + std::to_string(c.scale.X) + "/" + std::to_string(c.scale.Y));
    const TBitmap32 backdrop = Flat(W, H, Px(50, 60, 70, 255));
    TBitmap32 direct = backdrop, fromCopy = backdrop;
    auto draw = [&](TBitmap32& dst) {
      if (c.masked) DrawTransformedMasked(&dst, All, &src, {200, 150}, c.angle, c.scale, 255, 4, 1);
      else DrawTransformed(&dst, All, &src, {200, 150}, c.angle, c.scale, 255, 4, 1);
    };
    // Drawn before the store is put in scope, so this one samples the full picture.
    draw(direct);
    TReducedPictures store;
    {
      const TReducedPicturesScope scope(&store);
      draw(fromCopy);
    }
    // Shows which path was taken: a scale of 20 percent leaves one reduced copy in the store,
    // while 60/45 and 100 percent leave none.
    EXPECT_EQ(store.Count(), c.reduced ? 1u : 0u);
    if (!c.reduced) {
      EXPECT_TRUE(SameBitmap(direct, fromCopy));
      continue;
    }
    // A pixel counts as drawn when it differs from the backdrop, so a picture pixel that happens
    // to equal the backdrop colour counts as outside.
    auto drawn = [&](int32_t x, int32_t y) { return direct.Pixel(x, y) != backdrop.Pixel(x, y); };
    // Looks at the 5 x 5 pixels around a point, cut at the bitmap's borders, and reports an edge
    // when both drawn and undrawn ones occur.
    auto nearEdge = [&](int32_t x, int32_t y) {
      bool in = false, out = false;
      for (int32_t j = std::max(0, y - 2); j <= std::min(H - 1, y + 2); ++j)
        for (int32_t i = std::max(0, x - 2); i <= std::min(W - 1, x + 2); ++i) (drawn(i, j) ? in : out) = true;
      return in && out;
    };
    int32_t far = 0, changed = 0;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const uint32_t a = direct.Pixel(x, y), b = fromCopy.Pixel(x, y);
        int32_t d = 0;
        for (int s = 0; s < 32; s += 8) d = std::max(d, std::abs(int32_t((a >> s) & 255) - int32_t((b >> s) & 255)));
        if (drawn(x, y)) ++changed;
        if (d > 3 && !nearEdge(x, y)) ++far;
      }
    // Makes sure the picture was really drawn. Even the smallest case, 7 by 9 percent of 1200 x
    // 800, covers about 84 x 72 = 6048 pixels.
    EXPECT_GT(changed, 1000);
    EXPECT_EQ(far, 0);
  }
}

// One copy per picture and level, shared by threads that ask at once, made
// again when the picture changes, dropped with pictures no longer shown.
TEST(ReducedPictures, CopiesAreSharedAndFollowTheirPictures) {
  TBitmap32 a = Ramp(640, 480), b = Noise(300, 200, 4);
  TReducedPictures store;
  std::vector<std::shared_ptr<const TBitmap32>> got(8);
  {
    std::vector<std::thread> threads;
    // Each thread writes its own element of a vector that is already full size, and the results
    // are read after the joins, so the test itself needs no lock.
    for (size_t i = 0; i < got.size(); ++i) threads.emplace_back([&, i] { got[i] = store.Get(a, 2); });
    for (auto& t : threads) t.join();
  }
  ASSERT_NE(got[0], nullptr);
  // The same pointer, not merely equal pixels: requests arriving together must end up with one
  // shared copy.
  for (const auto& g : got) EXPECT_EQ(g, got[0]);
  EXPECT_TRUE(SameBitmap(*got[0], ReducePicture(a, 2)));
  EXPECT_EQ(store.Count(), 1u);
  const auto bHalf = store.Get(b, 1);
  EXPECT_EQ(store.Count(), 2u);
  // Level 2 of 640 x 480 is 160 x 120 and level 1 of 300 x 200 is 150 x 100, at 4 bytes per pixel,
  // so at least 136,800 bytes.
  EXPECT_EQ(store.Bytes() >= size_t(160 * 120 + 150 * 100) * 4, true);

  // Changed in place: the next frame's copy is made from the new pixels.
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x) a.Pixel(x, y) ^= 0x00FFFFFFu;
  EXPECT_EQ(store.Get(a, 2), got[0]);  // within the frame it was checked in
  store.NextFrame();
  const auto again = store.Get(a, 2);
  // The vector still holds the old copy, so its address cannot be reused and differing pointers
  // prove that a new copy was made.
  EXPECT_NE(again, got[0]);
  EXPECT_TRUE(SameBitmap(*again, ReducePicture(a, 2)));

  store.KeepOnly({&b});
  EXPECT_EQ(store.Count(), 1u);
  // The same pointer comes back, so the picture that was kept did not have its copy remade.
  EXPECT_EQ(store.Get(b, 1), bHalf);
  EXPECT_EQ(store.Get(b, 0), nullptr);  // level 0 is the picture itself
  // The same bitmap object with other pixels (a page's next picture decoded
  // where the last one lived): its old copy goes too.
  b = Noise(300, 200, 5);
  // The picture is in the list, yet its copy goes because the pixels changed. No new frame is
  // needed for this check, unlike for Get above.
  store.KeepOnly({&b});
  EXPECT_EQ(store.Count(), 0u);
  const auto bNew = store.Get(b, 1);
  ASSERT_NE(bNew, nullptr);
  EXPECT_TRUE(SameBitmap(*bNew, ReducePicture(b, 1)));
  // Left unused for a while, copies go.
  EXPECT_EQ(store.Count(), 1u);
  // 40 frames without a request are more than the store keeps an unused copy for, and its byte
  // count must return to 0 along with the entries.
  for (int i = 0; i < 40; ++i) store.NextFrame();
  EXPECT_EQ(store.Count(), 0u);
  EXPECT_EQ(store.Bytes(), 0u);
}
