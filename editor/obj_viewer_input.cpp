// The page editor's mouse, keyboard, wheel, touch and drag-and-drop entry
// points: the press, move and release machine of the mouse state (select,
// move, resize, turn, move a photo between frames), the keys, the wheel's
// scaling and zoom about the pointer, the two-finger gestures and the hover
// cursor.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "document/doc_bitmaps.h"
#include "document/doc_geometry.h"
#include "document/doc_ops.h"
#include "document/doc_switches.h"
#include "document/doc_units.h"
#include "document/obj_geometry.h"
#include "editor/obj_viewer.h"
#include "foundation/cursors.h"
#include "foundation/geometry.h"
#include "imaging/bitmap32.h"

using namespace VCL_ObjViewer;

namespace {

// Turns input events into edits of the current page through the shared PxMouseState. A press
// hit-tests the page, stores the selection, the anchor and a Mode (1 move, 2 resize, 4 turn), a
// move applies one step of that mode, and a release finishes a picture transfer, clears the mode
// and pushes undo after a drag. Touch zoom and rotation fill or reuse the same state, so they
// share the move, turn and release code. When a gesture starts on an empty place, ViewGesture
// takes over and the mouse state is reset, so the view changes instead of an object. View pixels
// (Anchor, DownPt) and document units (HitPt, CentrePt, CtrlPt) are kept apart throughout.
TPxPageRec& CurrentPage() { return PxDoc->Pages[std::clamp(PxDoc->CurPage, 0, PxMaxPages - 1)]; }

// Relies on the eight handle regions standing together in the enum, from srObj_Pt0 to srObj_Pt30;
// a region added between them would count as a handle.
bool IsHandle(TSelRgn r) { return r >= srObj_Pt0 && r <= srObj_Pt30; }
// Kinds whose handles resize the quads of PiPs[0]; MouseMove resizes other kinds through their
// polygon.
bool IsPictureKind(TPxAttr a) { return a == paImgS || a == paImgM || a == paImgC; }

std::string RgnName(TSelRgn rgn) {
  std::string s;
  SelRgnName(rgn, s);
  return s;
}

// A point or distance in the page's unit, in the unit of an object's or
// slot's coordinates (designs of other shops mix them), as the view maps them.
TFPoint InUnit(TFPoint pagePt, uint8_t unit) {
  const uint8_t pageUnit = PxView.PageDim.Unit;
  if (unit == pageUnit) return pagePt;
  TFPoint res;
  // The last argument is the resolution and matters for pixel units: at 75, a distance of 150
  // pixels is 2 inches.
  ConvertPointUnit(pageUnit, unit, pagePt, res, 75.0f);
  return res;
}

// An object moved by a page offset, each part in its own unit.
void MoveObjByPageOffset(TPxPageRec& page, int32_t iObj, TFPoint off) {
  TPxObjRec& obj = page.Objs[iObj];
  bool oneUnit = true;
  // Stops at the first slot whose unit differs from the object's. PiPMax is the highest slot
  // index, not a count, so the loop includes it.
  for (int32_t i = 0; i <= ObjPiPMax(obj) && oneUnit; ++i) oneUnit = obj.PiPs[i].PtUnit == obj.PtUnit;
  // With one unit throughout, a single converted offset serves the whole object and MoveObjBy does
  // the work. Otherwise the polygon and each slot get the offset in their own unit below.
  if (oneUnit) return MoveObjBy(page, iObj, InUnit(off, obj.PtUnit));
  OffsetFPoly(obj.Poly, InUnit(off, obj.PtUnit), false);
  for (int32_t i = 0; i <= ObjPiPMax(obj); ++i) {
    const TFPoint o = InUnit(off, obj.PiPs[i].PtUnit);
    // Picture and window move by the same amount, so the visible crop does not change.
    OffsetFQuad(obj.PiPs[i].ImgQuad, o, false);
    OffsetFQuad(obj.PiPs[i].WinQuad, o, false);
  }
}

TFPoint RelCentre(const TPxPageRec& page, int32_t iObj, int32_t iPiP) {
  // The pressed point measured from the slot picture's top-left corner. It depends on where the
  // picture lies now, so callers take it before they turn or scale that picture.
  return SubFPoint(page.Objs[iObj].CtrlPt, PiPImageTopLeft(page, iObj, iPiP));
}

}  // namespace

// ---- press -------------------------------------------------------------------------------

