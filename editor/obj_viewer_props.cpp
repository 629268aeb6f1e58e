// Property setters of one object of the current page (colours, outline,
// lock and visibility, the text block), the picture commands on a slot, the
// commands on the selection (scale, turn, nudge) and the linked windows that
// repeat a picture change in every window of the same size of a frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "document/text_objects.h"
#include "editor/obj_viewer.h"
#include "foundation/geometry.h"
#include "imaging/bitmap32.h"

using namespace VCL_ObjViewer;

namespace {

// Clamped like its namesake in the popup code; both sit in unnamed namespaces, so each source file
// has its own copy.
TPxPageRec& CurrentPage() { return PxDoc->Pages[std::clamp(PxDoc->CurPage, 0, PxMaxPages - 1)]; }

// Checks the array bounds and no more. Methods that need an object or slot in use call
// ObjIndexValid or PiPIndexValid instead.
bool SlotInRange(int32_t iObj, int32_t iPiP) {
  return iObj >= 0 && iObj < PxMaxObjs && iPiP >= 0 && iPiP <= PxMaxPiPIndex;
}

// Offset from the slot's picture top-left to the object's control point.
TFPoint RelCentre(const TPxPageRec& page, int32_t iObj, int32_t iPiP) {
  const TFPoint ctrl = page.Objs[iObj].CtrlPt;
  return SubFPoint(ctrl, PiPImageTopLeft(page, iObj, iPiP));
}

// Each quad turns about its own centre, so it stays where it is on the page even when picture and
// window have different centres.
void TurnQuadAboutCentre(TFQuad& q, float angle) {
  const TFPoint c = FQuadCenter(q);
  RotateFQuad(q, c, angle);
}

}  // namespace

// ---- object setters -----------------------------------------------------------------

void TObjViewer::SetObjColor(int32_t iObj, TColor color) {
  // The object setters share this pattern: an invalid index is ignored silently, the field is
  // written, the document is marked and the view redrawn. They push no undo step themselves.
  TPxPageRec& page = CurrentPage();
  if (!ObjIndexValid(page, iObj)) return;
  page.Objs[iObj].Color = color;
  DocModified = true;
  Redraw(0);
}

void TObjViewer::SetObjLineShow(int32_t iObj, bool show) {
  TPxPageRec& page = CurrentPage();
  if (!ObjIndexValid(page, iObj)) return;
  page.Objs[iObj].Line.Show = show ? 1 : 0;
  DocModified = true;
  Redraw(0);
}

void TObjViewer::SetObjLineColor(int32_t iObj, TColor color) {
  TPxPageRec& page = CurrentPage();
  if (!ObjIndexValid(page, iObj)) return;
  // A transparent colour is stored as given. For any other, the top byte is replaced by 0xFE and
  // the lower three are kept, so 0xFF336699 is stored as 0xFE336699.
  page.Objs[iObj].Line.Color = IsTransparentColor(color) ? color : ((color & 0x00FFFFFFu) | 0xFE000000u);
  DocModified = true;
  Redraw(0);
}

void TObjViewer::SetObjLineWidth(int32_t iObj, float width) {
  TPxPageRec& page = CurrentPage();
  if (!ObjIndexValid(page, iObj)) return;
  page.Objs[iObj].Line.Width = width;
  DocModified = true;
  Redraw(0);
}

// From the layer list. Lock 1 keeps a lock the object already has; only an
// unlocked object becomes plLockMRZ (with the lock cue).
void TObjViewer::SetObjLockVisible(int32_t iObj, int lock, bool visible) {
  if (!DocObjIndexValid(PxDoc->CurPage, iObj)) return;
  // The slot index -1 leaves the selected slot alone; only the object selection changes.
  SelectObj(iObj, -1);
  AnchorAtObject(iObj);
  TPxObjRec& obj = CurrentPage().Objs[iObj];
  // Compared before the field is written, so the cue sounds only on a real change of visibility.
  if ((obj.Visible != 0) != visible) PlaySoundCue(6);
  obj.Visible = visible ? 1 : 0;
  // 0 unlocks, 1 locks, and any other value leaves the lock untouched, which lets a caller change
  // visibility alone.
  if (lock == 0) {
    if (obj.Lock != plLockNone) PlaySoundCue(4);
    obj.Lock = plLockNone;
  } else if (lock == 1) {
    if (obj.Lock == plLockNone) {
      PlaySoundCue(4);
      obj.Lock = plLockMRZ;
    }
    // Puts the anchor at a point outside the view. This has to come after AnchorAtObject above,
    // which would otherwise set it again.
    PxMouseState.Anchor = {-100, -100};
  }
  Redraw(0);
}

