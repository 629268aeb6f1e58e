/*
 * Saves small album documents as .qfd files, loads them back and checks both directions, byte by
 * byte where the layout matters. TSample is the writing side: a document, a picture store, a strip
 * and a preview, written by its Save. TLoaded is the receiving side, which takes what LoadQfdFile
 * returns along with the message numbers and progress steps. The damage tests read a good file
 * into a string, compute offsets from the lengths stored in it, change or cut bytes and load the
 * result. The last tests decode one page's pictures, round-trip single images and compare saved
 * files with stored hashes.
 */
#include "editor/qfd_file.h"

#include "controls/progress_osx.h"
#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "imaging/jpeg_codec.h"
#include "editor/doc_codecs.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

// Goes through delete on the record's real type, so a document can be held by unique_ptr and is
// released when the test leaves early through an ASSERT.
struct TDocDeleter {
  void operator()(TPxDocRec* d) const { delete d; }
};
using TDocPtr = std::unique_ptr<TPxDocRec, TDocDeleter>;

// The record is initialised before it is handed out, so tests set just the fields they care about.
TDocPtr NewDoc() {
  TDocPtr d(new TPxDocRec);
  InitDocRec(*d);
  return d;
}

// Pixels depend on position and seed, so a shifted, swapped or mixed-up image does not compare
// equal by chance. The sum wraps as unsigned arithmetic, and the OR with 0xFF000000 forces alpha
// to 255 whatever the sum gave in its top byte.
TBitmap32 Picture(int32_t w, int32_t h, uint32_t seed) {
  TBitmap32 b(w, h, pf32bit);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.Pixel(x, y) = 0xFF000000u | (seed * 2654435761u + static_cast<uint32_t>(x * 7 + y * 131));
  return b;
}

// Plays both ends of the thumbnail exchange: a save reads from Source, a load appends to Added.
// The two are separate, so nothing put in for saving can pass for something loaded.
class TFakeStrip final : public IQfdThumbs {
public:
  std::map<int32_t, TBitmap32> Source;  // what the writer gets
  struct TAdded {
    int32_t Index;
    std::string Name;
    TBitmap32 Thumb;
    TPxPageAttr Kind;
  };
  std::vector<TAdded> Added;
  bool GetPageBitmap(int32_t index, TBitmap32& bmp) override {
    // A page without an entry answers false and leaves bmp alone. VaryPages uses this to have one
    // page saved without a thumbnail.
    auto it = Source.find(index);
    if (it == Source.end()) return false;
    bmp = it->second;
    return true;
  }
  // Records calls in the order they come and drops the TFPoint argument. Nothing clears Added, so
  // a test that loads twice into the same strip has to clear it itself.
  void AddPage(int32_t index, const std::string& name, const TBitmap32& thumb, TFPoint, TPxPageAttr kind) override {
    Added.push_back({index, name, thumb, kind});
  }
};

class TCountingProgress final : public IQfdProgress {
public:
  // Stays -1 until BeginProgress is called, which tells a run that never started from one
  // announced with zero steps.
  int32_t Max = -1;
  int32_t Steps = 0;
  // Starting again resets the step count, so Steps covers the latest run alone and can be compared
  // directly with Max.
  void BeginProgress(int32_t max) override { Max = max, Steps = 0; }
  void StepProgress() override { ++Steps; }
};

// Supplies the environment a save or load runs in and keeps the message numbers it reports, in
// order. The two texts passed along with a number are dropped.
struct TMessages {
  std::vector<int32_t> Numbers;
  TQfdEnv Env(int32_t seed = 77) {
    TQfdEnv env;
    // The callback captures this object's address, so the TMessages has to outlive the TQfdEnv it
    // gave out.
    env.Message = [this](int32_t n, const std::string&, const std::string&) { Numbers.push_back(n); };
    // A constant in place of a random number makes two saves of one document comparable byte for
    // byte; the layout test finds its 201 again at offset 221.
    env.Random = [seed] { return seed; };
    return env;
  }
};

// Bytes climb by 13 modulo 256, so Block(10, 5) starts 5, 18, 31. As 13 is odd, the pattern takes
// 256 bytes to repeat, and a block moved by a few bytes is noticed.
Bytes Block(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 13);
  return b;
}

// Dimensions and pixel format are compared first, so by the time memcmp runs both buffers have the
// same size and the length taken from a also fits b.
bool SameBitmap(const TBitmap32& a, const TBitmap32& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && a.PixelFormat() == b.PixelFormat() &&
         std::memcmp(a.Bits(), b.Bits(), a.ByteSize()) == 0;
}

// Pages are compared in the form WritePageRecBytes gives them, not as raw memory. The comparisons
// rely on that form leaving out the Bmp handle: a sample page holds 0x1234 there and its loaded
// copy 0, yet the two must be equal.
Bytes PageBytes(const TPxPageRec& p) {
  Bytes b(sizeof(TPxPageRec));
  WritePageRecBytes(p, b.data());
  return b;
}

// A document of the given page kinds, with shapes, a caption and pictures
// (ids 1 and 2 used, 3 in the store only).
struct TSample {
  TDocPtr Doc = NewDoc();
  TObjFileDB Store{nullptr};
  TFakeStrip Strip;
  TBitmap32 Preview = Picture(30, 20, 9);

  // The list decides both how many pages there are and what kind each is. The default gives a
  // double cover and two double pages.
  explicit TSample(std::vector<TPxPageAttr> kinds = {ppaCoverDouble, ppaPageDouble, ppaPageDouble}) {
    TPxDocRec& d = *Doc;
    d.PageCount = static_cast<int32_t>(kinds.size());
    // Korean text goes through SetShortStrText and is read back with ShortStrText, so the title
    // also exercises the text conversion; the plain ASCII fields use the byte version.
    SetShortStrText(d.Title, "여름 앨범");
    SetShortStrBytes(d.Vendor, "Vendor 7");
    d.ProductType = 12;
    for (size_t i = 0; i < kinds.size(); ++i) {
      TPxPageRec& p = d.Pages[i];
      p.Attr = kinds[i];
      SetShortStrBytes(p.Name, "Page " + std::to_string(i));
      p.ObjCount = 2;
      p.Objs[0].Attr = paPoly1;
      p.Objs[0].PtsCnt = 4;
      // The y value carries the page index, 2.25 on page 0 and 4.25 on page 2, so pages loaded in
      // the wrong order do not compare equal.
      p.Objs[0].Pts[2] = TFPoint{1.5f, 2.25f + static_cast<float>(i)};
      p.Objs[1].Attr = paImgM;
      p.Objs[1].TextInfo.Text = StrToPxWStr(std::string("Caption ") + std::to_string(i));
      // Every page refers to the same two ids. A correct file therefore holds two picture blocks,
      // however many pages use them.
      p.Objs[1].PiPs[0].ImgID = 1;
      p.Objs[1].PiPs[1].ImgID = 2;
      p.Objs[1].PiPs[0].Bmp = 0x1234;  // memory only: never stored
      Strip.Source[static_cast<int32_t>(i)] = Picture(8, 6, static_cast<uint32_t>(i));
    }
    // Added with -1, the pictures come out as ids 1, 2 and 3 in this order, and the ImgID values
    // set above depend on that. The first has no mask, the second has both parts, and the third is
    // used by no page.
    Store.AddEncodedBytes(-1, "/home/someone/Photos/beach.jpg", 0, Block(5000, 1), Bytes{});
    Store.AddEncodedBytes(-1, "frame.png", 4, Block(200, 2), Block(900, 3));
    Store.AddEncodedBytes(-1, "unused.jpg", 0, Block(400, 4), Bytes{});
  }

  // The file name depends on the compression alone. Different compressions can sit side by side in
  // one folder, while a second save with the same compression replaces the first.
  std::string Save(const TempDir& dir, uint8_t compression, bool withPictures = true, int32_t seed = 77) {
    const std::string name = (dir / ("doc" + std::to_string(compression) + ".qfd")).string();
    TMessages m;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to return
    // the name.
    EXPECT_TRUE(SaveQfdFile(name, *Doc, Store, withPictures, nullptr, compression, &Strip, &Preview, m.Env(seed)));
    return name;
  }
};

