/*
 * Feeds made-up gesture and two-finger touch messages to two decoders and checks the records they
 * fill. DecodeGestureMsg reads ready-made gestures, while DecodeTouchMsg watches raw contacts
 * until it can decide between zoom and rotate. Both depend on earlier messages, so the order of
 * calls within a test matters. InitializeTouchInput runs before each test because whether a
 * gesture is active is kept outside the records.
 */
#include "foundation/touch_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TGestureInfo Info(uint32_t id, uint32_t flags, TPoint at, uint64_t arg = 0) {
  TGestureInfo g;
  g.Id = id;
  g.Flags = flags;
  g.Location = at;
  g.Arguments = arg;
  return g;
}

// Contacts and Count are separate fields that have to agree here; a later test sets Count alone.
TTouchMessage Two(TPoint a, TPoint b) {
  TTouchMessage m;
  m.Contacts = {{1, tpsMoved, a}, {2, tpsMoved, b}};
  m.Count = 2;
  return m;
}

TTouchMessage One(TPoint a) {
  TTouchMessage m;
  m.Contacts = {{1, tpsMoved, a}};
  m.Count = 1;
  return m;
}

// Rounding to whole pixels shifts an angle at radius 100 by some tenths of a degree, so tests
// using it need loose tolerances.
TPoint Polar(TPoint c, double radius, double deg) {
  const double a = deg * M_PI / 180;
  return TPoint{int32_t(std::lround(c.X + radius * std::cos(a))), int32_t(std::lround(c.Y + radius * std::sin(a)))};
}

class TouchInput : public ::testing::Test {
protected:
  void SetUp() override { InitializeTouchInput(); }
};

}  // namespace

TEST_F(TouchInput, PointHelpers) {
  EXPECT_EQ(PointAbsDelta({3, 10}, {7, 4}), (TPoint{4, 6}));
  TPoint p{1, 2};
  PointInc(p, {-3, 5});
  EXPECT_EQ(p, (TPoint{-2, 7}));
  // The first point is the centre: 2 * 10 - 4 = 16 and 2 * 10 - 13 = 7.
  EXPECT_EQ(MirrorPoint({10, 10}, {4, 13}), (TPoint{16, 7}));
  // Halves round to even.
  EXPECT_EQ(MidPointRound({1, 1}, {2, 4}), (TPoint{2, 2}));
  // 2.5 becomes 2 and -1.5 becomes -2.
  EXPECT_EQ(MidPointRound({1, -1}, {4, -2}), (TPoint{2, -2}));
  EXPECT_FLOAT_EQ(PointDistanceF({0, 0}, {3, 4}), 5.0f);
  // Angles run from 0 to 360, so a point straight above the centre gives 270, not -90.
  EXPECT_FLOAT_EQ(PointAngleF({0, -1}, {0, 0}), 270.0f);
  EXPECT_FLOAT_EQ(PointAngleF({-1, 0}, {0, 0}), 180.0f);
  EXPECT_EQ(GestureState(GF_BEGIN), 1);
  EXPECT_EQ(GestureState(0), 2);
  // The end flag wins when both are set.
  EXPECT_EQ(GestureState(GF_BEGIN | GF_END), 3);
  EXPECT_NEAR(RotateAngleFromArgument(RotateAngleToArgument(0.5)), 0.5, 1e-3);
}

TEST_F(TouchInput, ZoomReportsDistanceRatioAndMirroredPoints) {
  TGestureRec g;
  DecodeGestureMsg(Info(GID_BEGIN, GF_BEGIN, {100, 100}), g);
  EXPECT_EQ(g.Kind, GID_BEGIN);
  EXPECT_EQ(g.State, 0);
  DecodeGestureMsg(Info(GID_ZOOM, GF_BEGIN, {150, 120}, 50), g);
  EXPECT_EQ(g.State, 1);
  EXPECT_FLOAT_EQ(g.Value, 1.0f);
  // The value is the distance divided by the one at the zoom's start: 100 / 50 = 2. The closing 75
  // is also measured against 50, giving 1.5.
  DecodeGestureMsg(Info(GID_ZOOM, 0, {160, 130}, 100), g);
  EXPECT_EQ(g.Kind, GID_ZOOM);
  EXPECT_EQ(g.State, 2);
  EXPECT_FLOAT_EQ(g.Value, 2.0f);
  EXPECT_EQ(g.Location, (TPoint{160, 130}));
  EXPECT_EQ(g.First, (TPoint{100, 100}));
  // The first finger stays where GID_BEGIN put it, so the second is 2 * (150, 120) - (100, 100).
  EXPECT_EQ(g.Second, (TPoint{200, 140}));  // mirrored around the zoom's start
  DecodeGestureMsg(Info(GID_ZOOM, GF_END, {160, 130}, 75), g);
  EXPECT_EQ(g.State, 3);
  EXPECT_FLOAT_EQ(g.Value, 1.5f);

  // Fingers that began on one point: no infinity reaches the caller.
  DecodeGestureMsg(Info(GID_ZOOM, GF_BEGIN, {10, 10}, 0), g);
  // 40 divided by a starting distance of 0 would be infinite, so the ratio stays 1.
  DecodeGestureMsg(Info(GID_ZOOM, 0, {10, 10}, 40), g);
  EXPECT_FLOAT_EQ(g.Value, 1.0f);
}

