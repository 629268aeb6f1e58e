// The shop's resource index and lists: the per-kind count and prefix rules
// through the fetcher seam, and against the bundled shop the lists, the
// thumbnails with their fields and a cache that fetches each picture once.
#include "app/shop/resource_lists.h"
#include "tests/server/shop_process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <chrono>
#include <map>
#include <thread>

using namespace shoptest;

namespace {

// Loads resource lists and builds thumbnails in two ways: from a map of text lines that stands in
// for the network, then from a running shop process. In the first, the index leads to one list
// file per kind, and each list line either comes out with its picture fields made into URLs or is
// dropped. In the second, the frame list goes through the thumbnail builder four times over one
// cache folder, and the shop's own log shows what was really fetched. The fetcher is shared by the
// whole process, so the first test removes its own before it ends.
TEST(ResourceLists, IndexAndListRules) {
  const std::map<std::string, std::vector<std::string>> files = {
      {"http://s/res/index.txt",
       {"line::clip\\line.txt", "Frame::/sub\\frame.txt", "Shape::a::b", "BackGround::bg.txt", "Nothing::x.txt"}},
      {"http://s/res/clip/line.txt",
       {"  // a comment", "l::c::1::Sea::t1.png::f1.png", "l::c::2::Sea::t2.png::http://x//f2.png",
        "l::c::3::sea ::t3.png::f3.png::extra", "l::c::4::t4.png"}},
      {"http://s/res/sub/frame.txt", {"f::k::7::Frame 7::t.png::f.png::400::300", "f::k::8::short::t.png"}},
      {"http://s/res/bg.txt", {"b::Wood::3::-::theme1::t.jpg::b.jpg::-"}},
  };
  // The lambda holds a reference to the map, so it must not stay installed after this test
  // returns. A URL that is not in the map fails like a missing download.
  SetResourceFetcher([&](const std::string& url, std::vector<std::string>& lines) {
    const auto it = files.find(url);
    if (it == files.end()) return false;
    lines = it->second;
    return true;
  });
  TResourceLists lists;
  LoadResourceIndex("http://s/res/index.txt", lists);
  EXPECT_EQ(lists.Of(rkLine), (std::vector<std::string>{
                                  "l :: c :: 1 :: Sea :: http://s/res/clip/t1.png :: http://s/res/clip/f1.png",
                                  "l :: c :: 2 :: Sea :: http://s/res/clip/t2.png :: http://s/res/clip/http://x//f2.png",
                                  "l :: c :: 3 :: sea :: http://s/res/clip/t3.png :: http://s/res/clip/f3.png :: extra"}));
  // The frame line with five fields is dropped; the one with eight keeps its two trailing numbers
  // as they are.
  EXPECT_EQ(lists.Of(rkFrame), (std::vector<std::string>{
                                   "f :: k :: 7 :: Frame 7 :: http://s/res/sub/t.png :: http://s/res/sub/f.png :: 400 :: 300"}));
  // Background pictures get one more folder than the others: the theme field goes between the
  // list's folder and the file name, so t.jpg becomes theme1/t.jpg.
  EXPECT_EQ(lists.Of(rkBackGround),
            (std::vector<std::string>{"b :: Wood :: 3 :: - :: theme1 :: http://s/res/theme1/t.jpg :: http://s/res/theme1/b.jpg :: -"}));
  EXPECT_TRUE(lists.Of(rkShape).empty());

  std::vector<std::string> themes;
  // The 3 is the zero-based position of the theme field. "Sea" and "sea" count as one theme, and
  // the first spelling is kept.
  CollectResourceThemes(lists.Of(rkLine), 6, 3, themes);
  EXPECT_EQ(themes, (std::vector<std::string>{"Sea"}));
  SetResourceFetcher({});

  // Cache names: distinct for URLs that flatten alike, never past 255 bytes.
  EXPECT_NE(ResourceCacheName("http://s/a/b.png"), ResourceCacheName("http://s/a_b.png"));
  // The 400-letter name has to be cut, yet the extension must survive the cut.
  const std::string longName = ResourceCacheName("http://s/" + std::string(400, 'x') + ".png");
  EXPECT_LE(longName.size(), 255u);
  EXPECT_EQ(longName.substr(longName.size() - 4), ".png");
}

TEST(ResourceLists, ShopListsAndThumbnailsAreFetchedOnce) {
  testsupport::TempDir dir;
  TShopProcess shop;
  ASSERT_TRUE(shop.Start(dir / "shop"));
  TResourceLists lists;
  LoadResourceIndex(shop.Base + "/res/index.txt", lists);
  for (int k = rkFrame; k <= rkBackGround; ++k) {
    const auto kind = static_cast<TResourceKind>(k);
    const auto& lines = lists.Of(kind);
    EXPECT_FALSE(lines.empty()) << ResourceKindWord(kind);
    // The leading " :: " in the search makes sure the shop URL starts a field and is not buried
    // inside one.
    for (const auto& line : lines) EXPECT_NE(line.find(" :: " + shop.Base + "/res/"), std::string::npos) << line;
  }
  // The shop logs a request once it has answered: counts are read after the log settles.
  const auto pictureGets = [&] {
    // No count can equal -1, so the first reading never counts as settled. The loop ends after
    // three readings in a row that match the one before, which takes at least four.
    int n = -1;
    for (int settled = 0; settled < 3;) {
      int now = 0;
      // Thumbnail files carry "_t." in their names, as in frame_01_t.png, so requests for full
      // pictures are not counted.
      for (const auto& line : shop.LogLines()) now += line.find("_t.") != std::string::npos;
      settled = now == n ? settled + 1 : 0;
      n = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return n;
  };
  std::vector<TResourceItem> items;
  const auto collect = [&](const TResourceItem& item) { items.push_back(item); };
  std::vector<std::string> progress;
  BuildResourceThumbnails(rkFrame, collect, (dir / "cache").string(), [&](const std::string& p) { progress.push_back(p); },
                          0x00D9D9D9, 80, lists.Of(rkFrame));
  // This stops the test on a mismatch, because the checks below index into items.
  ASSERT_EQ(items.size(), lists.Of(rkFrame).size());
  EXPECT_EQ(progress.back(), "Gen Resource " + std::to_string(items.size()) + "/" + std::to_string(items.size()));
  EXPECT_EQ(items[0].Number, 1);
  // Title and Value come from the full picture, not from the thumbnail that was fetched.
  EXPECT_EQ(items[0].Title, "frame_01.png");
  EXPECT_EQ(items[0].Value, shop.Base + "/res/frame/frame_01.png");
  EXPECT_FALSE(items[0].Name.empty());
  EXPECT_EQ(items[0].Tag, 1);
  EXPECT_EQ(items[0].Picture.Height(), 80);
  const uint8_t* corner = items[0].Picture.ScanLine(0);
  // All three colour bytes of the background are D9, so the check does not depend on channel
  // order.
  EXPECT_EQ(corner[0], 0xD9);
  const int fetched = pictureGets();
  EXPECT_GE(fetched, static_cast<int>(items.size()));

  // A second build fetches nothing; a cached file that does not decode is
  // dropped and fetched again next time.
  items.clear();
  BuildResourceThumbnails(rkFrame, collect, (dir / "cache").string(), {}, 0x00D9D9D9, 80, lists.Of(rkFrame));
  EXPECT_EQ(pictureGets(), fetched);
  EXPECT_EQ(items.size(), lists.Of(rkFrame).size());
  const std::string broken = (dir / "cache").string() + "/" + ResourceCacheName(shop.Base + "/res/frame/frame_01_t.png");
  ASSERT_TRUE(std::filesystem::exists(broken));
  // The file keeps its cache name, so the next build finds it and tries to decode it instead of
  // fetching.
  testsupport::WriteFileBytes(broken, "not a picture");
  items.clear();
  BuildResourceThumbnails(rkFrame, collect, (dir / "cache").string(), {}, 0x00D9D9D9, 80, lists.Of(rkFrame));
  EXPECT_EQ(items.size(), lists.Of(rkFrame).size() - 1);
  EXPECT_FALSE(std::filesystem::exists(broken));
  BuildResourceThumbnails(rkFrame, collect, (dir / "cache").string(), {}, 0x00D9D9D9, 80, lists.Of(rkFrame));
  // One request more than the baseline covers both builds since the file was spoiled: only one of
  // them went back to the shop.
  EXPECT_EQ(pictureGets(), fetched + 1);
}

}  // namespace
