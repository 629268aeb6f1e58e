/*
 * Sets counters and entries, clears the database and then reads the whole entry array as raw
 * bytes, so leftovers in padding or unused fields count too.
 */
#include <gtest/gtest.h>

#include <memory>

#include "photos/img_db.h"

TEST(ImgDB, ClearZeroesEveryEntryAndTheCounters) {
  auto db = std::make_unique<TImgDB>();
  db->Count = 3;
  db->Focus = 2;
  db->Items[3500].Copies = 7;
  StrToLenStr("a.jpg", db->Items[1].Path);
  db->Clear();
  EXPECT_EQ(db->Count, 0);
  EXPECT_EQ(db->Focus, 0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(db->Items.data());
  for (size_t i = 0; i < sizeof(TImgDBEntry) * db->Items.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;
}
