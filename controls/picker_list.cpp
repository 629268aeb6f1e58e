/*
 * Shows the selected text on a button and lets the user pick another from a scrolling list.
 * TPickerList holds the items, the selected index and a copy of the selected string; the list
 * reads items, font and row height from it while painting. Opening passes the index on and fits
 * the list to whole rows. Moves change only the list's highlight; a left press inside writes it
 * back and fires OnChange if it differs.
 */
#include "controls/picker_list.h"

#include <QString>
#include <algorithm>

#include "controls/skin_pictures.h"
#include "foundation/tokens.h"
#include "platform/application.h"

namespace {

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  // Text made only of blanks has to leave here, because substr throws for a start position of
  // npos.
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Comparing as QString ignores case for non-ASCII letters too, which a byte comparison would not
// do.
bool SameText(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

// ------------------------------------------------------------------ TplList

TplList::TplList(TPickerList* owner) : TPopupWindow(owner), FOwner(owner) {
  OnClosePopup = [this](TComponent*) {
    if (FOwner) FOwner->SetState(TPickerList::plsNormal);
  };
}

void TplList::SetItemIndex(int32_t index) {
  if (FItemIndex == index) return;
  FItemIndex = index;
  Invalidate();
}

void TplList::SetTopRow(int32_t row) {
  const int32_t count = static_cast<int32_t>(FOwner->Items().size());
  // The last full page is the lowest start: 20 items with 8 visible rows stop at 12. With fewer
  // items than rows the upper bound becomes 0, as std::clamp needs its bounds in order.
  row = std::clamp(row, 0, std::max(0, count - FVisibleRows));
  if (row == FTopRow) return;
  FTopRow = row;
  Invalidate();
}

void TplList::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TPopupWindow::MouseMove(Shift, X, Y);
  // The row height is the divisor below, so zero has to be ruled out first.
  if (Y < 0 || FOwner->ItemHeight() <= 0) return;
  // Y = 50 with rows of 24 and top row 3 gives 2 + 3 = 5.
  const int32_t row = Y / FOwner->ItemHeight() + FTopRow;
  if (row >= 0 && row < static_cast<int32_t>(FOwner->Items().size()) && row <= TPickerList::MaxIndex)
    SetItemIndex(row);
}

void TplList::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TPopupWindow::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
  ClosePopup();
  // With no row highlighted, a press closes the list and keeps the selection.
  if (inside && FItemIndex != -1) {
    const bool changed = FItemIndex != FOwner->ItemIndex();
    FOwner->SetItemIndex(FItemIndex);
    if (changed && FOwner->OnChange) FOwner->OnChange(this, FOwner->ItemIndex(), FOwner->GetText());
  }
  // Every press returns the button to its normal look.
  FOwner->SetState(TPickerList::plsNormal);
}

bool TplList::DoMouseWheel(TShiftState, int32_t WheelDelta, TPoint) {
  // A wheel delta of 120 moves the list up by one row, -120 down by one; SetTopRow keeps the
  // result in range.
  SetTopRow(FTopRow - WheelDelta / 120);
  return true;
}

void TplList::RenderTo(TBitmap32& bmp) {
  const int32_t w = std::max(1, Width()), h = std::max(1, Height());
  bmp = TBitmap32(w, h, pf32bit);
  TCanvas c(bmp.View());
  c.Brush.Color = clWhite;
  c.FillRect(TRect{0, 0, w, h});
  const TFont& font = FOwner->BtnFont();
  const int32_t ih = FOwner->ItemHeight();
  const auto& items = FOwner->Items();
  for (int32_t i = FTopRow; i < static_cast<int32_t>(items.size()); ++i) {
    const int32_t top = (i - FTopRow) * ih;
    if (top >= h) break;
    // The fill ends one pixel before the next row, so a white line stays below a lit row.
    const TRect row{0, top, w, top + ih - 1};
    const bool lit = i == FItemIndex;
    c.Brush.Style = bsSolid;
    c.Brush.Color = lit ? 0xCB6540 : clWhite;
    c.FillRect(row);
    // Font values are set anew for each row, since an item with its own face would otherwise pass
    // it on to the next.
    c.Font.Name = font.Name;
    c.Font.Height = font.Height;
    c.Font.Style = font.Style;
    c.Font.Color = lit ? clWhite : font.Color;
    const std::string face = TPickerList::FontName(items[i]);
    if (!face.empty()) c.Font.Name = face;
    const std::string text = TPickerList::DisplayText(items[i]);
    // A clear brush keeps the row's fill visible behind the text.
    c.Brush.Style = bsClear;
    c.TextOut(6, top + (ih - c.TextHeight(text)) / 2, text);
  }
  c.Brush.Style = bsSolid;
  c.Brush.Color = 0x2E2825;
  c.FrameRect(TRect{0, 0, w, h});
  c.Flush();
}

void TplList::Paint() {
  TBitmap32 bmp;
  RenderTo(bmp);
  Canvas().Draw(0, 0, bmp.View());
}

