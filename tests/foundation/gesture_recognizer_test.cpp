#include "foundation/gesture_recognizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/touch_events.h"

using testsupport::SendTouch;
using testsupport::TTouchPt;

namespace {

constexpr auto P = QEventPoint::Pressed, M = QEventPoint::Updated, S = QEventPoint::Stationary,
               R = QEventPoint::Released;

// A touch-accepting control on a shown form, its touch fed to a recogniser
// whose messages are logged as "id:flags" and decoded.
class Gestures : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeTouchInput();
    FForm.SetBounds(0, 0, 400, 400);
    FControl.SetParent(&FForm);
    FControl.SetBounds(0, 0, 400, 400);
    FControl.SetAcceptTouch(true);
    FControl.OnTouch = [this](TComponent*, const TTouchMessage& m) { FRecognizer.Feed(m); };
    FRecognizer.OnGestureNotify = [this](const TGestureNotify& n) { Log.push_back("notify"); Notified = n.Location; };
    FRecognizer.OnGesture = [this](const TGestureInfo& g) {
      Log.push_back(std::to_string(g.Id) + ":" + std::to_string(g.Flags));
      TGestureRec rec;
      DecodeGestureMsg(g, rec);
      Decoded.push_back(rec);
    };
    FForm.Show();
  }
  void Touch(const std::vector<TTouchPt>& pts) { SendTouch(FControl.Widget(), pts); }
  QPoint At(int x, int y) { return FControl.Widget()->mapToGlobal(QPoint(x, y)); }
  const TGestureRec* Last(uint8_t kind) const {
    for (auto it = Decoded.rbegin(); it != Decoded.rend(); ++it)
      if (it->Kind == kind) return &*it;
    return nullptr;
  }

  TForm FForm{nullptr};
  TCustomControl FControl{nullptr};
  TGestureRecognizer FRecognizer;
  std::vector<std::string> Log;
  std::vector<TGestureRec> Decoded;
  TPoint Notified;
};

}  // namespace

TEST_F(Gestures, OneFingerDragPans) {
  Touch({{1, P, At(100, 100)}});
  Touch({{1, M, At(103, 101)}});  // within the slop
  Touch({{1, M, At(130, 100)}});
  Touch({{1, M, At(160, 100)}});
  Touch({{1, R, At(160, 100)}});
  EXPECT_EQ(Log, (std::vector<std::string>{"notify", "1:1", "4:1", "4:0", "4:4", "2:4"}));
  EXPECT_EQ(Notified, (TPoint{At(100, 100).x(), At(100, 100).y()}));
  ASSERT_NE(Last(GID_PAN), nullptr);
  EXPECT_EQ(Last(GID_PAN)->State, 3);
}

TEST_F(Gestures, HeldFingerWithATapIsPressAndTap) {
  Touch({{1, P, At(100, 100)}});
  Touch({{1, S, At(100, 100)}, {2, P, At(150, 110)}});
  Touch({{1, S, At(100, 100)}, {2, R, At(150, 110)}});
  Touch({{1, R, At(100, 100)}});
  EXPECT_EQ(Log, (std::vector<std::string>{"notify", "1:1", "7:1", "7:4", "2:4"}));
  EXPECT_EQ(Last(GID_PRESSANDTAP)->Location, (TPoint{At(100, 100).x(), At(100, 100).y()}));
  EXPECT_EQ(Last(GID_PRESSANDTAP)->State, 3);
}

TEST_F(Gestures, TwoFingersLandingAndLiftingTogetherTap) {
  Touch({{1, P, At(100, 100)}, {2, P, At(160, 100)}});
  Touch({{1, R, At(100, 100)}, {2, R, At(160, 100)}});
  EXPECT_EQ(Log, (std::vector<std::string>{"notify", "1:1", "6:1", "6:4", "2:4"}));
  EXPECT_EQ(Last(GID_TWOFINGERTAP)->Location, (TPoint{At(130, 100).x(), At(130, 100).y()}));
}

TEST_F(Gestures, PinchZoomsByTheDistanceRatio) {
  Touch({{1, P, At(150, 200)}, {2, P, At(250, 200)}});
  Touch({{1, M, At(130, 200)}, {2, M, At(270, 200)}});
  Touch({{1, M, At(100, 200)}, {2, M, At(300, 200)}});
  Touch({{1, R, At(100, 200)}, {2, R, At(300, 200)}});
  ASSERT_GE(Log.size(), 6u);
  EXPECT_EQ(Log[2], "3:1");
  EXPECT_EQ(Log[Log.size() - 2], "3:4");
  const TGestureRec* z = Last(GID_ZOOM);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->State, 3);
  EXPECT_FLOAT_EQ(z->Value, 2.0f);
}

TEST_F(Gestures, CounterClockwiseTurnIsPositive) {
  const QPoint c = At(200, 200);
  auto finger = [&](double deg, double sign) {
    const double a = deg * M_PI / 180;
    // Counter-clockwise on the screen: y grows downwards.
    return QPoint(int(std::lround(c.x() + sign * 80 * std::cos(a))), int(std::lround(c.y() - sign * 80 * std::sin(a))));
  };
  Touch({{1, P, finger(0, -1)}, {2, P, finger(0, 1)}});
  for (int deg = 10; deg <= 50; deg += 10) Touch({{1, M, finger(deg, -1)}, {2, M, finger(deg, 1)}});
  Touch({{1, R, finger(50, -1)}, {2, R, finger(50, 1)}});
  EXPECT_EQ(Log[2], "5:1");
  const TGestureRec* r = Last(GID_ROTATE);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->State, 3);
  EXPECT_NEAR(r->Value, 50.0, 1.0);
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "3:1"), 0);
}

TEST_F(Gestures, ControlsWithoutTouchKeepMouseEmulation) {
  FControl.SetAcceptTouch(false);
  Touch({{1, P, At(10, 10)}});
  Touch({{1, R, At(10, 10)}});
  EXPECT_TRUE(Log.empty());
}
