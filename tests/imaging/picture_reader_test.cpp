/*
 * Feeds the readers pictures built in memory, good, cut short or forged, and compares the bitmap
 * with the colour function that made the file or with the codec library's own output. Single
 * readers take a stream; LoadImageFile and GetImageFileSize are tried on files in a temporary
 * directory. A failed load is expected to leave the caller's bitmap as it was, which small preset
 * bitmaps reveal; the document preview differs and draws an error text. The memory used for forged
 * sizes is measured in forked children, since a process's peaks do not go down.
 */
#include "imaging/picture_reader.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "imaging/bmp_reader.h"
#include "imaging/gif_reader.h"
#include "imaging/heif_decoder.h"
#include "imaging/png_reader.h"
#include "imaging/psd_reader.h"
#include "imaging/qfd_preview.h"
#include "imaging/raw_picture.h"
#include "imaging/tiff_reader.h"
#include "imaging/webp_decoder.h"
#include "tests/imaging/forged_pictures.h"
#include "tests/imaging/jpeg_fixture.h"
#include "tests/imaging/picture_fixture.h"
#include "tests/support/test_support.h"

using namespace picfixture;

namespace {

// Four colour blocks with alpha stepping across.
uint32_t Pattern(int x, int y) {
  static const uint32_t colours[4] = {0x00FF2010, 0x0010E040, 0x003050F0, 0x00F0F0F0};
  const uint32_t a = x < 4 ? 0xFF : (x < 8 ? 0x80 : 0x20);
  // The row band picks 0 or 2 and the column band adds 0 or 1. At (7, 4) that is 2 + 1 = 3 with
  // alpha 80, giving 80F0F0F0. Alpha steps at x 4 and 8 but colour at x 6, so a mix-up of the two
  // shows.
  return a << 24 | colours[(y / 3) % 2 * 2 + (x / 6) % 2];
}
uint32_t Opaque(int x, int y) { return Pattern(x, y) | 0xFF000000u; }

// Compares channel by channel, blue first and alpha last, each within tol, so that lossy pictures
// can pass. Size and format come first: a bitmap that is not 32-bit fails outright.
bool SamePixels(const TBitmap32& bmp, int w, int h, const TColorFn& expect, int tol = 0, bool withAlpha = true) {
  if (bmp.Width() != w || bmp.Height() != h || bmp.PixelFormat() != pf32bit) return false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t a = bmp.Pixel(x, y), b = expect(x, y);
      for (int c = 0; c < (withAlpha ? 4 : 3); ++c)
        if (std::abs(int((a >> (8 * c)) & 0xFF) - int((b >> (8 * c)) & 0xFF)) > tol) return false;
    }
  return true;
}

TMemoryStream Stream(const std::string& bytes) { return TMemoryStream(std::string_view(bytes)); }

// ---- PNG ----

TEST(PngReaderTest, ColourTypesAndAlphaRows) {
  // Alpha is kept just for the types that carry it per pixel, 4 and 6. The 16-bit cases expect the
  // same colours as the 8-bit ones. The result 1 means a plain picture without special chunks.
  struct {
    int colorType, depth;
    bool keepsAlpha;
  } cases[] = {{2, 8, false}, {2, 16, false}, {6, 8, true}, {6, 16, true}, {3, 8, false}, {4, 8, true}, {0, 8, false}};
  for (const auto& c : cases) {
    TBitmap32 bmp;
    TMemoryStream s = Stream(MakePng(12, 6, c.colorType, c.depth, Pattern));
    ASSERT_EQ(LoadPngEx(bmp, s, nullptr, nullptr), 1) << c.colorType;
    const bool grey = c.colorType == 0 || c.colorType == 4;
    auto expect = [&](int x, int y) {
      uint32_t v = Pattern(x, y);
      if (grey) {
        const uint32_t r = (v >> 16) & 0xFF;
        v = (v & 0xFF000000u) | r << 16 | r << 8 | r;
      }
      return c.keepsAlpha ? v : (v | 0xFF000000u);  // palette transparency is not used
    };
    EXPECT_TRUE(SamePixels(bmp, 12, 6, expect)) << c.colorType << "/" << c.depth;
  }
}

std::string GreyMaskPng(int w, int h) {
  // The value x * 20 + y differs at each place of a 12 x 6 mask and stays below 256, the highest
  // being 225.
  return MakePng(w, h, 0, 8, [](int x, int y) { return 0xFF000000u | uint32_t((x * 20 + y) & 0xFF) << 16; });
}

