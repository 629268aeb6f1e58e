// The browser's input: click, key and band sequences against the selection
// and the cursor, the drag start and picture, the pop-up menu and touch.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "photos/drag_drop_comp.h"
#include "photos/image_array.h"
#include "photos/photo_browser.h"
#include "photos/print_sizes.h"
#include "controls/skin_pictures.h"
#include "platform/application.h"
#include "platform/drag.h"
#include "platform/menus.h"
#include "platform/timer.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/test_support.h"

using namespace VCL_PhotoBrowser;
using xTypes_Photo::TCMYD_Halvora;

namespace {

// A 300 x H browser at ThumbSize 80, CellHeight 100, three columns: entry n
// sits at (10 + 90c, 10 + 110r), its thumbnail at +(10..70, 20..60).
struct TBrowser {
  // The folder is declared before the browser and so outlives it when the fixture is destroyed.
  testsupport::TempDir dir;
  TPhoto_Browser b{nullptr};
  // The entries are put straight into the list, and Refresh then lays them out. Thumb and Margin
  // read the resulting Cell, so a test that adds entries later has to refresh again before it asks
  // for points.
  explicit TBrowser(int32_t entries, int32_t height = 400) {
    b.SetBounds(0, 0, 300, height);
    b.SetCMYD_Active(false);
    b.SetThumbSize(80);
    b.RequestDirectory(dir.Path().string());
    for (int32_t i = 1; i <= entries; ++i) Add("p" + std::to_string(i) + ".jpg");
    b.Refresh();
  }
  // No file is written for the entry. Numbers start at 1, and ImageId is the same number, under
  // which the picture is stored.
  void Add(const std::string& name, uint8_t format = fmtJpg) {
    TImgDB& db = b.ImgDB();
    const int32_t n = ++db.Count;
    TImgDBEntry& e = db.Items[static_cast<size_t>(n)];
    StrToLenStr(name, e.Path);
    e.Format = format;
    e.ImageId = n;
    e.PaperSize = 14;
    e.FileSize = 2048;
    e.PixelSize = TPoint{640, 480};
    // Within the 80 by 100 cell the thumbnail covers just x 10 to 70 and y 20 to 60; the rest is
    // margin, and a press there counts as a press beside the thumbnail.
    e.ThumbOffset = TPoint{10, 20};
    e.ThumbExtent = TPoint{60, 40};
    TBitmap32 cell = testsupport::Flat(80, 100, testsupport::Px(uint8_t(20 * n), 40, 90, 255));
    b.Images()->PutBitmap(n, cell);
  }
  // Client point of entry n's thumbnail (or its margin).
  TPoint Thumb(int32_t n) {
    // The centre of the thumbnail is 10 + 30 and 20 + 20 into the cell. Cell is in grid
    // coordinates, so the scroll position is taken off to get a client point. Entry 5 has its cell
    // at (100,120) and gives (140,160) when unscrolled. A point taken before scrolling is stale
    // afterwards.
    const TPoint c = b.ImgDB().Items[static_cast<size_t>(n)].Cell;
    return TPoint{c.X + 40, c.Y + 40 - b.GridScroll().ScrollPos};
  }
  TPoint Margin(int32_t n) {
    const TPoint c = b.ImgDB().Items[static_cast<size_t>(n)].Cell;
    // Two pixels into the cell lies inside it but short of the thumbnail, which starts at (10,20).
    return TPoint{c.X + 2, c.Y + 2 - b.GridScroll().ScrollPos};
  }
  // The left button is part of the shift state on the press and no longer on the release, as it is
  // already up by then. A modifier is held through both.
  void Click(TPoint p, TShiftState shift = 0) {
    b.MouseDown(mbLeft, ssLeft | shift, p.X, p.Y);
    b.MouseUp(mbLeft, shift, p.X, p.Y);
  }
  void Key(uint16_t vk, TShiftState shift = 0) {
    b.KeyDown(vk, shift);
    b.KeyUp(vk, shift);
  }
  // The scan begins at slot 0, which holds no entry, so a selection that strays there shows up in
  // the result.
  std::vector<int32_t> Sel() {
    std::vector<int32_t> v;
    for (int32_t i = 0; i <= b.ImgDB().Count; ++i)
      if (b.ImgDB().Items[static_cast<size_t>(i)].Selected) v.push_back(i);
    return v;
  }
  std::vector<int32_t> Cursor() {
    return {b.SelCursor().Anchor, b.SelCursor().Current, b.ImgDB().Focus};
  }
  TCMYD_Halvora CMYD(int32_t n) { return UnpackCMYD(b.ImgDB().Items[static_cast<size_t>(n)].CMYD); }
};

using V = std::vector<int32_t>;

}  // namespace

