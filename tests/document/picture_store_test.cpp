#include "document/picture_store.h"

#include "imaging/bitmap32.h"
#include "imaging/jpeg_codec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Block(size_t n, uint8_t v) { return Bytes(n, v); }

std::vector<int32_t> Ids(TObjFileDB& store) {
  std::vector<int32_t> ids;
  int32_t id = -1;
  if (!store.First(id)) return ids;
  bool more = true;
  while (more) {
    more = store.Next(id);
    if (id != -1) ids.push_back(id);
  }
  return ids;
}

// Blocks sit in the process' block file on page-aligned extents; freeing
// one (a hole punched) must leave its neighbours whole, and the file's
// space comes back when the last copy of a block goes.
TEST(PictureStoreFile, BlocksKeepTheirBytesWhileNeighboursGo) {
  const int64_t before = PictureBlockFileBytes();
  std::vector<Bytes> bytes;
  for (size_t n : {1u, 4095u, 4096u, 4097u, 10000u, 300u}) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + n);
    bytes.push_back(std::move(b));
  }
  std::vector<TPictureBlock> blocks;
  for (const Bytes& b : bytes) blocks.emplace_back(b);
  for (const TPictureBlock& b : blocks) EXPECT_TRUE(b.InFile());
  EXPECT_GT(PictureBlockFileBytes(), before);
  TPictureBlock shared = blocks[3];
  for (size_t i : {1u, 3u, 4u}) blocks[i] = TPictureBlock();
  for (size_t i : {0u, 2u, 5u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(blocks[i].size(), bytes[i].size());
    EXPECT_EQ(blocks[i].Bytes(), bytes[i]);
  }
  EXPECT_EQ(shared.Bytes(), bytes[3]);  // a copy keeps the extent alive
  blocks.clear();
  shared = TPictureBlock();
  EXPECT_EQ(PictureBlockFileBytes(), before);
  // The file starts again from nothing and new blocks read back right.
  const TPictureBlock again(bytes[4]);
  EXPECT_EQ(again.Bytes(), bytes[4]);
  EXPECT_TRUE(TPictureBlock().empty());
  EXPECT_TRUE(TPictureBlock().Bytes().empty());
}

TEST(PictureStore, IdsCountersAndTotals) {
  TObjFileDB store(nullptr);
  int32_t count = -1, bytes = -1;
  store.GetTotals(count, bytes);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(Ids(store).empty());

  // The first picture fills the head and gets id 1.
  ASSERT_TRUE(store.AddEncodedBytes(-1, "a.jpg", fmtJpg, Block(10, 1), {}));
  EXPECT_TRUE(store.Exists(1));
  store.GetTotals(count, bytes);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(bytes, 10);

  // Stored ids raise the counter past them; lower ones leave it one further.
  struct Case {
    int32_t id;
    int32_t counterAfter;
  } cases[] = {{7, 8}, {2, 9}, {-1, 10}};
  store.AddEncodedBytes(-1, "b.jpg", fmtJpg, Block(5, 2), Block(3, 3));  // id 2, counter 2
  ASSERT_EQ(store.Counter(), 2);
  store.Delete(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(store.AddEncodedBytes(c.id, "x", fmtPNG, Block(4, 9), {}));
    EXPECT_EQ(store.Counter(), c.counterAfter);
  }
  EXPECT_EQ(Ids(store), (std::vector<int32_t>{1, 7, 2, 10}));
  // Refused: no picture block, an id present already, the end of the range.
  EXPECT_FALSE(store.AddEncodedBytes(20, "empty", fmtJpg, {}, Block(3, 1)));
  EXPECT_FALSE(store.AddEncodedBytes(7, "twice", fmtJpg, Block(3, 1), {}));
  EXPECT_FALSE(store.AddEncodedBytes(INT32_MAX, "last", fmtJpg, Block(3, 1), {}));
  EXPECT_EQ(store.Counter(), 10);

  EXPECT_EQ(store.ResetNextID(), 11);
  const int32_t copy = store.Duplicate(7);
  EXPECT_EQ(copy, 12);
  std::string name;
  TMemoryStream pic, mask;
  ASSERT_TRUE(store.GetData(copy, name, &pic, &mask));
  EXPECT_EQ(name, "x");
  EXPECT_EQ(pic.Bytes(), Block(4, 9));
  EXPECT_EQ(mask.Size(), 0);
  EXPECT_EQ(store.Duplicate(99), -1);
  EXPECT_FALSE(store.GetName(99, name));
  EXPECT_EQ(name, "");
}

