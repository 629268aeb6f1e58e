/*
 * Shows the chosen entry of a list as one small cell and opens a grid of all entries to pick
 * another. A left press on TLookUpBtn hands its index to TPopUpWin, which places itself over the
 * button; a press in the grid closes it and returns the index through Picked and DoChange to
 * OnChange. The grid keeps no copy of the list but reads it from the button through ItemText. The
 * setters only change the display, so OnChange comes from a pick and not from SetLookUpTxt or
 * SetLookUpInx. DrawLookUpCell paints the button, the grid and other canvases alike.
 */
#include "photos/lookup_button.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Letters are folded byte by byte, so "d4" equals "D4". The cast matters: std::tolower is
// undefined for a negative char, which a non-ASCII byte can be.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// An empty string counts as blank, as do spaces and control characters. Taking the bytes as
// unsigned keeps those above 127 from passing as blank.
bool Blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c <= ' '; });
}

// The result is used as a divisor, so a column count of zero or less is treated as one.
int32_t Columns(int32_t n) { return n > 0 ? n : 1; }

}  // namespace

void DrawLookUpCell(TCanvas& Canvas, TBrowserMode Mode, TPoint XY, const std::string& Text, TLookUpState State) {
  const TRect cell{XY.X, XY.Y, XY.X + LookUpCellW, XY.Y + LookUpCellH};
  Canvas.Brush.Style = bsSolid;
  // A blank text gives a plain grey cell with no outline, which is how the grid shows an entry
  // that cannot be picked.
  if (State == lsDisable || Blank(Text)) {
    Canvas.Brush.Color = 0x808080;
    Canvas.FillRect(cell);
    return;
  }
  const TColor fill = Mode == bmImage ? 0xB4EDFA : 0xF9EDD7;
  const TColor outline = Mode == bmImage ? 0x07C6F5 : 0xEBC57C;
  Canvas.Brush.Color = fill;
  Canvas.FillRect(cell);
  Canvas.Brush.Style = bsClear;
  // A new pen discards any width or style left on the canvas by earlier drawing.
  Canvas.Pen = TPen();
  Canvas.Pen.Color = outline;
  Canvas.Rectangle(cell);
  TFont f;
  f.Name = "Arial";
  f.SetSize(8);
  f.Color = clBlack;
  Canvas.Font = f;
  const TSize ts = Canvas.TextExtent(Text);
  // Halves round to the even number in the default rounding mode: 5 spare pixels give an offset of
  // 2, and 7 give 4. Text larger than the cell gets a negative offset and sticks out evenly on
  // both sides.
  Canvas.TextOut(XY.X + static_cast<int32_t>(std::nearbyint((LookUpCellW - ts.cx) / 2.0)),
                 XY.Y + static_cast<int32_t>(std::nearbyint((LookUpCellH - ts.cy) / 2.0)), Text);
  if (State == lsMousePos || State == lsPressed) {
    // Drawn solid: a dotted pen wider than one pixel draws solid.
    Canvas.Pen.Color = State == lsMousePos ? clRed : clBlack;
    Canvas.Pen.Width = 2;
    Canvas.Rectangle(cell);
  }
  Canvas.Pen = TPen();
  Canvas.Brush.Style = bsSolid;
}

// ---------------------------------------------------------------- TPopUpWin

TPopUpWin::TPopUpWin(TLookUpBtn* AOwner) : TPopupWindow(AOwner), FButton(AOwner) {
  SetBounds(0, 0, 66, 90);
}

// The rows are rounded up: 5 entries in 2 columns give (5 - 1) / 2 + 1 = 3. An empty list is
// treated as one entry, so the window never shrinks to nothing.
TSize TPopUpWin::GridSize() const {
  const int32_t count = static_cast<int32_t>(FButton->FList.size());
  const int32_t cols = Columns(FLookUpColumn);
  return TSize{cols * LookUpCellW, ((std::max(count, 1) - 1) / cols + 1) * LookUpCellH};
}