// Checks the kind that LoadPngEx returns: 1 for a plain picture, 2 when the last special chunk is
// zTXt, 3 when it is ExtA or ExtS. ExtA can fill the mask, ExtS fills the text lines, and zTXt
// gives one line made of key and text.
TEST(PngReaderTest, PrivateChunksKindsMaskAndLines) {
  const std::string maskPng = GreyMaskPng(12, 6);
  const std::string extA = PngChunk("ExtA", maskPng);
  // CP949 for "가" is B0 A1.
  const std::string extS = PngChunk("ExtS", std::string("first\r\nsecond\rthird\n\xB0\xA1 fourth", 29));
  const std::string ztxt = ZtxtChunk("PTSCW1", "10,20,30,40");
  // The 1 x 1 mask and the line stale are markers: a call must replace what it fills, and what it
  // leaves alone still shows them.
  TBitmap32 bmp, mask(1, 1, pf8bit);
  std::vector<std::string> lines{"stale"};

  TMemoryStream withMask = Stream(MakePng(12, 6, 6, 8, Pattern, {extA, extS}));
  ASSERT_EQ(LoadPngEx(bmp, withMask, &lines, &mask), 3);
  EXPECT_TRUE(SamePixels(bmp, 12, 6, Pattern));
  ASSERT_EQ(mask.PixelFormat(), pf8bit);
  ASSERT_EQ(mask.Width(), 12);
  ASSERT_EQ(mask.Height(), 6);
  EXPECT_EQ(mask.ScanLine(2)[5], 5 * 20 + 2);
  // CR LF, CR and LF each end a line, and the CP949 pair B0 A1 comes out as the UTF-8 bytes EA B0
  // 80.
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "third", "\xEA\xB0\x80 fourth"}));

  // Without a mask argument: kind 3, the picture only.
  TMemoryStream again = Stream(MakePng(12, 6, 6, 8, Pattern, {extA}));
  EXPECT_EQ(LoadPngEx(bmp, again, nullptr, nullptr), 3);

  // The last special chunk decides: zTXt after ExtA reads as kind 2.
  TBitmap32 untouched(1, 1, pf8bit);
  TMemoryStream zlast = Stream(MakePng(12, 6, 2, 8, Pattern, {extA}, {ztxt}));
  // ExtA is present here too, but with kind 2 its mask is not delivered, so untouched keeps width
  // 1.
  ASSERT_EQ(LoadPngEx(bmp, zlast, &lines, &untouched), 2);
  EXPECT_EQ(lines, (std::vector<std::string>{"PTSCW1 : 10,20,30,40"}));
  EXPECT_EQ(untouched.Width(), 1);

  // Upper-case type counts; ExtS alone leaves the mask alone.
  TMemoryStream upper = Stream(MakePng(12, 6, 2, 8, Pattern, {PngChunk("EXTA", maskPng)}));
  EXPECT_EQ(LoadPngEx(bmp, upper, nullptr, &mask), 3);
  TMemoryStream onlyS = Stream(MakePng(12, 6, 2, 8, Pattern, {extS}));
  EXPECT_EQ(LoadPngEx(bmp, onlyS, &lines, &untouched), 3);
  EXPECT_EQ(untouched.Width(), 1);

  // A nested PNG of the wrong size or not grey is no mask.
  for (const std::string& nested : {GreyMaskPng(11, 6), MakePng(12, 6, 2, 8, Opaque)}) {
    TBitmap32 m(1, 1, pf8bit);
    TMemoryStream wrong = Stream(MakePng(12, 6, 2, 8, Pattern, {PngChunk("ExtA", nested)}));
    EXPECT_EQ(LoadPngEx(bmp, wrong, nullptr, &m), 3);
    EXPECT_EQ(m.Width(), 1);
  }

  // Only the first 30 chunks are examined.
  std::vector<std::string> filler(30, PngChunk("tEXt", std::string("k\0v", 3)));
  // With IHDR in front and 30 fillers behind it, ExtA is the 32nd chunk and goes unnoticed, hence
  // kind 1.
  filler.push_back(extA);
  TMemoryStream late = Stream(MakePng(12, 6, 2, 8, Pattern, filler));
  EXPECT_EQ(LoadPngEx(bmp, late, nullptr, &untouched), 1);
}

TEST(PngReaderTest, TruncatedAndForeignDataLeaveThePicture) {
  const std::string png = MakePng(12, 6, 2, 8, Pattern);
  TBitmap32 bmp(3, 3);
  bmp.Pixel(1, 1) = 0x12345678;
  // Cutting 20 bytes removes the 12-byte IEND and the last 8 bytes of IDAT, so the header reads
  // well and the failure comes late, when rows may already have been decoded.
  for (const std::string& bytes : {png.substr(0, png.size() - 20), std::string("GIF89a..."), std::string()}) {
    TMemoryStream s = Stream(bytes);
    EXPECT_EQ(LoadPngEx(bmp, s, nullptr, nullptr), 0);
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(bmp.Pixel(1, 1), 0x12345678u);
  }
  TPngChunkScan scan;
  TMemoryStream s = Stream(png);
  s.Seek(0, soBeginning);
  scan = ScanPngChunks(s);
  EXPECT_EQ(scan.Kind, 1);
  EXPECT_EQ(s.Position(), 0);
}

// ---- GIF, BMP, TIFF ----

TEST(OtherReadersTest, GifFirstImage) {
  // The 13 rows are no multiple of 8, so the interlace passes have unequal lengths; both row
  // orders must give the same picture.
  auto index = [](int x, int y) { return uint8_t((x * 7 + y * 3) & 0xFF); };
  for (bool interlace : {false, true}) {
    TBitmap32 bmp;
    TMemoryStream s = Stream(MakeGif(21, 13, index, interlace));
    ASSERT_TRUE(LoadGifFromStream(bmp, s));
    EXPECT_TRUE(SamePixels(bmp, 21, 13, [&](int x, int y) { return GifTableColor(index(x, y)); }));
  }
  TBitmap32 bmp(2, 2);
  TMemoryStream junk = Stream("GIF89a\x01");
  EXPECT_FALSE(LoadGifFromStream(bmp, junk));
  EXPECT_EQ(bmp.Width(), 2);
}

TEST(OtherReadersTest, BmpDepthsAndRowOrders) {
  for (int bpp : {24, 32})
    for (bool topDown : {false, true}) {
      TBitmap32 bmp;
      TMemoryStream s = Stream(MakeBmp(13, 7, bpp, topDown, Pattern));
      ASSERT_TRUE(LoadBmpStream(bmp, s)) << bpp;
      // At 24 bits there is no alpha to read, so the pixels come out opaque; at 32 bits the fourth
      // byte is kept as alpha.
      EXPECT_TRUE(SamePixels(bmp, 13, 7, bpp == 32 ? TColorFn(Pattern) : TColorFn(Opaque))) << bpp << topDown;
    }
  // A 32-bit file whose fourth bytes are all zero is opaque.
  TBitmap32 bmp;
  TMemoryStream s = Stream(MakeBmp(5, 5, 32, false, [](int, int) { return 0x00406080u; }));
  ASSERT_TRUE(LoadBmpStream(bmp, s));
  EXPECT_EQ(bmp.Pixel(2, 2), 0xFF406080u);
}

