/*
 * Turns polygons given in pixels into anti-aliased coverage and blends a colour through it, either
 * over the area or over a band along the edges. Points become 16.16 fixed point, then sub-pixel
 * integers, and BuildEdges lists where the edges cross the sub-pixel scanlines. FillPolyPolygonAA
 * sorts those crossings, sums coverage differences along a pixel row and blends the row. For an
 * outline, OutlinePolyPolygon and GrowPolyPolygon first shape the band, which then goes through
 * the same filler. The steps share thread-local arrays, and the scanline lists have to be empty
 * again when a fill ends.
 */
#include "document/poly_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imaging/bitmap32.h"
#include "imaging/pixel_primitives.h"
#include "imaging/transform_draw.h"

TPxFillRec PxFillRec;

namespace {

// Work areas reused by every call on a thread and emptied at its end.
thread_local TArrayOfArrayOfFixedPoint WorkOutline;
thread_local TArrayOfArrayOfFixedPoint WorkGrown;
thread_local TArrayOfArrayOfFixedPoint WorkPolys;
thread_local TArrayOfArrayOfFixedPoint WorkNormals;
// Indexed from the first scanline of the current fill, not from the bitmap's top. BuildEdges
// appends without clearing, so leftovers would corrupt the next fill.
thread_local TArrayOfArrayOfInteger WorkScanlines;

// Empties the inner lists but keeps them and their capacity for the next fill.
template <class T>
void ClearEach(std::vector<T>& v) {
  for (auto& e : v) e.clear();
}

void EmptyWork() {
  WorkOutline.clear();
  WorkGrown.clear();
  WorkPolys.clear();
  WorkNormals.clear();
}

int32_t SaturateToInt32(double v) {
  // NaN is the one value that differs from itself; it has to go before the cast, which is
  // undefined for it.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Going from 16 fraction bits to shift of them: with shift 1, 1.5 is 98304, and (98304 + 2047) >>
// 15 gives 3 half pixels. The sum is 64-bit because a saturated coordinate plus 2047 would
// overflow.
int32_t ToSubPixel(int32_t fixed, int32_t shift) {
  return static_cast<int32_t>((static_cast<int64_t>(fixed) + 2047) >> (16 - shift));
}

// Appends the crossings of one polygon to the scanline lists [top, bottom].
void BuildEdges(const TArrayOfPoint& pts, int32_t top, int32_t bottom, int32_t xMax,
                TArrayOfArrayOfInteger& lines) {
  const int32_t n = static_cast<int32_t>(pts.size());
  // Direction of the last edge arriving at point 0 that is not horizontal.
  bool prevUp = false;
  bool found = false;
  for (int32_t k = n - 1; k > 0; --k) {
    if (pts[k].Y != pts[0].Y) {
      prevUp = pts[0].Y < pts[k].Y;
      found = true;
      break;
    }
  }
  if (!found) return;  // all on one scanline: no area

  auto append = [&](int32_t y, int32_t x, bool up) {
    if (y < top || y > bottom) return;
    // Crossings outside the bitmap move to its border instead of being dropped, since the winding
    // count still needs them. This also keeps X non-negative, leaving bit 31 free for the
    // direction.
    const int32_t cx = std::clamp(x, 0, xMax);
    lines[y - top].push_back(static_cast<uint32_t>(cx) | (up ? CrossingUp : 0u));
  };

  for (int32_t j = 1; j <= n; ++j) {
    const TPoint& a = pts[j - 1];
    const TPoint& b = pts[j % n];
    if (a.Y == b.Y) continue;
    const bool up = b.Y < a.Y;
    // An edge lists its start row but not its end row, so a vertex passed in one direction gets a
    // single crossing. At a top or bottom tip the arriving edge is closed here, giving the tip's
    // row a pair and keeping the count even.
    if (up != prevUp) append(a.Y, a.X, !up);
    prevUp = up;

    const int64_t adx = std::llabs(static_cast<int64_t>(b.X) - a.X);
    const int64_t ady = std::llabs(static_cast<int64_t>(b.Y) - a.Y);
    const int32_t sx = b.X > a.X ? 1 : -1;
    const int32_t sy = up ? -1 : 1;
    // The step below leaves err in 1..ady and moves x by whole columns, so flat edges can jump
    // several at once. With adx 5 and ady 2, err goes 0, 5, then 1 after 2 moves.
    int64_t err = (adx % ady) / 2;
    int64_t x = a.X;
    int64_t y = a.Y;
    int64_t rows = ady;  // scanlines a.Y .. b.Y exclusive

    // Rows before the clip range are skipped in one step with the same result
    // as stepping them one by one.
    int64_t skip = 0;
    // For example, from y = -10 with top 0, adx 7 and ady 30, ten rows are skipped: err goes 3 +
    // 70 = 73, which is 2 moves and leaves 13, as ten single steps would.
    if (sy > 0 && y < top) skip = std::min<int64_t>(rows, top - y);
    if (sy < 0 && y > bottom) skip = std::min<int64_t>(rows, y - bottom);
    if (skip > 0) {
      err += skip * adx;
      if (err > ady) {
        const int64_t moves = (err - ady + ady - 1) / ady;
        err -= moves * ady;
        x += sx * moves;
      }
      y += sy * skip;
      rows -= skip;
    }
    for (; rows > 0; --rows) {
      // Beyond the clip range in its direction of travel the edge cannot come back, so the
      // remaining rows are dropped.
      if ((sy > 0 && y > bottom) || (sy < 0 && y < top)) break;
      append(static_cast<int32_t>(y), static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)), up);
      err += adx;
      if (err > ady) {
        const int64_t moves = (err - ady + ady - 1) / ady;
        err -= moves * ady;
        x += sx * moves;
      }
      y += sy;
    }
  }
}

