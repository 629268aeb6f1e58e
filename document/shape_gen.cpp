#include "document/shape_gen.h"

#include "document/doc_units.h"
#include "platform/canvas.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr double DegToRad = 0.017453292519943295769;

bool BadRect(const TFRect& r) { return !(r.Right - r.Left >= 0) || !(r.Bottom - r.Top >= 0); }

void Put(TFPoly& poly, float x, float y) {
  if (poly.Count < MaxFPolyPoints) poly.Points[poly.Count++] = {x, y};
}

// n arc points about (cx, cy): angles start - step, start - 2 step, ...,
// each at centre + (r cos a, -r sin a).
void Arc(TFPoly& poly, float cx, float cy, float r, double start, int32_t n) {
  double step = 90.0 / n;
  for (int32_t k = 1; k <= n; ++k) {
    double a = (start - k * step) * DegToRad;
    Put(poly, float(cx + r * std::cos(a)), float(cy - r * std::sin(a)));
  }
}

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
    double a = 360.0 / n * (k - 0.5) * DegToRad;
    double f = k % 2 == 0 ? 1.0 : inner;
    Put(poly, e.C.X + float(e.Rx * f * std::cos(a)), e.C.Y + float(e.Ry * f * std::sin(a)));
  }
}

void GenShapeHelpRect(const TFRect& r, TFPoly& poly) {
  poly.Count = 0;
  if (BadRect(r)) return;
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

// ---- rulers ---------------------------------------------------------------

void DrawRulerLabel(TCanvas& canvas, TColor color, TPoint pos, const std::string& text) {
  canvas.Font.Name = "Arial";
  canvas.Font.Height = -9;
  canvas.Font.PixelHeight = 0;
  canvas.Font.Color = color;
  TBrushStyle keep = canvas.Brush.Style;
  canvas.Brush.Style = bsClear;
  canvas.TextOut(pos.X, pos.Y, text);
  canvas.Brush.Style = keep;
}

void DrawLineTo(TCanvas& canvas, TColor color, TPoint p1, TPoint p2) {
  canvas.Pen.Color = color;
  canvas.Pen.Style = psSolid;
  canvas.MoveTo(p1.X, p1.Y);
  canvas.LineTo(p2.X, p2.Y);
}

void DrawRuler(TCanvas& canvas, int dir, TPoint size, uint8_t pageUnit, TFPoint range,
               uint8_t rulerUnit, float dpi) {
  const TColor ink = 0x666666;
  canvas.Brush.Color = 0xE2E2E2;
  canvas.Brush.Style = bsSolid;
  canvas.Pen.Color = ink;
  canvas.Pen.Style = psSolid;
  canvas.Rectangle(0, 0, size.X, size.Y);

  double s = ConvertUnit(pageUnit, rulerUnit, range.X, dpi);
  double e = ConvertUnit(pageUnit, rulerUnit, range.Y, dpi);
  bool vertical = dir == 0;
  double length = vertical ? size.Y : size.X;
  double ppu = length / (e - s);
  if (!(ppu > 0) || !std::isfinite(ppu) || !std::isfinite(s)) return;  // no scale, no ticks

  double minTick = rulerUnit == unPix ? 36.0 : (rulerUnit == unmm ? 39.99996 : 12.0);
  // The smallest step h >= 1 with ppu * h above the minimum.
  double hd = std::floor(minTick / ppu) + 1;
  while (hd > 1 && ppu * (hd - 1) > minTick) --hd;
  while (!(ppu * hd > minTick)) ++hd;
  if (hd > 2.0e9) return;
  int64_t h = int64_t(hd);
  double tick = ppu * double(h);

  double vStart = std::trunc(s + 0.999999);
  if (!(std::fabs(vStart) < 9.0e18)) return;
  int64_t v = int64_t(vStart);
  double pos = (double(v) - s) * ppu;
  int32_t thick = vertical ? size.X : size.Y;
  int32_t half = thick / 2;
  for (; pos <= length; pos += tick, v += h) {
    int32_t p = FastRound(float(pos));
    int32_t ph = FastRound(float(pos - tick / 2));
    if (vertical) {
      DrawLineTo(canvas, ink, {half, ph}, {0, ph});
      DrawLineTo(canvas, ink, {0, p}, {thick, p});
      DrawRulerLabel(canvas, ink, {2, p + 2}, std::to_string(v));
    } else {
      DrawLineTo(canvas, ink, {ph, half}, {ph, 0});
      DrawLineTo(canvas, ink, {p, 1}, {p, thick});
      DrawRulerLabel(canvas, ink, {p + 2, 1}, std::to_string(v));
    }
  }
}