// Starts with an empty store, strip and preview, so what a test finds there afterwards came from
// the load, unless the test put it there first.
struct TLoaded {
  TDocPtr Doc = NewDoc();
  TObjFileDB Store{nullptr};
  TFakeStrip Strip;
  TBitmap32 Preview;
  TMessages Messages;
  TCountingProgress Progress;
  uint8_t ProductType = 0;
  bool Result = false;

  // Mode 0 keeps pages of every kind; modes 1 and 2 drop cover pages. The return value is also
  // kept in Result.
  bool Load(const std::string& name, int mode = 0) {
    Result = LoadQfdFile(name, *Doc, Store, mode, ProductType, &Progress, &Strip, &Preview, Messages.Env());
    return Result;
  }
};

TEST(QfdFile, SaveAndLoadKeepEveryPageAndPicture) {
  TempDir dir;
  TSample sample;
  for (uint8_t compression : {qcNone, qcRle, qcLzh}) {
    SCOPED_TRACE(int(compression));
    const std::string name = sample.Save(dir, compression);
    TLoaded l;
    ASSERT_TRUE(l.Load(name));
    EXPECT_TRUE(l.Messages.Numbers.empty());
    EXPECT_EQ(l.ProductType, 12);
    EXPECT_EQ(l.Doc->PageCount, 3);
    // The header is compared in two spans: the settings from its start, then the document info
    // together with the vendor bytes that follow it.
    const uint8_t* a = PxDocHeaderBytes(*sample.Doc);
    const uint8_t* b = PxDocHeaderBytes(*l.Doc);
    EXPECT_EQ(std::memcmp(a, b, PxDocSettingsSize), 0);
    EXPECT_EQ(std::memcmp(a + PxDocInfoOffset, b + PxDocInfoOffset, PxDocInfoSize + PxDocVendorSize), 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(PageBytes(l.Doc->Pages[i]), PageBytes(sample.Doc->Pages[i])) << "page " << i;
      // The sample held 0x1234 here when it was saved. A zero shows that the handle did not travel
      // through the file.
      EXPECT_EQ(l.Doc->Pages[i].Objs[1].PiPs[0].Bmp, 0u);
    }
    // The strip gets every page's thumbnail with its name and kind.
    ASSERT_EQ(l.Strip.Added.size(), 3u);
    // Index is checked along with the name, so both the order of the AddPage calls and the numbers
    // passed in them are covered.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(l.Strip.Added[i].Index, i);
      EXPECT_EQ(l.Strip.Added[i].Name, "Page " + std::to_string(i));
      EXPECT_TRUE(SameBitmap(l.Strip.Added[i].Thumb, sample.Strip.Source[i]));
    }
    EXPECT_EQ(l.Strip.Added[0].Kind, ppaCoverDouble);
    // The preview comes back with its silver frame.
    ASSERT_EQ(l.Preview.Width(), 30);
    // The mask leaves alpha out of the comparison. The two corners, (0,0) and (29,19) of a 30 by
    // 20 image, must carry the frame colour, while (5,5) further inside must be unchanged.
    EXPECT_EQ(l.Preview.Pixel(0, 0) & 0xFFFFFF, 0xC0C0C0u);
    EXPECT_EQ(l.Preview.Pixel(29, 19) & 0xFFFFFF, 0xC0C0C0u);
    EXPECT_EQ(l.Preview.Pixel(5, 5), sample.Preview.Pixel(5, 5));
    // Only the used pictures, blocks as they were, names without folders.
    int32_t count = 0, bytes = 0;
    // The total is 6100 bytes: 5000 for the first picture and 200 plus 900 for the second. The 400
    // bytes of unused.jpg would show up here if it had been written.
    l.Store.GetTotals(count, bytes);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(bytes, 5000 + 200 + 900);
    const TObjFileItem* beach = l.Store.Item(1);
    ASSERT_NE(beach, nullptr);
    EXPECT_EQ(beach->Name, "beach.jpg");
    EXPECT_EQ(beach->Frame, Block(5000, 1));
    const TObjFileItem* frame = l.Store.Item(2);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Frame, Block(200, 2));
    EXPECT_EQ(frame->Mask, Block(900, 3));
    EXPECT_FALSE(l.Store.Exists(3));
    // Counter is 3 although no item 3 was loaded, so it must not be read as the number of
    // pictures.
    EXPECT_EQ(l.Store.Counter(), 3);
    // The header counts the whole store, three pictures, although two are in the file. The
    // announced maximum is therefore 6 and not 5.
    EXPECT_EQ(l.Progress.Max, 3 + 3);  // pages + header's picture count
  }
}

// Pins the byte layout with one single page, no compression and no pictures, so the offsets are
// plain sums. The damage tests edit files at these same offsets and depend on this layout.
TEST(QfdFile, LayoutOfAOnePageFile) {
  TempDir dir;
  TSample sample({ppaPageSingle});
  const std::string name = sample.Save(dir, qcNone, false, 201);
  const std::string file = ReadFileBytes(name);
  // An image is stored as a BMP: 54 bytes of headers, then four bytes a pixel, which needs no row
  // padding. That makes m 54 + 2400 = 2454 for the preview and k 54 + 192 = 246 for the thumbnail.
  const size_t m = 54 + 30 * 20 * 4, k = 54 + 8 * 6 * 4;
  // The parts in file order are header, settings block (8 + 389), preview block, page block and
  // trailer: 1828 + 397 + 2474 + 1907858 + 172 = 1912729 bytes.
  ASSERT_EQ(file.size(), 1828 + 397 + (20 + m) + (24 + k + 1907588) + 172);
  // Copies the four bytes out, since the offsets are not aligned for an int32_t. Header numbers
  // are stored as their complement, so a page count of 1 lies in the file as 0xFFFFFFFE; block
  // tags and lengths are stored plainly.
  auto i32 = [&](size_t at, bool inverted) {
    uint32_t v;
    std::memcpy(&v, file.data() + at, 4);
    return static_cast<int32_t>(inverted ? ~v : v);
  };
  EXPECT_EQ(file.substr(0, 4), "QFDa");
  // 1820 is the header's 1828 bytes less the 8 taken by the magic and this length.
  EXPECT_EQ(i32(4, false), 1820);
  EXPECT_EQ(file.substr(9, 32), QfdBanner);
  EXPECT_EQ(i32(209, true), 2);
  EXPECT_EQ(i32(213, true), 1);
  EXPECT_EQ(i32(217, true), 3);    // the store's count, though none are written
  EXPECT_EQ(i32(221, true), 201);  // the injected random number
  EXPECT_EQ(static_cast<uint8_t>(~file[225]), 12);  // product type
  // These 80 bytes are zeros in inverted form, which is why the file shows 0xFF.
  for (size_t i = 1747; i < 1827; ++i) ASSERT_EQ(static_cast<uint8_t>(file[i]), 0xFF) << i;
  EXPECT_EQ(static_cast<uint8_t>(file[1827]), 0xFF);  // compression 0, inverted
  EXPECT_EQ(i32(1828, false), QfdTagSettings);
  EXPECT_EQ(i32(1832, false), 389);
  EXPECT_EQ(i32(2225, false), QfdTagPreview);
  // This length counts the 12 remaining head bytes as well as the image. From 2225 that gives 8 +
  // 12 + 2454, so the page block begins at 4699.
  EXPECT_EQ(i32(2229, false), static_cast<int32_t>(m + 12));
  const size_t page = 2225 + 20 + m;
  EXPECT_EQ(i32(page, false), QfdTagPage);
  // A page block has a 20-byte head whose last four bytes give the thumbnail's length. The
  // thumbnail follows, then the record's own length field and the record.
  EXPECT_EQ(i32(page + 16, false), static_cast<int32_t>(k));
  EXPECT_EQ(i32(page + 20 + k, false), 1907588);
  const std::string tail = file.substr(file.size() - 172);
  // The trailer opens with the byte values 0 to 127 in order, followed by the end banner in the
  // remaining 44 bytes.
  for (int i = 0; i < 128; ++i) ASSERT_EQ(static_cast<uint8_t>(tail[i]), i);
  EXPECT_EQ(tail.substr(128), QfdEndBanner);

  // Same document, same random number: the same bytes.
  TempDir other;
  EXPECT_EQ(ReadFileBytes(sample.Save(other, qcNone, false, 201)), file);
}

