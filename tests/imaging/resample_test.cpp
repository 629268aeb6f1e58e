/*
 * Exercises the bitmap resampler and the quarter-turn copies on small pictures whose right answer
 * is known beforehand. Position-coded pictures reveal which source pixel was taken, flat ones
 * reveal drift in brightness, and noise is compared with a slow Lanczos filter kept in this test.
 * That reference builds a contributor list per output column and row, filters horizontally into a
 * work bitmap, then vertically into the result. The comparison is to the bit, so the order of
 * additions and the places where values are narrowed matter. The AVX2 switch is state outside the
 * calls and is put back after use.
 */
#include "imaging/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/geometry.h"
#include "tests/support/bitmap_support.h"

namespace {
using testsupport::Px;
using testsupport::Noise;
using testsupport::Flat;
using testsupport::SameBitmap;

// The value encodes the position, so a copied pixel tells where it came from: 6009 is column 9 of
// row 6. This stays unambiguous while the width is at most 1000.
TBitmap32 Numbered(int32_t w, int32_t h) {
  TBitmap32 b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.Pixel(x, y) = uint32_t(y * 1000 + x);
  return b;
}

// Takes the largest difference over the four bytes of each pixel, alpha included. An empty bitmap
// gives 0, so callers check the size first.
int MaxChannelDistance(const TBitmap32& b, uint32_t value) {
  int worst = 0;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x)
      for (int sh = 0; sh < 32; sh += 8)
        worst = std::max(worst, std::abs(int((b.Pixel(x, y) >> sh) & 255) - int((value >> sh) & 255)));
  return worst;
}

// The two-pass Lanczos filter written out per pixel with Single sums.
struct TRefContrib {
  std::vector<std::vector<std::pair<int, float>>> List;
};
// Lists, for each output position, the source indexes and weights that are summed for it. An index
// can occur twice in one list, because positions outside the source are folded back into it.
TRefContrib RefContributors(int dst, int n) {
  TRefContrib c;
  // Spacing by dst - 1 over n - 1 puts the first and last outputs on the first and last source
  // pixels: 2 to 5 gives s = 4, and output 4 is centred on 4 / 4 = 1. A single source pixel would
  // make that divisor 0, hence the plain ratio.
  const float s = n == 1 ? float(dst) / float(n) : float(dst - 1) / float(n - 1);
  for (int i = 0; i < dst; ++i) {
    std::vector<std::pair<int, float>> l;
    const float centre = float(i) / s;
    // Shrinking widens the filter so that skipped source pixels still count. For 9 to 4, s = 3 /
    // 8, the reach is 8 pixels instead of 3, and f = 2.67 both stretches the weights and divides
    // them.
    const float r = s >= 1 ? 3.0f : 3 / s, f = s >= 1 ? 1.0f : 1 / s;
    for (int j = int(std::floor(double(centre) - r)); j <= int(std::ceil(double(centre) + r)); ++j) {
      // The subtraction runs in double and the result is narrowed before weighing. Doing it in
      // float throughout could change a last bit and with it a rounded channel.
      const float w = s >= 1 ? Lanczos3Weight(float(double(centre) - j))
                             : float(double(Lanczos3Weight(float((double(centre) - j) / f))) / f);
      if (w == 0) continue;
      // The two ends fold differently: on the left -1 becomes 1, while on the right n becomes n -
      // 1, which repeats the last pixel. With n = 5, index 6 becomes 3.
      int k = j < 0 ? -j : (j >= n ? 2 * n - 1 - j : j);
      // A source narrower than the filter can fold past its other end: with n = 2, index -3
      // becomes 3 and is held at 1.
      k = std::max(0, std::min(k, n - 1));
      l.push_back({k, w});
    }
    c.List.push_back(l);
  }
  return c;
}
// Horizontal pass first, into a bitmap of the new width and the old height. Each pass rounds to
// bytes, so swapping the passes could give other pixels.
TBitmap32 RefLanczos(const TBitmap32& src, int w, int h) {
  const TRefContrib cx = RefContributors(w, src.Width()), cy = RefContributors(h, src.Height());
  TBitmap32 work(w, src.Height()), out(w, h);
  auto reduce = [](const std::vector<std::pair<int, float>>& l, auto fetch) {
    uint32_t px = 0;
    for (int sh = 0; sh < 32; sh += 8) {
      float sum = 0;
      for (const auto& [k, wt] : l) sum = sum + wt * float((fetch(k) >> sh) & 255);
      // The filter has negative lobes, so a sum can leave 0..255 and has to be clamped before it
      // is packed beside the other channels.
      px |= uint32_t(ClampByte(FastRound(sum))) << sh;
    }
    return px;
  };
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < w; ++x) work.Pixel(x, y) = reduce(cx.List[size_t(x)], [&](int k) { return src.Pixel(k, y); });
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.Pixel(x, y) = reduce(cy.List[size_t(y)], [&](int k) { return work.Pixel(x, k); });
  return out;
}
}  // namespace

