/*
 * Provides the arithmetic for points, rectangles, four-cornered quads and polygons, in integers
 * and in Singles. Calculations mostly run in long double and are narrowed to float once at the
 * end, so rounding does not build up between steps. Quad and polygon operations apply the point
 * operations to one corner after another. Angles are in degrees and scales in percent, where 100
 * changes nothing. Rectangle tests include all edges, while the point tests for quads and polygons
 * use an even-odd crossing count.
 */
#include "foundation/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using LD = long double;
constexpr LD DegToRad = 0.017453292519943295769L;
constexpr LD RadToDeg = 57.295779513082320877L;
// The answer of the rounding functions for NaN and for values that do not fit 32 bits.
constexpr int32_t IntMin = std::numeric_limits<int32_t>::min();

// NaN fails both comparisons and so counts as not fitting.
bool FitsInt32(LD v) { return v >= -2147483648.0L && v <= 2147483647.0L; }

TFPoint Pt(LD x, LD y) { return TFPoint{static_cast<float>(x), static_cast<float>(y)}; }

float NanToZero(float v) { return std::isnan(v) ? 0.0f : v; }

// Even-odd crossing test over n points; j starts at the last point.
bool CrossingTest(TFPoint p, const TFPoint* pts, int n) {
  bool inside = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    LD yi = pts[i].Y, yj = pts[j].Y, xi = pts[i].X, xj = pts[j].X;
    // One end of an edge counts and the other does not, so a corner shared by two edges is not
    // crossed twice. Level edges never pass, which keeps yj - yi from being zero. For the square
    // 0..10 and the point (5, 5), only the edge at x = 10 lies to the right: one crossing, inside.
    // Points on the left or top side of that square are inside, those on the right or bottom side
    // are not.
    if (((yi <= p.Y && p.Y < yj) || (yj <= p.Y && p.Y < yi)) &&
        p.X < xi + (xj - xi) * (p.Y - yi) / (yj - yi))
      inside = !inside;
  }
  return inside;
}

}  // namespace

int32_t FastRound(float value) {
  if (std::isnan(value)) return IntMin;
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  LD r = std::nearbyint(static_cast<LD>(value));
  // Checked before the cast, because converting a value outside the range to int32_t is undefined.
  return FitsInt32(r) ? static_cast<int32_t>(r) : IntMin;
}

int32_t FastTrunc(float value) {
  if (std::isnan(value)) return IntMin;
  // Cuts towards zero: -2.7 gives -2, where FastRound gives -3.
  LD r = std::trunc(static_cast<LD>(value));
  return FitsInt32(r) ? static_cast<int32_t>(r) : IntMin;
}

// The same as limiting to 0..255, since 255 and 0 map to themselves.
int32_t ClampByte(int32_t value) { return value > 254 ? 255 : (value < 1 ? 0 : value); }

int32_t RoundToByte(float value) {
  int32_t r = FastRound(value);
  // NaN arrives as IntMin and ends as 0.
  return r < 0 ? 0 : (r > 255 ? 255 : r);
}

// The shift is done in int, so 0x1234 gives 0x123412 before the cast drops the upper byte and
// leaves 0x3412.
uint16_t SwapBytes16(uint16_t value) { return static_cast<uint16_t>((value >> 8) | (value << 8)); }

uint32_t SwapBytes32(uint32_t value) { return __builtin_bswap32(value); }

void SwapInt(int32_t& a, int32_t& b) { std::swap(a, b); }
void SwapSingle(float& a, float& b) { std::swap(a, b); }
void SwapDouble(double& a, double& b) { std::swap(a, b); }

void OrderSingles(float& a, float& b) {
  // With a NaN the comparison is false and both values stay where they are.
  if (a > b) std::swap(a, b);
}

bool InRangeInt(int32_t value, int32_t lo, int32_t hi) { return lo <= value && value <= hi; }
bool InRangeSingle(float value, float lo, float hi) { return lo <= value && value <= hi; }

