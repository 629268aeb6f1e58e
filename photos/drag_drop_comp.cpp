/*
 * Carries a picture under the pointer from press to release and reports what lies beneath it.
 * StartDrag fills the component's Info and hands its address to the drag window, so both work on
 * one shared record. ShowDrag places the window and hooks the mouse; TrackMove then shifts it and
 * asks OnDragOver about the control found, and TrackUp ends the tracking before it calls OnDrop.
 * The window's events pass through the component to its own handlers.
 */
#include "photos/drag_drop_comp.h"

#include "platform/application.h"
#include "platform/drag.h"

namespace {

constexpr TColor DragTransparentColor = 0x800080;
constexpr uint8_t AlphaOver = 200, AlphaAway = 80;

bool HoldsButton(TShiftState s) { return (s & (ssLeft | ssRight | ssMiddle)) != 0; }

// Where a control's bounds lie, in the coordinates LocalPoint is given in.
TRect BoundsOf(const TControl* c) {
  // A form without a parent is measured from its client origin on screen, so a client origin at
  // (300, 200) and a size of 400 x 100 give (300, 200, 700, 300).
  if (!c->Parent() && dynamic_cast<const TForm*>(c)) {
    const TPoint o = c->ClientToScreen(TPoint{0, 0});
    return TRect{o.X, o.Y, o.X + c->Width(), o.Y + c->Height()};
  }
  return c->BoundsRect();
}

bool InsideInclusive(const TRect& r, TPoint p) {
  return p.X >= r.Left && p.X <= r.Right && p.Y >= r.Top && p.Y <= r.Bottom;
}

}  // namespace

// ---------------------------------------------------------------- TDragForm

TDragForm::TDragForm(TComponent* AOwner) : TForm(AOwner), FBitmap(12, 12, pf32bit) {
  SetName("DragForm");
  SetCaption("DragForm");
  SetBorderStyle(bsSingle);
  SetFormStyle(fsStayOnTop);
  SetInputTransparent(true);
  SetAlphaBlend(true);
  SetAlphaBlendValue(AlphaOver);
}

TDragForm::~TDragForm() {
  BeginDestroy();
  Unhook();
  // Only a drag cut short still has its cursor set; TrackUp has already restored it otherwise.
  // FInfo is read here, so the record must outlive the window.
  if (FInfo && FInfo->Tracking) Screen.SetCursor(crDefault);
}

void TDragForm::Unhook() {
  if (FHook) UnhookMouse(FHook);
  FHook = 0;
}

void TDragForm::ShowDrag(pDragDrop_Info Info, const TBitmap32& Picture) {
  FInfo = Info;
  FBitmap = Picture;
  SetBorderStyle(bsNoneBorder);
  SetBounds(Info->Pos.X, Info->Pos.Y, FBitmap.Width(), FBitmap.Height());
  SetAlphaBlendValue(AlphaOver);
  Show();
  Repaint();
  // A drag started while another is running would otherwise leave the earlier hook in place with
  // its handle lost.
  Unhook();
  FHook = SetMouseHook([this](const TMouseHookEvent& e) {
    if (!FInfo || !FInfo->Tracking) return false;
    if (e.Msg == mhMouseMove) {
      TrackMove(e.Screen, e.Shift);
      return true;
    }
    if (e.Msg == mhButtonUp) {
      TrackUp(e.Screen);
      return true;
    }
    return false;
  });
  // The button is already down in the source control: tracking starts here.
  TrackDown(Screen.CursorPos());
}

void TDragForm::TrackDown(TPoint Cursor) {
  if (!FInfo) return;
  FInfo->Tracking = true;
  FInfo->Press = Cursor;
  Screen.SetCursor(crDrag);
  if (OnDebug) OnDebug("MouseDown");
}

void TDragForm::TrackMove(TPoint Cursor, TShiftState Shift) {
  if (!FInfo || !FInfo->Tracking) return;
  if (!HoldsButton(Shift)) {
    TrackUp(Cursor);
    return;
  }
  // Measured from the start, not from the last position, so no error builds up. With Start (90,
  // 190) and Press (100, 200), a cursor at (130, 210) gives (120, 200).
  FInfo->Pos = TPoint{FInfo->Start.X + Cursor.X - FInfo->Press.X, FInfo->Start.Y + Cursor.Y - FInfo->Press.Y};
  SetBounds(FInfo->Pos.X, FInfo->Pos.Y, Width(), Height());
  TControl* target = FindDropTarget(Cursor, this);
  if (!target) {
    SetAlphaBlendValue(AlphaAway);
    Screen.SetCursor(crDefault);
    return;
  }
  const TPoint origin = target->ClientToScreen(TPoint{0, 0});
  bool accept = true;
  if (OnDragOver) OnDragOver(FInfo, target, TPoint{Cursor.X - origin.X, Cursor.Y - origin.Y}, accept);
  // The handler may have ended the drag; going on would set the drag cursor again after TrackUp
  // had restored it.
  if (!FInfo || !FInfo->Tracking) return;
  SetAlphaBlendValue(accept ? AlphaOver : AlphaAway);
  Screen.SetCursor(accept ? crDrag : crDefault);
}