void TObjViewer::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (HasEditOption(eoReadOnly) || IsTouchGestureActive()) return;
  // Level 3 holds while the button is down; MouseUp goes back to 2.
  if (SmartRender) SetSmoothLines(3);
  if (Visible()) SetFocus();
  // A transfer left over from an earlier drag must not be completed by this press's release.
  ResetXferState(PxXferState);
  const TPoint ip{X, Y};
  // One finger on an empty place moves the view. BeginViewGesture has then already reset the mouse
  // state, so nothing more of the press may run.
  if (FUIDevice == udTouch && BeginViewGesture(ip, ip, 1)) return;
  TPxPageRec& page = CurrentPage();
  TPxMouseState& ms = PxMouseState;
  const TFPoint pt{float(X), float(Y)};
  // The knob and the property button belong to the selection before this press. Its values are
  // saved here because the state is overwritten further down, before the knob is handled.
  const TPxSelInfo prev = ms.Sel;
  const TFPoint prevAnchor = ms.Anchor, prevCentre = ms.CentrePt;
  const float prevAngle = ms.Angle;
  TFRect knobBox{};
  // The knob is a square of KnobSize, KnobDistance away from the old anchor in the direction of
  // the old angle, in view pixels.
  SquareAroundPt(PointOnCircle(prevAnchor, prevAngle, float(KnobDistance)), knobBox, float(KnobSize));
  const bool onKnob = PtInFRect(pt, knobBox);
  const bool prevValid = ObjIndexValid(page, prev.iObj);

  if (ShowPropBtn && OnSelect && (Shift & ssLeft) && HitPropBtn(prevAnchor, pt)) {
    SetViewerCursorNo(this, 128);
    MsgEvent(etInfo, "Mouse Down : Pressed Property");
    // A frame pressed outside its windows (slot 0 or -1) reports nothing unless FShowImgMProp is
    // on, but the button still swallows the press.
    if (prevValid && page.Objs[prev.iObj].Attr == paImgM && prev.iPiP <= 0 && !FShowImgMProp) return;
    const TPxLock lock = prevValid ? page.Objs[prev.iObj].Lock : plLockNone;
    // Where knob and button overlap, the knob wins if the object may turn: the press then falls
    // through to the rotation below instead of notifying.
    if (!(onKnob && prevValid && lock != plLockMRZ && lock != plLockFix)) {
      NotifySelect(page, prev.iObj, prev.iPiP);
      return;
    }
  }

  TPxHitInfo hit{};
  HitTest(pt, PxView, page, hit, 0);
  GetSelIndices(hit.Sel, FSelObj, FSelPiP);
  // The slot where the drag starts. MouseMove compares it when a picture leaves its slot, and
  // MouseUp uses it as the other side of a swap.
  PxXferOrigin = {FSelObj, FSelPiP};
  PxXferState.SrcObj = FSelObj;
  PxXferState.SrcPiP = FSelPiP;
  if (OnMsgEvent)
    OnMsgEvent(etMouseState, 0, RgnName(hit.Sel.Rgn) + " " + std::to_string(FSelObj) + "," + std::to_string(FSelPiP));

  ms.Mode = 0;
  ms.Pressed = 1;
  ms.DownPt = ms.Anchor = pt;
  ms.Dragging = 0;
  ms.HitPt = ms.CentrePt = hit.DocPt;
  // A miss gives a negative index; reading object 0 instead keeps the array access in range.
  ms.Angle = ms.StartAngle = page.Objs[std::max(0, FSelObj)].Angle;
  ms.TurnedAngle = 0;
  // From here the state describes the new hit. A press on the old knob has to put the saved values
  // back.
  ms.Sel = hit.Sel;

  // The knob of the previous selection starts a rotation.
  if (prevValid && onKnob && Button == mbLeft) {
    const TPxObjRec& po = page.Objs[prev.iObj];
    const bool locked = po.Lock == plLockMRZ || po.Lock == plLockFix;
    // A locked object does not turn as a whole, nor does the single picture of an image, clip art
    // or background object. A picture in a window (slot above 0) still can.
    if (locked && (prev.iPiP < 0 || (prev.iPiP == 0 && (po.Attr == paImgS || po.Attr == paImgC ||
                                                        po.Attr == paImgB))))
      return;
    ms.Mode = 4;
    // The down point of the last press that was not on the knob is kept, since this branch returns
    // before FPrevDownPt is updated. Several turns in a row thus start from the same press.
    ms.DownPt = FPrevDownPt;
    ms.Anchor = prevAnchor;
    ms.CentrePt = prevCentre;
    ms.Angle = ms.StartAngle = prevAngle;
    ms.TurnedAngle = 0;
    ms.Sel.iObj = prev.iObj;
    ms.Sel.iPiP = prev.iPiP;
    const bool slotPic = prev.iPiP > 0 && ObjPiPIndexValid(po, prev.iPiP) && PiPBmp(po.PiPs[prev.iPiP]);
    const bool fixedPic = prev.iPiP == 0 && PiPBmp(po.PiPs[0]) && po.Lock == plLockFix;
    // A filled window, or the filled slot 0 of a fixed object, turns only its picture; in other
    // cases the whole object turns.
    ms.Sel.Rgn = slotPic || fixedPic ? srRotaPiP : srRotaObj;
    ms.Sel.Lock = po.Lock;
    FSelObj = prev.iObj;
    FSelPiP = prev.iPiP;
    return;
  }
  FPrevDownPt = pt;

  // A double click toggles the object's lock, except for plLockFix. A page-filling picture under
  // ProtectBKGnd ends the press here, and text with bit 4 set in Version keeps its lock.
  if ((Shift & ssDouble) && (hit.Sel.Rgn == srObj || hit.Sel.Rgn == srRotaObj) && hit.Sel.Lock != plLockFix &&
      ObjIndexValid(page, FSelObj)) {
    const TPxObjRec& obj = page.Objs[FSelObj];
    if (PiPFillsPage(page, FSelObj) && ProtectBKGnd) return;
    if (!(obj.Attr == paText && (obj.TextInfo.Version & 4))) {
      // The new lock goes into ms.Sel, not into hit.Sel, so the mode chosen below must read
      // ms.Sel.Lock to see it.
      ms.Sel.Lock = ToggleObjLock(page, FSelObj);
      PlaySoundCue(4);
    }
  }

  MsgEvent(etDebug, "Region : " + RgnName(hit.Sel.Rgn));
  const bool valid = ObjIndexValid(page, FSelObj);
  if (Button == mbLeft) {
    const TSelRgn rgn = hit.Sel.Rgn;
    if (rgn == srNone || rgn == srOutSide) {
      // A press on nothing clears the Selected flags as well as InxObj and InxPiP, so that both
      // records of the selection agree.
      DeselectAllObjs(page);
      InxObj = InxPiP = -1;
    } else if (rgn == srRuler) {
      uint8_t unit = PxView.RulerUnit;
      NextRulerUnit(unit);
      SetRulerUnit(unit);
      PlaySoundCue(5);
    } else if (rgn == srObj && valid) {
      TPxObjRec& obj = page.Objs[FSelObj];
      DeselectAllObjs(page);
      obj.Selected = 1;
      // hit.DocPt is in the page's unit while CtrlPt is kept in the object's own.
      obj.CtrlPt = InUnit(hit.DocPt, obj.PtUnit);
      // A fixed object is selected but gets mode 0, so a drag does not move it.
      ms.Mode = ms.Sel.Lock == plLockFix ? 0 : 1;
      SkipTextChange = false;
      // With the property button shown, the notification waits until that button is pressed;
      // locked text is the exception and reports at once.
      if (!ShowPropBtn || (obj.Attr == paText && ms.Sel.Lock != plLockNone)) NotifySelect(page, FSelObj, FSelPiP);
      if (OnSelNotify) OnSelNotify(this);
    } else if (IsHandle(rgn) && valid) {
      TPxObjRec& obj = page.Objs[FSelObj];
      DeselectAllObjs(page);
      obj.Selected = 1;
      // The outline before the resize is kept, since the handle drag rewrites obj.Poly step by
      // step.
      FGeomSnapshot = obj.Poly;
      ms.Mode = 2;
    } else if (rgn == srPiP && valid && ObjPiPIndexValid(page.Objs[FSelObj], FSelPiP)) {
      TPxObjRec& obj = page.Objs[FSelObj];
      DeselectAllObjs(page);
      obj.Selected = 1;
      obj.CtrlPt = InUnit(hit.DocPt, obj.PtUnit);
      obj.PiPs[FSelPiP].Selected = 1;
      ms.Mode = 1;
      const TFQuad q = obj.PiPs[FSelPiP].ImgQuad;
      // The angle of a slot's picture is measured along the edge from its first to its second
      // corner, so a picture turned inside its window starts from its own angle, not the object's.
      ms.Angle = ms.StartAngle = FPointAngle(q.P[0], q.P[1]);
      if (!ShowPropBtn) NotifySelect(page, FSelObj, FSelPiP);
      if (SyncAct()) NotifySelect(page, FSelObj, FSelPiP);
    } else if (rgn == srRgn) {
      ms.Mode = 5;
    } else if (rgn == srDocInfo) {
      if (OnDocInfo) OnDocInfo(this);
    }
  } else if (Button == mbRight) {
    // A right click ends any drag; with the menu it opens the menu.
    ms.Pressed = 0;
    const TSelRgn rgn = hit.Sel.Rgn;
    if (ShowPopUpMenu && (rgn == srNone || rgn == srObj || rgn == srPiP || rgn == srOutSide)) {
      MsgEvent(etInfo, "####----1----####" + RgnName(rgn));
      SetRetouchCaption(PxDoc->CurPage, FSelObj, FSelPiP);
      SetPopupItems(ms.Sel);
      // A background without OptBackGroundPopUp gets no menu, and the press ends without a redraw.
      if (valid && page.Objs[FSelObj].Attr == paImgB && !OptBackGroundPopUp) return;
      MsgEvent(etInfo, "###----2----####" + RgnName(rgn));
      // This branch returns before the redraw at the end, so the new selection is drawn here,
      // ahead of the menu.
      Redraw(0);
      ShowPopup(ip);
      return;
    }
  }
  Redraw(0);
}