TEST(QfdFile, SavedWithoutPicturesLoadsWithAnEmptyStore) {
  TempDir dir;
  TSample sample;
  TLoaded l;
  EXPECT_TRUE(l.Load(sample.Save(dir, qcRle, false)));
  // Both start at -1, so a zero count must have been written by GetTotals. The pages still carry
  // their ImgID values, as the comparison of page 2 shows, although the store has nothing for
  // them.
  int32_t count = -1, bytes = -1;
  l.Store.GetTotals(count, bytes);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(PageBytes(l.Doc->Pages[2]), PageBytes(sample.Doc->Pages[2]));
}

TEST(QfdFile, LoadFreesThePicturesOfEveryPage) {
  TempDir dir;
  TSample sample;
  const std::string name = sample.Save(dir, qcRle);
  TLoaded l;
  // The references stay valid across the load because LoadQfdFile fills this same document record
  // in place.
  TPxPiPRec& loaded = l.Doc->Pages[1].Objs[1].PiPs[0];
  // Page 60 lies far behind the three pages in the file. A load that cleared only the pages it
  // reads would leave the bitmaps here alive.
  TPxPiPRec& beyond = l.Doc->Pages[60].Objs[3].PiPs[5];
  const size_t before = PxBitmapCount();
  SetPiPBmp(loaded, std::make_shared<TBitmap32>(4, 4));
  SetPiPBmp(beyond, std::make_shared<TBitmap32>(4, 4));
  SetPiPMsk(beyond, std::make_shared<TBitmap32>(4, 4));
  ASSERT_EQ(PxBitmapCount(), before + 3);
  EXPECT_TRUE(l.Load(name));
  // The count of live bitmaps is back where it started, so the slots were released and not just
  // set to zero; the three checks below see only the slots.
  EXPECT_EQ(PxBitmapCount(), before);
  EXPECT_EQ(PiPBmp(loaded), nullptr);
  EXPECT_EQ(PiPBmp(beyond), nullptr);
  EXPECT_EQ(PiPMsk(beyond), nullptr);
}

