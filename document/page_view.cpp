/*
 * Maps points between page units and view pixels and works out which object, picture slot, handle
 * or rotation knob lies under a view point. HitTest takes the view point to the page with
 * ViewToDocPt to test insides, then brings outlines back to the view with ObjViewCorners to test
 * handles, edges and the knob, whose sizes are in pixels at every zoom. Both directions must
 * therefore use the same resolution, ViewDpi. View and page come in as arguments; the handle sizes
 * and the touch flag are read from globals.
 */
#include "document/page_view.h"

#include "document/doc_bitmaps.h"
#include "document/doc_geometry.h"
#include "document/doc_units.h"
#include "document/text_objects.h"

#include <cmath>
#include <iterator>

TPxView PxView;
TPxMouseState PxMouseState;

int32_t HandleSize = 6;
int32_t KnobSize = 8;
int32_t KnobDistance = 19;
int32_t EdgeTolerance = 30;

namespace {

bool GTouchHandles = false;
bool GGestureBusy = false;

constexpr float ViewDpi = 75.0f;

bool IsPictureAttr(TPxAttr a) { return a == paImgS || a == paImgM || a == paImgC || a == paImgB; }

// Within r of p on both axes (the handle pictures are squares).
bool NearPt(TFPoint viewPt, TFPoint p, float r) {
  return std::fabs(viewPt.X - p.X) <= r && std::fabs(viewPt.Y - p.Y) <= r;
}

// A page point in the unit of an object's or slot's coordinates (objects
// from other shops need not use the page's unit), at the view's resolution
// as the view maps them. AnyUnit: the point is in that unit already.
constexpr int AnyUnit = -1;
TFPoint InUnit(TFPoint pagePt, int pageUnit, uint8_t unit) {
  if (pageUnit == AnyUnit || unit == pageUnit) return pagePt;
  TFPoint res;
  ConvertPointUnit(uint8_t(pageUnit), unit, pagePt, res, ViewDpi);
  return res;
}

bool InsideObj(const TPxObjRec& obj, TFPoint pagePt, uint8_t pageUnit) {
  if (IsPictureAttr(obj.Attr)) return PtInFQuad(InUnit(pagePt, pageUnit, obj.PiPs[0].PtUnit), obj.PiPs[0].ImgQuad);
  const TFPoint docPt = InUnit(pagePt, pageUnit, obj.PtUnit);
  if (PtInFPoly(docPt, obj.Poly)) return true;
  // A text is drawn in the box laid out around its lines, which its stored box
  // (a template's outline until a setter lays it out) need not cover.
  if (obj.Attr != paText || ObjPtsCount(obj) < 2) return false;
  TFPoly box{};
  TextObjBox(obj, box);
  return PtInFPoly(docPt, box);
}

// Corner handles 0..3 and edge midpoints 01, 12, 23, 30; -1 when none is hit.
int HandleAt(TFPoint viewPt, const TFPoint c[4], float r) {
  // Corners go first, so where the squares of a small object overlap, a corner wins over an edge.
  // The modulo closes the outline: the edge from c[3] to c[0] gives 7.
  for (int i = 0; i < 4; ++i)
    if (NearPt(viewPt, c[i], r)) return i;
  for (int i = 0; i < 4; ++i)
    if (NearPt(viewPt, MidFPoint(c[i], c[(i + 1) % 4]), r)) return 4 + i;
  return -1;
}

}  // namespace

void SetTouchHandles(bool on) { GTouchHandles = on; }
bool GetTouchHandles() { return GTouchHandles; }
int32_t HandleScale() { return GTouchHandles ? 2 : 1; }
void SetGestureBusy(bool on) { GGestureBusy = on; }
bool GetGestureBusy() { return GGestureBusy; }

// ---- mapping --------------------------------------------------------------

void DocToViewPt(const TPxView& view, uint8_t unit, TFPoint pt, TFPoint& viewPt, float dpi,
                 bool noOffset) {
  // The part scrolled off is subtracted in pixels. VisRect is in the page's unit and pt in its
  // own, hence the separate conversions. At zoom 200 and 75 dpi, with PageRect.Left 20 and
  // VisRect.Left 1 inch, a point at 3 inches lands on 20 - 150 + 450 = 320.
  float z = view.Zoom / 100.0f;
  TFPoint o{0, 0};
  if (!noOffset) {
    uint8_t pu = view.PageDim.Unit;
    o.X = view.PageRect.Left - z * ConvertUnit(pu, unPix, view.VisRect.Left, dpi);
    o.Y = view.PageRect.Top - z * ConvertUnit(pu, unPix, view.VisRect.Top, dpi);
  }
  viewPt = {o.X + z * ConvertUnit(unit, unPix, pt.X, dpi),
            o.Y + z * ConvertUnit(unit, unPix, pt.Y, dpi)};
}