TEST(OtherReadersTest, TiffInBothByteOrders) {
  for (bool big : {false, true}) {
    TBitmap32 bmp;
    TMemoryStream s = Stream(MakeTiff(11, 9, big, Opaque));
    ASSERT_TRUE(LoadTiffStream(bmp, s));
    EXPECT_TRUE(SamePixels(bmp, 11, 9, Opaque));
  }
  TBitmap32 bmp(2, 2);
  TMemoryStream junk = Stream("II*\0garbage");
  EXPECT_FALSE(LoadTiffStream(bmp, junk));
  EXPECT_EQ(bmp.Width(), 2);
}

// ---- PSD ----

TEST(PsdReaderTest, RawAndPackBitsWithAlpha) {
  for (int compression : {0, 1}) {
    for (int channels : {3, 4, 5}) {
      TBitmap32 bmp;
      TMemoryStream s = Stream(MakePsd(14, 6, channels, compression, Pattern));
      ASSERT_TRUE(LoadPsdStream(bmp, s)) << compression << channels;
      EXPECT_TRUE(SamePixels(bmp, 14, 6, channels >= 4 ? TColorFn(Pattern) : TColorFn(Opaque)));
    }
  }
}

TEST(PsdReaderTest, RefusedVariantsLeaveThePicture) {
  // The ZIP case has raw rows under compression code 2, so the code alone must cause the refusal.
  // Likewise the 16-bit case changes the depth field while its samples stay one byte long.
  const std::string good = MakePsd(8, 4, 3, 0, Opaque);
  struct {
    std::string name, bytes;
  } cases[] = {
      {"16-bit", MakePsd(8, 4, 3, 0, Opaque, 16)},
      {"CMYK", MakePsd(8, 4, 4, 0, Opaque, 8, 4)},
      {"ZIP", MakePsd(8, 4, 3, 2, Opaque)},
      {"truncated", good.substr(0, good.size() - 5)},
      {"short", good.substr(0, 20)},
      {"bad magic", "8BPX" + good.substr(4)},
  };
  for (const auto& c : cases) {
    TBitmap32 bmp(2, 2);
    TMemoryStream s = Stream(c.bytes);
    EXPECT_FALSE(LoadPsdStream(bmp, s)) << c.name;
    EXPECT_EQ(bmp.Width(), 2) << c.name;
  }
}

TEST(PsdReaderTest, UnpackBits) {
  // A header from 0 to 127 copies that many bytes plus one; a negative n repeats the next byte 1 -
  // n times, so FE gives three; 80 does nothing. In the third case 01 copies ab and FF doubles c.
  // Output must end at the row width whatever the header asks for, and short input leaves zeros.
  struct {
    std::string packed;
    size_t width;
    std::string expected;
  } cases[] = {
      {std::string("\x02" "abc", 4), 3, "abc"},
      {std::string("\xFE" "z", 2), 3, "zzz"},
      {std::string("\x80\x01" "ab\xFF" "c", 6), 4, "abcc"},
      {std::string("\x05" "abcdef", 7), 3, "abc"},   // bytes beyond the row discarded
      {std::string("\x05" "ab", 3), 4, std::string("ab\0\0", 4)},  // short input
  };
  for (const auto& c : cases) {
    std::string out(c.width, '\0');
    UnpackBits(reinterpret_cast<const uint8_t*>(c.packed.data()), c.packed.size(), reinterpret_cast<uint8_t*>(out.data()),
               c.width);
    EXPECT_EQ(out, c.expected);
  }
}

// ---- DR raw files ----

TEST(RawPictureTest, WriteReadAndRefusals) {
  TBitmap32 b32(9, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) b32.Pixel(x, y) = Pattern(x, y);
  TBitmap32 b24 = b32;
  b24.SetPixelFormat(pf24bit);
  TMemoryStream s32, s24;
  ASSERT_TRUE(WriteRawStream(b32, s32));
  ASSERT_TRUE(WriteRawStream(b24, s24));
  EXPECT_EQ(s32.Bytes(), s24.Bytes());
  EXPECT_EQ(s32.Size(), 9 * 5 * 3 + 32);
  // After DR, 1, 1 come the header size 32 in four bytes, width 9 and height 5 in two bytes each,
  // then 24 bits a pixel, low bytes first.
  EXPECT_EQ(s32.AsString().substr(0, 13), std::string("DR\x01\x01\x20\0\0\0\x09\0\x05\0\x18", 13));
  TBitmap32 back;
  s32.Seek(0, soBeginning);
  ASSERT_TRUE(LoadRawStream(back, s32));
  EXPECT_TRUE(SamePixels(back, 9, 5, Opaque));

  std::string bad = s24.AsString();
  // Byte 4 is the low byte of the header size; 33 instead of 32 is refused.
  bad[4] = 33;
  TMemoryStream badStream = Stream(bad);
  EXPECT_FALSE(LoadRawStream(back, badStream));
  TMemoryStream cut = Stream(s24.AsString().substr(0, 60));
  EXPECT_FALSE(LoadRawStream(back, cut));
  TMemoryStream none;
  // The width field has 16 bits, so 70000 cannot be stored, and the writer refuses instead of
  // cutting it.
  EXPECT_FALSE(WriteRawStream(TBitmap32(70000, 1), none));

  testsupport::TempDir dir;
  EXPECT_TRUE(SaveRawFile(b32, (dir / "a.raw").string()));
  EXPECT_FALSE(SaveRawFile(b32, (dir / "missing" / "a.raw").string()));
  EXPECT_TRUE(LoadRawFile(back, (dir / "a.raw").string()));
}