// Places the grid so that the current entry lies over the button. With 2 columns, index 3 is in
// column 1 and row 1, so the window moves one cell left and two cells up from the button's bottom
// edge, and the bottom of that cell meets the bottom of the button.
void TPopUpWin::ShowAt(int32_t Index) {
  const int32_t cols = Columns(FLookUpColumn);
  const TPoint p = FButton->ClientToScreen(TPoint{-1, FButton->Height()});
  const TSize s = GridSize();
  SetBounds(Left(), Top(), s.cx, s.cy);
  PopupAt(TPoint{p.X - (Index % cols) * LookUpCellW, p.Y - (Index / cols + 1) * LookUpCellH});
}

void TPopUpWin::SetLookUpInx(int32_t v) {
  FLookUpInx = v;
  Invalidate();
}

void TPopUpWin::SetLookUpState(TLookUpState v) {
  FLookUpState = v;
  Invalidate();
}

void TPopUpWin::SetLookUpColumn(int32_t v) {
  FLookUpColumn = v;
  Invalidate();
}

void TPopUpWin::Paint() {
  const TSize s = GridSize();
  TCanvas& c = Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = 0x808080;
  c.FillRect(ClientRect());
  const int32_t cols = Columns(FLookUpColumn);
  const int32_t count = std::max<int32_t>(1, static_cast<int32_t>(FButton->FList.size()));
  auto at = [&](int32_t i) { return TPoint{(i % cols) * LookUpCellW, (i / cols) * LookUpCellH}; };
  for (int32_t i = 0; i < count; ++i) DrawLookUpCell(c, FButton->FBrowserMode, at(i), FButton->ItemText(i), lsNormal);
  // The highlighted cell is drawn again after the others, so that neighbouring cells do not paint
  // over its thick red frame.
  if (FLookUpInx >= 0) DrawLookUpCell(c, FButton->FBrowserMode, at(FLookUpInx), FButton->ItemText(FLookUpInx), lsMousePos);
  (void)s;
}

void TPopUpWin::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TPopupWindow::MouseMove(Shift, X, Y);
  if (X < 0 || Y < 0 || X >= Width() || Y >= Height()) return;
  const int32_t i = X / LookUpCellW + (Y / LookUpCellH) * Columns(FLookUpColumn);
  // The last row may have places without an entry; hovering there keeps the former highlight.
  // Leaving early on the same index avoids a repaint for every small movement.
  if (i < 0 || i > static_cast<int32_t>(FButton->FList.size()) - 1 || i == FLookUpInx) return;
  SetLookUpInx(i);
  Repaint();
}

void TPopUpWin::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TPopupWindow::MouseDown(Button, Shift, X, Y);
  const bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
  // The grid closes before the pick is passed on, so it is already gone when the OnChange handler
  // runs. A press outside does nothing more than close it.
  ClosePopup();
  if (!inside) return;
  // The cell under the press decides: an empty cell of the grid picks nothing,
  // even after another cell was hovered.
  const int32_t i = X / LookUpCellW + (Y / LookUpCellH) * Columns(FLookUpColumn);
  if (i > static_cast<int32_t>(FButton->FList.size()) - 1) return;
  FLookUpInx = i;
  FButton->Picked(i);
}

// ---------------------------------------------------------------- TLookUpBtn

TLookUpBtn::TLookUpBtn(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, LookUpCellW, LookUpCellH);
  FPopUp = new TPopUpWin(this);
  FLookUpTxt = "";
}

TLookUpBtn::~TLookUpBtn() { BeginDestroy(); }

// An index outside the list gives a blank rather than an error, so such a cell is drawn grey and
// Picked refuses it.
std::string TLookUpBtn::ItemText(int32_t Index) const {
  if (Index < 0 || Index >= static_cast<int32_t>(FList.size())) return " ";
  return FList[static_cast<size_t>(Index)];
}

