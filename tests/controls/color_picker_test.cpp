// The drop-down colour button and its pop-up: layout numbers, hit testing,
// key navigation, combs and intensity, start colours, selection by the
// mouse with its events, and the pop-up's placement.
#include "controls/color_picker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace {

// Short names for the layout sums below; the hit-test points use the literal pitch of 18 pixels
// instead.
constexpr int32_t C = TColorPopup::CellSize, E = TColorPopup::Edge;

// The picker is owned by the component declared before it, so it is freed with the fixture.
struct TPickerFixture {
  TComponent owner{nullptr};
  TColorPicker* picker = new TColorPicker(&owner);
  TColorPopup& popup() { return *picker->Popup(); }
};

// Cells are numbered row by row, eight to a row: the last of the 20 rows ends at 19 * 8 + 7 = 159.
// Negative results are -1 for nothing, -2 for the custom row and -3 for the default row.
TEST(ColorPopup, LayoutNumbersAndCellAt) {
  TPickerFixture f;
  TColorPopup& p = f.popup();
  EXPECT_EQ(p.CombSize, 63);
  EXPECT_EQ(p.CombRadius, 11);
  EXPECT_EQ(p.Width(), 8 * C + 2 * E + 16);
  EXPECT_EQ(p.Height(), 20 * C + 4 * E);
  // The first cell starts at x = 9, as 8 misses, yet x = 26 already belongs to cell 1.
  struct {
    int X, Y, Cell;
  } cells[] = {{9, 5, 0}, {8, 5, -1}, {26, 5, 1}, {9 + 18 * 7, 5 + 18 * 19, 159}, {9, 5 + 360, -1}, {9, 4, -1}};
  for (const auto& c : cells) EXPECT_EQ(p.CellAt(c.X, c.Y), c.Cell) << c.X << "," << c.Y;

  f.picker->SetShowSystemColors(true);
  // Four more rows of cells plus a gap of 2 * E.
  EXPECT_EQ(p.Height(), 20 * C + 4 * E + 4 * C + 2 * E);
  EXPECT_EQ(p.CellAt(9, 5 + 360), -1);  // the gap above the system cells
  EXPECT_EQ(p.CellAt(9, 5 + 366), 160);
  // The system cells run from 160 to 184, so the fourth row holds a single one: 160 + 3 * 8 = 184.
  // The place to its right is empty and hits nothing.
  EXPECT_EQ(p.CellAt(9, 5 + 366 + 3 * 18), 184);
  EXPECT_EQ(p.CellAt(9 + 18, 5 + 366 + 3 * 18), -1);  // past entry 184

  f.picker->SetShowSystemColors(false);
  f.picker->SetDefaultText("\xea\xb8\xb0\xeb\xb3\xb8 \xec\x83\x89\xec\x83\x81");
  // The row height is read back, not fixed, and the sums that follow are built from it.
  const int32_t h = p.DefaultRect.Height();
  EXPECT_GT(h, 4 * E);
  EXPECT_EQ(p.Height(), 20 * C + 4 * E + h + 2 * E);
  EXPECT_EQ(p.CellAt(20, 2 * E + 1), -3);
  EXPECT_EQ(p.CellAt(9, 5 + h), 0);
  // The 2 * E terms cancel: cell 0 starts exactly at the bottom of the default row.
  EXPECT_EQ(p.CellRect(0).Top, 2 * E + p.DefaultRect.Bottom - 2 * E);
  f.picker->SetCustomText("\xed\x99\x95\xec\x9e\xa5 \xec\x83\x89\xec\x83\x81");
  // Both rows are equally tall, so the second adds the same h + 2 * E.
  EXPECT_EQ(p.Height(), 20 * C + 4 * E + 2 * (h + 2 * E));
  EXPECT_EQ(p.CellAt(20, p.CustomRect.Top + 1), -2);
  // The comb panel lies below the normal part, which is why opening it only makes the pop-up
  // taller.
  EXPECT_EQ(p.CombRect.Top, p.NormalHeight);
}

