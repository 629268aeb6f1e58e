// Modal forms opened from modal forms: the inner one is the outer one's
// transient (a window manager keeps it above the window it blocks), it takes
// the input, and closing it through the window system gives the input back.
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <functional>

#include "platform/controls.h"
#include "tests/support/run_when.h"

namespace {

// A form that counts the clicks it gets and, when told, opens Next modally on a click.
class TClickForm final : public TForm {
public:
  TClickForm() : TForm(nullptr) {}
  void MouseUp(TMouseButton, TShiftState, int32_t, int32_t) override {
    ++Clicks;
    if (Next) Next->ShowModal();
  }
  TForm* Next = nullptr;
  int Clicks = 0;
};

QWindow* Win(TForm& f) { return f.Widget()->windowHandle(); }

using testsupport::When;

void CloseByWindowSystem(TForm& f) {
  QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(Win(f));
}

TEST(ModalStack, AModalOverAModalStaysAboveItTakesTheInputAndGivesItBack) {
  TClickForm main, tool, help;
  main.SetBounds(40, 40, 900, 700);
  tool.SetBorderStyle(bsNoneBorder);
  tool.SetBounds(100, 100, 600, 400);
  help.SetBounds(200, 150, 400, 300);
  tool.Next = &help;
  main.Show();
  Win(main)->requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Win(main)));

  bool helpUp = false, toolBlocked = false, inputBack = false;
  QWindow* helpParent = nullptr;
  QWindow* helpFocus = nullptr;
  QObject scope;  // the steps' timers go with it
  // Whatever goes wrong, the loops end.
  QTimer::singleShot(15000, &scope, [&] {
    help.SetModalResult(mrCancel);
    tool.SetModalResult(mrCancel);
  });
  When(&scope, [&] { return tool.Visible() && QGuiApplication::focusWindow() == Win(tool); },
       [&] {
         When(&scope, [&] { return help.Visible() && QGuiApplication::focusWindow() == Win(help); },
              [&] {
                helpUp = true;
                helpParent = Win(help)->transientParent();
                helpFocus = QGuiApplication::focusWindow();
                // The tool below waits for the help window.
                QTest::mouseClick(Win(tool), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
                toolBlocked = tool.Clicks == 1;
                When(&scope, [&] { return !help.Visible() && QGuiApplication::focusWindow() == Win(tool); },
                     [&] {
                       inputBack = true;
                       CloseByWindowSystem(tool);
                     });
                CloseByWindowSystem(help);
              });
         QTest::mouseClick(Win(tool), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
       });
  tool.ShowModal();

  EXPECT_TRUE(helpUp);
  EXPECT_EQ(helpParent, Win(tool));
  EXPECT_EQ(helpFocus, Win(help));
  EXPECT_TRUE(toolBlocked);
  EXPECT_TRUE(inputBack);
  // Closed, the help window is no one's transient; the main window answers again.
  EXPECT_EQ(Win(help)->transientParent(), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == Win(main); }, 5000));
  QTest::mouseClick(Win(main), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(main.Clicks, 1);
  // Shown modally with no modal window up, a form stays nobody's transient.
  bool alone = false;
  When(&scope, [&] { return help.Visible(); },
       [&] {
         alone = Win(help)->transientParent() == nullptr;
         help.SetModalResult(mrOk);
       });
  help.ShowModal();
  EXPECT_TRUE(alone);
}

}  // namespace