// ---- move --------------------------------------------------------------------------------

void TObjViewer::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (HasEditOption(eoReadOnly) || IsTouchGestureActive() || RotateStepBusy) return;
  // A one-finger view gesture only records the current point and redraws; no object is touched.
  if ((Shift & ssLeft) && ViewGesture.Active && ViewGesture.Kind == 3) {
    ViewGesture.CurPt = {float(X), float(Y)};
    Redraw(0);
    return;
  }
  TPxMouseState& ms = PxMouseState;
  TPxPageRec& page = CurrentPage();
  // With nothing selected there is nothing to drag, so only the cursor follows what lies under the
  // pointer.
  if (ms.Sel.iObj == -1) {
    TPxHitInfo hover{};
    HitTest({float(X), float(Y)}, PxView, page, hover, 0);
    UpdateHoverCursor(ms.Pressed != 0, hover.Sel);
    return;
  }
  if (!ms.Dragging) {
    // Small jitter is not a drag: from (100,100) to (102,102) is about 2.8 pixels and is ignored,
    // (103,100) is 3 and starts. Once Dragging is set the test no longer applies, so the pointer
    // may come back close to the start.
    if (std::hypot(float(X) - ms.DownPt.X, float(Y) - ms.DownPt.Y) < 3.0f) return;
    ms.Dragging = 1;
  }
  // The pointer is cut down to a grid of SnapMove pixels: with 10, X = 37 becomes 30. A setting of
  // 0 counts as 1, which also avoids dividing by zero.
  const int32_t q = std::max(1, SnapMove);
  const TFPoint p{float((X / q) * q), float((Y / q) * q)};

  TFRect knobBox{};
  SquareAroundPt(PointOnCircle(ms.Anchor, ms.Angle, float(KnobDistance)), knobBox, float(KnobSize));
  if (PtInFRect(p, knobBox) && ms.Sel.Rgn != srNone && ms.Sel.Lock == plLockNone) {
    TPxSelInfo rota = ms.Sel;
    // Without a button the knob shows the turning cursor even though the selection is an ordinary
    // object or slot.
    if (!ms.Pressed) rota.Rgn = srRotaObj;
    UpdateHoverCursor(ms.Pressed != 0, rota);
  } else if (HitPropBtn(ms.Anchor, p) && ms.Sel.Lock == plLockNone) {
    SetViewerCursorNo(this, 128);
  }

  if (ms.Pressed) {
    const bool rota = ms.Sel.Rgn == srRotaObj || ms.Sel.Rgn == srRotaPiP;
    // A turn neither looks for a drop target nor moves a picture between slots, so the whole
    // transfer step is skipped.
    if (!rota) {
      TPxHitInfo hit{};
      int32_t dstObj = -1, dstPiP = -1;
      if (ms.Mode == 2) {
        HitTest(p, PxView, page, hit, 0);
        // A resize names its own object as the destination, so passing over other objects does not
        // look like a drop on them. The hit is used for the cursor alone.
        dstObj = ms.Sel.iObj;
        dstPiP = ms.Sel.iPiP;
      } else {
        HitTest(p, PxView, page, hit, 1);
        dstObj = hit.Sel.iObj;
        dstPiP = hit.Sel.iPiP;
      }
      // Outside the page rectangle nothing moves, and DownPt stays as it was. When the pointer
      // returns, the next step covers the whole distance since the last one applied.
      if ((ms.Mode == 1 || ms.Mode == 2) && !PtInFRect(p, PxView.PageRect)) return;
      UpdateHoverCursor(true, hit.Sel);
      const bool idPhoto = ObjIndexValid(page, ms.Sel.iObj) && page.Objs[ms.Sel.iObj].Attr == paIDPhoto;
      // The pressed flag alone is not enough: with no button in Shift the step is dropped. ID
      // photos are not resized by their handles.
      if (!(Shift & (ssLeft | ssRight | ssMiddle)) || (ms.Mode == 2 && idPhoto)) return;

      std::string text, name;
      uint8_t action = DecideXfer(page, ms.Sel.iObj, ms.Sel.iPiP, dstObj, dstPiP, text);
      XferActionName(action, name);
      MsgEvent(etInfo, "Mouse Move " + std::to_string(ms.Sel.iObj) + "," + std::to_string(ms.Sel.iPiP) + " -> " +
                           std::to_string(dstObj) + "," + std::to_string(dstPiP) + " " + name + " " + text);
      // Set before the floating switches below can cancel the action, so MouseUp still runs its
      // transfer step when nothing floats during the drag.
      if (action != xaNone) PxXferState.Active = 1;
      if (!FloatingBmp && action == xaCreateXfer) action = xaNone;
      if (!FloatingPiP && (action == xaXferPush || action == xaXferPushD)) action = xaNone;
      if (action == xaCreateXfer) {
        const int32_t so = ms.Sel.iObj, sp = ms.Sel.iPiP;
        // The slot's picture becomes an image object of its own at the end of the page's list, and
        // the selection switches to it so that the same drag carries on with the new object.
        if (PiPToImageObj(page, PxXferState.Copy, so, sp)) {
          // The slot is emptied only if the drag began there.
          if (PxXferState.SrcObj == so && PxXferState.SrcPiP == sp && PiPIndexValid(page, so, sp))
            page.Objs[so].PiPs[sp].ImgID = -1;
          SetSelInfo(ms.Sel, srObj, plLockNone, PageObjCount(page) - 1, 0);
          FSelObj = ms.Sel.iObj;
          FSelPiP = 0;
          DocModified = true;
          QueueSoundCue(8);
        }
      } else if (action == xaXferPush || action == xaXferPushD) {
        MsgEvent(etInfo, action == xaXferPush ? "xaXferPush" : "xaXferPushD");
        // A destination without a slot index means the object's base slot.
        if (dstPiP == -1) dstPiP = 0;
        PxXferState.DstObj = dstObj;
        PxXferState.DstPiP = dstPiP;
        if (ObjIndexValid(page, dstObj) && page.Objs[dstObj].Include_Imgs) {
          // The picture is lifted out of its slot once. While Copy holds it, later passes over
          // other objects only change the destination.
          if (!PiPBmp(PxXferState.Copy) && PiPIndexValid(page, ms.Sel.iObj, ms.Sel.iPiP)) {
            TPxPiPRec& src = page.Objs[ms.Sel.iObj].PiPs[ms.Sel.iPiP];
            PxXferState.Copy = src;  // takes over the decoded picture
            // The record was copied with its bitmap and mask, so the source gives them up here;
            // otherwise two records would hold the same picture.
            src.ImgID = -1;
            src.Bmp = 0;
            src.Msk = 0;
            if (action == xaXferPushD) {
              const int32_t gone = ms.Sel.iObj;
              DeletePageObj(page, gone, 1);
              // Objects behind the deleted one move down by one: with gone = 2, destination 5
              // becomes 4. The source indices are cleared since that object no longer exists.
              if (dstObj > gone) --dstObj;
              PxXferState.SrcObj = PxXferState.SrcPiP = -1;
              PxXferState.DstObj = dstObj;
            }
          }
          // The selection moves to the slot under the pointer, which is where MouseUp puts the
          // picture down.
          SetSelInfo(ms.Sel, srPiP, page.Objs[dstObj].Lock, dstObj, dstPiP);
          FSelObj = dstObj;
          FSelPiP = dstPiP;
          DocModified = true;
        }
      } else if (action == xaSkip) {
        MsgEvent(etInfo, "Skip -- ");
        // Leaves before the move below, so the object stays where it is for this step.
        return;
      }
    }

    const int32_t iObj = ms.Sel.iObj, iPiP = ms.Sel.iPiP;
    if (ms.Mode == 1 && ObjIndexValid(page, iObj)) {
      TPxObjRec& obj = page.Objs[iObj];
      // plLockMRZ stops the object itself from moving; a picture inside one of its windows can
      // still be shifted.
      if (!(ms.Sel.Rgn == srObj && obj.Lock == plLockMRZ)) {
        const float z = PxView.Zoom > 0 ? PxView.Zoom / 100.0f : 1.0f;
        const uint8_t unit = PxView.PageDim.Unit;
        // Screen pixels are divided by the zoom and then converted at 75 pixels to the inch: at
        // zoom 200, a move of 150 pixels gives 75 and, on a page in inches, an offset of 1.
        const TFPoint off{ConvertUnit(unPix, unit, (p.X - ms.DownPt.X) / z, 75.0f),
                          ConvertUnit(unPix, unit, (p.Y - ms.DownPt.Y) / z, 75.0f)};
        // The start point advances with each step, so the offset is the distance since the last
        // step and not since the press.
        ms.DownPt = p;
        if (ms.Sel.Rgn == srObj) {
          MoveObjByPageOffset(page, iObj, off);
          obj.CtrlPt = AddFPoint(obj.CtrlPt, InUnit(off, obj.PtUnit));  // the knob stays with the object
          // Centre and hit point travel with the object; a later turn or scale would otherwise
          // work about the place where it used to be.
          ms.CentrePt = AddFPoint(ms.CentrePt, off);
          ms.HitPt = AddFPoint(ms.HitPt, off);
          ms.Anchor = p;
        } else if (ms.Sel.Rgn == srPiP) {
          ms.Anchor = p;
          // A lifted picture exists only in the transfer copy, so the copy moves and the slot
          // under the pointer is left untouched.
          if (PiPBmp(PxXferState.Copy)) {
            MovePiPImage(PxXferState.Copy, off);
          } else if (ObjPiPIndexValid(obj, iPiP)) {
            MovePiPImage(obj.PiPs[iPiP], InUnit(off, obj.PiPs[iPiP].PtUnit));
            if (SyncAct()) SyncOffset(page, iObj, iPiP, off);
          }
        }
        DocModified = true;
      }
    } else if (ms.Mode == 2 && ObjIndexValid(page, iObj) && IsHandle(ms.Sel.Rgn)) {
      TPxObjRec& obj = page.Objs[iObj];
      TFPoint doc{};
      DocPointAt(p, doc);
      // Handle and pointer must be in the same unit: that of slot 0 for picture kinds, that of the
      // object for the rest.
      doc = InUnit(doc, IsPictureKind(obj.Attr) ? obj.PiPs[0].PtUnit : obj.PtUnit);
      if (obj.Lock == plLockNone && CanResizeByHandle(ms.Sel.Rgn, doc, obj, 0.2f)) {
        if (IsPictureKind(obj.Attr)) {
          TPxPiPRec& pip = obj.PiPs[0];
          TFQuad img = pip.ImgQuad, win = pip.WinQuad;
          // An uncropped picture has identical window and picture quads. They are compared byte by
          // byte and then kept identical; a cropped window is resized on its own.
          const bool sameWin = std::memcmp(&img, &win, sizeof img) == 0;
          ResizePiPsByHandle(ms.Sel.Rgn, doc, img, obj);
          if (!sameWin) ResizeQuadByHandle(ms.Sel.Rgn, doc, win);
          pip.ImgQuad = img;
          pip.WinQuad = sameWin ? img : win;
        } else {
          TFPoly poly = obj.Poly;
          ResizePolyByHandle(ms.Sel.Rgn, doc, poly, obj.Angle);
          obj.Poly = poly;
        }
        DocModified = true;
      }
    } else if (ms.Mode == 4) {
      // Passing false makes the angle come from the line between the anchor and the pointer.
      RotateObjSnap(FSelObj, FSelPiP, ms, false, p, 0);
    }
  }
  Redraw(0);
}