void DocToViewPoly(const TPxView& view, uint8_t unit, const TFPoly& poly, TFPoly& res, float dpi,
                   int mode) {
  TPxView v = view;
  if (mode == 1) v.Zoom = 100.0f;
  int32_t n = FPolyCount(poly);
  // Clears res before poly's points are read, so the two must not be the same object;
  // DocToViewQuad copies its input and has no such limit.
  res = TFPoly{};
  res.Count = n;
  for (int32_t i = 0; i < n; ++i) DocToViewPt(v, unit, poly.Points[i], res.Points[i], dpi, mode == 1);
}

void DocToViewQuad(const TPxView& view, uint8_t unit, const TFQuad& quad, TFQuad& res, float dpi,
                   bool noOffset) {
  TFQuad q = quad;
  for (int i = 0; i < 4; ++i) DocToViewPt(view, unit, q.P[i], res.P[i], dpi, noOffset);
}

void ViewToDocPt(TFPoint viewPt, const TFRect& pageRect, TFPoint visibleTopLeft, TFPoint& docPt,
                 uint8_t unit, float zoom) {
  // Undoes DocToViewPt at ViewDpi: view x 320 with page left 20 at zoom 200 is 150 pixels or 2
  // inches, and a visible left of 1 makes it 3. visibleTopLeft is added unconverted, so it must
  // already be in unit.
  if (zoom == 0) zoom = 100.0f;
  float dx = (viewPt.X - pageRect.Left) * 100.0f / zoom;
  float dy = (viewPt.Y - pageRect.Top) * 100.0f / zoom;
  docPt = {ConvertUnit(unPix, unit, dx, ViewDpi) + visibleTopLeft.X,
           ConvertUnit(unPix, unit, dy, ViewDpi) + visibleTopLeft.Y};
}

void SquareAroundPt(TFPoint centre, TFRect& rect, float r) {
  rect = {centre.X - r, centre.Y - r, centre.X + r, centre.Y + r};
}

void CornerSquare(const TFRect& rect, int n, TFRect& res, float size) {
  // A negative n puts the square up and left of the corner, and fmin and fmax keep its sides in
  // order: Left 50 with n -1 and size 17 gives 33 to 50.
  float x2 = rect.Left + n * size, y2 = rect.Top + n * size;
  res = {std::fmin(rect.Left, x2), std::fmin(rect.Top, y2), std::fmax(rect.Left, x2),
         std::fmax(rect.Top, y2)};
}

void ObjViewCorners(const TPxView& view, const TPxPageRec& page, int32_t iObj, TFPoint corners[4]) {
  TFQuad q{};
  if (iObj >= 0 && iObj < PxMaxObjs) {
    const TPxObjRec& obj = page.Objs[iObj];
    if (IsPolyAttr(obj.Attr) || obj.Attr == paText || obj.Attr == paIDPhoto)
      PolyRotatedBox(obj.Poly, q, obj.Angle);
    else if (IsPictureAttr(obj.Attr))
      q = obj.PiPs[0].ImgQuad;
    // A picture's corners are its slot's, drawn in the slot's unit.
    const uint8_t unit = IsPictureAttr(obj.Attr) ? obj.PiPs[0].PtUnit : obj.PtUnit;
    for (int i = 0; i < 4; ++i) DocToViewPt(view, unit, q.P[i], corners[i], ViewDpi, false);
    return;
  }
  for (int i = 0; i < 4; ++i) corners[i] = {0, 0};
}

TRect ObjPolyViewRect(const TPxView& view, const TPxPageRec& page, int32_t iObj) {
  if (iObj < 0 || iObj >= PxMaxObjs) return {};
  const TPxObjRec& obj = page.Objs[iObj];
  // The bounds are upright and the mapping only scales and shifts, so two corners are enough. Poly
  // is used for pictures too, unlike in ObjViewCorners.
  TFRect b = FPolyBounds(obj.Poly);
  TFPoint a, c;
  DocToViewPt(view, obj.PtUnit, {b.Left, b.Top}, a, ViewDpi, false);
  DocToViewPt(view, obj.PtUnit, {b.Right, b.Bottom}, c, ViewDpi, false);
  return FRectToRect({a.X, a.Y, c.X, c.Y});
}

