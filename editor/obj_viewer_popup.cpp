// The right-click menu of the page editor and the object commands behind
// it; each command works on the mouse state's selection of the current page.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "document/doc_switches.h"
#include "editor/obj_viewer.h"
#include "foundation/geometry.h"
#include "foundation/language_texts.h"
#include "imaging/bitmap32.h"
#include "platform/application.h"
#include "platform/menus.h"

using namespace VCL_ObjViewer;

namespace {

// The page number is clamped, so a CurPage of -1 gives page 0 and one past the end gives the last
// page. PxDoc itself must exist before this is called.
TPxPageRec& CurrentPage() { return PxDoc->Pages[std::clamp(PxDoc->CurPage, 0, PxMaxPages - 1)]; }

// Tests array bounds only: a slot that passes may still be empty or belong to an unused object.
// PxMaxPiPIndex is the last index, not a count, hence the <= on that side.
bool SlotInRange(int32_t iObj, int32_t iPiP) {
  return iObj >= 0 && iObj < PxMaxObjs && iPiP >= 0 && iPiP <= PxMaxPiPIndex;
}

// The busy cursor while a picture is decoded again.
class TBusyCursor {
public:
  // The old cursor is read in the initialiser list, before the body replaces it. Pending messages
  // are then handled once, ahead of the decoding, which blocks this thread.
  explicit TBusyCursor(TControl* c) : FControl(c), FSaved(c->Cursor()) {
    FControl->SetCursor(crHourGlass);
    Application.ProcessMessages();
  }
  // Restoring in the destructor covers every way out of a command, including the path where
  // decoding fails.
  ~TBusyCursor() { FControl->SetCursor(FSaved); }

private:
  TControl* FControl;
  TCursor FSaved;
};

// One decimal, padded to at least four characters: 3.14159 becomes " 3.1" and 12.5 becomes "12.5".
// snprintf cuts a very large value short at the buffer's end instead of writing past it.
std::string Num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%4.1f", double(v));
  return buf;
}

}  // namespace

// ---- the menu -------------------------------------------------------------------------

// Called by the constructor.
void TObjViewer::CreatePopupMenu() {
  PopupMenu = new TPopupMenu(this, this);
  // Binds a menu entry to a parameterless member function. The lambda holds the object pointer and
  // the member pointer by value, so it stays usable after this method returns, for as long as the
  // viewer lives.
  auto add = [this](const char* name, const char* caption, void (TObjViewer::*cmd)()) {
    return PopupMenu->Add(name, caption, [this, cmd](TComponent*) { (this->*cmd)(); });
  };
  add("PM_Delete", "Delete", &TObjViewer::DeleteSelection);
  add("PM_Retouch", "Retouch", &TObjViewer::ToggleAutoRetouch);
  // Hidden from the start, and SetPopupItems does not list it, so choosing the entries for a
  // selection leaves it hidden.
  add("PM_Edit", "Edit", &TObjViewer::EditPicture)->Visible = false;
  add("PM_FitFrame", "Fit in Frame", &TObjViewer::FitSelInFrame);
  add("PM_FitPage", "Fit in Page", &TObjViewer::FitSelInPage);
  add("PM_BringFront", "Bring to Front", &TObjViewer::BringSelToFront);
  add("PM_SendBack", "Send to Back", &TObjViewer::SendSelToBack);
  add("PM_CopyObject", "Copy Object", &TObjViewer::CopySelObject);
  PopupMenu->Add("PM_Separator", "-", nullptr);
  add("PM_ActAs", "Act as", &TObjViewer::ToggleActAs);
  add("PM_Property", "Property", &TObjViewer::SelProperty);
  // Created with the others but not one of the menu's entries.
  FPngEditorItem = new TMenuItem(this);
  FPngEditorItem->SetName("PM_PngEditor");
  FPngEditorItem->Caption = "Png Editor";
  FPngEditorItem->OnClick = [this](TComponent*) { OpenPngEditor(); };
}

// The Png Editor item has to be matched by name here because it was not added to PopupMenu and a
// search of the menu would not reach it. Before CreatePopupMenu has run, the other names give
// null.
TMenuItem* TObjViewer::PopupItem(const std::string& name) const {
  if (name == "PM_PngEditor") return FPngEditorItem;
  return PopupMenu ? PopupMenu->Item(name) : nullptr;
}

