/*
 * Edits, counts and repairs page and document records in place, and keeps a ring of three page
 * snapshots for undo. Bitmap handles need the most care: records are copied as bytes, so two of
 * them can hold one handle, and the mode given to the release functions decides whether the table
 * entry goes too. RepairDoc clamps the page count and hands each page to RepairPage, which fixes
 * counts and order before the single objects. PushPageUndo stores pages with their handles
 * cleared, and StepPageUndo copies one back over the live page.
 */
#include "document/doc_ops.h"

#include "document/doc_bitmaps.h"
#include "document/doc_geometry.h"
#include "document/doc_units.h"
#include "document/obj_geometry.h"
#include "imaging/bitmap32.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>

// The undo functions dereference this without a test, so it must hold a record before the first of
// them runs.
TDocRecordPtr<TPxPageUndo> PxPageUndo;

namespace {

bool IsPictureAttr(TPxAttr a) { return a == paImgS || a == paImgM || a == paImgC || a == paImgB; }

void MulQuad(TFQuad& q, float rx, float ry) {
  for (TFPoint& p : q.P) {
    p.X *= rx;
    p.Y *= ry;
  }
}

// The comparison is written as !(difference <= tol) so that a NaN coordinate makes the quads
// differ.
bool SameQuadWithin(const TFQuad& a, const TFQuad& b, float tol) {
  for (int i = 0; i < 4; ++i)
    if (!(std::fabs(a.P[i].X - b.P[i].X) <= tol) || !(std::fabs(a.P[i].Y - b.P[i].Y) <= tol))
      return false;
  return true;
}

// Touching counts as meeting: a margin of width 0 still meets an object whose side lies exactly on
// that page edge.
bool BandMeets(const TFRect& b, float l, float t, float r, float bottom) {
  return FRectsIntersect(b, TFRect{l, t, r, bottom});
}

std::u16string TrimU16(std::u16string_view s) {
  size_t a = 0, e = s.size();
  while (a < e && s[a] <= u' ') ++a;
  while (e > a && s[e - 1] <= u' ') --e;
  return std::u16string(s.substr(a, e - a));
}

std::u16string UpperU16(const std::u16string& s) {
  // Unicode upper-casing can change the length, so the size of the result is read from q and not
  // from s.
  QString q = QString::fromUtf16(s.data(), qsizetype(s.size())).toUpper();
  return std::u16string(reinterpret_cast<const char16_t*>(q.utf16()), size_t(q.size()));
}

}  // namespace

// ---- index tests ----------------------------------------------------------

bool ObjIndexValid(const TPxPageRec& page, int32_t iObj) {
  // The array size is tested besides ObjCount, so a record with too large a count still cannot
  // yield an index past Objs.
  return iObj >= 0 && iObj < PxMaxObjs && iObj < page.ObjCount;
}

bool DocObjIndexValid(int32_t iPage, int32_t iObj) {
  return iPage >= 0 && iPage < PxMaxPages && iPage < PxDoc->PageCount &&
         ObjIndexValid(PxDoc->Pages[iPage], iObj);
}

bool PageIndexValid(int32_t iPage) {
  return iPage >= 0 && iPage < PxMaxPages && iPage <= PxDoc->PageCount - 1;
}

bool PiPIndexValid(const TPxPageRec& page, int32_t iObj, int32_t iPiP) {
  return ObjIndexValid(page, iObj) && ObjPiPIndexValid(page.Objs[iObj], iPiP);
}

bool ObjPiPIndexValid(const TPxObjRec& obj, int32_t iPiP) {
  return iPiP >= 0 && iPiP <= PxMaxPiPIndex && iPiP <= obj.PiPMax;
}

// ---- slots ----------------------------------------------------------------

bool ClearPiP(TPxPageRec& page, int32_t iObj, int32_t iPiP, int mode) {
  if (!PiPIndexValid(page, iObj, iPiP)) return false;
  // An ImgID of -1 means the slot names no picture; the counting and collecting functions below
  // skip it.
  page.Objs[iObj].PiPs[iPiP].ImgID = -1;
  return ReleasePiPBitmaps(page.Objs[iObj], iPiP, mode);
}

bool ReleasePiPBitmaps(TPxObjRec& obj, int32_t iPiP, int mode) {
  if (iPiP < 0 || iPiP > PxMaxPiPIndex) return false;
  TPxPiPRec& p = obj.PiPs[iPiP];
  // An empty slot is not written: a record page that is only read stays shared.
  if (p.Bmp == 0 && p.Msk == 0) return true;
  // Mode 0 gives up the table entries. Other modes are for a record that shares its handles with a
  // byte copy, where freeing would take the pictures from the other holder.
  if (mode == 0) {
    PxFreeBitmap(p.Bmp);
    PxFreeBitmap(p.Msk);
  }
  p.Bmp = 0;
  p.Msk = 0;
  return true;
}