void TObjViewer::SelectObj(int32_t iObj, int32_t iPiP) {
  if (!DocObjIndexValid(PxDoc->CurPage, iObj)) return;
  TPxPageRec& page = CurrentPage();
  // Clears the mark on every object first, so that a single object of the page is left selected.
  for (int32_t i = 0; i < PageObjCount(page); ++i) page.Objs[i].Selected = 0;
  page.Objs[iObj].Selected = 1;
  PxMouseState.Sel.iObj = iObj;
  // A negative slot index keeps the slot that was selected before, even though the object may be a
  // different one.
  if (iPiP >= 0) PxMouseState.Sel.iPiP = iPiP;
}

// ---- text setters ---------------------------------------------------------------------

namespace {

// The text object iObj of the current page, or null.
TPxObjRec* TextObj(int32_t iObj) {
  // Also rejects objects that are not text, so the text setters cannot write TextInfo of a
  // picture.
  TPxPageRec& page = CurrentPage();
  if (!ObjIndexValid(page, iObj) || page.Objs[iObj].Attr != paText) return nullptr;
  return &page.Objs[iObj];
}

// Changes one style and leaves the others: clearing bit 1 in 5 gives 4, and setting it again gives
// 5. A value of on other than 0 or 1 does nothing.
void SetStyleBit(TPxObjRec& obj, uint8_t bit, uint8_t on) {
  if (on == 0) obj.TextInfo.FontStyles = uint8_t(obj.TextInfo.FontStyles & ~bit);
  else if (on == 1) obj.TextInfo.FontStyles = uint8_t(obj.TextInfo.FontStyles | bit);
}

}  // namespace

// A value the text already has changes nothing: its box is not laid out again
// (that would move it by the rounding of the turn about CtrlPt).
#define TEXT_SETTER(Name, Param, Body)                                                        \
  void TObjViewer::Name(int32_t iObj, Param) {                                                 \
    TPxObjRec* obj = TextObj(iObj);                                                            \
    if (!obj) return;                                                                          \
    const TColor colourBefore = obj->Color;                                                    \
    const TPxTextInfo textBefore = obj->TextInfo;                                              \
    Body;                                                                                      \
    DocModified = true;                                                                        \
    if (obj->Color == colourBefore && std::memcmp(&obj->TextInfo, &textBefore, sizeof(TPxTextInfo)) == 0) \
      return;                                                                                  \
    FitTextObjBox(PxView, *obj);                                                               \
    Redraw(0);                                                                                 \
  }

// Each line below expands to a full method; parameter and body are single macro arguments, so a
// comma outside parentheses would split them. The box is fitted again only if the colour or the
// bytes of TextInfo changed, so a new text property must live in one of these to take effect.
// SetTextHeight caps its value when FontHeightMax is positive: 60 with a limit of 50 stores 50.
// The Inc variants add to the present value without a limit.
TEXT_SETTER(SetText, const TPxWStr& text, std::memcpy(&obj->TextInfo.Text, &text, sizeof(TPxWStr)))
TEXT_SETTER(SetTextColor, TColor color, obj->Color = color)
TEXT_SETTER(SetTextFontName, const std::string& name, SetShortStrText(obj->TextInfo.FontName, name))
TEXT_SETTER(SetTextHeight, float height,
            obj->TextInfo.FontHeight = FontHeightMax > 0 ? std::min(height, FontHeightMax) : height)
TEXT_SETTER(SetTextLineSpacing, float percent, obj->TextInfo.LineSpacing = percent)
TEXT_SETTER(SetTextCharScale, float percent, obj->TextInfo.CharScale = percent)
TEXT_SETTER(IncTextLineSpacing, float delta, obj->TextInfo.LineSpacing += delta)
TEXT_SETTER(IncTextCharScale, float delta, obj->TextInfo.CharScale += delta)
TEXT_SETTER(SetTextBold, uint8_t on, SetStyleBit(*obj, pfsBold, on))
TEXT_SETTER(SetTextItalic, uint8_t on, SetStyleBit(*obj, pfsItalic, on))
TEXT_SETTER(SetTextUnderline, uint8_t on, SetStyleBit(*obj, pfsUnderline, on))
TEXT_SETTER(SetTextAlign, TPxTextAlign align, obj->TextInfo.TextAlign = align)

#undef TEXT_SETTER

// ---- slot operations ---------------------------------------------------------------------