// Sets the visibility of the entries one by one; a name that is not found is skipped. The
// separator follows actAs, since it stands directly above that entry, and Property is shown for
// every selection.
void TObjViewer::SetPopupItems(bool del, bool retouch, bool fitFrame, bool fitPage, bool bringFront, bool sendBack,
                               bool copyObject, bool pngEditor, bool actAs) {
  auto show = [this](const char* name, bool on) {
    if (TMenuItem* it = PopupItem(name)) it->Visible = on;
  };
  show("PM_Delete", del);
  show("PM_Retouch", retouch);
  show("PM_FitFrame", fitFrame);
  show("PM_FitPage", fitPage);
  show("PM_BringFront", bringFront);
  show("PM_SendBack", sendBack);
  show("PM_CopyObject", copyObject);
  show("PM_PngEditor", pngEditor);
  show("PM_ActAs", actAs);
  show("PM_Separator", actAs);
  show("PM_Property", true);
  // The caption depends on the object in PxMouseState.Sel, not on an argument, so the mouse state
  // must already hold the selection the menu is opened for.
  const int32_t iObj = PxMouseState.Sel.iObj;
  if (actAs && iObj >= 0 && iObj < PxMaxObjs) {
    // The caption goes with the object's present kind, which ToggleActAs switches between paImgS
    // and paImgC. Other kinds leave the caption as it was.
    const TPxAttr attr = CurrentPage().Objs[iObj].Attr;
    if (attr == paImgS) PopupItem("PM_ActAs")->Caption = LangTextUtf8(81);
    else if (attr == paImgC) PopupItem("PM_ActAs")->Caption = LangTextUtf8(80);
  }
}

// Turns a selection into the nine flags of the other overload, in its parameter order. For a
// paImgM object that means Delete, Fit in Page, both order commands and the Png Editor item, with
// Property added by the overload. An invalid object or another region leaves Property alone.
void TObjViewer::SetPopupItems(const TPxSelInfo& sel) {
  const TPxPageRec& page = CurrentPage();
  if (sel.Rgn == srObj && ObjIndexValid(page, sel.iObj)) {
    const TPxAttr attr = page.Objs[sel.iObj].Attr;
    if (attr == paImgS || attr == paImgC) SetPopupItems(true, true, false, true, true, true, false, false, true);
    else if (attr == paImgM) SetPopupItems(true, false, false, true, true, true, false, true, false);
    else SetPopupItems(true, false, false, false, true, true, true, false, false);
  } else if (sel.Rgn == srPiP) {
    SetPopupItems(true, true, true, false, false, false, false, false, false);
  } else {
    SetPopupItems(false, false, false, false, false, false, false, false, false);
  }
}

// Takes an explicit page, which need not be the current one. The caption follows the slot's stored
// AutoRetouch; a value above 1 changes nothing. The menu must have been created, as the item is
// used without a null test.
void TObjViewer::SetRetouchCaption(int32_t page, int32_t iObj, int32_t iPiP) {
  if (page < 0 || page >= PxMaxPages || !SlotInRange(iObj, iPiP)) return;
  const uint8_t auto_ = PxDoc->Pages[page].Objs[iObj].PiPs[iPiP].Efts.AutoRetouch;
  if (auto_ == 0) PopupItem("PM_Retouch")->Caption = LangTextUtf8(121);
  else if (auto_ == 1) PopupItem("PM_Retouch")->Caption = LangTextUtf8(122);
}

void TObjViewer::ShowPopup(TPoint viewPt) {
  // The handler runs before the menu opens, so entries it shows or hides already count for this
  // popup.
  if (OnPopUp) OnPopUp(this);
  PopupMenu->Popup(ClientToScreen(viewPt));
}

// ---- the commands -----------------------------------------------------------------------