// Orders by X without the direction bit. The order of crossings at equal X is left open, because
// their coverage additions and subtractions cancel to the same net result.
void SortCrossings(TArrayOfInteger& list) {
  auto key = [](uint32_t v) { return v & ~CrossingUp; };
  if (list.size() == 2) {
    if (key(list[0]) > key(list[1])) std::swap(list[0], list[1]);
    return;
  }
  std::sort(list.begin(), list.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
}

}  // namespace

int32_t FloatToFixed(float value) {
  return SaturateToInt32(std::nearbyint(static_cast<double>(value) * FixedOne));
}

TArrayOfFixedPoint FPolyToFixed(const TFPoly& poly, bool close) {
  TArrayOfFixedPoint r;
  const int32_t n = FPolyCount(poly);
  r.reserve(n + 1);
  for (int32_t i = 0; i < n; ++i)
    r.push_back({FloatToFixed(poly.Points[i].X), FloatToFixed(poly.Points[i].Y)});
  if (close && n > 0) r.push_back(r.front());
  return r;
}

// 0xFF112233 becomes 0xFF332211; applying it twice gives the input back.
uint32_t SwapColorRB(uint32_t color) {
  return (color & 0xFF00FF00u) | ((color & 0xFFu) << 16) | ((color >> 16) & 0xFFu);
}

