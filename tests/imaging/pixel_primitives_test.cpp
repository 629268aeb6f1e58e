/*
 * Checks the pixel blending, mixing, sampling and fill routines against plain scalar arithmetic
 * worked out beside them. The evidence is layered: the one-pixel blend is proved against a byte
 * formula, then serves as the expected value for the alpha-driven pixel blends, which in turn are
 * the expected values for the line blends. A failure low in that chain therefore makes later ones
 * hard to read, so look at the earliest first. Pseudo-random inputs come from fixed seeds, so a
 * failure repeats. The tests share no data, but the line-blend test switches a setting inside the
 * library and puts it back at its end.
 */
#include "imaging/pixel_primitives.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/bitmap_support.h"

namespace {
using testsupport::Px;

// The blend as the packed 16-bit lanes compute it: product modulo 65536,
// the sum shifted as an unsigned 16-bit value.
uint32_t BlendByteReference(uint32_t s, uint32_t d, uint32_t a) {
  // A negative difference wraps here and the wrap cancels in the sum, because s*a + d*(256-a) +
  // 128 never exceeds 65408. With s=0, d=255, a=255 the product becomes 511, the sum 65919 wraps
  // to 383, and the result is 1.
  const uint16_t prod = static_cast<uint16_t>((int32_t(s) - int32_t(d)) * int32_t(a));
  const uint16_t sum = static_cast<uint16_t>(prod + d * 256 + 128);
  return sum >> 8;
}

// The multiplication puts the byte in all four positions; the argument must not exceed 255 or it
// would carry into the next channel.
uint32_t Splat(uint32_t byte) { return byte * 0x01010101u; }
}  // namespace

TEST(PixelPrimitives, BlendMatchesPackedFormulaForEverySourceDestinationAndWeight) {
  // Every (S, D, a) of one channel, with the byte in all four channels so a
  // carry between lanes would show as well.
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t s = 0; s < 256; ++s)
      for (uint32_t d = 0; d < 256; ++d) {
        const uint32_t got = BlendPixels(Splat(s), Splat(d), a);
        const uint32_t want = Splat(BlendByteReference(s, d, a));
        // A plain comparison keeps the assertion machinery out of nearly 16.8 million passes; FAIL
        // leaves the test at the first mismatch.
        if (got != want) FAIL() << "s=" << s << " d=" << d << " a=" << a << " got " << std::hex << got;
      }
  // 255*128 + 128 is 32768, and shifting by 8 gives exactly 128.
  EXPECT_EQ(BlendPixels(Splat(255), 0, 128), Splat(128));
  // The largest weight still falls one short: 255*255 + 128 is 65153, which shifts to 254. That is
  // why a true copy needs its own case in the callers.
  EXPECT_EQ(BlendPixels(Splat(255), 0, 255), Splat(254));
}

TEST(PixelPrimitives, BlendKeepsChannelsApart) {
  std::mt19937 rng(7);
  for (int i = 0; i < 200000; ++i) {
    const uint32_t s = rng(), d = rng(), a = rng() & 255;
    uint32_t want = 0;
    // Alpha is blended like the colour channels, with the same weight, so all four bytes go
    // through the reference.
    for (int sh = 0; sh < 32; sh += 8) want |= BlendByteReference((s >> sh) & 255, (d >> sh) & 255, a) << sh;
    ASSERT_EQ(BlendPixels(s, d, a), want);
  }
}

