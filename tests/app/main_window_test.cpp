// The main window against the shop server in this process: start-up ends on
// the login page, the page's Login command opens the home page with the
// user's fields, the menu waits for the login, PopupClose and the menu move
// between the pages, and closing asks first.
#include "app/dialogs/debug_window.h"
#include "app/main_window.h"
#include "app/shop/server_link.h"
#include "foundation/debug_log.h"
#include "platform/application.h"
#include "platform/web_view.h"
#include "tests/app/pump_fixture.h"
#include "tests/app/shop_fixture.h"
#include "tests/server/shop_process.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace shoptest;

namespace {

using appfixture::PumpUntil;

TEST(MainWindow, LoginOpensHomeAndTheMenuFollowsTheLoginState) {
  testsupport::TempDir dir;
  TShopProcess shop;
  ASSERT_TRUE(appfixture::StartAgainstShop(dir.Path(), shop));
  const std::string logFile = appfixture::ProgramLogFile();
  const auto logHas = [&](const std::string& text) {
    return testsupport::ReadFileBytes(logFile).find(text) != std::string::npos;
  };

  auto form = std::make_unique<TForm_Brevano>(nullptr);
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return form->StartupDone() && logHas("[App] Web:Navi.Complete:"); }));
  EXPECT_EQ(form->Web->LocationURL(), shop.Base + "/login.html");
  EXPECT_EQ(form->OP_Top->VersionText(), "b" + std::to_string(BrevanoBuild));
  // The environment report: 25 lines with labels padded to 15 characters.
  ASSERT_NE(form->Debug, nullptr);
  const auto& memo = form->Debug->Memo_Dbg();
  const auto report = std::find(memo.begin(), memo.end(), "ActiveX 파라미터");
  ASSERT_NE(report, memo.end());
  ASSERT_GE(memo.end() - report, 24);
  EXPECT_EQ(*(report + 2), "Env Provider   : " + std::string(*(report + 2)).substr(17));
  EXPECT_EQ((report + 13)->rfind("OS             : ", 0), 0u);
  EXPECT_EQ((report + 23)->rfind("Registry       : ", 0), 0u);

  // Logged out, only the notice page opens from the menu.
  form->MenuClick(tiHome);
  form->MenuClick(tiPoint);
  EXPECT_EQ(form->Web->LocationURL(), shop.Base + "/login.html");

  // A site on another port: its own command links, and a shop command sent
  // from its page, are refused and change nothing.
  TShopProcess foreign;
  ASSERT_TRUE(foreign.Start(dir / "foreign"));
  const auto showPage = [&](const std::string& url) {
    form->NavigateWebURL(url);
    return PumpUntil([&] { return form->Web->LocationURL() == url && !form->Web->Busy(); });
  };
  ASSERT_TRUE(showPage(foreign.Base + "/login.html"));
  form->Web->RunScript(
      "document.getElementById('id').value='attacker';document.getElementById('pw').value='x';"
      "document.getElementById('login').click()");
  EXPECT_TRUE(PumpUntil([&] {
    return logHas("[App] Web:Navi.Before:Refused (origin) " + foreign.Base + "/PCApp/CmdType=Login&id=attacker&pw=***");
  }));
  form->Web->RunScript("location.href='" + shop.Base + "/PCApp/CmdType=Login&id=attacker&pw=x&NextURL=Y'");
  EXPECT_TRUE(PumpUntil([&] {
    return logHas("[App] Web:Navi.Before:Refused (origin) " + shop.Base +
                  "/PCApp/CmdType=Login&id=attacker&pw=***&NextURL=Y from " + foreign.Base + "/login.html");
  })) << testsupport::ReadFileBytes(logFile);
  EXPECT_FALSE(IsLoggedIn());
  EXPECT_TRUE(Server_Info.Id.empty());
  EXPECT_FALSE(logHas("pw=x"));
  for (const auto& line : foreign.LogLines()) EXPECT_EQ(line.find("/home.html"), std::string::npos) << line;

  ASSERT_TRUE(showPage(shop.Base + "/login.html"));
  form->Web->RunScript(
      "document.getElementById('id').value='a@b';document.getElementById('pw').value='p&w';"
      "document.getElementById('login').click()");
  const std::string home = shop.Base + "/home.html?id=a%40b&pw=p%26w";
  ASSERT_TRUE(PumpUntil([&] { return form->Web->LocationURL() == home && !form->Web->Busy(); }))
      << form->Web->LocationURL();
  EXPECT_TRUE(IsLoggedIn());
  EXPECT_EQ(Server_Info.Id, "a@b");
  EXPECT_TRUE(logHas("[App] Web:Navi.Before:Login"));
  EXPECT_TRUE(logHas("[App] Web:Navi.Timer:" + shop.Base + "/home.html?id=a%40b&pw=***"));
  EXPECT_FALSE(logHas("p%26w"));
  EXPECT_TRUE(Server_Info.Schedule.URL.empty());

  form->MenuClick(tiPoint);
  EXPECT_EQ(form->Web->LocationURL(), shop.Base + "/point.html?id=a%40b&pw=p%26w");
  EXPECT_EQ(form->ActivePage(), 0);

  // PopupClose shows the editor page; Notice from there goes back and offers Edit.
  form->Web->RunScript("document.getElementById('close').click()");
  ASSERT_TRUE(PumpUntil([&] { return form->ActivePage() == 1; }));
  EXPECT_FALSE(form->OP_Top->ItemVisible(tiEdit));
  form->MenuClick(tiNotice);
  EXPECT_EQ(form->ActivePage(), 0);
  EXPECT_TRUE(form->OP_Top->ItemVisible(tiEdit));

  {
    testsupport::TDialogAnswers answers;
    answers.Queue(IDOK);
    form->MenuClick(tiEdit);  // no design open
    ASSERT_FALSE(answers.Shown().empty());
    EXPECT_EQ(answers.Shown().back().Text, "빈 문서입니다.");
    EXPECT_EQ(form->ActivePage(), 0);
  }
  {
    testsupport::TDialogAnswers answers;
    answers.Queue(IDNO).Queue(IDYES);
    bool canClose = true;
    form->FormCloseQuery(canClose);
    EXPECT_FALSE(canClose);
    form->FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
  }

  bool configAsked = false;
  for (const auto& line : shop.LogLines())
    configAsked |= line.find("\"path\":\"/quillsys/_brevanoeditor/config/\"") != std::string::npos;
  EXPECT_TRUE(configAsked);
  form.reset();
  FinalizeDebugLog();

  // Visited pages carried the password in their URLs: no file of the web
  // profile or the program's folders holds it.
  for (const char* folder : {"edge", "data"})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / folder)) {
      if (!entry.is_regular_file()) continue;
      const std::string bytes = testsupport::ReadFileBytes(entry.path());
      EXPECT_EQ(bytes.find("p%26w"), std::string::npos) << entry.path();
      EXPECT_EQ(bytes.find("pw=p&w"), std::string::npos) << entry.path();
    }
}

}  // namespace

namespace {

TEST(DesktopEntry, ExecPathIsQuotedForTheDesktop) {
  struct {
    const char* Path;
    const char* Exec;
  } cases[] = {
      {"/opt/brevano/bin/brevano", "Exec=\"/opt/brevano/bin/brevano\"\n"},
      {"/home/u/My Apps/brevano", "Exec=\"/home/u/My Apps/brevano\"\n"},
      {"/opt/50%/brevano", "Exec=\"/opt/50%%/brevano\"\n"},
      {"/tmp/a\"b$c`d\\e", "Exec=\"/tmp/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e\"\n"},
  };
  for (const auto& c : cases) {
    const std::string text = DesktopEntryText(c.Path);
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(text.find(c.Exec), std::string::npos) << text;
    EXPECT_NE(text.find("Name=Brevano\n"), std::string::npos);
  }
}

}  // namespace