// Mode 0 keeps all four pages, mode 1 drops both cover kinds, and mode 2 drops the double cover
// but keeps the single one.
TEST(QfdFile, LoadModesDropCoverPages) {
  TempDir dir;
  TSample sample({ppaCoverSingle, ppaPageSingle, ppaCoverDouble, ppaPageDouble});
  const std::string name = sample.Save(dir, qcLzh);
  struct Case {
    int mode;
    std::vector<std::string> kept;
  } cases[] = {
      {0, {"Page 0", "Page 1", "Page 2", "Page 3"}},
      {1, {"Page 1", "Page 3"}},
      {2, {"Page 0", "Page 1", "Page 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TLoaded l;
    ASSERT_TRUE(l.Load(name, c.mode));
    ASSERT_EQ(l.Doc->PageCount, static_cast<int32_t>(c.kept.size()));
    ASSERT_EQ(l.Strip.Added.size(), c.kept.size());
    for (size_t i = 0; i < c.kept.size(); ++i) {
      EXPECT_EQ(ShortStrText(l.Doc->Pages[i].Name), c.kept[i]);
      // The kept pages close up and are renumbered for the strip too. In mode 1 the page saved as
      // number 3 arrives as index 1.
      EXPECT_EQ(l.Strip.Added[i].Index, static_cast<int32_t>(i));
      EXPECT_EQ(l.Strip.Added[i].Name, c.kept[i]);
    }
  }
}

// Thumbnails must come out identical whichever packing was used for the file, so the two loads are
// compared with each other and not with the source images.
TEST(QfdFile, ThumbnailsAgreeBetweenCompressions) {
  TempDir dir;
  TSample sample;
  TLoaded rle, lzh;
  ASSERT_TRUE(rle.Load(sample.Save(dir, qcRle)));
  ASSERT_TRUE(lzh.Load(sample.Save(dir, qcLzh)));
  ASSERT_EQ(rle.Strip.Added.size(), lzh.Strip.Added.size());
  for (size_t i = 0; i < rle.Strip.Added.size(); ++i)
    EXPECT_TRUE(SameBitmap(rle.Strip.Added[i].Thumb, lzh.Strip.Added[i].Thumb));
}

TEST(QfdFile, TrailerAndVersionOutcomes) {
  TempDir dir;
  TSample sample;
  const std::string good = ReadFileBytes(sample.Save(dir, qcRle));
  // The expected outcomes separate three things: the return value, the messages shown and whether
  // the open document was touched.
  struct Case {
    const char* what;
    std::string bytes;
    bool result;
    std::vector<int32_t> messages;
    int32_t pages;  // after loading; -1: untouched
  } cases[] = {
      {"trailer missing: loaded, result False", good.substr(0, good.size() - 172), false, {}, 3},
      {"unknown magic", "QFDz" + good.substr(4), false, {534}, -1},
      {"short file", "QF", false, {534}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = dir / "case.qfd";
    WriteFileBytes(path, c.bytes);
    TLoaded l;
    // Nine differs from the three pages in the file, so an untouched document can be told from a
    // loaded one.
    l.Doc->PageCount = 9;
    EXPECT_EQ(l.Load(path.string()), c.result);
    EXPECT_EQ(l.Messages.Numbers, c.messages);
    EXPECT_EQ(l.Doc->PageCount, c.pages == -1 ? 9 : c.pages);
  }
  TLoaded missing;
  // A path that does not exist gives false without a message, unlike a file that is there but
  // cannot be recognised, which reports 534.
  EXPECT_FALSE(missing.Load((dir / "none.qfd").string()));
  EXPECT_TRUE(missing.Messages.Numbers.empty());
  EXPECT_EQ(missing.ProductType, PxProductUnknown);

  TDocVersionRec row;
  // The name is the one Save built from qcRle, so this line relies on that constant being 1.
  EXPECT_TRUE(FindDocVersion((dir / "doc1.qfd").string(), row));
  EXPECT_EQ(row.Version, dvVer_31);
  EXPECT_EQ(row.Current, 1);
  // Nothing but the first four bytes differs from the file just tested, so the version found here
  // has to come from the magic.
  WriteFileBytes(dir / "v20.qfd", "QFD6" + good.substr(4));
  EXPECT_TRUE(FindDocVersion((dir / "v20.qfd").string(), row));
  EXPECT_EQ(row.Version, dvVer_20);
  EXPECT_EQ(ShortStrBytes(row.VersionText), "v2.0");
  GetWriterDocVersion(row);
  // The length is given explicitly, so the comparison does not need a terminator behind the four
  // magic bytes.
  EXPECT_EQ(std::string(row.Magic, 4), "QFDa");
}

// Offsets into an uncompressed one-page file of TSample({ppaPageSingle})
// saved with pictures.
struct TOffsets {
  size_t Settings = 1828;
  size_t Preview = 1828 + 397;
  // The page block starts at 2225 + 20 + 2454 = 4699, behind the settings and the preview.
  size_t Page = 1828 + 397 + 20 + 54 + 30 * 20 * 4;
  size_t Thumb = 54 + 8 * 6 * 4;
  // The record's length field sits behind the page head and thumbnail: 4699 + 20 + 246 = 4965.
  size_t PageLength() const { return Page + 20 + Thumb; }
  // The first picture block follows the uncompressed record, at 4965 + 4 + 1907588 = 1912557. With
  // packed data or more pages this sum does not hold, and PageAt has to be used.
  size_t Pictures() const { return PageLength() + 4 + 1907588; }
};

// Overwrites four bytes in place without changing the string's length; at + 4 must not go past its
// end.
void PutI32(std::string& s, size_t at, int32_t v) { std::memcpy(s.data() + at, &v, 4); }
int32_t GetI32(const std::string& s, size_t at) {
  int32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
// For header fields, which are stored as complements. Writing -1 this way puts four zero bytes
// into the file.
void PutInvertedI32(std::string& s, size_t at, int32_t v) { PutI32(s, at, ~v); }

// Offset of the first page block of any file, from the stored lengths.
size_t FirstPageAt(const std::string& s) {
  // Skips the header, the settings block's 8-byte head and its data. With 389 bytes of
  // uncompressed settings this gives 2225; packed settings have another length, so it is read from
  // the file.
  const size_t preview = 1828 + 8 + static_cast<size_t>(GetI32(s, 1832));
  // The preview's image length stands at offset 16 of its block and the image at offset 20, the
  // same arrangement a page block uses for its thumbnail.
  return preview + 20 + static_cast<size_t>(GetI32(s, preview + 16));
}

TEST(QfdFile, DamagedFilesAreRefusedAndChangeNothing) {
  TempDir dir;
  TSample sample({ppaPageSingle});
  const std::string plain = ReadFileBytes(sample.Save(dir, qcNone));
  const std::string rle = ReadFileBytes(sample.Save(dir, qcRle));
  const std::string lzh = ReadFileBytes(sample.Save(dir, qcLzh));
  const TOffsets o;
  // Confirms the computed offsets before anything is edited, since a patch at a wrong offset could
  // also make the load fail and hide that the intended damage was never tested.
  ASSERT_EQ(GetI32(plain, o.PageLength()), 1907588);
  ASSERT_EQ(GetI32(plain, o.Pictures()), QfdTagImage);

  // Takes the string by value and returns the changed copy, so each case starts from an intact
  // file.
  auto edit = [](std::string s, auto f) {
    f(s);
    return s;
  };
  // In these cases a number in the header or a block contradicts what the format allows, and the
  // load has to give up as a whole. DamagedBlocksLoseOnlyThemselves covers damage that costs a
  // single block.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"page count 101", edit(plain, [](std::string& s) { PutInvertedI32(s, 213, 101); })},
      {"negative page count", edit(plain, [](std::string& s) { PutInvertedI32(s, 213, -1); })},
      {"compression 3", edit(plain, [](std::string& s) { s[1827] = static_cast<char>(~3); })},
      {"negative settings length", edit(plain, [&](std::string& s) { PutI32(s, o.Settings + 4, -5); })},
      {"settings longer than their room", edit(plain, [&](std::string& s) { PutI32(s, o.Settings + 4, 1168); })},
      {"LZHUF page announcing more than a page",
       edit(lzh, [&](std::string& s) {
         const size_t page = FirstPageAt(s);
         // The LZHUF data begins with the size it will unpack to, four bytes behind the packed
         // length. 1907589 is one byte more than a page record holds.
         PutI32(s, page + 20 + static_cast<size_t>(GetI32(s, page + 16)) + 4, 1907589);
       })},
      {"the same picture id twice",
       edit(plain, [&](std::string& s) {
         // A picture block is a tag, an id, 256 bytes of name, one more byte, then the mask and
         // the picture, each behind its own length. The first picture has no mask and 5000 bytes
         // of data, so its block takes 5273 bytes.
         const size_t second = o.Pictures() + 4 + 4 + 256 + 1 + 4 + 0 + 4 + 5000;
         EXPECT_EQ(GetI32(s, second), QfdTagImage);
         PutI32(s, second + 4, 1);
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = dir / "bad.qfd";
    WriteFileBytes(path, c.bytes);
    TLoaded l;
    // The receiving side is filled before the load, so that any part overwritten before the file
    // was refused can be seen afterwards.
    SetShortStrBytes(l.Doc->Title, "open document");
    l.Doc->PageCount = 1;
    l.Doc->Pages[0].ObjCount = 5;
    l.Store.AddEncodedBytes(-1, "kept.jpg", 0, Block(10, 5), Bytes{});
    l.Preview = Picture(3, 3, 1);
    EXPECT_FALSE(l.Load(path.string()));
    EXPECT_EQ(l.Messages.Numbers, std::vector<int32_t>{534});
    EXPECT_EQ(ShortStrBytes(l.Doc->Title), "open document");
    EXPECT_EQ(l.Doc->Pages[0].ObjCount, 5);
    EXPECT_TRUE(l.Store.Exists(1));
    EXPECT_EQ(l.Preview.Width(), 3);
    EXPECT_TRUE(l.Strip.Added.empty());
    // The product type is still reported for a refused file, as PxProductUnknown; the value in the
    // file's header is not passed on.
    EXPECT_EQ(l.ProductType, PxProductUnknown);
  }
}

// Offset of page block i, from the stored lengths.
size_t PageAt(const std::string& s, int32_t i) {
  // Walks the blocks from the first page, stepping over thumbnail and record by their stored
  // lengths. With i equal to the page count the result is the start of the first picture block. It
  // trusts those lengths, so it has to run before they are damaged.
  size_t at = FirstPageAt(s);
  for (; i > 0; --i) {
    const size_t len = at + 20 + static_cast<size_t>(GetI32(s, at + 16));
    at = len + 4 + static_cast<size_t>(GetI32(s, len));
  }
  return at;
}

// Page block i with its page record replaced by data packed as given.
std::string WithPageData(const std::string& file, int32_t i, const Bytes& packed) {
  // The page's head and thumbnail stay, and just the length field and the record are exchanged.
  // The file may grow or shrink, which moves the later blocks as a whole; their own lengths stay
  // right.
  const size_t at = PageAt(file, i);
  const size_t len = at + 20 + static_cast<size_t>(GetI32(file, at + 16));
  std::string n(4, '\0');
  PutI32(n, 0, static_cast<int32_t>(packed.size()));
  return file.substr(0, len) + n + std::string(packed.begin(), packed.end()) +
         file.substr(len + 4 + static_cast<size_t>(GetI32(file, len)));
}

TEST(QfdFile, DamagedBlocksLoseOnlyThemselves) {
  TempDir dir;
  TSample sample;
  const std::string rle = ReadFileBytes(sample.Save(dir, qcRle));
  const std::string lzh = ReadFileBytes(sample.Save(dir, qcLzh));
  const Bytes page1 = PageBytes(sample.Doc->Pages[1]);
  // About half of the record. The padded version built from it is what the page must become when
  // unpacking ends early: the bytes that came, then zeros.
  const Bytes head1(page1.begin(), page1.begin() + 1000000);
  Bytes cut1 = head1;
  cut1.resize(page1.size(), 0);
  Bytes longer1 = page1;
  longer1.resize(page1.size() + 100, 7);
  // Swaps in a settings block of 388 bytes instead of 389, packed with RlePack because the
  // surrounding file is run-length packed. The rest of the file is joined on from the old block's
  // end, found by its stored length.
  const std::string shortSettings = [&] {
    const Bytes b(PxDocHeaderBytes(*sample.Doc), PxDocHeaderBytes(*sample.Doc) + 388);
    const Bytes packed = RlePack(b.data(), b.size());
    std::string n(4, '\0');
    PutI32(n, 0, static_cast<int32_t>(packed.size()));
    return rle.substr(0, 1832) + n + std::string(packed.begin(), packed.end()) +
           rle.substr(1836 + static_cast<size_t>(GetI32(rle, 1832)));
  }();
  auto edit = [](std::string s, auto f) {
    f(s);
    return s;
  };
  const size_t preview = 1836 + static_cast<size_t>(GetI32(rle, 1832));
  // Each row names the damage, the messages it must cause and what still has to arrive. A record
  // that unpacks to the wrong size reports 537 in a run-length file, while a short LZHUF record
  // gives no message.
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int32_t> messages;
    Bytes page1;       // what page 1 becomes
    bool preview;      // the preview loaded
    bool pictures;     // both pictures loaded
  } cases[] = {
      {"settings of another length", shortSettings, {535}, page1, true, true},
      {"wrong preview tag", edit(rle, [&](std::string& s) { PutI32(s, preview, 0x05000000); }), {536}, page1,
       false, true},
      {"wrong page tag", edit(rle, [&](std::string& s) { PutI32(s, PageAt(s, 1), 0x00100001); }), {},
       Bytes(page1.size(), 0), true, true},
      {"run-length page unpacking short", WithPageData(rle, 1, RlePack(head1.data(), head1.size())), {537}, cut1,
       true, true},
      {"run-length page unpacking long", WithPageData(rle, 1, RlePack(longer1.data(), longer1.size())), {537},
       page1, true, true},
      {"LZHUF page unpacking short", WithPageData(lzh, 1, LzhPack(head1.data(), head1.size())), {}, cut1, true,
       true},
      {"wrong picture tag", edit(rle, [&](std::string& s) { PutI32(s, PageAt(s, 3), 0x00200001); }), {}, page1,
       true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = dir / "damaged.qfd";
    WriteFileBytes(path, c.bytes);
    TLoaded l;
    EXPECT_TRUE(l.Load(path.string()));
    EXPECT_EQ(l.Messages.Numbers, c.messages);
    ASSERT_EQ(l.Doc->PageCount, 3);
    EXPECT_EQ(PageBytes(l.Doc->Pages[0]), PageBytes(sample.Doc->Pages[0]));
    // Data that unpacks too short leaves zeros behind what came. Data that unpacks too long still
    // gives the whole page, and the 100 extra bytes are dropped.
    EXPECT_TRUE(PageBytes(l.Doc->Pages[1]) == c.page1);
    EXPECT_EQ(PageBytes(l.Doc->Pages[2]), PageBytes(sample.Doc->Pages[2]));
    // Compares 388 bytes because the shortened settings case has no byte 389 to deliver.
    EXPECT_EQ(std::memcmp(PxDocHeaderBytes(*l.Doc), PxDocHeaderBytes(*sample.Doc), 388), 0);
    ASSERT_EQ(l.Strip.Added.size(), 3u);
    EXPECT_TRUE(SameBitmap(l.Strip.Added[2].Thumb, sample.Strip.Source[2]));
    EXPECT_EQ(l.Preview.Width(), c.preview ? 30 : 0);
    // False in the table means that at least one of the two is gone, not that both are.
    EXPECT_EQ(l.Store.Exists(1) && l.Store.Exists(2), c.pictures);
    // Item has nothing to offer for a picture that was lost, so the content checks below are
    // skipped for that case.
    if (!c.pictures) continue;
    EXPECT_EQ(l.Store.Item(1)->Frame, Block(5000, 1));
    EXPECT_EQ(l.Store.Item(2)->Mask, Block(900, 3));
  }
}

// A design whose block heads are damaged keeps every block behind the
// damage: the next block is found by its tag and lengths that fit, and what
// was lost on the way is counted. Offsets come from the stored lengths.
TEST(QfdFile, DamagedDesignsKeepWhatCanBeRead) {
  TempDir dir;
  TSample sample;
  // Page 2 uses the third picture too: three picture blocks are written.
  sample.Doc->Pages[2].Objs[1].PiPMax = 2;
  // PiPMax is the index of the last slot in use and not a count: with 2, slot 2 belongs to the
  // object and its picture is written.
  sample.Doc->Pages[2].Objs[1].PiPs[2].ImgID = 3;
  const std::string lzh = ReadFileBytes(sample.Save(dir, qcLzh));
  const std::string plain = ReadFileBytes(sample.Save(dir, qcNone));
  const std::string rle = ReadFileBytes(sample.Save(dir, qcRle));
  // Gives the offset of the record's length field; the record itself starts four bytes later.
  auto dataAt = [](const std::string& s, int32_t i) {
    const size_t at = PageAt(s, i);
    return at + 20 + static_cast<size_t>(GetI32(s, at + 16));
  };
  // Picture block k (from 0) after the pages.
  auto pictureAt = [](const std::string& s, int32_t k) {
    // The pictures begin where a fourth page would. Each step reads the mask length at offset 265
    // of the block, skips the mask, reads the picture length behind it and skips the picture.
    size_t at = PageAt(s, 3);
    for (; k > 0; --k) {
      const size_t mask = at + 4 + 4 + 256 + 1;
      const size_t picture = mask + 4 + static_cast<size_t>(GetI32(s, mask));
      at = picture + 4 + static_cast<size_t>(GetI32(s, picture));
    }
    return at;
  };
  ASSERT_EQ(GetI32(lzh, pictureAt(lzh, 2)), QfdTagImage);
  // The trailer starts with the bytes 0, 1, 2, 3, which read as one little-endian number give
  // 0x03020100.
  ASSERT_EQ(GetI32(lzh, pictureAt(lzh, 3)), 0x03020100) << "the trailer follows the third picture";
  const size_t page0 = PageAt(lzh, 0);
  // The first case zeroes 2048 bytes from page 0's start onwards. Page 0 has to be longer than
  // that, or the damage would reach page 1 as well.
  ASSERT_GT(PageAt(lzh, 1), page0 + 2048);
  auto edit = [](std::string s, auto f) {
    f(s);
    return s;
  };
  auto zero = [](std::string& s, size_t from, size_t n) { std::fill_n(s.begin() + static_cast<long>(from), n, '\0'); };
  // With these rows the load returns true, because the trailer is there, and the loss is reported
  // through QfdLastLoadDamage alone.
  struct Case {
    const char* what;
    std::string bytes;
    int32_t lostPage;                // the page left empty (-1: none)
    std::vector<int32_t> pictures;   // the ids read
    int32_t lostPictures;
  } cases[] = {
      {"4 KB of zeros across the preview's end and page 0's head",
       edit(lzh, [&](std::string& s) { zero(s, page0 - 2048, 4096); }), 0, {1, 2, 3}, 0},
      {"page length beyond the file", edit(plain, [&](std::string& s) { PutI32(s, dataAt(s, 0), 5000000); }), 0,
       {1, 2, 3}, 0},
      {"uncompressed page of another length",
       edit(plain, [&](std::string& s) { PutI32(s, dataAt(s, 1), 1907587); }), 1, {1, 2, 3}, 0},
      {"negative picture length",
       edit(plain, [&](std::string& s) { PutI32(s, pictureAt(s, 0) + 4 + 4 + 256 + 1 + 4, -1); }), -1, {2, 3}, 1},
      {"zeros across the second picture's head",
       edit(lzh, [&](std::string& s) { zero(s, pictureAt(s, 1), 300); }), -1, {1, 3}, 1},
      {"run-length page longer than three pages",
       edit(rle, [&](std::string& s) {
         const size_t at = dataAt(s, 1);
         // The inserted zeros make the announced length fit inside the file. The page must be
         // given up because 3 * 1907588 + 1 is too long for a page, not because the data runs past
         // the end.
         s.insert(at + 4, std::string(3 * 1907588, '\0'));
         PutI32(s, at, 3 * 1907588 + 1);
       }), 1, {1, 2, 3}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir / "damaged.qfd", c.bytes);
    TLoaded l;
    EXPECT_TRUE(l.Load((dir / "damaged.qfd").string())) << "the file has its trailer";
    // The report belongs to the latest load, so it is taken before another one starts.
    const TQfdDamage d = QfdLastLoadDamage();
    EXPECT_TRUE(d.Skipped);
    EXPECT_FALSE(d.Cut);
    EXPECT_EQ(d.LostPages, c.lostPage >= 0 ? 1 : 0);
    EXPECT_EQ(d.LostPictures, c.lostPictures);
    ASSERT_EQ(l.Doc->PageCount, 3);
    for (int32_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const Bytes saved = PageBytes(sample.Doc->Pages[i]);
      // A lost page stays in the document as zeros and keeps its place, so the pages behind it are
      // not renumbered.
      EXPECT_TRUE(PageBytes(l.Doc->Pages[i]) == (i == c.lostPage ? Bytes(saved.size(), 0) : saved));
    }
    std::vector<int32_t> ids;
    for (int32_t id = 1; id <= 3; ++id)
      if (l.Store.Exists(id)) ids.push_back(id);
    EXPECT_EQ(ids, c.pictures);
    if (l.Store.Exists(1)) { EXPECT_EQ(l.Store.Item(1)->Frame, Block(5000, 1)); }
    if (l.Store.Exists(3)) { EXPECT_EQ(l.Store.Item(3)->Frame, Block(400, 4)); }
  }

  // Four flipped bytes inside the one page of a one-page design: the page
  // does not unpack whole, and says so.
  TSample one({ppaPageSingle});
  std::string flipped = ReadFileBytes(one.Save(dir, qcLzh));
  const size_t data = dataAt(flipped, 0);
  // Half the packed length behind the start of the data puts the flipped bytes inside the packed
  // stream, clear of the length fields. The block can still be found; just its content is wrong.
  const size_t middle = data + 4 + static_cast<size_t>(GetI32(flipped, data)) / 2;
  for (size_t k = 0; k < 4; ++k) flipped[middle + k] = static_cast<char>(~flipped[middle + k]);
  WriteFileBytes(dir / "flipped.qfd", flipped);
  TLoaded f;
  f.Load((dir / "flipped.qfd").string());
  EXPECT_EQ(QfdLastLoadDamage().LostPages, 1);
  EXPECT_NE(QfdDamageText(QfdLastLoadDamage()).find("페이지 1개를 읽지 못했습니다"), std::string::npos);

  // Cut short inside the last picture, without the trailer: not whole, and
  // the picture page 2 uses is counted lost.
  WriteFileBytes(dir / "cut.qfd", lzh.substr(0, lzh.size() - 200));
  // The 200 bytes cut off are the 172-byte trailer and the last 28 bytes of the third picture.
  TLoaded cut;
  EXPECT_FALSE(cut.Load((dir / "cut.qfd").string()));
  EXPECT_TRUE(QfdLastLoadDamage().Cut);
  EXPECT_EQ(QfdLastLoadDamage().LostPictures, 1);
  EXPECT_NE(QfdDamageText(QfdLastLoadDamage()).find("사진 1장을"), std::string::npos);

  // A whole design is no damage.
  TLoaded whole;
  EXPECT_TRUE(whole.Load(sample.Save(dir, qcLzh)));
  // Follows several damaged loads, so it also shows that the report is reset and does not add up
  // from load to load.
  EXPECT_FALSE(QfdLastLoadDamage().Any());
}

// A file that ends early keeps its whole blocks and the cut block as far as
// it goes; the rest is zero, and the load gives False.
TEST(QfdFile, CutFilesKeepWhatTheyHold) {
  TempDir dir;
  TSample sample;
  const std::string plain = ReadFileBytes(sample.Save(dir, qcNone));
  const std::string rle = ReadFileBytes(sample.Save(dir, qcRle));
  const std::string lzh = ReadFileBytes(sample.Save(dir, qcLzh));
  // Offset of page i's record data (its length field) and of the pictures.
  auto dataAt = [](const std::string& s, int32_t i) {
    const size_t at = PageAt(s, i);
    return at + 20 + static_cast<size_t>(GetI32(s, at + 16));
  };
  const size_t pictures = PageAt(plain, 3);
  ASSERT_EQ(GetI32(plain, pictures), QfdTagImage);
  const size_t preview = 1836 + static_cast<size_t>(GetI32(plain, 1832));
  // Each row cuts the file at another kind of place. Pages before the cut are whole, the page at
  // the cut may be partial, and the ones behind it are zero.
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int32_t> messages;
    int32_t wholePages;  // pages 0.. that load whole
    // A lower bound: this many bytes must match, and what follows them is not compared. A
    // run-length record yields its first chunk of 65530 bytes once that chunk is complete, while
    // 60 bytes of LZHUF stream must yield at least 40.
    size_t cutHead;      // bytes of the next page that load as saved (0: the page is zero)
    bool preview;
    int32_t pictures;
  } cases[] = {
      {"inside a plain page record", plain.substr(0, dataAt(plain, 1) + 4 + 1000), {}, 1, 1000, true, 0},
      // After its first record (one chunk of 65,530 bytes).
      {"inside a run-length page record",
       rle.substr(0, dataAt(rle, 1) + 4 + 2 + static_cast<uint16_t>(GetI32(rle, dataAt(rle, 1) + 4)) + 10), {537}, 1,
       65530, true, 0},
      {"inside an LZHUF page stream", lzh.substr(0, dataAt(lzh, 1) + 4 + 60), {}, 1, 40, true, 0},
      {"inside a thumbnail", plain.substr(0, PageAt(plain, 2) + 30), {}, 2, 0, true, 0},
      {"before a page's record", plain.substr(0, dataAt(plain, 2) + 2), {}, 2, 0, true, 0},
      {"inside the second picture", plain.substr(0, plain.size() - 300), {}, 3, 0, true, 1},
      {"inside the preview", plain.substr(0, preview + 100), {536}, 0, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = dir / "cut.qfd";
    WriteFileBytes(path, c.bytes);
    TLoaded l;
    // A page that is not reached has to be cleared and not merely skipped; otherwise this 9 would
    // survive in page 2.
    l.Doc->Pages[2].ObjCount = 9;  // zeroed unless loaded
    EXPECT_FALSE(l.Load(path.string()));
    EXPECT_EQ(l.Messages.Numbers, c.messages);
    EXPECT_EQ(l.ProductType, 12);
    // All the cuts lie behind the settings block, so header and settings must arrive complete in
    // each case.
    EXPECT_EQ(std::memcmp(PxDocHeaderBytes(*l.Doc), PxDocHeaderBytes(*sample.Doc), PxDocSettingsSize), 0);
    EXPECT_EQ(ShortStrText(l.Doc->Title), "여름 앨범");
    ASSERT_EQ(l.Doc->PageCount, 3);
    // The strip is told about all three pages, the ones whose data is gone included, so its
    // entries stay in step with the document.
    ASSERT_EQ(l.Strip.Added.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const Bytes saved = PageBytes(sample.Doc->Pages[i]);
      const Bytes loaded = PageBytes(l.Doc->Pages[i]);
      if (i < c.wholePages) {
        EXPECT_TRUE(loaded == saved);
        EXPECT_TRUE(SameBitmap(l.Strip.Added[i].Thumb, sample.Strip.Source[i]));
      } else if (i == c.wholePages && c.cutHead) {
        EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + static_cast<long>(c.cutHead), loaded.begin()));
        // The page name has to be readable even from the short LZHUF cut, so a partly loaded page
        // can still be recognised.
        EXPECT_EQ(ShortStrText(l.Doc->Pages[i].Name), "Page " + std::to_string(i));
      } else {
        EXPECT_TRUE(loaded == Bytes(saved.size(), 0));
      }
    }
    EXPECT_EQ(l.Preview.Width(), c.preview ? 30 : 0);
    int32_t count = 0, bytes = 0;
    l.Store.GetTotals(count, bytes);
    EXPECT_EQ(count, c.pictures);
  }
  // What the reader cannot read at all is refused as before.
  TLoaded header;
  // A thousand bytes end inside the 1828-byte header, so there is no document to build and the
  // file is refused with 534.
  WriteFileBytes(dir / "header.qfd", plain.substr(0, 1000));
  EXPECT_FALSE(header.Load((dir / "header.qfd").string()));
  EXPECT_EQ(header.Messages.Numbers, std::vector<int32_t>{534});
  EXPECT_EQ(header.ProductType, PxProductUnknown);
}

// A copy overwritten with zeros from some point on loads as the file cut
// there: its pages as far as the bytes go, no picture taken from the zeros.
// A few zero bytes at the end are no damage.
TEST(QfdFile, FilesEndingInZerosLoadAsCutWhereTheZerosStart) {
  TempDir dir;
  TSample sample;
  const std::string plain = ReadFileBytes(sample.Save(dir, qcNone));
  const std::string lzh = ReadFileBytes(sample.Save(dir, qcLzh));
  auto load = [&](const std::string& bytes, TLoaded& l) {
    WriteFileBytes(dir / "damaged.qfd", bytes);
    return l.Load((dir / "damaged.qfd").string());
  };
  for (const std::string* file : {&plain, &lzh}) {
    // One point lies 10 bytes into page 2's thumbnail, the other inside the first picture block's
    // name, so both a cut page and a cut picture are compared.
    for (size_t keep : {PageAt(*file, 2) + 30, PageAt(*file, 3) + 100}) {
      SCOPED_TRACE(keep);
      std::string zeroed = *file;
      std::fill(zeroed.begin() + static_cast<long>(keep), zeroed.end(), '\0');
      // Zero bytes that happen to stand just before the cut cannot be told from the overwritten
      // ones. They are removed here too, so both files end at the last byte that is not zero.
      std::string cut = file->substr(0, keep);
      while (!cut.empty() && cut.back() == '\0') cut.pop_back();
      TLoaded a, b;
      EXPECT_FALSE(load(zeroed, a));
      EXPECT_FALSE(load(cut, b));
      // The two loads are compared with each other, in messages, pages and picture totals, so the
      // test needs no list of what survives at each point.
      EXPECT_EQ(a.Messages.Numbers, b.Messages.Numbers);
      ASSERT_EQ(a.Doc->PageCount, b.Doc->PageCount);
      for (int32_t i = 0; i < a.Doc->PageCount; ++i) EXPECT_TRUE(PageBytes(a.Doc->Pages[i]) == PageBytes(b.Doc->Pages[i]));
      int32_t countA = 0, countB = 0, bytesA = 0, bytesB = 0;
      a.Store.GetTotals(countA, bytesA);
      b.Store.GetTotals(countB, bytesB);
      EXPECT_EQ(countA, countB);
      EXPECT_EQ(bytesA, bytesB);
    }
  }
  // Zeros after the trailer's place are not looked at: a whole file with a
  // short zero tail past its end still loads its two pictures.
  TLoaded padded;
  // Sixteen zeros behind the end banner must not be taken for an overwritten tail: the result is
  // true and both pictures are there.
  EXPECT_TRUE(load(lzh + std::string(16, '\0'), padded));
  int32_t count = 0, bytes = 0;
  padded.Store.GetTotals(count, bytes);
  EXPECT_EQ(count, 2);
}

// A settings block with another tag leaves the settings as they were and
// the rest of the file loads.
TEST(QfdFile, SettingsOfAnotherTagAreLeftAlone) {
  TempDir dir;
  TSample sample;
  const std::string lzh = ReadFileBytes(sample.Save(dir, qcLzh));
  const size_t preview = 1836 + static_cast<size_t>(GetI32(lzh, 1832));
  std::string wrongTag = lzh;
  PutI32(wrongTag, 1828, 0x03000001);
  // Leaves the block out altogether, so the preview follows the header directly at 1828.
  const std::string noBlock = lzh.substr(0, 1828) + lzh.substr(preview);
  for (const auto& [what, bytes] : {std::pair{"wrong tag", wrongTag}, std::pair{"no settings block", noBlock}}) {
    SCOPED_TRACE(what);
    WriteFileBytes(dir / "settings.qfd", bytes);
    TLoaded l;
    // A value the file does not have, set before loading, shows whether the settings were really
    // left alone or replaced by defaults.
    SetShortStrBytes(l.Doc->Designer, "kept designer");
    const Bytes before(PxDocHeaderBytes(*l.Doc), PxDocHeaderBytes(*l.Doc) + PxDocSettingsSize);
    EXPECT_TRUE(l.Load((dir / "settings.qfd").string()));
    EXPECT_TRUE(l.Messages.Numbers.empty());
    EXPECT_TRUE(Bytes(PxDocHeaderBytes(*l.Doc), PxDocHeaderBytes(*l.Doc) + PxDocSettingsSize) == before);
    // The title arrives although no settings block was accepted, so it is read from the file's
    // header.
    EXPECT_EQ(ShortStrText(l.Doc->Title), "여름 앨범");
    ASSERT_EQ(l.Doc->PageCount, 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(PageBytes(l.Doc->Pages[i]) == PageBytes(sample.Doc->Pages[i]));
    EXPECT_EQ(l.Preview.Width(), 30);
    EXPECT_TRUE(l.Store.Exists(1) && l.Store.Exists(2));
  }
}

// The reader keeps its buffers between loads: what one load read must not
// show through in the next, shorter one.
TEST(QfdFile, EachLoadReadsOnlyItsOwnFile) {
  TempDir dir;
  TSample sample;
  // Gives the far end of the record a value that is not zero. Were it zero, leftovers from an
  // earlier whole page would look the same as a properly cleared tail.
  sample.Doc->Pages[1].Objs[PxMaxObjs - 1].Color = 0x5A5A5A5A;  // near the end of the record
  const Bytes page1 = PageBytes(sample.Doc->Pages[1]);
  const Bytes head1(page1.begin(), page1.begin() + 1000);
  Bytes cut1 = head1;
  cut1.resize(page1.size(), 0);
  ASSERT_NE(cut1, page1);
  const std::string rle = ReadFileBytes(sample.Save(dir, qcRle));
  const std::string lzh = ReadFileBytes(sample.Save(dir, qcLzh));
  const size_t trailer = 128 + std::strlen(QfdEndBanner);
  // The order of the rows is the test: each short page is loaded right after a whole one, whose
  // bytes would show through if the buffer were not cleared.
  struct Case {
    const char* what;
    std::string bytes;
    bool result;
    std::vector<int32_t> messages;
    const Bytes* page1;
  } cases[] = {
      {"LZHUF, whole", lzh, true, {}, &page1},
      {"LZHUF, page 1 short", WithPageData(lzh, 1, LzhPack(head1.data(), head1.size())), true, {}, &cut1},
      {"run-length, whole", rle, true, {}, &page1},
      {"run-length, page 1 short", WithPageData(rle, 1, RlePack(head1.data(), head1.size())), true, {537}, &cut1},
      {"LZHUF, whole again", lzh, true, {}, &page1},
      {"LZHUF without its trailer", lzh.substr(0, lzh.size() - trailer), false, {}, &page1},
  };
  // One receiver serves all the rows. Its message list and strip just grow, so they are emptied
  // before each load.
  TLoaded l;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = dir / "load.qfd";
    WriteFileBytes(path, c.bytes);
    l.Messages.Numbers.clear();
    l.Strip.Added.clear();
    EXPECT_EQ(l.Load(path.string()), c.result);
    EXPECT_EQ(l.Messages.Numbers, c.messages);
    ASSERT_EQ(l.Doc->PageCount, 3);
    EXPECT_EQ(PageBytes(l.Doc->Pages[0]), PageBytes(sample.Doc->Pages[0]));
    EXPECT_TRUE(PageBytes(l.Doc->Pages[1]) == *c.page1);
    EXPECT_EQ(PageBytes(l.Doc->Pages[2]), PageBytes(sample.Doc->Pages[2]));
    ASSERT_EQ(l.Strip.Added.size(), 3u);
    EXPECT_TRUE(SameBitmap(l.Strip.Added[1].Thumb, sample.Strip.Source[1]));
    EXPECT_EQ(l.Preview.Width(), 30);
    EXPECT_EQ(l.Store.Item(1)->Frame, Block(5000, 1));
  }
}

TEST(QfdFile, FailedSaveKeepsTheOldFile) {
  TempDir dir;
  TSample sample;
  const std::string name = sample.Save(dir, qcRle);
  const std::string before = ReadFileBytes(name);
  TMessages m;
  // Compression 5 does not exist: nothing is written.
  EXPECT_FALSE(SaveQfdFile(name, *sample.Doc, sample.Store, true, nullptr, 5, &sample.Strip, &sample.Preview, m.Env()));
  // The refused save must leave the file under this name as it was, not empty it or leave it half
  // written.
  EXPECT_EQ(ReadFileBytes(name), before);
  // A folder that cannot be made.
  WriteFileBytes(dir / "plainfile", "x");
  // The parent in this path is an ordinary file, so no folder of that name can be created and the
  // save has to fail.
  EXPECT_FALSE(SaveQfdFile((dir / "plainfile" / "doc.qfd").string(), *sample.Doc, sample.Store, true, nullptr, qcRle,
                           &sample.Strip, &sample.Preview, m.Env()));
  // No temporary files are left behind.
  size_t entries = 0;
  // Two regular files are expected, the saved document and plainfile. One more would be a leftover
  // of a failed save.
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) entries += e.is_regular_file();
  EXPECT_EQ(entries, 2u);

  // The editor's progress bar follows the steps.
  TProgressOSX bar(nullptr);
  TQfdProgressBar barSink(&bar);
  EXPECT_TRUE(SaveQfdFile(name, *sample.Doc, sample.Store, true, &barSink, qcRle, &sample.Strip, &sample.Preview,
                          m.Env()));
  // Seven steps: the two pictures in use, three pages and two more. The bar standing at its
  // maximum shows that the steps reach it through TQfdProgressBar.
  EXPECT_EQ(bar.MaxValue(), 7);
  EXPECT_EQ(bar.Progress(), 7);

  // Progress: pictures used + pages + 2 steps, one for each.
  TCountingProgress progress;
  EXPECT_TRUE(SaveQfdFile(name, *sample.Doc, sample.Store, true, &progress, qcNone, &sample.Strip, &sample.Preview,
                          m.Env()));
  EXPECT_EQ(progress.Max, 2 + 3 + 2);
  EXPECT_EQ(progress.Steps, progress.Max);
}

TEST(QfdFile, LoadPageImagesDecodesTheSlotsOfOnePage) {
  TDocPtr doc = NewDoc();
  TObjFileDB store(nullptr);
  TBitmap32 half(16, 8, pf32bit);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) half.Pixel(x, y) = 0x20808080u;  // alpha 32
  TMemoryStream pseudo, plain;
  SetJpegPseudoRGBA();
  ASSERT_TRUE(EncodeJpeg(half, pseudo, 95));
  ASSERT_TRUE(EncodeJpeg(half, plain, 95));
  store.AddEncodedBytes(-1, "C:\\Photos\\one.JPG", fmtJpg, pseudo.TakeBytes(), {});
  // Holds JPEG data under a PNG name and format, and still has to decode, so the bytes themselves
  // must decide how it is read.
  store.AddEncodedBytes(-1, "two.png", fmtPNG, plain.TakeBytes(), {});
  doc->PageCount = 2;
  TPxPageRec& p = doc->Pages[1];
  p.ObjCount = 2;
  p.Objs[0].PiPs[0].ImgID = 1;
  p.Objs[1].PiPMax = 2;
  p.Objs[1].PiPs[2].ImgID = 2;
  p.Objs[1].PiPs[3].ImgID = 2;  // beyond PiPMax: not decoded
  TCountingProgress progress;
  EXPECT_TRUE(LoadPageImages(*doc, store, 1, &progress));
  // Two slots are decoded, one in each object. The slot beyond PiPMax adds nothing to the maximum,
  // although it names an existing picture.
  EXPECT_EQ(progress.Max, 2);
  EXPECT_EQ(progress.Steps, 2);
  TBitmap32* one = PiPBmp(p.Objs[0].PiPs[0]);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->Width(), 16);
  EXPECT_EQ(one->Pixel(3, 3) >> 24, 255u);  // ".JP" without a mask: opaque
  ASSERT_NE(PiPBmp(p.Objs[1].PiPs[2]), nullptr);
  EXPECT_EQ(PiPBmp(p.Objs[1].PiPs[3]), nullptr);
  EXPECT_EQ(PiPMsk(p.Objs[1].PiPs[2]), nullptr);
  // With a page count of 2 the valid indexes are 0 and 1, so index 2 is turned down.
  EXPECT_FALSE(LoadPageImages(*doc, store, 2, &progress));
  // Releases the bitmaps held by the page's slots, so the pointer in one must not be used after
  // this.
  FreeDocBitmaps(*doc);
}

TEST(QfdBmp, ImagesRoundTripAndDamageIsRefused) {
  const TBitmap32 pic = Picture(5, 3, 4);
  const Bytes image = BmpImageFromBitmap(pic);
  // 54 bytes of headers and 60 of pixels, 114 in all.
  ASSERT_EQ(image.size(), 54u + 5 * 3 * 4);
  TBitmap32 back;
  ASSERT_TRUE(BitmapFromBmpImage(image.data(), image.size(), back));
  EXPECT_TRUE(SameBitmap(back, pic));
  // A row either overwrites a header field or cuts the end off. Zero in at means no field is
  // changed, and zero in cut means nothing is removed.
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    size_t cut;
  } cases[] = {
      {"cut pixels", 0, 0, 20},
      {"huge width", 18, 100000, 0},
      {"pixel offset past the end", 10, 1000, 0},
      {"8 bits per pixel", 28, 8, 0},
      {"compressed", 30, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bad = image;
    if (c.cut) bad.resize(bad.size() - c.cut);
    // Bits per pixel, at offset 28 of a BMP, is a 16-bit field, while the others patched here have
    // 32 bits. Writing four bytes at 28 would also change the compression field behind it.
    if (c.at) std::memcpy(bad.data() + c.at, &c.value, c.at == 28 ? 2 : 4);
    TBitmap32 keep = Picture(2, 2, 1);
    // A refused image must leave the target bitmap as it was, which the 2-pixel width confirms.
    EXPECT_FALSE(BitmapFromBmpImage(bad.data(), bad.size(), keep));
    EXPECT_EQ(keep.Width(), 2);
  }
}

// Folds the bytes into 64 bits, XOR first and then a multiplication that wraps. The loop takes
// them as unsigned char, so values from 0x80 up are not sign-extended. The stored hashes are tied
// to these constants and this order.
uint64_t Fnv64(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// A design of many varied pages: more pages than the writer packs at once,
// objects and texts differing from page to page, one page without a
// thumbnail in the strip.
void VaryPages(TSample& s) {
  const int32_t pages = s.Doc->PageCount;
  s.Doc->Pages[0].Attr = ppaCoverDouble;
  for (int32_t i = 0; i < pages; ++i) {
    TPxPageRec& p = s.Doc->Pages[i];
    // Between 2 and 8 objects, depending on the page: page 9 gets 2 + 9 % 7 = 4. The first two
    // come from TSample's constructor, so the inner loop starts at 2.
    p.ObjCount = 2 + i % 7;
    for (int32_t o = 2; o < p.ObjCount; ++o) {
      TPxObjRec& obj = p.Objs[o];
      obj.Attr = (o + i) % 3 == 0 ? paImgS : paPoly1;
      obj.PtsCnt = 4;
      for (int k = 0; k < 4; ++k)
        obj.Pts[k] = TFPoint{static_cast<float>(i * 17 + o * 5 + k), static_cast<float>(i * 3 + o * k)};
      obj.PiPs[0].ImgID = (o + i) % 2 + 1;
      obj.TextInfo.Text = StrToPxWStr("Text " + std::to_string(i * 100 + o));
    }
    // Widths run from 12 to 16 and heights from 9 to 11, so thumbnail lengths differ between
    // pages.
    s.Strip.Source[i] = Picture(12 + i % 5, 9 + i % 3, static_cast<uint32_t>(i * 31 + 7));
  }
  // With 23 pages this is page 11, for which GetPageBitmap then answers false.
  s.Strip.Source.erase(pages / 2);
}

// The bytes the writer produced before its page blocks were packed on
// several threads; any change to the writer or its encoders shows here.
TEST(QfdFile, SavedFilesKeepTheirBytes) {
  TempDir dir;
  TSample three;
  TSample one({ppaPageSingle});
  TSample many(std::vector<TPxPageAttr>(23, ppaPageDouble));
  VaryPages(many);
  struct Case {
    const char* what;
    TSample* sample;
    uint8_t compression;
    bool pictures;
    uint64_t hash;
  } cases[] = {
      {"three pages, plain", &three, qcNone, true, 0xbdf6204130b3a3feull},
      {"three pages, run-length", &three, qcRle, true, 0x119902daa1e3eeb2ull},
      {"three pages, LZHUF", &three, qcLzh, true, 0x316f896ab46ae42bull},
      {"one page, LZHUF, no pictures", &one, qcLzh, false, 0x5f032256f1b19f3dull},
      {"23 pages, run-length", &many, qcRle, true, 0x3de860453d1e4d19ull},
      {"23 pages, LZHUF", &many, qcLzh, true, 0x545c4085f383549bull},
  };
  for (TSample* sample : {&three, &one, &many}) {
    // The document's dates are those of its making.
    std::memset(static_cast<void*>(&sample->Doc->Created), 7, sizeof sample->Doc->Created);
    // Dates are part of what gets saved, so the current time in them would give a new hash on each
    // run. The fill values 7 and 9 mean nothing beyond being constant and different.
    std::memset(static_cast<void*>(&sample->Doc->Modified), 9, sizeof sample->Doc->Modified);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = ReadFileBytes(c.sample->Save(dir, c.compression, c.pictures, 5));
    // On failure the new hash is printed in the notation of the table, so it can be compared with
    // the stored value.
    EXPECT_EQ(Fnv64(bytes), c.hash) << std::hex << "0x" << Fnv64(bytes);
  }
}

}  // namespace
