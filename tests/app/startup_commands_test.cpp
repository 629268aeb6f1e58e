// Page commands that arrive while the program is still starting: the
// customer clicks on the login page as soon as it shows, before the editor
// window has been made. A Login is carried out at once; a Download waits for
// the editor and then opens the design. Nothing is dropped. Keys typed the
// moment the login form shows reach its fields.
#include "app/editor/window.h"
#include "app/main_window.h"
#include "app/shop/page_commands.h"
#include "app/shop/server_link.h"
#include "editor/obj_viewer.h"
#include "foundation/debug_log.h"
#include "platform/web_view.h"
#include "tests/app/pump_fixture.h"
#include "tests/app/shop_fixture.h"
#include "tests/server/shop_process.h"
#include "tests/support/test_support.h"

#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace shoptest;

namespace {

using appfixture::PumpUntil;

struct TArrival {
  TWebCommand Command;
  bool StartupDone;
};

// The href of the element with the given id on an HTML page, entities undone.
std::string HrefOf(const std::string& html, const std::string& id) {
  const size_t at = html.find("id=\"" + id + "\"");
  if (at == std::string::npos) return "";
  const size_t from = html.find("href=\"", at);
  if (from == std::string::npos) return "";
  std::string href = html.substr(from + 6, html.find('"', from + 6) - from - 6);
  for (size_t amp; (amp = href.find("&amp;")) != std::string::npos;) href.replace(amp, 5, "&");
  return href;
}

TEST(StartupCommands, ADownloadAndALoginClickedBeforeTheEditorExistsAreCarriedOut) {
  testsupport::TempDir dir;
  TShopProcess shop;
  ASSERT_TRUE(appfixture::StartAgainstShop(dir.Path(), shop));
  const std::string home = shop.Base + "/home.html?id=kim&pw=pw";
  const std::string download = HrefOf(HttpFetch(home).Body, "download-album01");
  ASSERT_FALSE(download.empty());

  auto* form = new TForm_Brevano(nullptr);
  form->SetBounds(0, 0, 1400, 900);
  std::vector<TArrival> arrivals;
  const auto arrived = [&](TWebCommand c) {
    for (const TArrival& a : arrivals)
      if (a.Command == c) return true;
    return false;
  };
  const auto before = form->Web->OnBeforeNavigate2;
  form->Web->OnBeforeNavigate2 = [&, before](TComponent* s, const std::string& url, const TNavigationInfo& info,
                                             bool& cancel) {
    if (const TWebCommand c = ClassifyWebCommand(url); c != wcNone) arrivals.push_back({c, form->StartupDone()});
    before(s, url, info, cancel);
  };
  // The customer's clicks, the moment the login page has loaded (start-up
  // goes on only once this event has been handed back).
  bool clicked = false;
  const auto complete = form->Web->OnDocumentComplete;
  form->Web->OnDocumentComplete = [&, complete](TComponent* s, bool ok) {
    if (!clicked && form->Web->LocationURL().find("/login.html") != std::string::npos) {
      clicked = true;
      form->Web->RunScript("location.href='" + download + "'");
      PumpUntil([&] { return arrived(wcDownload); }, 15000);
      form->Web->RunScript("document.getElementById('id').value='kim';document.getElementById('pw').value='pw';"
                           "document.getElementById('login').click()");
      PumpUntil([&] { return arrived(wcLogin); }, 15000);
    }
    complete(s, ok);
  };
  form->Show();

  EXPECT_TRUE(PumpUntil(
      [&] {
        return form->StartupDone() && form->ActivePage() == 1 && !form->CommandBusy() && Form_Editor &&
               Form_Editor->OV->CountPages(0) == 11;
      },
      60000))
      << "the design clicked during start-up opens in the editor";
  ASSERT_EQ(arrivals.size(), 2u);
  EXPECT_EQ(arrivals[0].Command, wcDownload);
  EXPECT_EQ(arrivals[1].Command, wcLogin);
  for (const TArrival& a : arrivals) EXPECT_FALSE(a.StartupDone) << "the click came before the editor was made";
  EXPECT_TRUE(IsLoggedIn());
  // The Login's answer, the home page, is shown in the web view.
  EXPECT_TRUE(PumpUntil([&] { return form->Web->LocationURL() == home && !form->Web->Busy(); }, 30000));
  const std::string log = testsupport::ReadFileBytes(appfixture::ProgramLogFile());
  EXPECT_EQ(log.find("Refused"), std::string::npos) << log;
  EXPECT_NE(log.find("[App] Web:Navi.Before:Login"), std::string::npos);

  delete form;
  FinalizeDebugLog();
}

// Each character as its key with its text, as a keyboard sends it.
void Type(QWindow* window, const std::string& text) {
  for (char ch : text)
    QTest::sendKeyEvent(QTest::Click, window, Qt::Key(QChar(ch).toUpper().unicode()), QString(QChar(ch)),
                        Qt::NoModifier);
}

// The customer clicks where the id field will be, before or just after the
// page has loaded, and types the moment the form shows: the keys reach the
// form while the editor is still being made.
TEST(StartupCommands, KeysTypedTheMomentTheLoginFormShowsReachIt) {
  for (const bool clickFirst : {true, false}) {
    SCOPED_TRACE(clickFirst ? "clicked before the page loaded" : "no click");
    testsupport::TempDir dir;
    TShopProcess shop;
    ASSERT_TRUE(appfixture::StartAgainstShop(dir.Path(), shop));
    auto* form = new TForm_Brevano(nullptr);
    form->SetBounds(0, 0, 1400, 900);
    QWindow* window = nullptr;
    bool typed = false;
    const auto complete = form->Web->OnDocumentComplete;
    form->Web->OnDocumentComplete = [&, complete](TComponent* s, bool ok) {
      if (!typed && window && form->Web->LocationURL().find("/login.html") != std::string::npos) {
        typed = true;
        EXPECT_FALSE(form->StartupDone());
        Type(window, "kim");
        QTest::keyClick(window, Qt::Key_Tab);
        Type(window, "pw");
      }
      complete(s, ok);
    };
    form->Show();
    window = form->Widget()->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    if (clickFirst) QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(200, 136));
    ASSERT_TRUE(PumpUntil([&] { return typed && form->StartupDone(); }, 60000));
    std::string fields;
    bool read = false;
    PumpUntil([&] {
      if (!read) {
        form->Web->RunScript("document.getElementById('id').value+'|'+document.getElementById('pw').value",
                             [&](const std::string& r) { fields = r; });
        read = true;
      }
      return !fields.empty();
    }, 10000);
    EXPECT_EQ(fields, "kim|pw");
    delete form;
    FinalizeDebugLog();
  }
}

}  // namespace