// ---- release -----------------------------------------------------------------------------

void TObjViewer::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (HasEditOption(eoReadOnly)) return;
  if (SmartRender) SetSmoothLines(2);
  SetGestureBusy(false);
  SetTouchHandles(false);
  TPxMouseState& ms = PxMouseState;
  TPxPageRec& page = CurrentPage();
  ms.Pressed = 0;
  EndViewGesture();
  // With SyncAct on, the transfer is not completed here.
  if (!SyncAct() && PxXferState.Active) {
    TraceStoreDump();
    PxXferState.Active = 0;
    GetSelIndices(ms.Sel, FSelObj, FSelPiP);
    MsgEvent(etInfo, "Mouse Up : " + std::to_string(FSelObj) + "/" + std::to_string(FSelPiP));
    // A plain image object is not a container, so neither a swap nor a drop is carried out on it.
    if (ObjIndexValid(page, FSelObj) && page.Objs[FSelObj].Attr != paImgS) {
      TPxObjRec& sel = page.Objs[FSelObj];
      // Slot -1, the object as a whole, means slot 0 here.
      const int32_t k = std::clamp(FSelPiP, 0, ObjPiPMax(sel));
      const int32_t so = PxXferState.SrcObj, sp = PxXferState.SrcPiP;
      const std::string kind = GetAttrRec(sel.Attr).ShortName;
      // The swap has to run before the dragged picture is put down: it moves the target's present
      // picture into the source slot, which would otherwise be overwritten.
      if (XferImg == xiSwap) {
        if (so == FSelObj && sp != k && ObjPiPIndexValid(sel, sp) && PiPBmp(sel.PiPs[k])) {
          // Two slots of the same object trade places. The other case below works on slot 0 of two
          // polygon objects.
          TransferPiP(sel.PiPs[k], sel.PiPs[sp], 1);
          FitPiPImage(sel, sp);
          MsgEvent(etInfo, "******************** Swap Event Needed ******" + kind);
        } else if (so != FSelObj && ObjIndexValid(page, so) && IsPolyAttr(page.Objs[so].Attr) &&
                   IsPolyAttr(sel.Attr) && PiPBmp(sel.PiPs[0])) {
          MsgEvent(etInfo, "******************** Swap Event Needed ******" + kind);
          TransferPiP(sel.PiPs[0], page.Objs[so].PiPs[0], 1);
          FitPiPImage(page.Objs[so], 0);
        }
      }
      if (PiPBmp(PxXferState.Copy)) {
        TransferPiP(PxXferState.Copy, sel.PiPs[k], 1);
        // The picture still has the position it had while floating, so it is fitted to its new
        // slot.
        FitPiPImage(sel, k);
      }
    }
    PlaySoundCue(1);
    ms.Placed = 1;
    InxObj = FSelObj;
    InxPiP = FSelPiP;
  }
  NotifyImageList();
  // A resize shifts the object's middle, so knob and turning centre are set anew from its bounds.
  if (ms.Mode == 2) AnchorAtObject(ms.Sel.iObj);
  ms.LastMode = ms.Mode;
  ms.Mode = 0;
  Redraw(0);
  // One undo step for the whole drag, pushed after the last change of the release; a plain click
  // pushes none.
  if (ms.Dragging) PushUndo();
  ms.Dragging = 0;
}

