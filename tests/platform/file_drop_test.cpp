/*
 * Checks how a dropped URI list becomes local file paths, one table row per form of input. Entries
 * that name no usable local file are left out, and the rest keep their order.
 */
#include "platform/file_drop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(FileDrop, LocalPathsFromUriList) {
  using V = std::vector<std::string>;
  const struct {
    const char* what;
    std::string list;
    V paths;
  } cases[] = {
      {"three slashes", "file:///home/a/b.jpg\r\n", V{"/home/a/b.jpg"}},
      {"localhost", "file://localhost/tmp/x.png\r\n", V{"/tmp/x.png"}},
      {"localhost any case", "FILE://LocalHost/tmp/x.png", V{"/tmp/x.png"}},
      {"one slash", "file:/tmp/y.jpg", V{"/tmp/y.jpg"}},
      {"percent escapes", "file:///tmp/My%20Photo%2B1.jpg", V{"/tmp/My Photo+1.jpg"}},
      {"UTF-8 escapes", "file:///tmp/%EC%82%AC%EC%A7%84.jpg", V{"/tmp/\xec\x82\xac\xec\xa7\x84.jpg"}},
      {"another host", "file://server/share/a.jpg", V{}},
      {"http", "http://localhost/a.jpg", V{}},
      {"empty path", "file://localhost\r\nfile://\r\nfile:", V{}},
      {"relative", "file:a.jpg", V{}},
      {"bad escape", "file:///tmp/a%2.jpg\r\nfile:///tmp/b%zz.jpg", V{}},
      {"NUL byte", "file:///tmp/a%00.jpg", V{}},
      {"comments and blanks", "# from the file manager\r\n\r\n  file:///a.jpg  \r\n", V{"/a.jpg"}},
      {"LF lines, order kept", "file:///b.jpg\nfile:///a.jpg\n", V{"/b.jpg", "/a.jpg"}},
      {"fragment cut", "file:///tmp/a.jpg#frag", V{"/tmp/a.jpg"}},
      {"long path whole", "file:///" + std::string(400, 'd') + "/x.jpg", V{"/" + std::string(400, 'd') + "/x.jpg"}},
  };
  // An escape needs two hex digits: %20 gives a space and %2B a plus, while "%2." and "%zz" drop
  // their whole entry instead of being kept as text. An escaped NUL drops it too, since a C path
  // would end there.
  for (const auto& c : cases) EXPECT_EQ(LocalPathsFromUriList(c.list), c.paths) << c.what;
}