int32_t EnsureRangeInt(int32_t value, int32_t lo, int32_t hi) {
  // Limits given in the wrong order are accepted: 5 with limits 10 and 0 stays 5.
  if (hi < lo) std::swap(lo, hi);
  if (value < lo) value = lo;
  if (value > hi) value = hi;
  return value;
}

float EnsureRangeSingle(float value, float lo, float hi) {
  if (hi < lo) std::swap(lo, hi);
  // A NaN value passes both comparisons unchanged.
  if (value < lo) value = lo;
  if (value > hi) value = hi;
  return value;
}

TPoint MakePoint(int32_t x, int32_t y) { return TPoint{x, y}; }
TPoint MakeSize(int32_t w, int32_t h) { return TPoint{w, h}; }
TPoint MakePointRound(float x, float y) { return TPoint{FastRound(x), FastRound(y)}; }
TPoint PointFromSingles(float x, float y) { return MakePointRound(x, y); }
TPoint MakeSizeRound(float w, float h) { return MakePointRound(w, h); }
TPoint FPointToPoint(TFPoint p) { return MakePointRound(p.X, p.Y); }
TPoint RoundFPoint(TFPoint p) { return MakePointRound(p.X, p.Y); }
TPoint RoundFSize(TFPoint size) { return MakePointRound(size.X, size.Y); }
TPoint CopyPoint(TPoint p) { return p; }
TFPoint CopyFPoint(TFPoint p) { return p; }
TFPoint FPoint(float x, float y) { return TFPoint{x, y}; }
TFPoint FSize(float w, float h) { return TFPoint{w, h}; }
TFPoint FScalePair(float percentX, float percentY) { return TFPoint{percentX, percentY}; }
TFPoint FScale(float percent) { return TFPoint{percent, percent}; }

TFPoint PointToFPoint(TPoint p) {
  return TFPoint{static_cast<float>(p.X), static_cast<float>(p.Y)};
}

// Both edges belong to the rectangle, so Left 0 and Right 9 give a width of 10. The difference is
// taken in 64 bits, where it cannot overflow.
TPoint RectSizeIncl(const TRect& r) {
  return TPoint{static_cast<int32_t>(int64_t(r.Right) - r.Left + 1),
                static_cast<int32_t>(int64_t(r.Bottom) - r.Top + 1)};
}

TRect MakeRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return TRect{left, top, right, bottom};
}

TRect MakeRectRound(float left, float top, float right, float bottom) {
  return TRect{FastRound(left), FastRound(top), FastRound(right), FastRound(bottom)};
}

TFRect FRect(float left, float top, float right, float bottom) {
  return TFRect{left, top, right, bottom};
}

// Edges are rounded one by one, so the width may change: 0.4 to 1.6 becomes 0 to 2.
TRect FRectToRect(const TFRect& r) { return MakeRectRound(r.Left, r.Top, r.Right, r.Bottom); }

// A Single holds whole numbers exactly up to 16777216; larger coordinates may be rounded.
TFRect RectToFRect(const TRect& r) {
  return TFRect{static_cast<float>(r.Left), static_cast<float>(r.Top),
                static_cast<float>(r.Right), static_cast<float>(r.Bottom)};
}

// Swaps edges that are the wrong way round. The containment and intersection tests below do not do
// this themselves.
TRect NormalizeRect(const TRect& r) {
  TRect n = r;
  if (n.Left > n.Right) std::swap(n.Left, n.Right);
  if (n.Top > n.Bottom) std::swap(n.Top, n.Bottom);
  return n;
}

TRect OffsetRectBy(const TRect& r, TPoint d, bool subtract) {
  // The sums go through Singles, as the stored geometry does.
  auto f = [subtract](int32_t v, int32_t dv) {
    LD s = subtract ? LD(v) - LD(dv) : LD(v) + LD(dv);
    // The narrowing affects large values: 16777216 + 1 comes back as 16777216.
    return FastRound(static_cast<float>(s));
  };
  return TRect{f(r.Left, d.X), f(r.Top, d.Y), f(r.Right, d.X), f(r.Bottom, d.Y)};
}

