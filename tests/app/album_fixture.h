// The editor window against the bundled shop, driven as a person drives
// it: one main window serves every test of a binary; each test opens the
// shop's 11-page album afresh. Presses and keys enter through the top-level
// window, so focus and key routing run as on a desktop.
#pragma once
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>

#include "app/editor/window.h"
#include "app/main_window.h"
#include "editor/obj_viewer.h"
#include "foundation/debug_log.h"
#include "platform/web_view.h"
#include "tests/app/logged_in_fixture.h"
#include "tests/app/pump_fixture.h"
#include "tests/app/shop_fixture.h"
#include "tests/server/shop_process.h"
#include "tests/support/test_support.h"

namespace appfixture {

class AlbumInEditor : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir = new testsupport::TempDir();
    shop = new shoptest::TShopProcess();
    if (!appfixture::StartAgainstShop(dir->Path(), *shop)) return;
    form = appfixture::ShowLoggedIn(shop->Base, home);
    ready = Form_Editor && AtHome();
  }
  static void TearDownTestSuite() {
    delete form;
    form = nullptr;
    FinalizeDebugLog();
    delete shop;
    delete dir;
  }
  static bool AtHome() { return appfixture::AtHome(*form, home); }

  // Opens the shop's 11-page album through its download link.
  void SetUp() override {
    ASSERT_TRUE(ready);
    form->ShowPage(0);
    form->NavigateWebURL(home);
    ASSERT_TRUE(AtHome());
    form->Web->RunScript("document.getElementById('download-album01').click()");
    ASSERT_TRUE(appfixture::PumpUntil([] { return form->ActivePage() == 1 && !form->CommandBusy(); }));
    ASSERT_EQ(OV().CountPages(0), 11);
    Win()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Win()));
    Settle();
  }

  static TForm_Editor& E() { return *Form_Editor; }
  static TObjViewer& OV() { return *Form_Editor->OV; }
  static QWindow* Win() { return form->Widget()->windowHandle(); }
  static TPxPageRec& Page() { return PxDoc->Pages[PxDoc->CurPage]; }

  // Posted renders and calls run.
  static void Settle() {
    for (int i = 0; i < 10; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }
  // The point p of control c in the main window's coordinates.
  static QPoint At(TControl& c, TPoint p) {
    QWidget* w = c.Widget();
    return w->mapTo(w->window(), QPoint(p.X, p.Y));
  }
  static TPoint Middle(const TControl& c) { return TPoint{c.Width() / 2, c.Height() / 2}; }
  static void Click(TControl& c, TPoint p) {
    QTest::mouseClick(Win(), Qt::LeftButton, Qt::NoModifier, At(c, p));
    Settle();
  }
  static void Click(TControl& c) { Click(c, Middle(c)); }
  static void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(Win(), key, mods);
    Settle();
  }
  // Each character as its key with its text, as a keyboard sends it.
  static void Type(const QString& text) {
    for (QChar ch : text) {
      const char a = ch.unicode() < 128 ? char(ch.toUpper().unicode()) : 0;
      const Qt::Key key = a ? Qt::Key(a) : Qt::Key_unknown;
      QTest::sendKeyEvent(QTest::Click, Win(), key, QString(ch), Qt::NoModifier);
    }
    Settle();
  }

  inline static testsupport::TempDir* dir = nullptr;
  inline static shoptest::TShopProcess* shop = nullptr;
  inline static TForm_Brevano* form = nullptr;
  inline static std::string home;
  inline static bool ready = false;
};

}  // namespace appfixture
