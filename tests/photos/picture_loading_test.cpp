/*
 * Checks folder listing and thumbnail making against real files written into a temporary
 * directory. A folder scan takes mode, print size, paper and format filters, fills a TImgDB whose
 * entries start at index 1, and hands back the byte total, the listed names and a file count
 * through reference and pointer parameters. The thumbnail tests send pictures, generic files and
 * forged headers through a TDSP_Effect and look at the bitmap, the size and the entry it fills.
 * Outputs are often preset to odd values, so that a call which leaves them alone can be told from
 * one that sets them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

#include <memory>

#include "foundation/file_format.h"
#include "foundation/sys_info.h"
#include "imaging/jpeg_codec.h"
#include <QImage>
#include "photos/dsp_effect.h"
#include "tests/imaging/forged_pictures.h"
#include "tests/imaging/jpeg_fixture.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/test_support.h"

using namespace xTypes_Photo;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// All 32 bits of the format mask are set, so a scan given this mask turns no file away for its
// format.
constexpr TFormats AllFormats = 0xFFFFFFFF;

// An orientation of 0 or an empty date leaves that tag out, but the APP1 segment is still
// inserted. Tag 274 is the EXIF orientation and sits in IFD0; 36867 is the time the picture was
// taken and belongs in the Exif sub-directory.
std::string ExifJpeg(int w, int h, int orientation, const std::string& date) {
  jpegfixture::TExifWriter exif;
  if (orientation) exif.Short(jpegfixture::TExifWriter::dIfd0, 274, static_cast<uint16_t>(orientation));
  if (!date.empty()) exif.Ascii(jpegfixture::TExifWriter::dExif, 36867, date);
  return jpegfixture::InsertAfterSoi(jpegfixture::EncodeGradientJpeg(w, h), {exif.App1()});
}

// Returns void because ASSERT_TRUE needs it. A failed save ends only this helper, and the calling
// test runs on without the file.
void WritePng(const std::filesystem::path& p, int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(0xFF1E140A);
  ASSERT_TRUE(img.save(QString::fromStdString(p.string()), "PNG"));
}

// Works on a local copy of the field. The unary plus in the checks below does the same for
// numbers: gtest takes its arguments by reference, and the plus gives it a temporary instead of
// the entry's own field.
std::string Path(const TImgDBEntry& e) {
  TLenStr<514> p = e.Path;
  return LenStrToStr(p);
}

}  // namespace

// A question mark takes exactly one character, so "a?c" refuses both "ac" and "abcd". The closing
// "*.*" needs no dot in the name: "noext" matches it, and so does a name that ends right after
// "iglo_".
TEST(FolderListing, WindowsMasks) {
  struct { const char* name; const char* mask; bool match; } cases[] = {
      {"a.jpg", "*.*", true},          {"noext", "*.*", true},       {"A.JPG", "*.jpg", true},
      {"abc", "a?c", true},            {"ac", "a?c", false},         {"abcd", "a?c", false},
      {"0001_Photo04x06___iGlo_x.jpg", "?????P????04x06___?Glo_*.*", true},
      {"0001_Print04x06___iGlo_x.jpg", "?????P????04x06___?Glo_*.*", true},
      {"0001_Xhoto04x06___iGlo_x.jpg", "?????P????04x06___?Glo_*.*", false},
      {"0001_photo04X06___iglo_", "?????P????04x06___?Glo_*.*", true},
      {"ä.jpg", "Ä.jpg", false},  // only ASCII letters fold
  };
  for (const auto& c : cases) EXPECT_EQ(MatchFileMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

// A comparison that looks at eight bytes first must still settle ties by the rest: "IMG_0001.jpg"
// and "IMG_00010.jpg" share "IMG_0001", then '.' (0x2E) comes before '0' (0x30).
TEST(FolderListing, NamesInByteOrder) {
  // Names alike in their first eight bytes, shorter ones, bytes past 0x7F.
  const std::vector<std::string> names = {"IMG_00010.jpg", "IMG_0001.jpg", "IMG_00009.jpg", "a", "ab", "abcdefgh",
                                          "abcdefghi", "abcdefgg~", "\xc3\xa9t\xc3\xa9.jpg", "Z.jpg", "\xff.jpg",
                                          "abcdefgh\xff", "abcdefgh "};
  TempDir dir;
  for (const std::string& n : names) WriteFileBytes(dir / n, "x");
  std::vector<std::string> want = names, got;
  // std::string compares bytes as unsigned values, so "abcdefgh\xff" sorts after "abcdefghi". A
  // comparison of signed chars would put it first.
  std::sort(want.begin(), want.end());
  for (const TListedFile& f : ListFolder(dir.Path().string(), "*.*")) got.push_back(f.Name);
  EXPECT_EQ(got, want);
}

TEST(FolderScan, DatesOfALargeFolderLandInTheirOwnEntries) {
  // Enough files for the dates to be read on several threads.
  TempDir dir;
  // The index doubles as seconds past midnight, so file 299 gets 00:04:59 and dates rise with the
  // names. Where i % 3 is 1 the file has no date tag.
  for (int i = 0; i < 300; ++i) {
    char name[32], date[32];
    std::snprintf(name, sizeof name, "p%03d.jpg", i);
    std::snprintf(date, sizeof date, "2020:01:01 %02d:%02d:%02d", i / 3600, i / 60 % 60, i % 60);
    WriteFileBytes(dir / name, ExifJpeg(8, 8, 0, i % 3 == 1 ? "" : date));
  }
  TDSP_Effect dsp(nullptr);
  // The table holds thousands of entries, so it goes on the heap and not on the test's stack.
  auto db = std::make_unique<TImgDB>();
  int64_t total = 0;
  dsp.ScanFolder(dir.Path().string(), bmImage, psAll, pDnCare, prsAll, FormatBit(fmtJpg), total, *db);
  ASSERT_EQ(db->Count, 300);
  double last = 0;
  for (int i = 0; i < 300; ++i) {
    // Entries count from 1, so file i is found in Items[i + 1].
    const double date = db->Items[size_t(i + 1)].ExifDate;
    if (i % 3 == 1) {
      EXPECT_EQ(date, DefaultPhotoDate) << i;
    } else {
      // Strictly rising dates show that none was swapped or stored twice. Entries with the default
      // date leave last as it is, so each dated file is measured against the dated one before it.
      EXPECT_GT(date, last) << i;
      last = date;
    }
  }
}

TEST(FolderScan, AFullTableTakesPlainFilesPastNamesThatAreNone) {
  // Names that are no plain files among the first of the table's size take
  // no room: the files after them fill it, in order.
  TempDir dir;
  const std::string tiny = ExifJpeg(8, 8, 0, "2020:01:01 00:00:01");
  // Two files more than the table holds, so it can still be filled when unsuitable names are
  // passed over, and something is left to turn away.
  for (int i = 0; i < ImgDBCapacity + 2; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%05d.jpg", i);
    WriteFileBytes(dir / name, tiny);
  }
  // The suffix letters sort these names in between: '.' comes before 'b', so "f00000b.jpg" follows
  // "f00000.jpg" and precedes "f00001.jpg". Three such names matching *.jpg lie near the front. If
  // they took room, a table of 3500 would end at f03496.jpg instead of f03499.jpg.
  std::filesystem::create_symlink(dir / "gone.jpg", dir / "f00000b.jpg");
  // Opening a pipe for reading blocks until a writer turns up, so a scan that opened this one to
  // look for a date would hang.
  ASSERT_EQ(::mkfifo((dir / "f00001p.jpg").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_directory_symlink(dir / "sub", dir / "f00002d.jpg");
  TDSP_Effect dsp(nullptr);
  auto db = std::make_unique<TImgDB>();
  std::vector<TListedFile> listed;
  int64_t total = 0;
  dsp.ScanFolder(dir.Path().string(), bmImage, psAll, pDnCare, prsAll, FormatBit(fmtJpg), total, *db, &listed);
  ASSERT_EQ(db->Count, ImgDBCapacity);
  ASSERT_EQ(listed.size(), size_t(ImgDBCapacity));
  char last[32];
  std::snprintf(last, sizeof last, "f%05d.jpg", ImgDBCapacity - 1);
  EXPECT_EQ(Path(db->Items[size_t(ImgDBCapacity)]), (dir / last).string());
  EXPECT_EQ(listed.back().Name, last);
  // The two files past the full table add nothing to the byte total.
  EXPECT_EQ(total, int64_t(ImgDBCapacity) * int64_t(tiny.size()));
  // The date of the very last slot is read too, which catches a date pass that stops one entry
  // short.
  EXPECT_NE(+db->Items[size_t(ImgDBCapacity)].ExifDate, DefaultPhotoDate);
}

TEST(FolderScan, ListsPlainFilesSortedWithSizesAndDates) {
  TempDir dir;
  WriteFileBytes(dir / "b.jpg", ExifJpeg(40, 30, 0, "2021:05:06 07:08:09"));
  WriteFileBytes(dir / "a.jpg", ExifJpeg(40, 30, 0, ""));
  // This text is 36 bytes long, the FileSize expected of entry 3 below.
  WriteFileBytes(dir / "c.png", "not really a png, but listed by name");
  WriteFileBytes(dir / ".hidden.jpg", "x");
  WriteFileBytes(dir / "d.txt", "x");
  // A directory with a picture's extension must not be listed. With the hidden file and the .txt
  // also left out, three entries remain: a.jpg, b.jpg and c.png.
  std::filesystem::create_directory(dir / "sub.jpg");
  TDSP_Effect dsp(nullptr);
  auto db = std::make_unique<TImgDB>();
  // Starts at -1 so that the total can only come out right if the scan sets it.
  int64_t total = -1;
  const TFormats pictures = FormatBit(fmtJpg) | FormatBit(fmtPNG);
  // With or without a closing slash the folder must give the same paths, with a single slash
  // before the file name.
  for (std::string folder : {dir.Path().string(), dir.Path().string() + "/"}) {
    db->Clear();
    dsp.ScanFolder(folder, bmImage, psAll, pDnCare, prsAll, pictures, total, *db);
    ASSERT_EQ(db->Count, 3) << folder;
    EXPECT_EQ(Path(db->Items[1]), (dir / "a.jpg").string());
    EXPECT_EQ(Path(db->Items[3]), (dir / "c.png").string());
    EXPECT_EQ(+db->Items[1].ExifDate, DefaultPhotoDate);
    EXPECT_NE(+db->Items[2].ExifDate, DefaultPhotoDate);
    EXPECT_EQ(+db->Items[3].ExifDate, DefaultPhotoDate);
    EXPECT_EQ(+db->Items[3].FileSize, 36);
    EXPECT_NE(+db->Items[3].FileTime, 0u);
    EXPECT_EQ(total, int64_t(+db->Items[1].FileSize) + db->Items[2].FileSize + db->Items[3].FileSize);
  }
  // A size filter lists only option-prefixed names of that size.
  WriteFileBytes(dir / "0001_Photo04x06___iGlo_SN_x.jpg", "x");
  WriteFileBytes(dir / "0002_Photo05x07___iGlo_SN_x.jpg", "x");
  db->Clear();
  // Of the two prefixed names only the 04x06 one passes. The plain a.jpg, b.jpg and c.png drop out
  // as well, since they carry no size in their names.
  dsp.ScanFolder(dir.Path().string(), bmImage, ps04x06, pGlossy, prsAll, pictures, total, *db);
  ASSERT_EQ(db->Count, 1);
  // A made-up count, so that the 0 below proves that scanning an absent folder empties the table
  // and doesn't just leave it alone.
  db->Count = 5;
  dsp.ScanFolder((dir / "absent").string(), bmImage, psAll, pDnCare, prsAll, pictures, total, *db);
  EXPECT_EQ(db->Count, 0);
  EXPECT_EQ(total, 0);
}

TEST(FolderScan, StopsAt3500Entries) {
  TempDir dir;
  // Sizes run from 1 to 7 bytes in turn. The first 3500 files make 500 rounds of 28 bytes, 14000
  // in all; a total that also took in the last 100 files would be larger.
  for (int i = 0; i < 3600; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%04d.jpg", i);
    WriteFileBytes(dir / name, std::string(static_cast<size_t>(1 + i % 7), 'x'));
  }
  TDSP_Effect dsp(nullptr);
  auto db = std::make_unique<TImgDB>();
  int64_t total = 0;
  int32_t files = 0;
  dsp.ScanFolder(dir.Path().string(), bmImage, psAll, pDnCare, prsAll, AllFormats, total, *db, nullptr, &files);
  EXPECT_EQ(db->Count, 3500);
  EXPECT_EQ(files, 3600);  // the files past the full table counted too
  int64_t expect = 0;
  for (int i = 0; i < 3500; ++i) expect += 1 + i % 7;
  EXPECT_EQ(total, expect);
}

TEST(Thumbnails, QuickDecodeScaleAndSuggestedSizes) {
  TempDir dir;
  WriteFileBytes(dir / "big.jpg", jpegfixture::EncodeGradientJpeg(4000, 3000));
  WriteFileBytes(dir / "k.jpg", jpegfixture::EncodeGradientJpeg(1000, 600));
  TDSP_Effect dsp(nullptr);
  // The decoder shrinks by 1, 2, 4 or 8, as far as the long side stays at least the wanted size.
  // For 4000 and 600, an eighth is 500 and too small, so a quarter gives 1000. For 1000 and 145,
  // an eighth is 125, so a quarter gives 250. A wanted size of 0 decodes in full.
  struct { const char* file; int thumb, longSide, width; } cases[] = {
      {"big.jpg", 145, 4000, 500}, {"big.jpg", 600, 4000, 1000}, {"k.jpg", 145, 1000, 250},
      {"k.jpg", 0, 1000, 1000},
  };
  for (const auto& c : cases) {
    TBitmap32 b;
    dsp.Thumbnail_Quick((dir / c.file).string(), b, c.thumb, c.longSide);
    EXPECT_EQ(b.Width(), c.width) << c.file << " " << c.thumb;
  }
  // The rows sit on the edges between sizes: 999 and 1000 differ, and so do 1399 and 1400. From
  // 3400 on there is no larger step and the answer falls back to 4x6.
  struct { int l; int size; } sizes[] = {{999, ps03x05}, {1000, ps04x06}, {1399, ps05x07}, {1400, ps08x10},
                                         {2000, ps10x15}, {2799, ps11x14}, {3399, ps12x17}, {3400, ps04x06}};
  for (const auto& s : sizes) EXPECT_EQ(TDSP_Effect::SizeForPixels({s.l, 10}), s.size) << s.l;
  EXPECT_EQ(TDSP_Effect::OrientationOf({300, 200}), 1);
  EXPECT_EQ(TDSP_Effect::OrientationOf({200, 300}), 2);
  // A square picture counts as landscape.
  EXPECT_EQ(TDSP_Effect::OrientationOf({200, 200}), 1);
}

TEST(Thumbnails, TwoSizesOfOnePhotoShareADecodeButNeverAStaleOne) {
  TempDir dir;
  const auto photo = dir / "p.jpg";
  // The seed adds 90 to each sample modulo 256. The dimensions stay the same, so a decode kept
  // from the earlier file would show only in its pixels.
  auto write = [&](int seed) {
    WriteFileBytes(photo, jpegfixture::EncodeJpeg(1600, 1200, 3, [seed](int x, int y, int c) {
      return static_cast<uint8_t>((x / 16 + y / 16 + c * 70 + seed * 90) & 0xFF);
    }));
  };
  write(0);
  TDSP_Effect dsp(nullptr);
  // The declarators below are initialised from left to right, so the ratio thumbnail is made first
  // and the square one then meets whatever decode it left behind.
  auto make = [&](int size, TThumbStyle style) {
    TBitmap32 thumb;
    TImgDBEntry e;
    TPoint want{size, size};
    dsp.MakeThumbnail(photo.string(), thumb, rtNone, size, 0, want, e, style);
    return thumb;
  };
  // The square comes out as the codec's own square thumbnail, also right
  // after the ratio one of the same file.
  const TBitmap32 ratio = make(145, tsRatio), square = make(80, tsSquare);
  TBitmap32 expected;
  ASSERT_TRUE(LoadJpegFileSquareThumb(expected, photo.string(), 80));
  ASSERT_EQ(square.Width(), 80);
  ASSERT_EQ(square.Height(), 80);
  // Every seventh pixel each way is enough to show a shifted crop or another scaling, and ASSERT
  // stops at the first difference.
  for (int y = 0; y < 80; y += 7)
    for (int x = 0; x < 80; x += 7) ASSERT_EQ(square.Pixel(x, y), expected.Pixel(x, y)) << x << "," << y;
  // The file rewritten (same size and name): decoded afresh.
  write(1);
  const TBitmap32 again = make(145, tsRatio);
  // Equal widths must be certain first, or the pixel compared next would lie at another place in
  // the picture.
  ASSERT_EQ(again.Width(), ratio.Width());
  EXPECT_NE(again.Pixel(70, 50), ratio.Pixel(70, 50));
}

TEST(Thumbnails, EntriesByKind) {
  TempDir dir;
  WriteFileBytes(dir / "tall.jpg", jpegfixture::EncodeGradientJpeg(1200, 1800));
  // Stored as 600 by 400. Orientation 6 means a quarter turn, so the entry must report 400 by 600.
  WriteFileBytes(dir / "phone.jpg", ExifJpeg(600, 400, 6, ""));
  WritePng(dir / "wide.png", 300, 200);
  WritePng(dir / "high.png", 200, 300);
  WriteFileBytes(dir / "doc.pdf", "%PDF-1.4" + std::string(200, ' '));
  WriteFileBytes(dir / "thing.xyz", std::string(200, 'x'));
  // One byte under the limit; the .bmp file next to it lies exactly on it.
  WriteFileBytes(dir / "s99.jpg", std::string(99, 'x'));
  WriteFileBytes(dir / "s100.bmp", std::string(100, 'x'));
  TDSP_Effect dsp(nullptr);
  // Extent and offset fit the picture into the 80 pixel square and centre it. For 1200 by 1800 the
  // width is 80 * 1200 / 1800 = 53 and the offset (80 - 53) / 2 = 13. The PDF reports 12 by 12
  // pixels, yet its extent fills the square.
  struct { const char* file; int w, h, orient, size, tw, th, ox, oy; } cases[] = {
      {"tall.jpg", 1200, 1800, 2, ps08x10, 53, 80, 13, 0},
      {"phone.jpg", 400, 600, 2, ps03x05, 53, 80, 13, 0},  // upright, not squashed
      {"wide.png", 300, 200, 1, ps03x05, 80, 53, 0, 13},
      {"high.png", 200, 300, 2, ps03x05, 53, 80, 13, 0},
      {"doc.pdf", 12, 12, 1, ps03x05, 80, 80, 0, 0},
  };
  for (const auto& c : cases) {
    TBitmap32 thumb;
    // With the fifth argument at 0, size is an output only and receives the upright pixel size.
    TPoint size{0, 0};
    TImgDBEntry e;
    ASSERT_TRUE(dsp.MakeThumbnail((dir / c.file).string(), thumb, rtNone, 80, 0, size, e, tsRatio)) << c.file;
    EXPECT_EQ(size, (TPoint{c.w, c.h})) << c.file;
    TPoint px = e.PixelSize, ext = e.ThumbExtent, off = e.ThumbOffset;
    EXPECT_EQ(px, (TPoint{c.w, c.h})) << c.file;
    EXPECT_EQ(+e.Orientation, c.orient) << c.file;
    EXPECT_EQ(+e.PaperSize, c.size) << c.file;
    EXPECT_EQ(ext, (TPoint{c.tw, c.th})) << c.file;
    EXPECT_EQ(off, (TPoint{c.ox, c.oy})) << c.file;
    EXPECT_EQ(Path(e), (dir / c.file).string());
    EXPECT_GT(+e.FileSize, 99);
  }
  // A portrait phone photo's thumbnail is portrait too.
  TBitmap32 thumb;
  TPoint size;
  TImgDBEntry e;
  ASSERT_TRUE(dsp.MakeThumbnail((dir / "phone.jpg").string(), thumb, rtNone, 80, 0, size, e, tsRatio));
  EXPECT_LT(thumb.Width(), thumb.Height());
  // Unknown kinds take the generic icon unscaled with print size 4x6.
  ASSERT_TRUE(dsp.MakeThumbnail((dir / "thing.xyz").string(), thumb, rtNone, 80, 0, size, e, tsRatio));
  EXPECT_EQ(+e.PaperSize, ps04x06);
  TPoint px = e.PixelSize;
  EXPECT_EQ(px, (TPoint{32, 32}));
  EXPECT_EQ(thumb.Width(), 32);
  // Size limits and missing files.
  TBitmap32 keep(5, 5);
  // A refused file must leave the bitmap and the size as they were; 5 and 7 are values that no
  // thumbnail here would produce.
  size = {7, 7};
  EXPECT_FALSE(dsp.MakeThumbnail((dir / "s99.jpg").string(), keep, rtNone, 80, 0, size, e, tsRatio));
  EXPECT_EQ(keep.Width(), 5);
  EXPECT_EQ(size, (TPoint{7, 7}));
  // The bytes carry no BMP signature in spite of the name, and a thumbnail still comes out. The
  // short.bmp of the next test does start with "BM", and is refused.
  EXPECT_TRUE(dsp.MakeThumbnail((dir / "s100.bmp").string(), keep, rtNone, 80, 0, size, e, tsRatio));
  EXPECT_FALSE(dsp.MakeThumbnail((dir / "none.jpg").string(), keep, rtNone, 80, 0, size, e, tsRatio));
  // Square thumbnails and the exact mode.
  size = {30, 20};
  // With the fifth argument at 1, size is an input: the thumbnail becomes 30 by 20 and the 80
  // isn't used.
  ASSERT_TRUE(dsp.MakeThumbnail((dir / "tall.jpg").string(), thumb, rtNone, 80, 1, size, e, tsSquare));
  EXPECT_EQ(thumb.Width(), 30);
  EXPECT_EQ(thumb.Height(), 20);
}

TEST(Thumbnails, APictureItsLoaderRefusesGivesNoThumbnail) {
  TempDir dir;
  const std::string photo = jpegfixture::EncodeGradientJpeg(64, 48);
  // This embedded 16 by 12 thumbnail is sound while the picture around it claims 24000 by 24000.
  // It must not stand in for a picture that is refused.
  jpegfixture::TExifWriter exif;
  exif.Thumbnail(jpegfixture::EncodeGradientJpeg(16, 12));
  const std::string forgedWithThumb =
      jpegfixture::InsertAfterSoi(forged::PatchJpegSides(photo, 24000, 24000), {exif.App1()});
  // Fills up to 120 bytes, past the 100 byte minimum, so that a refusal comes from the loader and
  // not from the size rule.
  auto padded = [](std::string bytes) { return bytes.size() < 120 ? bytes + std::string(120 - bytes.size(), '\0') : bytes; };
  // Most rows begin with headers that name a format, followed by too little or senseless data. The
  // JPEG "headers.jpg" stops before its start of scan marker, and the BMP announces 64 by 48
  // pixels of 24 bits, 9216 bytes, but brings 100. Literals that contain zero bytes need an
  // explicit length, or the string would end at the first zero.
  const struct {
    const char* file;
    std::string bytes;
  } cases[] = {
      {"headers.jpg", photo.substr(0, photo.find("\xFF\xDA"))},
      {"garbage.jpg", "\xFF\xD8" + std::string(200, '\x55') + "\xFF\xD9"},
      {"forged.jpg", forged::PatchJpegSides(photo, 24000, 24000)},
      {"forged-exif-thumb.jpg", forgedWithThumb},
      {"short.png", padded(forged::Png(64, 48))},
      {"forged.png", padded(forged::Png(24000, 24000))},
      {"short.gif", padded(forged::Gif(64, 48))},
      {"short.bmp", "BM" + forged::LE32(5000) + forged::LE32(0) + forged::LE32(54) + forged::LE32(40) +
                        forged::LE32(64) + forged::LE32(48) + forged::LE16(1) + forged::LE16(24) +
                        std::string(24, '\0') + std::string(100, '\x40')},
      {"short.tif", padded(forged::Tiff(64, 48, 1))},
      {"short.psd", padded(forged::Psd(64, 48))},
      {"short.raw", std::string("DR\x01\x01\x20\0\0\0", 8) + forged::LE16(64) + forged::LE16(48) + "\x18" +
                        std::string(19, '\0') + std::string(90, '\x40')},
      {"bad.webp", "RIFF" + forged::LE32(112) + "WEBPVP8 " + forged::LE32(100) + std::string(100, '\x33')},
      {"bad.heic", forged::BE32(24) + "ftypheic" + forged::BE32(0) + "mif1heic" + std::string(100, '\x33')},
      {"bad.qfd", "QFDa" + std::string(120, '\x01')},
  };
  TDSP_Effect dsp(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFileBytes(dir / c.file, c.bytes);
    ASSERT_GE(c.bytes.size(), 100u);
    // The format must be recognised: an unknown kind would get the generic icon and succeed, as
    // thing.xyz does above.
    EXPECT_NE(File_Format((dir / c.file).string(), true), fmtEtc);
    TBitmap32 thumb(5, 5);
    TPoint size{7, 7};
    TImgDBEntry e;
    EXPECT_FALSE(dsp.MakeThumbnail((dir / c.file).string(), thumb, rtNone, 80, 0, size, e, tsRatio));
    EXPECT_EQ(thumb.Width(), 5);
    EXPECT_EQ(size, (TPoint{7, 7}));
    // The square style is tried with a bitmap of its own, since a refusal in the ratio style says
    // nothing about this one.
    TBitmap32 square(5, 5);
    EXPECT_FALSE(dsp.MakeThumbnail((dir / c.file).string(), square, rtNone, 80, 0, size, e, tsSquare));
    EXPECT_EQ(square.Width(), 5);
  }
}

// The long side of 1200 falls in the 5x7 step between 1000 and 1399, and the fit to 100 halves the
// height to 50. With no file to look at, the format is given as BMP.
TEST(Thumbnails, FromBitmap) {
  TDSP_Effect dsp(nullptr);
  TBitmap32 src = testsupport::Flat(1200, 600, testsupport::Px(1, 2, 3, 255)), thumb;
  TPoint size{0, 0};
  TImgDBEntry e;
  ASSERT_TRUE(dsp.MakeThumbnailFromBitmap(src, thumb, rtNone, 100, 0, size, e));
  EXPECT_EQ(+e.Format, fmtBmp);
  EXPECT_EQ(thumb.Width(), 100);
  EXPECT_EQ(thumb.Height(), 50);
  EXPECT_EQ(size, (TPoint{1200, 600}));
  EXPECT_EQ(+e.PaperSize, ps05x07);
}

TEST(Thumbnails, QfdPreviews) {
  TempDir dir;
  // Builds a QFD file with two length-prefixed blocks, "ab" and "c", ahead of the picture, so a
  // reader has to step over them by their lengths. In the bitmap header, "\1\0\40\0" is octal: one
  // plane and 32 bits per pixel.
  auto qfd = [](int w, int h, int64_t s) {
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    std::string f = "QFD1" + u32(2) + "ab";
    f += std::string("\0\0\0\3", 4) + u32(1) + "c";
    f += std::string("\0\0\0\4", 4) + u32(0) + u32(w) + u32(h) + u32(static_cast<uint32_t>(s));
    // A 32-bit BMP of the stated size.
    std::string bmp = "BM" + u32(static_cast<uint32_t>(54 + w * h * 4)) + u32(0) + u32(54) + u32(40) + u32(w) +
                      u32(h) + std::string("\1\0\40\0", 4) + u32(0) + u32(w * h * 4) + u32(0) + u32(0) + u32(0) +
                      u32(0) + std::string(static_cast<size_t>(w * h * 4), '\x7f');
    return f + bmp;
  };
  // The stated size counts the 54 header bytes: 4 * 3 * 4 + 54 = 102. The bad file says 103, one
  // more than the bitmap has.
  WriteFileBytes(dir / "good.qfd", qfd(4, 3, 4 * 3 * 4 + 54));
  WriteFileBytes(dir / "bad.qfd", qfd(4, 3, 4 * 3 * 4 + 55));
  WriteFileBytes(dir / "short.qfd", "QFD1" + std::string(15, '\0'));
  // A file that exists but can't be used returns false and still draws something into the bitmap.
  // Only a file that isn't there leaves it untouched.
  struct { const char* file; bool ok; bool drawn; } cases[] = {
      {"good.qfd", true, true}, {"bad.qfd", false, true}, {"short.qfd", false, true}, {"none.qfd", false, false}};
  for (const auto& c : cases) {
    TBitmap32 b(60, 60);
    bool ok = TDSP_Effect::LoadQfdPreview((dir / c.file).string(), b);
    EXPECT_EQ(ok, c.ok) << c.file;
    // Relies on a new bitmap being all zero, which the none.qfd row confirms.
    bool touched = false;
    for (int y = 0; y < b.Height() && !touched; ++y)
      for (int x = 0; x < b.Width(); ++x) touched |= b.Pixel(x, y) != 0;
    EXPECT_EQ(touched, c.drawn) << c.file;
  }
}

TEST(FolderScan, CountsThePlainFilesOfTheFormatsWhateverTheFilters) {
  TempDir dir;
  for (const char* name : {"a.jpg", "b.JPG", "c.png", "d.txt", ".h.jpg", "0001_Photo04x06___iGlo_SN_x.jpg"})
    WriteFileBytes(dir / name, "x");
  std::filesystem::create_directory(dir / "sub.jpg");
  // A link to a plain file counts as a file. The broken link, the link to a directory and the pipe
  // don't, although their names end in .jpg.
  std::filesystem::create_symlink(dir / "a.jpg", dir / "link.jpg");
  std::filesystem::create_symlink(dir / "gone.jpg", dir / "broken.jpg");
  std::filesystem::create_directory_symlink(dir / "sub.jpg", dir / "dirlink.jpg");
  ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
  const TFormats jpegs = FormatBit(fmtJpg), pictures = jpegs | FormatBit(fmtPNG);
  // Only the formats change the file count: without PNG it drops from 5 to 4. Mode, print size and
  // paper narrow the list alone, so bmOrder lists nothing and still counts 5.
  struct {
    TBrowserMode mode;
    int32_t size;
    TPaperMaterial paper;
    TFormats formats;
    int32_t listed, files;
  } cases[] = {
      {bmImage, psAll, pDnCare, pictures, 5, 5},  // a b c link 0001
      {bmImage, ps04x06, pGlossy, pictures, 1, 5},
      {bmImage, psAll, pDnCare, jpegs, 4, 4},
      {bmOrder, psAll, pDnCare, pictures, 0, 5},
  };
  TDSP_Effect dsp(nullptr);
  auto db = std::make_unique<TImgDB>();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.size << " " << c.formats);
    db->Clear();
    int64_t total = 0;
    // Preset to -1, since 0 would hide a count that was never written.
    int32_t files = -1;
    dsp.ScanFolder(dir.Path().string() + "/", c.mode, c.size, c.paper, prsAll, c.formats, total, *db, nullptr, &files);
    EXPECT_EQ(db->Count, c.listed);
    EXPECT_EQ(files, c.files);
  }
  int64_t total = 0;
  int32_t files = -1;
  dsp.ScanFolder((dir / "absent").string(), bmImage, psAll, pDnCare, prsAll, pictures, total, *db, nullptr, &files);
  EXPECT_EQ(files, 0);
}
