/*
 * Converts lengths with ConvertUnit, which the point, page and object helpers all build on.
 * Normalizing a document walks its pages, and for each object rewrites the lengths before the unit
 * tag, then lays out text again from the converted values. The text layout borrows the global view
 * and puts its zoom back afterwards.
 */
#include "document/doc_units.h"

#include "document/page_view.h"
#include "document/text_objects.h"

#include <cmath>

float ConvertUnit(uint8_t from, uint8_t to, float value, float dpi) {
  // unmm is the highest valid unit, so past this check the default branches below can only mean
  // inches.
  if (from > unmm || to > unmm) return 0.0f;
  if (from == to) return value;
  // The negated test also catches NaN, which would pass a plain dpi <= 0 check.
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
      // For example, 5.08 cm at 300 dpi gives 5.08 / 2.54 * 300 = 600 pixels.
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

// pt is passed by value, so res may be the same variable as the source point.
void ConvertPointUnit(uint8_t from, uint8_t to, TFPoint pt, TFPoint& res, float dpi) {
  res.X = ConvertUnit(from, to, pt.X, dpi);
  res.Y = ConvertUnit(from, to, pt.Y, dpi);
}

TFPoint PageSizeInPixels(const TPxPageRec& page) {
  return {ConvertUnit(page.Dim.Unit, unPix, page.Dim.Width, page.Dim.Dpi),
          ConvertUnit(page.Dim.Unit, unPix, page.Dim.Height, page.Dim.Dpi)};
}

TFPoint PageDimSize(const TPxPageDim& dim) { return {dim.Width, dim.Height}; }

void SwapXY(TFPoint& pt) { pt = {pt.Y, pt.X}; }

void NextRulerUnit(uint8_t& unit) {
  switch (unit) {
    case unPix: unit = unCm; break;
    case unCm: unit = unmm; break;
    case unmm: unit = unInch; break;
    default: unit = unPix; break;
  }
}

void NormalizePageUnits(TPxPageRec& page) {
  uint8_t to = page.Dim.Unit;
  // Object points are view lengths: 75 pixels per inch, whatever the page's print resolution.
  const float dpi = 75.0f;
  for (int32_t i = 0; i < PageObjCount(page); ++i) {
    TPxObjRec& obj = page.Objs[i];
    uint8_t from = obj.PtUnit;
    // An object already in the page unit is skipped whole, so running this twice converts nothing
    // twice and its text box is not laid out again.
    if (from == to || from > unmm || to > unmm) continue;
    for (int32_t k = 0; k < ObjPtsCount(obj); ++k) ConvertPointUnit(from, to, obj.Pts[k], obj.Pts[k], dpi);
    TFPoint ctrl = obj.CtrlPt;
    ConvertPointUnit(from, to, ctrl, ctrl, dpi);
    obj.CtrlPt = ctrl;
    obj.TextInfo.FontHeight = ConvertUnit(from, to, obj.TextInfo.FontHeight, dpi);
    obj.Line.Width = ConvertUnit(from, to, obj.Line.Width, dpi);
    // Set only after all lengths are converted; at 75 per inch, 150 pixels have by now become 5.08
    // cm.
    obj.PtUnit = TUnit(to);
    if (obj.Attr == paText) {
      float zoom = PxView.Zoom;
      // The box is fitted at 100 % zoom so that its stored size does not depend on how far the
      // user has zoomed in.
      PxView.Zoom = 100.0f;
      FitTextObjBox(PxView, obj);
      PxView.Zoom = zoom;
    }
  }
}

void NormalizeDocUnits(TPxDocRec& doc) {
  for (int32_t i = 0; i < DocPageCount(doc); ++i) NormalizePageUnits(doc.Pages[i]);
}
