/*
 * Exercises picture input and output end to end: taking streams and files into a store, telling
 * formats apart by their first bytes, saving a bitmap in several formats, and filling small
 * bitmaps. The store test is one long sequence in which a failed add also uses up an id, so the
 * ids expected later depend on the calls before them. The save test writes into a temporary folder
 * and inspects the files it finds there. Lossy JPEG alpha is compared within a tolerance, PNG and
 * BMP pixels exactly.
 */
#include "document/picture_io.h"

#include "document/picture_store.h"
#include "imaging/bitmap32.h"
#include "imaging/bmp_reader.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_reader.h"
#include "imaging/png_reader.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::TempDir;

// Red grows by 4 per column and green by 4 per row, so a swapped or shifted pixel shows up; both
// wrap after 64 steps. Blue is fixed at 0x40.
TBitmap32 Pattern(int32_t w, int32_t h, uint8_t alpha) {
  TBitmap32 b(w, h, pf32bit);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      b.Pixel(x, y) = (uint32_t(alpha) << 24) | (uint32_t(x * 4 & 0xFF) << 16) | (uint32_t(y * 4 & 0xFF) << 8) | 0x40;
  return b;
}

TEST(PictureIo, StoreAddsStreamsByKind) {
  TObjFileDB store(nullptr);
  TBitmap32 bmp, mask;
  bool hasMask = true;
  TPxPiPWindows windows;
  // A JPEG is stored byte for byte.
  TMemoryStream jpeg;
  ASSERT_TRUE(EncodeJpeg(Pattern(40, 30, 255), jpeg, 90));
  const Bytes jpegBytes = jpeg.Bytes();
  // Encoding leaves the position behind the written data, so it is set back for AddStream to read
  // from the start.
  jpeg.SetPosition(0);
  EXPECT_EQ(store.AddStream(&jpeg, "a.jpg", bmp, mask, hasMask, windows), 1);
  EXPECT_FALSE(hasMask);
  EXPECT_EQ(bmp.Width(), 40);  // reduced decoding at start spares a picture this small
  EXPECT_EQ(store.Item(1)->Frame, jpegBytes);
  EXPECT_EQ(store.Item(1)->Kind, fmtJpg);

  // A PNG with alpha becomes a four-channel JPEG that decodes with its alpha.
  TMemoryStream png(PngFileBytes(Pattern(24, 16, 100)));
  EXPECT_EQ(store.AddStream(&png, "b.png", bmp, mask, hasMask, windows), 2);
  std::unique_ptr<TBitmap32> out, outMask;
  bool maskOk = false;
  std::string name;
  ASSERT_TRUE(store.GetBitmap(2, name, out, outMask, PxDefEfts, maskOk));
  EXPECT_EQ(out->Width(), 24);
  EXPECT_NEAR(int(out->Pixel(5, 5) >> 24), 100, 6);
  // Kind still records the source format, although the stored block is now a JPEG.
  EXPECT_EQ(store.Item(2)->Kind, fmtPNG);

  // Formats the store cannot keep, and no stream: -1, the id used up.
  TMemoryStream tiff(std::string("II*\0garbage-garbage", 19));
  bmp = Pattern(3, 3, 255);
  EXPECT_EQ(store.AddStream(&tiff, "c.tif", bmp, mask, hasMask, windows), -1);
  EXPECT_EQ(bmp.Width(), 3);  // the caller's picture is not taken for it
  EXPECT_EQ(store.AddStream(nullptr, "d", bmp, mask, hasMask, windows), -1);
  // Two pictures were kept and two calls failed, giving counter 4. The missing file below takes id
  // 5, which is why the real file gets 6.
  EXPECT_EQ(store.Counter(), 4);
  int32_t count = 0, bytes = 0;
  store.GetTotals(count, bytes);
  EXPECT_EQ(count, 2);

  TempDir dir;
  EXPECT_EQ(store.AddFile((dir / "missing.jpg").string(), bmp, mask, hasMask, windows), -1);
  const auto file = dir / "photo.jpg";
  testsupport::WriteFileBytes(file, std::string(jpegBytes.begin(), jpegBytes.end()));
  const int32_t id = store.AddFile(file.string(), bmp, mask, hasMask, windows);
  EXPECT_EQ(id, 6);
  ASSERT_TRUE(store.GetName(id, name));
  EXPECT_EQ(name, file.string());

  // SetMask: a JPEG photo then takes the mask's grey as its alpha.
  TBitmap32 grey(40, 30, pf8bit);
  // The grey palette makes index 60 mean grey 60, the value expected in the alpha later.
  grey.SetGreyPalette();
  for (int32_t y = 0; y < 30; ++y) std::memset(grey.ScanLine(y), 60, 40);
  ASSERT_TRUE(store.SetMask(1, grey));
  EXPECT_FALSE(store.SetMask(77, grey));
  ASSERT_TRUE(store.GetBitmap(1, name, out, outMask, PxDefEfts, maskOk));
  // The mask has been merged into the alpha, so none is handed back separately.
  EXPECT_FALSE(maskOk);
  EXPECT_NEAR(int(out->Pixel(20, 15) >> 24), 60, 4);
}