namespace {

// PiPAtPoint for a point in the page's unit; each slot is tested in its own.
int32_t SlotAtPagePoint(const TPxObjRec& obj, TFPoint pagePt, int pageUnit) {
  // A frame's window counts even without a picture, which HitTest sorts out afterwards; for the
  // other kinds slot 0 needs a loaded one.
  switch (obj.Attr) {
    case paImgM:
      if (!obj.Visible) return -1;
      for (int32_t i = ObjPiPMax(obj); i >= 1; --i)
        if (PtInFQuad(InUnit(pagePt, pageUnit, obj.PiPs[i].PtUnit), obj.PiPs[i].WinQuad)) return i;
      return -1;
    case paNone:
    case paText:
      return -1;
    default:
      return (PiPBmp(obj.PiPs[0]) && PtInFQuad(InUnit(pagePt, pageUnit, obj.PiPs[0].PtUnit), obj.PiPs[0].ImgQuad))
                 ? 0
                 : -1;
  }
}

}  // namespace

// Nothing is converted, so docPt must already be in the unit of the slots it is tested against.
int32_t PiPAtPoint(const TPxObjRec& obj, TFPoint docPt) { return SlotAtPagePoint(obj, docPt, AnyUnit); }

// ---- hit test -------------------------------------------------------------

void HitTest(TFPoint viewPt, const TPxView& view, const TPxPageRec& page, TPxHitInfo& hit, int mode) {
  ViewToDocPt(viewPt, view.PageRect, {view.VisRect.Left, view.VisRect.Top}, hit.DocPt,
              view.PageDim.Unit, view.Zoom);
  TPxSelInfo& sel = hit.Sel;
  // Cleared here because SetSelInfo leaves NearLine alone. KnobPt is written only on a knob hit,
  // so read it only with srRotaObj or srRotaPiP.
  sel.Lock = plLockNone;
  sel.NearLine = 0;

  // Both spots come before the outside test: the ruler corner lies within the widened page area,
  // and the info spot at the view's lower left may lie beyond it.
  TFRect r;
  CornerSquare(view.PageRect, -1, r, 17);
  if (PtInFRect(viewPt, r)) return SetSelInfo(sel, srRuler, plLockNone, -1, -1);
  SquareAroundPt({0, view.ViewHeight}, r, 18);
  if (PtInFRect(viewPt, r)) return SetSelInfo(sel, srDocInfo, plLockNone, -1, -1);
  r = {view.PageRect.Left - 17, view.PageRect.Top - 17, view.PageRect.Right, view.PageRect.Bottom};
  if (!PtInFRect(viewPt, r)) return SetSelInfo(sel, srOutSide, plLockNone, -1, -1);

  const TFPoint docPt = hit.DocPt;
  const uint8_t unit = view.PageDim.Unit;
  // In touch mode the search reaches further than the handle test below: with HandleSize 6, a
  // point 10 pixels beside a corner finds the object (slack 12) but not its handle.
  const float searchSlack = float(HandleScale() * HandleSize);
  int32_t found = -1;
  TFPoint c[4];
  // Higher indexes win where objects overlap, and an upper object's handle beats a lower object's
  // inside.
  for (int32_t i = PageObjCount(page) - 1; i >= 0 && found < 0; --i) {
    const TPxObjRec& obj = page.Objs[i];
    if (!obj.Visible) continue;
    if (InsideObj(obj, docPt, unit)) {
      found = i;
    } else if (obj.Attr != paText && obj.Lock != plLockMRZ) {
      ObjViewCorners(view, page, i, c);
      if (HandleAt(viewPt, c, searchSlack) >= 0) found = i;
    }
  }
  if (found < 0) return SetSelInfo(sel, srNone, plLockNone, -1, -1);

  if (mode == 1 && (page.Objs[found].Attr == paImgS || page.Objs[found].Attr == paImgC)) {
    // Takes the highest other object that holds the point. Unloaded pictures and frames hit beside
    // their windows are passed over, and handles do not count. If nothing qualifies, the first
    // find stands.
    for (int32_t i = PageObjCount(page) - 1; i >= 0; --i) {
      const TPxObjRec& obj = page.Objs[i];
      if (i == found || !obj.Visible) continue;
      bool qualifies = IsPictureAttr(obj.Attr)
                           ? PtInFQuad(InUnit(docPt, unit, obj.PiPs[0].PtUnit), obj.PiPs[0].ImgQuad) &&
                                 SlotAtPagePoint(obj, docPt, unit) != -1
                           : PtInFPoly(InUnit(docPt, unit, obj.PtUnit), obj.Poly);
      if (qualifies) {
        found = i;
        break;
      }
    }
  }

  const TPxObjRec& o = page.Objs[found];
  int32_t iPiP = SlotAtPagePoint(o, docPt, unit);
  // Single-picture kinds stay srObj even with iPiP 0. An empty frame window is reported as srObj
  // too, but keeps its slot index.
  TSelRgn rgn = srObj;
  if (iPiP != -1 && o.Attr != paImgS && o.Attr != paImgC && o.Attr != paImgB) rgn = srPiP;
  if (o.Attr == paImgM && iPiP >= 0 && !PiPBmp(o.PiPs[iPiP])) rgn = srObj;  // empty window
  SetSelInfo(sel, rgn, o.Lock, found, iPiP);

  if (o.Attr != paText) {
    ObjViewCorners(view, page, found, c);
    int h = HandleAt(viewPt, c, float(HandleSize));
    if (h >= 0) {
      // In the order HandleAt numbers them: 4 is the edge from point 0 to point 1.
      static const TSelRgn handles[8] = {srObj_Pt0,  srObj_Pt1,  srObj_Pt2,  srObj_Pt3,
                                         srObj_Pt01, srObj_Pt12, srObj_Pt23, srObj_Pt30};
      return SetSelInfo(sel, handles[h], o.Lock, found, iPiP);
    }
    // The edge zone of a selected object comes before the knob and replaces srPiP with srObj, so
    // the knob answers only at points at least EdgeTolerance from all four edges. Texts skip this
    // block.
    if (o.Selected) {
      for (int i = 0; i < 4; ++i) {
        if (DistanceToSegment(viewPt, c[i], c[(i + 1) % 4]) < float(EdgeTolerance)) {
          sel.NearLine = 1;
          return SetSelInfo(sel, srObj, o.Lock, found, iPiP);
        }
      }
    }
  }

  if (!o.Selected || (sel.Rgn != srObj && sel.Rgn != srPiP)) return;
  // A slot's knob follows its picture's edge from P[0] to P[1], yet circles the object's control
  // point.
  float dir = o.Angle;
  if (sel.Rgn == srPiP) dir = FPointAngle(o.PiPs[iPiP].ImgQuad.P[0], o.PiPs[iPiP].ImgQuad.P[1]);
  TFPoint centre;
  DocToViewPt(view, o.PtUnit, o.CtrlPt, centre, ViewDpi, false);
  TFPoint knob = PointOnCircle(centre, dir, float(KnobDistance));
  if (NearPt(viewPt, knob, float(KnobSize))) {
    hit.KnobPt = knob;
    sel.Rgn = sel.Rgn == srObj ? srRotaObj : srRotaPiP;
  }
}