// Tells a real copy or skip apart from a blend at an extreme weight, which would give nearly the
// same pixel. Mode 0 ignores the weight column. In the master cases the weight is ((master + 1) *
// source alpha) >> 8, so master 0 with alpha 255 gives 255 >> 8 = 0 and leaves the destination,
// while master 127 gives 32640 >> 8 = 127.
TEST(PixelPrimitives, PixelBlendsCopyOnlyAtTheirExplicitCases) {
  const uint32_t dst0 = Px(10, 20, 30, 40);
  struct Case {
    const char* name;
    uint32_t src;
    int mode;  // 0 own alpha, 1 alpha, 2 master
    uint8_t weight;
    uint32_t want;
  } cases[] = {
      {"own alpha 0 leaves", Px(200, 200, 200, 0), 0, 0, dst0},
      {"own alpha 255 copies incl. alpha", Px(1, 2, 3, 255), 0, 0, Px(1, 2, 3, 255)},
      {"own alpha 128 blends", Px(255, 255, 255, 128), 0, 0, BlendPixels(Px(255, 255, 255, 128), dst0, 128)},
      {"alpha 0 leaves", Px(1, 2, 3, 4), 1, 0, dst0},
      {"alpha 255 copies", Px(1, 2, 3, 4), 1, 255, Px(1, 2, 3, 4)},
      {"master 0, src alpha 255: w = 255 leaves", Px(1, 2, 3, 255), 2, 0, dst0},
      {"master, src alpha 0 leaves", Px(1, 2, 3, 0), 2, 255, dst0},
      {"master 255, alpha 255 blends at 255", Px(255, 255, 255, 255), 2, 255,
       BlendPixels(Px(255, 255, 255, 255), dst0, 255)},
      {"master 127, alpha 255 -> weight 127", Px(255, 0, 255, 255), 2, 127,
       BlendPixels(Px(255, 0, 255, 255), dst0, 127)},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, since the blends write through their second argument.
    uint32_t d = dst0;
    if (c.mode == 0) BlendPixelOwnAlpha(c.src, d);
    else if (c.mode == 1) BlendPixelAlpha(c.src, d, c.weight);
    else BlendPixelMasterAlpha(c.src, d, c.weight);
    EXPECT_EQ(d, c.want) << c.name;
  }
}

TEST(PixelPrimitives, MasterAlphaWeightIsProductShifted) {
  const uint32_t src = Px(250, 5, 128, 0), dst = Px(3, 240, 77, 19);
  for (uint32_t master = 0; master < 256; ++master)
    for (uint32_t sa = 0; sa < 256; ++sa) {
      // Only the alpha byte varies; it both sets the weight and is itself blended into the
      // destination alpha.
      const uint32_t s = (src & 0x00FFFFFFu) | (sa << 24);
      uint32_t d = dst;
      BlendPixelMasterAlpha(s, d, uint8_t(master));
      const uint32_t w = (master + 1) * sa;
      // A product below 256 means weight 0 and an untouched destination. Master 1 with alpha 128
      // gives exactly 256, the smallest product that blends, at weight 1.
      const uint32_t want = (sa == 0 || w < 256) ? dst : BlendPixels(s, dst, w >> 8);
      ASSERT_EQ(d, want) << master << " " << sa;
    }
}

