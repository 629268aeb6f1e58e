// The program's own correction library, written out of the resources,
// loaded and called the way the print-order engine and PerfectlyClearBitmap
// do.
#include "imaging/correction_library.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "imaging/auto_enhance.h"
#include "imaging/picture_limits.h"
#include "platform/resources.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/colour_difference.h"
#include "tests/support/correction_scenes.h"
#include "tests/support/test_support.h"

namespace {
using testsupport::Px;
using testsupport::SameBitmap;

// A small outdoor scene: sky with white clouds, a near-black neutral
// shadow, grass, a red and a skin-toned patch, a grey ramp, mild noise.
TBitmap32 Scene(int32_t w = 192, int32_t h = 128) {
  std::mt19937 rng(7);
  TBitmap32 b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      int r, g, bl;
      if (y < h * 2 / 5) {
        r = 150 + 60 * y / h, g = 185 + 40 * y / h, bl = 245;
        const int dx = x - w / 3, dy = y - h / 6;
        if (dx * dx + 3 * dy * dy < w * w / 40) r = g = bl = 250;
      } else if (x < w / 4) {
        r = 12, g = 12, bl = 14;
      } else if (y > h * 4 / 5) {
        r = 30 + 225 * (x - w / 4) / (w - w / 4), g = r, bl = r;
      } else if (x < w / 2) {
        r = 70, g = 125, bl = 45;
      } else if (x < w * 3 / 4) {
        r = 185, g = 45, bl = 35;
      } else {
        r = 210, g = 160, bl = 130;
      }
      const int n = int(rng() % 9) - 4;
      b.Pixel(x, y) = Px(uint8_t(std::clamp(bl + n, 0, 255)), uint8_t(std::clamp(g + n, 0, 255)),
                         uint8_t(std::clamp(r + n, 0, 255)), 255);
    }
  return b;
}

using testsupport::Stops;

double MeanDeltaE(const TBitmap32& a, const TBitmap32& b) { return testsupport::MeanDifference(a, b); }

TBitmap32 Degrade(const TBitmap32& src, const testsupport::TChannelMap& f) { return testsupport::MapChannels(src, f); }

// Blue, green and red of every pixel equal (a 24-bit round trip drops alpha).
bool SameColours(const TBitmap32& a, const TBitmap32& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x)
      if (((a.Pixel(x, y) ^ b.Pixel(x, y)) & 0xFFFFFFu) != 0) return false;
  return true;
}

class CorrectionLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(InstallPerfectlyClear(dir.Path().string() + "/")); }
  void TearDown() override { UnloadPerfectlyClear(); }
  testsupport::TempDir dir;
};

}  // namespace

TEST_F(CorrectionLibraryTest, WrittenOutOverAForeignFileAndBound) {
  UnloadPerfectlyClear();
  const auto file = dir / "libpcs.so";
  testsupport::WriteFileBytes(file, "planted by someone else");
  ASSERT_TRUE(InstallPerfectlyClear(dir.Path().string()));
  std::string own;
  ASSERT_TRUE(LoadResourceData("LIBRARY", "libpcs.so", own));
  EXPECT_EQ(testsupport::ReadFileBytes(file), own);
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms(0022), std::filesystem::perms(0));
  ASSERT_NE(PerfectlyClearEntry(), nullptr);
  // A second start finds its file in place.
  UnloadPerfectlyClear();
  EXPECT_FALSE(InstallPerfectlyClear(""));
  EXPECT_TRUE(InstallPerfectlyClear(dir.Path().string()));
}

TEST_F(CorrectionLibraryTest, CalledWithTheFixedArgumentsThatSwitchEveryStepOn) {
  const TBitmap32 src = Degrade(Scene(), [](int c, int v) { return Stops(v, 0.5) + (c == 2 ? 25 : 0); });
  TBitmap32 viaProgram = src;
  ASSERT_TRUE(PerfectlyClearBitmap(&viaProgram));
  EXPECT_FALSE(SameBitmap(viaProgram, src));

  auto direct = [&](bool on) {
    TBitmap32 copy = src;
    copy.SetPixelFormat(pf24bit);
    uint8_t* first = copy.Bits();
    TPCImageDesc d{copy.Width(), copy.Height(), copy.Stride(), 3, first, first + 1, first + 2};
    int32_t strength = 35;
    const int32_t k = on ? 1 : 0;
    const int32_t result = PerfectlyClearEntry()(&d, 0, 0, 0, k, 2 * k, on ? &strength : nullptr, k, 50, k, 1.0f, 0,
                                                 0, 30 * k, 0, 1.0f, 0, 0, 0);
    EXPECT_EQ(result, 0);
    copy.SetPixelFormat(pf32bit);
    return copy;
  };
  EXPECT_TRUE(SameColours(direct(true), viaProgram));
  EXPECT_TRUE(SameColours(direct(false), src)) << "every step switched off";
}

