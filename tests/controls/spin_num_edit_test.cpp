/*
 * Types, pastes and sets text in a numeric edit, then checks the spin edit built around such a
 * field. The edit filters characters by every route tested here, with a beep for refused keys and
 * pastes. The spin edit adds a range, which its writers, typed text and buttons treat differently:
 * out of range writes are refused or let through, typed values are clamped later, and button steps
 * stop at the limits.
 */
#include "controls/spin_num_edit.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/application.h"

namespace {

void Type(TEdit& e, const std::string& keys) {
  for (char k : keys) {
    // The cast through unsigned char stops bytes above 0x7F from turning into large values by sign
    // extension.
    char16_t c = static_cast<unsigned char>(k);
    e.KeyPress(c);
  }
}

}  // namespace

TEST(NumEdit, KeystrokesAndOtherRoutes) {
  struct {
    const char* Keys;
    const char* Text;
    int64_t Value;
    int Beeps;
  } cases[] = {
      {"a", "", 0, 1}, {"-12", "-12", -12, 0}, {"99999999999", "99999999999", 0, 0}, {"1x2", "12", 12, 1},
      {"12\b3", "13", 13, 0},
  };
  for (const auto& c : cases) {
    TNumEdit e(nullptr);
    EXPECT_EQ(e.Text(), "0");
    EXPECT_EQ(e.Width(), 33);
    // The field starts as "0", which would otherwise join the typed keys.
    e.SetText("");
    // The beep counter belongs to the whole application, so each case looks at the difference.
    const int before = Application.BeepCount();
    Type(e, c.Keys);
    EXPECT_EQ(e.Text(), c.Text) << c.Keys;
    EXPECT_EQ(e.Value(), c.Value) << c.Keys;
    EXPECT_EQ(Application.BeepCount() - before, c.Beeps) << c.Keys;
  }
  TNumEdit e(nullptr);
  e.SetText("");
  int changes = 0;
  e.OnChange = [&](TComponent*) { ++changes; };
  const int before = Application.BeepCount();
  e.PasteText("1a2");
  EXPECT_EQ(e.Text(), "12");
  EXPECT_EQ(Application.BeepCount() - before, 1);
  EXPECT_EQ(changes, 1);  // only the kept text is reported
  e.SetText("3 4");
  EXPECT_EQ(e.Text(), "34");
}

TEST(SpinNumEdit, ClearingTheField) {
  struct {
    int32_t Min;
    const char* Text;
    int32_t Value;
    int Changes;
  } cases[] = {{1, "1", 1, 2}, {-99, "", 0, 1}};
  for (const auto& c : cases) {
    TSpinNumEdit s(nullptr);
    s.ValueMin = c.Min;
    s.Edit()->SetText("5");
    int changes = 0;
    TComponent* sender = nullptr;
    s.OnChange = [&](TComponent* who) {
      ++changes;
      sender = who;
    };
    s.Edit()->SetText("");
    EXPECT_EQ(s.Edit()->Text(), c.Text) << c.Min;
    EXPECT_EQ(s.Value(), c.Value) << c.Min;
    EXPECT_EQ(changes, c.Changes) << c.Min;
    // The event passes on the inner edit as sender, not the spin edit around it.
    EXPECT_EQ(sender, s.Edit());
  }
}

TEST(SpinNumEdit, WritersAndRange) {
  TSpinNumEdit s(nullptr);
  EXPECT_EQ(s.Width(), 43);
  EXPECT_EQ(s.Height(), 16);
  EXPECT_EQ(s.Value(), 1);
  int changes = 0;
  s.OnChange = [&](TComponent*) { ++changes; };
  // An out of range value is refused, not clamped: the 1 stays and nothing fires.
  s.SetValue(150);
  EXPECT_EQ(s.Value(), 1);
  EXPECT_EQ(changes, 0);
  s.SetValue(42);
  EXPECT_EQ(s.Edit()->Text(), "42");
  EXPECT_EQ(changes, 1);
  // The quiet writer skips both the range and the event, so 150 is stored as it is.
  s.SetValueQuiet(150);
  EXPECT_EQ(s.Value(), 150);
  EXPECT_EQ(s.Edit()->Text(), "150");
  s.SetValueQuiet(0);
  EXPECT_EQ(changes, 1);
  // Typed values are clamped on leaving and on Enter.
  TSpinNumEdit c(nullptr);
  c.ValueMin = -99;
  c.ValueMax = 99;
  c.Edit()->SetText("");
  Type(*c.Edit(), "999");
  // While typing, the value may leave the range, since a partial number often has to.
  EXPECT_EQ(c.Value(), 999);
  c.Edit()->DoExit();
  EXPECT_EQ(c.Value(), 99);
  EXPECT_EQ(c.Edit()->Text(), "99");
  c.Edit()->SetText("-500");
  Type(*c.Edit(), "\r");
  EXPECT_EQ(c.Value(), -99);
}

TEST(SpinNumEdit, SpinButtonsStepWithinRange) {
  TSpinNumEdit s(nullptr);
  s.ValueMax = 3;
  TSpinButton& b = *s.SpinButton();
  b.MouseDown(mbLeft, ssLeft, 5, 2);  // upper half: one step at once
  EXPECT_EQ(s.Value(), 2);
  EXPECT_EQ(b.RepeatTimer().Interval(), 400u);
  b.RepeatTimer().Tick();
  EXPECT_EQ(b.RepeatTimer().Interval(), 100u);
  // The press gave 2 and the first tick 3, which is ValueMax, so these two ticks must change
  // nothing.
  b.RepeatTimer().Tick();
  b.RepeatTimer().Tick();
  EXPECT_EQ(s.Value(), 3);
  b.MouseUp(mbLeft, 0, 5, 2);
  EXPECT_FALSE(b.RepeatTimer().Enabled());
  b.MouseDown(mbLeft, ssLeft, 5, 12);
  // The press and five ticks ask for six steps down from 3, but the value stops at 1.
  for (int i = 0; i < 5; ++i) b.RepeatTimer().Tick();
  b.MouseUp(mbLeft, 0, 5, 12);
  EXPECT_EQ(s.Value(), 1);
  s.SetInputProtect(true);
  b.MouseDown(mbLeft, ssLeft, 5, 2);
  b.MouseUp(mbLeft, 0, 5, 2);
  EXPECT_EQ(s.Value(), 1);
}