void FillPolyPolygonAA(TBitmap32& bmp, const TArrayOfArrayOfFixedPoint& polys, int32_t level,
                       const TPxFillRec& fill) {
  if (bmp.Empty() || bmp.PixelFormat() != pf32bit) return;
  level = std::clamp(level, 0, 4);
  const int32_t samples = AALevelSamples[level];
  const int32_t shift = AALevelShift[level];
  const int32_t mult = AALevelMultiplier[level];
  const int32_t xMax = bmp.Width() * samples - 1;
  const int32_t yLimit = bmp.Height() * samples - 1;

  TArrayOfArrayOfPoint sub;
  sub.reserve(polys.size());
  int32_t minY = INT32_MAX, maxY = INT32_MIN;
  for (const auto& poly : polys) {
    // Fewer than three points enclose no area.
    if (poly.size() < 3) continue;
    TArrayOfPoint pts;
    pts.reserve(poly.size());
    for (const auto& p : poly) {
      TPoint q{ToSubPixel(p.X, shift), ToSubPixel(p.Y, shift)};
      minY = std::min(minY, q.Y);
      maxY = std::max(maxY, q.Y);
      pts.push_back(q);
    }
    sub.push_back(std::move(pts));
  }
  if (sub.empty()) return;
  const int32_t top = std::max(minY, 0);
  const int32_t bottom = std::min(maxY, yLimit);
  if (top >= bottom) return;

  // The reference is bound on the calling thread. Naming WorkScanlines inside the band function
  // would pick the worker thread's own lists instead of the ones filled here.
  auto& lines = WorkScanlines;
  if (lines.size() < static_cast<size_t>(bottom - top + 1)) lines.resize(bottom - top + 1);
  for (const auto& pts : sub) BuildEdges(pts, top, bottom, xMax, lines);

  // The top byte is cleared so that the coverage can be or-ed in as alpha.
  const uint32_t color = fill.Color & 0x00FFFFFFu;
  const uint8_t master = static_cast<uint8_t>(std::clamp(fill.Alpha, 0, 255));
  const int32_t firstRow = top >> shift;
  const int32_t lastRow = bottom >> shift;
  // Rows are independent once the crossings are listed: bands of them on
  // kept threads, each with its own coverage and row.
  ForRowBands(lastRow - firstRow + 1, int64_t(lastRow - firstRow + 1) * bmp.Width(), [&](int32_t from, int32_t to) {
    thread_local std::vector<int32_t> coverage;
    thread_local std::vector<uint32_t> rowPx;
    for (int32_t row = firstRow + from; row < firstRow + to; ++row) {
      const int32_t s0 = std::max(row * samples, top);
      const int32_t s1 = std::min(row * samples + samples - 1, bottom);
      int32_t lo = INT32_MAX, hi = INT32_MIN;
      for (int32_t s = s0; s <= s1; ++s) {
        auto& list = lines[s - top];
        if (list.empty()) continue;
        // An odd count cannot come out of the edge builder; drop the line.
        if (list.size() % 2 != 0) {
          list.clear();
          continue;
        }
        SortCrossings(list);
        lo = std::min<int32_t>(lo, list.front() & ~CrossingUp);
        // The rounding up, with the + 2 below, leaves room for the cell + 1 written by the last
        // crossing.
        hi = std::max<int32_t>(hi, (list.back() & ~CrossingUp) + samples - 1);
      }
      if (lo > hi) continue;
      const int32_t base = lo >> shift;
      const size_t cells = static_cast<size_t>((hi >> shift) - base + 2);
      if (coverage.size() < cells) coverage.resize(cells + 64);
      std::fill(coverage.begin(), coverage.begin() + cells, 0);
      for (int32_t s = s0; s <= s1; ++s) {
        auto& list = lines[s - top];
        int32_t winding = 0;
        for (uint32_t c : list) {
          const int32_t x = static_cast<int32_t>(c & ~CrossingUp);
          const int32_t cell = (x >> shift) - base;
          const int32_t frac = x & (samples - 1);
          // Coverage holds differences, summed up later. A span starting at x takes effect partly
          // in its own cell and fully from the next one: with 16 samples and frac 4, the cell gets
          // 11 and the next 4 more, making 15.
          if (winding == 0) {
            coverage[cell] += (samples - 1) - frac;
            coverage[cell + 1] += frac;
          }
          winding += (c & CrossingUp) ? 1 : -1;
          // Back at zero the span ends, and the same split is taken off again. Crossings between
          // nonzero windings change nothing, which is the non-zero rule.
          if (winding == 0) {
            coverage[cell] -= (samples - 1) - frac;
            coverage[cell + 1] -= frac;
          }
        }
        list.clear();
      }
      const int32_t count = std::min<int32_t>(static_cast<int32_t>(cells), bmp.Width() - base);
      if (count <= 0) continue;
      if (rowPx.size() < static_cast<size_t>(count)) rowPx.resize(count);
      int32_t sum = 0;
      for (int32_t i = 0; i < count; ++i) {
        sum += coverage[i];
        // At level 4 a full pixel sums to 2 lines times 1, and 2 * 32662 >> 8 is 255; one covered
        // line gives 127.
        const int32_t a = std::clamp((sum * mult) >> 8, 0, 255);
        rowPx[i] = (static_cast<uint32_t>(a) << 24) | color;
      }
      auto* dst = reinterpret_cast<uint32_t*>(bmp.ScanLine(row)) + base;
      BlendLineMasterAlpha(rowPx.data(), dst, count, master);
      EndMMX();
    }
  });
  ClearEach(lines);
}

// The two directions make GrowPolyPolygon push one copy outwards and the other inwards. Their
// opposite windings cancel inside the inner copy, so only the band between them is filled. The
// result is cleared first and must not be the input.
void OutlinePolyPolygon(const TArrayOfArrayOfFixedPoint& polys, TArrayOfArrayOfFixedPoint& result) {
  result.clear();
  for (const auto& p : polys) {
    if (p.size() <= 1) continue;
    result.push_back(p);
    result.emplace_back(p.rbegin(), p.rend());
  }
}

