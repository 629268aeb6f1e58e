#include "imaging/auto_enhance.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "imaging/correction_library.h"
#include "imaging/histogram.h"
#include "imaging/tone_effects.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/test_support.h"

namespace {
using testsupport::Px;
using testsupport::SameBitmap;

// A dim, slightly blue photo-like picture: gradients plus fixed noise.
TBitmap32 Photo(int32_t w, int32_t h) {
  std::mt19937 rng(11);
  TBitmap32 b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int n = int(rng() % 21) - 10;
      const int r = std::clamp(20 + 90 * x / w + n, 0, 255), g = std::clamp(30 + 70 * y / h + n, 0, 255);
      const int bl = std::clamp(60 + 40 * (x + y) / (w + h) + n, 0, 255);
      b.Pixel(x, y) = Px(uint8_t(bl), uint8_t(g), uint8_t(r), uint8_t(200 + (x % 50)));
    }
  return b;
}

uint64_t Fnv1a(const TBitmap32& b) {
  uint64_t h = 1469598103934665603ull;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width() * 4; ++x) h = (h ^ b.ScanLine(y)[x]) * 1099511628211ull;
  return h;
}

// Stand-in for the correction library: records its call and inverts blue.
struct TFakeCall {
  int calls = 0;
  int releases = 0;
  TPCImageDesc desc{};
  int32_t args[18]{};
  float singles[2]{};
  int32_t strength = 0;
} Fake;

int32_t FakeCorrect(TPCImageDesc* d, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t* s,
                    int32_t a7, int32_t a8, int32_t a9, float f10, int32_t a11, int32_t a12, int32_t a13, int32_t a14,
                    float f15, int32_t a16, int32_t a17, int32_t a18) {
  ++Fake.calls;
  Fake.desc = *d;
  const int32_t args[18] = {a1, a2, a3, a4, a5, 0, a7, a8, a9, 0, a11, a12, a13, a14, 0, a16, a17, a18};
  std::copy(args, args + 18, Fake.args);
  Fake.singles[0] = f10;
  Fake.singles[1] = f15;
  Fake.strength = *s;
  for (int32_t y = 0; y < d->Height; ++y)
    for (int32_t x = 0; x < d->Width; ++x) {
      uint8_t& blue = d->Blue[size_t(y) * size_t(d->BytesPerRow) + size_t(x) * 3];
      blue = uint8_t(255 - blue);
    }
  return 0;
}
void FakeRelease() { ++Fake.releases; }

class AutoEnhanceTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeToneEffects(); }
  void TearDown() override { SetPerfectlyClearEntriesForTest(nullptr, nullptr); }
};
}  // namespace

TEST_F(AutoEnhanceTest, RetouchKindsWithoutTheCorrectionLibrary) {
  ASSERT_FALSE(PerfectlyClearLoaded());
  const TBitmap32 src = Photo(40, 30);
  auto expect = [&](TRetouchType kind, const std::function<void(TBitmap32&)>& same) {
    TBitmap32 got = src, want = src;
    ApplyRetouch(&got, kind);
    same(want);
    EXPECT_TRUE(SameBitmap(got, want)) << "kind " << int(kind);
  };
  auto nothing = [](TBitmap32&) {};
  for (TRetouchType k : {rtRedEye, rtNone, rtMachine, rtPerfect, rtAll, rtSF0, rtSF9}) expect(k, nothing);
  expect(rtSharpen, [](TBitmap32& b) { SharpenBitmap(&b, 1); });
  expect(rtCurve, [](TBitmap32& b) { ApplyRgbCurve(&b, TCurvePoints{{0, 0}, {116, 137}, {255, 255}}); });
  const int presets[8] = {1, 4, 5, 6, 7, 9, 10, 14};
  for (int i = 0; i < 8; ++i)
    expect(TRetouchType(rtSF1 + i), [&](TBitmap32& b) { ApplyRetouchPreset(&b, presets[i]); });
  TBitmap32 b = src;
  ApplyRetouch(&b, rtSF2);
  EXPECT_FALSE(SameBitmap(b, src));
}