bool TObjViewer::DecodeSlotPicture(TPxPiPRec& pip, const TPxEfts& efts) {
  // An ImgID of -1 marks an empty slot. This and the failure return below leave the slot's
  // pictures untouched, so the old ones stay in use.
  if (pip.ImgID == -1 || !FileDB->Exists(pip.ImgID)) return false;
  std::string name;
  std::unique_ptr<TBitmap32> bmp, mask;
  bool maskOk = false;
  if (!FileDB->GetBitmap(pip.ImgID, name, bmp, mask, efts, maskOk) || !bmp) return false;
  // The bitmaps are stored only after the whole decode has succeeded. The efts used are not
  // written to the slot; that is left to the caller.
  SetPiPBmp(pip, std::shared_ptr<TBitmap32>(std::move(bmp)));
  // Without a valid mask the slot's mask is set to null, because one left from the earlier picture
  // would not belong to the new bitmap.
  SetPiPMsk(pip, maskOk && mask ? std::shared_ptr<TBitmap32>(std::move(mask)) : nullptr);
  return true;
}

void TObjViewer::SetPiPEfts(int32_t iObj, int32_t iPiP, const TPxEfts& efts) {
  if (!SlotInRange(iObj, iPiP)) return;
  TPxPiPRec& pip = CurrentPage().Objs[iObj].PiPs[iPiP];
  // A slot with no decoded bitmap is left alone, settings included.
  if (!PiPBmp(pip)) return;
  // A byte comparison of the whole record; equal settings cost neither an undo step nor a new
  // decode.
  if (std::memcmp(&pip.Efts, &efts, sizeof(TPxEfts)) == 0) return;
  PushUndo();
  pip.Efts = efts;
  if (DecodeSlotPicture(pip, efts)) {
    Redraw(0);
    DocModified = true;
  }
}

// The object's Angle is not brought back into [0, 360).
void TObjViewer::RotatePiP90(int32_t iObj, int32_t iPiP, int dir) {
  if (!SlotInRange(iObj, iPiP)) return;
  if (dir == 0 || dir == 1) {
    TPxObjRec& obj = CurrentPage().Objs[iObj];
    TPxPiPRec& pip = obj.PiPs[iPiP];
    const float turn = dir == 0 ? -90.0f : 90.0f;
    // Adding 270 stands for a turn of -90: from 30, direction 0 gives 300, while from 300 it gives
    // 570. Code that compares angles must allow for values of 360 and more.
    obj.Angle += dir == 0 ? 270.0f : 90.0f;
    // Picture and window turn together, so the visible part of the picture stays the same.
    TFQuad img = pip.ImgQuad, win = pip.WinQuad;
    TurnQuadAboutCentre(img, turn);
    TurnQuadAboutCentre(win, turn);
    pip.ImgQuad = img;
    pip.WinQuad = win;
  }
  PushUndo();
}

bool TObjViewer::GetPiPAngle(int32_t iObj, int32_t iPiP, int32_t& angle) const {
  if (!SlotInRange(iObj, iPiP)) return false;
  const TFQuad q = CurrentPage().Objs[iObj].PiPs[iPiP].ImgQuad;
  // The direction of the picture's top edge, in whole degrees. The remainder comes after rounding,
  // so 359.6 becomes 360 and is reported as 0.
  angle = int32_t(std::lround(FPointAngle(q.P[0], q.P[1]))) % 360;
  return true;
}

// ---- commands on the selection ----------------------------------------------------------

void TObjViewer::ScaleSelStep(int out) {
  // Steps go through the mouse wheel handler with a delta of 1 for 0 and -1 for 1, so they follow
  // the same rules as the wheel. The position passed is the view's top-left corner in screen
  // coordinates.
  if (out == 0 || out == 1) DoMouseWheel(0, out == 0 ? 1 : -1, ClientToScreen({0, 0}));
  DocModified = true;
}