TEST(BrowserInput, ClickSequences) {
  TBrowser t(9);
  // The steps share one browser, each going on from the state before. Ctrl clicks leave the anchor
  // at 2, so Shift on 6 selects 2 to 6 and drops the earlier lone 4. A plain click inside a
  // selection keeps it and moves just Focus; a click on the margin empties it and leaves the
  // cursor as it was.
  struct {
    const char* what;
    std::function<void()> act;
    V selected, cursor;  // cursor: Anchor, Current, Focus
  } steps[] = {
      {"click 2", [&] { t.Click(t.Thumb(2)); }, {2}, {2, 2, 2}},
      // Image mode: a click that leaves its entry selected moves Focus there.
      {"ctrl 4", [&] { t.Click(t.Thumb(4), ssCtrl); }, {2, 4}, {2, 2, 4}},
      {"ctrl 2", [&] { t.Click(t.Thumb(2), ssCtrl); }, {4}, {2, 2, 4}},
      {"shift 6", [&] { t.Click(t.Thumb(6), ssShift); }, {2, 3, 4, 5, 6}, {2, 6, 6}},
      {"inside the selection", [&] { t.Click(t.Thumb(4)); }, {2, 3, 4, 5, 6}, {2, 6, 4}},
      {"outside it", [&] { t.Click(t.Thumb(8)); }, {8}, {8, 8, 8}},
      // Shift was pressed and released outside the browser: the click's own
      // modifiers count, so this is a plain click.
      {"stale shift", [&] {
         // There is no KeyUp for this Shift, so the browser last heard that it was down. The
         // following click carries no modifier and must select 1 alone, not a range.
         uint16_t k = VK_SHIFT;
         t.b.KeyDown(k, ssShift);
         t.Click(t.Thumb(1));
       }, {1}, {1, 1, 1}},
      {"margin", [&] { t.Click(t.Margin(5)); }, {}, {1, 1, 1}},
  };
  for (const auto& s : steps) {
    s.act();
    EXPECT_EQ(t.Sel(), s.selected) << s.what;
    EXPECT_EQ(t.Cursor(), s.cursor) << s.what;
  }
}

TEST(BrowserInput, RubberBand) {
  TBrowser t(9);
  // Entries 1 and 2 lie in the band (5,5)-(150,50); 2 and 3 in (150,5)-(290,50).
  t.Click(t.Thumb(1));
  t.b.MouseDown(mbLeft, ssLeft, 5, 5);
  EXPECT_TRUE(t.b.BandActive()) << "a press off the thumbnails starts a band";
  EXPECT_EQ(t.Sel(), V{});
  // Touching a thumbnail is enough. Thumbnail 2 spans x 110 to 170 and y 30 to 70, and the band
  // ends in it at (150,50). Thumbnail 3 starts at x 200 and stays out.
  t.b.MouseMove(ssLeft, 150, 50);
  EXPECT_EQ(t.Sel(), (V{1, 2}));
  t.b.MouseUp(mbLeft, 0, 150, 50);
  EXPECT_FALSE(t.b.BandActive());
  EXPECT_EQ(t.Sel(), (V{1, 2}));

  // With Shift the marked entries show through their band frame and are
  // selected on release.
  t.b.MouseDown(mbLeft, ssLeft | ssShift, 5, 5);
  // Until the release the result is held in InBand alone, and Selected stays empty.
  t.b.MouseMove(ssLeft | ssShift, 150, 50);
  EXPECT_EQ(t.Sel(), V{});
  EXPECT_EQ(t.b.ImgDB().Items[2].InBand, 1);
  t.b.MouseUp(mbLeft, ssShift, 150, 50);
  EXPECT_EQ(t.Sel(), (V{1, 2}));
  EXPECT_EQ(t.b.ImgDB().Items[2].InBand, 0);

  // Ctrl keeps the selection at the press; the band without Shift then replaces it.
  t.b.MouseDown(mbLeft, ssLeft | ssCtrl, 295, 5);
  EXPECT_EQ(t.Sel(), (V{1, 2}));
  // The band is drawn from right to left, so its corners have to be put in order before it is
  // compared with the thumbnails.
  t.b.MouseMove(ssLeft | ssCtrl, 150, 50);
  t.b.MouseUp(mbLeft, ssCtrl, 150, 50);
  EXPECT_EQ(t.Sel(), (V{2, 3}));
}

