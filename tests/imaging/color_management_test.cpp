#include "imaging/color_management.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "imaging/jpeg_codec.h"
#include "tests/imaging/jpeg_fixture.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

class CmsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteCmsFiles("")); }
};

// A colour chart: 6 levels per channel (48..208), alpha varying. Channel
// values near 0 are left out on purpose: there one 8-bit step of a wider
// space spans several sRGB levels, so no 8-bit round trip stays within 1.
TBitmap32 Chart() {
  TBitmap32 bmp(36, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 36; ++x) {
      const uint32_t r = 48 + (x / 6) * 32, g = 48 + (x % 6) * 32, b = 48 + y * 32, a = (x * 7 + y) & 0xFF;
      bmp.Pixel(x, y) = a << 24 | r << 16 | g << 8 | b;
    }
  return bmp;
}

int MaxChannelDiff(const TBitmap32& a, const TBitmap32& b) {
  int worst = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      for (int s = 0; s < 24; s += 8)
        worst = std::max(worst, std::abs(int((a.Pixel(x, y) >> s) & 0xFF) - int((b.Pixel(x, y) >> s) & 0xFF)));
  return worst;
}

bool SameAlpha(const TBitmap32& a, const TBitmap32& b) {
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if ((a.Pixel(x, y) >> 24) != (b.Pixel(x, y) >> 24)) return false;
  return true;
}

TEST_F(CmsTest, RoundTripThroughAdobeRgbFileStaysWithinOneLevel) {
  testsupport::TempDir dir;
  FreeCms();
  ASSERT_TRUE(WriteCmsFiles(dir.Path().string() + "/"));
  const TBitmap32 original = Chart();
  for (uint8_t intent : {1, 2}) {
    TBitmap32 bmp = original;
    ASSERT_TRUE(CmsConvertToProfile(bmp, intent, (dir / CmsProfileFileName(cmsIdxAdobeRGB)).string()));
    EXPECT_GT(MaxChannelDiff(bmp, original), 10);  // really converted
    CmsProfileToSrgb(bmp, cmsIdxAdobeRGB);
    EXPECT_LE(MaxChannelDiff(bmp, original), 1);
    EXPECT_TRUE(SameAlpha(bmp, original));
  }
}

TEST_F(CmsTest, ConvertToProfileRefusals) {
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "junk.icc", "not a profile");
  const TBitmap32 original = Chart();
  struct {
    uint8_t intent;
    std::string file;
  } cases[] = {{0, "x.icc"}, {1, ""}, {1, "   "}, {5, "x.icc"}, {1, (dir / "missing.icc").string()},
               {1, (dir / "junk.icc").string()}};
  for (const auto& c : cases) {
    TBitmap32 bmp = original;
    EXPECT_FALSE(CmsConvertToProfile(bmp, c.intent, c.file)) << c.file;
    EXPECT_EQ(MaxChannelDiff(bmp, original), 0);
  }
}

TEST_F(CmsTest, SrgbToSrgbAndRgbInputsKeepAlpha) {
  const TBitmap32 original = Chart();
  TBitmap32 bmp = original;
  CmsProfileToSrgb(bmp, cmsIdxSRGB);
  EXPECT_EQ(MaxChannelDiff(bmp, original), 0);
  for (int32_t index : {cmsIdxAdobeRGB, cmsIdxAppleRGB, cmsIdxColorMatchRGB}) {
    TBitmap32 converted = original;
    CmsProfileToSrgb(converted, index);
    EXPECT_GT(MaxChannelDiff(converted, original), 3) << index;
    EXPECT_TRUE(SameAlpha(converted, original));
  }
  // The same profile handed in as an embedded one gives the same result.
  TBitmap32 viaTable = original, viaEmbedded = original;
  CmsProfileToSrgb(viaTable, cmsIdxAppleRGB);
  const std::vector<uint8_t> bytes = CmsProfileBytes(cmsIdxAppleRGB);
  CmsEmbeddedToSrgb(viaEmbedded, bytes.data(), bytes.size());
  EXPECT_LE(MaxChannelDiff(viaTable, viaEmbedded), 1);
}

TEST_F(CmsTest, EmbeddedProfilesThatDoNotFitLeaveThePicture) {
  const TBitmap32 original = Chart();
  const std::vector<uint8_t> cmyk = CmsProfileBytes(cmsIdxCmykSwop);
  const std::string junk = "garbage garbage garbage";
  TBitmap32 bmp = original;
  CmsEmbeddedToSrgb(bmp, cmyk.data(), cmyk.size());
  CmsEmbeddedToSrgb(bmp, reinterpret_cast<const uint8_t*>(junk.data()), junk.size());
  CmsEmbeddedToSrgb(bmp, nullptr, 0);
  EXPECT_EQ(MaxChannelDiff(bmp, original), 0);
}

TEST_F(CmsTest, InvertedCmykBecomesOpaqueSrgb) {
  // Inverted storage: 255 = no ink.
  struct {
    uint32_t cmykBytes;  // C, M, Y, K in bytes 0..3
    int minR, maxR, minG, maxG, minB, maxB;
  } cases[] = {
      {0xFFFFFFFF, 200, 255, 200, 255, 200, 255},  // paper
      {0x00FFFFFF, 0, 60, 0, 60, 0, 60},           // full black ink
      {0xFFFFFF00, 0, 120, 120, 255, 150, 255},    // full cyan: red low
      {0xFFFF00FF, 150, 255, 0, 140, 120, 255},    // full magenta: green low
  };
  for (int which : {cmsIdxCmykSwop, cmsIdxCmykMicroSoft}) {
    for (const auto& c : cases) {
      TBitmap32 cms(2, 1), naive(2, 1);
      cms.Pixel(0, 0) = cms.Pixel(1, 0) = c.cmykBytes;
      naive.Pixel(0, 0) = naive.Pixel(1, 0) = c.cmykBytes;
      CmsCmykToSrgb(cms, which);
      CmykToBgraNaive(naive);
      for (const TBitmap32* p : {&cms, &naive}) {
        const uint32_t v = p->Pixel(1, 0);
        const int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
        EXPECT_EQ(v >> 24, 255u);
        EXPECT_TRUE(r >= c.minR && r <= c.maxR && g >= c.minG && g <= c.maxG && b >= c.minB && b <= c.maxB)
            << std::hex << c.cmykBytes << " -> " << v << " profile " << which;
      }
    }
  }
}