bool ReleaseObjBitmaps(TPxObjRec& obj, int mode) {
  // Every slot, so that nothing stays behind above a lowered PiPMax.
  for (int32_t i = 0; i < PxMaxPiPs; ++i) ReleasePiPBitmaps(obj, i, mode);
  // The result tells whether PiPMax was in range, not whether a picture was released.
  return obj.PiPMax >= 0 && obj.PiPMax <= PxMaxPiPIndex;
}

void ReleasePageBitmaps(TPxPageRec& page, int mode) {
  for (TPxObjRec& o : page.Objs) ReleaseObjBitmaps(o, mode);
}

void FreeDocBitmaps(TPxDocRec& doc) {
  // Objects never written since the block was made hold no pictures.
  const TRecordChanges changes(&doc, sizeof(TPxDocRec));
  for (TPxPageRec& p : doc.Pages)
    for (TPxObjRec& o : p.Objs)
      if (changes.Any(&o, sizeof(TPxObjRec))) ReleaseObjBitmaps(o, 0);
}

void MovePiPImage(TPxPiPRec& pip, TFPoint offset) { OffsetFQuad(pip.ImgQuad, offset, false); }

void ScalePiPImage(TPxPiPRec& pip, TFPoint centre, TFPoint percentXY) {
  ScaleFQuad(pip.ImgQuad, centre, percentXY);
}

// Picture and window are scaled about the same centre, so the picture keeps its place within the
// window.
void ScalePiPQuads(TPxPiPRec& pip, TFPoint centre, TFPoint percentXY) {
  ScaleFQuad(pip.ImgQuad, centre, percentXY);
  ScaleFQuad(pip.WinQuad, centre, percentXY);
}

void RotatePiPImage(TPxPiPRec& pip, TFPoint centre, float angle) {
  RotateFQuad(pip.ImgQuad, centre, angle);
}

void RotatePiPImageTo(TPxPiPRec& pip, TFPoint centre, float angle) {
  // The edge from P[0] to P[1] gives the present direction, and the quad turns by the difference:
  // at 30 degrees with a target of 45 it turns by 15.
  RotateFQuad(pip.ImgQuad, centre, angle - FPointAngle(pip.ImgQuad.P[0], pip.ImgQuad.P[1]));
}

TFPoint PiPImageTopLeft(const TPxPageRec& page, int32_t iObj, int32_t iPiP) {
  if (iObj < 0 || iObj >= PxMaxObjs || iPiP < 0 || iPiP > PxMaxPiPIndex) return {0, 0};
  // This is the corner of the upright bounds; for a turned picture it need not coincide with a
  // corner of the quad.
  TFRect b = FQuadBounds(page.Objs[iObj].PiPs[iPiP].ImgQuad, 0);
  return {b.Left, b.Top};
}

void FitPiPImage(TPxObjRec& obj, int32_t iPiP) {
  if (iPiP < 0 || iPiP > PxMaxPiPIndex) return;
  TPxPiPRec& pip = obj.PiPs[iPiP];
  const TBitmap32* bmp = PiPBmp(pip);
  // Fitting needs the decoded picture's pixel size, so a slot whose bitmap is not in the table
  // keeps its placement.
  if (!bmp || bmp->Width() <= 0 || bmp->Height() <= 0) return;
  TFPoint size{float(bmp->Width()), float(bmp->Height())};
  TFQuad fitted = pip.ImgQuad;
  // Slots of a paImgM object each have their own window to fill; the other kinds are fitted to the
  // object's polygon, whichever slot is given.
  if (obj.Attr == paImgM) FitPicToQuadBounds(pip.WinQuad, size, fitted, PxFitFactor);
  else FitPicToPolyBounds(obj.Poly, size, fitted, PxFitFactor);
  pip.ImgQuad = fitted;
  // The control point follows the picture's new centre.
  obj.CtrlPt = FQuadCenter(pip.ImgQuad);
}

bool PiPFillsPage(const TPxPageRec& page, int32_t iObj) {
  if (!ObjIndexValid(page, iObj)) return false;
  const TPxPiPRec& pip = page.Objs[iObj].PiPs[0];
  if (!PiPBmp(pip)) return false;
  // Side lengths are taken between corners, not from bounds, so a turned picture measures the same
  // as an upright one.
  float w = FPointDistance(pip.ImgQuad.P[0], pip.ImgQuad.P[1]);
  float h = FPointDistance(pip.ImgQuad.P[1], pip.ImgQuad.P[2]);
  float pw = page.Dim.Width, ph = page.Dim.Height;
  // Sizes are compared, not positions: on a page 10 wide, widths from 9.5 to 10.5 pass.
  return w >= pw * 0.95f && w <= pw * 1.05f && h >= ph * 0.95f && h <= ph * 1.05f;
}

// ---- objects --------------------------------------------------------------