// Scales what the hit names, not the stored selection; 100 percent means no change. An object
// scales about the hit point and only when unlocked, while a picture in a slot scales about the
// object's CtrlPt.
void TObjViewer::ScaleSelection(const TPxHitInfo& hit, float percent) {
  TPxPageRec& page = CurrentPage();
  const TPxSelInfo sel = hit.Sel;
  const TFPoint pct{percent, percent};
  if ((sel.Rgn == srObj || sel.Rgn == srRotaObj) && ObjIndexValid(page, sel.iObj)) {
    TPxObjRec& obj = page.Objs[sel.iObj];
    if (obj.Lock == plLockNone) {
      if (obj.Attr != paText) {
        ScaleObjAt(obj, hit.DocPt, pct);
      } else {
        // The font height has to grow with the box. A height of 20 at 150 percent becomes 30; if
        // FontHeightMax is 24, the whole step is refused and the box keeps its size too.
        const float height = obj.TextInfo.FontHeight * percent / 100.0f;
        if (!(FontHeightMax > 0 && height > FontHeightMax)) {
          ScaleObjAt(obj, hit.DocPt, pct);
          obj.TextInfo.FontHeight = height;
        }
      }
    }
  } else if ((sel.Rgn == srPiP || sel.Rgn == srRotaPiP) && PiPIndexValid(page, sel.iObj, sel.iPiP)) {
    TPxObjRec& obj = page.Objs[sel.iObj];
    // Measured before the scaling, which moves the picture's top-left. With CtrlPt at (5, 5) and
    // the corner at (2, 1) it is (3, 4), so a linked picture whose corner is at (10, 1) scales
    // about (13, 5).
    const TFPoint rel = RelCentre(page, sel.iObj, sel.iPiP);
    ScalePiPImage(obj.PiPs[sel.iPiP], obj.CtrlPt, pct);
    if (SyncAct()) SyncScale(page, sel.iObj, sel.iPiP, rel, pct);
  }
  Redraw(0);
}

void TObjViewer::RotateSelPiP(float delta) {
  TPxPageRec& page = CurrentPage();
  int32_t iObj = -1, iPiP = -1;
  GetSelIndices(PxMouseState.Sel, iObj, iPiP);
  if (!PiPIndexValid(page, iObj, iPiP)) return;
  // The linked windows come first because RelCentre needs the picture's top-left from before the
  // turn.
  if (SyncAct()) SyncRotate(page, iObj, iPiP, RelCentre(page, iObj, iPiP), delta);
  RotatePiPImage(page.Objs[iObj].PiPs[iPiP], PxMouseState.CentrePt, delta);
  Redraw(0);
  DocModified = true;
}

void TObjViewer::SetSelAngle(float angle) {
  TPxPageRec& page = CurrentPage();
  int32_t iObj = -1, iPiP = -1;
  GetSelIndices(PxMouseState.Sel, iObj, iPiP);
  if (ObjIndexValid(page, iObj)) {
    TPxObjRec& obj = page.Objs[iObj];
    // With no slot selected (-1), slot 0 is used.
    const int32_t slot = std::max(0, iPiP);
    if (SyncAct() && ObjPiPIndexValid(obj, slot)) SyncRotate(page, iObj, slot, RelCentre(page, iObj, slot), angle);
    const TFPoint centre = PxMouseState.CentrePt;
    if (IsPolyAttr(obj.Attr)) {
      // A locked object keeps its outline and only the picture inside turns; an unlocked one turns
      // as a whole.
      if (obj.Lock != plLockNone) {
        RotatePiPImageTo(obj.PiPs[slot], centre, angle);
      } else {
        RotateObjTo(obj, centre, angle);
        // The turn moved the outline points, so the stored angle is taken afresh from the first
        // two of them. An outline with fewer than two points keeps its old angle.
        if (ObjPtsCount(obj) >= 2) obj.Angle = FPointAngle(obj.Pts[1], obj.Pts[0]);
        const TFPoint a = PxMouseState.Anchor;
        // The anchor is kept in floating point and has to be rounded for ClickAt, which takes
        // whole view coordinates.
        ClickAt({FastRound(a.X), FastRound(a.Y)});
      }
    } else if ((obj.Attr == paImgS || obj.Attr == paImgM || obj.Attr == paImgC) && ObjPiPIndexValid(obj, slot)) {
      RotatePiPImageTo(obj.PiPs[slot], centre, angle);
    }
  }
  Redraw(0);
  DocModified = true;
}

