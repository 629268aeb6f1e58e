/*
 * Checks two slider controls, from the arithmetic between pixels and values up to full mouse
 * gestures. A press is hit tested to a part; on the bar it moves the thumb there and becomes a
 * thumb drag, and the release reports a last value. The first control has title and fit areas and
 * snaps while dragging, the second has repeat buttons and passes a flag telling whether the mouse
 * is down. The expected numbers depend on integer division, which truncates.
 */
#include "controls/trace_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TraceBarBase, ValueMapping) {
  TTraceBarBase t(nullptr);
  struct {
    int value, x;
  } toX[] = {{100, 97}, {50, 82}, {400, 191}, {225, 136}};
  for (const auto& c : toX) EXPECT_EQ(t.ValueToX(c.value), c.x) << c.value;
  struct {
    int x, value;
  } toValue[] = {{191, 400}, {120, 172}, {82, 50}, {0, 50}, {500, 400}, {83, 53}};
  for (const auto& c : toValue) EXPECT_EQ(t.XToValue(c.x), c.value) << c.x;
  EXPECT_EQ(t.SnapValue(172), 172);
  // Snapping goes down to a multiple of 4 counted from zero, not from Min. 30 would become 28 and
  // is then raised to 50.
  EXPECT_EQ(t.SnapValue(175), 172);
  EXPECT_EQ(t.SnapValue(30), 50) << "snapped values stay in range";
  EXPECT_EQ(t.ValueToBarWidth(400), 115);
  EXPECT_EQ(t.ValueToBarWidth(225), 57);

  // Min equals Max here, which would divide by zero. Position and width come out as 0, and a pixel
  // maps back to the one value, 10.
  TTraceMapping flat{10, 10, 5, 5, 100, 0};
  EXPECT_EQ(flat.ValueToX(10), 0);
  EXPECT_EQ(flat.ValueToBarWidth(10), 0);
  EXPECT_EQ(flat.XToValue(77), 10);
  TTraceMapping zeroSnap{0, 100, 0, 100, 100, 0};
  EXPECT_EQ(zeroSnap.SnapValue(37), 37) << "a step of 0 counts as 1";
  // The control refuses a step of 0, while the bare mapping above accepts it.
  t.SetValueSnap(0);
  EXPECT_EQ(t.ValueSnap(), 4) << "refused";
}

