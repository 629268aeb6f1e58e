/*
 * Exercises TCacheDB, a thumbnail cache kept in one file beside the photos, through real files in
 * temporary folders. Tests add thumbnails with DB_Add and check them through DB_Read, Count,
 * IndexLines and the file's length on disk. Several close the cache, alter bytes or cut the file,
 * then reopen it to see what the index keeps. The byte arithmetic relies on a 297-byte header
 * followed by records of 1915 bytes plus width * height * 4 bytes of pixels, so a change to that
 * layout breaks the numbers here.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "photos/cache_db.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_support.h"

using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// FileSize and PixelSize are fixed values that match neither the file on disk nor the thumbnail,
// so a test that passes cannot owe it to these fields agreeing with the real picture.
TImgDBEntry EntryFor(const std::string& path) {
  TImgDBEntry e;
  ClearEntry(e);
  e.Format = 0;
  e.FileSize = 1234;
  // The whole path goes in here, while the round-trip test expects only "a.jpg" back, so the
  // cutting down to a bare name has to happen inside the cache.
  StrToLenStr(path, e.Path);
  StrToLenStr(path, e.SourceName);
  e.PixelSize = TPoint{300, 200};
  e.PaperSize = 14;
  e.Dpi = 7;
  return e;
}

// Member order matters: cache is declared after dir and so is destroyed first, before the
// temporary folder goes away.
struct TCacheFixture {
  TempDir dir;
  TCacheDB cache{nullptr};
  std::string photo;
  TCacheFixture() {
    photo = (dir / "a.jpg").string();
    // The photo must exist before activation: ForceCreate is left alone here, and OpeningRules
    // shows that a folder holding just a text file gets no cache without it.
    WriteFileBytes(photo, "jpeg bytes");
    cache.SetFileName((dir / "quillfen.qfc").string());
  }
};

}  // namespace

TEST(CacheDB, RoundTripWithBareNames) {
  TCacheFixture f;
  f.cache.SetActive(true);
  ASSERT_TRUE(f.cache.Active());
  // The name set was "quillfen.qfc"; the cache puts a dot before it, which is why the tests look
  // for ".quillfen.qfc" on disk.
  EXPECT_EQ(f.cache.FileName(), (f.dir / ".quillfen.qfc").string());
  EXPECT_EQ(f.cache.GetFolder(), f.dir.Path().string() + "/");
  TBitmap32 thumb = testsupport::Noise(5, 3, 1);
  ASSERT_TRUE(f.cache.DB_Add(f.photo, thumb, EntryFor(f.photo), 80));
  EXPECT_FALSE(f.cache.DB_Add(f.photo, thumb, EntryFor(f.photo), 80));  // a key is stored once
  EXPECT_TRUE(f.cache.DB_Add(f.photo, thumb, EntryFor(f.photo), 145));  // another size, another record
  EXPECT_EQ(f.cache.Count(), 2);
  TBitmap32 back;
  TImgDBEntry e;
  ASSERT_TRUE(f.cache.DB_Read(f.photo, back, e, 80));
  EXPECT_TRUE(testsupport::SameBitmap(back, thumb));
  EXPECT_EQ(LenStrToStr(e.Path), "a.jpg");
  EXPECT_EQ(LenStrToStr(e.SourceName), "a.jpg");
  // The unary plus hands the macro a temporary value instead of letting it bind a reference to the
  // field itself.
  EXPECT_EQ(+e.Dpi, 7);
  EXPECT_FALSE(f.cache.DB_Read(f.dir.Path().string() + "/A.jpg", back, e, 80));  // names match exactly
  // A 24-bit picture is stored opaque 32-bit.
  std::string other = (f.dir / "b.jpg").string();
  WriteFileBytes(other, "other");
  TBitmap32 rgb(2, 2, pf24bit);
  ASSERT_TRUE(f.cache.DB_Add(other, rgb, EntryFor(other), 80));
  ASSERT_TRUE(f.cache.DB_Read(other, back, e, 80));
  EXPECT_EQ(back.PixelFormat(), pf32bit);
  // The top byte of a 32-bit pixel is its alpha, so shifting right by 24 must leave 255 for an
  // opaque pixel.
  EXPECT_EQ(back.Pixel(1, 1) >> 24, 255u);

  // Reopening gives the same index; a changed file gets a new record.
  std::vector<std::string> lines = f.cache.IndexLines();
  f.cache.SetActive(false);
  f.cache.SetActive(true);
  EXPECT_EQ(f.cache.IndexLines(), lines);
  // EntryFor still passes the same FileSize of 1234, so the miss below has to come from the state
  // of the file on disk and not from the entry.
  WriteFileBytes(f.photo, "changed jpeg bytes");
  EXPECT_FALSE(f.cache.DB_Read(f.photo, back, e, 80));
  EXPECT_TRUE(f.cache.DB_Add(f.photo, thumb, EntryFor(f.photo), 80));
  // Two sizes of a.jpg, one b.jpg and the new a.jpg make 4: the record of the old contents still
  // counts.
  EXPECT_EQ(f.cache.Count(), 4);
}

TEST(CacheDB, KeyFieldsAreSeparated) {
  TCacheFixture f;
  f.cache.SetActive(true);
  for (const auto& line : f.cache.IndexLines()) (void)line;
  ASSERT_TRUE(f.cache.DB_Add(f.photo, testsupport::Noise(2, 2, 3), EntryFor(f.photo), 1));
  ASSERT_EQ(f.cache.IndexLines().size(), 1u);
  EXPECT_NE(f.cache.IndexLines()[0].find("a.jpg|"), std::string::npos);
  // An index line starts with the record's file offset, zero-padded to 20 digits. The first record
  // follows the header directly, hence 297.
  EXPECT_EQ(f.cache.IndexLines()[0].substr(0, 20), "00000000000000000297");
}

TEST(CacheDB, OpeningRules) {
  TempDir dir;
  TCacheDB cache(nullptr);
  WriteFileBytes(dir / "notes.txt", "text");
  cache.SetFileName((dir / "quillfen.qfc").string());
  cache.SetActive(true);
  EXPECT_FALSE(cache.Active());
  EXPECT_FALSE(std::filesystem::exists(dir / ".quillfen.qfc"));
  cache.ForceCreate = true;
  cache.SetActive(true);
  EXPECT_TRUE(cache.Active());
  // With no records, the file is the header alone.
  EXPECT_EQ(std::filesystem::file_size(dir / ".quillfen.qfc"), 297u);

  // A second cache on the same folder runs without a file of its own.
  TCacheDB second(nullptr);
  second.ForceCreate = true;
  second.SetFileName((dir / "quillfen.qfc").string());
  second.SetActive(true);
  EXPECT_FALSE(second.Active());
  EXPECT_EQ(std::filesystem::file_size(dir / ".quillfen.qfc"), 297u);

  // A file without the magic is re-created.
  cache.SetActive(false);
  // 400 bytes is longer than a header, so the file is turned down for its contents and not for
  // being too short.
  WriteFileBytes(dir / ".quillfen.qfc", std::string(400, 'z'));
  cache.SetActive(true);
  EXPECT_TRUE(cache.Active());
  EXPECT_EQ(std::filesystem::file_size(dir / ".quillfen.qfc"), 297u);
}

TEST(CacheDB, DesktopGetsNoFile) {
  testsupport::TTempHome home;
  // HOME is read after TTempHome is set up, so that the Desktop folder is made in the temporary
  // home and not in the real one.
  std::string desktop = std::string(std::getenv("HOME")) + "/Desktop";
  std::filesystem::create_directories(desktop);
  // A photo is present, as in the fixture whose cache does open, so the refusal below is due to
  // the folder and not to a lack of pictures.
  WriteFileBytes(desktop + "/a.jpg", "x");
  TCacheDB cache(nullptr);
  cache.SetFileName(desktop + "/quillfen.qfc");
  cache.SetActive(true);
  EXPECT_FALSE(cache.Active());
  EXPECT_FALSE(std::filesystem::exists(desktop + "/.quillfen.qfc"));
}

TEST(CacheDB, ReadOnlyFolderKeepsItsCacheWithTheUser) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempDir dir, xdg;
  setenv("XDG_CACHE_HOME", xdg.Path().c_str(), 1);
  WriteFileBytes(dir / "a.jpg", "x");
  ::chmod(dir.Path().c_str(), 0555);
  TCacheDB cache(nullptr);
  cache.SetFileName((dir / "quillfen.qfc").string());
  cache.SetActive(true);
  // The checks from here on are EXPECT and not ASSERT: a failing ASSERT would return at once and
  // skip restoring the folder's mode and the environment variable.
  EXPECT_TRUE(cache.Active());
  EXPECT_EQ(cache.FileName().rfind(xdg.Path().string() + "/brevano/thumbnails/", 0), 0u);
  // GetFolder still names the photo folder although the cache file lives elsewhere.
  EXPECT_EQ(cache.GetFolder(), dir.Path().string() + "/");
  EXPECT_TRUE(cache.DB_Add((dir / "a.jpg").string(), testsupport::Noise(2, 2, 1), EntryFor("a.jpg"), 80));
  ::chmod(dir.Path().c_str(), 0755);
  unsetenv("XDG_CACHE_HOME");
}

TEST(CacheDB, DamagedTailIsCutAndHugeFilesRecreated) {
  TCacheFixture f;
  f.cache.SetActive(true);
  std::string b = (f.dir / "b.jpg").string();
  WriteFileBytes(b, "b");
  ASSERT_TRUE(f.cache.DB_Add(f.photo, testsupport::Noise(3, 3, 1), EntryFor(f.photo), 80));
  ASSERT_TRUE(f.cache.DB_Add(b, testsupport::Noise(3, 3, 2), EntryFor(b), 80));
  f.cache.SetActive(false);
  const auto path = f.dir / ".quillfen.qfc";
  // Header plus one whole 3 x 3 record: 297 + 1915 + 36 = 2248. Two records make 4199 bytes, cut
  // to 4189 below, and reopening must trim the file back to 2248.
  const uintmax_t good = 297 + 1915 + 36;
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 10);  // second record half-written
  f.cache.SetActive(true);
  EXPECT_EQ(f.cache.Count(), 1);
  EXPECT_EQ(std::filesystem::file_size(path), good);
  TBitmap32 back;
  TImgDBEntry e;
  EXPECT_TRUE(f.cache.DB_Read(f.photo, back, e, 80));
  EXPECT_FALSE(f.cache.DB_Read(b, back, e, 80));

  // A record whose sizes disagree ends the index there.
  f.cache.SetActive(false);
  std::string bytes = testsupport::ReadFileBytes(path);
  // Byte 530 of the record is the low byte of its width. A 9 x 3 thumbnail would need 108 bytes of
  // pixels where the record holds 36.
  bytes[297 + 530] = 9;  // Width 9 no longer matches RecSize
  WriteFileBytes(path, bytes);
  f.cache.SetActive(true);
  EXPECT_EQ(f.cache.Count(), 0);
  EXPECT_EQ(std::filesystem::file_size(path), 297u);

  // A header claiming more than 10,000 records: a fresh file.
  f.cache.SetActive(false);
  bytes = testsupport::ReadFileBytes(path);
  int32_t many = 10001;
  // The record count is a 32-bit value at byte 47 of the header; 10001 is the first value over the
  // limit.
  std::memcpy(&bytes[47], &many, 4);
  WriteFileBytes(path, bytes + std::string(5000, 'q'));
  f.cache.SetActive(true);
  EXPECT_TRUE(f.cache.Active());
  EXPECT_EQ(f.cache.Count(), 0);
  EXPECT_EQ(std::filesystem::file_size(path), 297u);
}

TEST(CacheDB, RecordsReadIntoBitmapsOfAnySizeAndAShortOneLeavesNone) {
  TCacheFixture f;
  f.cache.SetActive(true);
  const std::string b = (f.dir / "b.jpg").string();
  WriteFileBytes(b, "b");
  const TBitmap32 square = testsupport::Noise(3, 3, 1), tall = testsupport::Noise(2, 7, 2);
  ASSERT_TRUE(f.cache.DB_Add(f.photo, square, EntryFor(f.photo), 80));
  ASSERT_TRUE(f.cache.DB_Add(b, tall, EntryFor(b), 80));
  TBitmap32 back;
  TImgDBEntry e;
  // Empty, another size, the record's own size.
  for (const auto& [name, want] : {std::pair{f.photo, &square}, {b, &tall}, {b, &tall}, {f.photo, &square}}) {
    ASSERT_TRUE(f.cache.DB_Read(name, back, e, 80)) << name;
    EXPECT_TRUE(testsupport::SameBitmap(back, *want)) << name;
  }
  // The file cut short under the open cache: the last record no longer reads.
  const auto path = f.dir / ".quillfen.qfc";
  // The cache is not reopened, so its index still lists the record, and DB_Read itself has to
  // notice that the last 10 of its 56 pixel bytes are gone.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 10);
  // The second bitmap already has the record's size, so a read that reuses its buffer could leave
  // part of the pixels behind. Either an emptied or an untouched bitmap passes.
  for (TBitmap32 into : {TBitmap32(), TBitmap32(2, 7, pf32bit)}) {
    EXPECT_FALSE(f.cache.DB_Read(b, into, e, 80));
    EXPECT_TRUE(into.Empty() || testsupport::SameBitmap(into, TBitmap32(2, 7, pf32bit))) << "no half-read pixels";
  }
  EXPECT_TRUE(f.cache.DB_Read(f.photo, back, e, 80));
}

TEST(CacheDB, LargeIndexesReadBackAsWritten) {
  // Thumbnails of one size but for two neighbours (2 x 2 and 2 x 7 take as
  // many bytes as two of 3 x 3): the file's length still says "one size".
  struct {
    const char* what;
    int odd;      // the record given the 2 x 2 thumbnail, its neighbour 2 x 7 (-1: none)
    int damaged;  // the record whose width is spoiled on disk (-1: none)
    int kept;
  } cases[] = {{"one size", -1, -1, 300}, {"two odd neighbours", 100, -1, 300}, {"damaged in the middle", -1, 200, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TCacheFixture f;
    f.cache.SetActive(true);
    for (int i = 0; i < 300; ++i) {
      const std::string name = (f.dir / ("p" + std::to_string(i) + ".jpg")).string();
      const bool odd = c.odd >= 0 && i == c.odd, next = c.odd >= 0 && i == c.odd + 1;
      // 2 x 2 takes 16 bytes and 2 x 7 takes 56, together 72, the same as two of 3 x 3 at 36 each.
      // Records after the pair therefore keep their usual offsets, and only record 101 starts
      // elsewhere.
      const TBitmap32 thumb = testsupport::Noise(odd || next ? 2 : 3, odd ? 2 : next ? 7 : 3, i);
      ASSERT_TRUE(f.cache.DB_Add(name, thumb, EntryFor(name), 80 + i % 2));
    }
    std::vector<std::string> lines = f.cache.IndexLines();
    f.cache.SetActive(false);
    const auto path = f.dir / ".quillfen.qfc";
    // Holds for the odd pair as well, so the length alone cannot tell the cases apart.
    ASSERT_EQ(std::filesystem::file_size(path), 297u + 300u * (1915 + 36));
    if (c.damaged >= 0) {
      std::string bytes = testsupport::ReadFileBytes(path);
      bytes[297 + size_t(c.damaged) * (1915 + 36) + 530] = 9;
      WriteFileBytes(path, bytes);
      // Index lines follow the order of adding, so losing record 200 and those after it leaves the
      // first 200 lines.
      lines.resize(size_t(c.kept));
    }
    f.cache.SetActive(true);
    EXPECT_EQ(f.cache.Count(), c.kept);
    EXPECT_EQ(f.cache.IndexLines(), lines);
    TBitmap32 back;
    TImgDBEntry e;
    // p101 was added with size 81, being odd-numbered, and comes before the damaged record 200, so
    // it must be readable in every case. In the second case it is the 2 x 7 neighbour.
    EXPECT_TRUE(f.cache.DB_Read((f.dir / "p101.jpg").string(), back, e, 81));
    EXPECT_EQ(back.Height(), c.odd == 100 ? 7 : 3);
  }
}

// A record whose pixels are not what was written (a lost disk block) is not
// served; the thumbnail made anew takes its place: in place at the same
// size, else as a new record while the old one's key is retired, also for
// the next opening. The entry comes back as it was added.
TEST(CacheDB, ARecordWhosePixelsDoNotHoldIsMadeAnew) {
  TCacheFixture f;
  f.cache.SetActive(true);
  const std::string other = (f.dir / "b.jpg").string();
  WriteFileBytes(other, "other");
  const TBitmap32 first = testsupport::Noise(5, 3, 1), second = testsupport::Noise(5, 3, 2);
  ASSERT_TRUE(f.cache.DB_Add(f.photo, first, EntryFor(f.photo), 80));
  ASSERT_TRUE(f.cache.DB_Add(other, first, EntryFor(other), 80));
  // The cache is closed before the bytes are changed and reopened after, so that it works from the
  // altered file. Eight bytes past the first pixel blank the second and third pixels; sizes and
  // header stay valid, so the record still gets into the index.
  const auto damage = [&] {
    f.cache.SetActive(false);
    std::string bytes = testsupport::ReadFileBytes(f.cache.FileName());
    for (size_t k = 0; k < 8; ++k) bytes[297 + 1915 + 4 + k] = 0;  // record 0's pixels
    WriteFileBytes(f.cache.FileName(), bytes);
    f.cache.SetActive(true);
  };
  damage();
  TBitmap32 back;
  TImgDBEntry e;
  EXPECT_FALSE(f.cache.DB_Read(f.photo, back, e, 80));
  ASSERT_TRUE(f.cache.DB_Read(other, back, e, 80));
  EXPECT_TRUE(testsupport::SameBitmap(back, first));
  for (uint8_t b : e.Reserved2) ASSERT_EQ(b, 0) << "the entry comes back as it was added";

  const auto size = std::filesystem::file_size(f.cache.FileName());
  ASSERT_TRUE(f.cache.DB_Add(f.photo, second, EntryFor(f.photo), 80));
  EXPECT_EQ(f.cache.Count(), 2);
  EXPECT_EQ(std::filesystem::file_size(f.cache.FileName()), size) << "written over in place";
  ASSERT_TRUE(f.cache.DB_Read(f.photo, back, e, 80));
  EXPECT_TRUE(testsupport::SameBitmap(back, second));

  // This time no DB_Read comes between the damage and DB_Add, so DB_Add has to find out for itself
  // that the stored pixels no longer hold.
  damage();
  // 7 x 4 needs 112 bytes of pixels where the old record has room for 60, so it cannot be written
  // in place and the count rises to 3.
  const TBitmap32 larger = testsupport::Noise(7, 4, 3);
  ASSERT_TRUE(f.cache.DB_Add(f.photo, larger, EntryFor(f.photo), 80));
  EXPECT_EQ(f.cache.Count(), 3);
  f.cache.SetActive(false);
  f.cache.SetActive(true);
  ASSERT_TRUE(f.cache.DB_Read(f.photo, back, e, 80));
  EXPECT_TRUE(testsupport::SameBitmap(back, larger));
  EXPECT_FALSE(f.cache.DB_Add(f.photo, larger, EntryFor(f.photo), 80)) << "a record that holds is kept";
}