// This mix differs from the blends above: the 1 is added to the source alpha instead of the
// master, the two weights sum to 255, and nothing is added for rounding. Its line routine also
// takes the destination first, where the BlendLine routines take the source first.
TEST(PixelPrimitives, MixLineMasterAlphaTruncatesAndLosesALevelWhenOpaque) {
  // (S * a + D * (255 - a)) shr 8 with a = ((Sa + 1) * Master) shr 8, all bytes.
  for (uint32_t master : {0u, 1u, 128u, 254u, 255u})
    for (uint32_t sa = 1; sa < 256; sa += 3)
      for (uint32_t s = 0; s < 256; s += 5)
        for (uint32_t d = 0; d < 256; d += 7) {
          const uint32_t a = ((sa + 1) * master) >> 8;
          const uint32_t src = (Splat(s) & 0x00FFFFFFu) | (sa << 24);
          uint32_t dst = Splat(d);
          MixLineMasterAlpha(&dst, &src, 1, uint8_t(master));
          const uint32_t ch = (s * a + d * (255 - a)) >> 8;
          const uint32_t al = (sa * a + d * (255 - a)) >> 8;
          ASSERT_EQ(dst, (Splat(ch) & 0x00FFFFFFu) | (al << 24)) << master << " " << sa << " " << s << " " << d;
        }
  uint32_t dst = 0;
  const uint32_t white = 0xFFFFFFFFu;
  MixLineMasterAlpha(&dst, &white, 1, 255);
  // Opaque white over zero gives 255*255 >> 8 = 254 in every channel, alpha included.
  EXPECT_EQ(dst, 0xFEFEFEFEu);
  const uint32_t clear = 0x00FFFFFFu;
  dst = 0x12345678u;
  MixLineMasterAlpha(&dst, &clear, 1, 255);
  // The formula alone would darken this pixel, for instance 0x78 to 0x77, so an unchanged value
  // proves that zero alpha bypasses it.
  EXPECT_EQ(dst, 0x12345678u);
  // A whole line (four at a time, then the rest) gives each pixel's result.
  std::vector<uint32_t> src(37), line(37);
  uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (uint32_t master : {1u, 128u, 255u}) {
    for (size_t i = 0; i < src.size(); ++i) {
      src[i] = next();
      if (i % 5 == 0) src[i] &= 0x00FFFFFFu;
      // Coming after the clearing step, this wins where both apply, at 0 and 35. Zero, full and
      // arbitrary alphas thus land within the same group of four.
      if (i % 7 == 0) src[i] |= 0xFF000000u;
      line[i] = next();
    }
    std::vector<uint32_t> want = line;
    // Calls with a count of one, already checked against the formula above, supply the expected
    // line.
    for (size_t i = 0; i < src.size(); ++i) MixLineMasterAlpha(&want[i], &src[i], 1, uint8_t(master));
    MixLineMasterAlpha(line.data(), src.data(), int32_t(src.size()), uint8_t(master));
    EXPECT_EQ(line, want) << master;
  }
}

// Weights run from 0 to 256, not 255, so either end reproduces a pixel exactly. The horizontal
// weight belongs to the left pixel and the vertical one to the first row; the other side gets 256
// minus it.
TEST(PixelPrimitives, BilinearPixelWeighsFirstPixelAndRow) {
  const uint32_t row1[2] = {Px(10, 20, 30, 40), Px(200, 100, 50, 250)};
  const uint32_t row2[2] = {Px(0, 255, 128, 1), Px(99, 0, 7, 255)};
  EXPECT_EQ(BilinearPixel(256, 256, row1, row2), row1[0]);
  EXPECT_EQ(BilinearPixel(0, 0, row1, row2), row2[1]);
  EXPECT_EQ(BilinearPixel(0, 256, row1, row2), row1[1]);
  for (uint32_t wx = 0; wx <= 256; wx += 8)
    for (uint32_t wy = 0; wy <= 256; wy += 8) {
      uint32_t want = 0;
      for (int sh = 0; sh < 32; sh += 8) {
        const int p00 = (row1[0] >> sh) & 255, p01 = (row1[1] >> sh) & 255;
        const int p10 = (row2[0] >> sh) & 255, p11 = (row2[1] >> sh) & 255;
        // Each row is truncated before the rows are combined, and the result is truncated again.
        // At both weights 128 the alphas give 145 and 128, then 273 >> 1 = 136. Merging the steps
        // into one shift could change low bits.
        const int top = (p00 * int(wx) + p01 * int(256 - wx)) >> 8;
        const int bottom = (p10 * int(wx) + p11 * int(256 - wx)) >> 8;
        want |= uint32_t((top * int(wy) + bottom * int(256 - wy)) >> 8) << sh;
      }
      ASSERT_EQ(BilinearPixel(wx, wy, row1, row2), want) << wx << " " << wy;
      // The packed form expects the same weight in both 16-bit halves; 256 fits there, though not
      // in a byte.
      ASSERT_EQ(BilinearPixelPacked(wx | wx << 16, wy | wy << 16, row1, row2), want);
    }
}