TEST(Resample, SameSizeCopiesWhateverTheKind) {
  TBitmap32 src = Numbered(4, 3);
  // Kinds 3 and 200 select no filter, yet an equal size still copies; the size is therefore
  // settled before the kind matters. The 1 x 1 destination must also take on the new size.
  for (uint8_t kind : {0, 1, 2, 3, 200}) {
    TBitmap32 dst(1, 1);
    ResampleBitmap(&src, &dst, 4, 3, kind);
    EXPECT_TRUE(SameBitmap(dst, src)) << int(kind);
  }
  TBitmap32 dst = Flat(2, 2, 5);
  ResampleBitmap(&src, &dst, 8, 6, 3);  // unknown kind
  EXPECT_TRUE(SameBitmap(dst, Flat(2, 2, 5)));
}

TEST(Resample, FlatPictureStaysFlat) {
  const uint32_t value = Px(200, 100, 30, 255);
  // Covers shrinking, enlarging, sides of one pixel and a target of a single pixel, where step and
  // scale formulas have their special cases.
  struct {
    int32_t sw, sh, w, h;
  } sizes[] = {{10, 10, 4, 4}, {7, 5, 23, 11}, {1, 1, 5, 3}, {1, 9, 4, 4}, {9, 1, 3, 2},
               {64, 48, 17, 13}, {3, 3, 1, 1}, {2, 2, 5, 5}};
  for (uint8_t kind : {rkBilinear, rkPoint, rkLanczos3})
    for (const auto& s : sizes) {
      TBitmap32 src = Flat(s.sw, s.sh, value), dst;
      ResampleBitmap(&src, &dst, s.w, s.h, kind);
      // Asserted before the pixels are compared, because a destination left empty would show a
      // distance of 0 and pass.
      ASSERT_EQ(dst.Width(), s.w);
      ASSERT_EQ(dst.Height(), s.h);
      // Integer kinds are exact; the Lanczos weights are not normalised and
      // their sums lie within about 0.6 % of 1 per pass.
      EXPECT_LE(MaxChannelDistance(dst, value), kind == rkLanczos3 ? 3 : 0)
          << int(kind) << " " << s.sw << "x" << s.sh << "->" << s.w << "x" << s.h;
    }
}

TEST(Resample, TargetSidesBelowOneBecomeOne) {
  TBitmap32 src = Flat(1000, 1, Px(1, 2, 3, 4)), dst;
  // The height would be 1 * 100 / 1000 = 0.1, which rounds to 0 and is raised to 1.
  ResampleBitmapFit(&src, &dst, 100, rkLanczos3);
  EXPECT_EQ(dst.Width(), 100);
  EXPECT_EQ(dst.Height(), 1);
  for (uint8_t kind : {rkBilinear, rkPoint, rkLanczos3}) {
    TBitmap32 s = Noise(5, 4, kind), d;
    ResampleBitmap(&s, &d, 0, -3, kind);
    EXPECT_EQ(d.Width(), 1);
    EXPECT_EQ(d.Height(), 1);
  }
}