TEST(BrowserInput, BandAutoScrollGrowsAndStopsOnRelease) {
  TBrowser t(30, 300);  // ten rows: the grid scrolls
  ASSERT_TRUE(t.b.GridScroll().ScrollNeeded);
  t.b.MouseDown(mbLeft, ssLeft, 5, 5);
  // Five pixels below the browser's lower edge: leaving the area while a band is drawn switches
  // the timer on.
  t.b.MouseMove(ssLeft, 150, t.b.Height() + 5);
  ASSERT_NE(t.b.BandTimer(), nullptr);
  EXPECT_TRUE(t.b.BandTimer()->Enabled());
  EXPECT_EQ(t.b.BandTimer()->Interval(), 20u);
  V steps;
  int32_t pos = t.b.GridScroll().ScrollPos;
  for (int i = 0; i < 7; ++i) {
    // The timer's tick is called by hand, so the test neither waits nor depends on the clock.
    t.b.BandTimer()->Tick();
    steps.push_back(t.b.GridScroll().ScrollPos - pos);
    pos = t.b.GridScroll().ScrollPos;
  }
  // The scroll grows by 3 with each tick, from 15 up to 33, together 168 over the seven ticks.
  EXPECT_EQ(steps, (V{15, 18, 21, 24, 27, 30, 33}));
  // The band is kept in grid coordinates: the pointer's client y plus the scroll position. At
  // height 300, scrolled by 168 from the top, that is 305 + 168 = 473.
  EXPECT_EQ(t.b.BandRect().Bottom, t.b.Height() + 5 + pos) << "the band's lower edge moves with the grid";
  t.b.MouseUp(mbLeft, 0, 150, t.b.Height() + 5);
  EXPECT_FALSE(t.b.BandTimer()->Enabled());
  // A tick that arrives after the release must not move the grid any more.
  t.b.BandTimer()->Tick();
  EXPECT_EQ(t.b.GridScroll().ScrollPos, pos);
  // Upward from a scrolled grid, and back inside stops it.
  t.b.MouseDown(mbLeft, ssLeft, 5, 100);
  t.b.MouseMove(ssLeft, 5, -3);
  t.b.BandTimer()->Tick();
  // The first step of a new band is 15 again, not 36, so the growth starts over with every band.
  EXPECT_EQ(t.b.GridScroll().ScrollPos, pos - 15);
  // The button is still held here; coming back inside is enough to stop the scrolling.
  t.b.MouseMove(ssLeft, 5, 50);
  EXPECT_FALSE(t.b.BandTimer()->Enabled());
  t.b.MouseUp(mbLeft, 0, 5, 50);
}