void TObjViewer::ClickAt(TPoint pt) {
  // Goes through the full press and release, so selection and notifications behave as for a real
  // left click.
  MouseDown(mbLeft, ssLeft, pt.X, pt.Y);
  MouseUp(mbLeft, ssLeft, pt.X, pt.Y);
}

void TObjViewer::AnchorAtObject(int32_t iObj) {
  TPxPageRec& page = CurrentPage();
  if (!ObjIndexValid(page, iObj)) return;
  TPxObjRec& obj = page.Objs[iObj];
  const TFRect b = GetObjBounds(obj);
  // Bounds that are not finite numbers would spread into the anchor and every later step, so the
  // old anchor stays.
  if (!std::isfinite(b.Left) || !std::isfinite(b.Top) || !std::isfinite(b.Right) || !std::isfinite(b.Bottom)) return;
  const TFPoint centre{(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
  TFPoint view{};
  DocToViewPt(PxView, obj.PtUnit, centre, view, 75.0f, false);
  obj.CtrlPt = centre;
  TPxMouseState& ms = PxMouseState;
  // Anchor and DownPt take the view pixels, while CtrlPt, HitPt and CentrePt take the document
  // point.
  ms.Anchor = ms.DownPt = view;
  ms.HitPt = ms.CentrePt = centre;
  ms.Angle = ms.StartAngle = obj.Angle;
}

void TObjViewer::ClearSelection() {
  ResetMouseState(PxMouseState, false);
  // The selection lives in three places: the mouse state, the objects' Selected flags and InxObj
  // with InxPiP. They are cleared together.
  SetSelInfo(PxMouseState.Sel, srNone, plLockNone, -1, -1);
  DeselectAllObjs(CurrentPage());
  InxObj = InxPiP = -1;
  Redraw(0);
}

// ---- rotation ------------------------------------------------------------------------------

bool TObjViewer::RotateObjSnap(int32_t iObj, int32_t iPiP, TPxMouseState& state, bool useAngle, TFPoint pt,
                               float angle) {
  // Works out the target angle, snaps it and applies only the part not yet applied. The result is
  // false on each path, also after a turn, so it tells the caller nothing.
  if (state.Sel.Rgn != srRotaObj && state.Sel.Rgn != srRotaPiP) return false;
  TPxPageRec& page = CurrentPage();
  if (!ObjIndexValid(page, iObj)) return false;
  const float snap = float(std::max(1, SnapAngle));
  const float a = NormAngle(useAngle ? angle : FPointAngle(state.Anchor, pt));
  const float snapped = float(SnapToStep(a, snap));
  // Below one full snap step nothing happens: with a step of 15 and a current angle of 30, a
  // snapped 45 goes through.
  if (std::fabs(snapped - NormAngle(state.Angle)) < snap) return false;
  TPxObjRec& obj = page.Objs[iObj];
  // The turn is applied as a difference. With StartAngle 10, TurnedAngle 5 and a snapped 30, the
  // step is 15, and TurnedAngle then becomes 20.
  const float step = (snapped - state.StartAngle) - state.TurnedAngle;
  if (state.Sel.Rgn == srRotaObj) {
    // Leaves before the angle is stored, so a locked frame keeps both its state and its geometry.
    if (obj.Attr == paImgM && obj.Lock != plLockNone) return false;
    state.Angle = snapped;
    obj.Angle = snapped;
    RotateObjBy(obj, state.CentrePt, step);
  } else {
    if (!ObjPiPIndexValid(obj, iPiP)) return false;
    state.Angle = snapped;
    // Must come before the picture itself is turned, because RelCentre reads its corner as it
    // still lies.
    if (SyncAct()) SyncRotate(page, iObj, iPiP, RelCentre(page, iObj, iPiP), step);
    RotatePiPImage(obj.PiPs[iPiP], state.CentrePt, step);
  }
  state.TurnedAngle = snapped - state.StartAngle;
  SetRotateBusy(true);
  if (SnapAngle > 1) PlaySoundCue(6);
  DocModified = true;
  SetRotateBusy(false);
  return false;
}

// ---- keys ----------------------------------------------------------------------------------

void TObjViewer::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  const bool readOnly = HasEditOption(eoReadOnly);
  const bool ctrl = (Shift & ssCtrl) != 0;
  auto arrow = [&](const char* name, int dir) {
    if (readOnly) return;
    if (OnMsgEvent) OnMsgEvent(etKeyBoard, 0, std::string("KeyBoard ") + name);
    // Directions are 0 up, 1 down, 2 left and 3 right; Alt makes the step 10 instead of 1. Each
    // key press is an undo step of its own.
    Nudge(dir, (Shift & ssAlt) ? 10 : 1);
    PushUndo();
  };
  switch (Key) {
    case VK_LEFT: arrow("Left", 2); break;
    case VK_UP: arrow("Up", 0); break;
    case VK_RIGHT: arrow("Right", 3); break;
    case VK_DOWN: arrow("Down", 1); break;
    case VK_DELETE:
      if (!readOnly) DeleteSelection();
      break;
    case 'C':
      if (HasEditOption(eoCopy) && ObjIndexValid(CurrentPage(), PxMouseState.Sel.iObj)) {
        // Only the index is kept, not the object. Pasting duplicates whatever stands at that index
        // when V is pressed.
        CopiedObj = PxMouseState.Sel.iObj;
        if (OnMsgEvent)
          OnMsgEvent(etKeyBoard, 0, std::string("KeyDown : ") + (ctrl ? "Ctrl + C " : "C ") + std::to_string(CopiedObj));
      }
      break;
    case 'V':
      if (ctrl && !readOnly) {
        if (OnMsgEvent) OnMsgEvent(etKeyBoard, 0, "KeyDown : Ctrl + V " + std::to_string(CopiedObj));
        // DuplicateObj checks the index and the paste option, and pushes the undo step itself.
        DuplicateObj(CopiedObj);
        DebugMsg("Control + V");
        Redraw(0);
      }
      break;
    case 'Y':
      if (ctrl && !readOnly) Redo();
      break;
    case 'Z':
      if (ctrl && !readOnly) Undo();
      break;
    default: break;
  }
}

void TObjViewer::KeyUp(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyUp(Key, Shift);
  if (Key == 'C' && (Shift & ssCtrl) && HasEditOption(eoCopy) && ObjIndexValid(CurrentPage(), PxMouseState.Sel.iObj))
    CopiedObj = PxMouseState.Sel.iObj;
}

// ---- wheel ---------------------------------------------------------------------------------

// The platform hands over whole notches (multiples of 120); ScaleSelStep
// sends +1 or -1. The factor applies once per notch.
bool TObjViewer::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  if (WheelDelta == 0) return false;
  const TPoint pt = ScreenToClient(MousePos);
  const bool special = WheelDelta == 9999 || WheelDelta == -9999;
  // A delta of 240 is two notches. A delta of 1 divides to 0 and is raised to one notch.
  const int32_t notches = special ? 1 : std::max(1, std::abs(WheelDelta) / 120);
  if (Shift & ssLeft) {
    // With the left button held, the wheel zooms the view if the pointer is over an empty place. A
    // zoom gesture already running is left as it is, so its factor keeps growing.
    BeginViewGesture(pt, pt, 0);
    if (ViewGesture.Active && ViewGesture.Kind == 2) {
      // The factor builds up from the zoom at the start: two notches forward give 1.21, so a start
      // at 100 percent ends at 121.
      for (int32_t i = 0; i < notches; ++i) ViewGesture.Factor *= WheelDelta < 1 ? 0.9f : 1.1f;
      SetZoom(ViewGesture.StartZoom * ViewGesture.Factor);
    }
  }
  // Zooming the view is allowed in a read-only editor; scaling the selection below is not.
  if (HasEditOption(eoReadOnly)) return true;
  // One factor for all notches together: two notches back give 0.9 * 0.9 = 0.81, passed on as 81
  // percent. A delta of 9999 either way uses the finer 104 and 96 percent.
  float factor = std::pow(WheelDelta < 1 ? 0.9f : 1.1f, float(notches));
  if (WheelDelta == 9999) factor = 1.04f;
  else if (WheelDelta == -9999) factor = 0.96f;
  ScaleSelection(PxMouseState.Hit, factor * 100.0f);
  return true;
}