// ---- WebP and HEIF ----

std::string EncodeWebP(int w, int h, bool lossless, const TColorFn& color) {
  // libwebp wants the bytes as R, G, B, A, while the colour functions give AARRGGBB. Lossless
  // encoding may change colours under alpha 0; Pattern's lowest alpha is 0x20, so its pixels come
  // back exactly.
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = color(x, y);
      uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c), p[3] = uint8_t(c >> 24);
    }
  uint8_t* out = nullptr;
  const size_t n = lossless ? WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &out)
                            : WebPEncodeRGBA(rgba.data(), w, h, w * 4, 90, &out);
  std::string bytes(reinterpret_cast<char*>(out), n);
  WebPFree(out);
  return bytes;
}

// Libwebp's one-call decode, row for row.
bool SameAsLibwebp(const TBitmap32& bmp, const std::string& file) {
  int w = 0, h = 0;
  uint8_t* pixels = WebPDecodeBGRA(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &w, &h);
  // pixels is null when libwebp cannot decode, which makes the result false before a row is read;
  // WebPFree accepts null.
  bool same = pixels && bmp.Width() == w && bmp.Height() == h;
  for (int y = 0; same && y < h; ++y)
    same = std::memcmp(bmp.ScanLine(y), pixels + size_t(y) * w * 4, size_t(w) * 4) == 0;
  WebPFree(pixels);
  return same;
}

TEST(WebPDecoderTest, DecodesAndReadsHeaderSizes) {
  struct {
    bool lossless;
    TColorFn color;
    int tol;
    // The chunk name at byte 12 shows which format libwebp chose: VP8L for lossless, VP8 for lossy
    // without alpha, VP8X once a lossy picture has alpha. The lossy cases use flat colours and a
    // tolerance of 6 to allow for rounding.
    const char* chunk;
  } cases[] = {{true, Pattern, 0, "VP8L"},
               {false, [](int, int) { return 0xFF3060A0u; }, 6, "VP8 "},
               {false, [](int, int) { return 0x803060A0u; }, 6, "VP8X"}};
  for (const auto& c : cases) {
    const std::string file = EncodeWebP(48, 30, c.lossless, c.color);
    EXPECT_EQ(file.substr(12, 4), c.chunk);
    TBitmap32 bmp;
    TMemoryStream s = Stream(file);
    ASSERT_TRUE(DecodeWebP(bmp, s)) << c.chunk;
    EXPECT_TRUE(SamePixels(bmp, 48, 30, c.color, c.tol)) << c.chunk;
    EXPECT_TRUE(SameAsLibwebp(bmp, file)) << c.chunk;
    TMemoryStream h = Stream(file);
    TPoint size;
    ASSERT_TRUE(GetWebPStreamSize(h, size)) << c.chunk;
    EXPECT_EQ(size, (TPoint{48, 30}));
    // A RIFF size that does not match the stream gives no size.
    TMemoryStream longer = Stream(file + "xx");
    // The RIFF header holds the length, so two extra bytes make it disagree. A failure also resets
    // size to 0, 0 instead of leaving the earlier 48, 30.
    EXPECT_FALSE(GetWebPStreamSize(longer, size));
    EXPECT_EQ(size, (TPoint{0, 0}));
  }
  TBitmap32 bmp(2, 2);
  const std::string lossy = EncodeWebP(48, 30, false, Opaque);
  TMemoryStream corrupt = Stream(lossy.substr(0, 40));
  EXPECT_FALSE(DecodeWebP(bmp, corrupt));
  EXPECT_EQ(bmp.Width(), 2);
}

TEST(WebPDecoderTest, PhotoLikePicturesDecodeAsLibwebpDoes) {
  // The odd sides, 333 and 211, leave half-covered chroma samples at the right and lower edges.
  // Since lossy output differs from the source, the yardstick is libwebp's own decode.
  const auto photo = [](int x, int y) {
    return uint32_t((x * 7 + y * 3) & 0xFF) | uint32_t((x * y) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF) << 16 |
           uint32_t(0xFF - (y & 0x7F)) << 24;
  };
  const auto opaque = [&](int x, int y) { return photo(x, y) | 0xFF000000u; };
  for (const std::string& file :
       {EncodeWebP(333, 211, false, opaque), EncodeWebP(333, 211, false, photo), EncodeWebP(333, 211, true, photo)}) {
    TBitmap32 bmp;
    TMemoryStream s = Stream(file);
    ASSERT_TRUE(DecodeWebP(bmp, s)) << file.substr(12, 4);
    EXPECT_TRUE(SameAsLibwebp(bmp, file)) << file.substr(12, 4);
  }
}

// heif_context_write hands the finished file data to this callback, with the output string as
// userdata; a code other than heif_error_Ok would make the writing fail.
heif_error HeifWrite(heif_context*, const void* data, size_t size, void* userdata) {
  static_cast<std::string*>(userdata)->append(static_cast<const char*>(data), size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

// HEIC made with libheif's HEVC encoder; empty when none is available.
std::string EncodeHeic(int w, int h, const TColorFn& color) {
  heif_context* ctx = heif_context_alloc();
  heif_encoder* enc = nullptr;
  std::string out;
  // Without an HEVC encoder out stays empty, and callers take that as the sign to skip their HEIC
  // case.
  if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &enc).code == heif_error_Ok) {
    heif_image* img = nullptr;
    heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &img);
    heif_image_add_plane(img, heif_channel_interleaved, w, h, 8);
    int stride = 0;
    uint8_t* p = heif_image_get_plane(img, heif_channel_interleaved, &stride);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t c = color(x, y);
        // Rows start stride bytes apart, which may be more than 4 * w.
        uint8_t* d = p + size_t(y) * stride + x * 4;
        d[0] = uint8_t(c >> 16), d[1] = uint8_t(c >> 8), d[2] = uint8_t(c), d[3] = uint8_t(c >> 24);
      }
    heif_encoder_set_lossy_quality(enc, 95);
    heif_image_handle* handle = nullptr;
    if (heif_context_encode_image(ctx, img, enc, nullptr, &handle).code == heif_error_Ok) {
      heif_writer writer{1, HeifWrite};
      heif_context_write(ctx, &writer, &out);
      heif_image_handle_release(handle);
    }
    heif_image_release(img);
    heif_encoder_release(enc);
  }
  heif_context_free(ctx);
  return out;
}

