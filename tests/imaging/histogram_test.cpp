/*
 * Checks that 256-bin colour counts are reduced to the right statistics and 16-bucket shapes, and
 * that such a shape is matched to the right row of the luminance and saturation reference tables.
 * Counts come either from short literal lists or from a small bitmap loaded into a histogram. The
 * table tests first pin down the row layout and scaling, then use rows read from the tables as
 * search input, so the expected position, distance and class are known beforehand.
 */
#include "imaging/histogram.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// Bins not listed stay zero. A bin listed twice keeps its last count, since entries are assigned
// and not added.
THistCounts CountsOf(std::initializer_list<std::pair<int, int>> bins) {
  THistCounts c{};
  for (auto [bin, n] : bins) c[size_t(bin)] = n;
  return c;
}

// position counts from 1 as the search reports it, so row 11 is t[10]. Column 0 is skipped: the
// shape is in columns 1 to 16 and the class in column 17.
THistBuckets Row(const TRefTable& t, int position) {
  THistBuckets b{};
  for (int k = 0; k < 16; ++k) b[size_t(k)] = t[size_t(position - 1)][size_t(k) + 1];
  return b;
}
}  // namespace

TEST(Histogram, StatisticsOfSmallArrays) {
  struct {
    const char* name;
    THistCounts counts;
    uint8_t minBin, maxBin, p98, mode, mean;
    // Sixteen bins share a bucket and the fullest bucket becomes 255. In "three bins" the counts
    // 3, 2 and 6 fall in buckets 0, 1 and 2 and give 3 * 255 / 6 = 127.5, so 128, then 85 and 255.
    THistBuckets buckets;
  } cases[] = {
      {"one value", CountsOf({{77, 12}}), 77, 77, 77, 77, 77, {0, 0, 0, 0, 255}},
      {"half black half white", CountsOf({{0, 5}, {255, 5}}), 0, 255, 255, 0, 128,
       {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255}},
      // total 11: 98 % is 10.78, reached at bin 40; mean (30 + 40 + 240) / 11 = 28.2
      {"three bins", CountsOf({{10, 3}, {20, 2}, {40, 6}}), 10, 40, 40, 40, 28, {128, 85, 255}},
      {"empty", THistCounts{}, 255, 0, 0, 255, 0, {}},
      // 98 % of 100 is reached at bin 200, not at the stray count in 250
      {"long tail", CountsOf({{100, 97}, {200, 1}, {250, 2}}), 100, 250, 250, 100, 104, {}},
  };
  // Bins 100, 200 and 250 fall in buckets 6, 12 and 15; against the peak of 97, 1 * 255 / 97 gives
  // 3 and 2 * 255 / 97 gives 5.
  cases[4].buckets[6] = 255;
  cases[4].buckets[12] = 3;
  cases[4].buckets[15] = 5;
  // Replaces the 250 in the table row: the running count is 97 at bin 100 and 98 at bin 200.
  cases[4].p98 = 200;
  for (const auto& c : cases) {
    THistStats s;
    // A nonzero start value shows that CalcStats itself writes the 0 expected below.
    s.Median = 9;
    THistogram::CalcStats(c.counts, s);
    EXPECT_EQ(s.MinBin, c.minBin) << c.name;
    EXPECT_EQ(s.MaxBin, c.maxBin) << c.name;
    EXPECT_EQ(s.P98, c.p98) << c.name;
    EXPECT_EQ(s.Mode, c.mode) << c.name;
    EXPECT_EQ(s.Mean, c.mean) << c.name;
    EXPECT_EQ(s.Median, 0) << c.name;
    EXPECT_EQ(s.Buckets, c.buckets) << c.name;
  }
}

TEST(Histogram, CountsRedAndGreenBytesAndMakesThePicture24Bit) {
  TBitmap32 bmp(3, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) bmp.Pixel(x, y) = 0xFF000000u | (uint32_t(10 * x) << 16) | (uint32_t(50 + y) << 8) | 7;
  THistogram h;
  h.LoadBitmap(&bmp);
  // Loading changes the caller's bitmap, not just the histogram.
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  EXPECT_EQ(h.Counts[0][0], 2);
  EXPECT_EQ(h.Counts[0][20], 2);
  EXPECT_EQ(h.Counts[1][50], 3);
  EXPECT_EQ(h.Counts[1][51], 3);
  // 7 is the blue value of the pixels, so a count here would mean that blue was read as green.
  EXPECT_EQ(h.Counts[1][7], 0);
  EXPECT_EQ(h.Stats[0].MaxBin, 20);
  EXPECT_EQ(h.Stats[1].Mean, 50);  // 50.5 rounds to even
  h.Clear();
  EXPECT_EQ(h.Counts[0][0], 0);
}