bool DeletePageObj(TPxPageRec& page, int32_t iObj, int mode) {
  if (!ObjIndexValid(page, iObj)) return false;
  // Must come before the move below, which overwrites this record and with it the handles.
  ReleaseObjBitmaps(page.Objs[iObj], mode);
  int32_t count = PageObjCount(page);
  if (iObj + 1 < count)
    std::memmove(static_cast<void*>(&page.Objs[iObj]), &page.Objs[iObj + 1],
                 size_t(count - iObj - 1) * sizeof(TPxObjRec));
  // With 5 objects and iObj 1, records 2 to 4 move to 1 to 3 and the reset starts at 4. That
  // record is still a byte copy of 3, handles included, so it must not have its bitmaps freed.
  for (int32_t i = count - 1; i < PxMaxObjs; ++i) InitObjRec(page.Objs[i], true);
  page.ObjCount = count - 1;
  return true;
}

TFRect GetObjBounds(const TPxObjRec& obj) {
  // Slot 0 alone gives the bounds, even when the object has several slots.
  if (IsPictureAttr(obj.Attr)) return FQuadBounds(obj.PiPs[0].ImgQuad, 0);
  return FPolyBounds(obj.Poly);
}

void MoveObjBy(TPxPageRec& page, int32_t iObj, TFPoint offset) {
  if (iObj < 0 || iObj >= PxMaxObjs) return;
  TPxObjRec& obj = page.Objs[iObj];
  OffsetFPoly(obj.Poly, offset, false);
  // PiPMax is the last slot's index, not a count, hence the <= here and in the loops like it.
  // Picture and window quads move with the polygon so that they stay aligned.
  for (int32_t i = 0; i <= ObjPiPMax(obj); ++i) {
    OffsetFQuad(obj.PiPs[i].ImgQuad, offset, false);
    OffsetFQuad(obj.PiPs[i].WinQuad, offset, false);
  }
}

void ScaleObjAt(TPxObjRec& obj, TFPoint centre, TFPoint percent) {
  // These kinds are scaled through their slots' quads and their points stay; the remaining kinds
  // are scaled through their points.
  if (obj.Attr == paImgS || obj.Attr == paImgM || obj.Attr == paImgC) {
    for (int32_t i = 0; i <= ObjPiPMax(obj); ++i) ScalePiPQuads(obj.PiPs[i], centre, percent);
    return;
  }
  for (int32_t i = 0; i < ObjPtsCount(obj); ++i)
    obj.Pts[i] = ScaleFPoint(obj.Pts[i], centre, percent);
}

void ScaleObjByDims(TPxObjRec& obj, const TPxPageDim& newDim, const TPxPageDim& oldDim) {
  if (obj.Attr == paNone || obj.Attr == paIDPhoto) return;
  float rx = newDim.Width / oldDim.Width;
  float ry = newDim.Height / oldDim.Height;
  // Nothing has been written yet, so a zero old size or a ratio that is not finite leaves the
  // object as it was.
  if (oldDim.Width == 0 || oldDim.Height == 0 || !std::isfinite(rx) || !std::isfinite(ry)) return;
  obj.CtrlPt = {obj.CtrlPt.X * rx, obj.CtrlPt.Y * ry};
  int32_t n = ObjPtsCount(obj);
  // Points past the count are zeroed, so no stale coordinates remain in the unscaled old page
  // size.
  for (int32_t i = 0; i < PxMaxPts; ++i)
    obj.Pts[i] = i < n ? TFPoint{obj.Pts[i].X * rx, obj.Pts[i].Y * ry} : TFPoint{0, 0};
  obj.TextInfo.FontHeight = obj.TextInfo.FontHeight * rx;
  // Covers every slot, those above PiPMax included, so a slot taken into use later is in the new
  // scale too.
  for (TPxPiPRec& pip : obj.PiPs) {
    MulQuad(pip.ImgQuad, rx, ry);
    MulQuad(pip.WinQuad, rx, ry);
  }
}

void RotateObjBy(TPxObjRec& obj, TFPoint centre, float angle) {
  // Points at X <= -5000 are markers that stay where they are.
  for (int32_t i = 0; i < ObjPtsCount(obj); ++i)
    if (obj.Pts[i].X > -5000) obj.Pts[i] = RotateFPointAround(obj.Pts[i], centre, angle);
  for (int32_t i = 0; i <= ObjPiPMax(obj); ++i) {
    RotateFQuad(obj.PiPs[i].ImgQuad, centre, angle);
    RotateFQuad(obj.PiPs[i].WinQuad, centre, angle);
  }
}

void RotateObjTo(TPxObjRec& obj, TFPoint centre, float angle) {
  // The first edge gives the object's present direction. With fewer than two points it counts as
  // 0, and the object turns by the full angle.
  float dir = ObjPtsCount(obj) < 2 ? 0.0f : FPointAngle(obj.Pts[0], obj.Pts[1]);
  RotateObjBy(obj, centre, angle - dir);
}

