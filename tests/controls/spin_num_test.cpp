// The drawn spin box: repeat steps with one event at the release, the
// limits, typed values and when typing reports a change.
#include "controls/spin_num.h"
#include "platform/edit.h"
#include "platform/timer.h"

#include <gtest/gtest.h>

namespace {

// Each character needs both calls: KeyPress enters it, and the change is reported at its KeyUp.
void Type(TEdit* e, const std::string& s) {
  for (char ch : s) {
    char16_t k = static_cast<char16_t>(ch);
    e->KeyPress(k);
    uint16_t vk = static_cast<uint16_t>(ch);
    e->KeyUp(vk, 0);
  }
}

TEST(SpinNum, RepeatStepsAndOneChangeAtTheRelease) {
  TSpinNum s(nullptr);
  EXPECT_EQ(s.Width(), 45);
  // A step of 0.1 also makes the text show one decimal.
  s.SetDelta(0.1);
  EXPECT_EQ(s.DisplayText(), " 1.0");
  std::vector<double> changes;
  s.OnChange = [&](int32_t, double v) { changes.push_back(v); };
  s.MouseDown(mbLeft, ssLeft, 36, 3);
  EXPECT_EQ(s.PressedButton(), 1);
  EXPECT_TRUE(s.Timer()->Enabled());
  EXPECT_EQ(s.Timer()->Interval(), 5u);
  // The press itself does not step. The first step comes with the first tick after a short
  // interval of 5, and later ones repeat at 200.
  s.Timer()->Tick();
  EXPECT_NEAR(s.Value(), 1.1, 1e-9);
  EXPECT_EQ(s.Timer()->Interval(), 200u);
  s.Timer()->Tick();
  s.Timer()->Tick();
  // Repeated adding of 0.1 is not exact in binary, so the values are compared with a tolerance.
  EXPECT_NEAR(s.Value(), 1.3, 1e-9);
  EXPECT_EQ(s.Edit()->Text(), " 1.3");
  // Steps update the value and the text at once but stay unreported, so a long hold gives one
  // event with the final value.
  EXPECT_TRUE(changes.empty());
  s.MouseUp(mbLeft, 0, 36, 3);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_NEAR(changes[0], 1.3, 1e-9);
  EXPECT_FALSE(s.Timer()->Enabled());
  // Down box (rows 8 and 9 belong to it).
  s.MouseDown(mbLeft, ssLeft, 36, 8);
  EXPECT_EQ(s.PressedButton(), 2);
  s.Timer()->Tick();
  s.MouseUp(mbLeft, 0, 36, 8);
  EXPECT_NEAR(s.Value(), 1.2, 1e-9);
}

TEST(SpinNum, LimitsRefuseSteps) {
  TSpinNum s(nullptr);
  int changes = 0;
  s.OnChange = [&](int32_t, double) { ++changes; };
  s.SetValue(100);
  // At Max the up box does not even become pressed, so no timer starts and the release has nothing
  // to report. SetValue above fired nothing either.
  s.MouseDown(mbLeft, ssLeft, 36, 3);
  EXPECT_EQ(s.PressedButton(), 0);
  EXPECT_FALSE(s.Timer()->Enabled());
  s.MouseUp(mbLeft, 0, 36, 3);
  EXPECT_EQ(changes, 0);
  s.SetMax(0.5);  // below Min: ignored
  EXPECT_EQ(s.Max(), 100.0);
  // Unlike the limit writer, the value writer clamps: -4 becomes 1 and 250 becomes 100.
  s.SetValue(-4);
  EXPECT_EQ(s.Value(), 1.0);
  s.SetValue(250);
  EXPECT_EQ(s.Value(), 100.0);
  EXPECT_EQ(s.DisplayText(), "100");
}

TEST(SpinNum, TypingAndWhenItReports) {
  {
    TSpinNum s(nullptr);
    s.ChangeByType = TSpinNum::cbByEnter;
    int changes = 0;
    s.OnChange = [&](int32_t, double) { ++changes; };
    s.Edit()->SetText("");
    Type(s.Edit(), "0");
    EXPECT_EQ(changes, 0);  // "0" stays silent
    char16_t enter = 13;
    s.Edit()->KeyPress(enter);
    uint16_t vk = VK_RETURN;
    s.Edit()->KeyUp(vk, 0);
    // Enter's KeyPress and KeyUp together add exactly one change.
    EXPECT_EQ(changes, 1);
    s.Edit()->SetText("");
    Type(s.Edit(), "5");
    EXPECT_EQ(changes, 2);  // the digit's key-up
    EXPECT_EQ(s.Value(), 5.0);
  }
  {
    TSpinNum s(nullptr);
    s.SetValue(2);
    s.Edit()->SetText("");
    // The first key gives 2 and the second 25. The text is left alone in between, so the typing is
    // not disturbed.
    Type(s.Edit(), "25");
    EXPECT_EQ(s.Value(), 25.0);
    EXPECT_EQ(s.Edit()->Text(), "25");  // kept as typed until Enter or exit
    s.SetDelta(0.1);
    char16_t enter = 13;
    s.Edit()->KeyPress(enter);
    // Enter rewrites the text with one decimal, matching the step of 0.1.
    EXPECT_EQ(s.Edit()->Text(), "25.0");
  }
}

}  // namespace
