/*
 * Drives a scroll bar through direct mouse calls and setters, then checks its position, its scroll
 * events, its thumb geometry and its pixels. Max, page size and position are shared by the drawn
 * styles, which go through the renderer, and the native style, which wraps a Qt scroll bar; a
 * style switch must carry them over. Position runs from 0 to Max less the page size, and most of
 * the expected numbers follow from that limit.
 */
#include "controls/scroll_bar_ex.h"

#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct TEvents {
  std::vector<std::pair<int, int>> Codes;  // (scroll code, position)
  // The handler keeps a pointer to this object, so it must stay in place for as long as the bar
  // can fire. It records pos and leaves it unchanged.
  void Attach(TScrollBarEx& bar) {
    bar.OnScroll = [this](TComponent*, TScrollCode code, int32_t& pos) { Codes.emplace_back(code, pos); };
  }
};

// The order matters: the page is limited by Max, and the position by Max less the page. Setting
// the position earlier would clamp it against old limits.
void Arrange(TScrollBarEx& bar, TScrollBarKind kind, int w, int h, int max, int page, int pos) {
  bar.SetKind(kind);
  bar.SetBounds(0, 0, w, h);
  bar.SetMax(max);
  bar.SetPageSize(page);
  bar.SetPosition(pos);
}

// Every row of the fixture has its own value: row r (along the bar) is r + 1.
TBitmap32 RowCodedSkin(int w, int h, bool alongRows) {
  TBitmap32 b(w, h, pf32bit);
  // The index goes into the low byte in steps of 0x10. With 14 rows the largest value is 0xE0,
  // which still fits that byte, and the alpha stays opaque.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Pixel(x, y) = 0xFF000000u | static_cast<uint32_t>((alongRows ? y : x) + 1) * 0x10;
  return b;
}

}  // namespace

TEST(ScrollBarEx, ThumbGeometry) {
  // Start is track * pos / max and length is track * page / max, at least 15. For 200 pixels,
  // position 30 and page 10 of 100 this gives 60 and 20, so the thumb ends at 80. At position 99
  // the start would be 198; with a length of 15 it moves back to 185.
  struct {
    TScrollBarKind kind;
    int w, h, max, page, pos;
    TRect thumb;
  } cases[] = {
      {sbHorizontal, 200, 13, 100, 10, 30, {60, 0, 80, 13}},
      {sbHorizontal, 200, 13, 100, 2, 30, {60, 0, 75, 13}},     // at least 15 pixels
      {sbHorizontal, 200, 13, 100, 1, 99, {185, 0, 200, 13}},   // pushed back inside
      {sbHorizontal, 200, 13, 100, 10, 90, {180, 0, 200, 13}},
      {sbHorizontal, 200, 13, 0, 0, 0, {0, 0, 15, 13}},         // empty range
      {sbVertical, 13, 100, 50, 5, 20, {0, 40, 13, 55}},
      {sbVertical, 13, 100, 50, 50, 0, {0, 0, 13, 100}},
  };
  for (const auto& c : cases) {
    TScrollBarEx bar(nullptr);
    Arrange(bar, c.kind, c.w, c.h, c.max, c.page, c.pos);
    bar.Repaint();
    TRect track, thumb;
    bar.Renderer().ThumbGeometry(track, thumb);
    EXPECT_EQ(track, (TRect{0, 0, c.w, c.h}));
    EXPECT_EQ(thumb, c.thumb) << c.max << " " << c.page << " " << c.pos;
  }
}

TEST(ScrollBarEx, DragReportsOnlyTrackCodesAndClampsAtBothEnds) {
  for (TsbrUIStyle style : {sbuRect, sbuBmpLT}) {
    TScrollBarEx bar(nullptr);
    Arrange(bar, sbHorizontal, 200, 13, 100, 10, 30);
    bar.SetUIStyle(style);
    TEvents ev;
    ev.Attach(bar);
    bar.MouseDown(mbLeft, ssLeft, 50, 5);  // anywhere on the track; the thumb does not jump
    // The press at 50 is left of the thumb, which starts at 60, and still begins a drag. Movement
    // counts from the press: 20 * 100 / 200 = 10 units, so 30 becomes 40.
    bar.MouseMove(ssLeft, 70, 5);         // 20 px = 10 units
    bar.MouseMove(ssLeft, 71, 5);         // 40.5 truncates to the same position: silent
    bar.MouseMove(ssLeft, -500, 5);
    bar.MouseMove(ssLeft, -600, 5);       // still 0: silent
    // The far right stops at 100 - 10 = 90, not at Max.
    bar.MouseMove(ssLeft, 1000, 5);
    bar.MouseUp(mbLeft, 0, 1000, 5);
    // Press and release each report the current position even when it has not changed, hence the
    // first 30 and the second 90. Moves report when the position changes.
    const std::vector<std::pair<int, int>> want = {
        {scTrack, 30}, {scTrack, 40}, {scTrack, 0}, {scTrack, 90}, {scTrack, 90}};
    EXPECT_EQ(ev.Codes, want) << "style " << style;
    EXPECT_EQ(bar.Position(), 90);
  }
}