// Left and Right walk a ring: default row, cells 0 to 159, system cells, custom row, then the
// start again, skipping what is not shown. Up and Down move by 8, so 12 goes to 4. A step past
// either end of the cells goes to the next stop of the ring instead of keeping its column: Up from
// 3 gives 159, and Down from 180 would be 188, past 184, so it gives 0.
TEST(ColorPopup, KeyNavigation) {
  TPickerFixture f;
  TColorPopup& p = f.popup();
  struct {
    bool Default, Custom, System;
    int From;
    uint16_t Key;
    int To;
  } keys[] = {
      {false, false, false, 0, VK_LEFT, 159},   {true, true, false, 0, VK_LEFT, -3},
      {false, true, false, 0, VK_LEFT, -2},     {false, false, false, 8, VK_LEFT, 7},
      {true, false, false, -3, VK_LEFT, 159},   {true, true, false, -3, VK_LEFT, -2},
      {true, true, true, -2, VK_LEFT, 184},     {false, false, false, 3, VK_UP, 159},
      {false, false, false, 12, VK_UP, 4},      {true, true, false, -3, VK_UP, -2},
      {false, false, false, 7, VK_RIGHT, 8},    {false, false, false, 159, VK_RIGHT, 0},
      {true, true, false, 159, VK_RIGHT, -2},   {true, false, false, 159, VK_RIGHT, -3},
      {false, false, true, 159, VK_RIGHT, 160}, {true, true, false, -2, VK_RIGHT, -3},
      {true, true, false, -3, VK_RIGHT, 0},     {false, false, false, 152, VK_DOWN, 0},
      {false, true, false, 152, VK_DOWN, -2},   {false, false, true, 152, VK_DOWN, 160},
      {false, false, true, 180, VK_DOWN, 0},    {false, true, false, -2, VK_DOWN, 0},
  };
  // One picker serves the whole table, so each pass sets all three options anew.
  for (const auto& k : keys) {
    f.picker->SetDefaultText(k.Default ? "Default" : "");
    f.picker->SetCustomText(k.Custom ? "Custom" : "");
    f.picker->SetShowSystemColors(k.System);
    EXPECT_EQ(p.NavigateFrom(k.From, k.Key), k.To) << k.From << " key " << k.Key << " d" << k.Default << " c"
                                                    << k.Custom << " s" << k.System;
  }
  // Without a custom row no key reaches -2.
  f.picker->SetDefaultText("Default");
  f.picker->SetCustomText("");
  // The last table row left the system cells off, so 159 is the highest start. -1 stands for no
  // position and -2 for the absent row, so neither is used as a start.
  for (int from = -3; from < 160; ++from)
    for (uint16_t key : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN})
      if (from != -2 && from != -1) ASSERT_NE(p.NavigateFrom(from, key), -2) << from;
}