TEST_F(AutoEnhanceTest, AutoCorrectModesAndPresetRange) {
  const TBitmap32 src = Photo(30, 20);
  TBitmap32 b = src;
  EXPECT_FALSE(AutoCorrect(&b, 0));
  EXPECT_TRUE(SameBitmap(b, src));
  EXPECT_FALSE(AutoCorrect(&b, 3));
  EXPECT_TRUE(SameBitmap(b, src));
  EXPECT_TRUE(AutoCorrect(&b, 2));
  TBitmap32 tone = src;
  ApplyToneTable(&tone, 30);
  EXPECT_TRUE(SameBitmap(b, tone));
  b = src;
  EXPECT_TRUE(AutoCorrect(&b, 1));
  TBitmap32 enhanced = src;
  AutoEnhance(&enhanced);
  EXPECT_TRUE(SameBitmap(b, enhanced));
  for (int n : {0, 15, -1}) {
    b = src;
    ApplyRetouchPreset(&b, n);
    EXPECT_TRUE(SameBitmap(b, src)) << n;
  }
}

TEST_F(AutoEnhanceTest, AnalysisWorksOnACopyOfAtMostHundredPixels) {
  struct {
    int32_t w, h, cw, ch;
  } sizes[] = {{50, 40, 50, 40}, {400, 300, 100, 75}, {99, 99, 99, 99}, {100, 20, 100, 20}, {30, 120, 25, 100}};
  for (const auto& s : sizes) {
    TBitmap32 src = Photo(s.w, s.h), copy;
    MakeEnhanceCopy(&src, copy);
    EXPECT_EQ(copy.Width(), s.cw) << s.w << "x" << s.h;
    EXPECT_EQ(copy.Height(), s.ch) << s.w << "x" << s.h;
  }
}

TEST_F(AutoEnhanceTest, AnalysisReportAndWhiteBalanceTest) {
  TBitmap32 grey(20, 10);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 20; ++x) grey.Pixel(x, y) = Px(240, 240, 240, 255);
  THAnalysis a;
  AnalyseForEnhance(&grey, nullptr, nullptr, a);
  EXPECT_TRUE(a.NeedWhiteBalance);  // luminance 240, saturation 0
  THistBuckets lum{}, sat{};
  lum[15] = 255;
  sat[0] = 255;
  int32_t lp = 0, ld = 4080, lc = 0, sp = 0, sd = 4080, sc = 0;
  FindNearestReference(0, lum, lp, ld, lc);
  FindNearestReference(1, sat, sp, sd, sc);
  const bool readjust = ld > 500 && lc > 3;
  if (readjust) lc /= 2;
  EXPECT_EQ(a.LevelClass, lc);
  EXPECT_EQ(a.SatClass, sc);
  std::string want = "LH:" + BucketsText(lum) + " \r\nCH:" + BucketsText(sat) + " \r\nLInx:" + std::to_string(lc) +
                     "/ Database: Lvl: ID " + std::to_string(lp) + ",Inx " + std::to_string(lc) + ",Err " +
                     std::to_string(ld) + " / Sat: ID " + std::to_string(sp) + ",Inx " + std::to_string(sc) +
                     ",Err " + std::to_string(sd) + (ld > 500 && lc > 3 ? " Readjust LvlInx" : "");
  EXPECT_EQ(a.Report, want);

  TBitmap32 colour = Photo(30, 30);
  AnalyseForEnhance(&colour, nullptr, nullptr, a);
  EXPECT_FALSE(a.NeedWhiteBalance);
  EXPECT_EQ(a.Report.rfind("LH:", 0), 0u);

  TBitmap32 lumView(256, 64), satView(256, 64);
  AnalyseForEnhance(&colour, &lumView, &satView, a);
  EXPECT_NE(lumView.Pixel(128, 32), 0u);  // something was drawn
  EXPECT_NE(satView.Pixel(128, 32), 0u);
}