TEST(PictureStore, DeletingTheOnlyItemAndClearing) {
  TObjFileDB store(nullptr);
  store.AddEncodedBytes(-1, "a.jpg", fmtJpg, Block(10, 1), {});
  store.Delete(1);
  EXPECT_TRUE(store.IsEmpty());
  EXPECT_FALSE(store.Exists(1));
  EXPECT_FALSE(store.Exists(65535));  // the emptied head is no picture
  EXPECT_EQ(store.ResetNextID(), 65536);
  // The next picture fills the head again.
  store.AddEncodedBytes(-1, "b.jpg", fmtJpg, Block(10, 1), {});
  EXPECT_EQ(Ids(store), std::vector<int32_t>{65537});
  store.Clear();
  EXPECT_TRUE(store.IsEmpty());
  EXPECT_EQ(store.Counter(), 65537);  // Clear keeps the counter
  std::vector<std::string> dump;
  store.DumpList(dump);
  ASSERT_EQ(dump.size(), 9u);
  EXPECT_EQ(dump[1], " ID    : -1");
  EXPECT_EQ(dump[3], "  Frame: Nil");
}

TEST(PictureStore, IterationSurvivesDeletes) {
  TObjFileDB store(nullptr);
  for (int i = 0; i < 4; ++i) store.AddEncodedBytes(-1, "p", fmtJpg, Block(2, 1), {});
  int32_t id = -1;
  ASSERT_TRUE(store.First(id));
  EXPECT_EQ(id, 1);
  EXPECT_TRUE(store.Next(id));
  EXPECT_EQ(id, 1);
  store.Delete(1);  // the cursor keeps its place at item 2
  EXPECT_TRUE(store.Next(id));
  EXPECT_EQ(id, 2);
  EXPECT_TRUE(store.Next(id));
  EXPECT_EQ(id, 3);
  EXPECT_FALSE(store.Next(id));  // delivers the last one
  EXPECT_EQ(id, 4);
  EXPECT_FALSE(store.Next(id));
  EXPECT_EQ(id, 4);
}

TEST(PictureStore, PurgeKeepsExactlyTheUsedPictures) {
  std::unique_ptr<TPxDocRec> doc(new TPxDocRec);
  InitDocRec(*doc);
  TObjFileDB store(nullptr);
  store.Purge(*doc, nullptr);  // an empty store ends at once
  EXPECT_TRUE(store.IsEmpty());
  for (int i = 0; i < 5; ++i) store.AddEncodedBytes(-1, "p", fmtJpg, Block(2, 1), {});
  doc->Pages[0].Objs[3].PiPs[5].ImgID = 2;
  doc->Pages[7].Objs[0].PiPs[0].ImgID = 5;
  store.Purge(*doc, nullptr);
  EXPECT_EQ(Ids(store), (std::vector<int32_t>{2, 5}));
  doc->Pages[0].Objs[3].PiPs[5].ImgID = -1;
  doc->Pages[7].Objs[0].PiPs[0].ImgID = -1;
  store.Purge(*doc, nullptr);
  EXPECT_TRUE(store.IsEmpty());
  int32_t count = -1, bytes = -1;
  store.GetTotals(count, bytes);
  EXPECT_EQ(count, 0);
}

Bytes Jpeg(const TBitmap32& bmp, bool pseudoRGBA = false) {
  TMemoryStream s;
  if (pseudoRGBA) SetJpegPseudoRGBA();
  EXPECT_TRUE(EncodeJpeg(bmp, s, 95));
  return s.TakeBytes();
}

TBitmap32 Colour(int32_t w, int32_t h, uint8_t alpha) {
  TBitmap32 b(w, h, pf32bit);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.Pixel(x, y) = (uint32_t(alpha) << 24) | 0x00C08040u;
  return b;
}

// Left half black, right half white.
TBitmap32 HalfMask(int32_t w, int32_t h) {
  TBitmap32 m(w, h, pf8bit);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) m.ScanLine(y)[x] = x < w / 2 ? 0 : 255;
  return m;
}

