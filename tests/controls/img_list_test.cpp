/*
 * Exercises the picture list at three levels: where its items are placed, what Render puts in the
 * buffer, and how mouse, wheel, scroll bar and gesture calls change its state. Items go in through
 * AddItem and are read back by walking the chain from FirstItem, in the order they were added,
 * hidden ones included. The input tests share a fixture with a shown form, and their steps build
 * on the ScrollTop and selection left by earlier steps.
 */
#include "controls/img_list.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/drag.h"

namespace {

TBitmap32 Picture(int w, int h, uint32_t colour = 0xFF3060C0u) {
  TBitmap32 b(w, h, pf32bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Pixel(x, y) = colour;
  return b;
}

struct TItem {
  uint8_t Kind;
  const char* Name;
  int Tag;
  const char* Hint;
  const char* Title;
};

// View() is called before the walk and its result dropped, so that X and Y are read from an
// up-to-date layout.
std::vector<TPoint> Positions(TImgList& list) {
  list.View();
  std::vector<TPoint> v;
  for (TImg_Data* d = list.FirstItem(); d; d = d->Next) v.push_back(TPoint{d->X, d->Y});
  return v;
}

// pic ends with this call, so the items must not need the pointer after AddItem returns. Only kind
// 1 gets a picture; a title gets null.
void Fill(TImgList& list, const std::vector<TItem>& items, int side = 50) {
  const TBitmap32 pic = Picture(side, side);
  for (const TItem& i : items)
    list.AddItem(i.Kind, i.Name, i.Tag, i.Kind == 1 ? &pic : nullptr, i.Hint, i.Title, 0);
}

}  // namespace

TEST(ImgListLayout, RowsTitlesAndFilters) {
  // Items that a filter hides are expected at this position, far outside the list, and stay in the
  // chain.
  const TPoint H{-1000, -1000};
  using P = std::vector<TPoint>;
  const std::vector<TItem> four = {{1, "a", 0, "1", "x"}, {1, "a", 0, "2", ""}, {1, "a", 0, "3", ""}, {1, "a", 0, "4", ""}};
  // Visible items close up, so a hidden second item leaves (75, 10) to the third. In the title
  // case the first title is at y 10, its picture 13 lower at 23, the next title at 23 + 50 + 26 =
  // 99 and its picture at 112. Of items with the same hint the first is kept, and the name filter
  // also hides a title whose name does not match.
  const struct {
    const char* what;
    std::vector<TItem> items;
    std::function<void(TImgList&)> set;
    P expected;
  } cases[] = {
      // 10 + 3 x (50 + 15) = 205 > 200: two a row; rows 50 + 15 + 13 apart.
      {"two a row with captions", four, nullptr, P{{10, 10}, {75, 10}, {10, 88}, {75, 88}}},
      {"without captions", four, [](TImgList& l) { l.SetilItemTShow(false); }, P{{10, 10}, {75, 10}, {10, 75}, {75, 75}}},
      {"group titles",
       {{2, "", -1, "", "1.Text  "}, {1, "", 0, "a", ""}, {2, "", -1, "", "2.More"}, {1, "", 0, "b", ""}},
       nullptr,
       P{{10, 10}, {10, 23}, {10, 23 + 50 + 26}, {10, 23 + 50 + 26 + 13}}},
      {"name filter ignores case",
       {{1, "frame", 0, "1", ""}, {1, "Clip", 0, "2", ""}, {1, "FRAME", 0, "3", ""}, {1, "", 0, "4", ""}, {2, "x", -1, "", "T"}},
       [](TImgList& l) { l.SetilFilter(" Frame "); },
       P{{10, 10}, H, {75, 10}, H, H}},
      {"tag filter", {{1, "", 5, "1", ""}, {1, "", 6, "2", ""}, {1, "", 5, "3", ""}}, [](TImgList& l) { l.SetilFilterCnt(5); },
       P{{10, 10}, H, {75, 10}}},
      {"unique hints", {{1, "", 0, "same", ""}, {1, "", 0, "same", ""}, {1, "", 0, "other", ""}},
       [](TImgList& l) { l.SetilFilterUnique(true); }, P{{10, 10}, H, {75, 10}}},
  };
  for (const auto& c : cases) {
    TImgList list(nullptr);
    list.SetBounds(0, 0, 200, 400);
    Fill(list, c.items);
    // The filter is set after the items are in, so the setter has to lead to a new layout of
    // existing items.
    if (c.set) c.set(list);
    EXPECT_EQ(Positions(list), c.expected) << c.what;
  }
}

TEST(ImgListLayout, CaptionComesFromTitleAndSkipStopsDrawing) {
  TImgList list(nullptr);
  list.SetBounds(0, 0, 200, 300);
  const TBitmap32 pic = Picture(50, 50);
  list.AddItem(1, "clip", 3, &pic, "http://shop/a.png", "  Star  ", 42);
  TImg_Data* d = list.FirstItem();
  EXPECT_EQ(d->Title, "Star");
  EXPECT_EQ(d->Hint, "http://shop/a.png");
  EXPECT_EQ(d->Id, 42);
  EXPECT_EQ(d->Tag, 3);

  list.AddItem(2, "", -1, nullptr, "", "Stop here", 0);
  list.AddItem(1, "clip", 3, &pic, "b", "", 0);
  list.Render();
  const TBitmap32& buf = list.View().Buffer;
  // Third in the chain, behind the title, but the second picture. The spot is taken before the
  // skip text is set, so both pixel checks look at the same place.
  const TPoint second{list.FirstItem()->Next->Next->X, list.FirstItem()->Next->Next->Y};
  EXPECT_EQ(buf.Pixel(second.X + 5, second.Y + 5) & 0xFFFFFF, 0x3060C0u);
  list.SetilFilterSkip("Stop here");
  list.Render();
  EXPECT_EQ(list.View().Buffer.Pixel(second.X + 5, second.Y + 5) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(list.View().Buffer.Pixel(15, 15) & 0xFFFFFF, 0x3060C0u);
}

TEST(ImgListLayout, EmptyListAndLimits) {
  TImgList list(nullptr);
  list.SetBounds(0, 0, 200, 100);
  list.Render();
  EXPECT_FALSE(list.ilScrollBar()->Visible());
  EXPECT_EQ(list.View().Buffer.Pixel(100, 50) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(list.FirstItem(), nullptr);

  const TBitmap32 big = Picture(3000, 1500);
  EXPECT_EQ(list.AddItem(1, "", 0, &big, "", "", 0), 1);
  // Both sides shrink by one factor: 3000 becomes 1024, and 1500 x 1024 / 3000 = 512.
  EXPECT_EQ(list.FirstItem()->Bitmap.Width(), 1024);
  EXPECT_EQ(list.FirstItem()->Bitmap.Height(), 512);
  const TBitmap32 tiny = Picture(1, 1);
  // Starts at 1 because the big picture already holds a place; the AddItem after the loop is the
  // first beyond the limit and returns 0.
  for (int i = 1; i < TImgList::MaxItems; ++i) ASSERT_EQ(list.AddItem(1, "", 0, &tiny, "", "", i), 1);
  EXPECT_EQ(list.AddItem(1, "", 0, &tiny, "", "", 0), 0);
  EXPECT_EQ(list.ItemCount(), TImgList::MaxItems);
}

class ImgListInput : public ::testing::Test {
protected:
  void SetUp() override {
    Form.SetBounds(0, 0, 300, 300);
    List.SetParent(&Form);
    List.SetBounds(0, 0, 200, 150);
    std::vector<TItem> items;
    for (int i = 0; i < 12; ++i) items.push_back({1, "", 0, "h", ""});
    Fill(List, items);  // six rows of two: content 10 + 6 x 78 ...
    List.OnStartDrag = [this](TComponent*, TDragObject*&) { ++Drags; };
    List.OnSelect = [this](TComponent*) { ++Selects; };
    Form.Show();
  }
  // The drag state belongs to DragManager and not to the fixture, so a drag left open would reach
  // the next test.
  void TearDown() override {
    if (DragManager::Active() || DragManager::Pending()) DragManager::Cancel();
  }
  TForm Form{nullptr};
  TImgList List{nullptr};
  int Drags = 0;
  int Selects = 0;
};

// A picture covers 50 pixels from x 10, so x 65 lies in the gap before the next at 75, and a press
// there clears the selection. With ScrollTop 78, y 12 means content y 90, inside the second row
// that starts at 88, hence index 2. The drag distance is the straight line: (3, 4) gives 5.
TEST_F(ImgListInput, PressMoveRelease) {
  const struct {
    const char* what;
    int scrollTop;
    TPoint press;
    TPoint move;
    int selectedIndex;  // -1 none
    int drags;
  } cases[] = {
      {"first picture", 0, {12, 12}, {12, 12}, 0, 0},
      {"caption strip belongs to the item", 0, {80, 72}, {80, 72}, 1, 0},
      {"gap between pictures", 0, {65, 20}, {65, 20}, -1, 0},
      {"hit test adds ScrollTop", 78, {12, 12}, {12, 12}, 2, 0},
      {"4 pixels: no drag", 0, {20, 20}, {24, 20}, 0, 0},
      {"5 pixels: drag", 0, {20, 20}, {23, 24}, 0, 1},
  };
  for (const auto& c : cases) {
    Drags = 0;
    List.SetScrollTop(c.scrollTop);
    List.MouseDown(mbLeft, ssLeft, c.press.X, c.press.Y);
    List.MouseMove(ssLeft, c.move.X, c.move.Y);
    // Ends the drag before the release, so the next case starts without one.
    if (DragManager::Active()) DragManager::Cancel();
    List.MouseUp(mbLeft, 0, c.move.X, c.move.Y);
    int index = -1, i = 0;
    for (TImg_Data* d = List.FirstItem(); d; d = d->Next, ++i)
      if (d == List.GetSelItem()) index = i;
    EXPECT_EQ(index, c.selectedIndex) << c.what;  // the release keeps it
    EXPECT_EQ(Drags, c.drags) << c.what;
  }
  Drags = 0;
  List.SetScrollTop(0);
  List.MouseDown(mbLeft, ssLeft, 12, 12);
  List.MouseUp(mbLeft, 0, 12, 12);
  EXPECT_EQ(Selects, 0);
  List.MouseDown(mbLeft, ssLeft | ssDouble, 12, 12);
  EXPECT_EQ(Selects, 1);
  List.MouseMove(ssLeft, 40, 40);
  EXPECT_EQ(Drags, 0);  // the double click ended the press
}

TEST_F(ImgListInput, ScrollingByWheelFiltersBarAndGestures) {
  const int content = List.View().ContentHeight;
  ASSERT_GT(content, 150);
  EXPECT_TRUE(List.ilScrollBar()->Visible());
  EXPECT_EQ(List.ilScrollBar()->Max(), content);
  // One notch of 120 scrolls 60 pixels; the 20 further notches stop at the content height less the
  // list's own 150.
  List.DoMouseWheel(0, -120, TPoint{});
  EXPECT_EQ(List.View().ScrollTop, 60);
  for (int i = 0; i < 20; ++i) List.DoMouseWheel(0, -120, TPoint{});
  EXPECT_EQ(List.View().ScrollTop, content - 150);
  List.DoMouseWheel(0, 1200, TPoint{});
  EXPECT_EQ(List.View().ScrollTop, 0);

  List.SetScrollTop(40);
  List.SetilFilter("  ");
  EXPECT_EQ(List.View().ScrollTop, 40);  // same (empty) text: nothing changes
  List.SetilFilter("x");
  EXPECT_EQ(List.View().ScrollTop, 0);
  List.SetilFilter("");

  std::vector<std::string> trace;
  List.OnDbgMsg = [&](TComponent*, const std::string& s) { trace.push_back(s); };
  int pos = 33;
  List.DoBarScroll(List.ilScrollBar(), scTrack, pos);
  EXPECT_EQ(List.View().ScrollTop, 33);
  EXPECT_EQ(trace.back(), "Scroll : 33");

  // A pan gesture: the content follows 1.5 times the finger.
  List.SetScrollTop(0);
  // Gesture locations are screen coordinates, while the points here are given in the list's own.
  auto at = [&](int x, int y) { return List.ClientToScreen(TPoint{x, y}); };
  TGestureInfo g;
  g.Id = GID_BEGIN;
  g.Flags = GF_BEGIN;
  g.Location = at(70, 120);
  List.GestureInput(g);
  EXPECT_EQ(trace.back(), "WMGesture:Begin->MouseDown");  // in a gap: no item pressed
  g.Id = GID_PAN;
  g.Flags = 0;
  g.Location = at(70, 80);
  List.GestureInput(g);
  // The finger went up 40 pixels, so 40 x 1.5 = 60; the next 20 add 30.
  EXPECT_EQ(List.View().ScrollTop, 60);
  g.Location = at(70, 60);
  List.GestureInput(g);
  EXPECT_EQ(List.View().ScrollTop, 90);
  g.Id = GID_END;
  g.Flags = GF_END;
  List.GestureInput(g);
  EXPECT_EQ(trace.back(), "MouseUp");

  // Touch mode pans on the mouse calls, twice the finger, until sideways wins.
  List.SetScrollTop(0);
  List.SetUIDevice(udTouch);
  List.MouseDown(mbLeft, ssLeft, 70, 120);
  List.MouseMove(ssLeft, 70, 110);
  EXPECT_EQ(List.View().ScrollTop, 20);
  EXPECT_EQ(Drags, 0);
}
