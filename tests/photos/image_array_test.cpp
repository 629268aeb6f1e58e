#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "imaging/pixel_primitives.h"
#include "photos/image_array.h"
#include "tests/support/bitmap_support.h"

using testsupport::Flat;
using testsupport::Px;

TEST(ImageArray, StoreRules) {
  TImageArray a(nullptr);
  TBitmap32 red = Flat(3, 2, Px(0, 0, 255, 255)), blue = Flat(4, 4, Px(255, 0, 0, 255)), out;
  a.PutBitmap(1, red);
  EXPECT_EQ(a.NodeCount(), 1);  // the empty first node took the id
  a.PutBitmap(1, blue);
  EXPECT_EQ(a.NodeCount(), 1);
  a.GetBitmap(1, out);
  EXPECT_TRUE(testsupport::SameBitmap(out, blue));

  a.PutBitmap(2, red);
  a.Exchange(1, 7);  // 7 not stored: nothing changes
  a.GetBitmap(1, out);
  EXPECT_TRUE(testsupport::SameBitmap(out, blue));
  a.Exchange(1, 2);
  a.GetBitmap(1, out);
  EXPECT_TRUE(testsupport::SameBitmap(out, red));
  a.GetBitmap(2, out);
  EXPECT_TRUE(testsupport::SameBitmap(out, blue));

  // Unknown ids give the opaque 30 x 30 placeholder.
  a.GetBitmap(99, out);
  EXPECT_EQ(out.Width(), 30);
  EXPECT_EQ(out.Height(), 30);
  EXPECT_EQ(out.Pixel(29, 29) >> 24, 255u);
  EXPECT_EQ(a.Peek(99), nullptr);

  a.Clear();
  EXPECT_EQ(a.NodeCount(), 1);
  a.PutBitmap(5, red);
  EXPECT_EQ(a.NodeCount(), 1);  // reuses the first node

  // Pixels under id 0 sit in a node that counts as empty: the next new id takes it.
  a.PutBitmap(0, blue);
  EXPECT_EQ(a.NodeCount(), 2);
  a.PutBitmap(6, red);
  EXPECT_EQ(a.NodeCount(), 2);
  a.GetBitmap(0, out);
  EXPECT_EQ(out.Width(), 30);
}

TEST(ImageArray, StoresOpaque32BitAndSharesCopies) {
  TImageArray a(nullptr);
  TBitmap32 rgb(2, 2, pf24bit), out;
  a.PutBitmap(3, rgb);
  EXPECT_EQ(rgb.PixelFormat(), pf32bit);
  a.GetBitmap(3, out);
  EXPECT_EQ(out.PixelFormat(), pf32bit);
  EXPECT_EQ(out.Pixel(1, 0) >> 24, 255u);
  auto shared = std::make_shared<const TBitmap32>(Flat(2, 2, Px(1, 2, 3, 255)));
  for (int id = 10; id < 20; ++id) a.PutShared(id, shared);
  EXPECT_EQ(a.Peek(10), a.Peek(19));
}

TEST(ImageArray, NewCellsFromManyThreadsNeverOverlap) {
  // Each thread marks its cells with its own number; every cell then still
  // holds only that number (cells live on after a block ends and new ones come).
  std::vector<std::vector<TBitmap32>> cells(4);
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < cells.size(); ++t)
    threads.emplace_back([&cells, t] {
      for (int i = 0; i < 200; ++i) {
        TBitmap32 c = TImageArray::NewCell(145, 185);
        FillPixels32(c.Pixels32(), c.Width() * c.Height(), t + 1);
        cells[t].push_back(std::move(c));
        if (i % 3 == 0) cells[t].erase(cells[t].begin());
      }
    });
  for (auto& th : threads) th.join();
  for (uint32_t t = 0; t < cells.size(); ++t)
    for (const TBitmap32& c : cells[t]) {
      ASSERT_EQ(c.Width(), 145);
      ASSERT_EQ(c.Height(), 185);
      const uint32_t* p = c.Pixels32();
      EXPECT_TRUE(std::all_of(p, p + 145 * 185, [t](uint32_t v) { return v == t + 1; }));
    }
}