// Moves the selection by screen pixels, so the distance in the document depends on the zoom.
// Directions 0 to 3 are up, down, left and right; any other value gives a zero offset.
void TObjViewer::Nudge(int direction, int pixels) {
  TFPoint d0{}, d1{};
  // The distance between two neighbouring view pixels gives the document size of one pixel. At
  // 0.02 per pixel, 5 pixels to the right are (0.1, 0) in the document and (5, 0) in the view.
  DocPointAt({0, 0}, d0);
  DocPointAt({1, 1}, d1);
  const float dx = d1.X - d0.X, dy = d1.Y - d0.Y;
  const float n = float(pixels);
  TFPoint doc{}, view{};
  switch (direction) {
    case 0: doc = {0, -n * dy}; view = {0, -n}; break;
    case 1: doc = {0, n * dy}; view = {0, n}; break;
    case 2: doc = {-n * dx, 0}; view = {-n, 0}; break;
    case 3: doc = {n * dx, 0}; view = {n, 0}; break;
    default: break;
  }
  TPxPageRec& page = CurrentPage();
  const TPxSelInfo sel = PxMouseState.Sel;
  if ((sel.Rgn == srObj || sel.Rgn == srRotaObj) && ObjIndexValid(page, sel.iObj)) {
    // A locked object is not moved, and the mouse state stays as it was.
    if (page.Objs[sel.iObj].Lock != plLockNone) return;
    MoveObjBy(page, sel.iObj, doc);
    TPxObjRec& obj = page.Objs[sel.iObj];
    obj.CtrlPt = AddFPoint(obj.CtrlPt, doc);
  } else if ((sel.Rgn == srPiP || sel.Rgn == srRotaPiP) && PiPIndexValid(page, sel.iObj, sel.iPiP)) {
    MovePiPImage(page.Objs[sel.iObj].PiPs[sel.iPiP], doc);
    if (SyncAct()) SyncOffset(page, sel.iObj, sel.iPiP, doc);
  } else {
    Redraw(0);
    DocModified = true;
    return;
  }
  // HitPt is in document units and Anchor in view pixels, so each needs its own form of the
  // offset. Both must follow the moved item, or they would refer to its old place.
  PxMouseState.HitPt = AddFPoint(PxMouseState.HitPt, doc);
  PxMouseState.Anchor = AddFPoint(PxMouseState.Anchor, view);
  Redraw(0);
  DocModified = true;
}

// ---- linked windows -----------------------------------------------------------------------

void TObjViewer::FindLinkedSlots(const TPxPageRec& page, int32_t iObj, int32_t iPiP,
                                 std::vector<int32_t>& slots) const {
  // Collects the slots whose window has the same size as the edited one; position does not matter.
  // The edited slot is in the result itself when its index is 1 or more, so each Sync method skips
  // it.
  slots.clear();
  if (!SlotInRange(iObj, iPiP)) return;
  const TPxObjRec& obj = page.Objs[iObj];
  const TFQuad edited = obj.PiPs[iPiP].WinQuad;
  // Starts at 1, so slot 0 is never among the linked windows, though it may be the edited one.
  for (int32_t i = 1; i <= ObjPiPMax(obj); ++i) {
    const TFQuad w = obj.PiPs[i].WinQuad;
    if (SameFQuadSize(w, edited)) slots.push_back(i);
  }
}

void TObjViewer::SyncOffset(TPxPageRec& page, int32_t iObj, int32_t iPiP, TFPoint offset) {
  std::vector<int32_t> slots;
  // The edited slot is left out here and in the other Sync methods because the caller changes it
  // itself; otherwise the change would be applied twice.
  FindLinkedSlots(page, iObj, iPiP, slots);
  for (int32_t i : slots)
    if (i != iPiP) MovePiPImage(page.Objs[iObj].PiPs[i], offset);
}

// relCentre is an offset from a picture's top-left, not a point on the page. Adding it to each
// linked picture's own corner gives every one of them a matching centre.
void TObjViewer::SyncScale(TPxPageRec& page, int32_t iObj, int32_t iPiP, TFPoint relCentre, TFPoint percent) {
  std::vector<int32_t> slots;
  FindLinkedSlots(page, iObj, iPiP, slots);
  for (int32_t i : slots)
    if (i != iPiP)
      ScalePiPImage(page.Objs[iObj].PiPs[i], AddFPoint(PiPImageTopLeft(page, iObj, i), relCentre), percent);
}

void TObjViewer::SyncRotate(TPxPageRec& page, int32_t iObj, int32_t iPiP, TFPoint relCentre, float angle) {
  std::vector<int32_t> slots;
  FindLinkedSlots(page, iObj, iPiP, slots);
  for (int32_t i : slots) {
    if (i == iPiP) continue;
    TPxPiPRec& pip = page.Objs[iObj].PiPs[i];
    TFQuad q = pip.ImgQuad;
    // The corner is read for each slot before its quad is written back, so the centre belongs to
    // the unturned picture. Only ImgQuad turns; the window keeps its place.
    RotateFQuad(q, AddFPoint(PiPImageTopLeft(page, iObj, i), relCentre), angle);
    pip.ImgQuad = q;
  }
}

// Empties the linked slots but not iPiP, which DeleteSelection clears afterwards.
void TObjViewer::SyncClear(TPxPageRec& page, int32_t iObj, int32_t iPiP) {
  std::vector<int32_t> slots;
  FindLinkedSlots(page, iObj, iPiP, slots);
  for (int32_t i : slots)
    if (i != iPiP) ClearPiP(page, iObj, i, 0);
}
