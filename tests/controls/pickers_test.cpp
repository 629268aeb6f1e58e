// The drop-down list and colour pickers: items and texts, the palette's
// nearest colour, the button's looks, selection through the pop-up and the
// pop-ups' placement.
#include "controls/picker_color.h"
#include "controls/picker_list.h"

#include <gtest/gtest.h>

namespace {

TEST(PickerList, TextAndItemIndex) {
  TPickerList p(nullptr);
  EXPECT_EQ(p.Width(), 110);
  EXPECT_EQ(p.Height(), 28);
  EXPECT_EQ(p.ItemIndex(), 0);  // "0" .. "3"
  // An item holds a shown text and a font name around "::", both trimmed. SetText compares with
  // the shown text, ignoring case and outer blanks, and an unknown text leaves the index as it
  // was.
  p.SetItems({"굴림::Gulim", " Nanum Gothic :: NanumGothic", "Arial::Arial"});
  EXPECT_EQ(p.ItemIndex(), 0);
  EXPECT_EQ(p.GetText(), "굴림");
  p.SetText("  nanum GOTHIC ");
  EXPECT_EQ(p.ItemIndex(), 1);
  EXPECT_EQ(p.GetText(), "Nanum Gothic");
  p.SetText("Times");
  EXPECT_EQ(p.ItemIndex(), 1);
  EXPECT_EQ(TPickerList::FontName(p.Items()[1]), "NanumGothic");
  p.SetItems({"a", "b", "A "});  // a repeated first item: the last repeat
  EXPECT_EQ(p.ItemIndex(), 2);
  p.SetItems({});
  EXPECT_EQ(p.ItemIndex(), -1);
  EXPECT_EQ(p.GetText(), "");
  std::vector<std::string> many;
  for (int i = 0; i < 300; ++i) many.push_back("item " + std::to_string(i));
  p.SetItems(many);
  // Index 255 is the last that can be selected; higher and negative values give -1, and SetText
  // ends the same way for item 260.
  for (const auto& [value, expect] : std::vector<std::pair<int, int>>{{255, 255}, {256, -1}, {299, -1}, {-3, -1}}) {
    p.SetItemIndex(value);
    EXPECT_EQ(p.ItemIndex(), expect) << value;
  }
  p.SetText("item 260");
  EXPECT_EQ(p.ItemIndex(), -1);
}

TEST(PickerList, SelectingThroughThePopup) {
  TPickerList p(nullptr);
  p.SetItems({"one", "two", "three"});
  std::vector<std::pair<TComponent*, int>> changes;
  p.OnChange = [&](TComponent* sender, int32_t inx, const std::string& text) {
    changes.emplace_back(sender, inx);
    EXPECT_EQ(text, "three");
  };
  // A press on the picker opens the list; in the list a move highlights a row and a press takes
  // it.
  p.MouseDown(mbLeft, ssLeft, 5, 5);
  ASSERT_TRUE(p.List()->Popped());
  EXPECT_EQ(p.State(), TPickerList::plsPressed);
  EXPECT_EQ(p.List()->ItemIndex(), 0);
  p.List()->MouseMove(0, 5, 5);
  p.List()->MouseDown(mbLeft, ssLeft, 5, 5);  // the selected row
  EXPECT_FALSE(p.List()->Popped());
  // Taking the row that is already selected closes the list without OnChange.
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(p.State(), TPickerList::plsNormal);
  p.MouseDown(mbLeft, ssLeft, 5, 5);
  // Rows are 24 high here, so y 51 falls in row 2, "three".
  p.List()->MouseMove(0, 5, 2 * 24 + 3);
  p.List()->MouseDown(mbLeft, ssLeft, 5, 2 * 24 + 3);
  ASSERT_EQ(changes.size(), 1u);
  // The sender is the pop-up list and not the picker.
  EXPECT_EQ(changes[0].first, p.List());
  EXPECT_EQ(changes[0].second, 2);
  // A press outside closes without a change.
  p.MouseDown(mbLeft, ssLeft, 5, 5);
  p.List()->MouseDown(mbLeft, ssLeft, -20, 5);
  EXPECT_FALSE(p.List()->Popped());
  EXPECT_EQ(p.ItemIndex(), 2);
  EXPECT_EQ(p.State(), TPickerList::plsNormal);
}

TEST(PickerList, RowsAbove255AreNeverHighlighted) {
  TPickerList p(nullptr);
  std::vector<std::string> many;
  for (int i = 0; i < 300; ++i) many.push_back(std::to_string(i));
  p.SetItems(many);
  // Rows of 4 pixels put row 255 at y 1020 and row 270 at 1080; the move to row 270 leaves the
  // highlight at 255.
  p.SetItemHeight(4);
  p.MouseDown(mbLeft, ssLeft, 5, 5);
  p.List()->SetTopRow(0);
  p.List()->MouseMove(0, 5, 255 * 4 + 1);
  EXPECT_EQ(p.List()->ItemIndex(), 255);
  p.List()->MouseMove(0, 5, 270 * 4 + 1);
  EXPECT_EQ(p.List()->ItemIndex(), 255);
  p.List()->ClosePopup();
}

TEST(PickerButton, HoverPressReleaseLooks) {
  TPickerColor p(nullptr);
  // State 0 is the normal look, 1 hover and 2 pressed. While the button is held, leaving gives 0
  // and coming back gives 2 again. After the release the look stays 0 under the pointer until it
  // has left and returned: x 90 is outside the width of 57, so the last move gives 1.
  struct {
    const char* Step;
    int X, Y;
    uint8_t State;
  } steps[] = {
      {"move", 5, 5, 1},   {"move", -5, 5, 0}, {"down", 5, 5, 2},  {"move", -5, 5, 0}, {"move", 5, 5, 2},
      {"up", 5, 5, 0},     {"move", 6, 6, 0},  {"move", 90, 5, 0}, {"move", 5, 5, 1},
  };
  for (const auto& s : steps) {
    const std::string step = s.Step;
    if (step == "move") p.MouseMove(0, s.X, s.Y);
    else if (step == "down") p.MouseDown(mbLeft, ssLeft, s.X, s.Y);
    else p.MouseUp(mbLeft, 0, s.X, s.Y);
    EXPECT_EQ(p.StateValue(), s.State) << step << " " << s.X;
  }
  p.Grid()->ClosePopup();
}

TEST(PickerColor, PaletteIndexAndNearestColour) {
  TPickerColor p(nullptr);
  EXPECT_EQ(p.SelIndex(), 111);
  EXPECT_EQ(p.Width(), 57);
  EXPECT_EQ(p.Height(), 25);
  // TColor keeps red in the low byte, so 0x241CED has red ED. 0xFEFEFE gets the same entry 6 as
  // clWhite.
  struct {
    TColor Color;
    int Index;
  } nearest[] = {{0xFEFEFE, 6}, {0x241CED, 16}, {0x000000, 31}, {0x26007A, 111}, {clWhite, 6}};
  for (const auto& n : nearest) {
    p.SetSelColor(n.Color);
    EXPECT_EQ(p.SelIndex(), n.Index) << std::hex << n.Color;
  }
  // Values out of range select 111, the last index; the 6 chosen before the loop is not kept.
  for (const int bad : {-5, 200, 112}) {
    p.SetSelIndex(bad);
    EXPECT_EQ(p.SelIndex(), 111);
  }
  p.SetStyle(TPickerColor::pcsSolidSmall);
  EXPECT_EQ(p.Width(), 38);
  p.SetSelIndex(0);
  p.PaintToSurface();
  EXPECT_EQ(p.Face().Pixel(10, 10) & 0xFFFFFF, 0xFF0000u);  // red, as B G R A bytes
}

TEST(PickerColor, SelectingThroughTheGrid) {
  TPickerColor p(nullptr);
  p.SetSelIndex(31);
  int changes = 0;
  p.OnChange = [&](TComponent* sender, int32_t inx, TColor color) {
    ++changes;
    EXPECT_EQ(sender, p.Grid());
    EXPECT_EQ(inx, 16 + 2);
    EXPECT_EQ(color, 0x51A600u);
  };
  p.MouseDown(mbLeft, ssLeft, 5, 5);
  EXPECT_EQ(p.Grid()->SelIndex(), 31);
  // Cells are 12 pixels wide and high, 16 to a row: column 15 in row 1 is 16 + 15 = 31, the
  // current index, so this press reports nothing.
  p.Grid()->MouseMove(0, 15 * 12 + 5, 12 + 5);
  p.Grid()->MouseDown(mbLeft, ssLeft, 15 * 12 + 5, 12 + 5);
  EXPECT_EQ(changes, 0);
  p.MouseDown(mbLeft, ssLeft, 5, 5);
  p.Grid()->MouseMove(0, 2 * 12 + 5, 12 + 5);
  p.Grid()->MouseMove(0, 192, 84);  // the last pixel row and column belong to no cell
  EXPECT_EQ(p.Grid()->SelIndex(), 18);
  p.Grid()->MouseDown(mbLeft, ssLeft, 2 * 12 + 5, 12 + 5);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(p.State(), TPickerColor::pcsNormal);
}

TEST(PickerPlacement, ListAndGrid) {
  const TRect work{0, 0, 1920, 1040};
  // In a work area 1040 high, 925 + 240 is too low, so the list goes above at 900 - 240 = 660. On
  // one monitor 1800 + 206 passes 1920, so it moves to 1800 - 206 = 1594; with a second monitor it
  // stays at 1800.
  struct {
    TRect Control;
    int Monitors;
    TSize List;
    TPoint At;
  } lists[] = {
      {{100, 100, 306, 125}, 1, {206, 240}, {100, 125}},     // below
      {{100, 900, 306, 925}, 1, {206, 240}, {100, 660}},     // above near the bottom
      {{100, 500, 306, 525}, 1, {206, 1000}, {306, 10}},     // taller than both: y 10 beside it
      {{1800, 100, 2006, 125}, 1, {206, 240}, {1594, 125}},  // left of it on one monitor
      {{1800, 100, 2006, 125}, 2, {206, 240}, {1800, 125}},
  };
  for (const auto& l : lists) {
    const TPoint at = PlacePickerList(work, l.Monitors, l.Control, l.List);
    EXPECT_EQ(at.X, l.At.X);
    EXPECT_EQ(at.Y, l.At.Y);
  }
  // A screen left of the primary: its own work area.
  const TPoint left = PlacePickerList(TRect{-1280, 0, 0, 1024}, 2, TRect{-1200, 100, -994, 125}, TSize{206, 100});
  EXPECT_EQ(left.X, -1200);
  EXPECT_EQ(left.Y, 125);
  // The grid is 193 x 85. 975 + 85 passes 1040, so it opens above at 950 - 85 = 865. Near the
  // right border it lines up with the control's right edge, 1857 - 193 = 1664, where the list goes
  // wholly to the left of the control.
  struct {
    TRect Control;
    TPoint At;
  } grids[] = {
      {{100, 100, 157, 125}, {100, 125}},
      {{100, 950, 157, 975}, {100, 865}},
      {{1800, 100, 1857, 125}, {1664, 125}},
  };
  for (const auto& g : grids) {
    const TPoint at = PlacePickerColor(work, g.Control, TSize{193, 85});
    EXPECT_EQ(at.X, g.At.X);
    EXPECT_EQ(at.Y, g.At.Y);
  }
}

}  // namespace