TEST(PictureStore, GetBitmapDecodesWithEffectsAndMasks) {
  TObjFileDB store(nullptr);
  store.AddEncodedBytes(-1, "photo.jpg", fmtJpg, Jpeg(Colour(64, 48, 255)), {});
  store.AddEncodedBytes(-1, "masked.jpg", fmtJpg, Jpeg(Colour(64, 48, 255)), Jpeg(HalfMask(32, 24)));
  store.AddEncodedBytes(-1, "cut.png", fmtPNG, Jpeg(Colour(40, 30, 200), true), Jpeg(HalfMask(40, 30)));

  std::unique_ptr<TBitmap32> bmp, mask;
  bool maskOk = true;
  std::string name;
  TPxEfts efts = PxDefEfts;
  ASSERT_TRUE(store.GetBitmap(1, name, bmp, mask, efts, maskOk));
  EXPECT_EQ(name, "photo.jpg");
  ASSERT_EQ(bmp->Width(), 64);
  EXPECT_EQ(bmp->PixelFormat(), pf32bit);
  EXPECT_EQ(bmp->Pixel(10, 10) >> 24, 255u);
  EXPECT_FALSE(maskOk);
  EXPECT_EQ(mask, nullptr);

  // Grey effect.
  efts.ColorMode = 1;
  ASSERT_TRUE(store.GetBitmap(1, name, bmp, mask, efts, maskOk));
  const uint32_t p = bmp->Pixel(5, 5);
  EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
  EXPECT_EQ(p & 0xFF, (p >> 16) & 0xFF);
  efts.ColorMode = 0;

  // A mask block of a plain JPEG goes into the alpha, scaled to the picture.
  ASSERT_TRUE(store.GetBitmap(2, name, bmp, mask, efts, maskOk));
  EXPECT_FALSE(maskOk);
  EXPECT_EQ(mask, nullptr);
  EXPECT_LT(bmp->Pixel(4, 24) >> 24, 40u);
  EXPECT_GT(bmp->Pixel(60, 24) >> 24, 215u);

  // A four-channel picture keeps its own alpha and hands the mask back.
  ASSERT_TRUE(store.GetBitmap(3, name, bmp, mask, efts, maskOk));
  EXPECT_TRUE(maskOk);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->Width(), 40);
  EXPECT_NEAR(int(bmp->Pixel(20, 15) >> 24), 200, 8);

  // Absent ids: the error picture, or one white pixel.
  EXPECT_FALSE(store.GetBitmap(99, name, bmp, mask, efts, maskOk));
  EXPECT_GT(bmp->Width(), 1);
  store.ShowImgErr = false;
  EXPECT_FALSE(store.GetBitmap(99, name, bmp, mask, efts, maskOk));
  ASSERT_EQ(bmp->Width(), 1);
  EXPECT_EQ(bmp->Pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace

// A JPEG taken in decodes at the scale its store block decodes at later:
// full size while reduced decoding is off, by the picture's size while it
// is on (up to 1600 pixels a side whole, 3200 halved, 7200 quartered).
TEST(PictureStore, PicturesTakenInDecodeAsTheirBlocksDo) {
  const int32_t savedSetting = PxJpegScaleSetting, savedScale = PxJpegScale;
  PxJpegScaleSetting = 3;
  const struct {
    int32_t W, H;
    bool Reduced;
    int32_t ExpectW, ExpectH;
  } cases[] = {{160, 120, true, 160, 120}, {2000, 600, true, 1000, 300}, {3300, 40, true, 825, 10},
               {2000, 600, false, 2000, 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << " x " << c.H << (c.Reduced ? " reduced" : " full"));
    if (c.Reduced) JpegScaleOn();
    else JpegScaleOff();
    TObjFileDB store(nullptr);
    TMemoryStream stream;
    const Bytes bytes = Jpeg(Colour(c.W, c.H, 255));
    stream.Write(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    TBitmap32 taken, mask;
    bool hasMask = false;
    TPxPiPWindows windows{};
    const int32_t id = store.AddStream(&stream, "photo.jpg", taken, mask, hasMask, windows);
    ASSERT_GE(id, 0);
    EXPECT_EQ(taken.Width(), c.ExpectW);
    EXPECT_EQ(taken.Height(), c.ExpectH);
    std::unique_ptr<TBitmap32> later, laterMask;
    bool maskOk = false;
    std::string name;
    ASSERT_TRUE(store.GetBitmap(id, name, later, laterMask, PxDefEfts, maskOk));
    EXPECT_EQ(later->Width(), c.ExpectW);
    EXPECT_EQ(later->Height(), c.ExpectH);
  }
  PxJpegScaleSetting = savedSetting;
  PxJpegScale = savedScale;
}