// -------------------------------------------------------------- TPickerList

TPickerList::TPickerList(TComponent* AOwner) : TPickerButton(AOwner) {
  FFont.Name = "\xeb\xa7\x91\xec\x9d\x80 \xea\xb3\xa0\xeb\x94\x95";  // 맑은 고딕
  FFont.Height = -13;
  FFont.Color = 0x505050;
  TBitmap32 strip;
  if (LoadSkinBitmap("PickerList_Base", strip)) SetBtnBmp(strip);
  else SetBounds(0, 0, 110, 28);
  FList = new TplList(this);
  SetItems({"0", "1", "2", "3"});
}

TPickerList::~TPickerList() = default;

// An item "Abc :: Arial" gives "Abc" here and "Arial" from FontName. Without a separator FontName
// is empty, and the row is drawn in the button's font.
std::string TPickerList::DisplayText(const std::string& item) {
  TbpTokens t;
  SplitBpTokens(item, t, "::");
  return t.Count > 0 ? Trimmed(t.Items[0]) : "";
}

std::string TPickerList::FontName(const std::string& item) {
  TbpTokens t;
  SplitBpTokens(item, t, "::");
  return t.Count > 1 ? Trimmed(t.Items[1]) : "";
}

void TPickerList::SetBtnFont(const TFont& font) {
  FFont = font;
  Changed();
}

void TPickerList::SetItems(const std::vector<std::string>& items) {
  FItems = items;
  if (FItems.empty()) {
    FItemIndex = -1;
    FCached.clear();
  } else {
    FItemIndex = 0;
    FCached = FItems[0];
    const std::string first = Trimmed(FItems[0]);
    // The last item equal to the first gets selected: "A", "B", "a" gives index 2, while the
    // cached text stays "A".
    for (size_t i = 0; i < FItems.size() && i <= MaxIndex; ++i)
      if (SameText(Trimmed(FItems[i]), first)) FItemIndex = static_cast<int32_t>(i);
  }
  Changed();
}

void TPickerList::SetItemIndex(int32_t value) {
  // An index outside the items or above 255 means no selection, and the button's text becomes
  // empty.
  if (value < 0 || value >= static_cast<int32_t>(FItems.size()) || value > MaxIndex) value = -1;
  FItemIndex = value;
  FCached = value >= 0 ? FItems[value] : std::string();
  Changed();
}

void TPickerList::SetItemHeight(int32_t h) {
  FItemHeight = h;
  Changed();
}

std::string TPickerList::GetText() const { return DisplayText(FCached); }

// Matches the display part only, so "abc" finds "Abc :: Arial". The first match wins; without one
// the selection stays as it was. OnChange is not fired.
void TPickerList::SetText(const std::string& text) {
  const std::string want = Trimmed(text);
  for (size_t i = 0; i < FItems.size() && i <= MaxIndex; ++i)
    if (SameText(DisplayText(FItems[i]), want)) {
      FItemIndex = static_cast<int32_t>(i);
      FCached = Trimmed(FItems[i]);
      Changed();
      return;
    }
}

void TPickerList::DrawContent(TBitmap32& back) {
  TCanvas c(back.View());
  c.Font = FFont;
  c.Brush.Style = bsClear;
  const std::string text = GetText();
  c.TextOut(6, (Height() - c.TextHeight(text.empty() ? std::string("Ag") : text)) / 2, text);
  c.Flush();
}

void TPickerList::OpenPopup() {
  FList->State = plsPressed;
  FList->SetItemIndex(FItemIndex);
  const TRect work = Screen.WorkAreaRect(this);
  const int32_t count = static_cast<int32_t>(FItems.size());
  // Cut to the work area; the wheel scrolls the rest.
  int32_t rows = count;
  // With a work height of 1040, 60 rows of 24 need 1440 pixels and 1020 are allowed, so 42 rows
  // are shown.
  if (FItemHeight > 0 && work.Height() > 20 && rows * FItemHeight > work.Height() - 20)
    rows = std::max(1, (work.Height() - 20) / FItemHeight);
  // Has to come before SetTopRow, which limits its argument by the number of visible rows.
  FList->SetVisibleRows(rows);
  // A selection beyond the first page opens on the last visible row: index 50 with 42 rows of 60
  // starts at row 9.
  FList->SetTopRow(std::clamp(FItemIndex - rows + 1, 0, std::max(0, count - rows)));
  const TPoint o = ClientToScreen(TPoint{0, 0});
  const TRect control{o.X, o.Y, o.X + Width(), o.Y + Height()};
  const TSize size{Width(), rows * FItemHeight};
  const TPoint at = PlacePickerList(work, Screen.MonitorCount(), control, size);
  // An empty item list still gets a window one pixel high.
  FList->SetBounds(at.X, at.Y, size.cx, std::max(1, size.cy));
  FList->Invalidate();
  FList->PopupAt(at);
}