TEST(ColorPopup, CombsIntensityAndStartColours) {
  TPickerFixture f;
  TColorPopup& p = f.popup();
  // The pop-up has not been opened here, so the test fills the comb lists itself.
  p.BuildCombs();
  // 127 is 1 + 6 * 21: a white centre, then six runs of 21 combs.
  ASSERT_EQ(p.ColorCombs().size(), 127u);
  ASSERT_EQ(p.GreyCombs().size(), 17u);
  EXPECT_EQ(p.ColorCombs()[0].Color, 0xFFFFFFu);
  const TColor corners[6] = {0xFF00FF, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000};
  // Entry 15 of each run is a fully saturated corner; for k = 1 that is comb 37, red. TColor keeps
  // red in its low byte, so the order is magenta, red, yellow, green, cyan, blue.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(p.ColorCombs()[1 + 21 * k + 15].Color, corners[k]) << k;
  EXPECT_EQ(p.ColorCombs()[1 + 15].X, 55);  // magenta lies right of the centre
  EXPECT_EQ(p.ColorCombs()[1 + 15].Y, 0);
  EXPECT_EQ(p.GreyCombs()[16].Color, 0u);

  // White is also the colour of comb 0, yet it selects cell 152, so cells are matched before
  // combs. A colour found in neither gives -1, and clDefault gives -3 even though this pop-up
  // shows no default row.
  struct {
    TColor Color;
    int Selected;
  } starts[] = {{0xFFFFFF, 152}, {0xF5DE93, 1}, {0x123457, -1}, {clNone, -1}, {clDefault, -3}};
  for (const auto& s : starts) {
    p.SelectColor(s.Color);
    EXPECT_EQ(p.Selected, s.Selected) << std::hex << s.Color;
  }
  const TColor comb = p.ColorCombs()[40].Color;
  // A colour found only among the combs selects the custom row and is remembered as the chosen
  // comb.
  p.SelectColor(comb);
  EXPECT_EQ(p.Selected, -2);
  EXPECT_EQ(p.ChosenCombColor(), comb);

  // Intensity dragged to the bottom: every colour comb black.
  f.picker->SetCustomText("Custom");
  p.CustomMode = true;
  // The comb panel was switched on by hand, so the height has to follow by hand too; otherwise the
  // drag below the bar would end outside the pop-up.
  p.SetHeight(p.ShownHeight());
  const int32_t x = p.BarRect.Left + 3;
  p.MouseDown(mbLeft, ssLeft, x, p.BarRect.Top + 5);
  EXPECT_EQ(p.TrackingMode, 3);
  p.MouseMove(ssLeft, x, p.BarRect.Bottom + 2);  // below the bar, still in the window
  // The position is clamped to the bar's end, so an exact comparison with zero holds.
  EXPECT_EQ(p.Intensity, 0.0f);
  EXPECT_EQ(p.HintAt(x, p.BarRect.Top + 2), "Intensity: 0%");
  // Built again so that the colours take up the new intensity.
  p.BuildCombs();
  for (const TComb& c : p.ColorCombs()) ASSERT_EQ(c.Color, 0u);
  p.MouseUp(mbLeft, 0, x, p.BarRect.Bottom + 2);
  EXPECT_EQ(p.TrackingMode, 0);
  // Hints count from 1, so cell 0 reads 001.
  EXPECT_EQ(p.HintAt(9, 5), "Color001");
}