TEST(PixelPrimitives, RunRoutines) {
  std::vector<uint32_t> px = {Px(10, 20, 30, 40), Px(255, 255, 255, 255), Px(0, 0, 0, 0)};
  MixColorPixels32(px.data(), Px(30, 40, 50, 60), 3);
  EXPECT_EQ(px[0], Px(20, 30, 40, 40));
  // Each colour channel is the average rounded down, (255 + 30) >> 1 = 142, while the pixel keeps
  // its own alpha and the alpha of the mixing colour is ignored.
  EXPECT_EQ(px[1], Px(142, 147, 152, 255));
  EXPECT_EQ(px[2], Px(15, 20, 25, 0));

  SetAlphaPixels32(px.data(), 7, 2);
  EXPECT_EQ(px[0] >> 24, 7u);
  EXPECT_EQ(px[1] >> 24, 7u);
  EXPECT_EQ(px[2] >> 24, 0u);
  // Long runs go by whole lines: one pixel of another alpha in a line that
  // has it otherwise, and in the tail, still changes.
  std::vector<uint32_t> line(37);
  for (size_t i = 0; i < line.size(); ++i) line[i] = Px(uint8_t(i), uint8_t(2 * i), 5, 9);
  line[21] = Px(1, 2, 3, 0);
  line[35] = Px(4, 5, 6, 200);
  SetAlphaPixels32(line.data(), 9, int32_t(line.size()));
  for (size_t i = 0; i < line.size(); ++i) {
    const uint32_t colour = i == 21 ? Px(1, 2, 3, 0) : i == 35 ? Px(4, 5, 6, 0) : Px(uint8_t(i), uint8_t(2 * i), 5, 0);
    // The shift binds tighter than the OR, so this is the colour with alpha 9 on top, and it also
    // proves the colour bytes survive.
    EXPECT_EQ(line[i], colour | 9u << 24) << i;
  }

  std::vector<uint32_t> run = {1, 2, 3, 4, 5};
  // The destination starts one pixel after the source, so a simple forward copy would smear the
  // first 1 over the whole run.
  MovePixels32(run.data(), run.data() + 1, 4);  // overlapping
  EXPECT_EQ(run, (std::vector<uint32_t>{1, 1, 2, 3, 4}));
  // The count comes before the value here, whereas the alpha and mix routines take the count last.
  FillPixels32(run.data() + 3, 2, 9);
  EXPECT_EQ(run, (std::vector<uint32_t>{1, 1, 2, 9, 9}));

  // Counts below 1 touch nothing.
  const std::vector<uint32_t> before = run;
  const uint32_t src[1] = {0xFFFFFFFFu};
  FillPixels32(run.data(), 0, 0);
  MovePixels32(src, run.data(), -1);
  SetAlphaPixels32(run.data(), 0, 0);
  MixColorPixels32(run.data(), 0xFFFFFF, -3);
  BlendLineOwnAlpha(src, run.data(), 0);
  BlendLineMasterAlpha(src, run.data(), 0, 255);
  BlendLineConstAlpha(src, run.data(), 0, 255);
  MixLineMasterAlpha(run.data(), src, 0, 255);
  EXPECT_EQ(run, before);

  uint32_t d2[2] = {Px(0, 0, 0, 0), Px(100, 100, 100, 100)};
  const uint32_t s2[2] = {Px(200, 200, 200, 0), Px(0, 0, 0, 0)};
  BlendLineConstAlpha(s2, d2, 2, 255);  // copies, alpha included
  EXPECT_EQ(d2[0], s2[0]);
  // The copy above overwrote this pixel with zero, so it is restored to give the next blend
  // something to keep: 100*192 + 128 shifts to 75.
  d2[1] = Px(100, 100, 100, 100);
  BlendLineConstAlpha(s2, d2, 2, 64);  // ignores the source alpha
  EXPECT_EQ(d2[1], BlendPixels(s2[1], Px(100, 100, 100, 100), 64));
}

