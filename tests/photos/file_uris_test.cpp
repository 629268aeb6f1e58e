/*
 * Tests the conversion between local paths and the file lists exchanged over clipboard or drag
 * data. Single URIs are decoded first, then whole lists are written and read back in each format,
 * and finally oversized or broken input is read. Paths are treated as raw bytes throughout, so
 * names need not be valid UTF-8.
 */
#include "photos/file_uris.h"

#include <gtest/gtest.h>

namespace {

TEST(FileUris, DecodesOnlyLocalAbsolutePaths) {
  struct {
    const char* uri;
    bool ok;
    std::string path;
  } cases[] = {
      {"file:///home/a%20b", true, "/home/a b"},
      {"file://localhost/x/y/", true, "/x/y"},
      {"file:///", true, "/"},
      {"file:///a%FFb", true, std::string("/a\xff" "b")},
      {"file:///a%0Ab", true, "/a\nb"},
      {"file:///a%00b", false, ""},
      {"file:///a%4", false, ""},
      {"file:///a%zz", false, ""},
      {"file://server/share", false, ""},
      {"http://x/y", false, ""},
      {"file:relative", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    std::string path;
    EXPECT_EQ(PathFromFileUri(c.uri, path), c.ok) << c.uri;
    // On failure only the return value is checked; the content of path is left open.
    if (c.ok) {
      EXPECT_EQ(path, c.path) << c.uri;
    }
  }
}

TEST(FileUris, OddNamesSurviveWritingAndReading) {
  // A newline would split an entry, and % or # would change its meaning, so these names survive
  // only if they are escaped on writing and restored on reading.
  const std::vector<std::string> names = {"/t/new\nline", "/t/\xff\xfe bad", "/t/" + std::string(255, 'n'),
                                          "/t/per%cent #hash ?q", "/t/\xed\x95\x9c"};
  for (bool cut : {false, true}) {
    TMimeData data = WriteFileUris(names, cut);
    const TFileUris back = ReadFileUris(data);
    EXPECT_EQ(back.Paths, names);
    EXPECT_EQ(back.Cut, cut);
    // Each form alone carries the same list.
    TMimeData gnomeOnly, kdeOnly;
    gnomeOnly.Set("x-special/gnome-copied-files", data.Get("x-special/gnome-copied-files"));
    kdeOnly.Set("text/uri-list", data.Get("text/uri-list"));
    // The list itself does not say whether files are cut or copied, so this second entry has to
    // travel with it. The other format carries both in one text.
    kdeOnly.Set("application/x-kde-cutselection", data.Get("application/x-kde-cutselection"));
    for (const TMimeData* d : {&gnomeOnly, &kdeOnly}) {
      EXPECT_EQ(ReadFileUris(*d).Paths, names);
      EXPECT_EQ(ReadFileUris(*d).Cut, cut);
    }
  }
}

TEST(FileUris, ReadingIsBounded) {
  std::string list = "# comment\r\nhttp://not/local\r\n";
  for (int i = 0; i < 100000; ++i) list += "file:///f" + std::to_string(i) + "\r\n";
  // The comment and the http line are skipped, and reading stops at the item limit although more
  // valid lines follow.
  EXPECT_EQ(PathsFromUriList(list).size(), MaxUriItems);

  // A line cut by the byte limit is dropped rather than read short.
  const std::string longName(MaxUriBytes, 'a');
  // The second name alone fills the byte limit, so the cut falls inside it and /ok is the one path
  // left.
  EXPECT_TRUE(PathsFromUriList("file:///ok\nfile:///" + longName).size() == 1);

  TMimeData garbage;
  // The explicit length keeps the leading zero byte, which would otherwise end the string at once.
  // An unusable first format must not hide the valid list in the second.
  garbage.Set("x-special/gnome-copied-files", std::string("\0\xff\n\n", 4));
  garbage.Set("text/uri-list", "file:///kept");
  EXPECT_EQ(ReadFileUris(garbage).Paths, std::vector<std::string>{"/kept"});
}

}  // namespace