TPxLock ToggleObjLock(TPxPageRec& page, int32_t iObj) {
  if (iObj < 0 || iObj >= PxMaxObjs) return plLockMRZ;
  TPxObjRec& obj = page.Objs[iObj];
  // An ID photo switches between plLockMRZ and plLockRZ and does not get back to plLockNone; other
  // objects switch between plLockNone and plLockMRZ. A lock value outside these cases is returned
  // unchanged.
  if (obj.Attr == paIDPhoto) {
    if (obj.Lock == plLockNone || obj.Lock == plLockRZ) obj.Lock = plLockMRZ;
    else if (obj.Lock == plLockMRZ) obj.Lock = plLockRZ;
  } else {
    if (obj.Lock == plLockNone) obj.Lock = plLockMRZ;
    else if (obj.Lock == plLockMRZ) obj.Lock = plLockNone;
  }
  return obj.Lock;
}

TPxLock GetObjLock(const TPxPageRec& page, int32_t iObj) {
  if (iObj < 0 || iObj >= PxMaxObjs) return plLockNone;
  return page.Objs[iObj].Lock;
}

void DeselectAllObjs(TPxPageRec& page) {
  for (int32_t i = 0; i < PageObjCount(page); ++i) {
    TPxObjRec& obj = page.Objs[i];
    obj.Selected = 0;
    for (int32_t k = 0; k <= ObjPiPMax(obj); ++k) obj.PiPs[k].Selected = 0;
  }
}

uint8_t ObjEdgeFlags(const TPxPageRec& page, int32_t iObj) {
  if (!ObjIndexValid(page, iObj)) return 0;
  const TPxObjRec& obj = page.Objs[iObj];
  if (obj.Attr == paNone || obj.Attr == paPage || obj.Attr == paImgB) return 0;
  if (obj.Attr == paImgM && iObj == 0) return 0;
  const TPxMargins& m = page.Margins;
  uint8_t pu = page.Dim.Unit;
  float dpi = page.Dim.Dpi;
  // Margins carry a unit of their own and are converted to the page's unit, in which the bands are
  // compared with the object's bounds.
  float l = ConvertUnit(m.Unit, pu, m.Left, dpi);
  float t = ConvertUnit(m.Unit, pu, m.Top, dpi);
  float r = ConvertUnit(m.Unit, pu, m.Right, dpi);
  float bo = ConvertUnit(m.Unit, pu, m.Bottom, dpi);
  float c = ConvertUnit(m.Unit, pu, m.Centre, dpi);
  float s = ConvertUnit(m.Unit, pu, m.Band, dpi);
  float w = page.Dim.Width, h = page.Dim.Height;
  TFRect b = GetObjBounds(obj);
  uint8_t flags = 0;
  if (BandMeets(b, 0, 0, l, h)) flags |= oefLeft;
  if (BandMeets(b, 0, 0, w, t)) flags |= oefTop;
  if (BandMeets(b, w - r, 0, w, h)) flags |= oefRight;
  if (BandMeets(b, 0, h - bo, w, h)) flags |= oefBottom;
  if (obj.Attr == paText) {
    // The fold is a line, tested as a band 0.001 wide starting at the middle of the page.
    if ((page.Attr == ppaPageDouble || page.Attr == ppaEndPageDouble) &&
        BandMeets(b, w / 2, 0, w / 2 + 0.001f, h))
      flags |= oefFold;
    // The bands lie on both sides of the centre strip: with w = 20, c = 1 and s = 0.5 they run
    // from 9 to 9.5 and from 10.5 to 11.
    if (page.Attr == ppaCoverDouble &&
        (BandMeets(b, w / 2 - c / 2 - s, 0, w / 2 - c / 2, h) ||
         BandMeets(b, w / 2 + c / 2, 0, w / 2 + c / 2 + s, h)))
      flags |= oefCoverBand;
  }
  return flags;
}

void SetLetterShape(TPxAttr& attr, TFPoly& poly) {
  static const TFPoint k[12] = {{0.1f, 0.1f},  {0.2f, 0.1f},  {0.2f, 0.45f}, {0.57f, 0.1f},
                                {0.71f, 0.1f}, {0.3f, 0.5f},  {0.75f, 0.9f}, {0.61f, 0.9f},
                                {0.2f, 0.55f}, {0.2f, 0.9f},  {0.1f, 0.9f},  {0.1f, 0.1f}};
  // The outline lies within the unit square and is closed by repeating its first point as the
  // twelfth; the caller has to scale it to the size wanted.
  attr = paPoly1;
  poly.Count = 12;
  for (int i = 0; i < 12; ++i) poly.Points[i] = k[i];
}

// ---- pages and documents --------------------------------------------------

void SetPageDefaults(TPxPageRec& p, const TPxPageDim& viewDim) {
  if (std::fabs(p.Dim.Dpi) < 0.01f) p.Dim.Dpi = 300.0f;
  // A zero width or height marks a page that was not set up. It then takes the whole size and the
  // background defaults, while a page with a size keeps its own background.
  if (p.Dim.Width * p.Dim.Height == 0) {
    p.Dim.Unit = viewDim.Unit;
    p.Dim.Width = viewDim.Width;
    p.Dim.Height = viewDim.Height;
    p.Background.Style = PxDefBackground.Style;
    p.Background.Color1 = PxDefBackground.Color1;
    p.Background.Color2 = PxDefBackground.Color2;
    p.Background.Color3 = PxDefBackground.Color3;
  }
}

