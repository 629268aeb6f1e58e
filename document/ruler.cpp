/*
 * Paints one ruler: a filled frame, then numbered full ticks with half ticks between them.
 * DrawRuler converts the range to ruler units, derives the pixels per unit and picks a whole-unit
 * step; its loop then moves the pixel position and the label value on together. The helpers set
 * pen or font on each call, and the brush style around a label is the one setting put back.
 */
#include "document/ruler.h"

#include "document/doc_units.h"
#include "platform/canvas.h"

#include <cmath>
#include <string>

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
  // Equal ends divide by zero; the negated comparison also stops NaN.
  if (!(ppu > 0) || !std::isfinite(ppu) || !std::isfinite(s)) return;  // no scale, no ticks

  // Minimum tick distance in pixels. For unPix at 5 pixels per unit, floor(36 / 5) + 1 gives a
  // step of 8, so ticks stand 40 pixels apart.
  double minTick = rulerUnit == unPix ? 36.0 : (rulerUnit == unmm ? 39.99996 : 12.0);
  // The smallest step h >= 1 with ppu * h above the minimum.
  double hd = std::floor(minTick / ppu) + 1;
  while (hd > 1 && ppu * (hd - 1) > minTick) --hd;
  while (!(ppu * hd > minTick)) ++hd;
  if (hd > 2.0e9) return;
  int64_t h = int64_t(hd);
  double tick = ppu * double(h);

  // First whole unit inside the range: 2.3 starts at 3, 2.0 at 2.
  double vStart = std::trunc(s + 0.999999);
  if (!(std::fabs(vStart) < 9.0e18)) return;
  int64_t v = int64_t(vStart);
  double pos = (double(v) - s) * ppu;
  int32_t thick = vertical ? size.X : size.Y;
  int32_t half = thick / 2;
  for (; pos <= length; pos += tick, v += h) {
    int32_t p = FastRound(float(pos));
    // Half a step before its full tick, so the first one may fall outside the frame.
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
