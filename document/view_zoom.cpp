/*
 * Keeps two rectangles of a view in step: PageRect, where the page is shown in view pixels, and
 * VisRect, the part of the page shown there in page units. The zoom functions set PageRect and
 * Zoom, and the percent zoom also sets VisRect and the two pan flags. Panning turns pixel
 * distances into page units by the ratio of the two widths, so it needs a zoom to have run first.
 * Culling and the guide lines read the same rectangles without changing the view.
 */
#include "document/view_zoom.h"

#include "document/doc_geometry.h"
#include "document/doc_ops.h"
#include "document/doc_units.h"

#include <algorithm>
#include <cmath>

namespace {

// Page sizes become pixels at this resolution, so a Zoom of 100 shows 75 pixels to the inch.
constexpr float ViewDpi = 75.0f;

// False for NaN and infinity too, so one test guards the divisions in the zoom functions.
bool Positive(float v) { return v > 0 && std::isfinite(v); }

bool FinitePoint(const TFPoint& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// Every point the bounds are taken from; min and max would drop a NaN.
bool ObjPointsFinite(const TPxObjRec& obj) {
  const bool picture = obj.Attr == paImgS || obj.Attr == paImgM || obj.Attr == paImgC || obj.Attr == paImgB;
  if (picture) return std::all_of(std::begin(obj.PiPs[0].ImgQuad.P), std::end(obj.PiPs[0].ImgQuad.P), FinitePoint);
  // An empty polygon still has its first point checked.
  const int n = std::max(FPolyCount(obj.Poly), 1);
  return std::all_of(obj.Poly.Points, obj.Poly.Points + n, FinitePoint);
}

float PagePixels(const TPxView& view, float v) {
  return ConvertUnit(view.PageDim.Unit, unPix, v, ViewDpi);
}

// One axis of PanBy: [lo, hi] moved by d, then pushed back inside [0, limit]
// keeping its length (the far end wins when it does not fit).
void PanSpan(float& lo, float& hi, float d, float limit) {
  // With a limit of 10, the span 3 to 7 moved by 5 becomes 8 to 12 and is pushed back to 6 to 10.
  const float length = hi - lo;
  lo += d;
  hi += d;
  if (lo < 0) {
    lo = 0;
    hi = length;
  }
  if (hi > limit) {
    hi = limit;
    lo = limit - length;
  }
}

// Truncation of a coordinate that may be huge: clamped into Integer range.
int32_t TruncClamped(double v) {
  // std::clamp would let a NaN through, and converting that to an integer is undefined.
  if (std::isnan(v)) return 0;
  v = std::clamp(v, -1.0e9, 1.0e9);
  return int32_t(v);
}

// An axis moves only while its flag is set; ZoomToPercent sets the flag when the page is longer
// than its visible part.
void PanBy(TPxView& view, TFPoint d) {
  TFRect& vr = view.VisRect;
  if (view.CanPanV) PanSpan(vr.Top, vr.Bottom, d.Y, view.PageDim.Height);
  if (view.CanPanH) PanSpan(vr.Left, vr.Right, d.X, view.PageDim.Width);
}

// Page units per view pixel: 4 units shown across 400 pixels give 0.01. The width serves both
// axes, as the zooms scale them alike. A page rectangle without width gives 0, so panning then
// moves nothing.
float PanFactor(const TPxView& view) {
  float pw = view.PageRect.Right - view.PageRect.Left;
  float f = (view.VisRect.Right - view.VisRect.Left) / pw;
  return std::isfinite(f) ? f : 0.0f;
}

}  // namespace

// The page index is clamped before use, and without a document PageAttr stays as it was. A
// ZoomStyle other than the two tested leaves the zoom alone.
void ApplyViewZoom(TPxView& view, bool showDocInfo, float percent) {
  if (PxDoc) {
    int32_t cur = std::clamp(PxDoc->CurPage, 0, PxMaxPages - 1);
    view.PageAttr = PxDoc->Pages[cur].Attr;
  }
  if (view.ZoomStyle == zsZoomInFix) ZoomToFit(view, showDocInfo);
  else if (view.ZoomStyle == zsZoomPercent) ZoomToPercent(view, percent);
}

// Sets PageRect and Zoom, not VisRect or the pan flags. With document info, a view of 651 by 471
// leaves 600 by 400; a page of 8 by 10 inches is relatively narrower, so the height decides and it
// becomes 320 by 400 with its top at 47. Zoom is 320 / 600 * 100, about 53.
void ZoomToFit(TPxView& view, bool showDocInfo) {
  float reserve = showDocInfo ? 54.0f : 64.0f;
  float aw = view.ViewWidth - 51, ah = view.ViewHeight - 17 - reserve;
  float pw = view.PageDim.Width, ph = view.PageDim.Height;
  float pwPix = PagePixels(view, pw);
  if (!Positive(aw) || !Positive(ah) || !Positive(pw) || !Positive(ph) || !Positive(pwPix)) return;
  float r = aw / ah, rp = pw / ph;
  float fw, fh;
  if (r > rp) {
    fw = ah * rp;
    fh = ah;
  } else {
    fw = aw;
    fh = aw / rp;
  }
  float left = (view.ViewWidth - fw) / 2;
  float top = (view.ViewHeight - reserve - 17 - fh) / 2 + 47;
  view.PageRect = {left, top, left + fw, top + fh};
  view.Zoom = fw / pwPix * 100;
}

// Each axis that is too long at this zoom is cut to the room, and the visible part shrinks in
// proportion. A page 10 inches wide at 200 percent needs 1500 pixels; with room for 750, 5 inches
// stay visible.
void ZoomToPercent(TPxView& view, float percent) {
  float aw = view.ViewWidth - 34, ah = view.ViewHeight - 64;
  float pw = view.PageDim.Width, ph = view.PageDim.Height;
  float sw = PagePixels(view, pw) * percent / 100, sh = PagePixels(view, ph) * percent / 100;
  if (!Positive(aw) || !Positive(ah) || !Positive(pw) || !Positive(ph) || !Positive(sw) ||
      !Positive(sh))
    return;
  float vw = pw, vh = ph;
  if (sw > aw) {
    vw = aw / sw * pw;
    sw = aw;
  }
  if (sh > ah) {
    vh = ah / sh * ph;
    sh = ah;
  }
  float left = (aw - sw) / 2 + 17, top = (ah - sh) / 2 + 47;
  view.PageRect = {left, top, left + sw, top + sh};
  TFRect& vr = view.VisRect;
  // The old top-left corner is kept, so changing the zoom does not jump to the page's start. It is
  // pulled back just enough for the new visible part to end inside the page.
  float vl = vr.Left, vt = vr.Top;
  if (!std::isfinite(vl)) vl = 0;
  if (!std::isfinite(vt)) vt = 0;
  if (vl + vw > pw) vl = pw - vw;
  if (vt + vh > ph) vt = ph - vh;
  vl = std::max(vl, 0.0f);
  vt = std::max(vt, 0.0f);
  vr = {vl, vt, vl + vw, vt + vh};
  // Both widths describe the visible part, so the ratio holds after cutting: 750 pixels over 5
  // inches (375 pixels) is 200 again.
  view.Zoom = sw / PagePixels(view, vw) * 100;
  view.CanPanV = ph > vr.Bottom - vr.Top;
  view.CanPanH = pw > vr.Right - vr.Left;
}

// Finds where docPt is shown now and shifts VisRect by its distance from viewPt, which brings it
// under viewPt unless a page edge or a pan flag holds it. If it is shown at 300 and viewPt is at
// 250, VisRect moves right by 50 pixels' worth.
void PanViewByDrag(TPxView& view, TFPoint viewPt, TFPoint docPt) {
  TFPoint at;
  DocToViewPt(view, view.PageDim.Unit, docPt, at, ViewDpi, false);
  float f = PanFactor(view);
  PanBy(view, {(at.X - viewPt.X) * f, (at.Y - viewPt.Y) * f});
}

void PanViewFromOrigin(TPxView& view, TFPoint startPt, TFPoint curPt, const TFRect& startRect) {
  // Restored first because the distance is counted from the start of the drag; otherwise repeated
  // calls would add up. PanFactor reads this rectangle too.
  view.VisRect = startRect;
  float f = PanFactor(view);
  PanBy(view, {(startPt.X - curPt.X) * f, (startPt.Y - curPt.Y) * f});
}

void ScrollViewTo(TPxView& view, int dir, float max, float pos) {
  float f = Positive(max) ? pos / max : 0.0f;
  if (!std::isfinite(f)) f = 0;
  TFRect& vr = view.VisRect;
  if (dir == 0) {
    float h = vr.Bottom - vr.Top, ph = view.PageDim.Height;
    float top = f * ph;
    // Near the end the span is pulled back to close with the page: position 90 of 100 on a page of
    // 10 with 4 visible gives 9, then 6.
    if (top + h > ph) top -= top + h - ph;
    vr.Top = top;
    vr.Bottom = top + h;
  } else {
    float w = vr.Right - vr.Left, pw = view.PageDim.Width;
    float left = f * pw;
    if (left + w > pw) left -= left + w - pw;
    vr.Left = left;
    vr.Right = left + w;
  }
}

bool IsObjOutsideView(const TPxView& view, const TPxObjRec& obj) {
  const TFRect& vr = view.VisRect;
  // Both rectangles are compared as whole tenths of a page unit.
  int32_t vl = TruncClamped(double(vr.Left) * 10), vt = TruncClamped(double(vr.Top) * 10);
  int32_t vrr = TruncClamped(double(vr.Right) * 10), vb = TruncClamped(double(vr.Bottom) * 10);
  // An object with a point that is not finite is never drawn.
  if (!ObjPointsFinite(obj)) return true;
  TFRect b = GetObjBounds(obj);
  // The bounds in the page's unit, as the view maps them: a picture's quads
  // carry its slot's unit, other objects theirs (older designs mix them).
  const bool picture = obj.Attr == paImgS || obj.Attr == paImgM || obj.Attr == paImgC || obj.Attr == paImgB;
  const uint8_t unit = picture ? obj.PiPs[0].PtUnit : obj.PtUnit, pu = view.PageDim.Unit;
  if (unit != pu && unit <= unmm && pu <= unmm)
    b = {ConvertUnit(unit, pu, b.Left, ViewDpi), ConvertUnit(unit, pu, b.Top, ViewDpi),
         ConvertUnit(unit, pu, b.Right, ViewDpi), ConvertUnit(unit, pu, b.Bottom, ViewDpi)};
  // Grown by a tenth about its centre, so an object slightly past the edge still counts as in
  // view.
  b = ScaleFRectAtCenter(b, 1.1f);
  // A left edge beyond a million units, or NaN, empties the bounds, and an empty rectangle meets
  // nothing below.
  if (!(b.Left <= 1000000.0f && b.Left >= -1000000.0f)) b = {0, 0, 0, 0};
  int32_t bl = TruncClamped(double(b.Left) * 10), bt = TruncClamped(double(b.Top) * 10);
  int32_t br = TruncClamped(double(b.Right) * 10), bb = TruncClamped(double(b.Bottom) * 10);
  // Strict comparisons: rectangles that merely touch do not meet.
  bool meet = std::max(vl, bl) < std::min(vrr, br) && std::max(vt, bt) < std::min(vb, bb);
  return !meet;
}

void CalcPageGuides(const TPxPageDim& dim, const TFRect& pageRect, const TFRect& visRect,
                    int32_t guides[13], const TPxMargins& margins) {
  // A margin unit out of range is read as unmm, a page unit out of range as unInch.
  uint8_t mu = margins.Unit <= unmm ? margins.Unit : unmm;
  uint8_t pu = dim.Unit <= unmm ? dim.Unit : unInch;
  auto k = [&](float v) { return ConvertUnit(mu, pu, v, dim.Dpi); };
  float w = dim.Width, h = dim.Height;
  // Centre is split about the middle and Band lies outside each half: width 10, Centre 1 and Band
  // 0.5 give 4, 4.5, 5, 5.5 and 6.
  float c = k(margins.Centre) / 2, bd = k(margins.Band);
  float xs[9] = {0, k(margins.Left), w / 2 - c - bd, w / 2 - c, w / 2,
                 w / 2 + c, w / 2 + c + bd, w - k(margins.Right), w};
  float ys[4] = {0, k(margins.Top), h - k(margins.Bottom), h};
  float visW = visRect.Right - visRect.Left;
  // View pixels per page unit, taken from the widths and used for the Y guides as well. A visible
  // width near zero gets a fixed factor instead of the division.
  double s = visW < 0.001f ? -10000.0 : double(pageRect.Right - pageRect.Left) / visW;
  for (int i = 0; i < 9; ++i)
    guides[i] = TruncClamped(pageRect.Left + (double(xs[i]) - visRect.Left) * s);
  for (int i = 0; i < 4; ++i)
    guides[9 + i] = TruncClamped(pageRect.Top + (double(ys[i]) - visRect.Top) * s);
}