TEST(ScrollBarEx, ClickFiresTwiceAndOwnDisabledIgnoresInput) {
  TScrollBarEx bar(nullptr);
  Arrange(bar, sbVertical, 13, 100, 100, 10, 30);
  TEvents ev;
  ev.Attach(bar);
  bar.MouseDown(mbLeft, ssLeft, 5, 50);
  bar.MouseUp(mbLeft, 0, 5, 50);
  EXPECT_EQ(ev.Codes, (std::vector<std::pair<int, int>>{{scTrack, 30}, {scTrack, 30}}));
  ev.Codes.clear();
  bar.SetEnabled(false);
  EXPECT_TRUE(bar.Widget()->isEnabled()) << "the widget keeps receiving the mouse";
  bar.MouseDown(mbLeft, ssLeft, 5, 50);
  // 40 pixels on a 100 pixel track would be 40 units, so an accepted drag would show in the
  // position.
  bar.MouseMove(ssLeft, 5, 90);
  bar.MouseUp(mbLeft, 0, 5, 90);
  EXPECT_TRUE(ev.Codes.empty());
  EXPECT_EQ(bar.Position(), 30);
}

TEST(ScrollBarEx, ClampsAndReclampsWhenMaxShrinks) {
  TScrollBarEx bar(nullptr);
  bar.SetBounds(0, 0, 200, 13);
  bar.SetPageSize(150);
  EXPECT_EQ(bar.PageSize(), 100);
  // A page as large as Max leaves 0 as the sole position, so the page must shrink before 95 can be
  // cut to 90.
  bar.SetPageSize(10);
  bar.SetPosition(95);
  EXPECT_EQ(bar.Position(), 90);
  bar.SetPosition(-5);
  EXPECT_EQ(bar.Position(), 0);
  bar.SetPosition(90);
  // Shrinking Max cuts the position again, to 50 - 10 = 40, and the renderer must hold the same
  // numbers as the bar.
  bar.SetMax(50);
  EXPECT_EQ(bar.Position(), 40);
  EXPECT_EQ(bar.Renderer().Position(), 40);
  EXPECT_EQ(bar.Renderer().Max(), 50);
  // The page of 10 no longer fits and drops to 5. That leaves 5 - 5 = 0 for the position.
  bar.SetMax(5);
  EXPECT_EQ(bar.PageSize(), 5);
  EXPECT_EQ(bar.Position(), 0);
}

TEST(ScrollBarEx, StyleSwitchesShowTheRightBarWithCurrentValues) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  // Qt reports a child as visible only when its parents are shown too, so the form must be up
  // before isVisible is checked.
  form.Show();
  TScrollBarEx h(nullptr), v(nullptr);
  h.SetParent(&form);
  v.SetParent(&form);
  Arrange(h, sbHorizontal, 200, 17, 100, 10, 30);
  Arrange(v, sbVertical, 17, 150, 100, 10, 30);
  h.SetUIStyle(sbuBmpLT);
  v.SetUIStyle(sbuBmpLT);
  // The bars were laid out 17 thick. This style sets the thickness across the track to 13: height
  // when horizontal, width when vertical.
  EXPECT_EQ(h.Height(), 13);
  EXPECT_EQ(v.Width(), 13);

  // Set while the drawn style is active, so the native bar can get 60 only through the switch.
  // Position 70 below tests the opposite direction.
  h.SetPosition(60);
  h.SetUIStyle(sbuNative);
  TScrollBar* native = h.NativeBar();
  EXPECT_TRUE(native->Widget()->isVisible());
  EXPECT_EQ(native->Width(), h.Width());
  EXPECT_EQ(native->Height(), h.Height());
  EXPECT_EQ(native->Position(), 60) << "values reach the newly shown bar";
  EXPECT_EQ(native->Native()->maximum(), 90) << "the last native position shows the end of the range";
  h.SetPosition(70);
  h.SetUIStyle(sbuRect);
  EXPECT_FALSE(native->Widget()->isVisible());
  EXPECT_EQ(h.Renderer().Position(), 70);
}

TEST(ScrollBarEx, NativeBarReportsClampedPositions) {
  TScrollBarEx bar(nullptr);
  Arrange(bar, sbHorizontal, 200, 17, 100, 10, 30);
  bar.SetUIStyle(sbuNative);
  TEvents ev;
  ev.Attach(bar);
  bar.NativeBar()->Native()->triggerAction(QAbstractSlider::SliderToMaximum);
  ASSERT_FALSE(ev.Codes.empty());
  EXPECT_EQ(ev.Codes.back(), (std::pair<int, int>{scBottom, 90}));
  EXPECT_EQ(bar.Position(), 90);
}

