// Luminance and saturation histograms of a picture with their statistics,
// and the two tables of reference histogram shapes (each row carrying a
// correction class) with their nearest-row search.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "imaging/bitmap32.h"

class TCanvas;

using THistCounts = std::array<int32_t, 256>;
using THistBuckets = std::array<int32_t, 16>;

struct THistStats {
  uint8_t MinBin = 0;  // first bin with a count; 255 when empty
  uint8_t MaxBin = 0;  // last bin with a count; 0 when empty
  uint8_t P98 = 0;     // first bin where the running sum reaches 98 %
  THistBuckets Buckets{};  // sums of 16 bins, the largest scaled to 255
  uint8_t Mode = 0;
  uint8_t Median = 0;  // not computed
  uint8_t Mean = 0;    // rounded mean bin over MinBin..MaxBin
};

class THistogram final {
 public:
  THistogram() = default;
  void Clear();
  // Makes the picture 24-bit; array 0 counts red bytes, array 1 green bytes.
  void CountPixels(TBitmap32* bmp);
  void LoadBitmap(TBitmap32* bmp);
  static void CalcStats(const THistCounts& counts, THistStats& stats);
  // Diagnostic drawing of array Kind (0 or 1) into the canvas' clip rectangle.
  void Draw(int32_t kind, TCanvas& canvas) const;

  THistCounts Counts[2]{};
  THistStats Stats[2]{};
};

// {Number, Bucket 1..16, Class}
using TRefRow = std::array<int32_t, 18>;
constexpr int32_t RefTableRows = 186;
using TRefTable = std::array<TRefRow, RefTableRows>;
extern const TRefTable RefLuminanceTable;   // table 0; classes -3..10
extern const TRefTable RefSaturationTable;  // table 1; classes -1..2

// The first row with the smallest L1 distance below 4080. Outputs stay as
// they were when no row comes below 4080 (or Table is not 0 or 1).
void FindNearestReference(int32_t table, const THistBuckets& buckets, int32_t& position, int32_t& distance,
                          int32_t& klass);
// "170,104,  0, ..." : each value right-aligned in 3 characters and a comma.
std::string BucketsText(const THistBuckets& buckets);
