#include "document/doc_units.h"

#include <cmath>

float ConvertUnit(uint8_t from, uint8_t to, float value, float dpi) {
  if (from > unmm || to > unmm) return 0.0f;
  if (from == to) return value;
  if (!(dpi > 0.0f) || !std::isfinite(dpi)) dpi = PxDefaultDpi;
  // Through inches, in the order of operations of the conversion table.
  double v = value;
  double inch;
  switch (from) {
    case unPix: inch = v / dpi; break;
    case unCm: inch = v / 2.54; break;
    case unmm: inch = v / 10.0 / 2.54; break;
    default: inch = v; break;
  }
  switch (to) {
    case unPix:
      if (from == unCm) return float(v / 2.54 * dpi);
      if (from == unmm) return float(v / 10.0 / 2.54 * dpi);
      return float(inch * dpi);
    case unCm:
      if (from == unmm) return float(v / 10.0);
      if (from == unPix) return float(v / dpi * 2.54);
      return float(inch * 2.54);
    case unmm:
      if (from == unCm) return float(v * 10.0);
      if (from == unPix) return float(v / dpi * 2.54 * 10.0);
      return float(inch * 2.54 * 10.0);
    default:
      return float(inch);
  }
}

void ConvertPointUnit(uint8_t from, uint8_t to, TFPoint pt, TFPoint& res, float dpi) {
  res.X = ConvertUnit(from, to, pt.X, dpi);
  res.Y = ConvertUnit(from, to, pt.Y, dpi);
}

TFPoint PageSizeInPixels(const TPxPageRec& page) {
  return {ConvertUnit(page.Dim.Unit, unPix, page.Dim.Width, page.Dim.Dpi),
          ConvertUnit(page.Dim.Unit, unPix, page.Dim.Height, page.Dim.Dpi)};
}