bool TObjViewer::BeginViewGesture(TPoint pt, TPoint pt2, int kind) {
  // A running zoom is not started again, which would lose its StartZoom and Factor.
  if (ViewGesture.Active && ViewGesture.Kind == 2) return false;
  const TPxPageRec& page = CurrentPage();
  auto emptyAt = [&](TPoint p, TPxHitInfo& hit) {
    HitTest({float(p.X), float(p.Y)}, PxView, page, hit, 0);
    const int32_t o = hit.Sel.iObj, k = hit.Sel.iPiP;
    if (!ObjIndexValid(page, o)) return true;
    if (PiPFillsPage(page, o) && k <= 0) return true;  // a full-page picture: no window hit
    const TPxObjRec& obj = page.Objs[o];
    // A frame window without a picture counts as empty, so the gesture acts on the view there.
    return obj.Attr == paImgM && k >= 1 && k <= ObjPiPMax(obj) && !PiPBmp(obj.PiPs[k]);
  };
  TPxHitInfo a{}, b{};
  bool empty = emptyAt(pt, a);
  if (!empty && kind == 0) {
    // Called for its hit only. Two fingers on different objects or slots mean the view, even if
    // neither place is empty.
    emptyAt(pt2, b);
    empty = a.Sel.iObj != b.Sel.iObj || a.Sel.iPiP != b.Sel.iPiP;
  }
  if (!empty) return false;
  SetZoomStyle(zsZoomPercent);
  ViewGesture.Active = 1;
  ViewGesture.Kind = kind == 0 ? 2 : 3;
  ViewGesture.StartPt = ViewGesture.CurPt = {float(pt.X), float(pt.Y)};
  // The document point under the fingers at the start is kept as the fixed point of the gesture.
  DocPointAt(ViewGesture.StartPt, ViewGesture.DocPt);
  ViewGesture.StartZoom = PxView.Zoom;
  ViewGesture.Factor = 1;
  ViewGesture.StartVis = PxView.VisRect;
  // Drops any selection drag in progress, so that the following moves do not edit an object along
  // with the view.
  ResetMouseState(PxMouseState, false);
  return true;
}