TEST_F(CorrectionLibraryTest, PicturesOfThreeRowsOrFewerComeBackUnchanged) {
  for (int32_t rows : {1, 2, 3}) {
    const TBitmap32 src = testsupport::Noise(9, rows, uint32_t(rows));
    TBitmap32 b = src;
    EXPECT_TRUE(AutoCorrect(&b, 0)) << rows;
    EXPECT_TRUE(SameBitmap(b, src)) << rows;
  }
}

TEST_F(CorrectionLibraryTest, EveryDegradationIsCorrectedTowardTheOriginal) {
  const TBitmap32 original = Scene();
  TBitmap32 untouched = original;
  ASSERT_TRUE(AutoCorrect(&untouched, 0));
  EXPECT_LT(MeanDeltaE(original, untouched), 3.0) << "a photo that needs nothing";

  const struct {
    const char* name;
    std::function<int(int, int)> map;
  } cases[] = {
      {"one stop darker", [](int, int v) { return Stops(v, 0.5); }},
      {"one stop brighter", [](int, int v) { return Stops(v, 2.0); }},
      {"red cast +25", [](int c, int v) { return c == 2 ? v + 25 : v; }},
      {"blue cast +25", [](int c, int v) { return c == 0 ? v + 25 : v; }},
      {"contrast 64..192", [](int, int v) { return 64 + (v * 128 + 127) / 255; }},
      {"darker + red cast", [](int c, int v) { return Stops(v, 0.5) + (c == 2 ? 25 : 0); }},
  };
  for (const auto& c : cases) {
    const TBitmap32 degraded = Degrade(original, c.map);
    TBitmap32 corrected = degraded;
    ASSERT_TRUE(AutoCorrect(&corrected, 0)) << c.name;
    const double before = MeanDeltaE(original, degraded), after = MeanDeltaE(original, corrected);
    EXPECT_LT(after, before * 0.6) << c.name << ": " << before << " -> " << after;
  }
}

TEST_F(CorrectionLibraryTest, AWarmLightStaysWarm) {
  // A sunset: orange sky over a near-black, neutral silhouette.
  TBitmap32 b(120, 80);
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 120; ++x)
      b.Pixel(x, y) = y > 55 ? Px(6, 6, 8, 255) : Px(uint8_t(30 + y), uint8_t(90 + y), uint8_t(230 + y / 3), 255);
  TBitmap32 corrected = b;
  ASSERT_TRUE(AutoCorrect(&corrected, 0));
  const uint32_t sky = corrected.Pixel(60, 20);
  const int red = int((sky >> 16) & 255), green = int((sky >> 8) & 255), blue = int(sky & 255);
  EXPECT_GT(red, green + 80);
  EXPECT_GT(green, blue + 30);
}

// Channel spread (brightest less darkest) of the mean colour of a block.
int Spread(const TBitmap32& b, int32_t x0, int32_t y0, int32_t size) {
  double sum[3] = {0, 0, 0};
  for (int32_t y = y0; y < y0 + size; ++y)
    for (int32_t x = x0; x < x0 + size; ++x)
      for (int c = 0; c < 3; ++c) sum[c] += (b.Pixel(x, y) >> (8 * c)) & 255;
  const double n = double(size) * size;
  return int(std::lround((std::max({sum[0], sum[1], sum[2]}) - std::min({sum[0], sum[1], sum[2]})) / n));
}