void TDragForm::TrackUp(TPoint Cursor) {
  if (!FInfo || !FInfo->Tracking) return;
  // Cleared first, so a further TrackUp or TrackMove during the steps below returns at once.
  FInfo->Tracking = false;
  FInfo->Active = false;
  Unhook();
  Hide();
  Screen.SetCursor(crDefault);
  TControl* target = FindDropTarget(Cursor, this);
  TPoint xy{0, 0};
  if (target) {
    const TPoint origin = target->ClientToScreen(TPoint{0, 0});
    xy = TPoint{Cursor.X - origin.X, Cursor.Y - origin.Y};
  }
  // Reported whatever the last OnDragOver answered: the handler decides.
  if (OnDrop) OnDrop(FInfo, target, xy);
}

void TDragForm::Paint() {
  Canvas().Draw(0, 0, FBitmap.View());
}

// ---------------------------------------------------------------- TDragDrop_Comp

TDragDrop_Comp::TDragDrop_Comp(TComponent* AOwner) : TComponent(AOwner) {
  Info.Active = false;
  Info.Form = new TDragForm(nullptr);
  Info.Form->SetTransparentColor(true);
  Info.Form->SetTransparentColorValue(DragTransparentColor);
  // The forwarders look up the component's handler at each call, so it may be assigned or replaced
  // after construction.
  Info.Form->OnDebug = [this](const std::string& msg) {
    if (OnDebug) OnDebug(msg);
  };
  Info.Form->OnDragOver = [this](pDragDrop_Info p, TControl* target, TPoint xy, bool& accept) {
    if (OnDragOver) OnDragOver(p, target, xy, accept);
  };
  Info.Form->OnDrop = [this](pDragDrop_Info p, TControl* target, TPoint xy) {
    if (OnDrop) OnDrop(p, target, xy);
  };
}

TDragDrop_Comp::~TDragDrop_Comp() {
  Info.Active = false;
  // The window has no owner and is deleted here, while Info, which its destructor reads, still
  // exists.
  delete Info.Form;
  Info.Form = nullptr;
}

void TDragDrop_Comp::StartDrag(TControl* Source, const TBitmap32& Picture, const std::vector<std::string>* Strings,
                               const std::string& Kind, int32_t Value) {
  // A drag of the platform's drag manager (the source's BeginDrag) ends here.
  DragManager::Cancel();
  const TPoint c = Screen.CursorPos();
  // Press is provisional: TrackDown replaces it with the real cursor position, without the shift
  // of 10.
  Info.Start = Info.Pos = Info.Press = TPoint{c.X - 10, c.Y - 10};
  const TPoint origin = Source ? Source->ClientToScreen(TPoint{0, 0}) : TPoint{0, 0};
  Info.Offset = TPoint{Info.Start.X - origin.X, Info.Start.Y - origin.Y};
  Info.Tracking = false;
  Info.Active = true;
  Info.Source.Control = Source;
  Info.Source.Value = Value;
  Info.Source.Kind = Kind;
  Info.Source.Strings.clear();
  // The list is copied, so the caller's need not outlast this call; null leaves it empty.
  if (Strings) Info.Source.Strings = *Strings;
  Info.Form->ShowDrag(&Info, Picture);
}

// ---------------------------------------------------------------- target search

TControl* FindDeepestControl(TControl* Control, TPoint ScreenPoint, TPoint LocalPoint) {
  if (!Control || !Control->Visible()) return nullptr;
  // A miss here also rules out the children, even one reaching beyond its parent's edges.
  if (!InsideInclusive(BoundsOf(Control), LocalPoint)) return nullptr;
  TControl* found = nullptr;
  for (int i = 0; i < Control->ControlCount(); ++i) {
    const TPoint local = Control->ScreenToClient(ScreenPoint);
    if (TControl* hit = FindDeepestControl(Control->Controls(i), ScreenPoint, local)) found = hit;
  }
  return found ? found : Control;
}

TControl* FindDropTarget(TPoint ScreenPoint, const TForm* DragWindow) {
  TForm* hit = nullptr;
  // Runs backwards without stopping at a hit, so the lowest index wins: if forms 0 and 2 both
  // contain the point, 0 is kept.
  for (int i = Screen.FormCount() - 1; i >= 0; --i) {
    TForm* f = Screen.Forms(i);
    // The drag window usually lies under the pointer itself and would hide the real target.
    if (f == DragWindow || !f->Visible() || f->Parent()) continue;
    if (InsideInclusive(BoundsOf(f), ScreenPoint)) hit = f;
  }
  if (!hit) return nullptr;
  return FindDeepestControl(hit, ScreenPoint, ScreenPoint);
}
