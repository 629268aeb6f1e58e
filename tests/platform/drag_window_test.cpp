// The platform pieces an in-program drag window stands on: the application's
// mouse hook, keyed transparency, windows that let input through, and the
// form list ordered by activation.
#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/mouse_hook.h"

namespace {

// Overrides the mouse handlers to record just the events that reach the form, to be compared with
// what a hook saw.
class TLoggingForm final : public TForm {
public:
  TLoggingForm() : TForm(nullptr) {}
  void MouseMove(TShiftState, int32_t X, int32_t Y) override {
    Calls.push_back("move " + std::to_string(X) + "," + std::to_string(Y));
  }
  void MouseDown(TMouseButton, TShiftState, int32_t, int32_t) override { Calls.push_back("down"); }
  void MouseUp(TMouseButton, TShiftState, int32_t, int32_t) override { Calls.push_back("up"); }
  std::vector<std::string> Calls;
};

// A window-system event: to the window first, as the platform delivers it.
void SendToWindow(TForm& f, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
  // The native window exists only once the form has been shown or otherwise created, so callers
  // show it first.
  QWindow* w = f.Widget()->windowHandle();
  ASSERT_NE(w, nullptr);
  // In Qt a move names no causing button; the buttons held during it travel separately in the
  // buttons argument. A release names its button there but no longer counts it as held.
  const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const TPoint g = f.ClientToScreen({local.x(), local.y()});
  QMouseEvent e(type, QPointF(local), QPointF(local), QPointF(g.X, g.Y), b, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

}  // namespace

TEST(MouseHook, SeesEachEventOnceAndSwallowsWhenAsked) {
  TLoggingForm f;
  f.SetBounds(300, 200, 100, 80);
  f.Show();
  Application.ProcessMessages();
  std::vector<std::string> seen;
  bool swallow = false;
  const TMouseHookHandle h = SetMouseHook([&](const TMouseHookEvent& e) {
    seen.push_back(std::to_string(e.Msg) + " " + std::to_string(e.Screen.X) + "," + std::to_string(e.Screen.Y) +
                   ((e.Shift & ssLeft) ? " L" : ""));
    // Returning true keeps the event from the form. The flag is captured by reference, so the test
    // can switch it between events without setting a new hook.
    return swallow;
  });
  auto at = [&](int x, int y) {
    const TPoint p = f.ClientToScreen({x, y});
    return std::to_string(p.X) + "," + std::to_string(p.Y);
  };
  SendToWindow(f, QEvent::MouseMove, {5, 5}, Qt::NoButton);
  SendToWindow(f, QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton);
  swallow = true;
  SendToWindow(f, QEvent::MouseMove, {11, 21}, Qt::LeftButton);
  SendToWindow(f, QEvent::MouseButtonRelease, {11, 21}, Qt::NoButton);
  // Unhooked before the last move, so that move is missing from the seen list but reaches the
  // form.
  UnhookMouse(h);
  // The swallowed release still ended the press's implicit grab.
  SendToWindow(f, QEvent::MouseMove, {12, 22}, Qt::NoButton);
  // Qt passes a window's mouse event on to the widget, yet each event must appear here once. The
  // leading numbers are 0 for a move, 1 for a press and 2 for a release.
  EXPECT_EQ(seen, (std::vector<std::string>{"0 " + at(5, 5), "1 " + at(10, 20) + " L", "0 " + at(11, 21) + " L",
                                            "2 " + at(11, 21)}));
  EXPECT_EQ(f.Calls, (std::vector<std::string>{"move 5,5", "down", "move 12,22"}));
}

TEST(MouseHook, NewestFirstAndUnhookingWhileRunning) {
  std::vector<std::string> order;
  // Declared ahead of the hooks because the second one captures the first one's handle by
  // reference.
  TMouseHookHandle first = 0, second = 0;
  first = SetMouseHook([&](const TMouseHookEvent&) {
    order.push_back("first");
    return false;
  });
  second = SetMouseHook([&](const TMouseHookEvent&) {
    order.push_back("second");
    // The newer hook runs first and removes the older one before its turn, so the older never
    // logs. The second round unhooks the same handle again, which must do no harm.
    UnhookMouse(first);
    return false;
  });
  EXPECT_FALSE(CallMouseHooks(TMouseHookEvent{}));
  EXPECT_FALSE(CallMouseHooks(TMouseHookEvent{}));
  UnhookMouse(second);
  EXPECT_EQ(order, (std::vector<std::string>{"second", "second"}));
}

TEST(FormWindow, TransparentColourIsSeeThrough) {
  class TTwoTone final : public TForm {
  public:
    TTwoTone() : TForm(nullptr) {}
    void Paint() override {
      // This colour and the green below read the same with red and blue swapped, so the test does
      // not depend on the channel order of the colour value.
      Canvas().Brush.Color = 0x800080;
      Canvas().FillRect(TRect{0, 0, 10, 10});
      Canvas().Brush.Color = 0x00FF00;
      Canvas().FillRect(TRect{10, 0, 20, 10});
    }
  } f;
  f.SetBorderStyle(bsNoneBorder);
  f.SetBounds(50, 50, 20, 10);
  f.SetTransparentColor(true);
  f.SetTransparentColorValue(0x800080);
  f.Show();
  const TControl::TGrabbedPicture g = f.GrabPicture();
  ASSERT_EQ(g.Width, 20);
  // Pixels are four bytes each in rows without padding, with green at offset 1 and alpha at 3.
  // Pixel (15, 2) has its alpha at (2 * 20 + 15) * 4 + 3 = 223.
  auto alpha = [&](int x, int y) { return g.Pixels[(size_t(y) * g.Width + x) * 4 + 3]; };
  auto green = [&](int x, int y) { return g.Pixels[(size_t(y) * g.Width + x) * 4 + 1]; };
  EXPECT_EQ(alpha(2, 2), 0);
  EXPECT_EQ(alpha(15, 2), 255);
  EXPECT_EQ(green(15, 2), 255);
  // The keyed pixels must also lie outside the widget's mask, which shapes the window itself;
  // clear alpha in the picture alone is not enough.
  EXPECT_FALSE(f.Widget()->mask().contains(QPoint(2, 2)));
  EXPECT_TRUE(f.Widget()->mask().contains(QPoint(15, 2)));
}

TEST(FormWindow, InputTransparentWindowNeitherTakesInputNorFocus) {
  TForm f(nullptr);
  f.SetFormStyle(fsStayOnTop);
  f.SetInputTransparent(true);
  const Qt::WindowFlags flags = f.Widget()->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  // The window type is a value within the masked bits, not a single flag, so it is compared whole.
  // Both settings above must survive together in the same flags.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(f.Widget()->testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST(ScreenForms, MostRecentlyActivatedFirst) {
  // Forms from elsewhere in the program may already be listed, so the count is checked relative to
  // this one and the helper below filters the list to these three.
  const int before = Screen.FormCount();
  TForm a(nullptr), b(nullptr), c(nullptr);
  auto tail = [&] {
    std::vector<TForm*> v;
    for (int i = 0; i < Screen.FormCount(); ++i)
      if (Screen.Forms(i) == &a || Screen.Forms(i) == &b || Screen.Forms(i) == &c) v.push_back(Screen.Forms(i));
    return v;
  };
  EXPECT_EQ(Screen.FormCount(), before + 3);
  EXPECT_EQ(tail(), (std::vector<TForm*>{&a, &b, &c}));
  Screen.FormActivated(&c);
  EXPECT_EQ(Screen.Forms(0), &c);
  // Activation moves one form to the front and leaves the rest in their order: a, b, c becomes c,
  // a, b, and activating b then gives b, c, a.
  EXPECT_EQ(tail(), (std::vector<TForm*>{&c, &a, &b}));
  Screen.FormActivated(&b);
  EXPECT_EQ(tail(), (std::vector<TForm*>{&b, &c, &a}));
  // The window system's activation goes the same way.
  QEvent activate(QEvent::WindowActivate);
  // sendEvent delivers before it returns, so the new order can be checked at once.
  QCoreApplication::sendEvent(a.Widget(), &activate);
  EXPECT_EQ(tail(), (std::vector<TForm*>{&a, &b, &c}));
}

TEST(ScreenCursor, SetCursorPosMovesThePointer) {
  Screen.SetCursorPos({123, 45});
  EXPECT_EQ(Screen.CursorPos(), (TPoint{123, 45}));
}