TEST(BrowserInput, KeyNavigation) {
  TBrowser t(8);  // rows 1-3, 4-6, 7-8
  // Three columns make up and down a step of 3. Down from 7 would reach 10, past the end: without
  // Shift it goes to the last entry, 8, and with Shift it stays on 7. Page down from 1 would also
  // reach 10 and lands on 7, the same column in the last row. With Shift the anchor stays where
  // the click put it.
  struct {
    const char* what;
    std::vector<std::pair<uint16_t, TShiftState>> keys;
    int32_t start;  // clicked first (0: nothing)
    V selected, cursor;
  } cases[] = {
      {"shift end from nothing", {{VK_END, ssShift}}, 0, {1, 2, 3, 4, 5, 6, 7, 8}, {0, 8, 8}},
      {"end", {{VK_END, 0}}, 2, {8}, {8, 8, 8}},
      {"home with shift", {{VK_HOME, ssShift}}, 5, {1, 2, 3, 4, 5}, {5, 1, 1}},
      {"page up on the first row", {{VK_PRIOR, 0}}, 2, {2}, {2, 2, 2}},
      {"up on the first row", {{VK_UP, 0}}, 3, {3}, {3, 3, 3}},
      {"down on the last row", {{VK_DOWN, 0}}, 7, {8}, {8, 8, 8}},
      {"down with shift on the last row", {{VK_DOWN, ssShift}}, 7, {7}, {7, 7, 7}},
      {"down", {{VK_DOWN, 0}}, 2, {5}, {5, 5, 5}},
      {"shift right twice", {{VK_RIGHT, ssShift}, {VK_RIGHT, ssShift}}, 2, {2, 3, 4}, {2, 4, 4}},
      {"left at the first", {{VK_LEFT, 0}}, 1, {1}, {1, 1, 1}},
      {"right at the last", {{VK_RIGHT, 0}}, 8, {8}, {8, 8, 8}},
      {"page down", {{VK_NEXT, 0}}, 1, {7}, {7, 7, 7}},  // four rows a page here: three rows down
  };
  for (const auto& c : cases) {
    // The cases share one browser, so selection and focus are cleared first. A click then sets the
    // anchor, or Escape is pressed when the case starts from nothing.
    t.b.ClearSelection();
    t.b.ImgDB().Focus = 0;
    if (c.start) t.Click(t.Thumb(c.start));
    else t.Key(VK_ESCAPE);
    for (const auto& k : c.keys) t.Key(k.first, k.second);
    EXPECT_EQ(t.Sel(), c.selected) << c.what;
    EXPECT_EQ(t.Cursor(), c.cursor) << c.what;
  }
}

TEST(BrowserInput, CtrlLetterKeysOnlyWithExactlyCtrl) {
  TBrowser t(4);
  t.Click(t.Thumb(2));
  t.Key('A', ssCtrl | ssShift);
  EXPECT_EQ(t.Sel(), V{2});
  t.Key('A', ssCtrl);
  EXPECT_EQ(t.Sel(), (V{1, 2, 3, 4}));
  t.Key('E', ssCtrl | ssAlt);
  EXPECT_EQ(t.Sel(), (V{1, 2, 3, 4}));
  t.Key('E', ssCtrl);
  EXPECT_EQ(t.Sel(), V{});
  // One entry is selected again, so the presses of D have something to delete and the silence of
  // the first two is due to the modifiers.
  t.Click(t.Thumb(3));
  {
    testsupport::TDialogAnswers answers;
    t.Key('D', ssCtrl | ssShift);
    t.Key('D', 0);
    EXPECT_TRUE(answers.Shown().empty());
    // The answer is No, which is why the count of four still holds at the end.
    answers.Queue(IDNO);
    t.Key('D', ssCtrl);
    EXPECT_EQ(answers.Shown().size(), 1u) << "Ctrl+D asks before deleting";
  }
  EXPECT_EQ(t.b.ImgDB().Count, 4);
}