void TObjViewer::DeleteSelection() {
  TPxPageRec& page = CurrentPage();
  // A copy, because ResetMouseState below changes the mouse state while the indices are still
  // needed for OnDelete.
  const TPxSelInfo sel = PxMouseState.Sel;
  const int32_t iObj = sel.iObj;
  // A selection without a slot (-1) is treated as slot 0.
  const int32_t iPiP = std::max(0, sel.iPiP);
  const bool valid = ObjIndexValid(page, iObj);
  // Read before the deletion, since afterwards the same index may hold another object or none.
  // OnDelete gets this earlier kind.
  const TPxAttr kind = valid ? page.Objs[iObj].Attr : paNone;
  if (valid && sel.Rgn == srObj && page.Objs[iObj].Lock == plLockFix) {
    // The refusal sounds even with the sound effects off.
    if (SoundOutput) SoundOutput("SND_u8_22K_SPRING");
    return;
  }
  if (sel.Rgn == srObj || (sel.Rgn >= srObj_Pt0 && sel.Rgn <= srObj_Pt30) || sel.Rgn == srRotaObj) {
    if (!valid) return;
    // An object whose picture fills the page counts as background and stays while ProtectBKGnd is
    // on.
    if (PiPFillsPage(page, iObj) && ProtectBKGnd) return;
    DeletePageObj(page, iObj, 0);
  } else if (sel.Rgn == srPiP) {
    if (!valid || !ObjPiPIndexValid(page.Objs[iObj], iPiP)) return;
    if (SyncAct()) SyncClear(page, iObj, iPiP);
    if (page.Objs[iObj].PiPs[iPiP].ImgID == -1) return;
    ClearPiP(page, iObj, iPiP, 0);
  }
  PlaySoundCue(9);
  ResetMouseState(PxMouseState, false);
  Redraw(0);
  PushUndo();
  NotifyImageList();
  if (OnDelete) OnDelete(iObj, iPiP, kind);
}

void TObjViewer::ToggleAutoRetouch() {
  const int32_t iObj = PxMouseState.Sel.iObj, iPiP = PxMouseState.Sel.iPiP;
  if (!SlotInRange(iObj, iPiP)) return;
  TBusyCursor busy(this);
  TPxPiPRec& pip = CurrentPage().Objs[iObj].PiPs[iPiP];
  // The switch is tried on a copy: 0 becomes 1 and 1 becomes 0, while a higher value is kept. The
  // slot's own setting is written only once the picture has been decoded with it, so after a
  // failure setting and picture still agree.
  TPxEfts efts = pip.Efts;
  if (efts.AutoRetouch <= 1) efts.AutoRetouch = uint8_t(1 - efts.AutoRetouch);
  if (DecodeSlotPicture(pip, efts)) {
    pip.Efts.AutoRetouch = efts.AutoRetouch;
    DocModified = true;  // the document changed (no undo step)
    Redraw(0);
  }
}

void TObjViewer::EditPicture() {
  const int32_t iObj = PxMouseState.Sel.iObj, iPiP = PxMouseState.Sel.iPiP;
  if (!SlotInRange(iObj, iPiP)) return;
  TBusyCursor busy(this);
  TPxPiPRec& pip = CurrentPage().Objs[iObj].PiPs[iPiP];
  TPxEfts efts = pip.Efts;
  if (efts.AutoRetouch <= 1) efts.AutoRetouch = uint8_t(1 - efts.AutoRetouch);
  if (DecodeSlotPicture(pip, efts) && OnEdit) {
    Redraw(0);
    // Lets the redraw be processed before the handler takes over, which may hold control for a
    // while.
    Application.ProcessMessages();
    OnEdit(pip.ImgID, PiPBmp(pip), PiPMsk(pip));
  }
}

void TObjViewer::FitSelInFrame() {
  TPxPageRec& page = CurrentPage();
  // GetSelIndices fills these in; -1 is the starting value that the index tests below reject.
  int32_t iObj = -1, iPiP = -1;
  GetSelIndices(PxMouseState.Sel, iObj, iPiP);
  if (!ObjIndexValid(page, iObj) || !ObjPiPIndexValid(page.Objs[iObj], iPiP)) return;
  FitPiPImage(page.Objs[iObj], iPiP);
  PlaySoundCue(1);
  Redraw(0);
}

