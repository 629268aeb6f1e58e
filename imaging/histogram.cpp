/*
 * Counts two colour channels of a bitmap into 256 bins each, derives figures from the counts,
 * draws them, and looks up the nearest row of a reference table. LoadBitmap counts and then
 * computes both sets of figures; CountPixels alone leaves the old figures in place, so Draw, which
 * uses both, belongs after LoadBitmap. FindNearestReference compares 16 buckets of the kind
 * CalcStats makes.
 */
#include "imaging/histogram.h"

#include <cmath>
#include <cstdio>

#include "platform/canvas.h"

void THistogram::Clear() {
  Counts[0].fill(0);
  Counts[1].fill(0);
}

void THistogram::CountPixels(TBitmap32* bmp) {
  Clear();
  if (!bmp || bmp->Empty()) return;
  // This converts the caller's own bitmap, which stays 24-bit afterwards.
  if (bmp->PixelFormat() != pf24bit) bmp->SetPixelFormat(pf24bit);
  for (int32_t y = 0; y < bmp->Height(); ++y) {
    const uint8_t* row = bmp->ScanLine(y);
    for (int32_t x = 0; x < bmp->Width(); ++x) {
      // Pixels are stored blue, green, red: set 0 counts red and set 1 green.
      ++Counts[0][row[3 * x + 2]];
      ++Counts[1][row[3 * x + 1]];
    }
  }
}

void THistogram::LoadBitmap(TBitmap32* bmp) {
  CountPixels(bmp);
  CalcStats(Counts[0], Stats[0]);
  CalcStats(Counts[1], Stats[1]);
}

void THistogram::CalcStats(const THistCounts& counts, THistStats& stats) {
  double total = 0;
  for (int32_t c : counts) total += c;
  double run = 0;
  bool p98Found = false;
  int64_t sums[16] = {};
  stats.P98 = 0;
  for (int32_t i = 0; i < 256; ++i) {
    run += counts[size_t(i)];
    // With 1000 pixels this is the first bin where the running count reaches 980. Without pixels
    // bin 0 already qualifies.
    if (!p98Found && run >= 0.98 * total) {
      stats.P98 = uint8_t(i);
      p98Found = true;
    }
    sums[i / 16] += counts[size_t(i)];
  }
  int64_t top = 0;
  for (int64_t s : sums) top = std::max(top, s);
  // Scaled so that the fullest group of 16 bins becomes 255: 300 against a top of 1200 gives
  // 63.75, stored as 64.
  for (int k = 0; k < 16; ++k)
    stats.Buckets[size_t(k)] = top == 0 ? 0 : int32_t(std::nearbyint(double(sums[k]) / double(top) * 255));

  // With no counts lo ends at 255 and hi at 0, so the loop below does not run and Mean stays 0.
  int32_t lo = 0;
  while (lo < 255 && counts[size_t(lo)] == 0) ++lo;
  int32_t hi = 255;
  while (hi > 0 && counts[size_t(hi)] == 0) --hi;
  stats.MinBin = uint8_t(lo);
  stats.MaxBin = uint8_t(hi);

  int32_t mode = lo;
  int32_t best = counts[size_t(lo)];
  double weighted = 0, count = 0;
  for (int32_t i = lo; i <= hi; ++i) {
    // Strictly greater, so the lowest of equally full bins is the mode.
    if (counts[size_t(i)] > best) {
      best = counts[size_t(i)];
      mode = i;
    }
    weighted += double(i) * counts[size_t(i)];
    count += counts[size_t(i)];
  }
  stats.Mode = uint8_t(mode);
  stats.Mean = count == 0 ? 0 : uint8_t(std::nearbyint(weighted / count));
  stats.Median = 0;
}

void THistogram::Draw(int32_t kind, TCanvas& canvas) const {
  if (kind != 0 && kind != 1) return;
  const THistCounts& counts = Counts[kind];
  const THistStats& stats = Stats[kind];
  const TRect clip = canvas.ClipRect();
  const int32_t w = clip.Right, h = clip.Bottom;
  if (w <= 0 || h <= 0) return;
  const double scale = w / 256.0;
  int32_t top = 0;
  for (int32_t c : counts) top = std::max(top, c);
  if (top == 0) return;

  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = 0xF0CAA6;
  canvas.FillRect(clip);
  canvas.Brush.Style = bsClear;
  canvas.Pen.Color = 0xFF0000;
  canvas.Rectangle(TRect{0, 0, w, h});
  for (int32_t x = 0; x < w; ++x) {
    // At a width of 512, x = 511 gives 255.5, which rounds to 256; the limit keeps it inside the
    // table.
    const int32_t bin = std::min(255, int32_t(std::nearbyint(x / scale)));
    canvas.Pen.Color = TColor(bin) * 0x010101u;
    canvas.MoveTo(x, h - 1);
    // The fullest bin spans the whole height; the product is formed in double, as large counts
    // could overflow 32 bits.
    canvas.LineTo(x, h - 1 - int32_t(std::nearbyint(double(h) * counts[size_t(bin)] / top)));
  }
  canvas.Pen.Color = 0x0000FF;
  for (int32_t bin = 0; bin <= 250; bin += 10) {
    const int32_t x = int32_t(std::nearbyint(bin * scale));
    canvas.MoveTo(x, h);
    canvas.LineTo(x, h - (bin % 50 == 0 ? 8 : 4));
  }
  for (int32_t i = 1; i <= 4; ++i) {
    canvas.MoveTo(0, h * i / 5);
    canvas.LineTo(w, h * i / 5);
  }
  canvas.Font.Name = "굴림체";
  canvas.Font.Color = 0x0000FF;
  auto text = [&](int32_t x, int32_t y, const char* label, int32_t v) {
    canvas.TextOut(x, y, std::string(label) + std::to_string(v));
  };
  text(5, 5, "Max  ", stats.MaxBin);
  text(60, 5, "M99  ", stats.P98);
  text(5, 15, "Mean ", stats.Mean);
  text(60, 15, "Mode ", stats.Mode);
  text(115, 15, "Medi ", stats.Median);
  // Not a pixel average but the mean of three figures: 240, 100 and 80 show 140.
  text(5, 25, "AVG  ", int32_t(std::nearbyint((stats.P98 + stats.Mean + stats.Mode) / 3.0)));
}

void FindNearestReference(int32_t table, const THistBuckets& buckets, int32_t& position, int32_t& distance,
                          int32_t& klass) {
  if (table != 0 && table != 1) return;
  const TRefTable& rows = table == 0 ? RefLuminanceTable : RefSaturationTable;
  // 16 x 255, the largest distance between two sets of buckets from 0 to 255. Only a nearer row
  // sets the outputs, so the caller should give them starting values. Of equally near rows the
  // first wins, and position counts from 1.
  float best = 4080;
  for (int32_t r = 0; r < RefTableRows; ++r) {
    float d = 0;
    for (int k = 0; k < 16; ++k) d += float(std::abs(rows[size_t(r)][size_t(k) + 1] - buckets[size_t(k)]));
    if (d < best) {
      position = r + 1;
      klass = rows[size_t(r)][17];
      distance = int32_t(std::nearbyint(d));
      best = d;
    }
  }
}

std::string BucketsText(const THistBuckets& buckets) {
  std::string s;
  char cell[16];
  for (int32_t v : buckets) {
    // Pads to three places, so 12 becomes " 12,"; the last value keeps its comma.
    std::snprintf(cell, sizeof cell, "%3d,", v);
    s += cell;
  }
  return s;
}