TEST(BrowserInput, KeypadStepsAndProtection) {
  TBrowser t(3);
  t.Click(t.Thumb(2));
  // The same key steps by 1 alone, by 2 with Alt and by 3 with Ctrl, so C runs 0, 1, 3, 6. With
  // both held it steps by 3 again, to 9.
  t.Key(VK_NUMPAD0 + 4);
  EXPECT_EQ(t.CMYD(2).C, 1);
  t.Key(VK_NUMPAD0 + 4, ssAlt);
  EXPECT_EQ(t.CMYD(2).C, 3);
  t.Key(VK_NUMPAD0 + 4, ssCtrl);
  EXPECT_EQ(t.CMYD(2).C, 6);
  t.Key(VK_NUMPAD0 + 4, ssCtrl | ssAlt);
  EXPECT_EQ(t.CMYD(2).C, 9) << "Ctrl wins over Alt";
  struct {
    uint16_t key;
    // A pointer to member names the channel, so one loop can check every key against its own part
    // of the colour.
    int8_t TCMYD_Halvora::*part;
    int32_t change;
  } pad[] = {
      {VK_NUMPAD0 + 0, &TCMYD_Halvora::D, -3}, {VK_NUMPAD0 + 1, &TCMYD_Halvora::D, -1},
      {VK_NUMPAD0 + 3, &TCMYD_Halvora::D, 1},  {VK_DECIMAL, &TCMYD_Halvora::D, 3},
      {VK_NUMPAD0 + 5, &TCMYD_Halvora::M, 1},  {VK_NUMPAD0 + 8, &TCMYD_Halvora::M, -1},
      {VK_NUMPAD0 + 6, &TCMYD_Halvora::Y, 1},  {VK_NUMPAD0 + 9, &TCMYD_Halvora::Y, -1},
      {VK_NUMPAD0 + 7, &TCMYD_Halvora::C, -1},
  };
  for (const auto& p : pad) {
    // The value is read afresh before every key, so a row needs no knowledge of what the rows
    // above it did.
    const int32_t before = t.CMYD(2).*p.part;
    t.Key(p.key);
    EXPECT_EQ(t.CMYD(2).*p.part, before + p.change) << p.key;
  }
  // The rows above change D by -3, -1, 1 and 3, which sums to 0. It is raised to 1 first, so that
  // the reset has something to undo.
  t.Key(VK_NUMPAD0 + 3);
  t.Key(VK_NUMPAD0 + 2);
  EXPECT_EQ(t.CMYD(2).D, 0) << "keypad 2 resets the density";
  // C is still 8 at this point, 9 less the one step down, so Backspace has to clear more than the
  // density.
  t.Key(VK_BACK);
  EXPECT_EQ(t.CMYD(2), (TCMYD_Halvora{}));

  // Protected: the editing keys do nothing; navigation still works.
  t.b.SetInputProtect(true);
  t.b.SkipPrint = false;
  // The hook catches dialogs, so a delete question asked in spite of the protection would be
  // recorded below.
  testsupport::TDialogAnswers answers;
  for (uint16_t k : {uint16_t(VK_NUMPAD0 + 4), uint16_t(VK_NUMPAD0 + 0), uint16_t(VK_DECIMAL), uint16_t(VK_ADD),
                     uint16_t(VK_SUBTRACT), uint16_t(VK_BACK), uint16_t(VK_SPACE), uint16_t(VK_RETURN),
                     uint16_t(VK_DELETE)})
    t.Key(k);
  t.Key('D', ssCtrl);
  EXPECT_EQ(t.CMYD(2), (TCMYD_Halvora{}));
  EXPECT_TRUE(answers.Shown().empty());
  // The selection moves from 2 to 3, which also shows that none of the keys before it had removed
  // or deselected the entry.
  t.Key(VK_RIGHT);
  EXPECT_EQ(t.Sel(), V{3});
}