TEST(Resample, FitAndToHeightKeepTheAspect) {
  TBitmap32 tall = Noise(30, 40, 1), wide = Noise(40, 30, 2), dst;
  ResampleBitmapFit(&tall, &dst, 10, rkBilinear);
  EXPECT_EQ(dst.Width(), 8);  // 30 * 10 / 40 = 7.5 -> 8 (ties to even)
  EXPECT_EQ(dst.Height(), 10);
  ResampleBitmapFit(&wide, &dst, 10, rkPoint);
  EXPECT_EQ(dst.Width(), 10);
  EXPECT_EQ(dst.Height(), 8);
  TBitmap32 odd = Noise(5, 2, 3);
  // 5 * 1 / 2 = 2.5 goes down to 2 while 7.5 above went up to 8, which tells ties to even from
  // rounding halves up.
  ResampleToHeight(&odd, &dst, 1);  // 2.5 -> 2
  EXPECT_EQ(dst.Width(), 2);
  // The height is already 2, so the width stays 5 and the result must be an exact copy.
  ResampleToHeight(&odd, &dst, 2);
  EXPECT_TRUE(SameBitmap(dst, odd));
}

TEST(Resample, PointSamplingPicksTruncatedColumns) {
  TBitmap32 src = Numbered(10, 10), dst;
  ResampleBitmap(&src, &dst, 4, 4, rkPoint);
  // The step is 10 / 4 = 2.5, so the positions 0, 2.5, 5 and 7.5 lose their fractions.
  const int picks[4] = {0, 2, 5, 7};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Pixel(x, y), uint32_t(picks[y] * 1000 + picks[x]));
  TBitmap32 up;
  ResampleBitmap(&src, &up, 25, 3, rkPoint);  // enlarging never passes the last column
  // Column 24 * 10 / 25 = 9.6 gives 9 and row 2 * 10 / 3 = 6.67 gives 6.
  EXPECT_EQ(up.Pixel(24, 2), uint32_t(6 * 1000 + 9));
}

TEST(Resample, BilinearMixesOneColumnSourceVertically) {
  TBitmap32 src(1, 2), dst;
  src.Pixel(0, 0) = Px(0, 0, 0, 0);
  src.Pixel(0, 1) = Px(200, 100, 40, 255);
  ResampleBitmap(&src, &dst, 3, 3, rkBilinear);
  // ystep = 32768 / 3 = 10922: rows at 0, 1/3 and 2/3 of the way
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(dst.Pixel(x, 0), src.Pixel(0, 0));
    // Fractions are cut off, not rounded: 200 * 10922 / 32768 = 66.66 gives 66 and 255 * 10922 /
    // 32768 = 84.99 gives 84.
    EXPECT_EQ(dst.Pixel(x, 1), Px(66, 33, 13, 84));
    EXPECT_EQ(dst.Pixel(x, 2), Px(133, 66, 26, 169));
  }
}

TEST(Resample, BilinearCornersAndEnlargement) {
  TBitmap32 src = Noise(5, 4, 9), dst;
  ResampleBitmap(&src, &dst, 11, 9, rkBilinear);
  EXPECT_EQ(dst.Pixel(0, 0), src.Pixel(0, 0));
  // The four bytes all differ, so a channel put in the wrong place would show as well.
  TBitmap32 one = Flat(1, 1, 0xDEADBEEFu);
  ResampleBitmap(&one, &dst, 3, 2, rkBilinear);
  EXPECT_EQ(MaxChannelDistance(dst, 0xDEADBEEFu), 0);
}

// Both kernels (AVX2 where the processor has it, and SSE2), on sizes that
// cover the edges, partial groups of outputs and odd row counts.
TEST(Resample, LanczosMatchesTheFilterDefinition) {
  struct {
    int sw, sh, w, h;
  } sizes[] = {{2, 2, 5, 5},   {13, 7, 5, 19},  {40, 30, 11, 7},  {1, 6, 3, 2},    {9, 9, 9, 4},
               {3, 1, 14, 3},  {97, 61, 35, 23}, {23, 5, 71, 16}, {300, 41, 17, 40}, {5, 2, 40, 33}};
  for (bool avx2 : {true, false}) {
    // The setter returns the earlier choice, which is restored after the sizes have run. The
    // comparison inside uses EXPECT, so a mismatch does not skip that restore.
    const bool was = SetResampleAvx2(avx2);
    for (const auto& s : sizes) {
      TBitmap32 src = Noise(s.sw, s.sh, uint32_t(s.sw * 31 + s.h)), dst;
      ResampleBitmap(&src, &dst, s.w, s.h, rkLanczos3);
      EXPECT_TRUE(SameBitmap(dst, RefLanczos(src, s.w, s.h)))
          << s.sw << "x" << s.sh << "->" << s.w << "x" << s.h << (avx2 ? "" : " SSE2");
    }
    SetResampleAvx2(was);
  }
}