TEST_F(CorrectionLibraryTest, HighlightsKeepTheirBalanceOfChannels) {
  // An overexposed picture with a blown overcast sky: green and blue
  // clipped, red a few levels below them. Darkening must not stretch that
  // small difference into a tint.
  TBitmap32 bright = Degrade(Scene(), [](int, int v) { return Stops(v, 2.0); });
  for (int32_t y = 30; y < 38; ++y)
    for (int32_t x = 140; x < 148; ++x) bright.Pixel(x, y) = Px(255, 255, 251, 255);
  ASSERT_TRUE(AutoCorrect(&bright, 0));
  EXPECT_LT(bright.Pixel(142, 33) & 255, 240u) << "the sky is darkened";
  EXPECT_LE(Spread(bright, 141, 31, 6), 6);

  // A red cast over a blown white: the white stays neutral.
  TBitmap32 cast = Degrade(Scene(), [](int c, int v) { return c == 2 ? v + 25 : v; });
  for (int32_t y = 30; y < 38; ++y)
    for (int32_t x = 60; x < 68; ++x) cast.Pixel(x, y) = Px(255, 255, 255, 255);
  ASSERT_TRUE(AutoCorrect(&cast, 0));
  EXPECT_EQ(Spread(cast, 61, 31, 6), 0);
}

// The mean red, green and blue of a block.
static std::array<int, 3> MeanRgb(const TBitmap32& b, int32_t x0, int32_t y0, int32_t w, int32_t h) {
  double sum[3] = {0, 0, 0};
  for (int32_t y = y0; y < y0 + h; ++y)
    for (int32_t x = x0; x < x0 + w; ++x)
      for (int c = 0; c < 3; ++c) sum[c] += (b.Pixel(x, y) >> (8 * (2 - c))) & 255;
  const double n = double(w) * h;
  return {int(std::lround(sum[0] / n)), int(std::lround(sum[1] / n)), int(std::lround(sum[2] / n))};
}

TEST_F(CorrectionLibraryTest, APictureOfOneColourHasNoCastToRemove) {
  const struct {
    int r, g, b, noise;
  } cases[] = {
      {184, 126, 46, 0}, {184, 126, 46, 6}, {90, 150, 220, 0}, {70, 125, 45, 4}, {150, 40, 60, 0}, {240, 220, 60, 5},
  };
  for (const auto& c : cases) {
    const TBitmap32 src = testsupport::OneColour(96, 64, c.r, c.g, c.b, c.noise);
    TBitmap32 b = src;
    ASSERT_TRUE(AutoCorrect(&b, 0));
    const auto before = MeanRgb(src, 8, 8, 80, 48), after = MeanRgb(b, 8, 8, 80, 48);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(after[size_t(k)], before[size_t(k)], 3)
          << "(" << c.r << "," << c.g << "," << c.b << ") noise " << c.noise << " channel " << k;
  }
}

TEST_F(CorrectionLibraryTest, WhiteBackgroundsAndBlownWhitesStayWhite) {
  const struct {
    const char* name;
    TBitmap32 picture;
    int32_t x, y;    // a block of background
    int whiteAtLeast;
  } cases[] = {
      {"product on white", testsupport::ProductOnWhite(200, 150), 4, 4, 255},
      {"product on JPEG white", testsupport::ProductOnWhite(200, 150, true), 4, 4, 250},
      {"cut-out on white", testsupport::CutOutOnWhite(160, 200), 4, 4, 255},
      {"red cast over a cut-out", Degrade(testsupport::CutOutOnWhite(160, 200),
                                          [](int c, int v) { return c == 2 ? v + 25 : v; }), 4, 4, 255},
  };
  for (const auto& c : cases) {
    TBitmap32 b = c.picture;
    ASSERT_TRUE(AutoCorrect(&b, 0)) << c.name;
    const auto white = MeanRgb(b, c.x, c.y, 12, 12);
    EXPECT_GE(std::min({white[0], white[1], white[2]}), c.whiteAtLeast) << c.name;
    EXPECT_LE(std::max({white[0], white[1], white[2]}) - std::min({white[0], white[1], white[2]}), 1) << c.name;
  }

  // A ramp of near-whites (220 to 255) is no overexposure: it keeps its
  // levels, its white end white.
  TBitmap32 ramp = testsupport::NearWhiteRamp(256, 100);
  ASSERT_TRUE(AutoCorrect(&ramp, 0));
  for (const int32_t x : {0, 128, 250})
    EXPECT_NEAR(MeanRgb(ramp, x, 10, 6, 60)[1], 220 + 35 * (x + 3) / 255, 3) << x;
}