void GrowPolyPolygon(int32_t delta, const TArrayOfArrayOfFixedPoint& polys,
                     TArrayOfArrayOfFixedPoint& result, float edgeSharpness) {
  result.clear();
  auto& normals = WorkNormals;
  normals.clear();
  for (const auto& poly : polys) {
    // Zero entries stand for short polygons and zero-length edges, keeping normals parallel to
    // polys and their points.
    TArrayOfFixedPoint ns(poly.size(), TFixedPoint{0, 0});
    const size_t n = poly.size();
    if (n > 1) {
      for (size_t k = 0; k < n; ++k) {
        const TFixedPoint& a = poly[k];
        const TFixedPoint& b = poly[(k + 1) % n];
        // The normal is (dy, -dx) over the length: an edge running right points to smaller Y, so a
        // positive delta enlarges a polygon that runs clockwise on screen.
        const double dx = static_cast<double>(b.X) - a.X;
        const double dy = static_cast<double>(b.Y) - a.Y;
        const double len = std::sqrt(dx * dx + dy * dy);
        if (len > 0)
          ns[k] = {SaturateToInt32(std::nearbyint(dy / len * FixedOne)),
                   SaturateToInt32(std::nearbyint(-dx / len * FixedOne))};
      }
    }
    normals.push_back(std::move(ns));
  }

  const double sharp = std::clamp(static_cast<double>(edgeSharpness), 0.0, 0.99);
  const double d = delta;
  const double rLimit = std::nearbyint((1.0 - sharp) * d);
  for (size_t pi = 0; pi < polys.size(); ++pi) {
    const auto& poly = polys[pi];
    const auto& ns = normals[pi];
    const size_t n = poly.size();
    if (n <= 1) continue;
    TArrayOfFixedPoint out;
    out.reserve(n * 2);
    auto at = [&](const TFixedPoint& p, double ox, double oy) {
      out.push_back({SaturateToInt32(p.X + std::nearbyint(ox)), SaturateToInt32(p.Y + std::nearbyint(oy))});
    };
    // Point 0 is joined like the others, with the closing edge as its
    // incoming edge; offsetting it along its outgoing normal alone would slant
    // the band along the closing edge.
    for (size_t j = 0; j < n; ++j) {
      const size_t prev = j == 0 ? n - 1 : j - 1;
      const double ax = ns[prev].X * d / FixedOne, ay = ns[prev].Y * d / FixedOne;
      const double bx = ns[j].X * d / FixedOne, by = ns[j].Y * d / FixedOne;
      const double abx = ax + bx, aby = ay + by;
      // r equals d * (1 + cos of the turn). At a right angle r is d, and the mitre point lies at
      // the sum of both offsets; as the turn nears a reversal r falls to 0 and the mitre would run
      // off to infinity.
      const double r = d != 0 ? (ax * abx + ay * aby) / d : 0;
      if (r > rLimit && r != 0) {
        at(poly[j], abx * d / r, aby * d / r);
      } else {
        // Bevel: one point per adjoining edge. Both ends of a two-point line land here, which
        // turns it into a rectangle 2 * delta wide.
        at(poly[j], ax, ay);
        at(poly[j], bx, by);
      }
    }
    result.push_back(std::move(out));
  }
  normals.clear();
}

namespace {

void DrawOutline(TBitmap32& bmp, const TArrayOfFixedPoint& poly, uint32_t pixelColor, float width,
                 int32_t alpha, float sharpness) {
  // The polygon passed in must not be an element of WorkPolys, which is overwritten here.
  WorkPolys.assign(1, poly);
  OutlinePolyPolygon(WorkPolys, WorkOutline);
  GrowPolyPolygon(FloatToFixed(width), WorkOutline, WorkGrown, sharpness);
  TPxFillRec f;
  f.Mode = 1;
  f.Color = pixelColor;
  f.Alpha = alpha;
  FillPolyPolygonAA(bmp, WorkGrown, AALevelOutline, f);
}

}  // namespace

void DrawPolygonAA(TBitmap32& bmp, const TFPoly& poly, uint32_t outlineColor, float width,
                   bool outline, const TPxFillRec& fill) {
  const TPxFillRec f = fill;  // the caller's record stays as it is
  const TArrayOfFixedPoint pts = FPolyToFixed(poly, false);
  // The filler does not look at Mode, so the test has to be made here.
  if (f.Mode != 0) {
    WorkPolys.assign(1, pts);
    FillPolyPolygonAA(bmp, WorkPolys, AALevelFill, f);
  }
  // With more than 19 points the lower sharpness bevels turns beyond roughly 107 degrees; 0.99
  // mitres nearly all.
  if (outline)
    DrawOutline(bmp, pts, SwapColorRB(outlineColor), width, f.Alpha, FPolyCount(poly) > 19 ? 0.3f : 0.99f);
  EmptyWork();
}

void FillPolygonAA(TBitmap32& bmp, const TFPoly& poly, uint32_t color) {
  TPxFillRec f;
  f.Mode = 1;
  f.Color = color;
  f.Alpha = 255;
  WorkPolys.assign(1, FPolyToFixed(poly, true));
  FillPolyPolygonAA(bmp, WorkPolys, AALevelFill, f);
  EmptyWork();
}

void FillPolygonEdgeAA(TBitmap32& bmp, const TFPoly& poly, uint32_t color, float width) {
  FillPolygonAA(bmp, poly, SwapColorRB(color));
  // FillPolygonAA has emptied the work arrays by now, so the outline starts afresh from the
  // polygon.
  DrawOutline(bmp, FPolyToFixed(poly, true), 0, width, 16, 0.99f);
  EmptyWork();
}
