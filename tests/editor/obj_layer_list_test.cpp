/*
 * Drives a layer list by calling its mouse, key and drag handlers directly and checks the change
 * events, the row order, the cursor and the drawn pixels. TList fills the list and records what
 * OnChange reports, starting from an empty record. Rows count from 1 at the top and show the
 * highest object first, while events carry object indices, so the expected numbers differ between
 * the two. Rows are 58 pixels high, which the mouse coordinates are built from.
 */
#include "editor/obj_layer_list.h"
#include "platform/resources.h"

#include "platform/keys.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VCL_ObjLayerList;

namespace {

// One OnChange call, with the name copied to a plain string. Src and Dst are object indices; Lock
// and Visible are the states passed with the event.
struct TEvent {
  TLayerChg Change;
  std::string Name;
  int32_t Src, Dst;
  bool Lock, Visible;
};

// Object 1 alone starts locked, and all start visible. The default height of 232 fits four rows of
// 58. OnChange captures this, so a TList must stay where it was built.
struct TList {
  TObjLayerList L{nullptr};
  std::vector<TEvent> Events;
  explicit TList(int rows, int height = 232) {
    L.SetBounds(0, 0, 140, height);
    L.OnChange = [this](TLayerChg c, const TLayerName& n, int32_t s, int32_t d, bool lock, bool vis) {
      Events.push_back({c, ShortStrText(n), s, d, lock, vis});
    };
    TBitmap32 thumb(50, 50, pf32bit);
    for (int i = 0; i < rows; ++i) L.AddLayer(i, "Obj " + std::to_string(i), "Shape", i == 1, true, thumb);
    // Drops whatever filling the list reported, so that tests can count events from zero.
    Events.clear();
  }
  void Key(uint16_t k) { L.KeyDown(k, 0); }
};

TEST(ObjLayerList, RowsAndSelection) {
  TList t(3);
  ASSERT_EQ(t.L.RowCount(), 3);
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(t.L.Row(row)->ObjIndex, 3 - row);
  t.L.AddLayer(7, std::string(35, 'n'), "Text", false, true, TBitmap32(50, 50, pf32bit));
  EXPECT_EQ(ShortStrText(t.L.Row(1)->LayerName), std::string(30, 'n'));

  TList s(4);
  // SelectLayerOf moves the cursor silently. In an empty list the cursor still reads 1, and Clear
  // reports even there, with -1 for the object.
  s.L.SelectLayerOf(99);  // no row holds it: the last row
  EXPECT_EQ(s.L.CursorRow(), 4);
  EXPECT_TRUE(s.Events.empty());
  TList e(0);
  e.L.SelectLayerOf(1);
  EXPECT_EQ(e.L.CursorRow(), 1);
  EXPECT_TRUE(e.Events.empty());
  e.L.Clear();
  ASSERT_EQ(e.Events.size(), 1u);
  EXPECT_EQ(e.Events[0].Change, lcClear);
  EXPECT_EQ(e.Events[0].Src, -1);
}

TEST(ObjLayerList, PressesOnZones) {
  TList t(3);
  // Row 2 holds object 1; its eye zone starts 34 pixels below the row's top.
  t.L.MouseDown(mbLeft, ssLeft, 5, 58 + 36);
  // A press on the eye gives a single event that both selects the row and carries the new state:
  // object 1 was visible and is now hidden, while its lock is unchanged.
  ASSERT_EQ(t.Events.size(), 1u);
  EXPECT_EQ(t.Events[0].Change, lcSelect);
  EXPECT_EQ(t.Events[0].Src, 1);
  EXPECT_FALSE(t.Events[0].Visible);
  EXPECT_TRUE(t.Events[0].Lock);
  EXPECT_EQ(t.L.CursorRow(), 2);
  t.L.MouseUp(mbLeft, 0, 5, 94);
  t.L.MouseDown(mbLeft, ssLeft, 80, 25);  // name line of row 1
  ASSERT_EQ(t.Events.size(), 2u);
  EXPECT_EQ(t.Events[1].Change, lcRename);
  EXPECT_EQ(t.Events[1].Name, "Obj 2");
  // Zones are measured from the row's top edge, 4 pixels above the icons.
  EXPECT_EQ(t.L.HitTest(5, 9).Zone, lzLock);
  // Y 118 is 2 pixels into row 3, which starts at 116: above the lock icon, so it hits the plain
  // row. Y 500 is below the last row.
  EXPECT_EQ(t.L.HitTest(5, 60 + 58).Zone, lzRow);
  EXPECT_EQ(t.L.HitTest(5, 500).Row, -1);
}

TEST(ObjLayerList, DropSwapsRows) {
  TList t(3);
  t.L.MouseDown(mbLeft, ssLeft, 40, 20);  // thumbnail of row 1 (object 2)
  t.L.DragDrop(nullptr, 40, 20);          // on itself
  t.Events.clear();
  bool accept = false;
  t.L.DragOver(&t.L, 40, 58 * 2 + 20, dsDragMove, accept);
  EXPECT_TRUE(accept);  // over a row, without an OnDragOver of its own
  // No new press is made, so the source is still object 2 from the first one. The swap turns the
  // order from 2, 1, 0 into 0, 1, 2, and the cursor follows the dragged object to row 3.
  t.L.DragDrop(nullptr, 40, 58 * 2 + 20);  // row 3, object 0
  ASSERT_EQ(t.Events.size(), 1u);
  EXPECT_EQ(t.Events[0].Change, lcSwap);
  EXPECT_EQ(t.Events[0].Src, 2);
  EXPECT_EQ(t.Events[0].Dst, 0);
  EXPECT_EQ(t.L.Row(1)->ObjIndex, 0);
  EXPECT_EQ(t.L.Row(3)->ObjIndex, 2);
  EXPECT_EQ(t.L.CursorRow(), 3);
}

TEST(ObjLayerList, KeysDeleteAndScrolling) {
  TList t(5);
  t.L.Layer_Delete = true;
  t.L.SelectLayerOf(0);
  EXPECT_EQ(t.L.CursorRow(), 5);
  t.Key(VK_DELETE);
  ASSERT_EQ(t.Events.size(), 1u);
  EXPECT_EQ(t.Events[0].Change, lcDelete);
  EXPECT_EQ(t.Events[0].Src, 0);
  EXPECT_EQ(t.L.RowCount(), 4);
  // The deleted row was the last, so the cursor moves up to the new last row.
  EXPECT_EQ(t.L.CursorRow(), 4);
  t.L.Layer_Delete = false;
  t.Key(VK_DELETE);
  EXPECT_EQ(t.L.RowCount(), 4);

  // 637 is one pixel less than eleven rows of 58 (638), so the bar shows and only ten rows fit
  // whole. Nine steps down reach row 10 without scrolling; the tenth brings row 11 into view by
  // moving the top row to 2.
  TList tall(11, 637);
  EXPECT_TRUE(tall.L.ScrollBar()->Visible());
  EXPECT_EQ(tall.L.ScrollBar()->PageSize(), 11);
  for (int i = 0; i < 9; ++i) tall.Key(VK_DOWN);
  EXPECT_EQ(tall.L.CursorRow(), 10);
  EXPECT_EQ(tall.L.TopRow(), 1);
  tall.Key(VK_DOWN);
  EXPECT_EQ(tall.L.TopRow(), 2);
  EXPECT_EQ(tall.Events.size(), 10u);
  tall.Key(VK_HOME);
  EXPECT_EQ(tall.L.CursorRow(), 1);
  TList ten(10, 637);
  EXPECT_FALSE(ten.L.ScrollBar()->Visible());
}

TEST(ObjLayerList, RendersRows) {
  TList t(2);
  const TBitmap32& b = t.L.BackBuffer();
  ASSERT_EQ(b.Width(), 140);
  EXPECT_EQ(b.Pixel(130, 30) & 0xFFFFFF, 0x909090u);   // cursor row in Color_Sel
  EXPECT_EQ(b.Pixel(130, 58 + 30) & 0xFFFFFF, 0x707070u);  // other rows on Color_Base
  // The icons are the bitmap resources of their slots.
  auto shows = [&b](const char* name, int32_t x, int32_t y) {
    TResourcePicture pic;
    if (!LoadResourcePicture(RT_BITMAP, name, pic) || pic.Width != 16) return false;
    for (int32_t iy = 0; iy < 16; ++iy)
      for (int32_t ix = 0; ix < 16; ++ix) {
        const uint8_t* px = pic.Pixels.data() + (size_t(iy) * 16 + size_t(ix)) * 4;
        // Packs the resource's bytes with the first as the lowest, to match the buffer's pixels.
        // The top byte is masked off before comparing.
        const uint32_t want = uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16;
        if ((b.Pixel(x + ix, y + iy) & 0xFFFFFF) != want) return false;
      }
    return true;
  };
  // Row 1 is the cursor row and holds the locked object 1, hence the "sel" and "lock" icon; row 2
  // holds the unlocked object 0.
  EXPECT_TRUE(shows("icon_key_sel_lock", 2, 4 + 9));
  EXPECT_TRUE(shows("icon_key_base_unlock", 2, 58 + 4 + 9));
  EXPECT_TRUE(shows("icon_eye_base_enable", 2, 58 + 4 + 34));
  t.L.Redraw(2);  // does nothing
}

}  // namespace