TEST_F(AutoEnhanceTest, GreyPicturesStayGreyAndAreBrightened) {
  TBitmap32 grey(30, 20);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const uint8_t v = uint8_t(40 + 2 * x + y);
      grey.Pixel(x, y) = Px(v, v, v, 255);
    }
  const TBitmap32 before = grey;
  AutoEnhance(&grey);
  int brighter = 0;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const uint32_t p = grey.Pixel(x, y);
      ASSERT_EQ(p & 255, (p >> 8) & 255);
      ASSERT_EQ(p & 255, (p >> 16) & 255);
      ASSERT_EQ(p >> 24, 255u);
      brighter += (p & 255) > (before.Pixel(x, y) & 255);
    }
  EXPECT_GT(brighter, 300);
}

TEST_F(AutoEnhanceTest, EnhancementOfAFixedPictureIsStable) {
  // Pins the whole chain (analysis, tables, level, curves, sharpening).
  TBitmap32 b = Photo(160, 120);
  AutoEnhance(&b);
  EXPECT_EQ(Fnv1a(b), 0xefe67aab95166888ull) << std::hex << Fnv1a(b);
}

TEST_F(AutoEnhanceTest, CorrectionLibraryCallAndWriteBack) {
  SetPerfectlyClearEntriesForTest(FakeCorrect, FakeRelease);
  Fake = TFakeCall{};
  const TBitmap32 src = Photo(5, 4);
  TBitmap32 b = src;
  EXPECT_TRUE(AutoCorrect(&b, 0));
  ASSERT_EQ(Fake.calls, 1);
  EXPECT_EQ(Fake.desc.Width, 5);
  EXPECT_EQ(Fake.desc.Height, 4);
  EXPECT_EQ(Fake.desc.BytesPerRow, 16);  // 15 bytes padded to 4
  EXPECT_EQ(Fake.desc.BytesPerPixel, 3);
  EXPECT_EQ(Fake.desc.Green, Fake.desc.Blue + 1);
  EXPECT_EQ(Fake.desc.Red, Fake.desc.Blue + 2);
  const int32_t wantArgs[18] = {0, 0, 0, 1, 2, 0, 1, 50, 1, 0, 0, 0, 30, 0, 0, 0, 0, 0};
  for (int i = 0; i < 18; ++i) EXPECT_EQ(Fake.args[i], wantArgs[i]) << i;
  EXPECT_EQ(Fake.strength, 35);
  EXPECT_EQ(Fake.singles[0], 1.0f);
  EXPECT_EQ(Fake.singles[1], 1.0f);
  // The first bytes of the buffer are the bottom row's first pixel.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      const uint32_t s = src.Pixel(x, y);
      ASSERT_EQ(b.Pixel(x, y), (s & 0xFFFFFF00u) | (255 - (s & 255))) << x << "," << y;
    }

  Fake.calls = 0;
  TBitmap32 low = Photo(7, 3), keep = low;
  EXPECT_TRUE(PerfectlyClearBitmap(&low));
  EXPECT_EQ(Fake.calls, 0);
  EXPECT_TRUE(SameBitmap(low, keep));

  UnloadPerfectlyClear();
  EXPECT_EQ(Fake.releases, 1);
  EXPECT_FALSE(PerfectlyClearLoaded());
  EXPECT_FALSE(PerfectlyClearBitmap(&low));
}

TEST_F(AutoEnhanceTest, LoaderRefusesMissingWritableAndForeignFiles) {
  testsupport::TempDir dir;
  EXPECT_FALSE(LoadPerfectlyClear((dir / "absent.so").string()));
  const auto plain = dir / "not_a_library.so";
  testsupport::WriteFileBytes(plain, "not an ELF file");
  std::filesystem::permissions(plain, std::filesystem::perms(0644));
  EXPECT_FALSE(LoadPerfectlyClear(plain.string()));
  std::filesystem::permissions(plain, std::filesystem::perms(0666));
  EXPECT_FALSE(LoadPerfectlyClear(plain.string()));
  EXPECT_FALSE(LoadPerfectlyClear(dir.Path().string()));
  EXPECT_FALSE(PerfectlyClearLoaded());
}