TEST(HeifDecoderTest, DecodesPrimaryImageAndSize) {
  // 66 pixels make a row of 264 bytes, no multiple of 16, so libheif may pad it, and a reader that
  // ignored the stride would then skew the picture.
  const std::string file = EncodeHeic(66, 40, [](int x, int) { return x < 33 ? 0xFFD02020u : 0xFF2020D0u; });
  if (file.empty()) GTEST_SKIP() << "no HEVC encoder in this libheif";
  TBitmap32 bmp;
  TMemoryStream s = Stream(file);
  ASSERT_TRUE(DecodeHeif(bmp, s));
  ASSERT_EQ(bmp.Width(), 66);  // odd-sized rows come out without skew
  ASSERT_EQ(bmp.Height(), 40);
  // The limits are wide because HEVC is lossy; they show that red and blue have not been swapped.
  EXPECT_GT(int(bmp.Pixel(5, 5) >> 16 & 0xFF), 150);  // red left
  EXPECT_LT(int(bmp.Pixel(5, 5) & 0xFF), 100);
  EXPECT_EQ(bmp.Pixel(60, 20) >> 24, 255u);
  EXPECT_GT(int(bmp.Pixel(60, 20) & 0xFF), 150);
  TMemoryStream h = Stream(file);
  TPoint size;
  ASSERT_TRUE(GetHeifStreamSize(h, size));
  EXPECT_EQ(size, (TPoint{66, 40}));
  // Pixel for pixel libheif's RGBA.
  heif_context* ctx = heif_context_alloc();
  heif_image_handle* handle = nullptr;
  heif_image* img = nullptr;
  // libheif goes on using file's memory here, so file has to outlive ctx.
  ASSERT_EQ(heif_context_read_from_memory_without_copy(ctx, file.data(), file.size(), nullptr).code, heif_error_Ok);
  ASSERT_EQ(heif_context_get_primary_image_handle(ctx, &handle).code, heif_error_Ok);
  ASSERT_EQ(heif_decode_image(handle, &img, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code,
            heif_error_Ok);
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(img, heif_channel_interleaved, &stride);
  int differ = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 66; ++x) {
      const uint8_t* p = plane + size_t(y) * stride + x * 4;
      differ += bmp.Pixel(x, y) != (uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  EXPECT_EQ(differ, 0);
  heif_image_release(img);
  heif_image_handle_release(handle);
  heif_context_free(ctx);
  TBitmap32 keep(2, 2);
  TMemoryStream bad = Stream(file.substr(0, file.size() / 2));
  EXPECT_FALSE(DecodeHeif(keep, bad));
  EXPECT_EQ(keep.Width(), 2);
}

// ---- Document preview ----

TEST(QfdPreviewTest, ThirtyTwoBitPreviewOrDocError) {
  TBitmap32 bmp;
  TMemoryStream good = Stream(MakeQfd(10, 6, MakeBmp(10, 6, 32, false, Pattern)));
  ASSERT_TRUE(LoadQfdPreview(bmp, good));
  // The preview's fourth bytes are not used as alpha: Pattern goes in, Opaque comes out.
  EXPECT_TRUE(SamePixels(bmp, 10, 6, Opaque));

  const std::string bad24 = MakeQfd(10, 6, MakeBmp(10, 6, 24, false, Pattern));
  std::string badMagic = MakeQfd(10, 6, MakeBmp(10, 6, 32, false, Pattern));
  badMagic[3] = 'z';
  std::string hugeOffset = MakeQfd(10, 6, MakeBmp(10, 6, 32, false, Pattern));
  // Sets the length of the first block to 0x7FFFFFFF, so that the next block would lie far past
  // the end.
  hugeOffset[4] = hugeOffset[5] = hugeOffset[6] = '\xFF';
  hugeOffset[7] = '\x7F';
  for (const std::string& bytes : {bad24, badMagic, hugeOffset, std::string("QFDa")}) {
    // This reader draws on the caller's bitmap when it fails, so the canvas has room for text and
    // is white at first.
    TBitmap32 canvas(120, 40);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 120; ++x) canvas.Pixel(x, y) = 0xFFFFFFFF;
    TMemoryStream s = Stream(bytes);
    EXPECT_FALSE(LoadQfdPreview(canvas, s));
    int red = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 120; ++x) red += (canvas.Pixel(x, y) & 0xFFFF) < 0xC0C0;
    // Counted are pixels whose green and blue, read as one 16-bit number, fall below C0C0: white
    // gives FFFF and is left out, pure red gives 0.
    EXPECT_GT(red, 5);  // "Doc Error" is drawn
  }
}

// ---- Loading by content and sizes from headers ----

struct TKindCase {
  const char* name;
  std::string bytes;
  int w, h;
};

