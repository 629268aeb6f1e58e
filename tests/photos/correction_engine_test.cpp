// The print-order engine writes the correction library into the library
// folder and loads it; the last engine to go releases it. Mode 0 then
// corrects the pictures of the print preview.
#include <gtest/gtest.h>

#include "foundation/sys_info.h"
#include "imaging/auto_enhance.h"
#include "imaging/correction_library.h"
#include "photos/dsp_effect.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/test_support.h"

namespace {

// A dim picture: a grey ramp with a colourful band, the top below 140.
TBitmap32 Dim(int32_t w, int32_t h) {
  TBitmap32 b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // The ramp climbs from 10 at the left edge and stays under 140: with w = 60 the last column
      // gives 10 + 130 * 59 / 60 = 137.
      const uint8_t v = uint8_t(10 + 130 * x / w);
      b.Pixel(x, y) = y < h / 3 ? testsupport::Px(uint8_t(v / 3), uint8_t(v / 2), v, 255)
                                : testsupport::Px(v, v, v, 255);
    }
  return b;
}

// Adds the two lowest bytes of each pixel as a brightness measure. It is meaningful only between
// pictures of the same size, since nothing is divided by the pixel count.
uint64_t Sum(const TBitmap32& b) {
  uint64_t s = 0;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) s += (b.Pixel(x, y) & 255) + ((b.Pixel(x, y) >> 8) & 255);
  return s;
}

class CorrectionEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = SysInfo.CommonFolder;
    // Must be redirected before an engine is constructed, because the constructor writes the
    // library below this folder.
    SysInfo.CommonFolder = (dir / "Common").string() + "/";
  }
  void TearDown() override {
    // Also runs when a test stops at a failed ASSERT, so a library still loaded does not spoil the
    // next test's starting state.
    UnloadPerfectlyClear();
    SysInfo.CommonFolder = saved;
  }
  testsupport::TempDir dir;
  std::string saved;
};

}  // namespace

TEST_F(CorrectionEngineTest, EnginesLoadTheLibraryAndTheLastReleasesIt) {
  ASSERT_FALSE(PerfectlyClearLoaded());
  auto* first = new TDSP_Effect(nullptr);
  EXPECT_TRUE(PerfectlyClearLoaded());
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "Common" / "libpcs.so"));
  auto* second = new TDSP_Effect(nullptr);
  delete first;
  EXPECT_TRUE(PerfectlyClearLoaded());
  TBitmap32 b = Dim(60, 40);
  const uint64_t before = Sum(b);
  EXPECT_TRUE(AutoCorrect(&b, 0));
  // Integer arithmetic: the sum has to rise by more than a fifth, so a mere rounding change does
  // not pass.
  EXPECT_GT(Sum(b), before + before / 5) << "a dim picture comes out brighter";
  delete second;
  EXPECT_FALSE(PerfectlyClearLoaded());
  EXPECT_FALSE(AutoCorrect(&b, 0));
}

TEST_F(CorrectionEngineTest, PrintPreviewShowsTheCorrection) {
  TDSP_Effect dsp(nullptr);
  ASSERT_TRUE(PerfectlyClearLoaded());
  const TBitmap32 photo = Dim(300, 200);
  // Builds all preview state afresh on each call and varies nothing but the retouch type, so a
  // difference between two results comes from the correction.
  auto render = [&](TRetouchType retouch) {
    TBitmap32 preview;
    TImgDBEntry entry;
    ClearEntry(entry);
    entry.PixelSize = TPoint{photo.Width(), photo.Height()};
    int32_t dpi = 300;
    int16_t cursor = 0;
    TRect cut, inner;
    TMetaTagRec stamps{};
    dsp.RenderPreview(TDSP_Effect::MakeInput(1, &photo, ""), preview, retouch, xTypes_Photo::dtDateOff, 240,
                      xTypes_Photo::ps04x06, xTypes_Photo::bsBorderNo, 0, 0, xTypes_Photo::fsPaper, {0, 0}, dpi,
                      entry, cursor, cut, inner, 0, 0, 0x00E0E0E0, stamps, false);
    return preview;
  };
  const TBitmap32 plain = render(rtNone), corrected = render(rtPerfect);
  // An empty preview would sum to 0 and make the brightness comparison below nearly worthless.
  ASSERT_FALSE(plain.Empty());
  EXPECT_GT(Sum(corrected), Sum(plain) + Sum(plain) / 10);
}