TEST_F(TouchInput, RotationBeginsAtItsThirdSample) {
  TGestureRec g;
  DecodeGestureMsg(Info(GID_BEGIN, GF_BEGIN, {50, 50}), g);
  // The begin message is held back with state 0. Two more samples also stay silent, and the third
  // reports the begin, though the angle is filled in throughout.
  DecodeGestureMsg(Info(GID_ROTATE, GF_BEGIN, {60, 50}, RotateAngleToArgument(0)), g);
  EXPECT_EQ(g.State, 0);
  const double degs[] = {10, 20, 30, 40};
  std::vector<int> states;
  for (double d : degs) {
    DecodeGestureMsg(Info(GID_ROTATE, 0, {60, 50}, RotateAngleToArgument(d * M_PI / 180)), g);
    states.push_back(g.State);
    EXPECT_NEAR(g.Value, d, 0.02);
  }
  EXPECT_EQ(states, (std::vector<int>{0, 0, 1, 2}));
  EXPECT_EQ(g.First, (TPoint{50, 50}));
  EXPECT_EQ(g.Second, (TPoint{70, 50}));
  DecodeGestureMsg(Info(GID_ROTATE, GF_END, {60, 50}, RotateAngleToArgument(-0.5)), g);
  EXPECT_EQ(g.State, 3);
  EXPECT_NEAR(g.Value, -0.5 * 180 / M_PI, 0.02);
}

TEST_F(TouchInput, MessagesWithoutDataAndUnknownIdsDecodeToNothing) {
  TGestureRec g;
  // A valid pan comes first so that the record holds values the next message must clear.
  DecodeGestureMsg(Info(GID_PAN, GF_BEGIN, {5, 6}), g);
  EXPECT_EQ(g.Kind, GID_PAN);
  EXPECT_EQ(g.State, 1);
  TGestureInfo empty = Info(GID_PAN, 0, {7, 8});
  empty.HasData = false;
  DecodeGestureMsg(empty, g);
  EXPECT_EQ(g.Kind, 0);
  EXPECT_EQ(g.State, 0);
  EXPECT_EQ(g.Location, (TPoint{0, 0}));
  EXPECT_FLOAT_EQ(g.Value, 0.0f);
  DecodeGestureMsg(Info(9, GF_BEGIN, {1, 2}), g);
  EXPECT_EQ(g.Kind, 0);
  EXPECT_EQ(g.State, 0);
  EXPECT_EQ(GetGestureNotifyPoint(TGestureNotify{{33, 44}}), (TPoint{33, 44}));
}