TFQuad FQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
  return TFQuad{{{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}}};
}

void ClearFQuad(TFQuad& q) {
  for (auto& p : q.P) p = TFPoint{0, 0};
}

// Corners run top left, top right, bottom right, bottom left. FQuadSize and the sign of FQuadArea
// depend on this order.
TFQuad FQuadFromPosSize(TFPoint topLeft, TFPoint size) {
  LD x = topLeft.X, y = topLeft.Y;
  float r = static_cast<float>(x + size.X), b = static_cast<float>(y + size.Y);
  return FQuad(topLeft.X, topLeft.Y, r, topLeft.Y, r, b, topLeft.X, b);
}

// Centre (10, 10) and size (4, 2) give the corners (8, 9), (12, 9), (12, 11) and (8, 11).
TFQuad FQuadFromCenter(TFPoint center, TFPoint size) {
  LD hw = LD(size.X) / 2, hh = LD(size.Y) / 2;
  float l = static_cast<float>(center.X - hw), r = static_cast<float>(center.X + hw);
  float t = static_cast<float>(center.Y - hh), b = static_cast<float>(center.Y + hh);
  return FQuad(l, t, r, t, r, b, l, b);
}

void FQuadToFPoly(const TFQuad& q, TFPoly& poly) {
  poly.Count = 4;
  for (int i = 0; i < 4; ++i) poly.Points[i] = q.P[i];
}

TCurvePoints MakeCurvePoints(TPoint p1, TPoint p2, TPoint p3) { return TCurvePoints{p1, p2, p3}; }

bool SameCurvePoints(const TCurvePoints& a, const TCurvePoints& b) {
  return a.P1 == b.P1 && a.P2 == b.P2 && a.P3 == b.P3;
}

bool SameMem(const void* a, const void* b, int32_t count) {
  // Nothing to compare counts as equal. A negative count must not reach memcmp, where it would
  // turn into a huge size.
  if (count <= 0) return true;
  return std::memcmp(a, b, static_cast<size_t>(count)) == 0;
}

TFPoint AddFPoint(TFPoint a, TFPoint b) { return Pt(LD(a.X) + b.X, LD(a.Y) + b.Y); }
TFPoint SubFPoint(TFPoint a, TFPoint b) { return Pt(LD(a.X) - b.X, LD(a.Y) - b.Y); }

TFPoint OffsetFPoint(TFPoint p, TFPoint d, bool subtract) {
  return subtract ? SubFPoint(p, d) : AddFPoint(p, d);
}

TFPoint MidFPoint(TFPoint a, TFPoint b) { return Pt((LD(a.X) + b.X) / 2, (LD(a.Y) + b.Y) / 2); }

TFPoint MulFPoint(TFPoint p, float factor) { return Pt(LD(p.X) * factor, LD(p.Y) * factor); }

// The distance from origin is scaled and origin stays fixed: x = 30 with origin 10 and 150 percent
// gives 10 + 20 * 1.5 = 40.
TFPoint ScaleFPoint(TFPoint p, TFPoint origin, TFPoint percent) {
  return Pt(origin.X + (LD(p.X) - origin.X) * percent.X / 100,
            origin.Y + (LD(p.Y) - origin.Y) * percent.Y / 100);
}

// Turns about (0, 0) from the X axis towards positive Y: (1, 0) by 90 degrees gives (0, 1), apart
// from rounding.
TFPoint RotateFPoint(TFPoint p, float angle) {
  LD a = LD(angle) * DegToRad;
  LD c = std::cos(a), s = std::sin(a);
  return Pt(p.X * c - p.Y * s, p.X * s + p.Y * c);
}

TFPoint RotateFPointAround(TFPoint p, TFPoint center, float angle) {
  // Moves the centre to the origin, turns, and moves back; the rotation itself knows no other
  // centre.
  return AddFPoint(RotateFPoint(SubFPoint(p, center), angle), center);
}

