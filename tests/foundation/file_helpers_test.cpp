/*
 * Exercises the file and folder helpers on real files: special folders, trash, move, copy, locks,
 * splitting of two-picture MPO files, and the date and timer texts. Most tests work in a temporary
 * folder, and those that touch the desktop or the trash also replace the home folder, so the
 * user's own files stay out of it. Old modification times and cleared write bits are set up first,
 * because they show afterwards whether a helper kept or changed them. The MPO tests assemble their
 * files byte by byte with helpers further down.
 */
#include "foundation/date_time.h"
#include "foundation/file_helpers.h"
#include "platform/trash.h"
#include "tests/support/temp_home.h"

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::TTempHome;
using testsupport::WriteFileBytes;

namespace {

// Yields 0 for a missing file, which no check below takes for a kept time.
time_t MTime(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? st.st_mtime : 0;
}

void SetMTime(const fs::path& p, time_t t) {
  struct utimbuf ut{t, t};
  utime(p.c_str(), &ut);
}

// Looks at the owner's write bit instead of trying to write, since root may write to a read-only
// file and would blur the difference.
bool Writable(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IWUSR);
}

}  // namespace

TEST(FileHelpers, Folders) {
  TTempHome home;
  // The expected folders are built from the temporary home, so the results do not depend on who
  // runs the test.
  std::string h = home.Path().string();
  struct {
    uint8_t kind;
    std::string expected;
  } cases[] = {
      {0, ""}, {1, ""}, {4, h + "/Desktop/"}, {5, h + "/Documents/"},
      {7, h + "/.local/share/"}, {8, ""}, {255, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetSpecialFolder(c.kind), c.expected) << int(c.kind);
  EXPECT_EQ(GetSpecialFolder(3), "/tmp/");
  EXPECT_EQ(GetSpecialFolder(2).back(), '/');
  EXPECT_EQ(GetSpecialFolder(6).back(), '/');

  EXPECT_EQ(FolderOfPath("/a/b/c.jpg"), "/a/b/");
  // A blank in front of the path is dropped, but one inside it belongs to the name and stays.
  EXPECT_EQ(FolderOfPath(" /a/ b/c.jpg"), "/a/ b/");
  EXPECT_EQ(FolderOfPath("c.jpg"), "");
  EXPECT_EQ(FolderOfPath(""), "");
  struct {
    const char* path;
    int n;
    const char* name;
  } nth[] = {
      {"/a/b/c.jpg", 0, "c.jpg"}, {"/a/b/c.jpg", 1, "b"}, {"/a/b/c.jpg", 2, "a"},
      {"/a/b/c.jpg", 3, ""},      {"a/b/c.jpg", 2, ""},   {"c.jpg", 0, ""},
      {"/a/b/c.jpg", -1, ""},     {"/a/b/", 0, ""},       {"/a/b/", 1, "b"},
  };
  for (const auto& c : nth) EXPECT_EQ(NthFolderName(c.path, c.n), c.name) << c.path << " " << c.n;

  std::string deep = (home / "x/y/z").string();
  EXPECT_TRUE(EnsureDir(deep));
  // The second call finds the folder already there, which counts as success.
  EXPECT_TRUE(EnsureDir(deep));
  WriteFileBytes(home / "file", "");
  // A plain file in the middle of the path cannot become a folder, so the call fails and reports
  // it.
  EXPECT_FALSE(EnsureDir((home / "file/sub").string()));

  fs::create_directories(home / "Desktop");
  EXPECT_TRUE(IsOnDesktop((home / "Desktop/a.jpg").string()));
  // Only files lying directly on the desktop count, not those in its subfolders.
  EXPECT_FALSE(IsOnDesktop((home / "Desktop/sub/a.jpg").string()));
  ASSERT_TRUE(CreateDesktopShortcut("/opt/my app/brevano", "Brevano"));
  std::string link = ReadFileBytes(home / "Desktop/Brevano.desktop");
  // The program path has a blank, so it must be quoted in Exec, while Path takes the folder as it
  // is.
  EXPECT_NE(link.find("Exec=\"/opt/my app/brevano\""), std::string::npos);
  EXPECT_NE(link.find("Path=/opt/my app/"), std::string::npos);
  // A name with a slash could place the shortcut outside the desktop folder, so it is refused.
  EXPECT_FALSE(CreateDesktopShortcut("/x", "../escape"));
}

TEST(FileHelpers, TrashOfAnotherFileSystem) {
  TTempHome home;
  struct stat h, shm;
  // Two paths lie on the same file system when their st_dev agree; then the case cannot be shown
  // and the test is skipped.
  if (stat(home.Path().c_str(), &h) != 0 || stat("/dev/shm", &shm) != 0 || h.st_dev == shm.st_dev)
    GTEST_SKIP() << "no second file system to try";
  TempDir marker;  // a unique name
  fs::path f = fs::path("/dev/shm") / (marker.Path().filename().string() + ".jpg");
  WriteFileBytes(f, "T");
  // A file outside the home's file system goes to a trash folder at the top of its own, named
  // after the user id, so it can be moved there without copying.
  std::string trash = "/dev/shm/.Trash-" + std::to_string(getuid());
  EXPECT_EQ(TrashFolderFor(f.string()), trash);
  ASSERT_TRUE(RemoveFile(f.string(), 0));
  fs::path stored = fs::path(trash) / "files" / f.filename();
  EXPECT_EQ(ReadFileBytes(stored), "T");
  std::string info = ReadFileBytes(fs::path(trash) / "info" / (f.filename().string() + ".trashinfo"));
  EXPECT_NE(info.find("Path=" + f.filename().string() + "\n"), std::string::npos);  // relative to the top
  // This folder is not inside the temporary home, so the test has to remove its two files itself.
  fs::remove(stored);
  fs::remove(fs::path(trash) / "info" / (f.filename().string() + ".trashinfo"));
}

TEST(FileHelpers, MoveNeverOverwrites) {
  TempDir dir;
  auto a = dir / "a.jpg", b = dir / "b.jpg";
  WriteFileBytes(a, "AAA");
  WriteFileBytes(b, "BBB");
  // An existing target makes the move fail and leaves both files as they were; renaming behaves
  // the same.
  EXPECT_FALSE(MoveFileTo(a.string(), b.string(), false));
  EXPECT_EQ(ReadFileBytes(a), "AAA");
  EXPECT_EQ(ReadFileBytes(b), "BBB");
  EXPECT_FALSE(RenameFileTo(a.string(), b.string()));
  EXPECT_EQ(ReadFileBytes(b), "BBB");

  auto c = dir / "c.jpg";
  chmod(a.c_str(), 0444);
  // A time far in the past, so that a kept time and a fresh one cannot be confused.
  SetMTime(a, 1000000000);
  EXPECT_TRUE(MoveFileTo(a.string(), c.string(), false));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(ReadFileBytes(c), "AAA");
  EXPECT_TRUE(Writable(c));  // the moved file is made writable
  EXPECT_EQ(MTime(c), 1000000000);
  auto d = dir / "d.jpg";
  // With true as the last argument the moved file gets a new time; with false, as above, it keeps
  // the old one.
  EXPECT_TRUE(MoveFileTo(c.string(), d.string(), true));
  EXPECT_GT(MTime(d), 1000000000);
  EXPECT_FALSE(MoveFileTo((dir / "missing").string(), (dir / "e").string(), false));

  // Source and target are the same file here, so the rule against existing targets must not apply.
  EXPECT_TRUE(RenameFileTo(d.string(), d.string()));  // same name: nothing to do
  EXPECT_TRUE(RenameFileTo(d.string(), (dir / "f.jpg").string()));
  EXPECT_EQ(ReadFileBytes(dir / "f.jpg"), "AAA");
}

TEST(FileHelpers, CopyLeavesTheSourceAlone) {
  TempDir dir;
  auto src = dir / "src.jpg", dst = dir / "dst.jpg";
  WriteFileBytes(src, std::string(200000, 'S'));
  SetMTime(src, 1200000000);
  chmod(src.c_str(), 0444);  // a customer's read-only photo
  // The target exists and is read-only as well; the copy must still replace it, and the result
  // must be writable.
  WriteFileBytes(dst, "old");
  chmod(dst.c_str(), 0444);

  ASSERT_TRUE(CopyFileTo(src.string(), dst.string(), false));
  EXPECT_EQ(ReadFileBytes(dst), std::string(200000, 'S'));
  EXPECT_TRUE(Writable(dst));
  EXPECT_EQ(MTime(dst), 1200000000);  // the copy keeps the source's time
  EXPECT_FALSE(Writable(src));        // the source keeps its attribute
  EXPECT_EQ(MTime(src), 1200000000);

  ASSERT_TRUE(CopyFileTo(src.string(), dst.string(), true));
  EXPECT_GT(MTime(dst), 1200000000);
  EXPECT_FALSE(CopyFileTo((dir / "missing").string(), dst.string(), false));
  EXPECT_FALSE(CopyFileTo(src.string(), (dir / "no/such/dir/x").string(), false));
  // Copying a file onto itself is refused; the size check that follows shows that the source was
  // not emptied by the attempt.
  EXPECT_FALSE(CopyFileTo(src.string(), src.string(), false));
  EXPECT_EQ(ReadFileBytes(src).size(), 200000u);
  for (const auto& e : fs::directory_iterator(dir.Path()))  // no temporary file left
    EXPECT_NE(e.path().filename().string().rfind(".copy-", 0), 0u) << e.path();

  EXPECT_TRUE(ClearReadOnly(src.string()));
  EXPECT_TRUE(Writable(src));
  EXPECT_FALSE(ClearReadOnly((dir / "missing").string()));
}

TEST(FileHelpers, RemoveAndLocks) {
  TTempHome home;
  // A file that is already gone counts as removed, whatever the mode.
  for (uint8_t mode : {0, 1, 2}) EXPECT_TRUE(RemoveFile((home / "missing").string(), mode));

  auto f = home / "photo.jpg";
  WriteFileBytes(f, "P");
  EXPECT_TRUE(RemoveFile(f.string(), 2));  // other modes do nothing
  EXPECT_TRUE(fs::exists(f));
  // Mode 0 moves the file to the trash, with its bytes under files and a record of its origin
  // under info.
  EXPECT_TRUE(RemoveFile(f.string(), 0));
  EXPECT_FALSE(fs::exists(f));
  EXPECT_EQ(ReadFileBytes(home / ".local/share/Trash/files/photo.jpg"), "P");
  EXPECT_TRUE(fs::exists(home / ".local/share/Trash/info/photo.jpg.trashinfo"));

  WriteFileBytes(f, "P2");  // a second file of the same name gets its own entry
  EXPECT_TRUE(RemoveFile(f.string(), 0));
  EXPECT_EQ(ReadFileBytes(home / ".local/share/Trash/files/photo.jpg.2"), "P2");
  std::string info = ReadFileBytes(home / ".local/share/Trash/info/photo.jpg.2.trashinfo");
  // The home trash records the full path, unlike the relative one on another file system. Only the
  // start of the date is compared, because the rest depends on when the test runs.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + f.string() + "\nDeletionDate=20", 0), 0u) << info;

  WriteFileBytes(f, "Q");
  chmod(f.c_str(), 0444);
  // Root can open a read-only file for writing, so the check would not hold for it.
  if (geteuid() != 0) {
    EXPECT_TRUE(IsFileLocked(f.string()));  // cannot be opened for writing
  }
  // Mode 1 deletes even a read-only file: on Linux that needs write permission on the folder, not
  // on the file.
  EXPECT_TRUE(RemoveFile(f.string(), 1));
  EXPECT_FALSE(fs::exists(f));

  WriteFileBytes(f, "R");
  EXPECT_FALSE(IsFileLocked(f.string()));
  int fd = ::open(f.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // A lock taken with flock belongs to the open file, not to the process, so the helper's own open
  // meets it as a stranger's would. Closing the descriptor releases it.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_TRUE(IsFileLocked(f.string()));
  ::close(fd);
  EXPECT_FALSE(IsFileLocked(f.string()));
  EXPECT_FALSE(IsFileLocked((home / "missing").string()));
}

namespace {

// JPEG segment lengths have the high byte first. The MP index below is written low byte first, as
// its "II" mark announces, hence the two sets of helpers.
void Put16BE(std::string& s, uint16_t v) {
  s += static_cast<char>(v >> 8);
  s += static_cast<char>(v & 0xFF);
}
void Put16LE(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void Put32LE(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The marker structure of an MPO picture (no real pixels): SOI, APP1 Exif,
// optionally APP2 with an MP index, a scan and EOI.
std::string Picture(char fill, size_t scanBytes, int64_t secondOffsetFromIndex, bool withIndex) {
  std::string s = "\xFF\xD8";
  std::string exif = "Exif";
  exif += std::string(2, '\0');
  exif += std::string(7, fill);
  s += "\xFF\xE1";
  // A segment length counts its own two bytes but not the marker: 13 bytes of Exif data give 15.
  Put16BE(s, static_cast<uint16_t>(exif.size() + 2));
  s += exif;
  if (withIndex) {
    // The length is given because the tag ends in a zero byte, which a plain literal would lose.
    std::string mpf("MPF\0", 4);
    std::string t = "II*";
    t += '\0';
    Put32LE(t, 8);   // first IFD
    Put16LE(t, 1);   // one entry
    Put16LE(t, 0xB002);
    Put16LE(t, 7);
    // Each MP entry is 16 bytes long, so two entries take 32.
    Put32LE(t, 32);  // two MP entries
    // Offsets count from the "II" mark: 8 for the header, 2 for the entry count, 12 for the one
    // entry and 4 for the next-IFD field put the MP entries at 26.
    Put32LE(t, 8 + 2 + 12 + 4);  // entries right behind the IFD
    Put32LE(t, 0);   // next IFD
    // Entry 0: the first picture; entry 1: size, offset from the TIFF header.
    Put32LE(t, 0x20030000); Put32LE(t, 0); Put32LE(t, 0); Put16LE(t, 0); Put16LE(t, 0);
    // The second picture's size is left at 0, so a correct split cannot have relied on it.
    Put32LE(t, 0x00020002); Put32LE(t, 0);
    Put32LE(t, static_cast<uint32_t>(secondOffsetFromIndex)); Put16LE(t, 0); Put16LE(t, 0);
    mpf += t;
    s += "\xFF\xE2";
    Put16BE(s, static_cast<uint16_t>(mpf.size() + 2));
    s += mpf;
  }
  s += "\xFF\xDA";
  Put16BE(s, 8);
  s += std::string(6, '\x01');
  // The fill is an ordinary letter, so no FF byte in the scan can look like a marker before the
  // real end.
  s += std::string(scanBytes, fill);
  s += "\xFF\xD9";
  return s;
}

}  // namespace

TEST(FileHelpers, SplitMpoAtItsSecondPicture) {
  TempDir dir;
  for (bool withIndex : {true, false}) {
    SCOPED_TRACE(withIndex ? "MP index" : "scan");
    // The MP header starts 4 + 2 + 15 + 4 + 4 bytes in: its offset within the file.
    const int64_t tiffStart = 2 + 2 + 2 + 13 + 2 + 2 + 4;
    // Built with offset 0 at first, only to learn its length. The offset field has a fixed width,
    // so building it again with the real value does not change that length.
    std::string first = Picture('a', withIndex ? 101 : 102, 0, withIndex);  // not on a 4-byte boundary
    std::string second = Picture('b', 57, 0, false);
    // With the index the first picture has 198 bytes and its TIFF header starts at 27, so the
    // offset is 171 and leads exactly to the second picture.
    if (withIndex)
      first = Picture('a', 101, static_cast<int64_t>(first.size()) - tiffStart, true);
    ASSERT_NE(first.size() % 4, 0u);
    auto name = dir / (withIndex ? "two.MPO" : "scan.mpo");
    WriteFileBytes(name, first + second);
    TMemoryStream a, b;
    ASSERT_TRUE(SplitMpoFile(name.string(), &a, &b));
    EXPECT_EQ(a.AsString(), first);
    EXPECT_EQ(b.AsString(), second);
    // The stream is rewound, so a caller can read the picture straight away.
    EXPECT_EQ(a.Position(), 0);
    // Either output may be null when only the other picture is wanted, and a stream that is
    // already filled is replaced, not extended.
    EXPECT_TRUE(SplitMpoFile(name.string(), nullptr, &b));
  }
  std::string one = Picture('a', 50, 0, false);
  WriteFileBytes(dir / "one.mpo", one);
  // With a single picture there is nothing to split, so the result is false and null outputs do no
  // harm.
  EXPECT_FALSE(SplitMpoFile((dir / "one.mpo").string(), nullptr, nullptr));
  WriteFileBytes(dir / "two.jpg", one + one);
  EXPECT_FALSE(SplitMpoFile((dir / "two.jpg").string(), nullptr, nullptr));  // not an .mpo name
  // The file opens with an APP0 marker instead of APP1 and is refused, although two whole pictures
  // follow.
  WriteFileBytes(dir / "jfif.mpo", "\xFF\xD8\xFF\xE0" + one + one);
  EXPECT_FALSE(SplitMpoFile((dir / "jfif.mpo").string(), nullptr, nullptr));
  EXPECT_FALSE(SplitMpoFile((dir / "missing.mpo").string(), nullptr, nullptr));

  // An index that points outside the file or at no picture falls back to the scan.
  std::string bad = Picture('a', 33, 1000000, true);
  WriteFileBytes(dir / "bad.mpo", bad + one);
  TMemoryStream b;
  ASSERT_TRUE(SplitMpoFile((dir / "bad.mpo").string(), nullptr, &b));
  EXPECT_EQ(b.AsString(), one);
}

TEST(DateTexts, FixedDigitLayouts) {
  TDateTime d = MakeDate(2024, 3, 5) + (7 * 3600 + 8 * 60 + 9) / 86400.0;
  // All 14 digits fit exactly into a double, whose whole numbers are exact up to 2^53, so the
  // comparison needs no tolerance.
  EXPECT_EQ(DateTimeToNumber(d), 20240305070809.0);
  EXPECT_EQ(ShortDateText("-", d), "24-03-05");
  EXPECT_EQ(DateText("", d), "20240305");
  EXPECT_EQ(TimeText(":", d), "07:08:09");
  EXPECT_EQ(DateTimeText(".", d), "2024.03.05 07.08.09");
  EXPECT_EQ(MakeDate(1899, 12, 30), 0.0);
  // For negative values the whole part counts days back and the fraction still counts forward:
  // -1.25 is one day before 1899-12-30, at a quarter of a day, 06:00.
  EXPECT_EQ(DateText("-", -1.25), "1899-12-29");
  EXPECT_EQ(TimeText(":", -1.25), "06:00:00");
  EXPECT_THROW(MakeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(MakeDate(2024, 13, 1), EConvertError);
  EXPECT_NO_THROW(MakeDate(2024, 2, 29));

  // Undecodable values become the current time, never an error.
  for (double bad : {std::nan(""), 1e300, -1e9}) {
    std::string t = DateTimeText(".", bad);
    EXPECT_EQ(t.size(), 19u);
    EXPECT_EQ(t.substr(0, 2), "20");
  }
  std::string now = NowTimeText();
  ASSERT_EQ(now.size(), 11u);
  EXPECT_EQ(now[2], ':');
  EXPECT_EQ(now[8], ' ');
  // The clock may tick between these calls, so only length and separators are checked, not the
  // digits.
  EXPECT_EQ(NowStampText().size(), 11u);
  EXPECT_EQ(NowStampText()[4], '_');

  // DOS times step by two seconds, so the even second 10 survives the round trip; the 9 used above
  // would not.
  TDateTime dos = MakeDate(2024, 3, 5) + (7 * 3600 + 8 * 60 + 10) / 86400.0;
  EXPECT_EQ(DosTimeToDateTime(DateTimeToDosTime(dos)), dos);
  // DOS dates start in 1980; an earlier one becomes 0.
  EXPECT_EQ(DateTimeToDosTime(MakeDate(1979, 12, 31)), 0u);
}

TEST(DateTexts, Timers) {
  THiResTimer t;
  EXPECT_EQ(HiResTimer(t, 1), 0.0f);  // no start: no positive difference
  // Mode 0 stores the start in the timer and mode 1 reads the milliseconds since; other modes give
  // 0.
  EXPECT_EQ(HiResTimer(t, 0), 0.0f);
  usleep(2000);
  float ms = HiResTimer(t, 1);
  // The pause lasts at least 2 ms, so 1.5 leaves room for rounding, and the wide upper bound
  // allows for a busy machine.
  EXPECT_GE(ms, 1.5f);
  EXPECT_LT(ms, 5000.0f);
  EXPECT_EQ(HiResTimer(t, 7), 0.0f);
  // The stopwatch takes no timer argument, so its start is shared state: a second start would move
  // the first caller's zero point.
  EXPECT_EQ(StopWatchMs(0), 0);
  usleep(2000);
  int32_t w = StopWatchMs(1);
  // Whole milliseconds, so a pause of 2 ms is only required to show as 1 or more.
  EXPECT_GE(w, 1);
  EXPECT_LT(w, 5000);
  EXPECT_EQ(StopWatchMs(3), 0);
}