void ResizePage(TPxPageRec& page, TFPoint newSize) {
  float w = page.Dim.Width, h = page.Dim.Height;
  // The ratios stay 1 when the old area is zero or not finite: the page takes its new size and
  // objects scaled by them stay put.
  float rx = 1, ry = 1;
  if (w * h != 0 && std::isfinite(w * h)) {
    rx = newSize.X / w;
    ry = newSize.Y / h;
  }
  page.Dim.Width = newSize.X;
  page.Dim.Height = newSize.Y;
  for (int32_t i = 0; i < PageObjCount(page); ++i) {
    TPxObjRec& obj = page.Objs[i];
    if (obj.Attr == paIDPhoto) {
      // An ID photo keeps its size and just its centre is carried along: when the width goes from
      // 10 to 20, a centre at 3 shifts by 3 to 6.
      TFPoint c = FRectCenter(FPolyBounds(obj.Poly));
      OffsetFPoly(obj.Poly, {c.X * rx - c.X, c.Y * ry - c.Y}, false);
    } else if (obj.Attr == paImgB) {
      // A background is laid out afresh over the whole page, so earlier offsets or rounding do not
      // carry over.
      obj.PiPs[0].ImgQuad = FQuadFromPosSize({0, 0}, {page.Dim.Width, page.Dim.Height});
      obj.PiPs[0].PtUnit = page.Dim.Unit;
    } else {
      obj.CtrlPt = {obj.CtrlPt.X * rx, obj.CtrlPt.Y * ry};
      for (int32_t k = 0; k < ObjPtsCount(obj); ++k)
        obj.Pts[k] = {obj.Pts[k].X * rx, obj.Pts[k].Y * ry};
      for (int32_t k = 0; k <= ObjPiPMax(obj); ++k) {
        MulQuad(obj.PiPs[k].ImgQuad, rx, ry);
        MulQuad(obj.PiPs[k].WinQuad, rx, ry);
      }
      obj.TextInfo.FontHeight = obj.TextInfo.FontHeight * ry;
    }
  }
}

int32_t FindNextBackground(const TPxPageRec& page, int32_t from, int32_t to) {
  if (from < 0) from = 0;
  if (to > PxMaxObjs - 1) to = PxMaxObjs - 1;
  for (int32_t i = from; i <= to; ++i)
    if (page.Objs[i].Attr == paImgB) return i;
  return -1;
}

void BackgroundsFirst(TPxPageRec& page) {
  int32_t count = PageObjCount(page);
  // Records before front are backgrounds already in order. With P for other objects, P B P B
  // becomes B P P B, then B B P P, so both groups keep their order.
  int32_t front = 0;  // where the next background goes
  TPxObjRec* tmp = nullptr;
  for (;;) {
    int32_t j = FindNextBackground(page, front, count - 1);
    if (j < 0) break;
    if (j > front) {
      // Rotate [front..j] right by one; the others keep their order.
      if (!tmp) tmp = static_cast<TPxObjRec*>(std::malloc(sizeof(TPxObjRec)));
      // The record is moved as bytes, handles included; each handle ends up in one place again, so
      // nothing is released here.
      std::memcpy(static_cast<void*>(tmp), &page.Objs[j], sizeof(TPxObjRec));
      std::memmove(static_cast<void*>(&page.Objs[front + 1]), &page.Objs[front],
                   size_t(j - front) * sizeof(TPxObjRec));
      std::memcpy(static_cast<void*>(&page.Objs[front]), tmp, sizeof(TPxObjRec));
    }
    ++front;
  }
  std::free(tmp);
}

bool SamePageRec(const TPxPageRec& a, const TPxPageRec& b) {
  // Bitmap handles and padding take part in the comparison, so equal content with different
  // handles counts as different. The undo ring compares copies whose handles are cleared.
  return std::memcmp(&a, &b, sizeof(TPxPageRec)) == 0;
}

bool PageKindInRange(const TPxDocRec& doc, int32_t from, int32_t to, TPxPageAttr kind) {
  from = std::max(from, 0);
  to = std::min(to, PxMaxPages - 1);
  for (int32_t i = from; i <= to; ++i)
    if (doc.Pages[i].Attr == kind) return true;
  return false;
}