void TObjViewer::EndViewGesture() {
  ViewGesture.Active = 0;
  ViewGesture.Kind = 0;
}

// ---- touch gestures ------------------------------------------------------------------------

void TObjViewer::TouchZoom(int state, TPoint pt, TPoint first, TPoint second, float value) {
  TPxMouseState& ms = PxMouseState;
  // States run 1 begin, 2 change, 3 end.
  if (state == 1) {
    FGesture.Count = 0;
    FGesture.Multiplier = value;
    BeginViewGesture(first, second, 0);
    if (SmartRender) SetSmoothLines(3);
  } else if (state == 2) {
    ++FGesture.Count;
    // Messages 1, 6, 11 and so on are dropped to lighten the load. A value of 0 is refused because
    // it is divided by below.
    if (FGesture.Count % 5 == 1 || value == 0) return;
    if (ViewGesture.Active && ViewGesture.Kind == 2) {
      const float zoom = value * ViewGesture.StartZoom;
      // The value counts from the start of the gesture, so it multiplies StartZoom. The view is
      // only set again when the rounded percentage changes.
      if (FastRound(zoom) != FastRound(PxView.Zoom)) SetZoom(zoom);
      return;
    }
    if (HasEditOption(eoReadOnly)) return;
    // The gesture's point also drives an ordinary move, so the object can be dragged while it is
    // being scaled.
    MouseMove(ssLeft, pt.X, pt.Y);
    const float factor = FGesture.Multiplier * value;
    // Keeps the inverse of the value just applied, so the next factor is the change since then:
    // 1.2 followed by 1.5 scales by 1.25. Dropped messages leave it alone, so their part is made
    // up later.
    FGesture.Multiplier = 1.0f / value;
    TPxPageRec& page = CurrentPage();
    const TPxSelInfo sel = ms.Sel;
    const TFPoint pct{factor * 100.0f, factor * 100.0f};
    if ((sel.Rgn == srObj || sel.Rgn == srRotaObj) && ObjIndexValid(page, sel.iObj)) {
      TPxObjRec& obj = page.Objs[sel.iObj];
      if (obj.Lock != plLockMRZ && obj.Lock != plLockRZ) {
        ScaleObjAt(obj, ms.HitPt, pct);
        // The font height is not part of the outline and has to be scaled with it.
        if (obj.Attr == paText) obj.TextInfo.FontHeight *= factor;
      }
    } else if ((sel.Rgn == srPiP || sel.Rgn == srRotaPiP) && PiPIndexValid(page, sel.iObj, sel.iPiP)) {
      TPxObjRec& obj = page.Objs[sel.iObj];
      // Taken before the scaling, which moves the picture's corner.
      const TFPoint rel = RelCentre(page, sel.iObj, sel.iPiP);
      ScalePiPImage(obj.PiPs[sel.iPiP], obj.CtrlPt, pct);
      if (SyncAct()) SyncScale(page, sel.iObj, sel.iPiP, rel, pct);
    }
    Redraw(0);
    DocModified = true;
  } else if (state == 3) {
    if (SmartRender) SetSmoothLines(2);
    // Ending as a mouse release completes a pending transfer and pushes undo after a drag.
    MouseUp(mbLeft, ssLeft, pt.X, pt.Y);
    // Repeated here because MouseUp returns early in a read-only editor, before it clears these
    // flags.
    SetGestureBusy(false);
    SetTouchHandles(false);
  }
}

void TObjViewer::TouchRotate(int state, TPoint pt, float angle) {
  TPxMouseState& ms = PxMouseState;
  TPxPageRec& page = CurrentPage();
  if (state == 1) {
    FGesture.Count = 0;
    // Zero means that no turn is running. It stays zero in a read-only editor or when the fingers
    // miss an object, and the later messages are then ignored.
    FGesture.SavedSnap = 0;
    if (HasEditOption(eoReadOnly)) return;
    TPxHitInfo hit{};
    const TFPoint p{float(pt.X), float(pt.Y)};
    HitTest(p, PxView, page, hit, 0);
    if (!ObjIndexValid(page, hit.Sel.iObj)) return;
    ms.Pressed = 1;
    ms.DownPt = ms.Anchor = p;
    ms.HitPt = ms.CentrePt = hit.DocPt;
    ms.Angle = ms.StartAngle = page.Objs[hit.Sel.iObj].Angle;
    ms.TurnedAngle = 0;
    ms.Sel = hit.Sel;
    // RotateObjSnap accepts only the two turning regions, so the hit region is changed to its
    // turning counterpart.
    if (ms.Sel.Rgn == srObj) ms.Sel.Rgn = srRotaObj;
    else if (ms.Sel.Rgn == srPiP) ms.Sel.Rgn = srRotaPiP;
    GetSelIndices(ms.Sel, FSelObj, FSelPiP);
    FGesture.SavedSnap = float(SnapAngle);
    // Fingers turn in single-degree steps; the user's step comes back when the gesture ends.
    SnapAngle = 1;
    if (SmartRender) SetSmoothLines(3);
  } else if (state == 2) {
    if (FGesture.SavedSnap == 0) return;
    ++FGesture.Count;
    // Only odd-numbered messages are applied.
    if (FGesture.Count % 2 == 0) return;
    // The gesture's angle counts the other way round: from a start of 90, a gesture angle of 20
    // gives 70.
    RotateObjSnap(ms.Sel.iObj, ms.Sel.iPiP, ms, true, {float(pt.X), float(pt.Y)}, ms.StartAngle - angle);
    Redraw(0);
    DocModified = true;
  } else if (state == 3) {
    if (FGesture.SavedSnap != 0) SnapAngle = FastRound(FGesture.SavedSnap);
    FGesture.SavedSnap = 0;
    if (SmartRender) SetSmoothLines(2);
    ms.Pressed = 0;
    SetGestureBusy(false);
    SetTouchHandles(false);
  }
}