TEST(ReferenceTables, KnownRowsAreKeptAndShapesAreScaled) {
  struct {
    const TRefTable* table;
    int position;
    THistBuckets buckets;
    int klass;
  } known[] = {
      {&RefLuminanceTable, 1, {170, 104, 166, 187, 225, 255, 228, 216, 207, 123, 61, 21, 8, 2, 0, 0}, 3},
      {&RefLuminanceTable, 11, {0, 0, 0, 0, 0, 0, 0, 0, 6, 34, 98, 189, 255, 254, 100, 5}, -3},
      {&RefLuminanceTable, 121, {255, 53, 139, 45, 91, 102, 112, 126, 17, 0, 0, 0, 0, 0, 0, 0}, 10},
      {&RefSaturationTable, 4, {0, 0, 8, 72, 78, 100, 154, 220, 255, 235, 208, 185, 156, 117, 81, 147}, 2},
      {&RefSaturationTable, 12, {255, 42, 31, 15, 11, 8, 5, 6, 2, 2, 2, 2, 2, 2, 1, 3}, -1},
  };
  for (const auto& k : known) {
    EXPECT_EQ(Row(*k.table, k.position), k.buckets) << k.position;
    EXPECT_EQ((*k.table)[size_t(k.position - 1)][17], k.klass);
  }
  for (int table = 0; table < 2; ++table) {
    const TRefTable& t = table == 0 ? RefLuminanceTable : RefSaturationTable;
    for (int r = 0; r < RefTableRows; ++r) {
      int top = 0;
      for (int k = 1; k <= 16; ++k) top = std::max(top, t[size_t(r)][size_t(k)]);
      ASSERT_EQ(top, 255) << table << " row " << r + 1;
      const int klass = t[size_t(r)][17];
      ASSERT_TRUE(table == 0 ? (klass >= -3 && klass <= 10) : (klass >= -1 && klass <= 2));
      // Row 161 of the saturation table repeats the number 160, so column 0 is no unique key; a
      // position must come from the row index.
      ASSERT_EQ(t[size_t(r)][0], table == 1 && r == 160 ? 160 : r + 1);
    }
  }
}

TEST(ReferenceTables, NearestRowSearch) {
  int32_t pos = -1, dist = -1, klass = -9;
  FindNearestReference(0, Row(RefLuminanceTable, 11), pos, dist, klass);
  EXPECT_EQ(pos, 11);
  EXPECT_EQ(dist, 0);
  EXPECT_EQ(klass, -3);

  THistBuckets near = Row(RefSaturationTable, 4);
  near[15] -= 7;
  near[0] += 3;
  FindNearestReference(1, near, pos, dist, klass);
  EXPECT_EQ(pos, 4);
  // The distance is the sum of absolute differences: 7 + 3 = 10.
  EXPECT_EQ(dist, 10);
  EXPECT_EQ(klass, 2);

  // Equal distances: the earlier row wins. Build a shape halfway between two
  // rows (odd differences split alternately) that no third row beats.
  auto l1 = [](const THistBuckets& a, const THistBuckets& b) {
    int d = 0;
    for (int k = 0; k < 16; ++k) d += std::abs(a[size_t(k)] - b[size_t(k)]);
    return d;
  };
  bool tested = false;
  for (int a = 1; a <= RefTableRows && !tested; ++a)
    for (int b = a + 1; b <= RefTableRows && !tested; ++b) {
      const THistBuckets ra = Row(RefLuminanceTable, a), rb = Row(RefLuminanceTable, b);
      THistBuckets mid{};
      bool up = false;
      for (int k = 0; k < 16; ++k) {
        const int d = rb[size_t(k)] - ra[size_t(k)];
        int half = d / 2;
        // Halves are cut towards zero, so odd differences are rounded down and up in turn. For
        // differences 5 and -3 the steps are 2 and -2, which leaves 4 to either row. With an odd
        // number of odd differences the distances differ and the pair is skipped below.
        if (d % 2 != 0) {
          half += up ? (d > 0 ? 1 : -1) : 0;
          up = !up;
        }
        mid[size_t(k)] = ra[size_t(k)] + half;
      }
      const int da = l1(mid, ra);
      if (da == 0 || da != l1(mid, rb)) continue;
      bool beaten = false;
      for (int c = 1; c <= RefTableRows && !beaten; ++c)
        beaten = c != a && c != b && l1(mid, Row(RefLuminanceTable, c)) <= da;
      if (beaten) continue;
      FindNearestReference(0, mid, pos, dist, klass);
      EXPECT_EQ(pos, a) << "rows " << a << " and " << b;
      EXPECT_EQ(dist, da);
      tested = true;
    }
  // Without this the test would pass even if no pair of rows qualified.
  EXPECT_TRUE(tested);

  // Only tables 0 and 1 exist; another index must leave the three outputs as they were.
  pos = 77, dist = 78, klass = 79;
  FindNearestReference(2, Row(RefLuminanceTable, 1), pos, dist, klass);
  EXPECT_EQ(pos, 77);
  EXPECT_EQ(dist, 78);
  EXPECT_EQ(klass, 79);
}

TEST(ReferenceTables, BucketsText) {
  EXPECT_EQ(BucketsText({170, 104, 0, 5, 55, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
            "170,104,  0,  5, 55,255,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,");
}
