/*
 * Lets the user resize a borderless form by dragging the edges of a panel inside it, and keeps the
 * panel's first child within the margin. MouseDown records the zone, the form's bounds and the
 * pointer position; MouseMove derives new bounds from those through FormPanelBounds until MouseUp
 * clears the press. The zone helpers are free functions that depend on their arguments alone.
 */
#include "controls/form_panel.h"

#include <algorithm>

#include "platform/application.h"

namespace {
constexpr int32_t Band = 15;

bool In(int32_t x, int32_t y, int32_t l, int32_t t, int32_t r, int32_t b) { return l <= x && x <= r && t <= y && y <= b; }
}  // namespace

uint8_t FormPanelZone(int32_t x, int32_t y, int32_t w, int32_t h) {
  const TRect zones[9] = {{0, 0, Band, Band},         {Band, 0, w - Band, Band},     {w - Band, 0, w, Band},
                          {w - Band, Band, w, h - Band}, {w - Band, h - Band, w, h},   {Band, h - Band, w - Band, h},
                          {0, h - Band, Band, h},     {0, Band, Band, h - Band},     {Band, Band, w - Band, h - Band}};
  // Neighbouring zones share their edges and the first match wins. On a 200-pixel-wide panel, at y
  // = 5, x = 15 is zone 1, x = 185 is zone 2 and x = 186 is zone 3.
  for (uint8_t i = 0; i < 9; ++i)
    if (In(x, y, zones[i].Left, zones[i].Top, zones[i].Right, zones[i].Bottom)) return static_cast<uint8_t>(i + 1);
  return 0;
}

TCursor FormPanelCursor(uint8_t zone) {
  static const TCursor cursors[10] = {crDefault,  crSizeNWSE, crSizeNS,   crSizeNESW, crSizeWE,
                                      crSizeNWSE, crSizeNS,   crSizeNESW, crSizeWE,   crSizeAll};
  return zone < 10 ? cursors[zone] : crDefault;
}

TRect FormPanelBounds(uint8_t zone, const TRect& p, int32_t dx, int32_t dy, int32_t minW, int32_t minH) {
  const int32_t w0 = p.Right - p.Left, h0 = p.Bottom - p.Top;
  const bool left = zone == 1 || zone == 7 || zone == 8, right = zone == 3 || zone == 4 || zone == 5;
  const bool top = zone == 1 || zone == 2 || zone == 3, bottom = zone == 5 || zone == 6 || zone == 7;
  int32_t l = p.Left, t = p.Top, w = w0, h = h0;
  // For a form from 100 to 300 dragged by dx = 180 with a minimum of 45, w is max(20, 45) = 45 and
  // l is 100 + 200 - 45 = 255, so the right edge stays at 300.
  if (left) w = std::max(w0 - dx, minW), l = p.Left + w0 - w;  // the right edge stays
  if (right) w = std::max(w0 + dx, minW);
  if (top) h = std::max(h0 - dy, minH), t = p.Top + h0 - h;  // the bottom edge stays
  if (bottom) h = std::max(h0 + dy, minH);
  return {l, t, l + w, t + h};
}

TFormPanel::TFormPanel(TComponent* AOwner) : TCustomPanel(AOwner) {
  SetBevelOuter(bvNone);
  SetColor(clBtnFace);
}

void TFormPanel::SetMargin(int32_t v) {
  FMargin = v;
  PlaceFirstChild();
  Invalidate();
}

TForm* TFormPanel::TargetForm() const {
  TControl* c = Parent();
  for (int step = 0; c && step < 11; ++step, c = c->Parent())
    if (auto* f = dynamic_cast<TForm*>(c)) return f;
  return nullptr;
}

void TFormPanel::PlaceFirstChild() {
  if (ControlCount() == 0) return;
  TControl* child = Controls(0);
  // Alignment is switched off first, so that it does not compete with the bounds set next.
  if (child->Align() != alNone) child->SetAlign(alNone);
  child->SetBounds(FMargin, FMargin, Width() - 2 * FMargin, Height() - 2 * FMargin);
  FPlacedChild = child;
}

void TFormPanel::Resize() {
  PlaceFirstChild();
  TCustomPanel::Resize();
}

void TFormPanel::MouseDown(TMouseButton, TShiftState, int32_t X, int32_t Y) {
  FZone = FormPanelZone(X, Y, Width(), Height());
  FTarget = TargetForm();
  if (FTarget)
    FTargetAtPress = {FTarget->Left(), FTarget->Top(), FTarget->Left() + FTarget->Width(),
                      FTarget->Top() + FTarget->Height()};
  // Screen coordinates are needed because the panel moves along with the form when a left or top
  // edge is dragged.
  FPressPt = FCurPt = ClientToScreen(TPoint{X, Y});
  FPressed = true;
  if (OnState) OnState(true, FZone >= 1 && FZone <= 8);
}

void TFormPanel::MouseMove(TShiftState, int32_t X, int32_t Y) {
  if (!FPressed) {
    SetCursor(FormPanelCursor(FormPanelZone(X, Y, Width(), Height())));
    return;
  }
  FCurPt = ClientToScreen(TPoint{X, Y});
  // A press in the centre, zone 9, resizes nothing.
  if (!FTarget || FZone < 1 || FZone > 8) return;
  const TForm::TSizeConstraints& c = FTarget->Constraints();
  const int32_t minW = c.MinWidth > 0 ? c.MinWidth : DefaultMinSide;
  const int32_t minH = c.MinHeight > 0 ? c.MinHeight : DefaultMinSide;
  // Computed from the bounds at the press, not from the last move, so steps held back by the
  // minimum size leave no drift.
  const TRect r = FormPanelBounds(FZone, FTargetAtPress, FCurPt.X - FPressPt.X, FCurPt.Y - FPressPt.Y, minW, minH);
  FTarget->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  Invalidate();
  if (OnState) OnState(true, true);
}

void TFormPanel::MouseUp(TMouseButton, TShiftState, int32_t, int32_t) {
  FZone = 0;
  FPressed = false;
  if (OnState) OnState(false, false);
}

void TFormPanel::Paint() {
  // A child added since the last placement is placed after this paint.
  if (ControlCount() > 0 && Controls(0) != FPlacedChild) Application.PostCall(this, [this] { PlaceFirstChild(); });
  TCanvas& c = Canvas();
  const int32_t w = Width(), h = Height(), m = FMargin;
  c.Brush.Style = bsSolid;
  c.Brush.Color = FColorBack;
  // The inner area comes first, then four strips of margin width along the sides.
  c.FillRect(TRect{m, m, w - m, h - m});
  c.Brush.Color = Color();
  c.FillRect(TRect{0, 0, w, m});
  c.FillRect(TRect{0, h - m, w, h});
  c.FillRect(TRect{0, 0, m, h});
  c.FillRect(TRect{w - m, 0, w, h});
}