void TObjViewer::TwoFingerTap(TPoint /*pt*/) {
  // Reports the present selection; the tapped point is not hit-tested.
  NotifySelect(CurrentPage(), PxMouseState.Sel.iObj, PxMouseState.Sel.iPiP);
  SetGestureBusy(false);
  SetTouchHandles(false);
}

void TObjViewer::PressAndTap(TPoint pt) {
  // Stands in for a right click, so it can open the same menu.
  MouseDown(mbRight, ssRight, pt.X, pt.Y);
  SetGestureBusy(false);
  SetTouchHandles(false);
}

// Touch contacts go through the recogniser into the gesture entry points.
void TObjViewer::TouchInput(const TTouchMessage& Message) {
  if (!FRecognizer) {
    FRecognizer = std::make_unique<TGestureRecognizer>();
    // The recogniser is created at the first contact and belongs to the viewer, which its callback
    // refers to.
    FRecognizer->OnGesture = [this](const TGestureInfo& info) { GestureMessage(info); };
  }
  FRecognizer->Feed(Message);
}

void TObjViewer::GestureMessage(const TGestureInfo& info) {
  TGestureRec g;
  DecodeGestureMsg(info, g);
  const TPoint pt = ScreenToClient(g.Location);
  const TPoint first = ScreenToClient(g.First), second = ScreenToClient(g.Second);
  switch (g.Kind) {
    case GID_ZOOM: TouchZoom(g.State, pt, first, second, g.Value); break;
    case GID_ROTATE: TouchRotate(g.State, pt, g.Value); break;
    case GID_TWOFINGERTAP:
      // The taps act at state 3 alone, so one tap acts once.
      if (g.State == 3) TwoFingerTap(pt);
      break;
    case GID_PRESSANDTAP:
      if (g.State == 3) PressAndTap(pt);
      break;
    default: break;
  }
}

// ---- cursors -------------------------------------------------------------------------------

bool TObjViewer::HitPropBtn(TFPoint anchor, TFPoint pt) const {
  const auto& pic = PxViewerPictures.Prop;
  if (!pic) return false;
  const float w = float(pic->Width()), h = float(pic->Height());
  // The button hangs below the anchor, centred on it: at 20 by 20 pixels with the anchor at
  // (100,100) it covers X 90 to 110 and Y 110 to 130. Draw and test must use the same place.
  return pt.X >= anchor.X - w / 2 && pt.X <= anchor.X + w / 2 && pt.Y >= anchor.Y + h / 2 &&
         pt.Y <= anchor.Y + 3 * h / 2;
}

float TObjViewer::NormAngle360(float angle) { return NormAngle(angle); }

uint8_t TObjViewer::ResizeCursorFor(TSelRgn rgn, float angle) const {
  float add = 0;
  switch (rgn) {
    case srObj_Pt0: add = 40; break;
    case srObj_Pt1: add = 140; break;
    case srObj_Pt2: add = 220; break;
    case srObj_Pt3: add = 320; break;
    case srObj_Pt01: add = 90; break;
    case srObj_Pt12: add = 180; break;
    case srObj_Pt23: add = 270; break;
    case srObj_Pt30: add = 360; break;
    default: break;
  }
  // The handle's direction is added to the object's angle, so cursors follow a turned object: at
  // 30 degrees, handle srObj_Pt12 gives 210. The sum can pass 360.
  return ResizeCursorForAngle(NormAngle360(angle) + add);
}

void TObjViewer::UpdateHoverCursor(bool pressed, const TPxSelInfo& sel) {
  // During a press the default is not set first, so the cursor of the running drag does not
  // flicker.
  if (!pressed) SetCursor(crDefault);
  const TPxPageRec& page = CurrentPage();
  const bool valid = ObjIndexValid(page, sel.iObj);
  const bool text = valid && page.Objs[sel.iObj].Attr == paText;
  const bool locked = sel.Lock != plLockNone;
  uint8_t no = 101;
  switch (sel.Rgn) {
    case srRuler: no = 109; break;
    case srObj:
      if (sel.NearLine) no = 131;
      else if (locked) no = text ? 119 : 130;
      else no = text ? 120 : 131;
      break;
    case srObj_Pt0: case srObj_Pt1: case srObj_Pt2: case srObj_Pt3:
    case srObj_Pt01: case srObj_Pt12: case srObj_Pt23: case srObj_Pt30:
      // The validity test comes first because the angle is read through the index.
      no = locked || !valid ? 101 : ResizeCursorFor(sel.Rgn, page.Objs[sel.iObj].Angle);
      break;
    case srPiP: no = 127; break;
    case srRotaObj: no = locked ? (text ? 119 : 130) : 129; break;
    case srRotaPiP: no = 129; break;
    case srDocInfo: no = 106; break;
    case srProperty: no = 128; break;
    default: no = 101; break;
  }
  SetViewerCursorNo(this, no);
}

// ---- drag and drop -------------------------------------------------------------------------

void TObjViewer::DragOver(TComponent* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  // A handler replaces the inherited behaviour entirely, including what Accept becomes.
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
  else TCustomControl::DragOver(Source, X, Y, State, Accept);
}

void TObjViewer::DragDrop(TComponent* Source, int32_t X, int32_t Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
  else TCustomControl::DragDrop(Source, X, Y);
}