// Selection is decided at the release: the default and custom rows react to MouseUp with no press
// before it. A colour is applied before the pop-up reports that it closed.
TEST(ColorPopup, MouseSelectionAndEvents) {
  TPickerFixture f;
  f.picker->SetDefaultText("Default");
  f.picker->SetCustomText("Custom");
  TColorPopup& p = f.popup();
  std::vector<std::string> events;
  f.picker->OnChange = [&](TComponent*) { events.push_back("change"); };
  f.picker->OnDefaultSelect = [&](TComponent*) { events.push_back("default"); };
  // Reads the state inside the handler, so the log also proves that DroppedDown has changed before
  // the event fires.
  f.picker->OnDropChanged = [&](TComponent*) { events.push_back(f.picker->DroppedDown() ? "open" : "closed"); };
  const TRect cell = p.CellRect(1);
  f.picker->SetDroppedDown(true);
  p.MouseDown(mbLeft, ssLeft, cell.Left + 5, cell.Top + 5);
  p.MouseUp(mbLeft, 0, cell.Left + 5, cell.Top + 5);
  EXPECT_EQ(f.picker->SelectionColor(), 0xF5DE93u);
  EXPECT_FALSE(f.picker->DroppedDown());
  EXPECT_EQ(events, (std::vector<std::string>{"open", "change", "closed"}));

  events.clear();
  f.picker->SetDroppedDown(true);
  p.MouseUp(mbLeft, 0, p.DefaultRect.Left + 5, p.DefaultRect.Top + 3);
  // Choosing the default row raises its own event and no change event.
  EXPECT_EQ(events, (std::vector<std::string>{"open", "default", "closed"}));

  // The custom row opens the comb panel; a comb chosen by a drag is applied.
  events.clear();
  f.picker->SetDroppedDown(true);
  p.MouseUp(mbLeft, 0, p.CustomRect.Left + 5, p.CustomRect.Top + 3);
  EXPECT_TRUE(p.CustomMode);
  EXPECT_TRUE(f.picker->DroppedDown());
  EXPECT_EQ(p.ShownHeight(), p.GreyRect.Bottom + 2 * E);
  // Full intensity and a fresh build come first, so the comb read next is the one the press will
  // hit.
  p.SetIntensity(1.0f);
  p.BuildCombs();
  const TComb& comb = p.ColorCombs()[30];
  // Comb coordinates are offsets from the centre of the comb area, which lies CombSize in from its
  // left and top.
  const int32_t cx = p.CombRect.Left + p.CombSize + comb.X, cy = p.CombRect.Top + p.CombSize + comb.Y;
  p.MouseDown(mbLeft, ssLeft, cx, cy);
  // 1 means a drag over the colour combs, while the intensity bar uses 3. The press already
  // chooses the comb; the release applies it and closes.
  EXPECT_EQ(p.TrackingMode, 1);
  EXPECT_EQ(p.ChosenCombColor(), comb.Color);
  p.MouseUp(mbLeft, 0, cx, cy);
  EXPECT_EQ(f.picker->SelectionColor(), comb.Color);
  EXPECT_FALSE(f.picker->DroppedDown());

  // A press outside closes without applying; Escape too.
  f.picker->SetDroppedDown(true);
  p.MouseDown(mbLeft, ssLeft, -5, -5);
  EXPECT_FALSE(f.picker->DroppedDown());
  EXPECT_EQ(f.picker->SelectionColor(), comb.Color);

  // A veto keeps it closed and fires nothing after it.
  events.clear();
  f.picker->OnDropChanging = [](TComponent*, bool& allowed) { allowed = false; };
  f.picker->SetDroppedDown(true);
  EXPECT_FALSE(f.picker->DroppedDown());
  EXPECT_TRUE(events.empty());
}

TEST(ColorPopup, EnterOnNothingWithoutADefaultRowOnlyCloses) {
  for (const bool withDefault : {false, true}) {
    TPickerFixture f;
    if (withDefault) f.picker->SetDefaultText("Default");
    int defaults = 0;
    f.picker->OnDefaultSelect = [&](TComponent*) { ++defaults; };
    // This colour is in no cell, so the pop-up opens with nothing selected.
    f.picker->SetSelectionColor(0x123457);
    f.picker->SetDroppedDown(true);
    // Clears any highlight left by opening, so that Enter finds neither a hovered nor a selected
    // entry.
    f.popup().Hover = -1;
    uint16_t key = VK_RETURN;
    f.popup().KeyDown(key, 0);
    EXPECT_FALSE(f.picker->DroppedDown());
    EXPECT_EQ(defaults, withDefault ? 1 : 0);
  }
}

// A key as the window system delivers it to the open pop-up.
void SendKey(TColorPopup& p, int key, Qt::KeyboardModifiers mods, const QString& text) {
  // The event goes to the native window if there is one, otherwise to the widget. sendEvent
  // delivers before it returns, so callers can check results at once and the event can live on the
  // stack.
  QKeyEvent e(QEvent::KeyPress, key, mods, text);
  QObject* to = p.Widget()->windowHandle() ? static_cast<QObject*>(p.Widget()->windowHandle()) : p.Widget();
  QCoreApplication::sendEvent(to, &e);
}