TEST(ScrollBarEx, SkinThumbStretchesFillAndCentresTheGrip) {
  TScrollBarEx bar(nullptr);
  Arrange(bar, sbVertical, 13, 100, 100, 10, 0);
  bar.Renderer().SetSkins(RowCodedSkin(13, 14, true), RowCodedSkin(14, 13, false));
  // Undoes the coding of RowCodedSkin: 0x10 is row 0 and 0xE0 is row 13. Column 6 is the middle of
  // the 13 pixel width.
  auto rowOf = [](const TBitmap32& t, int y) { return static_cast<int>((t.Pixel(6, y) & 0xFF) / 0x10) - 1; };
  struct {
    int length;
    std::vector<int> rows;  // skin row shown on each thumb row
  } cases[] = {
      {12, {0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 12, 13}},
      {13, {0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 12, 13}},
  };
  for (const auto& c : cases) {
    const TBitmap32 t = bar.Renderer().SkinThumb(c.length);
    ASSERT_EQ(t.Width(), 13);
    ASSERT_EQ(t.Height(), c.length);
    std::vector<int> rows;
    for (int y = 0; y < c.length; ++y) rows.push_back(rowOf(t, y));
    EXPECT_EQ(rows, c.rows) << c.length;
  }
  const TBitmap32 t40 = bar.Renderer().SkinThumb(40);
  ASSERT_EQ(t40.Height(), 40);
  // The grip is skin rows 2 to 10, nine rows. (40 - 9) / 2 truncates to 15, so they cover thumb
  // rows 15 to 23, with row 2 as fill on both sides.
  for (int y = 0; y < 40; ++y) {
    int want = 2;
    if (y < 2) want = y;
    else if (y >= 38) want = 12 + (y - 38);
    else if (y >= 15 && y < 24) want = 2 + (y - 15);  // grip at (40 - 9) / 2
    EXPECT_EQ(rowOf(t40, y), want) << y;
  }
  EXPECT_EQ(bar.Renderer().SkinThumb(4000).Height(), 4000) << "no upper cap on long tracks";

  // Pressed: every byte 20 darker, not below 0.
  bar.SetUIStyle(sbuBmpLT);
  // The darkening lasts until the release, so the thumb must be fetched while the button is down.
  // The horizontal check after MouseUp sees the plain colours again.
  bar.MouseDown(mbLeft, ssLeft, 5, 5);
  const TBitmap32 pressed = bar.Renderer().SkinThumb(12);
  EXPECT_EQ(pressed.Pixel(6, 0), 0xEB000000u);  // 0xFF000010 less 20 per byte
  EXPECT_EQ(pressed.Pixel(6, 11), 0xEB0000CCu);
  bar.MouseUp(mbLeft, 0, 5, 5);
  // Horizontal bars read columns.
  Arrange(bar, sbHorizontal, 100, 13, 100, 10, 0);
  const TBitmap32 h = bar.Renderer().SkinThumb(12);
  ASSERT_EQ(h.Height(), 13);
  // Column 11 is the last of 12 and shows skin column 13, coded as 14 * 0x10. Column 5 is fill
  // from skin column 2, coded as 3 * 0x10.
  EXPECT_EQ(h.Pixel(11, 6), 0xFF000000u | 14 * 0x10);
  EXPECT_EQ(h.Pixel(5, 6), 0xFF000000u | 3 * 0x10);
}

TEST(ScrollBarEx, RenderedPixelsShowTrackAndThumb) {
  TScrollBarEx bar(nullptr);
  Arrange(bar, sbHorizontal, 200, 13, 100, 10, 30);
  bar.Repaint();
  const TBitmap32& b = bar.BackBuffer();
  // The thumb covers columns 60 to 79, so 10 is on the track and 65 on the thumb.
  EXPECT_EQ(b.Pixel(10, 6) & 0xFFFFFF, 0xFAFAFAu);
  EXPECT_EQ(b.Pixel(65, 6) & 0xFFFFFF, 0xB0B0B0u);
  bar.MouseDown(mbLeft, ssLeft, 65, 6);
  bar.Repaint();
  EXPECT_EQ(bar.BackBuffer().Pixel(65, 6) & 0xFFFFFF, 0x808080u);
  bool called = false;
  bar.OnCustomDraw = [&](TScrollBarEx* sb, TRect base, TRect scroll, bool& def) {
    called = true;
    EXPECT_EQ(sb, &bar);
    EXPECT_EQ(base, (TRect{0, 0, 200, 13}));
    EXPECT_EQ(scroll.Left, 60);
    sb->BufferCanvas().Brush.Color = clRed;
    sb->BufferCanvas().FillRect(base);
    // Clearing def keeps the standard painting away. The bar is still pressed here, so without
    // this pixel 65 would turn out 0x808080 instead of red.
    def = false;
  };
  bar.Redraw(1);
  EXPECT_TRUE(called);
  EXPECT_EQ(bar.BackBuffer().Pixel(65, 6) & 0xFFFFFF, 0xFF0000u);
}