namespace {

int32_t PageSides(TPxPageAttr a, int mode) {
  // Mode 1 counts sides of all pages, 2 inner pages, 3 covers, 4 end pages, and 5 all but covers.
  // A double cover, two double pages and a single page give 7, 5, 2, 0 and 5.
  switch (mode) {
    case 0:
      return 1;
    case 1:
      return (a == ppaPageDouble || a == ppaCoverDouble || a == ppaEndPageDouble ||
              a == ppaCoverProduct) ? 2 : 1;
    case 2:
      return a == ppaPageSingle ? 1 : (a == ppaPageDouble ? 2 : 0);
    case 3:
      return a == ppaCoverSingle ? 1 : ((a == ppaCoverDouble || a == ppaCoverProduct) ? 2 : 0);
    case 4:
      return a == ppaEndPageSingle ? 1 : (a == ppaEndPageDouble ? 2 : 0);
    case 5:
      if (a == ppaNone || a == ppaPageSingle || a == ppaEndPageSingle) return 1;
      if (a == ppaPageDouble || a == ppaEndPageDouble) return 2;
      return (a == ppaCoverSingle || a == ppaCoverDouble || a == ppaCoverProduct) ? 0 : 1;
    default:
      return 0;
  }
}

}  // namespace

int32_t CountDocPages(const TPxDocRec& doc, int mode) {
  if (mode == 0) return doc.PageCount;
  if (mode < 0 || mode > 5) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < DocPageCount(doc); ++i) n += PageSides(doc.Pages[i].Attr, mode);
  return n;
}

int32_t CountPrintedSidesUpTo(const TPxDocRec& doc, int32_t index) {
  int32_t count = DocPageCount(doc);
  // An empty document has to leave here, because the clamp below needs an upper bound that is not
  // under 0.
  if (count == 0) return 0;
  // A negative index counts the first page alone, and one past the end counts the whole document.
  index = std::clamp(index, 0, std::min(count - 1, PxMaxPages - 1));
  int32_t n = 0;
  for (int32_t i = 0; i <= index; ++i) n += PageSides(doc.Pages[i].Attr, 5);
  return n;
}

int32_t CountPagePictures(const TPxPageRec& page) {
  int32_t n = 0;
  for (int32_t i = 0; i < PageObjCount(page); ++i) {
    const TPxObjRec& obj = page.Objs[i];
    for (int32_t k = 0; k <= ObjPiPMax(obj); ++k)
      if (obj.PiPs[k].ImgID != -1) ++n;
  }
  return n;
}

int32_t FrameNumberCounter(int mode) {
  // One per thread: pages and tiles drawn on other threads number their own.
  thread_local int32_t counter = 0;
  // Mode 0 restarts and returns 0; mode 1 advances before returning, so the first number after a
  // restart is 1. Other modes read the current number.
  if (mode == 0) counter = 0;
  else if (mode == 1) ++counter;
  return counter;
}

void CopyPageNoBitmaps(const TPxPageRec& src, TPxPageRec& dst) {
  // Handles that dst held are overwritten, not freed, so a caller whose dst owns pictures has to
  // release them first.
  if (&src != &dst) std::memcpy(static_cast<void*>(&dst), &src, sizeof(TPxPageRec));
  // After the copy both pages hold the same handles; mode 1 clears those in dst and leaves src its
  // pictures.
  ReleasePageBitmaps(dst, 1);
}

void CopyDocSettings(const uint8_t* src, TPxDocRec& doc) {
  // The copy stops just before SettingsRev, so src must supply that many bytes, and the revision
  // is set separately below.
  std::memcpy(PxDocHeaderBytes(doc), src, offsetof(TPxDocRec, SettingsRev));
  doc.SettingsRev = 5;
}

bool DocUsesImage(const TPxDocRec& doc, int32_t imgID) {
  if (imgID == -1) return false;
  for (const TPxPageRec& p : doc.Pages)
    for (const TPxObjRec& o : p.Objs)
      for (const TPxPiPRec& s : o.PiPs)
        if (s.ImgID == imgID) return true;
  return false;
}

bool ImageInUse(const TPxDocRec& doc, const TPxPageUndo& undo, int32_t imgID) {
  if (imgID == -1) return false;
  if (DocUsesImage(doc, imgID)) return true;
  // Snapshots count as use: a step back can bring a picture onto the page again after the document
  // has dropped it.
  for (int32_t i = 0; i < ClampCount(undo.Count, 3); ++i)
    for (const TPxObjRec& o : undo.Ring[i].Objs)
      for (const TPxPiPRec& s : o.PiPs)
        if (s.ImgID == imgID) return true;
  return false;
}

