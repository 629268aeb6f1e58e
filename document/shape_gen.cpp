/*
 * Turns a rectangle and a few parameters into the points of a polygon. Each generator empties the
 * polygon, stops there if the rectangle or count is unusable, and otherwise appends points through
 * Put in order around the outline. The rounded rectangles share Corners and Arc, the polygon and
 * star share Inscribed, and GenShape picks the generator by shape code.
 */
#include "document/shape_gen.h"


#include <algorithm>
#include <cmath>

namespace {

constexpr double DegToRad = 0.017453292519943295769;

// Written as negated tests so that a NaN side also counts as bad; a width or height of 0 passes.
bool BadRect(const TFRect& r) { return !(r.Right - r.Left >= 0) || !(r.Bottom - r.Top >= 0); }

void Put(TFPoly& poly, float x, float y) {
  // Points that no longer fit are dropped, which keeps writes inside the array.
  if (poly.Count < MaxFPolyPoints) poly.Points[poly.Count++] = {x, y};
}

// n arc points about (cx, cy): angles start - step, start - 2 step, ...,
// each at centre + (r cos a, -r sin a).
void Arc(TFPoly& poly, float cx, float cy, float r, double start, int32_t n) {
  // One call covers a quarter turn. Start 90 with n = 3 gives 60, 30 and 0 degrees: the start
  // angle is left out, the end is included. n must be above 0, which the callers check.
  double step = 90.0 / n;
  for (int32_t k = 1; k <= n; ++k) {
    double a = (start - k * step) * DegToRad;
    Put(poly, float(cx + r * std::cos(a)), float(cy - r * std::sin(a)));
  }
}

// Adds 4n + 3 points, clockwise on screen from the top right corner. Arc leaves out its start
// angle, so the start points of the second, third and fourth arcs are put in between.
void Corners(const TFRect& rc, int32_t n, float r, TFPoly& poly) {
  Arc(poly, rc.Right - r, rc.Top + r, r, 90, n);
  Put(poly, rc.Right, rc.Bottom - r);
  Arc(poly, rc.Right - r, rc.Bottom - r, r, 360, n);
  Put(poly, rc.Left + r, rc.Bottom);
  Arc(poly, rc.Left + r, rc.Bottom - r, r, 270, n);
  Put(poly, rc.Left, rc.Top + r);
  Arc(poly, rc.Left + r, rc.Top + r, r, 180, n);
}

struct TEllipse {
  TFPoint C;
  float Rx, Ry;
};

TEllipse Inscribed(const TFRect& r) {
  TFPoint c{r.Left + (r.Right - r.Left) / 2, r.Top + (r.Bottom - r.Top) / 2};
  return {c, std::fabs(r.Right - c.X), std::fabs(r.Bottom - c.Y)};
}

}  // namespace

void GenShapeRect(const TFRect& r, TFPoly& poly) {
  poly.Count = 0;
  if (BadRect(r)) return;
  Put(poly, r.Left, r.Top);
  Put(poly, r.Right, r.Top);
  Put(poly, r.Right, r.Bottom);
  Put(poly, r.Left, r.Bottom);
}

void GenShapeTriangle(const TFRect& r, TFPoly& poly) {
  poly.Count = 0;
  if (BadRect(r)) return;
  Put(poly, r.Left, r.Top);
  Put(poly, r.Right, r.Bottom);
  Put(poly, r.Left, r.Bottom);
}

void GenShapeLBlock(const TFRect& r, TFPoly& poly) {
  poly.Count = 0;
  if (BadRect(r)) return;
  float mx = r.Left + (r.Right - r.Left) / 2, my = r.Top + (r.Bottom - r.Top) / 2;
  Put(poly, r.Left, r.Top);
  Put(poly, mx, r.Top);
  Put(poly, mx, my);
  Put(poly, r.Right, my);
  Put(poly, r.Right, r.Bottom);
  Put(poly, r.Left, r.Bottom);
}

void GenShapeRRect(const TFRect& r, int32_t segments, float radius, TFPoly& poly) {
  poly.Count = 0;
  if (BadRect(r) || segments <= 0) return;
  // Four arcs and six single points: 23 segments give 98 points, while 24 would give 102 and lose
  // the last ones in Put.
  int32_t n = std::min(segments, MaxRRectSegments);
  float mid = r.Left + (r.Right - r.Left) / 2;
  Put(poly, mid, r.Top);
  Corners(r, n, radius, poly);
  Put(poly, r.Left + radius, r.Top);
  Put(poly, mid, r.Top);
}