TEST(PictureIo, SniffingByTheFirstBytes) {
  // Two bytes of "BM" are not enough to be taken for a bitmap, while four bytes with the same
  // start are.
  struct Case {
    std::string bytes;
    TFormat kind;
  } cases[] = {
      {"BM\x01\x02", fmtBmp}, {"\xFF\xD8\xFF\xE0", fmtJpg}, {"\x89PNG", fmtPNG},
      {"GIF8", fmtGIF},       {"II*\0", fmtEtc},            {"BM", fmtEtc},
  };
  for (const auto& c : cases) {
    TMemoryStream s(c.bytes);
    s.SetPosition(0);
    EXPECT_EQ(SniffPictureStream(s), c.kind) << c.bytes.size();
    // Sniffing must put the position back, so that the same stream can then be decoded from its
    // start.
    EXPECT_EQ(s.Position(), 0);
  }
}

TEST(PictureIo, SaveBitmapAsWritesEachFormat) {
  TempDir dir;
  const TBitmap32 wide = Pattern(1000, 20, 255);
  const std::string spread = (dir / "page.jpg").string();
  ASSERT_TRUE(SaveBitmapAs(&wide, fmtJpgP, spread, 0, 80));
  TPoint size;
  ASSERT_TRUE(GetJpegFileSize((dir / "pagea.jpg").string(), size));
  EXPECT_EQ(size.X, 500);
  ASSERT_TRUE(GetJpegFileSize((dir / "pageb.jpg").string(), size));
  EXPECT_EQ(size.X, 500);
  // Must come before the single-page save below, which writes to this very path.
  EXPECT_FALSE(std::filesystem::exists(spread));
  // Odd widths squeeze the right half; SinglePage 1 writes one file.
  const TBitmap32 odd = Pattern(1001, 20, 255);
  ASSERT_TRUE(SaveBitmapAs(&odd, fmtJpgP, (dir / "odd.jpeg").string(), 0, 80));
  ASSERT_TRUE(GetJpegFileSize((dir / "oddb.jpeg").string(), size));
  EXPECT_EQ(size.X, 500);
  ASSERT_TRUE(SaveBitmapAs(&wide, fmtJpgP, spread, 1, 80));
  ASSERT_TRUE(GetJpegFileSize(spread, size));
  EXPECT_EQ(size.X, 1000);

  const TBitmap32 pic = Pattern(7, 5, 77);
  ASSERT_TRUE(SaveBitmapAs(&pic, fmtPNG, (dir / "p.png").string(), 0, 0));
  TBitmap32 back;
  TMemoryStream pngFile;
  pngFile.LoadFromFile((dir / "p.png").string());
  TPngImage png;
  ASSERT_TRUE(ReadPngImage(pngFile, png));
  PngToBitmap32(back, png);
  // Alpha 77 has to survive along with the colours, so the whole 32-bit value is compared.
  EXPECT_EQ(back.Pixel(3, 2), pic.Pixel(3, 2));

  ASSERT_TRUE(SaveBitmapAs(&pic, fmtBmp, (dir / "p.bmp").string(), 0, 0));
  TBitmap32 bmp;
  ASSERT_TRUE(LoadBmpFile(bmp, (dir / "p.bmp").string()));
  EXPECT_EQ(bmp.Pixel(6, 4), pic.Pixel(6, 4));

  ASSERT_TRUE(SaveBitmapAs(&pic, fmtPSD, (dir / "p.psd").string(), 0, 0));
  const std::string psd = testsupport::ReadFileBytes(dir / "p.psd");
  // The 40 bytes are a 26-byte header, three empty sections of 4 bytes each for their lengths, and
  // 2 bytes for the compression. Four uncompressed planes of 7 * 5 bytes follow.
  ASSERT_EQ(psd.size(), 40u + 4 * 7 * 5);
  EXPECT_EQ(psd.substr(0, 4), "8BPS");
  // Numbers are big-endian and height comes before width: version 1, six reserved bytes, 4
  // channels, 5 rows, 7 columns, 8 bits, mode 3 for RGB.
  const uint8_t head[] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 7, 0, 8, 0, 3};
  EXPECT_EQ(std::memcmp(psd.data() + 4, head, sizeof head), 0);
  // Planes R, G, B, A; pixel (1, 0) is the second byte of each.
  const uint32_t p = pic.Pixel(1, 0);
  EXPECT_EQ(uint8_t(psd[40 + 1]), (p >> 16) & 0xFF);
  EXPECT_EQ(uint8_t(psd[40 + 35 * 3 + 1]), 77);

  // A refused format must not leave an empty file behind.
  EXPECT_FALSE(SaveBitmapAs(&pic, fmtTif, (dir / "p.tif").string(), 0, 0));
  EXPECT_FALSE(std::filesystem::exists(dir / "p.tif"));
  EXPECT_FALSE(SaveBitmapAs(nullptr, fmtJpg, (dir / "n.jpg").string(), 0, 0));
  EXPECT_FALSE(SaveBitmapAs(&pic, fmtPNG, (dir / "nofolder" / "p.png").string(), 0, 0));

  // The letter goes before the extension, or at the end when there is none. In "x.y/page" the dot
  // belongs to the folder and must not be taken for an extension.
  struct Name {
    const char* in;
    const char* a;
  } names[] = {{"x/page.jpg", "x/pagea.jpg"}, {"x/page.jpeg", "x/pagea.jpeg"}, {"x.y/page", "x.y/pagea"},
               {"page", "pagea"}};
  for (const auto& n : names) EXPECT_EQ(SpreadHalfName(n.in, 'a'), n.a);
}

