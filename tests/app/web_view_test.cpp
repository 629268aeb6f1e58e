// The web view on the shop's pages: every command link reaches the
// before-navigate hook byte for byte as the page wrote it, cancelling keeps
// the page, Busy holds until the page asked for is there, and a Navigate made
// before the view is shown is carried out.
#include "platform/application.h"
#include "platform/web_view.h"
#include "tests/app/pump_fixture.h"
#include "tests/server/shop_process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <regex>

using namespace shoptest;

namespace {

using appfixture::PumpUntil;

std::string HtmlUnescape(std::string s) {
  for (size_t at; (at = s.find("&amp;")) != std::string::npos;) s.replace(at, 5, "&");
  return s;
}

class WebViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Shop.Start(Dir / "shop"));
    ASSERT_TRUE(PrepareWebView2Loader((Dir / "edge").string()));
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 800, 600);
    View = new TWebView(Form.get());
    View->SetParent(Form.get());
    View->SetAlign(alClient);
    View->OnBeforeNavigate2 = [this](TComponent*, const std::string& url, const TNavigationInfo& info, bool& cancel) {
      Seen.push_back(url);
      From.push_back(info.FromURL);
      cancel = url.find("/PCApp/") != std::string::npos;
    };
    View->OnDocumentComplete = [this](TComponent*, bool ok) {
      ++Completed;
      LastOk = ok;
    };
  }
  void LoadPage(const std::string& path) {
    const int before = Completed;
    View->Navigate(Shop.Base + path);
    EXPECT_TRUE(View->Busy());
    ASSERT_TRUE(PumpUntil([&] { return Completed > before; })) << path;
    EXPECT_TRUE(LastOk);
    EXPECT_FALSE(View->Busy());
  }
  std::string Script(const std::string& js) {
    std::string result;
    bool done = false;
    View->RunScript(js, [&](const std::string& r) {
      result = r;
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done; }));
    return result;
  }
  // Clicks and returns the first command URL the hook saw.
  std::string ClickCommand(const std::string& script) {
    Seen.clear();
    From.clear();
    Script(script);
    std::string command;
    PumpUntil([&] {
      for (const auto& url : Seen)
        if (url.find("/PCApp/") != std::string::npos) command = url;
      return !command.empty();
    }, 10000);
    return command;
  }

  testsupport::TempDir Dir;
  TShopProcess Shop;
  std::unique_ptr<TForm> Form;
  TWebView* View = nullptr;
  std::vector<std::string> Seen;
  std::vector<std::string> From;  // the page each navigation started from
  int Completed = 0;
  bool LastOk = false;
};

TEST_F(WebViewTest, CommandLinksArriveAsWrittenAndCancellingKeepsThePage) {
  Form->Show();
  LoadPage("/home.html?id=u&pw=p");
  const std::string html = HttpFetch(Shop.Base + "/home.html?id=u&pw=p").Body;
  static const std::regex link("<a class=\"cmd\" id=\"([^\"]+)\" href=\"([^\"]*)\"");
  int links = 0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it) {
    const std::string id = (*it)[1];
    const std::string expected = Shop.Base + HtmlUnescape((*it)[2]);
    EXPECT_EQ(ClickCommand("document.getElementById('" + id + "').click()"), expected) << id;
    ASSERT_FALSE(From.empty());
    EXPECT_EQ(From.back(), Shop.Base + "/home.html?id=u&pw=p") << id;
    ++links;
  }
  EXPECT_GE(links, 5);
  EXPECT_EQ(View->LocationURL(), Shop.Base + "/home.html?id=u&pw=p");
  for (const auto& line : Shop.LogLines()) EXPECT_EQ(line.find("/PCApp/"), std::string::npos) << line;
}

TEST_F(WebViewTest, LoginFormSendsTheEncodedFields) {
  Form->Show();
  LoadPage("/login.html");
  const std::string url = ClickCommand(
      "document.getElementById('id').value='a@b';document.getElementById('pw').value='p&w ';"
      "document.getElementById('login').click()");
  EXPECT_EQ(url, Shop.Base + "/PCApp/CmdType=Login&id=a%40b&pw=p%26w%20&NextURL=Y");
}

// A cancelled command link's load ends late, as a failure: a Navigate to the
// same page made at any moment after it stays busy until the page is loaded anew.
TEST_F(WebViewTest, NavigateRightAfterACancelledLinkIsBusyUntilItsPageLoadsAnew) {
  Form->Show();
  const std::string home = Shop.Base + "/home.html?id=u&pw=p%20q";
  LoadPage("/home.html?id=u&pw=p%20q");
  for (int wait : {0, 1, 4, 16}) {
    Script("window.oldPage = 1");
    Seen.clear();
    Script("document.getElementById('save').click()");
    ASSERT_TRUE(PumpUntil([&] { return !Seen.empty(); }));
    if (wait) Application.WaitMessages(wait);
    View->Navigate(home);
    ASSERT_TRUE(PumpUntil([&] { return !View->Busy(); })) << wait;
    EXPECT_EQ(View->LocationURL(), home) << wait;
    EXPECT_EQ(Script("typeof window.oldPage"), "undefined") << wait;
  }
}

TEST_F(WebViewTest, NavigateBeforeTheFirstShowIsKept) {
  View->Navigate(Shop.Base + "/notice.html");
  Form->Show();
  ASSERT_TRUE(PumpUntil([&] { return Completed > 0; }));
  EXPECT_EQ(View->LocationURL(), Shop.Base + "/notice.html");
  ASSERT_FALSE(Seen.empty());
  EXPECT_EQ(Seen.front(), Shop.Base + "/notice.html");
}

}  // namespace