TEST(BrowserInput, DragStartsPastMyDragLen) {
  TBrowser t(3);
  int starts = 0;
  t.b.OnStartDrag = [&](TComponent*, TDragObject*&) {
    ++starts;
    // The drag is ended as soon as it has been counted, so the next case begins without one
    // running.
    DragManager::Cancel();
  };
  const TPoint p = t.Thumb(1);
  struct {
    TPoint move;
    int starts;
  } cases[] = {{{1, 1}, 0}, {{2, 0}, 1}, {{0, -2}, 1}, {{1, 0}, 0}};
  // Two pixels along one axis start a drag and one does not. (1,1) starts none although its parts
  // add up to 2, so the two distances are not summed.
  for (const auto& c : cases) {
    starts = 0;
    t.b.MouseDown(mbLeft, ssLeft, p.X, p.Y);
    t.b.MouseMove(ssLeft, p.X + c.move.X, p.Y + c.move.Y);
    // This move is twice as far, for (1,1) as much as (2,2), yet it must not start anything, since
    // no button is reported down.
    t.b.MouseMove(0, p.X + 2 * c.move.X, p.Y + 2 * c.move.Y);  // no button: no drag
    EXPECT_EQ(starts, c.starts) << c.move.X << "," << c.move.Y;
    t.b.MouseUp(mbLeft, 0, p.X, p.Y);
  }
}

TEST(BrowserInput, DragPictureStacksTheFirstOnTop) {
  TBrowser t(0);
  const std::string dir = t.b.Directory();
  for (const char* name : {"a.jpg", "deck.ppt", "pack.zip", "b.jpg"}) {
    testsupport::WriteFileBytes(dir + name, "x");
    // All of them are entered as JPEG, so the icons expected below for deck.ppt and pack.zip must
    // come from the file name and not from Format.
    t.Add(name, fmtJpg);
  }
  t.Add("gone.jpg");  // listed, but no file: skipped
  t.b.Refresh();
  struct {
    V selected;
    // The picture is square: 150 when nothing can be drawn, 160 for one file and 180 for the four
    // that exist.
    int32_t side;
    std::vector<std::string> files;
  } cases[] = {
      {{1}, 160, {"a.jpg"}},
      {{5, 1, 2, 3, 4}, 180, {"a.jpg", "deck.ppt", "pack.zip", "b.jpg", "gone.jpg"}},
      {{5}, 150, {"gone.jpg"}},
  };
  for (const auto& c : cases) {
    t.b.ClearSelection();
    for (int32_t i : c.selected) t.b.ImgDB().Items[static_cast<size_t>(i)].Selected = 1;
    // The old content must be gone from the list afterwards. The result follows the entry order,
    // not the order of marking, and keeps gone.jpg even though no picture is drawn for it.
    std::vector<std::string> list{"stale"};
    TBitmap32 pic;
    t.b.PrepareDrag(list, pic, clPurple);
    std::vector<std::string> expect;
    for (const std::string& f : c.files) expect.push_back(dir + f);
    EXPECT_EQ(list, expect);
    EXPECT_EQ((TPoint{pic.Width(), pic.Height()}), (TPoint{c.side, c.side}));
    // The lowest right pixel is not covered by any picture, so it shows the fill.
    EXPECT_EQ(pic.Pixel(c.side - 1, c.side - 1), 0xFF800080u) << "filled with the transparent colour";
  }
  // Three pictures: a.jpg's cell at (0,0) on top, the presentation icon at
  // (10,10), the archive icon at (20,20) under them.
  t.b.ClearSelection();
  for (int32_t i : {1, 2, 3}) t.b.ImgDB().Items[static_cast<size_t>(i)].Selected = 1;
  std::vector<std::string> list;
  TBitmap32 pic;
  t.b.PrepareDrag(list, pic, clPurple);
  TBitmap32 cell, ppt, zip;
  t.b.Images()->GetBitmap(1, cell);
  LoadSkinBitmap("ICN_PowerPoint", ppt);
  LoadSkinBitmap("ICN_Zip", zip);
  ASSERT_FALSE(ppt.Empty());
  EXPECT_EQ(pic.Pixel(5, 5), cell.Pixel(5, 5) | 0xFF000000u);
  // x 85 is past the cell's width of 80, so the icon shows. It sits at (10,10), which makes this
  // its own pixel (75,40).
  EXPECT_EQ(pic.Pixel(85, 50), ppt.Pixel(75, 40) | 0xFF000000u) << "right of the cell: the icon below";
  // The test depends on the icon being opaque here and see-through at (95,95), so both are checked
  // first. At offset (20,20) they become (70,112) and (115,115) in the stack.
  ASSERT_EQ(zip.Pixel(50, 92) >> 24, 255u);
  EXPECT_EQ(pic.Pixel(70, 112), zip.Pixel(50, 92));
  EXPECT_EQ(zip.Pixel(95, 95) >> 24, 0u);
  EXPECT_EQ(pic.Pixel(115, 115), 0xFF800080u) << "an icon's see-through pixels keep the purple";
}

