#include "document/picture_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Block(size_t n, uint8_t v) { return Bytes(n, v); }

std::vector<int32_t> Ids(TObjFileDB& store) {
  std::vector<int32_t> ids;
  int32_t id = -1;
  if (!store.First(id)) return ids;
  bool more = true;
  while (more) {
    more = store.Next(id);
    if (id != -1) ids.push_back(id);
  }
  return ids;
}

TEST(PictureStore, IdsCountersAndTotals) {
  TObjFileDB store(nullptr);
  int32_t count = -1, bytes = -1;
  store.GetTotals(count, bytes);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(Ids(store).empty());

  // The first picture fills the head and gets id 1.
  ASSERT_TRUE(store.AddEncodedBytes(-1, "a.jpg", fmtJpg, Block(10, 1), {}));
  EXPECT_TRUE(store.Exists(1));
  store.GetTotals(count, bytes);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(bytes, 10);

  // Stored ids raise the counter past them; lower ones leave it one further.
  struct Case {
    int32_t id;
    int32_t counterAfter;
  } cases[] = {{7, 8}, {2, 9}, {-1, 10}};
  store.AddEncodedBytes(-1, "b.jpg", fmtJpg, Block(5, 2), Block(3, 3));  // id 2, counter 2
  ASSERT_EQ(store.Counter(), 2);
  store.Delete(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(store.AddEncodedBytes(c.id, "x", fmtPNG, Block(4, 9), {}));
    EXPECT_EQ(store.Counter(), c.counterAfter);
  }
  EXPECT_EQ(Ids(store), (std::vector<int32_t>{1, 7, 2, 10}));
  // Refused: no picture block, an id present already, the end of the range.
  EXPECT_FALSE(store.AddEncodedBytes(20, "empty", fmtJpg, {}, Block(3, 1)));
  EXPECT_FALSE(store.AddEncodedBytes(7, "twice", fmtJpg, Block(3, 1), {}));
  EXPECT_FALSE(store.AddEncodedBytes(INT32_MAX, "last", fmtJpg, Block(3, 1), {}));
  EXPECT_EQ(store.Counter(), 10);

  EXPECT_EQ(store.ResetNextID(), 11);
  const int32_t copy = store.Duplicate(7);
  EXPECT_EQ(copy, 12);
  std::string name;
  TMemoryStream pic, mask;
  ASSERT_TRUE(store.GetData(copy, name, &pic, &mask));
  EXPECT_EQ(name, "x");
  EXPECT_EQ(pic.Bytes(), Block(4, 9));
  EXPECT_EQ(mask.Size(), 0);
  EXPECT_EQ(store.Duplicate(99), -1);
  EXPECT_FALSE(store.GetName(99, name));
  EXPECT_EQ(name, "");
}

TEST(PictureStore, DeletingTheOnlyItemAndClearing) {
  TObjFileDB store(nullptr);
  store.AddEncodedBytes(-1, "a.jpg", fmtJpg, Block(10, 1), {});
  store.Delete(1);
  EXPECT_TRUE(store.IsEmpty());
  EXPECT_FALSE(store.Exists(1));
  EXPECT_FALSE(store.Exists(65535));  // the emptied head is no picture
  EXPECT_EQ(store.ResetNextID(), 65536);
  // The next picture fills the head again.
  store.AddEncodedBytes(-1, "b.jpg", fmtJpg, Block(10, 1), {});
  EXPECT_EQ(Ids(store), std::vector<int32_t>{65537});
  store.Clear();
  EXPECT_TRUE(store.IsEmpty());
  EXPECT_EQ(store.Counter(), 65537);  // Clear keeps the counter
  std::vector<std::string> dump;
  store.DumpList(dump);
  ASSERT_EQ(dump.size(), 9u);
  EXPECT_EQ(dump[1], " ID    : -1");
  EXPECT_EQ(dump[3], "  Frame: Nil");
}

TEST(PictureStore, IterationSurvivesDeletes) {
  TObjFileDB store(nullptr);
  for (int i = 0; i < 4; ++i) store.AddEncodedBytes(-1, "p", fmtJpg, Block(2, 1), {});
  int32_t id = -1;
  ASSERT_TRUE(store.First(id));
  EXPECT_EQ(id, 1);
  EXPECT_TRUE(store.Next(id));
  EXPECT_EQ(id, 1);
  store.Delete(1);  // the cursor keeps its place at item 2
  EXPECT_TRUE(store.Next(id));
  EXPECT_EQ(id, 2);
  EXPECT_TRUE(store.Next(id));
  EXPECT_EQ(id, 3);
  EXPECT_FALSE(store.Next(id));  // delivers the last one
  EXPECT_EQ(id, 4);
  EXPECT_FALSE(store.Next(id));
  EXPECT_EQ(id, 4);
}

TEST(PictureStore, PurgeKeepsExactlyTheUsedPictures) {
  std::unique_ptr<TPxDocRec> doc(new TPxDocRec);
  InitDocRec(*doc);
  TObjFileDB store(nullptr);
  store.Purge(*doc, nullptr);  // an empty store ends at once
  EXPECT_TRUE(store.IsEmpty());
  for (int i = 0; i < 5; ++i) store.AddEncodedBytes(-1, "p", fmtJpg, Block(2, 1), {});
  doc->Pages[0].Objs[3].PiPs[5].ImgID = 2;
  doc->Pages[7].Objs[0].PiPs[0].ImgID = 5;
  store.Purge(*doc, nullptr);
  EXPECT_EQ(Ids(store), (std::vector<int32_t>{2, 5}));
  doc->Pages[0].Objs[3].PiPs[5].ImgID = -1;
  doc->Pages[7].Objs[0].PiPs[0].ImgID = -1;
  store.Purge(*doc, nullptr);
  EXPECT_TRUE(store.IsEmpty());
  int32_t count = -1, bytes = -1;
  store.GetTotals(count, bytes);
  EXPECT_EQ(count, 0);
}

}  // namespace