// ---- selection and mouse state -------------------------------------------

void SelRgnName(TSelRgn rgn, std::string& text) {
  // Indexed by the enum value, so a region inserted in TSelRgn needs its name at the same place.
  static const char* const names[] = {
      "SelRgn : None",       "SelRgn : Ruler",      "SelRgn : Obj",        "SelRgn : Obj. LT",
      "SelRgn : Obj. RT",    "SelRgn : Obj. RB",    "SelRgn : Obj. LB",    "SelRgn : Obj. Top",
      "SelRgn : Obj. Right", "SelRgn : Obj. Bottom", "SelRgn : Obj. Left", "SelRgn : PiP",
      "SelRgn : Obj. Rota",  "SelRgn : PiP. Rota",  "SelRgn : Multi Rgn",  "SelRgn : Doc Info.",
      "SelRgn : OutSide"};
  if (rgn < std::size(names)) text = names[rgn];
}

void SetSelInfo(TPxSelInfo& sel, TSelRgn rgn, TPxLock lock, int32_t iObj, int32_t iPiP) {
  sel.Rgn = rgn;
  sel.Lock = lock;
  sel.iObj = iObj;
  sel.iPiP = iPiP;
}

void GetSelIndices(const TPxSelInfo& sel, int32_t& iObj, int32_t& iPiP) {
  iObj = sel.iObj;
  iPiP = sel.iPiP;
}

void ResetMouseState(TPxMouseState& state, bool light) {
  // LastMode and Placed survive both kinds of reset.
  state.Mode = 0;
  state.Pressed = 0;
  state.Spare = 0;
  state.DownPt = {0, 0};
  state.Dragging = 0;
  if (light) return;
  // These fields share storage with Hit, so a full reset also leaves Hit reading as no hit.
  state.HitPt = {-1000, -1000};
  state.Anchor = {-1000, -1000};
  state.CentrePt = {-1000, -1000};
  state.Angle = 0;
  state.StartAngle = 0;
  state.TurnedAngle = 0;
  state.Sel = TPxSelInfo{srNone, plLockNone, 0, 0, -1, -1};
}