TEST(ColorPopup, AcceleratorsOfTheRowTexts) {
  // An ampersand marks the next character, reported in upper case, and a doubled one stands for
  // itself. In "&&&x" the first two make a literal "&" and the third marks X; a trailing one is
  // dropped.
  struct {
    const char* text;
    char16_t accel;
    const char* shown;
  } texts[] = {{"&Default", u'D', "Default"}, {"Cu&stom", u'S', "Custom"}, {"A&&B", 0, "A&B"},
               {"&&&x", u'X', "&x"},          {"end&", 0, "end"},           {"\xea\xb8\xb0\xeb\xb3\xb8", 0, "\xea\xb8\xb0\xeb\xb3\xb8"}};
  for (const auto& t : texts) {
    EXPECT_EQ(AcceleratorOf(t.text), t.accel) << t.text;
    EXPECT_EQ(StripAccelerator(t.text), t.shown) << t.text;
  }
  // The rows are as wide as their shown text.
  TPickerFixture a, b;
  a.picker->SetDefaultText("&Default");
  b.picker->SetDefaultText("Default");
  EXPECT_EQ(a.popup().DefaultRect, b.popup().DefaultRect);
}

TEST(ColorPopup, AltWithARowsAcceleratorChoosesThatRow) {
  TPickerFixture f;
  f.picker->SetDefaultText("&Default");
  f.picker->SetCustomText("Cu&stom");
  TColorPopup& p = f.popup();
  int defaults = 0;
  f.picker->OnDefaultSelect = [&](TComponent*) { ++defaults; };
  // The colour of cell 1, so the pop-up opens with a known selection that stray keys must not
  // move.
  f.picker->SetSelectionColor(0xF5DE93);
  f.picker->SetDroppedDown(true);
  ASSERT_EQ(p.Selected, 1);

  // Neither a plain letter nor Alt with a letter of no row does anything.
  SendKey(p, Qt::Key_S, Qt::NoModifier, "s");
  SendKey(p, Qt::Key_X, Qt::AltModifier, "x");
  EXPECT_EQ(p.Selected, 1);
  EXPECT_FALSE(p.CustomMode);

  // The custom row's letter selects it and opens the comb panel; the pop-up stays.
  SendKey(p, Qt::Key_S, Qt::AltModifier, "s");
  EXPECT_EQ(p.Selected, -2);
  EXPECT_TRUE(p.CustomMode);
  EXPECT_EQ(p.Height(), p.ShownHeight());
  EXPECT_TRUE(f.picker->DroppedDown());
  EXPECT_EQ(f.picker->SelectionColor(), 0xF5DE93u);
  uint16_t again = 'S';
  EXPECT_FALSE(p.SysKeyDown(again));  // already selected: the usual handling

  // The default row's letter chooses it and closes.
  SendKey(p, Qt::Key_D, Qt::AltModifier, "d");
  // The default row only raises its event; the selection colour stays as it was.
  EXPECT_EQ(defaults, 1);
  EXPECT_FALSE(f.picker->DroppedDown());
  EXPECT_EQ(f.picker->SelectionColor(), 0xF5DE93u);

  // An escaped "&&" marks no letter.
  TPickerFixture g;
  g.picker->SetDefaultText("&&Default");
  // Counts into the same variable, so the total has to stay at 1.
  g.picker->OnDefaultSelect = [&](TComponent*) { ++defaults; };
  g.picker->SetDroppedDown(true);
  SendKey(g.popup(), Qt::Key_D, Qt::AltModifier, "d");
  EXPECT_EQ(defaults, 1);
  EXPECT_TRUE(g.picker->DroppedDown());
  g.picker->SetDroppedDown(false);
}