TEST(BrowserInput, MenuItemsPerCaseAndTheEntryUnderThePoint) {
  TBrowser t(12, 300);
  MenuTestHook::Enable();
  MenuTestHook::Clear();
  // The verbs of the menu opened last; one must have been recorded before this is called.
  auto shown = [] {
    std::vector<std::string> v;
    for (const TMenuCommand& c : MenuTestHook::Shown().back()) v.push_back(c.Verb);
    return v;
  };
  using S = std::vector<std::string>;
  t.b.SetScrollPos(60);
  t.b.Refresh();
  t.Click(t.Thumb(1));
  t.Click(t.Thumb(2), ssCtrl);
  // Third row (entries 7..9), scrolled: the menu's Select takes the entry clicked.
  const TPoint p = t.Thumb(8);
  // The choice is queued before the press, since the menu opens and is answered inside MouseDown.
  MenuTestHook::QueueVerb("Select");
  t.b.MouseDown(mbRight, ssRight, p.X, p.Y);
  // The right press on an unselected entry leaves 1 and 2 selected, so Select adds 8 to them.
  EXPECT_EQ(t.Sel(), (V{1, 2, 8}));
  EXPECT_EQ(shown(), (S{"View", "Exif", "Select", "Unselect", "Delete", "SelectAll", "UnselectAll", "Refresh"}));

  t.b.ImgDB().Items[9].Format = fmtPNG;
  // The Exif bit is set on purpose: the item is still left out for entry 9, which has just been
  // made a PNG.
  t.b.PopUpItems = PopUpBit(piView) | PopUpBit(piExif) | PopUpBit(piSelectAll);
  t.b.SetFileDelete(false);
  t.b.MouseDown(mbRight, ssRight, t.Thumb(9).X, t.Thumb(9).Y);
  EXPECT_EQ(shown(), (S{"View", "SelectAll"})) << "no EXIF item for other kinds";

  t.b.PopUpItems = AllPopUpItems;
  // x 295 is right of the last column. The press also clears the selection, as the next checks
  // show.
  t.b.MouseDown(mbRight, ssRight, 295, 5);
  EXPECT_EQ(shown(), (S{"View", "SelectAll", "UnselectAll", "Refresh"})) << "away from a thumbnail";
  EXPECT_EQ(t.Sel(), V{});

  // Protected: no Delete item, and the item's action refuses too.
  t.b.SetFileDelete(true);
  t.b.DeleteProtect = true;
  t.b.MouseDown(mbRight, ssRight, t.Thumb(8).X, t.Thumb(8).Y);
  EXPECT_EQ(shown(), (S{"View", "Exif", "Select", "Unselect", "SelectAll", "UnselectAll", "Refresh"}));
  {
    testsupport::TDialogAnswers answers;
    // MenuClick is called directly, past the menu that no longer offers Delete, to show that the
    // action checks the protection as well.
    t.b.MenuClick(piDelete);
    t.Key(VK_DELETE);
    t.Key('D', ssCtrl);
    EXPECT_TRUE(answers.Shown().empty());
    t.b.DeleteProtect = false;
    // With the protection lifted, the same three ways ask one question each. They are answered No,
    // so the entries stay for the next one.
    answers.Queue(IDNO).Queue(IDNO).Queue(IDNO);
    t.b.MenuClick(piDelete);
    t.Key(VK_DELETE);
    t.Key('D', ssCtrl);
    EXPECT_EQ(answers.Shown().size(), 3u);
  }
  // The hook is switched through static calls and not tied to this test's objects, so it is turned
  // off again for the tests that follow.
  MenuTestHook::Disable();
}