// Pictures of the supported kinds with their true sides. HEIC joins only when libheif can encode
// it, so the list may be one shorter.
std::vector<TKindCase> AllKinds() {
  std::vector<TKindCase> kinds = {
      {"a.jpg", jpegfixture::EncodeGradientJpeg(40, 24), 40, 24},
      {"a.png", MakePng(12, 6, 6, 8, Pattern), 12, 6},
      {"a.gif", MakeGif(320, 200, [](int x, int) { return uint8_t(x); }), 320, 200},
      {"a.bmp", MakeBmp(13, 7, 24, false, Opaque), 13, 7},
      {"top.bmp", MakeBmp(13, 7, 32, true, Pattern), 13, 7},
      {"le.tif", MakeTiff(11, 9, false, Opaque), 11, 9},
      {"be.tif", MakeTiff(11, 9, true, Opaque), 11, 9},
      {"a.psd", MakePsd(14, 6, 4, 1, Pattern), 14, 6},
      {"a.webp", EncodeWebP(48, 30, false, Pattern), 48, 30},
      {"b.webp", EncodeWebP(48, 30, true, Pattern), 48, 30},
      {"a.qfd", MakeQfd(10, 6, MakeBmp(10, 6, 32, false, Pattern)), 10, 6},
  };
  TBitmap32 raw(9, 5);
  TMemoryStream rawBytes;
  WriteRawStream(raw, rawBytes);
  kinds.push_back({"a.raw", rawBytes.AsString(), 9, 5});
  const std::string heic = EncodeHeic(64, 40, Opaque);
  if (!heic.empty()) kinds.push_back({"a.heic", heic, 64, 40});
  return kinds;
}

TEST(PictureReaderTest, EveryKindLoadsAndReportsItsSize) {
  testsupport::TempDir dir;
  for (const auto& k : AllKinds()) {
    const auto path = (dir / k.name).string();
    testsupport::WriteFileBytes(path, k.bytes);
    TPoint size;
    EXPECT_TRUE(GetImageFileSize(path, size)) << k.name;
    EXPECT_EQ(size, (TPoint{k.w, k.h})) << k.name;
    TBitmap32 bmp;
    ASSERT_TRUE(LoadImageFile(path, bmp, 0)) << k.name;
    EXPECT_EQ(bmp.Width(), k.w) << k.name;
    EXPECT_EQ(bmp.Height(), k.h) << k.name;
    EXPECT_EQ(bmp.PixelFormat(), pf32bit) << k.name;
    TBitmap32 small;
    // The last argument sets the longer side, and 0 asks for full size. The smallest longer side
    // in the list is 9, so reaching 8 means that the picture was really reduced.
    ASSERT_TRUE(LoadImageFile(path, small, 8)) << k.name;
    EXPECT_EQ(std::max(small.Width(), small.Height()), 8) << k.name;
  }
}

TEST(PictureReaderTest, FailuresAndUnknownKinds) {
  testsupport::TempDir dir;
  const auto text = (dir / "a.txt").string(), tiff = (dir / "bad.tif").string();
  testsupport::WriteFileBytes(text, "hello world");
  testsupport::WriteFileBytes(tiff, "II*\0broken tiff");
  TBitmap32 bmp(3, 3);
  EXPECT_FALSE(LoadImageFile(text, bmp, 0));
  EXPECT_FALSE(LoadImageFile(tiff, bmp, 0));
  EXPECT_FALSE(LoadImageFile((dir / "missing.png").string(), bmp, 0));
  TPoint size{7, 7};
  EXPECT_FALSE(GetImageFileSize(text, size));
  EXPECT_EQ(size, (TPoint{0, 0}));
  EXPECT_FALSE(GetImageFileSize((dir / "missing.jpg").string(), size));

  // Absurd header sizes are refused before anything is allocated.
  const auto huge = (dir / "huge.png").string();
  std::string png = MakePng(4, 4, 2, 8, Opaque);
  // Width and height follow the 8-byte signature, the length and the type IHDR, so they start at
  // 16; both become 0x10000 = 65536.
  png.replace(16, 8, std::string("\x00\x01\x00\x00\x00\x01\x00\x00", 8));
  testsupport::WriteFileBytes(huge, png);
  EXPECT_FALSE(GetImageFileSize(huge, size));
  EXPECT_FALSE(LoadImageFile(huge, bmp, 0));
}

TEST(PictureReaderTest, GifSizeSkipsExtensionsHoldingCommas) {
  testsupport::TempDir dir;
  const auto path = (dir / "c.gif").string();
  testsupport::WriteFileBytes(path, MakeGif(320, 200, [](int, int) { return uint8_t(3); }));
  TPoint size;
  // MakeGif puts a comment full of commas ahead of the image; taking one of them for the image's
  // start would turn comment text into a size.
  ASSERT_TRUE(GetGifFileSize(path, size));
  EXPECT_EQ(size, (TPoint{320, 200}));
}

}  // namespace

TEST(PngReaderTest, OverLongChunksAreRefusedBeforeTheyAreRead) {
  // A text chunk declaring 2 GB behind a valid zTXt, and a real 9 MB one.
  const std::string declared = std::string("\x7F\xFF\xFF\xF0tEXt", 8) + "key";
  const std::string real = PngChunk("tEXt", "key" + std::string(1, '\0') + std::string(9 << 20, 'x'));
  for (const std::string& extra : {declared, real}) {
    TBitmap32 bmp(3, 3);
    // The stream is filled before the first measurement, so the growth counted is the reader's own
    // memory and not that of the 9 MB file.
    TMemoryStream s = Stream(MakePng(1, 1, 2, 8, Pattern, {ZtxtChunk("k", "v"), extra}));
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_EQ(LoadPngEx(bmp, s, nullptr, nullptr), 0);
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 50 * 1024);  // kilobytes
    EXPECT_EQ(bmp.Width(), 3);
  }
}

