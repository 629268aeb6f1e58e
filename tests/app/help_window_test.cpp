// The help window loads its page once, at the first activation, from the
// help site (by default the resource server's scheme and host).
#include "app/dialogs/help_window.h"
#include "app/shop/server_link.h"
#include "platform/application.h"
#include "platform/web_view.h"
#include "tests/app/pump_fixture.h"
#include "tests/server/shop_process.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace shoptest;

namespace {

TEST(HelpWindow, PageAddressesFollowTheSetting) {
  // Only the scheme, host and port of the resource address are kept, and page numbers are padded
  // to two digits, so 3 gives help03.html.
  Server_Info.URL_Resources = "https://res.example.com:8443/res/index.txt?x=1";
  HelpSettings.Site.clear();
  EXPECT_EQ(HelpSiteURL(), "https://res.example.com:8443");
  EXPECT_EQ(HelpPageURL(11), "https://res.example.com:8443/help/help11.html");
  EXPECT_EQ(HelpPageURL(3), "https://res.example.com:8443/help/help03.html");
  // A Site that is set wins over the resource address, and its trailing slash is not doubled
  // before /help.
  HelpSettings.Site = "http://127.0.0.1:9/";
  EXPECT_EQ(HelpPageURL(14), "http://127.0.0.1:9/help/help14.html");
  HelpSettings.Site.clear();
  // With neither address set the result is empty, not a bare /help path.
  Server_Info.URL_Resources.clear();
  EXPECT_EQ(HelpPageURL(11), "");
}

TEST(HelpWindow, NavigatesOnceAtTheFirstActivation) {
  testsupport::TempDir dir;
  TShopProcess shop;
  ASSERT_TRUE(shop.Start(dir / "shop"));
  ASSERT_TRUE(PrepareWebView2Loader((dir / "edge").string()));
  Server_Info.URL_Resources = shop.Base + "/res/index.txt";
  // Reads the shop's log afresh on each call, so it counts requests that reached the server.
  const auto helpRequests = [&] {
    const auto lines = shop.LogLines();
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.find("/help/help11.html") != std::string::npos; });
  };
  {
    TForm_Web help(nullptr);
    help.PageURL = HelpPageURL(11);
    bool done = false;
    help.Web->OnDocumentComplete = [&](TComponent*, bool) { done = true; };
    help.Show();
    help.FormActivate();
    ASSERT_TRUE(appfixture::PumpUntil([&] { return done; }));
    help.FormActivate();
    // The condition is never true, so this pumps for the whole 500 ms and gives a second load time
    // to show up in the shop's log before the count.
    appfixture::PumpUntil([] { return false; }, 500);
    EXPECT_EQ(helpRequests(), 1);
    EXPECT_NE(help.Web->LocationURL().find("/help/help11.html"), std::string::npos);
  }
  Server_Info.URL_Resources.clear();
}

}  // namespace
