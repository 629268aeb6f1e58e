/*
 * Checks a rotary knob by sending mouse calls at computed points and reading Angle, FrameIndex and
 * the OnChange calls. In a drag the pointer position becomes an angle, the angle goes to the
 * nearest snap step, and OnChange comes only when that result differs from the current angle. The
 * setters are checked for how they reduce or refuse values.
 */
#include "controls/knob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A point at Degrees clockwise from 3 o'clock, 20 pixels from the centre.
TPoint At(const TKnob& k, double degrees) {
  // The width of 55 gives 27.5, which nearbyint in its default mode rounds to the even 28, the
  // centre used in the first test. y grows downwards, so adding the sine turns clockwise.
  const double c = std::nearbyint(k.Width() / 2.0);
  const double t = degrees * 3.14159265358979 / 180.0;
  return TPoint{static_cast<int32_t>(std::lround(c + 20 * std::cos(t))),
                static_cast<int32_t>(std::lround(c + 20 * std::sin(t)))};
}

}  // namespace

TEST(Knob, PointerAngleAndSnap) {
  TKnob k(nullptr);
  ASSERT_EQ(k.Width(), 55);
  ASSERT_EQ(k.Height(), 55);
  struct {
    int32_t X, Y, Angle;
  } pointers[] = {{28, 48, 90}, {8, 28, 180}, {28, 8, 270}, {48, 28, 0}, {28, 28, 45}};
  for (const auto& p : pointers) EXPECT_EQ(k.PointerAngle(p.X, p.Y), p.Angle) << p.X << "," << p.Y;
  k.SetAngleSnap(15);
  // Halfway between 45 and 60 is 52.5, so 52 falls back and 53 goes up. 358 is nearest to 360,
  // which wraps to 0.
  struct {
    int32_t Pointer, Snapped;
  } snaps[] = {{52, 45}, {53, 60}, {358, 0}, {7, 0}, {8, 15}};
  for (const auto& s : snaps) EXPECT_EQ(k.SnapAngle(s.Pointer), s.Snapped) << s.Pointer;
}

TEST(Knob, DragSequence) {
  TKnob k(nullptr);
  k.SetAngleSnap(15);
  std::vector<int32_t> changes;
  k.OnChange = [&](TComponent*, int32_t a) { changes.push_back(a); };
  struct {
    char Kind;  // D, M (left held), U
    double Degrees;
    int32_t Frame, Angle;
    size_t Changes;
  } steps[] = {
      {'M', 90, 1, 0, 0},   // no press: nothing
      {'D', 90, 0, 0, 0},   // the press does not jump
      {'M', 92, 0, 90, 1},
      {'M', 96, 0, 90, 1},  // within one step
      {'M', 180, 0, 180, 2},
      {'U', 180, 1, 180, 2},
      {'M', 270, 1, 180, 2},
  };
  // One knob runs through all steps, and Changes is a running total. The moves pass ssLeft even
  // without a press, so the knob must go by its own press and not by the shift state.
  for (const auto& s : steps) {
    const TPoint p = At(k, s.Degrees);
    if (s.Kind == 'D') k.MouseDown(mbLeft, ssLeft, p.X, p.Y);
    if (s.Kind == 'M') k.MouseMove(ssLeft, p.X, p.Y);
    if (s.Kind == 'U') k.MouseUp(mbLeft, 0, p.X, p.Y);
    EXPECT_EQ(k.FrameIndex(), s.Frame) << s.Kind << s.Degrees;
    EXPECT_EQ(k.Angle(), s.Angle) << s.Kind << s.Degrees;
    EXPECT_EQ(changes.size(), s.Changes) << s.Kind << s.Degrees;
  }
}

TEST(Knob, WritersAndOwnEnabled) {
  TKnob k(nullptr);
  // Whole turns are removed and the sign is kept: 725 - 720 = 5, but -725 gives -5.
  struct {
    int32_t Value, Stored;
  } angles[] = {{-30, -30}, {725, 5}, {360, 0}, {-725, -5}};
  for (const auto& a : angles) {
    k.SetAngle(a.Value);
    EXPECT_EQ(k.Angle(), a.Stored) << a.Value;
  }
  // Each of these is a whole number of turns and would leave a step of 0, so the old 10 is kept.
  for (int32_t refused : {0, 360, -720}) {
    k.SetAngleSnap(refused);
    EXPECT_EQ(k.AngleSnap(), 10) << refused;
  }
  k.SetAngleSnap(375);
  EXPECT_EQ(k.AngleSnap(), 15);
  k.SetEnabled(false);
  EXPECT_EQ(k.FrameIndex(), 2);
  k.MouseDown(mbLeft, ssLeft, 40, 28);
  EXPECT_FALSE(k.Pressed());
  k.SetEnabled(true);
  EXPECT_EQ(k.FrameIndex(), 1);
  k.PaintToSurface();
  EXPECT_FALSE(k.Face().Empty());
}