TEST(ColorPicker, ButtonPressesAndPlacement) {
  TPickerFixture f;
  TColorPicker& b = *f.picker;
  // The rightmost 13 pixels open the pop-up instead of clicking.
  b.DropDownWidth = 13;
  int clicks = 0;
  b.OnClick = [&](TComponent*) { ++clicks; };
  b.MouseDown(mbLeft, ssLeft, 5, 5);
  EXPECT_EQ(b.State(), TColorPicker::bsDown);
  // Dragging off raises the button without ending the press, so returning and releasing inside
  // still clicks.
  b.MouseMove(ssLeft, -5, 5);
  EXPECT_EQ(b.State(), TColorPicker::bsUp);
  b.MouseMove(ssLeft, 5, 5);
  b.MouseUp(mbLeft, 0, 5, 5);
  EXPECT_EQ(b.State(), TColorPicker::bsUp);
  EXPECT_EQ(clicks, 1);
  b.MouseDown(mbLeft, ssLeft, 5, 5);
  b.MouseUp(mbLeft, 0, -5, 5);  // released outside: no click
  EXPECT_EQ(clicks, 1);
  b.MouseDown(mbLeft, ssLeft, b.Width() - 3, 5);  // the drop-down part
  EXPECT_TRUE(b.DroppedDown());
  EXPECT_TRUE(b.DropDownPressed());
  b.SetDroppedDown(false);
  EXPECT_EQ(clicks, 1);

  // The pop-up goes one pixel left of the button and directly below it: (100 - 1, 117). A bottom
  // of 1017 + 400 = 1417 exceeds 1040, so it moves above to 600, while 640 + 400 = 1040 still
  // fits. At the right edge 1899 + 164 is too far, so x becomes 1756. Negative coordinates are
  // valid and are not pulled to 0.
  const TRect work{0, 0, 1920, 1040};
  struct {
    TRect Work, Button;
    TPoint At;
  } cases[] = {
      {work, {100, 100, 136, 117}, {99, 117}},
      {work, {100, 1000, 136, 1017}, {99, 1000 - 400}},       // above the button near the bottom
      {work, {100, 623, 136, 640}, {99, 640}},                // just fits below
      {work, {1900, 100, 1936, 117}, {1920 - 164, 117}},      // the right edge
      {{-1280, 0, 0, 1024}, {-1270, 100, -1234, 117}, {-1271, 117}},  // a monitor left of the primary
  };
  for (const auto& c : cases) {
    const TPoint at = PlaceColorPopup(c.Work, c.Button, TSize{164, 400});
    EXPECT_EQ(at.X, c.At.X);
    EXPECT_EQ(at.Y, c.At.Y);
  }
}

TEST(ColorPicker, SpeedButtonGroupAndAccelerator) {
  TComponent owner(nullptr);
  auto* a = new TColorPicker(&owner);
  auto* b = new TColorPicker(&owner);
  // A shared non-zero index under one owner makes the two exclusive: pressing b down releases a.
  a->GroupIndex = b->GroupIndex = 1;
  a->SetDown(true);
  b->SetDown(true);
  EXPECT_FALSE(a->Down());
  EXPECT_TRUE(b->Down());
  b->SetDown(false);  // the last one stays down without AllowAllUp
  EXPECT_TRUE(b->Down());
  b->AllowAllUp = true;
  b->SetDown(false);
  EXPECT_FALSE(b->Down());
  a->SetCaption("&Border");
  EXPECT_EQ(a->Accelerator(), u'B');
  int clicks = 0;
  a->OnClick = [&](TComponent*) { ++clicks; };
  // Matching ignores case and the result tells whether the key was used; a match counts as a
  // click.
  EXPECT_TRUE(a->DialogChar(u'b'));
  EXPECT_FALSE(a->DialogChar(u'x'));
  EXPECT_EQ(clicks, 1);
  // A caption puts the indicator under it as a bar of at most 6 pixels.
  a->SetBounds(0, 0, 80, 30);
  const TRect ind = a->IndicatorRect();
  EXPECT_LE(ind.Height(), 6);
  EXPECT_GT(ind.Width(), 0);
}

}  // namespace