TEST(PixelPrimitives, LineBlendsMatchThePixelBlends) {
  // Runs of every length up to a few blocks of eight, with the alphas that
  // take the short cuts (0, 255) mixed among others and in whole blocks, and
  // destination alphas either side of the Where threshold; SSE2 and AVX2.
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  const uint32_t alphas[] = {0, 1, 127, 128, 254, 255};
  const bool before = SetBlendAvx2(true);
  for (const bool avx2 : {false, true}) {
    SetBlendAvx2(avx2);
    // 41 is five blocks of eight plus one, so each remainder after whole blocks occurs, as does
    // the empty run.
    for (int32_t n = 0; n <= 41; ++n)
      for (int kind = 0; kind < 4; ++kind)
        for (const uint8_t master : {uint8_t(0), uint8_t(1), uint8_t(200), uint8_t(255)}) {
          // The extra element lies just past the run. It is filled but never blended, and
          // comparing whole vectors exposes a write one pixel too far.
          std::vector<uint32_t> src(size_t(n) + 1), own(size_t(n) + 1);
          for (int32_t i = 0; i <= n; ++i) {
            // kind 0 mixed; 1 opaque; 2 transparent; 3 blocks of either with one odd pixel.
            uint32_t a = i % 3 == 0 ? alphas[next() % 6] : next() >> 24;
            if (kind == 1 || (kind == 3 && (i / 8) % 2 == 0)) a = 255;
            if (kind == 2 || (kind == 3 && (i / 8) % 2 == 1)) a = 0;
            // Must follow the two overrides. Pixel 13 sits in the transparent block 8 to 15, so
            // that block can no longer be skipped whole.
            if (kind == 3 && i == 13) a = 90;
            src[size_t(i)] = (next() & 0x00FFFFFFu) | (a << 24);
            own[size_t(i)] = next();
          }
          std::vector<uint32_t> mastered = own, where = own;
          std::vector<uint32_t> ownWant = own, masterWant = own, whereWant = own;
          for (int32_t i = 0; i < n; ++i) {
            BlendPixelOwnAlpha(src[size_t(i)], ownWant[size_t(i)]);
            BlendPixelMasterAlpha(src[size_t(i)], masterWant[size_t(i)], master);
            // The threshold is inclusive and reads the destination alpha before the blend changes
            // it.
            if ((whereWant[size_t(i)] >> 24) >= 100) BlendPixelMasterAlpha(src[size_t(i)], whereWant[size_t(i)], master);
          }
          BlendLineOwnAlpha(src.data(), own.data(), n);
          BlendLineMasterAlpha(src.data(), mastered.data(), n, master);
          BlendLineMasterAlphaWhere(src.data(), where.data(), n, master, 100);
          ASSERT_EQ(own, ownWant) << n << " kind " << kind << " avx2 " << avx2;
          ASSERT_EQ(mastered, masterWant) << n << " master " << int(master) << " kind " << kind << " avx2 " << avx2;
          ASSERT_EQ(where, whereWant) << n << " master " << int(master) << " kind " << kind << " avx2 " << avx2;
        }
  }
  SetBlendAvx2(before);
}

TEST(PixelPrimitives, Tables) {
  // These corners fit a product divided by 255 and rounded to nearest: 128/255 gives 1 and 127/255
  // gives 0. Full times full stays 255, unlike the shifting blend, which gives 254.
  EXPECT_EQ(MulTable[255][255], 255);
  EXPECT_EQ(MulTable[128][1], 1);
  EXPECT_EQ(MulTable[1][127], 0);
  EXPECT_EQ(MulTable[1][128], 1);
  for (int j = 0; j < 256; ++j)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(MulTable[j][i], MulTable[i][j]);
  EXPECT_EQ(GreyTable[0x5A], 0x5A5A5A5Au);
  EXPECT_EQ(AlphaTable[77].W[3], 77);
  // The same 128 that the byte reference adds before its shift.
  EXPECT_EQ(BlendBias.W[0], 128);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(AlphaTable.data()) % 8, 0u);
  // Read as value, low and high, the bounds are crossed here, and the high one wins.
  EXPECT_EQ(ClampLoHi(5, 10, 3), 3);
  EXPECT_EQ(MinOf3(3, -1, 2), -1);
  EXPECT_EQ(MaxOf3(3, -1, 4), 4);
}
