/*
 * Runs the JPEG codec end to end on pictures built in memory or in a temporary folder, then
 * samples pixels, sizes and header fields of what comes back. The inputs are synthesised, with
 * EXIF, XMP or ICC segments spliced in, so the expected result is known beforehand. Colours are
 * mostly compared with a tolerance, because JPEG is lossy. Beside its return value the codec
 * reports through per-thread state (last error, last kind, a pending pseudo-RGBA switch), so the
 * order of calls inside a test matters.
 */
#include "imaging/jpeg_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "imaging/color_management.h"
#include "imaging/resample.h"
#include "tests/imaging/jpeg_fixture.h"
#include "tests/support/test_support.h"

using namespace jpegfixture;
using W = TExifWriter;

namespace {

// The view carries the string's length, so zero bytes inside a JPEG do not end the data early.
TMemoryStream Stream(const std::string& bytes) { return TMemoryStream(std::string_view(bytes)); }

// Pixels are 0xAARRGGBB: c = 0 is blue, 1 green, 2 red and 3 alpha.
int Channel(uint32_t px, int c) { return int((px >> (8 * c)) & 0xFF); }
// Compares channel by channel, alpha included, with an inclusive tolerance; tol = 0 demands equal
// pixels.
bool Near(uint32_t a, uint32_t b, int tol) {
  for (int c = 0; c < 4; ++c)
    if (std::abs(Channel(a, c) - Channel(b, c)) > tol) return false;
  return true;
}

// 32 x 16 stored picture in four flat quadrants: red, green / blue, white.
const std::string& Quadrants(int components = 3) {
  // Each picture is encoded on first use and then kept; an empty string means not encoded yet. Any
  // count other than 1 shares the rgb slot and reads three channels, so the helper fits 1 and 3
  // components.
  static std::string rgb, grey;
  std::string& s = components == 1 ? grey : rgb;
  if (s.empty())
    s = EncodeJpeg(32, 16, components, [components](int x, int y, int c) -> uint8_t {
      // Bit 1 of q is the lower half, bit 0 the right half: (20, 10) gives 2 + 1 = 3, white, or
      // grey level 3 * 80 = 240.
      const int q = (y >= 8) * 2 + (x >= 16);
      if (components == 1) return static_cast<uint8_t>(q * 80);
      static const uint8_t rgbs[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
      return rgbs[q][c];
    }, 100);
  return s;
}
// The colours of Quadrants() as decoded pixels, indexed by the same q.
constexpr uint32_t kQuadColour[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

// Tag 274 is the orientation and 271 the maker. The maker text has no effect on the picture; it
// lets the transcoding tests see that the rest of the EXIF data survived.
std::string WithOrientation(const std::string& jpeg, uint16_t orient, bool little = true) {
  W exif(little);
  exif.Short(W::dIfd0, 274, orient);
  exif.Ascii(W::dIfd0, 271, "Maker");
  return InsertAfterSoi(jpeg, {exif.App1()});
}

// Walks the segments behind SOI and returns the payload of the first COM segment, or an empty
// string if there is none before the scan.
std::string CommentOf(const std::string& jpeg) {
  for (size_t p = 2; p + 4 <= jpeg.size();) {
    const uint8_t m = static_cast<uint8_t>(jpeg[p + 1]);
    // The big-endian length counts its own two bytes but not the marker. A 29-byte comment has len
    // 31: its text is len - 2 bytes from p + 4, and the next marker is at p + 2 + 31.
    const size_t len = size_t(uint8_t(jpeg[p + 2])) << 8 | uint8_t(jpeg[p + 3]);
    if (m == 0xFE) return jpeg.substr(p + 4, len - 2);
    // Entropy-coded data follows SOS without segment lengths, so the walk cannot go on past it.
    if (m == 0xDA) break;
    p += 2 + len;
  }
  return {};
}

class JpegCodecTest : public ::testing::Test {
 protected:
  // Both switches outlive a test. One test ends with colour management off and another with the
  // codec marked unavailable; without the reset, tests running later in the same process would
  // inherit that. The pseudo-RGBA switch is not reset here: the tests that set it use it up with
  // an encode.
  void TearDown() override {
    JpegColorManage = true;
    JpegSetUnavailableForTest(false);
  }
};

TEST_F(JpegCodecTest, EncodeWritesTheCommentAndDecodesBack) {
  TBitmap32 bmp(40, 30);
  // The largest values are 39 * 6 = 234 for red and 29 * 8 = 232 for green, so no channel spills
  // into its neighbour.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) bmp.Pixel(x, y) = 0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 8) << 8 | 0x40;
  TMemoryStream out;
  out.WriteBytes(std::string(100000, 'x'));  // stale bytes behind are cut
  ASSERT_TRUE(EncodeJpeg(bmp, out, 95));
  const std::string file = out.AsString();
  // The zero behind the text is part of the comment: 28 characters plus 1. The explicit length
  // keeps it in the expected string.
  EXPECT_EQ(CommentOf(file), std::string("Quillfen Jpeg Optimizer v1.0\0", 29));
  // EOI must be the very end; leftovers of the 100000 stale bytes would show up here.
  EXPECT_EQ(file.substr(file.size() - 2), "\xFF\xD9");
  TBitmap32 back;
  TMemoryStream in = Stream(file);
  ASSERT_TRUE(DecodeJpeg(back, in, jtoAuto, 0));
  // The kinds seen in these tests are 0 for a failure, 1 for grey, 2 for colour and 3 for
  // pseudo-RGBA.
  EXPECT_EQ(JpegLastKind, 2);
  ASSERT_EQ(back.Width(), 40);
  ASSERT_EQ(back.Height(), 30);
  EXPECT_TRUE(Near(back.Pixel(20, 15), bmp.Pixel(20, 15), 6));

  // 24-bit and grey inputs.
  TBitmap32 b24 = bmp, grey = bmp;
  b24.SetPixelFormat(pf24bit);
  grey.SetPixelFormat(pf8bit);
  // out still holds the previous file, so this also relies on the encoder replacing the old
  // content instead of appending to it.
  ASSERT_TRUE(EncodeJpeg(b24, out, 90));
  TMemoryStream in24 = Stream(out.AsString());
  ASSERT_TRUE(DecodeJpeg(back, in24, jtoAuto, 0));
  EXPECT_TRUE(Near(back.Pixel(5, 5), bmp.Pixel(5, 5), 8));
  ASSERT_TRUE(EncodeJpeg(grey, out, 90));
  TMemoryStream inGrey = Stream(out.AsString());
  ASSERT_TRUE(DecodeJpeg(back, inGrey, jtoAuto, 0));
  EXPECT_EQ(JpegLastKind, 1);
  EXPECT_EQ(back.PixelFormat(), pf8bit);
}

TEST_F(JpegCodecTest, PseudoRgbaCarriesAlphaForOneEncode) {
  TBitmap32 bmp(32, 32);
  // Colour is the same everywhere and only alpha changes, at x = 16, which is a block boundary.
  // The samples at 4 and 28 lie well away from that edge.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) bmp.Pixel(x, y) = uint32_t(x < 16 ? 0x20 : 0xE0) << 24 | 0x00306090;
  SetJpegPseudoRGBA();
  TMemoryStream out;
  ASSERT_TRUE(EncodeJpeg(bmp, out, 98));
  EXPECT_EQ(CommentOf(out.AsString()), std::string("Quillfen Jpeg Optimizer v1.0 ColorSpace:PseudoRGBA\0", 51));
  TBitmap32 back;
  TMemoryStream in = Stream(out.AsString());
  ASSERT_TRUE(DecodeJpeg(back, in, jtoAuto, 0));
  EXPECT_EQ(JpegLastKind, 3);
  // Near also compares alpha, so an opaque result (255 against 0x20) would fail here.
  EXPECT_TRUE(Near(back.Pixel(4, 4), bmp.Pixel(4, 4), 4));
  EXPECT_TRUE(Near(back.Pixel(28, 28), bmp.Pixel(28, 28), 4));

  // The switch was used up: an ordinary colour JPEG follows.
  ASSERT_TRUE(EncodeJpeg(bmp, out, 98));
  EXPECT_EQ(CommentOf(out.AsString()).size(), 29u);
  TMemoryStream again = Stream(out.AsString());
  ASSERT_TRUE(DecodeJpeg(back, again, jtoAuto, 0));
  EXPECT_EQ(JpegLastKind, 2);
  // The source alpha at this point is 0x20; 255 shows that an ordinary encode drops it.
  EXPECT_EQ(back.Pixel(4, 4) >> 24, 255u);
}

TEST_F(JpegCodecTest, InvertedCmykDecodesOpaqueWithAndWithoutProfiles) {
  // Inverted storage: 255 = no ink. Left half paper, right half full cyan.
  const std::string cmyk = EncodeJpeg(16, 8, 4, [](int x, int, int c) -> uint8_t {
    return x >= 8 && c == 0 ? 0 : 255;
  });
  // The exact colour depends on whether a profile converts the inks, so the checks below use wide
  // bounds that have to hold either way.
  for (bool managed : {true, false}) {
    JpegColorManage = managed;
    TBitmap32 bmp;
    TMemoryStream in = Stream(cmyk);
    ASSERT_TRUE(DecodeJpeg(bmp, in, jtoAuto, 0));
    EXPECT_EQ(JpegLastKind, 2);
    // Columns 2 and 13 lie on either side of the ink edge at x = 8, clear of the transition.
    for (int x : {2, 13}) EXPECT_EQ(bmp.Pixel(x, 4) >> 24, 255u);
    EXPECT_GT(Channel(bmp.Pixel(2, 4), 2), 200);   // paper: red high
    EXPECT_LT(Channel(bmp.Pixel(13, 4), 2), 120);  // cyan: red low
    EXPECT_GT(Channel(bmp.Pixel(13, 4), 0), 150);  // blue high
  }
}

// Where stored point (x, y) of a w0 x h0 picture lands for an orientation.
TPoint Oriented(int o, int x, int y, int w0, int h0) {
  // The numbers are the EXIF orientation values; 5 to 8 swap width and height. For 6 in a 32 x 16
  // picture, (4, 4) goes to (16 - 1 - 4, 4) = (11, 4): top left becomes top right of a 16 x 32
  // picture.
  switch (o) {
    case 2: return {w0 - 1 - x, y};
    case 3: return {w0 - 1 - x, h0 - 1 - y};
    case 4: return {x, h0 - 1 - y};
    case 5: return {y, x};
    case 6: return {h0 - 1 - y, x};
    case 7: return {h0 - 1 - y, w0 - 1 - x};
    case 8: return {y, w0 - 1 - x};
    default: return {x, y};
  }
}

TEST_F(JpegCodecTest, ExifOrientationsPlaceEveryQuadrant) {
  // The points mirror each other, 31 - 4 = 27 and 15 - 4 = 11, so a flip or turn lands on the same
  // distance from the borders and stays clear of the quadrant edges.
  const TPoint centres[4] = {{4, 4}, {27, 4}, {4, 11}, {27, 11}};
  for (int o = 1; o <= 8; ++o) {
    // Both EXIF byte orders are tried, because the tag value has to be read according to the II or
    // MM header.
    for (bool little : {true, false}) {
      TBitmap32 bmp;
      TMemoryStream in = Stream(WithOrientation(Quadrants(), static_cast<uint16_t>(o), little));
      ASSERT_TRUE(DecodeJpeg(bmp, in, jtoAuto, 0));
      const bool turned = o >= 5;
      ASSERT_EQ(bmp.Width(), turned ? 16 : 32) << o;
      ASSERT_EQ(bmp.Height(), turned ? 32 : 16) << o;
      for (int q = 0; q < 4; ++q) {
        const TPoint p = Oriented(o, centres[q].X, centres[q].Y, 32, 16);
        EXPECT_TRUE(Near(bmp.Pixel(p.X, p.Y), kQuadColour[q], 40)) << "orientation " << o << " quadrant " << q;
      }
    }
  }
  // A forced orientation ignores EXIF.
  TBitmap32 bmp;
  TMemoryStream in = Stream(WithOrientation(Quadrants(), 6));
  ASSERT_TRUE(DecodeJpeg(bmp, in, jtoNormal, 0));
  // Applying the stored 6 would have given a width of 16.
  EXPECT_EQ(bmp.Width(), 32);
  EXPECT_TRUE(Near(bmp.Pixel(4, 4), kQuadColour[0], 40));
}

// Grey pictures must stay 8-bit through the turn, so their levels are read as bytes from the scan
// lines. By orientation 6, stored (4, 4) goes to row 4, column 11, and stored (27, 11) to row 27,
// column 4.
TEST_F(JpegCodecTest, GreyPhotosAreTurnedByExifToo) {
  TBitmap32 bmp;
  TMemoryStream in = Stream(WithOrientation(Quadrants(1), 6));
  ASSERT_TRUE(DecodeJpeg(bmp, in, jtoAuto, 0));
  EXPECT_EQ(JpegLastKind, 1);
  EXPECT_EQ(bmp.PixelFormat(), pf8bit);
  ASSERT_EQ(bmp.Width(), 16);
  ASSERT_EQ(bmp.Height(), 32);
  // Stored top-left (level 0) lands top-right; stored bottom-right (240) bottom-left.
  EXPECT_LT(bmp.ScanLine(4)[11], 20);
  EXPECT_GT(bmp.ScanLine(27)[4], 220);
}

TEST_F(JpegCodecTest, LargePhotosAreReducedOnlyWhenOrientationIsLeftToExif) {
  // A flat picture is enough, since only the size matters here; 7200 is wide enough to trigger the
  // automatic halving to 3600 x 32.
  const std::string big = EncodeJpeg(7200, 64, 3, [](int, int, int) -> uint8_t { return 99; }, 50);
  TBitmap32 bmp;
  TMemoryStream a = Stream(big);
  ASSERT_TRUE(DecodeJpeg(bmp, a, jtoAuto, 0));
  EXPECT_EQ(bmp.Width(), 3600);
  EXPECT_EQ(bmp.Height(), 32);
  TMemoryStream b = Stream(big);
  ASSERT_TRUE(DecodeJpeg(bmp, b, jtoNormal, 0));
  EXPECT_EQ(bmp.Width(), 7200);
  TMemoryStream c = Stream(big);
  // An explicit scale counts halvings and works with a forced orientation too: 7200 / 2 / 2 =
  // 1800.
  ASSERT_TRUE(DecodeJpeg(bmp, c, jtoNormal, 2));
  EXPECT_EQ(bmp.Width(), 1800);
}

// The warm-up leaves what callers read as it was: the last error and kind,
// a pending pseudo-RGBA switch; it makes no colour profile.
TEST_F(JpegCodecTest, WarmUpLeavesTheCodecStateAsItWas) {
  TBitmap32 bmp(5, 5);
  TMemoryStream bad = Stream("this is not a picture");
  // A failed decode comes first so that error and kind hold -1000 and 0. A warm-up that let its
  // own successful decode show would overwrite them.
  EXPECT_FALSE(DecodeJpeg(bmp, bad, jtoAuto, 0));
  const int32_t profiles = CmsProfilesMade();
  SetJpegPseudoRGBA();
  WarmJpegDecoder();
  EXPECT_EQ(JpegLastError.Code, -1000);
  EXPECT_EQ(JpegLastKind, 0);
  EXPECT_EQ(CmsProfilesMade(), profiles);
  // The pending switch cannot be read directly, so an encode reveals it through the comment. That
  // encode also uses it up, leaving nothing pending for later tests on this thread.
  TBitmap32 colour(16, 16);
  TMemoryStream out;
  ASSERT_TRUE(EncodeJpeg(colour, out, 90));
  EXPECT_EQ(CommentOf(out.AsString()), std::string("Quillfen Jpeg Optimizer v1.0 ColorSpace:PseudoRGBA\0", 51));
}

TEST_F(JpegCodecTest, FailuresGiveTheErrorPictureAndKindZero) {
  const std::string good = EncodeGradientJpeg(64, 48);
  // Header without scan data: the source reaches its end before an image.
  const std::string headerOnly = good.substr(0, good.find("\xFF\xDA"));
  struct {
    std::string bytes;
    int32_t code;  // 0: any library code
  } cases[] = {{"this is not a picture", -1000}, {"", -1000}, {headerOnly, 0}};
  for (const auto& c : cases) {
    // The 5 x 5 start size shows that a failed decode replaces the caller's bitmap with the error
    // picture.
    TBitmap32 bmp(5, 5);
    TMemoryStream in = Stream(c.bytes);
    EXPECT_FALSE(DecodeJpeg(bmp, in, jtoAuto, 0));
    EXPECT_EQ(JpegLastKind, 0);
    EXPECT_EQ(bmp.Width(), JpegErrorPictureWidth);
    EXPECT_EQ(bmp.Height(), JpegErrorPictureHeight);
    if (c.code) {
      EXPECT_EQ(JpegLastError.Code, c.code);
      EXPECT_EQ(JpegLastError.Msg, "Not Jpeg File");
    } else {
      EXPECT_NE(JpegLastError.Code, 0);
      EXPECT_FALSE(JpegLastError.Msg.empty());
    }
  }
  // The red title is drawn over the background.
  TBitmap32 bmp;
  TMemoryStream in = Stream("xx");
  DecodeJpeg(bmp, in, jtoAuto, 0);
  // The area holds 35 x 180 = 6300 pixels. Asking for just over 20 clearly red ones proves that
  // text was drawn without tying the test to a font or its smoothing.
  int red = 0;
  for (int y = 15; y < 50; ++y)
    for (int x = 10; x < 190; ++x) {
      const uint32_t p = bmp.Pixel(x, y);
      red += Channel(p, 2) > 180 && Channel(p, 1) < 120 && Channel(p, 0) < 120;
    }
  EXPECT_GT(red, 20);

  // Even a valid photo has to end in the error picture while the codec is marked unavailable;
  // TearDown lifts the mark.
  JpegSetUnavailableForTest(true);
  TMemoryStream okStream = Stream(good);
  EXPECT_FALSE(DecodeJpeg(bmp, okStream, jtoAuto, 0));
  EXPECT_EQ(bmp.Width(), JpegErrorPictureWidth);
}

TEST_F(JpegCodecTest, TruncatedColourPhotoDecodesAsFarAsItGoes) {
  const std::string good = EncodeJpeg(64, 64, 3, [](int x, int y, int c) -> uint8_t { return uint8_t((x * 3 + y * 5 + c * 40) & 0xFF); });
  TBitmap32 bmp;
  // The cut has to fall inside the scan data. With the header complete and part of the image
  // present, the decode counts as a success at full size, unlike the header-only case above.
  TMemoryStream in = Stream(good.substr(0, good.size() * 2 / 3));
  ASSERT_TRUE(DecodeJpeg(bmp, in, jtoAuto, 0));
  EXPECT_EQ(JpegLastKind, 2);
  EXPECT_EQ(bmp.Width(), 64);
  EXPECT_EQ(bmp.Height(), 64);
  EXPECT_NE(JpegLastError.Code, 0);  // the warning stays on record
}

// A file is read in pieces: photos far larger than one piece, whole and cut
// short, decode from their files as from their bytes in memory.
TEST_F(JpegCodecTest, FilesDecodeAsTheirBytes) {
  const std::string noisy = EncodeJpeg(640, 480, 3, [](int x, int y, int c) -> uint8_t {
    // The unsigned factor makes the product wrap modulo 2^32, and the shift keeps its top byte.
    // The result is repeatable noise, which JPEG compresses badly.
    return uint8_t((x * 7919 + y * 104729 + c * 31) * 2654435761u >> 24);
  }, 95);
  // Guards the premise of the test: below 300 KiB (307200 bytes) the file might no longer span
  // several pieces.
  ASSERT_GT(noisy.size(), size_t(300) << 10);
  testsupport::TempDir dir;
  for (const std::string& bytes : {noisy, noisy.substr(0, noisy.size() * 2 / 3)}) {
    testsupport::WriteFileBytes(dir / "a.jpg", bytes);
    // Full size and a reduced decode are both compared, for the whole file and for the cut one.
    for (int32_t scale : {0, 3}) {
      TBitmap32 fromMemory, fromFile;
      TMemoryStream in = Stream(bytes);
      ASSERT_TRUE(DecodeJpeg(fromMemory, in, 1, scale));
      // Copied now, because the file decode below overwrites JpegLastError. For the cut photo both
      // ways must record the same code.
      const TJpegError memoryError = JpegLastError;
      ASSERT_TRUE(LoadJpegFile(fromFile, (dir / "a.jpg").string(), 1, scale));
      EXPECT_EQ(JpegLastError.Code, memoryError.Code);
      ASSERT_EQ(fromFile.Width(), fromMemory.Width());
      ASSERT_EQ(fromFile.Height(), fromMemory.Height());
      // Both ways feed the same decoder, so the bits must match exactly. The sizes are asserted
      // first, since the comparison runs over the memory bitmap's byte count.
      EXPECT_EQ(std::memcmp(fromFile.Bits(), fromMemory.Bits(), fromMemory.ByteSize()), 0) << bytes.size() << " " << scale;
    }
  }
}

// Pictures are decoded on several threads at once: each keeps its own last
// error, kind and pending pseudo-RGBA switch.
TEST_F(JpegCodecTest, CodecStateIsThePerThreadLastDecode) {
  TBitmap32 bmp;
  TMemoryStream bad = Stream("this is not a picture");
  // Puts this thread into a recognisable state, a failed decode plus a pending switch, which the
  // other thread must neither see nor change.
  EXPECT_FALSE(DecodeJpeg(bmp, bad, jtoAuto, 0));
  SetJpegPseudoRGBA();
  std::thread([] {
    TBitmap32 other;
    TMemoryStream good = Stream(EncodeGradientJpeg(64, 48));
    EXPECT_TRUE(DecodeJpeg(other, good, jtoAuto, 0));
    EXPECT_EQ(JpegLastError.Code, 0);
    EXPECT_EQ(JpegLastKind, 2);
    TMemoryStream out;
    // An ASSERT in a lambda leaves just the lambda, so the checks behind join still run. The plain
    // comment shows that the switch set on the first thread did not reach this one.
    ASSERT_TRUE(EncodeJpeg(other, out, 90));
    EXPECT_EQ(CommentOf(out.AsString()), std::string("Quillfen Jpeg Optimizer v1.0\0", 29));
  }).join();
  // The join comes first, so the other thread's successful decode and its encode have finished by
  // now; they must not have touched these values or the pending switch.
  EXPECT_EQ(JpegLastError.Code, -1000);
  EXPECT_EQ(JpegLastKind, 0);
  TBitmap32 colour(16, 16);
  TMemoryStream out;
  ASSERT_TRUE(EncodeJpeg(colour, out, 90));
  EXPECT_EQ(CommentOf(out.AsString()), std::string("Quillfen Jpeg Optimizer v1.0 ColorSpace:PseudoRGBA\0", 51));
}

TEST_F(JpegCodecTest, ScaledLoadsAndSquareThumbs) {
  struct {
    int w, h, size, expectW, expectH;
  } cases[] = {{800, 600, 100, 100, 75}, {600, 800, 100, 75, 100}, {800, 600, 800, 800, 600}, {80, 60, 200, 200, 150}};
  for (const auto& c : cases) {
    TBitmap32 bmp;
    TMemoryStream in = Stream(EncodeGradientJpeg(c.w, c.h));
    ASSERT_TRUE(LoadJpegStreamScaled(bmp, in, c.size, jtoAuto));
    EXPECT_EQ(bmp.Width(), c.expectW);
    EXPECT_EQ(bmp.Height(), c.expectH);
  }
  TBitmap32 thumb;
  TMemoryStream in = Stream(Quadrants());
  // The shorter side is fitted: 16 rows become 8, so 32 columns become 16 and (16 - 8) / 2 = 4 are
  // cut on each side. Thumb point (1, 1) is then column 5, in red, and (6, 6) is column 10, in
  // white.
  ASSERT_TRUE(LoadJpegStreamSquareThumb(thumb, in, 8));
  ASSERT_EQ(thumb.Width(), 8);
  ASSERT_EQ(thumb.Height(), 8);
  // 16 x 8 centred: columns 4..11 of the scaled picture, so left is red/blue, right green/white.
  EXPECT_TRUE(Near(thumb.Pixel(1, 1), kQuadColour[0], 60));
  EXPECT_TRUE(Near(thumb.Pixel(6, 6), kQuadColour[3], 60));

  TBitmap32 failed;
  TMemoryStream bad = Stream("nope");
  EXPECT_FALSE(LoadJpegStreamScaled(failed, bad, 50, jtoAuto));
}

TEST_F(JpegCodecTest, LosslessTurnsResetTheOrientation) {
  // 640 and 480 are multiples of 16, so there are no partial blocks at the edges and the turn can
  // move whole blocks. The EXIF block is big-endian here.
  const std::string src = WithOrientation(EncodeGradientJpeg(640, 480), 6, false);
  TBitmap32 original;
  TMemoryStream o = Stream(src);
  // Decoded without the stored orientation 6, because a plain mode turns the pixels as stored and
  // not as shown.
  ASSERT_TRUE(DecodeJpeg(original, o, jtoNormal, 0));
  struct {
    int mode, w, h;
    uint8_t turns;
  } cases[] = {{0, 480, 640, 3}, {1, 480, 640, 1}, {2, 640, 480, 2}};
  for (const auto& c : cases) {
    TMemoryStream in = Stream(src), out;
    ASSERT_TRUE(TranscodeJpeg(in, out, c.mode));
    TJpegTInfo info;
    ASSERT_TRUE(ReadJpegInfoFromStream(out, info, 1));
    EXPECT_EQ(info.Width, c.w);
    EXPECT_EQ(info.Height, c.h);
    EXPECT_TRUE(info.OrientFound);
    // The tag must be present and rewritten from 6 to 1; a viewer that found the old 6 would turn
    // the picture again.
    EXPECT_EQ(info.Orientation, 1);
    EXPECT_EQ(info.Make, "Maker");
    TBitmap32 turned, expected = original;
    ASSERT_TRUE(DecodeJpeg(turned, out, jtoAuto, 0));
    RotateBitmap(&expected, c.turns);
    EXPECT_TRUE(Near(turned.Pixel(100, 50), expected.Pixel(100, 50), 3));
  }
  // Partial edge blocks: decoded, turned, encoded again, EXIF kept.
  TMemoryStream odd = Stream(WithOrientation(EncodeGradientJpeg(101, 61), 3)), out;
  // 101 and 61 both leave 5 pixels over after whole blocks of 8, which a block-wise turn cannot
  // move to the leading edge. Mode 1 still has to swap the sides to 61 x 101.
  ASSERT_TRUE(TranscodeJpeg(odd, out, 1));
  TJpegTInfo info;
  ASSERT_TRUE(ReadJpegInfoFromStream(out, info, 1));
  EXPECT_EQ(info.Width, 61);
  EXPECT_EQ(info.Height, 101);
  EXPECT_EQ(info.Orientation, 1);
  EXPECT_EQ(info.Make, "Maker");
  TMemoryStream bad = Stream("junk"), none;
  EXPECT_FALSE(TranscodeJpeg(bad, none, 1));
  EXPECT_FALSE(TranscodeJpeg(odd, none, 3));
}

TEST_F(JpegCodecTest, TurnsAsShownFoldTheOrientationIn) {
  // Every orientation turned as shown equals its upright decode turned once.
  for (uint16_t o = 1; o <= 8; ++o) {
    const std::string src = WithOrientation(Quadrants(), o);
    TBitmap32 shown;
    TMemoryStream s = Stream(src);
    ASSERT_TRUE(DecodeJpeg(shown, s, jtoAuto, 0));
    RotateBitmap(&shown, 1);
    TMemoryStream in = Stream(src), out;
    // The flag is combined with the mode. The stored orientation is applied first and the turn
    // goes on top, so the result matches the upright decode turned once.
    ASSERT_TRUE(TranscodeJpeg(in, out, 1 | JpegTurnAsShown)) << o;
    TJpegTInfo info;
    ASSERT_TRUE(ReadJpegInfoFromStream(out, info, 1));
    EXPECT_EQ(info.Orientation, 1) << o;
    TBitmap32 turned;
    out.Seek(0, soBeginning);
    // Read with a forced normal orientation, so the stored pixels themselves are checked and a
    // leftover tag could not hide a wrong turn.
    ASSERT_TRUE(DecodeJpeg(turned, out, jtoNormal, 0));
    ASSERT_EQ(turned.Width(), shown.Width()) << o;
    ASSERT_EQ(turned.Height(), shown.Height()) << o;
    // The four points, 2 pixels in from each corner, hit the four differently coloured quadrants,
    // so a mirrored result would be noticed as well as a wrong turn.
    for (int32_t y : {2, shown.Height() - 3})
      for (int32_t x : {2, shown.Width() - 3})
        EXPECT_TRUE(Near(turned.Pixel(x, y), shown.Pixel(x, y), 12)) << o << " at " << x << "," << y;
  }
}

TEST_F(JpegCodecTest, SafeWritesKeepNeighboursAndPermissions) {
  testsupport::TempDir dir;
  // The .part file stands for a user's file that happens to have a likely temporary name; the
  // write must not use or remove it.
  const auto photo = dir / "a.jpg", part = dir / "a.jpg.part";
  testsupport::WriteFileBytes(photo, Quadrants());
  testsupport::WriteFileBytes(part, "the user's own file");
  // A mode that a newly created file would not normally get, so replacing the photo by a new file
  // without copying its permissions would show.
  std::filesystem::permissions(photo, std::filesystem::perms(0640));
  ASSERT_TRUE(TranscodeJpegFile(photo.string(), photo.string(), 1));
  EXPECT_EQ(testsupport::ReadFileBytes(part), "the user's own file");
  EXPECT_EQ(std::filesystem::status(photo).permissions() & std::filesystem::perms::all, std::filesystem::perms(0640));
  // A default-constructed directory iterator marks the end, so this counts entries: the photo and
  // the .part file, with no temporary file left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
  // A failed turn leaves the file as it was.
  testsupport::WriteFileBytes(photo, "not a jpeg");
  EXPECT_FALSE(TranscodeJpegFile(photo.string(), photo.string(), 1 | JpegTurnAsShown));
  EXPECT_EQ(testsupport::ReadFileBytes(photo), "not a jpeg");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

// Accepts at most 10 bytes per write and reports the short count, as a full disk might. The
// encoder has to compare that count with what it asked for.
class TRefusingStream final : public TStream {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t count) override { return count > 10 ? 10 : count; }
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
  void SetSize(int64_t) override {}
};

TEST_F(JpegCodecTest, FailedWritesReportFailure) {
  TBitmap32 bmp(64, 64);
  TRefusingStream refusing;
  EXPECT_FALSE(EncodeJpeg(bmp, refusing, 90));
  EXPECT_FALSE(SaveJpegFile(nullptr, "/tmp/x.jpg", 90));
  testsupport::TempDir dir;
  // The missing folder is not created by the save, so the call has to fail.
  EXPECT_FALSE(SaveJpegFile(&bmp, (dir / "no-such-folder" / "a.jpg").string(), 90));
  const auto target = dir / "a.jpg";
  testsupport::WriteFileBytes(target, "old");
  ASSERT_TRUE(SaveJpegFile(&bmp, target.string(), 90));
  // SOI at the start shows that the old content was replaced; the count below shows that no
  // temporary file stayed.
  EXPECT_EQ(testsupport::ReadFileBytes(target).substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST_F(JpegCodecTest, ProfilesOfThePhotoAreApplied) {
  // A flat, strongly green colour (60, 200, 60) shifts visibly when it is converted from a wider
  // colour space.
  const std::string plain = EncodeJpeg(16, 16, 3, [](int, int, int c) -> uint8_t { return c == 1 ? 200 : 60; });
  // An XMP packet that just names the profile. The 29 covers the identifier's 28 characters and
  // the zero that ends it.
  const std::string adobe = InsertAfterSoi(plain, {Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                                                                     "photoshop:ICCProfile=\"Adobe RGB (1998)\"")});
  auto decode = [](const std::string& bytes) {
    TBitmap32 bmp;
    TMemoryStream in = Stream(bytes);
    EXPECT_TRUE(DecodeJpeg(bmp, in, jtoAuto, 0));
    return bmp.Pixel(8, 8);
  };
  const uint32_t p = decode(plain), a = decode(adobe);
  // The first decode loads the colour management; the profiles exist from then on.
  const std::vector<uint8_t> profile = CmsProfileBytes(cmsIdxAdobeRGB);
  EXPECT_FALSE(Near(p, a, 5));
  ASSERT_FALSE(profile.empty());
  // An ICC segment starts with the identifier and its zero, 12 bytes, then the chunk number and
  // the chunk count, here 1 of 1. The whole profile must fit into this one segment; Segment throws
  // if it does not.
  std::string chunk = std::string("ICC_PROFILE\0", 12) + '\x01' + '\x01' + std::string(profile.begin(), profile.end());
  // Embedding the profile must give the same colour as naming it, within one rounding step.
  EXPECT_TRUE(Near(decode(InsertAfterSoi(plain, {Segment(0xE2, chunk)})), a, 1));
  JpegColorManage = false;
  EXPECT_TRUE(Near(decode(adobe), p, 0));
}

TEST_F(JpegCodecTest, ReducedCopies) {
  testsupport::TempDir dir;
  W camera;
  // Tag 272 is the camera model; it is what separates photo from plain, which has the same picture
  // without EXIF.
  camera.Ascii(W::dIfd0, 272, "Camera X");
  const auto photo = dir / "photo.jpg", plain = dir / "plain.jpg", adobe = dir / "adobe.jpg";
  testsupport::WriteFileBytes(photo, InsertAfterSoi(EncodeGradientJpeg(400, 300), {camera.App1()}));
  testsupport::WriteFileBytes(plain, EncodeGradientJpeg(400, 300));
  testsupport::WriteFileBytes(adobe, InsertAfterSoi(EncodeGradientJpeg(40, 30), {Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + "ICCProfile=\"Adobe RGB (1998)\"")}));
  // The copies folder is not created by the test, so a successful copy has to make it.
  std::string dst = (dir / "copies" / "a.jpg").string();
  EXPECT_FALSE(MakeReducedJpegCopy(photo.string(), dst, 1000, 10000000));  // small enough
  EXPECT_FALSE(MakeReducedJpegCopy(plain.string(), dst, 100, 100));         // not from a camera
  ASSERT_TRUE(MakeReducedJpegCopy(photo.string(), dst, 100, 10000000));
  TJpegTInfo info;
  ASSERT_TRUE(ReadJpegInfo(dst, info, 0));
  // 400 x 300 is brought to 3000 on the longer side, a factor of 7.5, which makes the height 300 *
  // 7.5 = 2250.
  EXPECT_EQ(info.Width, 3000);
  EXPECT_EQ(info.Height, 2250);
  std::string dst2 = (dir / "b.jpg").string();
  // With the same kind of limits set far above this file, it is copied all the same: the Adobe RGB
  // profile calls for a conversion to sRGB. The size stays at 40.
  ASSERT_TRUE(MakeReducedJpegCopy(adobe.string(), dst2, 10000, 100000000));
  ASSERT_TRUE(ReadJpegInfo(dst2, info, 0));
  EXPECT_EQ(info.ColorInfo.Code, jccSRGB);
  EXPECT_EQ(info.Width, 40);
}

}  // namespace

TEST_F(JpegCodecTest, ExifThumbnailTurnedByThePhotosOrientation) {
  testsupport::TempDir dir;
  // An empty thumb leaves the photo without a thumbnail; the orientation is written in either
  // case.
  auto photoWith = [](const std::string& thumb, uint16_t orient) {
    W exif;
    exif.Short(W::dIfd0, 274, orient);
    if (!thumb.empty()) exif.Thumbnail(thumb);
    return InsertAfterSoi(EncodeGradientJpeg(64, 48), {exif.App1()});
  };
  const std::string name = (dir / "photo.jpg").string();
  // The thumbnail is 32 x 16 and the photo 64 x 48, so the sizes below tell which of the two was
  // decoded.
  testsupport::WriteFileBytes(name, photoWith(Quadrants(), 6));
  struct {
    int32_t orientation, w, h;
    uint32_t topLeft;
  } cases[] = {
      {jtoAuto, 16, 32, kQuadColour[2]},  // EXIF 6: a quarter turn clockwise, blue comes to the top left
      {jtoNormal, 32, 16, kQuadColour[0]},
      {jtoR180, 32, 16, kQuadColour[3]},
  };
  for (const auto& c : cases) {
    TBitmap32 bmp;
    TJpegTInfo info;
    ASSERT_EQ(LoadJpegExifThumbFile(name, info, bmp, c.orientation), 1) << c.orientation;
    EXPECT_EQ(bmp.Width(), c.w);
    EXPECT_EQ(bmp.Height(), c.h);
    EXPECT_TRUE(Near(bmp.Pixel(1, 1), c.topLeft, 60)) << c.orientation;
    EXPECT_EQ(info.Orientation, 6);  // the header of the photo itself
    // Stays at the stored width, even where the turned bitmap is 16 wide.
    EXPECT_EQ(info.ThumbWidth, 32);
  }

  // No thumbnail, one that does not decode, a missing file: 0, bitmap kept.
  const std::string broken = Quadrants().substr(0, 40);
  for (const std::string& bytes : {photoWith("", 1), photoWith(broken, 1), std::string()}) {
    const std::string file = (dir / "other.jpg").string();
    // Removes the file of the round before; for the empty string nothing is written afterwards,
    // which makes the missing-file case.
    std::filesystem::remove(file);
    if (!bytes.empty()) testsupport::WriteFileBytes(file, bytes);
    TBitmap32 bmp(3, 2);
    TJpegTInfo info;
    EXPECT_EQ(LoadJpegExifThumbFile(file, info, bmp, jtoAuto), 0);
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(bmp.Height(), 2);
  }
}
