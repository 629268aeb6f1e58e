/*
 * Checks the mapping from an angle to a resize cursor number, and that the program's cursor
 * numbers have a usable picture registered with Screen.
 */
#include "foundation/cursors.h"

#include <QCursor>
#include <QPixmap>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "platform/application.h"

// Steps are ten degrees wide with the upper edge included: 5 gives 132, 5.1 gives 133. Angles wrap
// first, so -90 is 270 and gives 132 + 27 = 159. The four diagonals have numbers of their own, 169
// to 172.
TEST(Cursors, ResizeCursorFollowsTheAngle) {
  const struct {
    float angle;
    int cursor;
  } cases[] = {
      {0, 132},    {5, 132},    {359, 132},  {355.5f, 132}, {5.1f, 133}, {15, 133},  {15.1f, 134},
      {45, 169},   {42, 136},   {48.5f, 137}, {135, 170},   {180, 150},  {225, 171}, {315, 172},
      {350, 167},  {-90, 159},  {-720, 132}, {725, 132},    {1e30f, -1},
      {std::numeric_limits<float>::quiet_NaN(), 132},       {std::numeric_limits<float>::infinity(), 132},
  };
  for (const auto& c : cases) {
    const int got = ResizeCursorForAngle(c.angle);
    // At 1e30 the remainder depends on float precision, so -1 asks for any number in the range.
    if (c.cursor < 0)
      EXPECT_TRUE(got >= 132 && got <= 172) << c.angle;
    else
      EXPECT_EQ(got, c.cursor) << c.angle;
  }
}

TEST(Cursors, EveryNumberHasARegisteredPictureWithItsHotSpotInside) {
  EXPECT_EQ(InitializeCursors(), LastProgramCursor - FirstProgramCursor + 1);
  EXPECT_EQ(CursorPictures().size(), 53u);
  std::set<std::string> used;
  for (int no = FirstProgramCursor; no <= LastProgramCursor; ++no) {
    ASSERT_NE(CursorResourceName(no), nullptr) << no;
    used.insert(CursorResourceName(no));
    const QCursor c = Screen.QtCursor(static_cast<TCursor>(no));
    const QPixmap pm = c.pixmap();
    ASSERT_FALSE(pm.isNull()) << no;
    EXPECT_EQ(pm.size(), QSize(32, 32)) << no;
    EXPECT_TRUE(QRect(QPoint(0, 0), pm.size()).contains(c.hotSpot())) << no;
    EXPECT_TRUE(pm.hasAlphaChannel()) << no;
  }
  // Several numbers may share a picture; the set counts distinct names.
  EXPECT_EQ(used.size(), 53u);
  EXPECT_STREQ(CursorResourceName(150), "Cur_Obj_Resize_000");
  EXPECT_STREQ(CursorResourceName(171), "Cur_Obj_Resize_045");
  EXPECT_EQ(CursorResourceName(99), nullptr);
  EXPECT_EQ(CursorResourceName(173), nullptr);

  TCustomControl viewer(nullptr);
  SetViewerCursorNo(&viewer, 129);
  EXPECT_EQ(viewer.Cursor(), 129);
  SetViewerCursor(&viewer, crHandPoint);
  EXPECT_EQ(viewer.Cursor(), crHandPoint);
  // Screen is global, so registered cursors would otherwise remain for later tests.
  Screen.ClearCursors();
}