TEST(TraceBarBase, HitTestPriority) {
  TTraceBarBase t(nullptr);  // Value 100: thumb centre 97
  struct {
    int x, y, part;
  } cases[] = {
      {10, 10, 3}, {64, 23, 3}, {70, 5, 0}, {150, 12, 2}, {79, 4, 2},  {194, 22, 2},
      {97, 5, 1},  {90, 20, 1}, {250, 10, 4}, {234, 0, 4}, {316, 34, 4}, {250, 40, 0}, {200, 3, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(t.HitTest(c.x, c.y), c.part) << c.x << "," << c.y;
}

TEST(TraceBarBase, PressOnTheBarDragsTheThumbAndReleaseIsUnsnapped) {
  TTraceBarBase t(nullptr);
  std::vector<int> changes;
  std::vector<std::string> traces;
  t.OnChange = [&](TComponent*, int32_t v) { changes.push_back(v); };
  t.OnDebug = [&](TComponent*, const std::string& m) { traces.push_back(m); };
  t.MouseDown(mbLeft, ssLeft, 120, 12);
  EXPECT_EQ(t.Value(), 172);
  t.MouseMove(ssLeft, 191, 12);
  EXPECT_EQ(t.Value(), 400);
  t.MouseMove(ssLeft, 151, 12);  // 271.5 snaps to 268
  EXPECT_EQ(t.Value(), 268);
  // Same pixel as the last move, but the release skips the snapping, so 271 is reported after 268.
  t.MouseUp(mbLeft, 0, 151, 12);
  EXPECT_EQ(t.Value(), 271);
  EXPECT_EQ(changes, (std::vector<int>{172, 400, 268, 271}));
  // The trace goes from the bar to the thumb once, which shows that the press was turned into a
  // thumb drag.
  EXPECT_EQ(traces, (std::vector<std::string>{"Bar", "Ctl"}));
}

TEST(TraceBarBase, TitleAndFitReportZeroOnRelease) {
  for (int x : {10, 250}) {
    TTraceBarBase t(nullptr);
    std::vector<int> changes;
    t.OnChange = [&](TComponent*, int32_t v) { changes.push_back(v); };
    t.MouseDown(mbLeft, ssLeft, x, 10);
    EXPECT_TRUE(changes.empty()) << "nothing at the press";
    t.MouseUp(mbLeft, 0, x, 10);
    // 0 is below Min 50, so a handler can tell this click from a real value. The stored value
    // stays at 100.
    EXPECT_EQ(changes, (std::vector<int>{0}));
    EXPECT_EQ(t.Value(), 100);
  }
}

TEST(TraceBar, RangeWriters) {
  TTraceBarBase t(nullptr);
  std::vector<int> changes;
  t.OnChange = [&](TComponent*, int32_t v) { changes.push_back(v); };
  t.SetMin(500);
  EXPECT_EQ(t.Min(), 50) << "Min above Max is ignored";
  // The value 100 no longer fits and is pulled down to 80, which fires. Raising Max again leaves
  // it at 80 and fires nothing.
  t.SetMax(80);
  EXPECT_EQ(t.Value(), 80);
  EXPECT_EQ(changes, (std::vector<int>{80}));
  t.SetMax(400);
  t.SetValue(500);
  EXPECT_EQ(t.Value(), 400);
  EXPECT_EQ(changes.size(), 1u) << "the Value writer fires nothing";

  TTraceBarEx e(nullptr);
  std::vector<std::pair<int, bool>> exChanges;
  e.OnChange = [&](TComponent*, int32_t v, bool down) { exChanges.emplace_back(v, down); };
  e.SetMax(-1);
  EXPECT_EQ(e.Max(), 100);
  // Raising Min pushes the value from 50 to 60. The flag is false because no mouse button is
  // involved.
  e.SetMin(60);
  EXPECT_EQ(e.Value(), 60);
  EXPECT_EQ(exChanges, (std::vector<std::pair<int, bool>>{{60, false}}));
}

TEST(TraceBarEx, HitTestPriority) {
  TTraceBarEx t(nullptr);  // Value 50: thumb centre 97
  // 30 + 50 * 135 / 100 = 97, with the track starting at pixel 30.
  EXPECT_EQ(t.ValueToX(50), 97);
  struct {
    int x, y;
    TTraceBarBtn part;
  } cases[] = {
      {10, 20, tbbLeft}, {21, 49, tbbLeft}, {185, 20, tbbRight}, {120, 13, tbbBar}, {100, 13, tbbCtl},
      {30, 8, tbbBar},   {97, 9, tbbCtl},   {92, 26, tbbCtl},    {5, 2, tbbNone},
      {120, 2, tbbNone},
  };
  for (const auto& c : cases) EXPECT_EQ(t.HitTest(c.x, c.y), c.part) << c.x << "," << c.y;
}

TEST(TraceBarEx, HeldButtonRepeatsFasterOnAFakeClock) {
  TTraceBarEx t(nullptr);
  std::vector<int> values;
  std::vector<uint32_t> intervals;
  t.OnChange = [&](TComponent*, int32_t v, bool down) {
    // The release reports with down false and is left out, so the list holds the press and the
    // ticks.
    if (down) values.push_back(v);
  };
  t.MouseDown(mbLeft, ssLeft, 185, 20);
  EXPECT_EQ(t.ActiveBtn(), tbbRight);
  EXPECT_TRUE(t.RepeatTimer().Enabled());
  intervals.push_back(t.RepeatTimer().Interval());
  for (int i = 0; i < 6; ++i) {
    // Calling the tick directly takes the place of the running timer, so no real time passes.
    t.RepeatTick();
    intervals.push_back(t.RepeatTimer().Interval());
  }
  // The press and the first tick add 1 each, later ticks add 2.
  EXPECT_EQ(values, (std::vector<int>{51, 52, 54, 56, 58, 60, 62}));
  // The interval shrinks by 8, 16, 24 and 32. The next cut of 40 would take 20 below zero, so it
  // stops at 10.
  EXPECT_EQ(intervals, (std::vector<uint32_t>{100, 92, 76, 52, 20, 10, 10}));
  for (int i = 0; i < 40; ++i) t.RepeatTick();
  EXPECT_EQ(t.Value(), 100) << "stops at Max";
  t.MouseUp(mbLeft, 0, 185, 20);
  EXPECT_FALSE(t.RepeatTimer().Enabled());
}

TEST(TraceBarEx, BarPressBecomesAThumbDragWithBubble) {
  TTraceBarEx t(nullptr);
  std::vector<std::pair<int, bool>> changes;
  t.OnChange = [&](TComponent*, int32_t v, bool down) { changes.emplace_back(v, down); };
  t.OnHintText = [](TComponent*, int32_t v, std::string& s) { s = std::to_string(v) + "%"; };
  t.MouseDown(mbLeft, ssLeft, 130, 13);  // (100 * 100) / 135 = 74.07
  EXPECT_EQ(t.ActiveBtn(), tbbCtl);
  // (160 - 30) * 100 / 135 = 96.3 gives 96. The release one pixel further gives 97.
  t.MouseMove(ssLeft, 160, 13);
  t.Repaint();
  const uint32_t withBubble = t.BackBuffer().Pixel(t.ValueToX(t.Value()), 12);
  t.MouseUp(mbLeft, 0, 161, 13);
  t.Repaint();
  EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{74, true}, {96, true}, {97, false}}));
  // The release moved the value to 97, so the column is taken from 96 to read the same pixel as
  // before.
  EXPECT_NE(withBubble, t.BackBuffer().Pixel(t.ValueToX(96), 12)) << "the bubble shows only while pressed";
  // Hover marks the part under the pointer.
  t.MouseMove(0, 10, 20);
  EXPECT_EQ(t.ActiveBtn(), tbbLeft);
}