TEST_F(CorrectionLibraryTest, AlphaOfA32BitPictureIsKept) {
  TBitmap32 b = Degrade(Scene(64, 48), [](int, int v) { return Stops(v, 0.5); });
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) b.ScanLine(y)[4 * x + 3] = uint8_t(x * 4 + y);
  const TBitmap32 src = b;
  ASSERT_TRUE(AutoCorrect(&b, 0));
  EXPECT_FALSE(SameBitmap(b, src));
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) ASSERT_EQ(b.Pixel(x, y) >> 24, src.Pixel(x, y) >> 24) << x << "," << y;
}

TEST_F(CorrectionLibraryTest, AFailureInsideLeavesThePictureAndReturnsFalse) {
  // Wider than the program's pictures: the library refuses it by raising.
  const TBitmap32 src = testsupport::Noise(int32_t(MaxPictureSide) + 1, 4, 3);
  TBitmap32 b = src;
  EXPECT_FALSE(PerfectlyClearBitmap(&b));
  EXPECT_TRUE(SameBitmap(b, src));

  TPCImageDesc bad{8, 8, 8, 3, nullptr, nullptr, nullptr};  // rows shorter than their pixels, no buffers
  int32_t strength = 35;
  EXPECT_ANY_THROW(PerfectlyClearEntry()(&bad, 0, 0, 0, 1, 2, &strength, 1, 50, 1, 1.0f, 0, 0, 30, 0, 1.0f, 0, 0, 0));
}

TEST_F(CorrectionLibraryTest, AnyPictureShapeIsSafe) {
  const struct {
    int32_t w, h;
    uint32_t fill;  // 0: noise
  } cases[] = {
      {1, 4, 0}, {2, 5, 0}, {7, 5, 0}, {333, 4, 0}, {4, 333, 0}, {50, 40, 0xFF808080u},
      {50, 40, 0xFF000000u}, {50, 40, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    const TBitmap32 src = c.fill ? testsupport::Flat(c.w, c.h, c.fill) : testsupport::Noise(c.w, c.h, 5);
    TBitmap32 b = src;
    ASSERT_TRUE(AutoCorrect(&b, 0)) << c.w << "x" << c.h;
    if (!c.fill) continue;
    // Flat grey stays grey, black black and white white.
    const uint32_t p = b.Pixel(c.w / 2, c.h / 2);
    EXPECT_EQ((p >> 16) & 255, (p >> 8) & 255) << std::hex << c.fill;
    EXPECT_EQ((p >> 8) & 255, p & 255) << std::hex << c.fill;
    if (c.fill != 0xFF808080u) {
      EXPECT_EQ(p, c.fill);
    }
  }
  // One row, rows farther apart than their pixels, 4-byte pixels with red
  // first: only the described bytes are touched.
  for (const int32_t bpp : {3, 4})
    for (const int32_t height : {1, 6}) {
      const int32_t w = 11, stride = w * bpp + 5;
      std::vector<uint8_t> buf(size_t(stride) * size_t(height) + 7, 0xA5);
      std::mt19937 rng(uint32_t(bpp * 10 + height));
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < w * bpp; ++x) buf[size_t(y * stride + x)] = uint8_t(rng());
      const std::vector<uint8_t> before = buf;
      uint8_t* first = buf.data();
      TPCImageDesc d{w, height, stride, bpp, first + 2, first + 1, first};
      int32_t strength = 35;
      EXPECT_EQ(PerfectlyClearEntry()(&d, 0, 0, 0, 1, 2, &strength, 1, 50, 1, 1.0f, 0, 0, 30, 0, 1.0f, 0, 0, 0), 0);
      for (int32_t y = 0; y < height; ++y)
        for (int32_t i = w * bpp; i < stride && y * stride + i < int32_t(buf.size()); ++i)
          ASSERT_EQ(buf[size_t(y * stride + i)], before[size_t(y * stride + i)]) << bpp << " " << height;
      if (bpp == 4) {
        for (int32_t y = 0; y < height; ++y)
          for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(buf[size_t(y * stride + 4 * x + 3)], before[size_t(y * stride + 4 * x + 3)]);
      }
      for (size_t i = size_t(stride) * size_t(height); i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xA5);
    }
}
