#include <gtest/gtest.h>

#include <filesystem>

#include "photos/shell_list.h"
#include "tests/support/test_support.h"

using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

std::vector<std::string> Names(const TCustomShellList& list) {
  std::vector<std::string> n;
  for (int32_t i = 0; i < list.Count(); ++i) n.push_back(list.Item(i).Name);
  return n;
}

}  // namespace

TEST(ShellList, ListsPlainFilesThroughTheFilter) {
  TempDir dir;
  WriteFileBytes(dir / "b.jpeg", "x");
  WriteFileBytes(dir / "a.JPG", "x");
  WriteFileBytes(dir / "c", "x");
  WriteFileBytes(dir / ".hidden.jpg", "x");
  WriteFileBytes(dir / "menu.desktop", "x");
  std::filesystem::create_directory(dir / "sub.jpg");
  std::filesystem::create_symlink(dir / "a.JPG", dir / "link.jpg");
  TCustomShellList list(nullptr);
  list.SetFolder(PathToPidl(dir.Path().string()));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a.JPG", "b.jpeg", "c"}));
  list.ExtensionFilter = {"jpg"};
  list.SetFolder(PathToPidl(dir.Path().string()));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a.JPG"}));
  EXPECT_EQ(list.ItemCount(), 1);
  list.SetFolder(TPidl{});
  EXPECT_EQ(list.Count(), 0);
}

TEST(ShellList, SizesSortAndTypeAhead) {
  EXPECT_EQ(TCustomShellList::SizeText(1536), "2 KB");
  EXPECT_EQ(TCustomShellList::SizeText(100), "1 KB");
  EXPECT_EQ(TCustomShellList::SizeText(0), "0 KB");

  TempDir dir;
  WriteFileBytes(dir / "alpha.txt", std::string(10, 'x'));
  WriteFileBytes(dir / "beta.txt", std::string(3000, 'x'));
  WriteFileBytes(dir / "gamma.txt", std::string(10, 'x'));
  TCustomShellList list(nullptr);
  list.SetFolder(PathToPidl(dir.Path().string()));
  EXPECT_EQ(list.CellText(1, 1), "3 KB");
  list.SortBy(1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"alpha.txt", "gamma.txt", "beta.txt"}));
  list.SortBy(1);
  EXPECT_TRUE(list.SortDescending());
  EXPECT_EQ(Names(list), (std::vector<std::string>{"beta.txt", "gamma.txt", "alpha.txt"}));
  EXPECT_TRUE(list.HasHeaderPicture(1));
  EXPECT_FALSE(list.HasHeaderPicture(0));

  EXPECT_EQ(list.FindRow("zzz", 0, true), -1);
  EXPECT_EQ(list.FindRow("GA", 0, false), 1);
  EXPECT_EQ(list.FindRow("be", 1, false), -1);
  EXPECT_EQ(list.FindRow("be", 1, true), 0);
}

TEST(ShellList, WatcherListsAgainAndEndsWithTheFolder) {
  TempDir tmp;
  auto dir = tmp / "shown";
  std::filesystem::create_directory(dir);
  WriteFileBytes(dir / "b.txt", "x");
  WriteFileBytes(dir / "c.txt", "x");
  TCustomShellList list(nullptr);
  list.SetFolder(PathToPidl(dir.string()));
  ASSERT_NE(list.Watcher(), nullptr);
  list.SetSelected(1, true);  // c.txt
  WriteFileBytes(dir / "a.txt", "x");
  list.Watcher()->ProcessPending();
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(list.SelectedRows(), (std::vector<int32_t>{2}));

  std::filesystem::remove_all(dir);
  list.Watcher()->ProcessPending();
  EXPECT_TRUE(list.Watcher()->Ended());
  EXPECT_EQ(list.Count(), 3);  // the rows stay until listed again
  list.Watcher()->Stop();
}