TEST_F(CmsTest, ProfilesCarryTheirDescriptions) {
  for (int32_t i = 1; i < CmsProfileCount; ++i) {
    const std::vector<uint8_t> bytes = CmsProfileBytes(i);
    cmsHPROFILE h = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    ASSERT_NE(h, nullptr) << i;
    char text[128] = {};
    cmsGetProfileInfoASCII(h, cmsInfoDescription, "en", "US", text, sizeof text);
    EXPECT_STREQ(text, CmsProfileDescription(i));
    EXPECT_EQ(cmsGetColorSpace(h), i >= cmsIdxCmykSwop ? cmsSigCmykData : cmsSigRgbData);
    cmsCloseProfile(h);
  }
}

TEST(CmsFilesTest, PlacesFilesRewritesWrongSizesKeepsGoodOnes) {
  testsupport::TempDir dir;
  FreeCms();
  ASSERT_TRUE(WriteCmsFiles(dir.Path().string() + "/"));
  for (int32_t i = 0; i < CmsProfileCount; ++i) {
    ASSERT_TRUE(fs::exists(dir / CmsProfileFileName(i))) << i;
    EXPECT_EQ(fs::file_size(dir / CmsProfileFileName(i)), CmsProfileBytes(i).size());
  }
  const fs::path good = dir / CmsProfileFileName(cmsIdxAppleRGB);
  const fs::path bad = dir / CmsProfileFileName(cmsIdxAdobeRGB);
  const auto oldTime = fs::last_write_time(good) - std::chrono::hours(1);
  fs::last_write_time(good, oldTime);
  testsupport::WriteFileBytes(bad, "short");
  // Already bound: nothing happens.
  EXPECT_TRUE(WriteCmsFiles(dir.Path().string() + "/"));
  EXPECT_EQ(fs::file_size(bad), 5u);
  FreeCms();
  ASSERT_TRUE(WriteCmsFiles(dir.Path().string() + "/"));
  EXPECT_EQ(fs::file_size(bad), CmsProfileBytes(cmsIdxAdobeRGB).size());
  EXPECT_EQ(fs::last_write_time(good), oldTime);
}

TEST(CmsFilesTest, UnavailableLibraryFailsTheBindingAndEveryConversion) {
  FreeCms();
  CmsSetUnavailableForTest(true);
  EXPECT_FALSE(WriteCmsFiles(""));
  EXPECT_FALSE(CmsLoaded());
  TBitmap32 bmp = Chart();
  const TBitmap32 original = bmp;
  CmsProfileToSrgb(bmp, cmsIdxAdobeRGB);
  CmsCmykToSrgb(bmp, cmsIdxCmykSwop);
  EXPECT_EQ(MaxChannelDiff(bmp, original), 0);
  EXPECT_TRUE(SameAlpha(bmp, original));
  CmsSetUnavailableForTest(false);
  EXPECT_TRUE(WriteCmsFiles(""));
}

}  // namespace

// Profiles are made when a conversion first needs them: an sRGB photo makes
// none, a CMYK photo only what its conversion uses.
TEST(CmsLazyProfiles, AProfileLessDecodeMakesNone) {
  FreeCms();
  testsupport::TempDir dir;
  const std::string rgb = (dir / "rgb.jpg").string(), cmyk = (dir / "cmyk.jpg").string();
  testsupport::WriteFileBytes(rgb, jpegfixture::EncodeGradientJpeg(64, 48, 3));
  testsupport::WriteFileBytes(cmyk, jpegfixture::EncodeGradientJpeg(64, 48, 4));
  TBitmap32 bmp;
  ASSERT_TRUE(LoadJpegFile(bmp, rgb, 1, 1));
  EXPECT_EQ(CmsProfilesMade(), 0);
  ASSERT_TRUE(LoadJpegFile(bmp, cmyk, 1, 1));
  EXPECT_EQ(CmsProfilesMade(), 2);  // SWOP and sRGB
  TBitmap32 chart = Chart();
  CmsProfileToSrgb(chart, cmsIdxAdobeRGB);
  EXPECT_EQ(CmsProfilesMade(), 3);
}

// The library folder's copies come from a worker; a conversion that names
// one of them waits for it.
TEST(CmsLazyProfiles, FilesPlacedLaterAreThereForAConversion) {
  FreeCms();
  testsupport::TempDir dir;
  const std::string folder = dir.Path().string() + "/";
  ASSERT_TRUE(WriteCmsFilesLater(folder));
  TBitmap32 bmp = Chart();
  EXPECT_TRUE(CmsConvertToProfile(bmp, 1, folder + CmsProfileFileName(cmsIdxAdobeRGB)));
  for (int i = 0; i < CmsProfileCount; ++i) EXPECT_EQ(testsupport::ReadFileBytes(dir / CmsProfileFileName(i)).size(), CmsProfileBytes(i).size()) << i;
}
