// Which navigations are page commands, and which origins are the shop's.
#include "app/page_commands.h"

#include <gtest/gtest.h>

namespace {

TEST(PageCommands, OnlyACommandPathIsACommand) {
  struct {
    const char* Url;
    TWebCommand Kind;
  } cases[] = {
      {"http://s/PCApp/CmdType=Login&id=a&pw=b&NextURL=Y", wcLogin},
      {"http://s/pcapp/cmdtype=login&id=a", wcLogin},
      {"http://s/PCApp/CmdType=Login&x=/PCApp/CmdType=Download", wcLogin},
      {"http://s/PCApp/CmdType=Download&Option=a::b::1::2::3&FileName=http://s/d.qfd?x=1", wcDownload},
      {"http://s/PCApp/CmdType=FileSave&Option=o&NextURL=http://s/?a=1", wcFileSave},
      {"http://s/PCApp/CmdType=FileUpload&Option=a&NextURL=", wcFileUpload},
      {"http://s/PCApp/CmdType=PopupClose", wcPopupClose},
      {"http://s/shop/PCApp/CmdType=PopupClose", wcPopupClose},
      // The command words in the query or fragment, or as part of a longer word.
      {"http://s/page.html?next=/PCApp/CmdType=Login&id=a&pw=b&NextURL=Y", wcNone},
      {"http://s/page.html#/PCApp/CmdType=PopupClose", wcNone},
      {"http://s/PCApp/CmdType=LoginPage", wcNone},
      {"http://PCApp/CmdType=Login", wcNone},
      {"", wcNone},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyWebCommand(c.Url), c.Kind) << c.Url;
}

TEST(PageCommands, ShopOriginsAreTheConfigurationsSchemeHostAndPort) {
  TServer_Info info;
  info.URL_Login = "http://127.0.0.1:8470/login.html";
  info.URL_Upload = "https://Upload.Example:8443/up/?param=upload";
  struct {
    const char* Url;
    bool Shop;
  } cases[] = {
      {"http://127.0.0.1:8470/PCApp/CmdType=Login&id=a", true},
      {"HTTP://127.0.0.1:8470/home.html", true},
      {"https://upload.example:8443/other", true},
      {"http://127.0.0.1:8471/login.html", false},   // another port
      {"https://127.0.0.1:8470/login.html", false},  // another scheme
      {"http://127.0.0.2:8470/login.html", false},   // another host
      {"http://127.0.0.1:8470@evil.example/", false},
      {"file:///etc/hostname", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsShopOrigin(c.Url, info), c.Shop) << c.Url;
}

}  // namespace
