#include "imaging/level_tables.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
std::unique_ptr<TBitmap32> Tables;

double Gamma(double x, int32_t level) { return 255.0 * std::pow(x / 255.0, 100.0 / level); }
double GammaSlope(double x, int32_t level) {
  const double g = 100.0 / level;
  return g * std::pow(x / 255.0, g - 1);
}
}  // namespace

// out(i) = 255 * (i / 255) ^ (100 / level). Above level 100 the curve's
// infinite slope at black is limited: below J = level / 15 a cubic Hermite
// toe runs from (0, (level - 100) / 200) with slope
// min(0.92 * 2 ^ (level / 100), out(1)) into the curve, meeting it with the
// curve's own value and slope. This reproduces every value known of the
// stored tables (level 140: 1, 2, 3 -> 3, 5, 8; level 300: 0..7 -> 1, 8, 16,
// 23, 30, 37, 44, 50) and keeps every row non-decreasing.
void BuildLevelRow(int32_t level, uint8_t row[256]) {
  level = std::clamp(level, LevelTableFirst, LevelTableLast);
  const double join = level / 15.0;
  const double startSlope = std::min(0.92 * std::exp2(level / 100.0), Gamma(1, level));
  const double start = (level - 100) / 200.0;
  for (int32_t i = 0; i < 256; ++i) {
    double v;
    if (level > 100 && i < join) {
      const double t = i / join, t2 = t * t, t3 = t2 * t;
      v = (2 * t3 - 3 * t2 + 1) * start + (t3 - 2 * t2 + t) * startSlope * join +
          (-2 * t3 + 3 * t2) * Gamma(join, level) + (t3 - t2) * GammaSlope(join, level) * join;
    } else {
      v = Gamma(i, level);
    }
    row[i] = static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
  }
}

void InitializeLevelTables() {
  auto t = std::make_unique<TBitmap32>(256, LevelTableRows, pf8bit);
  for (int32_t r = 0; r < LevelTableRows; ++r) BuildLevelRow(LevelTableFirst + r, t->ScanLine(r));
  Tables = std::move(t);
}

void FinalizeLevelTables() { Tables.reset(); }

const TBitmap32& LevelTables() {
  if (!Tables) InitializeLevelTables();
  return *Tables;
}

const uint8_t* LevelTableRow(int32_t level) {
  const int32_t r = std::clamp(level, LevelTableFirst, LevelTableLast) - LevelTableFirst;
  return LevelTables().ScanLine(r);
}