TEST(PictureIo, Fillers) {
  TBitmap32 corner;
  MakeShadowCorner(corner, 0);
  EXPECT_EQ(corner.Pixel(6, 6) & 0xFF, 60u);
  MakeShadowCorner(corner, 1);
  const uint32_t row0[7] = {7, 5, 4, 2, 1, 0, 0};
  for (int x = 0; x < 7; ++x) EXPECT_EQ(corner.Pixel(x, 0) & 0xFF, row0[x]) << x;
  MakeShadowCorner(corner, 2);
  EXPECT_EQ(corner.Pixel(0, 0) & 0xFF, 60u);

  TBitmap32 checker(10, 6, pf24bit);
  // The colour argument has red in its low byte, while pixels hold it in bits 16 to 23, so
  // 0x000000FF becomes 0xFFFF0000. A cell is coloured when x / 4 + y / 4 is even: (4, 4) gives 2
  // and is red, (9, 5) gives 3 and is white.
  BmpFillChecker(&checker, 4, 0x000000FF);  // red
  EXPECT_EQ(checker.PixelFormat(), pf32bit);
  EXPECT_EQ(checker.Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(checker.Pixel(4, 0), 0xFFFFFFFFu);
  EXPECT_EQ(checker.Pixel(4, 4), 0xFFFF0000u);
  EXPECT_EQ(checker.Pixel(9, 5), 0xFFFFFFFFu);

  TBitmap32 pm(2, 1, pf32bit);
  pm.Pixel(0, 0) = 0x80FF4000u;
  pm.Pixel(1, 0) = 0x00FFFFFFu;
  BmpPremultiply(&pm, 1);
  EXPECT_EQ(pm.Pixel(0, 0), 0x80812101u);  // 255*128/255+1, round(64*128/255)+1, 0+1
  // With alpha 0 the colours scale to 0, and the added one leaves 1 in each channel.
  EXPECT_EQ(pm.Pixel(1, 0), 0x00010101u);
}

}  // namespace