TFPoint PointOnCircle(TFPoint center, float angle, float radius) {
  return PointOnEllipse(center, angle, radius, radius);
}

TFPoint PointOnEllipse(TFPoint center, float angle, float radiusX, float radiusY) {
  // With unequal radii this is the parameter of the ellipse, not the direction seen from the
  // centre: 45 degrees with radii 20 and 10 gives about (14.1, 7.1) from the centre.
  LD a = LD(angle) * DegToRad;
  return Pt(center.X + radiusX * std::cos(a), center.Y + radiusY * std::sin(a));
}

float FPointDistance(TFPoint a, TFPoint b) {
  LD dx = LD(b.X) - a.X, dy = LD(b.Y) - a.Y;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// Direction from a to b in [0, 360), growing towards positive Y as in RotateFPoint. From (0, 0) to
// (0, 10), s is 90, d is 180 + 90 = 270 and the result is 90.
float FPointAngle(TFPoint a, TFPoint b) {
  LD dx = LD(b.X) - a.X, dy = LD(b.Y) - a.Y;
  // Equal points have no direction; this avoids dividing by zero and gives 45 degrees.
  if (dx == 0 && dy == 0) dx = dy = 1;
  LD r = std::sqrt(dx * dx + dy * dy);
  LD s = std::asin(std::fabs(dy) / r) * RadToDeg;
  LD d;
  // asin of the absolute height gives 0 to 90 degrees; the signs of dx and dy then choose the
  // quadrant.
  if (dx > 0) d = dy > 0 ? 360 - s : s;
  else d = dy > 0 ? 180 + s : 180 - s;
  LD result = 360 - d;
  // An infinite value would keep the loops below running forever.
  if (!std::isfinite(result)) return static_cast<float>(result);
  while (result >= 360) result -= 360;
  while (result < 0) result += 360;
  // A value just below 360 rounds up to 360 as a Single; keep [0, 360).
  float f = static_cast<float>(result);
  // Without this, callers could see 360 and 0 for the same direction.
  return f >= 360.0f ? 0.0f : f;
}

// Foot of the perpendicular on the endless line through a and b, not limited to the stretch
// between them. For the line (0, 0) to (10, 10) and p = (0, 10), m is 1, n is -1, c is 0, and the
// result is (5, 5).
TFPoint ProjectToLine(TFPoint p, TFPoint a, TFPoint b) {
  // An upright line has no slope, so it is answered before the division.
  if (a.X == b.X) return TFPoint{b.X, p.Y};
  LD m = (LD(b.Y) - a.Y) / (LD(b.X) - a.X);
  // A level line would make -1 / m divide by zero.
  if (m == 0) return TFPoint{p.X, a.Y};
  LD n = -1 / m;
  LD c = a.Y - m * a.X;
  LD x = ((p.Y - n * p.X) - c) / (m - n);
  return Pt(x, c + m * x);
}

float DistanceToSegment(TFPoint p, TFPoint a, TFPoint b) {
  LD vx = LD(b.X) - a.X, vy = LD(b.Y) - a.Y;
  LD l = vx * vx + vy * vy;
  bool same = a.X == b.X && a.Y == b.Y;
  // Keeps the division valid when both ends coincide; same then selects a as the nearest point.
  if (l == 0) l = 1;
  // Position of the foot along the segment, 0 at a and 1 at b; outside that range the nearer end
  // is used. For a = (0, 0), b = (10, 0) and p = (13, 4), t is 1.3, so b is nearest and the
  // distance is 5.
  LD t = (vx * (LD(p.X) - a.X) + vy * (LD(p.Y) - a.Y)) / l;
  LD nx, ny;
  if (t < 0 || same) { nx = a.X; ny = a.Y; }
  else if (t > 1) { nx = b.X; ny = b.Y; }
  else { nx = a.X + t * vx; ny = a.Y + t * vy; }
  LD dx = p.X - nx, dy = p.Y - ny;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// All four edges are inside. A rectangle with Left greater than Right contains no point.
bool PtInRectIncl(TPoint p, const TRect& r) {
  return r.Left <= p.X && p.X <= r.Right && r.Top <= p.Y && p.Y <= r.Bottom;
}

bool PtInCorners(TPoint p, TPoint topLeft, TPoint bottomRight) {
  return PtInRectIncl(p, TRect{topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y});
}

bool PtInFRect(TFPoint p, const TFRect& r) {
  return r.Left <= p.X && p.X <= r.Right && r.Top <= p.Y && p.Y <= r.Bottom;
}

// Shared edges are allowed, so a rectangle contains itself.
bool RectContainsRect(const TRect& outer, const TRect& inner) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

bool FRectContainsFRect(const TFRect& outer, const TFRect& inner) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

bool IntersectRectIncl(const TRect& a, const TRect& b, TRect& r) {
  // Touching counts as meeting: 0..10 and 10..20 share the column 10. On false, r keeps its old
  // value.
  if (a.Right < b.Left || b.Right < a.Left || a.Bottom < b.Top || b.Bottom < a.Top) return false;
  // The result is built completely before it is assigned, so r may be the same object as a or b.
  r = TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
  return true;
}

bool IntersectFRect(const TFRect& a, const TFRect& b, TFRect& r) {
  if (a.Right < b.Left || b.Right < a.Left || a.Bottom < b.Top || b.Bottom < a.Top) return false;
  r = TFRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
             std::min(a.Bottom, b.Bottom)};
  return true;
}

// Follows the even-odd rule of CrossingTest, so in a quad whose sides cross, an area enclosed
// twice is outside.
bool PtInFQuad(TFPoint p, const TFQuad& q) { return CrossingTest(p, q.P, 4); }

bool PtInFPoly(TFPoint p, const TFPoly& poly) {
  int n = FPolyCount(poly);
  return n > 0 && CrossingTest(p, poly.Points, n);
}

void OffsetFQuad(TFQuad& q, TFPoint d, bool subtract) {
  for (auto& p : q.P) p = OffsetFPoint(p, d, subtract);
}

void RotateFQuad(TFQuad& q, TFPoint center, float angle) {
  for (auto& p : q.P) p = RotateFPointAround(p, center, angle);
}

void ScaleFQuad(TFQuad& q, TFPoint origin, TFPoint percent) {
  for (auto& p : q.P) p = ScaleFPoint(p, origin, percent);
}

void ScaleFQuadTo(const TFQuad& src, TFQuad& dst, TFPoint origin, float percentX, float percentY,
                  TFPoint newOrigin) {
  TFQuad out;
  for (int i = 0; i < 4; ++i)
    out.P[i] = Pt(newOrigin.X + (LD(src.P[i].X) - origin.X) * percentX / 100,
                  newOrigin.Y + (LD(src.P[i].Y) - origin.Y) * percentY / 100);
  dst = out;  // src and dst may be the same quad
}

TFPoint FQuadCenter(const TFQuad& q) {
  LD x = 0, y = 0;
  for (const auto& p : q.P) { x += p.X; y += p.Y; }
  return Pt(x / 4, y / 4);
}

// Measures the first two sides rather than the bounds, so turning the quad leaves its size the
// same apart from rounding.
TFPoint FQuadSize(const TFQuad& q) {
  return TFPoint{FPointDistance(q.P[0], q.P[1]), FPointDistance(q.P[1], q.P[2])};
}

float FQuadArea(const TFQuad& q) {
  LD sum = 0;
  for (int i = 0; i < 4; ++i) {
    const TFPoint& a = q.P[i];
    const TFPoint& b = q.P[(i + 1) % 4];
    // Shoelace sum, with a sign. The square (0, 0), (10, 0), (10, 10), (0, 10) adds up to 200 and
    // gives 100; the opposite corner order gives -100.
    sum += LD(a.X) * b.Y - LD(b.X) * a.Y;
  }
  return static_cast<float>(sum / 2);
}

// A NaN coordinate counts as 0. The margin is added on all four sides, and a negative one shrinks
// the box.
TFRect FQuadBounds(const TFQuad& q, float margin) {
  float l = NanToZero(q.P[0].X), r = l, t = NanToZero(q.P[0].Y), b = t;
  for (int i = 1; i < 4; ++i) {
    float x = NanToZero(q.P[i].X), y = NanToZero(q.P[i].Y);
    l = std::min(l, x); r = std::max(r, x);
    t = std::min(t, y); b = std::max(b, y);
  }
  return TFRect{static_cast<float>(LD(l) - margin), static_cast<float>(LD(t) - margin),
                static_cast<float>(LD(r) + margin), static_cast<float>(LD(b) + margin)};
}

bool SameFQuad(const TFQuad& a, const TFQuad& b, float tolerance) {
  for (int i = 0; i < 4; ++i)
    if (!(std::fabs(LD(a.P[i].X) - b.P[i].X) <= tolerance) ||
        !(std::fabs(LD(a.P[i].Y) - b.P[i].Y) <= tolerance))
      return false;
  return true;
}

// Compares the sizes of the upright bounding boxes, so position does not matter, while turning a
// quad can change the answer.
bool SameFQuadSize(const TFQuad& a, const TFQuad& b) {
  TFRect ra = FQuadBounds(a, 0), rb = FQuadBounds(b, 0);
  // Widths, heights and their differences are Singles, compared with a Single.
  float wa = ra.Right - ra.Left, wb = rb.Right - rb.Left;
  float ha = ra.Bottom - ra.Top, hb = rb.Bottom - rb.Top;
  float dw = std::fabs(wa - wb), dh = std::fabs(ha - hb);
  return dw < 0.01f && dh < 0.01f;
}

void OffsetFPoly(TFPoly& poly, TFPoint d, bool subtract) {
  int n = FPolyCount(poly);
  for (int i = 0; i < n; ++i) poly.Points[i] = OffsetFPoint(poly.Points[i], d, subtract);
}

// Scales about (0, 0), so the polygon also moves unless it lies around the origin.
void MulFPoly(TFPoly& poly, float factor) {
  int n = FPolyCount(poly);
  for (int i = 0; i < n; ++i) poly.Points[i] = MulFPoint(poly.Points[i], factor);
}

void RotateFPoly(TFPoly& poly, TFPoint center, float angle) {
  int n = FPolyCount(poly);
  for (int i = 0; i < n; ++i) poly.Points[i] = RotateFPointAround(poly.Points[i], center, angle);
}

TFPoint FPolyCenter(const TFPoly& poly) {
  int n = FPolyCount(poly);
  // Avoids the division by a zero count below.
  if (n == 0) return TFPoint{0, 0};
  LD x = 0, y = 0;
  for (int i = 0; i < n; ++i) { x += poly.Points[i].X; y += poly.Points[i].Y; }
  // The mean of the corners, not the centre of the area: extra points along one side pull it that
  // way.
  return Pt(x / n, y / n);
}

TFRect FPolyBounds(const TFPoly& poly) {
  int n = FPolyCount(poly);
  const TFPoint& p0 = poly.Points[0];
  // Starts as a box without extent at the first point, which is also the result for a single
  // point.
  TFRect r{p0.X, p0.Y, p0.X, p0.Y};
  for (int i = 1; i < n; ++i) {
    const TFPoint& p = poly.Points[i];
    // Here min and max keep their first argument when the second is NaN, so a NaN in a later point
    // is passed over, unlike in FQuadBounds, where it counts as 0.
    r.Left = std::min(r.Left, p.X); r.Right = std::max(r.Right, p.X);
    r.Top = std::min(r.Top, p.Y); r.Bottom = std::max(r.Bottom, p.Y);
  }
  return r;
}