TEST_F(TouchInput, TrackerDecidesZoomAtTheSeventhTwoFingerMessage) {
  TTouchState t;
  // The fingers move 20 % apart over six messages, then stay.
  for (int i = 0; i < 7; ++i) {
    // The distance grows from 100 to 120 by the sixth message, and the seventh repeats it. That
    // seventh message reports the begin, with a scale change of about 16.67.
    const int half = 50 + std::min(i, 5) * 2;
    DecodeTouchMsg(nullptr, Two({200 - half, 100}, {200 + half, 100}), t);
    if (i < 6) {
      EXPECT_EQ(t.Event, 0) << i;
      EXPECT_FALSE(IsTouchGestureActive());
    }
  }
  EXPECT_EQ(t.Event, 1);
  EXPECT_EQ(t.Mode, 3);
  EXPECT_NEAR(t.ScaleChange, (100.0 / 120.0 - 1) * -100, 0.01);
  EXPECT_EQ(t.Centre, (TPoint{200, 100}));
  EXPECT_TRUE(IsTouchGestureActive());

  // Below 0.01 of scale and 0.4 degrees nothing worth redrawing happened.
  DecodeTouchMsg(nullptr, Two({140, 100}, {261, 100}), t);
  // 121 / 120 is a step of 0.0083, too small to count, but the event still says that the gesture
  // goes on.
  EXPECT_EQ(t.Event, 2);
  EXPECT_FALSE(t.Changed);
  DecodeTouchMsg(nullptr, Two({130, 100}, {270, 100}), t);
  EXPECT_TRUE(t.Changed);
  // Scale is now relative to the distance of 120 at which the zoom was decided, not to the first
  // 100.
  EXPECT_NEAR(t.LastScale, 140.0 / 120.0, 1e-5);

  // One finger left: released, then idle.
  DecodeTouchMsg(nullptr, One({130, 100}), t);
  EXPECT_EQ(t.Event, 3);
  EXPECT_EQ(t.Phase, 2);
  EXPECT_FALSE(IsTouchGestureActive());
  // The release is reported once; the next one-finger message returns the tracker to idle.
  DecodeTouchMsg(nullptr, One({130, 100}), t);
  EXPECT_EQ(t.Phase, 0);
  EXPECT_EQ(t.Event, 0);
}

TEST_F(TouchInput, TrackerDecidesRotateForATurnAtConstantDistance) {
  TTouchState t;
  const TPoint c{300, 300};
  for (int i = 0; i < 7; ++i) {
    // Both fingers turn about the centre, so the distance stays near 200 and the angle decides.
    const double deg = std::min(i, 5) * 1.0;  // 5 degrees in all
    DecodeTouchMsg(nullptr, Two(Polar(c, 100, deg), Polar(c, 100, deg + 180)), t);
  }
  EXPECT_EQ(t.Event, 1);
  EXPECT_EQ(t.Mode, 5);
  EXPECT_GT(t.AngleChange, 0.7f);
  EXPECT_LT(t.ScaleChange, 10.0f);
  // A turn of 0.3 degrees more is not worth a redraw; 2 degrees is.
  DecodeTouchMsg(nullptr, Two(Polar(c, 100, 5.3), Polar(c, 100, 185.3)), t);
  EXPECT_FALSE(t.Changed);
  DecodeTouchMsg(nullptr, Two(Polar(c, 100, 7), Polar(c, 100, 187)), t);
  EXPECT_TRUE(t.Changed);
  EXPECT_NEAR(t.LastAngleDelta, 2.0, 0.6);
}

TEST_F(TouchInput, CoincidentFingersStayFinite) {
  TTouchState t;
  // The seventh message begins the gesture and the last two continue it, with a distance of 0 in
  // each of them.
  for (int i = 0; i < 9; ++i) DecodeTouchMsg(nullptr, Two({50, 50}, {50, 50}), t);
  EXPECT_EQ(t.Event, 2);
  EXPECT_TRUE(std::isfinite(t.ScaleChange));
  EXPECT_TRUE(std::isfinite(t.LastScale));
  EXPECT_FLOAT_EQ(t.ScaleChange, 0.0f);
  // Fingers apart after starting on one point.
  DecodeTouchMsg(nullptr, Two({40, 50}, {60, 50}), t);
  EXPECT_TRUE(std::isfinite(t.LastScale));
}

TEST_F(TouchInput, MessageWithoutContactDataKeepsPointsAndFollowsCount) {
  TTouchState t;
  DecodeTouchMsg(nullptr, Two({10, 10}, {90, 10}), t);
  EXPECT_EQ(t.Phase, 1);
  // Count is set but no contacts are given, so the points of the previous message must stay.
  TTouchMessage bare;
  bare.Count = 2;
  DecodeTouchMsg(nullptr, bare, t);
  EXPECT_EQ(t.First, (TPoint{10, 10}));
  EXPECT_EQ(t.Second, (TPoint{90, 10}));
  EXPECT_EQ(t.Count, 2);
  bare.Count = 1;
  DecodeTouchMsg(nullptr, bare, t);
  EXPECT_EQ(t.Phase, 2);
  // Losing a finger reports an end even though two messages were too few to decide on a gesture.
  EXPECT_EQ(t.Event, 3);
}