void GenShapeSRect(const TFRect& r, int32_t segments, float bend, float radius, TFPoly& poly) {
  poly.Count = 0;
  if (BadRect(r) || segments <= 0) return;
  int32_t n = std::min(segments, MaxSRectSegments);
  Put(poly, r.Left + radius, r.Top);
  Corners(r, n, radius, poly);
  float w = r.Right - r.Left, h = r.Bottom - r.Top;
  float mid = r.Top + h / 2, amp = bend * h / 2;
  // Pinches the left side towards the middle height. t runs from 1 at the left edge to 0 at the
  // right; with bend 0.5 and height 100, amp is 25, so points at the left edge move 25 and those
  // halfway across 12.5.
  for (int32_t i = 0; i < poly.Count; ++i) {
    TFPoint& p = poly.Points[i];
    float t = w > 0 ? (w - (p.X - r.Left)) / w : 0.0f;
    if (p.Y >= mid) p.Y -= amp * t;
    else p.Y += amp * t;
  }
}

void GenShapePolygon(const TFRect& r, int32_t n, TFPoly& poly) {
  poly.Count = 0;
  if (BadRect(r) || n <= 0) return;
  // Clamped before the angles are worked out, so a larger n still gives a full turn.
  n = std::min(n, MaxFPolyPoints);
  TEllipse e = Inscribed(r);
  for (int32_t k = 0; k < n; ++k)
    Put(poly, e.C.X + float(e.Rx * std::cos(360.0 / n * k * DegToRad)),
        e.C.Y + float(e.Ry * std::sin(360.0 / n * k * DegToRad)));
}

void GenShapeStar(const TFRect& r, int32_t n, float inner, TFPoly& poly) {
  poly.Count = 0;
  if (BadRect(r) || n <= 0) return;
  n = std::min(n, MaxFPolyPoints);
  TEllipse e = Inscribed(r);
  for (int32_t k = 0; k < n; ++k) {
    // n counts tips and inner points together: 10 gives five tips. Even k takes the full radius
    // and odd k the inner share; the half step puts the first two points at -18 and 18 degrees for
    // n = 10.
    double a = 360.0 / n * (k - 0.5) * DegToRad;
    double f = k % 2 == 0 ? 1.0 : inner;
    Put(poly, e.C.X + float(e.Rx * f * std::cos(a)), e.C.Y + float(e.Ry * f * std::sin(a)));
  }
}

void GenShapeHelpRect(const TFRect& r, TFPoly& poly) {
  poly.Count = 0;
  if (BadRect(r)) return;
  // The body takes the upper 80 per cent; the tail leaves its lower edge between 20 and 30 per
  // cent of the width.
  float w = r.Right - r.Left, h = r.Bottom - r.Top, y8 = r.Top + 0.8f * h;
  Put(poly, r.Left, r.Top);
  Put(poly, r.Right, r.Top);
  Put(poly, r.Right, y8);
  Put(poly, r.Left + 0.3f * w, y8);
  Put(poly, r.Left + 0.05f * w, r.Bottom);
  Put(poly, r.Left + 0.2f * w, y8);
  Put(poly, r.Left, y8);
}

void GenShapeHelpCircle(const TFRect& r, TFPoly& poly) {
  poly.Count = 0;
  if (BadRect(r)) return;
  float e = r.Top + 0.9f * (r.Bottom - r.Top);
  TFPoint c{r.Left + (r.Right - r.Left) / 2, r.Top + (e - r.Top) / 2};
  float rx = std::fabs(r.Right - c.X), ry = std::fabs(e - c.Y);
  for (int32_t k = 0; k < 48; ++k) {
    // Point 17 would lie at 127.5 degrees, which is lower left as y grows downwards; the
    // rectangle's corner replaces it and its neighbours form the sides of the tail.
    if (k == 17) {
      Put(poly, r.Left, r.Bottom);  // the tail tip
      continue;
    }
    double a = 7.5 * k * DegToRad;
    Put(poly, c.X + float(rx * std::cos(a)), c.Y + float(ry * std::sin(a)));
  }
}

void GenShape(uint8_t code, const TFRect& r, const TPxShapeParams& p, TFPoly& poly) {
  switch (code) {
    case scRect: GenShapeRect(r, poly); break;
    case scRRect: GenShapeRRect(r, p.Segments, p.Radius, poly); break;
    case scSRect: GenShapeSRect(r, p.Segments, p.Bend, p.Radius, poly); break;
    case scTriangle: GenShapeTriangle(r, poly); break;
    case scLBlock: GenShapeLBlock(r, poly); break;
    case scPolygon: GenShapePolygon(r, p.N, poly); break;
    case scStar: GenShapeStar(r, p.N, p.Inner, poly); break;
    case scHelpRect: GenShapeHelpRect(r, poly); break;
    case scHelpCircle: GenShapeHelpCircle(r, poly); break;
    default: break;
  }
}