std::vector<int32_t> CollectUsedImageIDs(const TPxDocRec& doc, const TPxPageUndo* undo) {
  std::vector<int32_t> ids;
  auto collectObj = [&ids](const TPxObjRec& o) {
    for (const TPxPiPRec& s : o.PiPs)
      if (s.ImgID != -1) ids.push_back(s.ImgID);
  };
  // Objects never written since the block was made are defaults, which
  // name no picture: they are not read (nor mapped).
  const TRecordChanges changes(&doc, sizeof(TPxDocRec));
  for (const TPxPageRec& p : doc.Pages)
    for (const TPxObjRec& o : p.Objs)
      if (changes.Any(&o, sizeof(TPxObjRec))) collectObj(o);
  if (undo)
    for (int32_t i = 0; i < ClampCount(undo->Count, 3); ++i)
      for (const TPxObjRec& o : undo->Ring[i].Objs) collectObj(o);
  // std::unique drops equal neighbours, so the list has to be sorted first.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// ---- repair ---------------------------------------------------------------

void RepairDoc(TPxDocRec& doc) {
  // The count is clamped first, since the loop uses it to tell pages to repair from pages to
  // reset.
  doc.PageCount = DocPageCount(doc);
  // Pages past the count never written since the block was made are the
  // defaults already: not read, so they stay unmapped.
  const TRecordChanges changes(&doc, sizeof(TPxDocRec));
  for (int32_t i = 0; i < PxMaxPages; ++i) {
    if (i < doc.PageCount) RepairPage(doc.Pages[i]);
    else if (changes.Any(&doc.Pages[i], sizeof(TPxPageRec))) InitPageRec(doc.Pages[i], true);
  }
}

void RepairPage(TPxPageRec& page) {
  // The clamped count bounds the steps that follow. Backgrounds are moved before the records past
  // the count are reset, and the single repairs then run on the final order.
  page.ObjCount = PageObjCount(page);
  BackgroundsFirst(page);
  for (int32_t i = page.ObjCount; i < PxMaxObjs; ++i) InitObjRec(page.Objs[i], true);
  for (int32_t i = 0; i < page.ObjCount; ++i) {
    RepairTextObj(page.Objs[i]);
    RepairObjSlots(page.Objs[i]);
    RepairObjPoly(page.Objs[i]);
    RepairPictureObj(page.Objs[i]);
  }
}

void RepairTextObj(TPxObjRec& obj) {
  if (obj.Attr != paText) return;
  TPxTextInfo& ti = obj.TextInfo;
  // The negated tests send NaN to the default of 100 as well, along with values of 1 or less.
  if (!(ti.LineSpacing > 1)) ti.LineSpacing = 100.0f;
  if (!(ti.CharScale > 1)) ti.CharScale = 100.0f;
  std::u16string upper = UpperU16(TrimU16(PxWStrToU16(ti.Text)));
  for (const char* placeholder : PxPlaceholderTexts) {
    std::u16string p = UpperU16(Utf8ToUtf16(placeholder));
    size_t at = upper.find(p);
    // A placeholder counts when it starts within the first 10 characters of the trimmed text,
    // ignoring case. The text is then emptied and its upper-cased form kept as the hint.
    if (at != std::u16string::npos && at < 10) {
      SetPxWStr(ti.Text, u"");
      SetShortStrText(obj.Hint, Utf16ToUtf8(upper));
      return;
    }
  }
}

void RepairObjSlots(TPxObjRec& obj) {
  obj.PiPMax = ObjPiPMax(obj);
  for (int32_t i = 0; i <= obj.PiPMax; ++i)
    if (obj.PiPs[i].Efts.Sharpen > 2) obj.PiPs[i].Efts.Sharpen = 0;
  if (obj.Attr != paImgM) return;
  bool lowered = true;
  while (lowered) {
    lowered = false;
    // Slot 0 is left out, and the search restarts after each cut. With PiPMax 4 and equal windows
    // in slots 2, 3 and 4, it drops to 3, then to 2, and stops once slots 1 and 2 differ.
    for (int32_t i = 1; i < obj.PiPMax; ++i) {
      if (SameQuadWithin(obj.PiPs[i].WinQuad, obj.PiPs[i + 1].WinQuad, 0.001f)) {
        --obj.PiPMax;
        lowered = true;
        break;
      }
    }
  }
}

void RepairObjPoly(TPxObjRec& obj) {
  obj.PtsCnt = ObjPtsCount(obj);
  if (obj.PtsCnt == 0) return;
  for (int32_t i = 0; i < obj.PtsCnt; ++i) {
    // NaN would fail each point comparison below, so coordinates that are not finite become a
    // large finite number first.
    if (!std::isfinite(obj.Pts[i].X)) obj.Pts[i].X = 999999.0f;
    if (!std::isfinite(obj.Pts[i].Y)) obj.Pts[i].Y = 999999.0f;
  }
  RemoveDupFPolyPoints(obj.Poly, 0.001f);
  int32_t n = obj.PtsCnt;
  if (IsPolyAttr(obj.Attr) && n >= 3) {
    // A triangle gains the midpoint of its first edge as a new start: (0,0), (2,0), (0,2) becomes
    // (1,0), (2,0), (0,2), (0,0), the same outline with four points.
    if (n == 3) {
      TFPoint a = obj.Pts[0], b = obj.Pts[1], c = obj.Pts[2];
      obj.Pts[0] = MidFPoint(a, b);
      obj.Pts[1] = b;
      obj.Pts[2] = c;
      obj.Pts[3] = a;
      obj.PtsCnt = 4;
    } else if (n <= 94 && !SameFPoint(obj.Pts[n - 1], obj.Pts[0], 0.001f) &&
               !SameFPoint(obj.Pts[n - 1], obj.Pts[1], 0.001f)) {
      // The outline is closed by repeating its first two points: A B C D becomes A B C D A B. A
      // second repair finds the last point equal to Pts[1] and adds nothing. The limit of 94 keeps
      // the new count at 96 or less.
      obj.Pts[n] = obj.Pts[0];
      obj.Pts[n + 1] = obj.Pts[1];
      obj.PtsCnt = n + 2;
    }
  }
  obj.PtsCnt = ObjPtsCount(obj);
}

bool RepairedPlacementQuad(const TPxPiPRec& pip, TFQuad& quad) {
  if (pip.PtUnit != unInch) return false;
  // Negated so that a NaN coordinate counts as out of range.
  auto outOfRange = [](TFPoint p) { return !(std::fabs(p.X) < 1000.0f && std::fabs(p.Y) < 1000.0f); };
  bool bad = false;
  for (const TFPoint& p : pip.ImgQuad.P) bad = bad || outOfRange(p);
  if (!bad) return false;
  // A usable first corner is kept, so the replacement quad stays where the picture was placed.
  TFPoint origin = outOfRange(pip.ImgQuad.P[0]) ? TFPoint{0, 0} : pip.ImgQuad.P[0];
  // The new quad is 1 inch wide with the picture's proportions: DimWH of 3000 by 2000 gives a
  // height of about 0.67. Missing or unusable dimensions give a square.
  float aspect = pip.DimWH.Y / pip.DimWH.X;
  if (!std::isfinite(aspect) || aspect <= 0) aspect = 1.0f;
  quad = FQuadFromPosSize(origin, {1.0f, aspect});
  return true;
}

void RepairPictureObj(TPxObjRec& obj) {
  if (obj.Attr != paImgS && obj.Attr != paImgC && obj.Attr != paImgB) return;
  TFQuad quad{};
  if (RepairedPlacementQuad(obj.PiPs[0], quad)) obj.PiPs[0].ImgQuad = quad;
  // Among the kinds handled here, paImgS alone keeps its automatic retouch setting.
  if (obj.Attr != paImgS) obj.PiPs[0].Efts.AutoRetouch = 0;
}

// ---- page undo ring -------------------------------------------------------

void ResetPageUndo() {
  // The snapshots themselves stay in the ring; a count of 0 is what keeps them from being stepped
  // to or searched for images.
  PxPageUndo->Count = 0;
  PxPageUndo->Position = 0;
  // Mode 1, because handles in Scratch are copies of a live page's and not its own.
  ReleasePageBitmaps(PxPageUndo->Scratch, 1);
}

bool PushPageUndo(const TPxPageRec& page) {
  TPxPageUndo& u = *PxPageUndo;
  // The handles are cleared before the comparisons below, so decoding a picture again does not
  // make a page look changed.
  CopyPageNoBitmaps(page, u.Scratch);
  // The ring is full at its last position: the oldest snapshot drops out and the other two move
  // down to make room.
  if (u.Position == 2) {
    if (SamePageRec(u.Ring[2], u.Scratch)) return false;
    std::memcpy(static_cast<void*>(&u.Ring[0]), &u.Ring[1], sizeof(TPxPageRec));
    std::memcpy(static_cast<void*>(&u.Ring[1]), &u.Ring[2], sizeof(TPxPageRec));
    u.Position = 2;
    u.Count = 3;
  } else if (u.Count == 0 && u.Position == 0) {
    u.Count = 1;
  } else {
    if (SamePageRec(u.Ring[u.Position], u.Scratch)) return false;
    // A push after stepping back discards the snapshots ahead: at position 0 of 3 it writes
    // position 1 and sets the count to 2. An unchanged page returned above, so those snapshots
    // survive it.
    ++u.Position;
    u.Count = u.Position + 1;
  }
  std::memcpy(static_cast<void*>(&u.Ring[u.Position]), &u.Scratch, sizeof(TPxPageRec));
  return true;
}

bool StepPageUndo(TPxPageRec& page, int direction) {
  TPxPageUndo& u = *PxPageUndo;
  if (u.Count == 0) return false;
  // Direction 0 steps back and 1 forward. The snapshot at Position stands for the current page, so
  // a state has to be pushed after an edit before it can be stepped back from.
  if (direction == 0) {
    if (u.Position == 0) return false;
    --u.Position;
  } else if (direction == 1) {
    if (u.Position >= u.Count - 1) return false;
    ++u.Position;
  } else {
    return false;
  }
  // Runs after the refusals above, so a failed step leaves the page its pictures, and before the
  // copy, which overwrites the handles needed to free them.
  ReleasePageBitmaps(page, 0);
  std::memcpy(static_cast<void*>(&page), &u.Ring[u.Position], sizeof(TPxPageRec));
  return true;
}