TEST(Resample, LanczosEdgesAndEmptySource) {
  TBitmap32 empty, dst = Flat(2, 2, 1);
  // An empty source is reported as false and the destination keeps both its size and its pixels.
  EXPECT_FALSE(ResampleLanczos3(empty, 4, 4, dst));
  EXPECT_TRUE(SameBitmap(dst, Flat(2, 2, 1)));
  ResampleBitmap(&empty, &dst, 4, 4, rkLanczos3);
  EXPECT_TRUE(SameBitmap(dst, Flat(2, 2, 1)));
  // Enlarging 2 x 2 to 5 x 5 lands exactly on the source pixels at the corners.
  TBitmap32 src = Noise(2, 2, 4);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) src.Pixel(x, y) |= 0xFF000000u;
  ResampleBitmap(&src, &dst, 5, 5, rkLanczos3);
  // Here s = 4, so outputs 0 and 4 are centred on source positions 0 and 1. The weight is 1 at
  // distance 0 and practically 0 at the other whole distances.
  EXPECT_EQ(dst.Pixel(0, 0), src.Pixel(0, 0));
  EXPECT_EQ(dst.Pixel(4, 4), src.Pixel(1, 1));
  EXPECT_FLOAT_EQ(Lanczos3Weight(0), 1.0f);
  EXPECT_EQ(Lanczos3Weight(3), 0.0f);
  EXPECT_EQ(Lanczos3Weight(-3.5f), 0.0f);
  // sinc(0.5) * sinc(0.5 / 3) = 0.6366 * 0.9549 = 0.6079.
  EXPECT_NEAR(Lanczos3Weight(0.5f), 0.6079f, 1e-3);
  EXPECT_EQ(SincPi(0), 1.0f);
}

TEST(Resample, SourceMayBeTheDestination) {
  TBitmap32 a = Noise(6, 4, 5), b = a, want;
  // The expected result comes from a separate copy, since the next call overwrites its own source.
  ResampleBitmap(&b, &want, 3, 2, rkLanczos3);
  ResampleBitmap(&a, &a, 3, 2, rkLanczos3);
  EXPECT_TRUE(SameBitmap(a, want));
}

TEST(QuarterTurns, MapPixelsAndComposeToIdentity) {
  TBitmap32 src = Numbered(3, 2), dst;
  QuarterTurnCopy(&src, &dst, 1);
  ASSERT_EQ(dst.Width(), 2);
  ASSERT_EQ(dst.Height(), 3);
  EXPECT_EQ(dst.Pixel(1, 0), src.Pixel(0, 0));  // top-left goes top-right
  // One turn sends (x, y) to (height - 1 - y, x), so source (2, 1) lands on (0, 2). Three turns,
  // below, send it to (y, width - 1 - x).
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) ASSERT_EQ(dst.Pixel(2 - 1 - y, x), src.Pixel(x, y));
  QuarterTurnCopy(&src, &dst, 3);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) ASSERT_EQ(dst.Pixel(y, 3 - 1 - x), src.Pixel(x, y));

  // Each pair adds up to no turn or a full one. The 5 x 3 picture also shows whether the sides are
  // swapped back.
  struct {
    uint8_t a, b;
  } pairs[] = {{1, 3}, {3, 1}, {2, 2}, {0, 0}};
  for (const auto& p : pairs) {
    TBitmap32 t = Numbered(5, 3);
    RotateBitmap(&t, p.a);
    RotateBitmap(&t, p.b);
    EXPECT_TRUE(SameBitmap(t, Numbered(5, 3))) << int(p.a) << "+" << int(p.b);
  }
  TBitmap32 t = Numbered(4, 7);
  for (int i = 0; i < 4; ++i) RotateBitmap(&t, 1);
  EXPECT_TRUE(SameBitmap(t, Numbered(4, 7)));
  TBitmap32 keep = Flat(1, 1, 3);
  // 4 is not taken as a full turn: the destination stays untouched instead of receiving a copy.
  QuarterTurnCopy(&src, &keep, 4);
  EXPECT_TRUE(SameBitmap(keep, Flat(1, 1, 3)));
}
