/*
 * Builds small archives in memory with libarchive and lets TComp7z unpack them into a temporary
 * folder. One test follows ordinary files through extraction, overwriting and listing; the other
 * feeds it entries that point outside the folder or are not regular files, and expects a refusal
 * that leaves nothing behind.
 */
#include "foundation/archive_extract.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The defaults describe a regular file, so most entries give just name and data. A link target is
// used when Link is not empty.
struct TFixtureEntry {
  std::string Name;
  std::string Data;
  unsigned Type = AE_IFREG;
  std::string Link;
};

// A 7z archive (or tar, for links, which 7z cannot hold) made in memory.
std::string Pack(const std::vector<TFixtureEntry>& entries, bool tar = false) {
  archive* a = archive_write_new();
  if (tar) archive_write_set_format_pax_restricted(a); else archive_write_set_format_7zip(a);
  // libarchive writes into this 1 MiB block and cannot enlarge it, so fixtures have to stay below
  // that size.
  std::string out(1 << 20, '\0');
  size_t used = 0;
  archive_write_open_memory(a, out.data(), out.size(), &used);
  for (const auto& f : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, f.Name.c_str());
    archive_entry_set_filetype(e, f.Type);
    // Write permission for everybody is stored on purpose: the extraction test checks that it does
    // not reach the disk.
    archive_entry_set_perm(e, 0777);
    if (!f.Link.empty()) archive_entry_set_symlink(e, f.Link.c_str());
    archive_entry_set_size(e, static_cast<la_int64_t>(f.Data.size()));
    archive_write_header(a, e);
    if (!f.Data.empty()) archive_write_data(a, f.Data.data(), f.Data.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  // Closing writes out the rest of the archive, so the length in used is final only by now.
  out.resize(used);
  return out;
}

// Directories are walked but not counted.
size_t FileCount(const fs::path& root) {
  size_t n = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) n += e.is_regular_file();
  return n;
}

}  // namespace

TEST(ArchiveExtract, UnpacksRegularFilesAndOverwrites) {
  testsupport::TempDir dir;
  TComp7z z;
  EXPECT_TRUE(z.LoadDLL());
  const std::string arc = Pack({{"a.ttf", std::string(3000, 'a')}, {"sub/b.txt", "bee"}});
  testsupport::WriteFileBytes(dir / "fonts.7z", arc);
  fs::create_directory(dir / "out");
  testsupport::WriteFileBytes(dir / "out" / "a.ttf", "old");
  ASSERT_TRUE(z.ExtractAll((dir / "fonts.7z").string(), (dir / "out").string()));
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "out" / "a.ttf"), std::string(3000, 'a'));
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "out" / "sub" / "b.txt"), "bee");
  EXPECT_EQ((fs::status(dir / "out" / "a.ttf").permissions() & fs::perms::others_write), fs::perms::none);
  EXPECT_EQ(FileCount(dir / "out"), 2u);  // no temporary names left
  std::vector<TArchiveEntry> list;
  ASSERT_TRUE(TComp7z::ListEntries(arc, list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Name, "a.ttf");
  EXPECT_EQ(list[0].Size, 3000);
  EXPECT_FALSE(z.ExtractAll((dir / "missing.7z").string(), (dir / "out").string()));
  // Bytes that are no archive must give False, just like a missing file.
  EXPECT_FALSE(z.ExtractAllFromMemory("not an archive at all", (dir / "out").string()));
}

TEST(ArchiveExtract, RefusesEntriesLeavingTheFolder) {
  struct {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"dot-dot", Pack({{"../x", "evil"}})},
      {"nested dot-dot", Pack({{"sub/../../x", "evil"}})},
      {"absolute", Pack({{"/tmp/brevano-abs-x", "evil"}})},
      {"symlink", Pack({{"link", "", AE_IFLNK, "/etc/passwd"}}, true)},
      {"fifo", Pack({{"fifo", "", AE_IFIFO}}, true)},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    fs::create_directory(dir / "out");
    TComp7z z;
    EXPECT_FALSE(z.ExtractAllFromMemory(c.Bytes, (dir / "out").string())) << c.Name;
    // Seen from out, both dot-dot names lead here: sub/../../x steps back over sub and then over
    // out.
    EXPECT_FALSE(fs::exists(dir / "x")) << c.Name;
    // Counts from the parent folder, so a file written beside out or a leftover temporary one is
    // found as well.
    EXPECT_EQ(FileCount(dir.Path()), 0u) << c.Name;
    EXPECT_FALSE(fs::exists(dir / "out" / "link")) << c.Name;
  }
  EXPECT_FALSE(fs::exists("/tmp/brevano-abs-x"));
}