std::string TLookUpBtn::FaceText() const { return FUnknown ? "??" : ItemText(FLookUpInx); }

void TLookUpBtn::Paint() { DrawLookUpCell(Canvas(), FBrowserMode, TPoint{0, 0}, FaceText(), FLookUpState); }

void TLookUpBtn::SetBrowserMode(TBrowserMode v) {
  FBrowserMode = v;
  Invalidate();
}

void TLookUpBtn::SetLookUpList(const std::vector<std::string>& List) {
  FList = List;
  FUnknown = false;
  FLookUpInx = 0;
  FLookUpTxt = ItemText(0);
  // The search does not stop at the first match, so if the first entry occurs again the last copy
  // is selected: {"A4", "D4", "a4"} gives index 2.
  for (size_t i = 0; i < FList.size(); ++i)
    if (SameText(FList[i], FLookUpTxt)) FLookUpInx = static_cast<int32_t>(i);
  FPopUp->Invalidate();
  Invalidate();
}

void TLookUpBtn::SetLookUpTxt(const std::string& Text) {
  for (size_t i = 0; i < FList.size(); ++i)
    if (SameText(FList[i], Text)) {
      FLookUpInx = static_cast<int32_t>(i);
      // The caller's spelling is stored, not the list's: "d4" selects the entry "D4" but
      // LookUpTxt() returns "d4".
      FLookUpTxt = Text;
      FUnknown = false;
      Invalidate();
      return;
    }
  FLookUpInx = 0;
  FLookUpTxt = "??";
  FUnknown = true;
  Invalidate();
}

void TLookUpBtn::SetLookUpInx(int32_t v) {
  FLookUpInx = v;
  FUnknown = false;
  Invalidate();
}

void TLookUpBtn::SetLookUpState(TLookUpState v) {
  FLookUpState = v;
  Invalidate();
}

void TLookUpBtn::SetLookUpColumn(int32_t v) {
  FLookUpColumn = v;
  FPopUp->SetLookUpColumn(v);
  Invalidate();
}

void TLookUpBtn::DoChange() {
  Invalidate();
  if (OnChange && (FForceChange || FLookUpInx != FLastInx)) {
    // Both fields are settled before the call, so a handler that leads back here with the same
    // index does not raise the event again.
    FForceChange = false;
    FLastInx = FLookUpInx;
    OnChange(this, FLookUpInx, ItemText(FLookUpInx));
  }
  Invalidate();
}

void TLookUpBtn::Picked(int32_t Index) {
  if (Blank(ItemText(Index))) return;
  // Picking the entry that is already selected must be reported too, and the index comparison in
  // DoChange alone would drop it.
  FForceChange = true;
  SetLookUpInx(Index);
  DoChange();
  Repaint();
}

void TLookUpBtn::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (CanFocus()) SetFocus();
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || InputProtect) return;
  // The hover frame is removed and painted away at once, before the grid opens over the button.
  FLookUpState = lsNormal;
  Repaint();
  FPopUp->SetLookUpState(lsPressed);
  FPopUp->SetLookUpInx(FLookUpInx);
  FPopUp->ShowAt(FLookUpInx);
}

void TLookUpBtn::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (InputProtect) return;
  const bool inside = X > 0 && X < Width() && Y > 0 && Y < Height();
  if (!inside) {
    FReleasedInside = false;
    if (FLookUpState != lsNormal) SetLookUpState(lsNormal);
    return;
  }
  // After a release inside the button the hover frame stays off until the pointer has left; the
  // branch above clears the flag.
  const TLookUpState s = FReleasedInside ? lsNormal : lsMousePos;
  if (s != FLookUpState) SetLookUpState(s);
}

void TLookUpBtn::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (InputProtect) return;
  SetLookUpState(lsNormal);
  FReleasedInside = X > 0 && X < Width() && Y > 0 && Y < Height();
}
