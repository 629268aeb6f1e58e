// Text and file downloads from the shop server: a failed download never
// passes an older file of the same name off as the new one.
#include "app/shop/server_link.h"
#include "tests/server/shop_process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace shoptest;

TEST(ServerDownloads, FilesArriveWholeOrNotAtAll) {
  testsupport::TempDir dir;
  TShopProcess shop;
  ASSERT_TRUE(shop.Start(dir / "shop"));
  std::vector<std::string> lines;
  ASSERT_TRUE(HttpGetLines(shop.Base + "/res/index.txt", lines));
  EXPECT_EQ(lines.front(), "Font::font/list.txt");

  const std::string target = (dir / "album01.qfd").string();
  testsupport::WriteFileBytes(target, "yesterday's design");
  EXPECT_FALSE(DownloadToFile(shop.Base + "/designs/missing.qfd", target));
  EXPECT_EQ(testsupport::ReadFileBytes(target), "yesterday's design");
  EXPECT_FALSE(DownloadToFile("http://127.0.0.1:1/none.qfd", target));
  EXPECT_FALSE(std::filesystem::exists(target + ".part"));

  ASSERT_TRUE(DownloadToFile(shop.Base + "/template_layout/p0201.qfd", target));
  EXPECT_EQ(testsupport::ReadFileBytes(target), HttpFetch(shop.Base + "/template_layout/p0201.qfd").Body);
  EXPECT_FALSE(std::filesystem::exists(target + ".part"));
}