void TObjViewer::FitSelInPage() {
  TPxPageRec& page = CurrentPage();
  const int32_t iObj = PxMouseState.Sel.iObj;
  if (!ObjIndexValid(page, iObj)) return;
  TPxObjRec& obj = page.Objs[iObj];
  const float W = page.Dim.Width, H = page.Dim.Height;
  if (obj.Attr == paImgS) {
    // The picture reaches 0.02 past the page on all four sides. A page of 8 by 10 gives corners
    // from (-0.02, -0.02) to (8.02, 10.02).
    obj.PiPs[0].ImgQuad = TFQuad{{{-0.02f, -0.02f}, {W + 0.02f, -0.02f}, {W + 0.02f, H + 0.02f}, {-0.02f, H + 0.02f}}};
  } else if (obj.Attr == paImgM) {
    TFQuad q = obj.PiPs[0].ImgQuad;
    // Turning back by the angle of the top edge lays that edge level, so the differing width and
    // height factors below stretch along the picture's own sides instead of skewing it. The quad
    // is read again because the turn moved its corners.
    RotateObjBy(obj, {0, 0}, -FPointAngle(q.P[0], q.P[1]));
    q = obj.PiPs[0].ImgQuad;
    const float w = FPointDistance(q.P[0], q.P[1]), h = FPointDistance(q.P[1], q.P[2]);
    if (w <= 0 || h <= 0) return;
    // Percentages of the present size: a picture 4 wide on a page 10 wide gets 250. The test above
    // keeps a zero side from being a divisor.
    const TFPoint pct{W / w * 100.0f, H / h * 100.0f};
    for (int32_t k = 0; k <= ObjPiPMax(obj); ++k) ScalePiPQuads(obj.PiPs[k], {0, 0}, pct);
    // Taken once, before the loop, because the first pass moves slot 0 itself. Using the same
    // corner for every slot keeps pictures and windows in place relative to each other.
    const TFPoint tl = obj.PiPs[0].ImgQuad.P[0];
    for (int32_t k = 0; k <= ObjPiPMax(obj); ++k) {
      TFQuad img = obj.PiPs[k].ImgQuad, win = obj.PiPs[k].WinQuad;
      OffsetFQuad(img, tl, true);
      OffsetFQuad(win, tl, true);
      obj.PiPs[k].ImgQuad = img;
      obj.PiPs[k].WinQuad = win;
    }
  } else {
    return;
  }
  // Both branches leave the picture upright, so the stored angle has to match.
  obj.Angle = 0;
  PlaySoundCue(1);
  Redraw(0);
}

void TObjViewer::BringSelToFront() {
  // The second argument picks the end of the stacking order: 0 is the front and 1, used by
  // SendSelToBack, the back.
  ChangeZOrder(PxMouseState.Sel.iObj, 0);
  Redraw(0);
}

void TObjViewer::SendSelToBack() {
  ChangeZOrder(PxMouseState.Sel.iObj, 1);
  Redraw(0);
}

void TObjViewer::CopySelObject() {
  DuplicateObj(PxMouseState.Sel.iObj);
  Redraw(0);
}

void TObjViewer::ToggleActAs() {
  const int32_t iObj = PxMouseState.Sel.iObj;
  if (iObj < 0 || iObj >= PxMaxObjs) return;
  TPxObjRec& obj = CurrentPage().Objs[iObj];
  // Only the kind changes; the pictures and quads of the object stay as they are. Any other kind
  // returns before the document is marked as modified.
  if (obj.Attr == paImgS) obj.Attr = paImgC;
  else if (obj.Attr == paImgC) obj.Attr = paImgS;
  else return;
  DocModified = true;  // the document changed (no undo step)
}

void TObjViewer::SelProperty() { NotifySelect(CurrentPage(), PxMouseState.Sel.iObj, PxMouseState.Sel.iPiP); }

void TObjViewer::OpenPngEditor() {
  // Without a handler nothing happens, not even a redraw. With one, the redraw comes after it
  // returns, so that its changes are shown.
  if (!OnPngEditor) return;
  OnPngEditor(PxMouseState.Sel.iObj);
  Redraw(0);
}

void TObjViewer::TraceViewGeometry() {
  const TPxView& v = PxView;
  DebugTrace("DimWin:" + Num(v.ViewWidth) + "x" + Num(v.ViewHeight));
  DebugTrace("DimDoc:" + Num(v.PageDim.Width) + "x" + Num(v.PageDim.Height));
  DebugTrace("DocRgnInWin:" + Num(v.PageRect.Left) + "," + Num(v.PageRect.Top) + " " + Num(v.PageRect.Right) + "," +
             Num(v.PageRect.Bottom));
  DebugTrace("RdrRgnInDoc:" + Num(v.VisRect.Left) + "," + Num(v.VisRect.Top) + " " + Num(v.VisRect.Right) + "," +
             Num(v.VisRect.Bottom));
}
