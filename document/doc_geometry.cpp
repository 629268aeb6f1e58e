/*
 * Computes on points, rectangles, quads and polygons passed in by the caller and keeps no state
 * between calls. Rectangle helpers return new values, while polygon functions write through their
 * reference arguments. The rotated box combines both kinds: bounds of a turned copy, made into a
 * quad and turned back.
 */
#include "document/doc_geometry.h"

#include <algorithm>
#include <cmath>

bool SameFPoint(TFPoint a, TFPoint b, float tol) {
  if (std::isnan(a.X) || std::isnan(a.Y) || std::isnan(b.X) || std::isnan(b.Y)) return false;
  return std::fabs(a.X - b.X) < tol && std::fabs(a.Y - b.Y) < tol;
}

TFPoint MakeFPoint(float x, float y) { return {x, y}; }

TFAspect MakeFAspect(float w, float h) { return {w, h, w / h}; }

TFAspect FRectAspect(const TFRect& r) { return MakeFAspect(r.Right - r.Left, r.Bottom - r.Top); }

TFPoint FRectCenter(const TFRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

TPoint RectCenterPt(const TRect& r) {
  return {FastRound((float(r.Left) + float(r.Right)) / 2),
          FastRound((float(r.Top) + float(r.Bottom)) / 2)};
}

TFRect OffsetFRect(const TFRect& r, TFPoint pt) {
  return {r.Left + pt.X, r.Top + pt.Y, r.Right + pt.X, r.Bottom + pt.Y};
}

TRect OffsetIntRect(const TRect& r, TPoint pt) {
  return {r.Left + pt.X, r.Top + pt.Y, r.Right + pt.X, r.Bottom + pt.Y};
}

TFRect InflateFRect(const TFRect& r, float d) {
  return {r.Left - d, r.Top - d, r.Right + d, r.Bottom + d};
}

TFRect ScaleFRectAtCenter(const TFRect& r, float f) {
  TFPoint c = FRectCenter(r);
  float hw = std::fabs(r.Right - r.Left) / 2 * f;
  float hh = std::fabs(r.Bottom - r.Top) / 2 * f;
  return {c.X - hw, c.Y - hh, c.X + hw, c.Y + hh};
}

// Corners run top left, top right, bottom right, bottom left; code that reads P[0] to P[1] as the
// top edge depends on this order.
TFQuad FRectToFQuad(const TFRect& r) {
  return {{{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}}};
}

bool FRectsIntersect(const TFRect& a, const TFRect& b) {
  return !(a.Right < b.Left || b.Right < a.Left || a.Bottom < b.Top || b.Bottom < a.Top);
}

// Carries origin to centre and scales about it: with origin 10, centre 50 and 200 percent, X = 15
// becomes 50 + 5 * 2 = 60.
void ScalePolyAt(const TFPoly& poly, TFPoly& res, TFPoint origin, float pctX, float pctY,
                 TFPoint centre) {
  int32_t n = FPolyCount(poly);
  res.Count = n;
  for (int32_t i = 0; i < n; ++i) {
    res.Points[i].X = centre.X + (poly.Points[i].X - origin.X) * pctX / 100;
    res.Points[i].Y = centre.Y + (poly.Points[i].Y - origin.Y) * pctY / 100;
  }
}

void PolyRotatedBox(const TFPoly& poly, TFQuad& quad, float angle) {
  TFPoly turned = poly;
  turned.Count = FPolyCount(poly);
  TFPoint c = FRectCenter(FPolyBounds(turned));
  // The polygon is turned back by the angle so that an upright box fits it; turning that box
  // forward about the same centre puts it over the original.
  RotateFPoly(turned, c, -angle);
  quad = FRectToFQuad(FPolyBounds(turned));
  RotateFQuad(quad, c, angle);
}

void DeleteFPolyPoint(TFPoly& poly, int32_t i) {
  // Indices 0 to Count - 2 are removed; the last point, like an index outside the polygon, is left
  // alone.
  if (poly.Count > MaxFPolyPoints || i < 0 || i >= poly.Count - 1) return;
  for (int32_t k = i; k < poly.Count - 1; ++k) poly.Points[k] = poly.Points[k + 1];
  --poly.Count;
}

int32_t RemoveDupFPolyPoints(TFPoly& poly, float tol) {
  int32_t n = FPolyCount(poly);
  poly.Count = n;
  int32_t removed = 0;
  if (n > 1 && SameFPoint(poly.Points[n - 1], poly.Points[0], tol)) {
    --poly.Count;
    ++removed;
  }
  for (int32_t i = 0; i < poly.Count - 1; ++i) {
    if (SameFPoint(poly.Points[i], poly.Points[i + 1], tol)) {
      for (int32_t k = i; k < poly.Count - 1; ++k) poly.Points[k] = poly.Points[k + 1];
      --poly.Count;
      ++removed;
    }
  }
  return removed;
}

float NormAngle(float angle) {
  if (!std::isfinite(angle)) return 0.0f;
  float a = std::fmod(angle, 360.0f);
  if (a < 0) a += 360.0f;
  // A tiny negative remainder such as -1e-6 plus 360 rounds to exactly 360 in float; this brings
  // it to 0.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}

int32_t SnapToStep(float value, float step) {
  int32_t s = FastRound(step);
  int32_t v = FastRound(value);
  // A zero step would divide by zero, and -1 can overflow on the smallest integer. Otherwise the
  // division truncates towards zero: with step 5, 17 gives 15 and -17 gives -15.
  if (s == 0 || s == -1) return v;
  return s * (v / s);
}