TEST(BrowserInput, EndToEndDragThroughTheHost) {
  // The host window: the browser and a target panel; the host's OnStartDrag
  // makes the drag picture and hands the drag to the drag window.
  TForm host(nullptr);
  host.SetBorderStyle(bsNoneBorder);
  host.SetBounds(100, 100, 700, 500);
  // Declared after the host, so it is destroyed before it.
  TBrowser t(3);
  t.b.SetParent(&host);
  t.b.Show();
  TCustomControl target(&host);
  target.SetParent(&host);
  target.SetBounds(400, 0, 200, 200);
  target.Show();
  host.Show();
  Application.ProcessMessages();
  Screen.FormActivated(&host);
  TDragDrop_Comp drag(nullptr);
  std::string dropped;
  drag.OnDrop = [&](pDragDrop_Info info, TControl* on, TPoint xy) {
    // Everything about the drop goes into one string: the control under it, the point in that
    // control, the kind given to StartDrag and the number of files.
    dropped = (on == &target ? "target " : "elsewhere ") + std::to_string(xy.X) + "," + std::to_string(xy.Y) + " " +
              info->Source.Kind + " " + std::to_string(info->Source.Strings.size());
  };
  t.b.OnStartDrag = [&](TComponent*, TDragObject*&) {
    std::vector<std::string> files;
    TBitmap32 pic;
    t.b.PrepareDrag(files, pic, clPurple);
    // The handler starts the drag window's own drag and leaves the drag object unset, so
    // DragManager must stay inactive, as is checked below.
    drag.StartDrag(&t.b, pic, &files, "Img", 0);
  };
  const TPoint p = t.Thumb(2);
  t.b.MouseDown(mbLeft, ssLeft, p.X, p.Y);
  // The real cursor is put where the move is reported, three pixels along and so past the distance
  // that starts a drag.
  Screen.SetCursorPos(t.b.ClientToScreen(TPoint{p.X + 3, p.Y}));
  t.b.MouseMove(ssLeft, p.X + 3, p.Y);
  ASSERT_TRUE(drag.Info.Tracking);
  EXPECT_FALSE(DragManager::Active());
  EXPECT_EQ(drag.Info.Form->Width(), 150) << "no file behind the entry: no picture on the purple";
  TMouseHookEvent e;
  e.Msg = mhButtonUp;
  // The release is sent through the mouse hooks in screen coordinates and not to the browser. It
  // must come back as (30,40) within the target.
  e.Screen = target.ClientToScreen(TPoint{30, 40});
  EXPECT_TRUE(CallMouseHooks(e));
  EXPECT_EQ(dropped, "target 30,40 Img 1");
  // The browser is taken off the host before either of them is destroyed.
  t.b.SetParent(nullptr);
}

TEST(BrowserInput, TouchPansAndSelects) {
  TBrowser t(30, 300);
  t.b.SetUIDevice(udTouch);
  EXPECT_TRUE(t.b.AcceptTouch());
  const TPoint p = t.Thumb(2);
  // GestureNotify takes screen coordinates, whereas MouseMove below takes client ones. The touch
  // itself selects the entry and sets the whole cursor, as a click would.
  t.b.GestureNotify(t.b.ClientToScreen(p));
  EXPECT_EQ(t.Sel(), V{2});
  EXPECT_EQ(t.Cursor(), (V{2, 2, 2}));
  // The finger goes up by 10: the grid follows at twice its way (wheel 4 x dy).
  t.b.MouseMove(ssLeft, p.X, p.Y + 10);
  EXPECT_EQ(t.b.GridScroll().ScrollPos, 0) << "pulled down at the top: stays";
  // The touch is begun anew so that the next move counts from p: 10 up scrolls by 20.
  t.b.GestureNotify(t.b.ClientToScreen(p));
  t.b.MouseMove(ssLeft, p.X, p.Y - 10);
  EXPECT_EQ(t.b.GridScroll().ScrollPos, 20);
  t.b.MouseUp(mbLeft, 0, p.X, p.Y - 10);
  t.b.SetUIDevice(udMouse);
  EXPECT_FALSE(t.b.AcceptTouch());
}