namespace {

std::string LE16s(uint16_t v) { return {char(v), char(v >> 8)}; }
std::string LE32s(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// 4 x 2 at 24 bits: an OS/2 header (12 bytes, 16-bit sides) or a 40-byte
// header with the given compression.
std::string SmallBmp(bool os2, uint32_t compression) {
  const std::string pixels(2 * 12, '\x40');
  const std::string info = os2 ? LE32s(12) + LE16s(4) + LE16s(2) + LE16s(1) + LE16s(24)
                               : LE32s(40) + LE32s(4) + LE32s(2) + LE16s(1) + LE16s(24) + LE32s(compression) +
                                     LE32s(0) + LE32s(0) + LE32s(0) + LE32s(0) + LE32s(0);
  const uint32_t offset = 14 + uint32_t(info.size());
  return "BM" + LE32s(offset + uint32_t(pixels.size())) + LE32s(0) + LE32s(offset) + info + pixels;
}

// The baseline frame header's byte at offset (0 precision, 1-2 height, 3-4 width) set to value.
std::string PatchFrame(std::string jpeg, size_t offset, uint8_t value) {
  // Finds the first FF C0, so the JPEG must be baseline and has to be patched before an EXIF block
  // is put in front. The 4 added below skips the marker and the length; the precision sits right
  // behind them.
  const size_t sof = jpeg.find("\xFF\xC0");
  jpeg[sof + 4 + offset] = static_cast<char>(value);
  return jpeg;
}

// Offsets 3 and 4 are the two bytes of the width, both set to 0. Tags 256 and 257 then offer huge
// sides, which must not stand in for the frame's.
std::string ZeroWidthWithExifSides(const std::string& jpeg) {
  jpegfixture::TExifWriter exif;
  exif.Long(jpegfixture::TExifWriter::dIfd0, 256, 1751672936);
  exif.Long(jpegfixture::TExifWriter::dIfd0, 257, 671088832);
  return jpegfixture::InsertAfterSoi(PatchFrame(PatchFrame(jpeg, 3, 0), 4, 0), {exif.App1()});
}

}  // namespace

// A size reported for a picture that then fails to load, or the reverse, would mislead callers, so
// both calls must agree in each case and, on success, give the same sides.
TEST(PictureReaderTest, SizeAndDecodeGiveOneAnswer) {
  using jpegfixture::EncodeJpeg;
  const auto grey = [](int x, int y, int) { return uint8_t(x * 8 + y); };
  struct {
    const char* what;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"arithmetic-coded JPEG", EncodeJpeg(16, 8, 3, grey, 90, true), true},
      {"12-bit JPEG", PatchFrame(EncodeJpeg(16, 8, 3, grey), 0, 12), false},
      {"JPEG frame of width 0, huge EXIF sides", ZeroWidthWithExifSides(EncodeJpeg(16, 8, 3, grey)), false},
      {"OS/2 BMP", SmallBmp(true, 0), true},
      {"RLE BMP", SmallBmp(false, 1), false},
      {"plain BMP", SmallBmp(false, 0), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream a = Stream(c.bytes), b = Stream(c.bytes);
    TPoint size;
    TBitmap32 bmp;
    EXPECT_EQ(GetImageStreamSize(a, size), c.ok);
    EXPECT_EQ(LoadImageStream(b, bmp, 0), c.ok);
    if (c.ok) EXPECT_EQ(size, (TPoint{bmp.Width(), bmp.Height()}));
  }
}

namespace {

// Peak resident size in MB (the high-water mark only grows).
long PeakMb() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_maxrss / 1024;
}

// Peak virtual size in MB: what was reserved, touched or not.
long PeakVirtualMb() {
  std::ifstream status("/proc/self/status");
  // The line has the name, blanks and a number in kB; stol skips the blanks. Without such a line
  // the result is 0.
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmPeak:")) return std::stol(line.substr(7)) / 1024;
  return 0;
}

// Goes through a pipe as raw bytes, so it must hold plain values. The defaults stand when the
// child delivers nothing, and Ok false then fails the test.
struct TGrowth {
  bool Ok = false;
  long ResidentMb = -1, VirtualMb = -1;
};

// Runs work in a forked child and gives its result and how far the peaks
// rose meanwhile.
template <class TWork>
TGrowth GrowthInChild(TWork work) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    TGrowth g;
    // Both marks are taken in the child, before work runs, so what the parent used earlier does
    // not count as growth.
    const long resident = PeakMb(), reserved = PeakVirtualMb();
    g.Ok = work();
    g.ResidentMb = PeakMb() - resident;
    g.VirtualMb = PeakVirtualMb() - reserved;
    (void)!write(fds[1], &g, sizeof g);
    // _exit leaves without running exit handlers or flushing buffers copied from the parent, which
    // could otherwise print test output twice.
    _exit(0);
  }
  // As long as the parent held the write end, read would wait forever for a child that died
  // without writing.
  close(fds[1]);
  TGrowth g;
  if (read(fds[0], &g, sizeof g) != sizeof g) g = {};
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return g;
}

// A row is the filter byte 0 and w equal grey bytes, which deflate at level 9 shrinks about as far
// as it can.
std::string UniformPngLevel9(int w, int h) {
  std::string raw;
  for (int y = 0; y < h; ++y) raw += std::string(1, '\0') + std::string(size_t(w), '\xF0');
  uLongf n = compressBound(raw.size());
  std::string z(n, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9);
  z.resize(n);
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         forged::Chunk("IHDR", forged::BE32(w) + forged::BE32(h) + std::string("\x08\x00\x00\x00\x00", 5)) +
         forged::Chunk("IDAT", z) + forged::Chunk("IEND", "");
}

