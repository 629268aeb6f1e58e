// The photo tools as a customer meets them: each opens centred on the main
// window; its help button brings the help window up above the tool with the
// input; closing the help window gives the input back to the tool, whose X
// then closes it, and the main window answers again. Clicks and closes enter
// through the window system.
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <functional>
#include <memory>

#include "app/dialogs/help_window.h"
#include "app/tools/long_leg_dialog.h"
#include "app/tools/remove_bg_dialog.h"
#include "app/tools/trim_dialog.h"
#include "platform/application.h"
#include "platform/web_view.h"
#include "tests/support/temp_home.h"
#include "tests/support/run_when.h"

namespace {

class TMainStandIn final : public TForm {
public:
  TMainStandIn() : TForm(nullptr) {}
  void MouseUp(TMouseButton, TShiftState, int32_t, int32_t) override { ++Clicks; }
  int Clicks = 0;
};

QWindow* Win(TControl& c) { return c.Widget()->window()->windowHandle(); }

void Click(TControl& c) {
  QWidget* w = c.Widget();
  QTest::mouseClick(Win(c), Qt::LeftButton, Qt::NoModifier, w->mapTo(w->window(), QPoint(c.Width() / 2, c.Height() / 2)));
}

using testsupport::When;

struct TSeen {
  TPoint ToolAt{-1, -1};
  bool HelpUp = false;
  std::string HelpCaption;
  QWindow* HelpParent = nullptr;
  bool BackToTool = false;
};

class ModalTools : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(PrepareWebView2Loader((home / "edge").string()));
    HelpSettings.Site = "http://127.0.0.1:9";
    main.SetBounds(60, 40, 1400, 900);
    main.Show();
    Application.MainForm = &main;
    Win(main)->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Win(main)));
  }
  void TearDown() override {
    Application.MainForm = nullptr;
    HelpSettings.Site.clear();
  }

  // Shows tool modally and walks the help round; closeTool closes it at the end.
  TSeen HelpRound(TToolDialog& tool, const std::function<void()>& closeTool) {
    TSeen seen;
    // The steps' timers go with it: none outlives the round.
    QObject scope;
    QTimer::singleShot(20000, &scope, [&] {
      if (QWindow* m = QGuiApplication::modalWindow(); m && m != Win(tool)) m->close();
      tool.SetModalResult(mrCancel);
    });
    When(&scope, [&] { return tool.Visible() && QGuiApplication::focusWindow() == Win(tool); },
         [&] {
           seen.ToolAt = TPoint{tool.Left(), tool.Top()};
           When(&scope, [&] {
                  QWindow* m = QGuiApplication::modalWindow();
                  return m && m != Win(tool) && m->isVisible() && QGuiApplication::focusWindow() == m;
                },
                [&] {
                  QPointer<QWindow> help = QGuiApplication::modalWindow();
                  seen.HelpUp = true;
                  seen.HelpCaption = help->title().toStdString();
                  // Still so once its web view has started: that may make the window anew.
                  QTest::qWait(500);
                  seen.HelpParent = help ? help->transientParent() : nullptr;
                  // The help window is freed once it has closed.
                  When(&scope, [&, help] { return (!help || !help->isVisible()) && QGuiApplication::focusWindow() == Win(tool); },
                       [&] {
                         seen.BackToTool = true;
                         closeTool();
                       });
                  QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(help);
                });
           Click(*tool.Btn_Help);
         });
    tool.ShowModal();
    return seen;
  }

  void ExpectRound(TToolDialog& tool, const TSeen& seen) {
    const TPoint o = main.ClientToScreen(TPoint{0, 0});
    EXPECT_EQ(seen.ToolAt.X, o.X + (main.Width() - tool.Width()) / 2) << tool.Caption();
    EXPECT_EQ(seen.ToolAt.Y, o.Y + (main.Height() - tool.Height()) / 2) << tool.Caption();
    EXPECT_TRUE(seen.HelpUp) << tool.Caption();
    EXPECT_EQ(seen.HelpCaption, "도움말") << tool.Caption();
    EXPECT_EQ(seen.HelpParent, Win(tool)) << tool.Caption();
    EXPECT_TRUE(seen.BackToTool) << tool.Caption();
    EXPECT_FALSE(tool.Visible()) << tool.Caption();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == Win(main); }, 5000));
    const int before = main.Clicks;
    Click(main);
    EXPECT_EQ(main.Clicks, before + 1) << tool.Caption();
  }

  testsupport::TTempHome home;
  TMainStandIn main;
};

TEST_F(ModalTools, RetouchAndLongLegHelpComesUpAboveTheToolAndTheirXClosesThemAfterwards) {
  {
    auto retouch = std::make_unique<TForm_Dlg_Trim>(&main);
    retouch->SetRetouchMode();
    TToolDialog& tool = *retouch;
    const TSeen seen = HelpRound(tool, [&] { Click(*tool.Btn_Close); });
    ExpectRound(tool, seen);
  }
  {
    auto leg = std::make_unique<TForm_Dlg_LongLeg>(&main);
    TToolDialog& tool = *leg;
    const TSeen seen = HelpRound(tool, [&] { Click(*tool.Btn_Close); });
    ExpectRound(tool, seen);
  }
}

TEST_F(ModalTools, BackgroundRemovalHelpComesUpAboveItAndItsFrameClosesIt) {
  auto remove = std::make_unique<TForm_Dlg_RemoveBG>(&main);
  TToolDialog& tool = *remove;
  const TSeen seen = HelpRound(tool, [&] {
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(Win(tool));
  });
  ExpectRound(tool, seen);
}

}  // namespace