// AddressSanitizer writes the shadow of every allocation, an eighth of its
// size, so a reservation that is never touched still costs that much there.
double AsanShadowMb(double reservedMb) {
#if defined(__SANITIZE_ADDRESS__)
  return reservedMb / 8;
#else
  (void)reservedMb;
  return 0;
#endif
}

}  // namespace

TEST(PictureReaderTest, ForgedSizesAreRefusedBeforeThePictureIsMade) {
  const std::string jpeg = jpegfixture::EncodeJpeg(16, 16, 3, [](int x, int y, int c) { return uint8_t(x + y + c); });
  // sizeRead splits the cases: false where the header exceeds a limit, true where the sides are
  // acceptable and loading has to notice that so few bytes cannot hold so large a picture. The
  // side limit depends on the kind: a PNG 30001 wide is refused, while a JPEG 60000 wide still
  // gives its size.
  struct {
    const char* what;
    std::string bytes;
    bool sizeRead;  // the header alone is within the limits
  } cases[] = {
      {"PNG 24000 x 24000", forged::Png(24000, 24000), false},
      {"PNG 30001 x 10", forged::Png(30001, 10), false},
      {"grey PNG 16000 x 16000", forged::Png(16000, 16000, 0), true},
      {"JPEG 24000 x 24000", forged::PatchJpegSides(jpeg, 24000, 24000), false},
      {"JPEG 11000 x 11000", forged::PatchJpegSides(jpeg, 11000, 11000), true},
      {"JPEG 60000 x 4000", forged::PatchJpegSides(jpeg, 60000, 4000), true},
      {"GIF 30000 x 8000", forged::Gif(30000, 8000), true},
      {"TIFF 16000 x 16000", forged::Tiff(16000, 16000, 1), true},
      {"deflated TIFF 16000 x 16000", forged::Tiff(16000, 16000, 8), true},
      {"PSD 16000 x 16000", forged::Psd(16000, 16000), true},
      {"lossy WebP 16383 x 16383", forged::WebPLossy(16383, 16383), true},
      {"extended WebP 16383 x 16383", forged::WebPExtended(16383, 16383), true},
      {"lossless WebP 16383 x 16383", forged::WebPLossless(16383, 16383), true},
      {"HEIF grid 16000 x 16000 of a 64 x 64 tile", forged::HeifGrid(16000, 16000), true},
      {"HEIF grid 16000 x 16000 of as large a tile", forged::HeifGrid(16000, 16000, 16000), true},
      {"HEVC HEIF 16000 x 16000", forged::HeifHevc(16000, 16000), true},
      {"HEVC HEIF whose parameter sets say 8000 x 8000 behind a 64 x 64 ispe", forged::HeifHevc(8000, 8000, 64), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_LT(c.bytes.size(), 1000u);
    TMemoryStream a = Stream(c.bytes), b = Stream(c.bytes), t = Stream(c.bytes);
    TPoint size;
    EXPECT_EQ(GetImageStreamSize(a, size), c.sizeRead);
    // Each in a child process of its own, since peaks only rise.
    const TGrowth grown = GrowthInChild([&] {
      TBitmap32 bmp, thumb;
      // Full size and thumbnail must both be refused; a load that succeeds makes Ok false.
      return !LoadImageStream(b, bmp, 0) && !LoadImageStream(t, thumb, 145);
    });
    EXPECT_TRUE(grown.Ok);
    // At four bytes a pixel a 16000 x 16000 picture takes over 900 MB, so 50 leaves room for the
    // codecs' own work without letting such a picture through.
    EXPECT_LT(grown.ResidentMb, 50 + AsanShadowMb(grown.VirtualMb));
    // Nothing of the declared size is even reserved, except by libwebp for
    // a lossless picture (which a few bytes can really hold), whose memory
    // is committed only as rows are decoded.
    if (!std::string(c.what).starts_with("lossless")) {
      EXPECT_LT(grown.VirtualMb, 100);
    }
  }
}

// The counterpart of the forged sizes: weighing the data against the sides must not refuse real
// files that compress extremely well. A change to those thresholds has to satisfy both tests.
TEST(PictureReaderTest, PicturesTheirDataCanHoldStillLoad) {
  // Uniform pictures compress about as far as their codecs go.
  const auto flat = [](int, int, int) { return uint8_t(200); };
  struct {
    const char* what;
    std::string bytes;
    int w, h;
  } cases[] = {
      {"uniform PNG at zlib level 9", UniformPngLevel9(4000, 3000), 4000, 3000},
      {"uniform JPEG", jpegfixture::EncodeJpeg(3000, 2000, 3, flat, 50), 3000, 2000},
      {"uniform grey JPEG", jpegfixture::EncodeJpeg(3000, 2000, 1, flat, 50), 3000, 2000},
      {"uniform GIF", MakeGif(1500, 1000, [](int, int) { return uint8_t(7); }), 1500, 1000},
      {"uniform lossy WebP", EncodeWebP(3000, 2000, false, [](int, int) { return 0xFF8090A0u; }), 3000, 2000},
      {"uniform lossy WebP with alpha", EncodeWebP(3000, 2000, false, [](int, int) { return 0x808090A0u; }), 3000,
       2000},
      {"uniform lossless WebP", EncodeWebP(6000, 4000, true, [](int, int) { return 0xFF8090A0u; }), 6000, 4000},
      {"uniform HEIC", EncodeHeic(2048, 1536, [](int, int) { return 0xFF8090A0u; }), 2048, 1536},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.bytes.empty()) continue;  // no HEVC encoder in this libheif
    TMemoryStream s = Stream(c.bytes);
    TBitmap32 bmp;
    ASSERT_TRUE(LoadImageStream(s, bmp, 0));
    EXPECT_EQ(bmp.Width(), c.w);
    EXPECT_EQ(bmp.Height(), c.h);
  }
}
