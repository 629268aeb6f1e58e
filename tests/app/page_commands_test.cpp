// Which navigations are page commands, and which origins are the shop's.
#include "app/shop/page_commands.h"
#include "foundation/url_routines.h"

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

namespace {

// One parser table: the command's kind, ParseWebCommand's result and the
// fields it fills.
TEST(PageCommands, ParsersReadTheFieldsByPosition) {
  struct {
    const char* Url;
    uint8_t Result;
    const char* Field;  // "product", "design", "file", "id", "savenext", "uploadnext", "pages", "price"
    const char* Value;
  } cases[] = {
      {"http://s/pcapp/cmdtype=login&id=kim&pw=pw1&NextURL=Y", 1, "id", "kim"},
      {"http://s/PCApp/CmdType=Login&id=kim&pw=&NextURL=Y", 0, "id", "kim"},  // empty password
      {"http://s/PCApp/CmdType=Login&id=kim&pw=p&NextURL=N", 0, "id", "kim"},
      {"http://s/PCApp/CmdType=Download&Option=%ED%99%8D::d1::20::15000::500::A4&FileName=http://s/d/a.qfd", 2,
       "product", "홍"},
      {"http://s/PCApp/CmdType=Download&Option=a+b::d1::20::15000::500&FileName=http://s/d/a.qfd", 2, "product",
       "a b"},
      {"http://s/PCApp/CmdType=Download&Option=p::d1::1-2::15000::500&FileName=http://s/a.qfd", 2, "pages", "0"},
      {"http://s/PCApp/CmdType=Download&Option=p::d1::20::15000&FileName=http://s/a.qfd", 0, "", ""},  // four items
      {"http://s/PCApp/CmdType=Download&Option=%E::d::1::2::3&FileName=http://s/a.qfd", 0, "", ""},  // bad escape
      {"http://s/PCApp/CmdType=Download&Option=%FF::d::1::2::3&FileName=http://s/a.qfd", 0, "", ""},  // not UTF-8
      {"http://s/PCApp/CmdType=Download&Option=p::d::1::2::3&FileName=file:///etc/passwd", 0, "", ""},
      {"http://s/PCApp/CmdType=Download&Option=p::d::1::2::3&FileName=http://s/a.qfd?x=1", 0, "", ""},  // "=" in it
      {"http://s/PCApp/CmdType=FileSave&Option=A4&NextURL=http://s/check/?id=&pw=&Option=", 3, "savenext",
       "http://s/check/?id=&pw=&Option="},
      {"http://s/PCApp/CmdType=FileSave&Option=A4&NextURL=", 0, "", ""},
      {"http://s/PCApp/CmdType=FileUpload&Option=p::d::1::2::3::A4&NextURL=http://s/cart.html", 4, "uploadnext",
       "http://s/cart.html"},
      {"http://s/PCApp/CmdType=FileUpload&Option=p::d::1::2::3::A4&NextURL=", 4, "price", "2"},
      {"http://s/PCApp/CmdType=FileUpload&Option=p::d::1::2::3::A4", 0, "", ""},  // no NextURL
      {"http://s/PCApp/CmdType=FileUpload&Option=p::d::1::2::3&NextURL=x", 0, "", ""},  // five items
      {"http://s/PCApp/CmdType=PopupClose", 5, "", ""},
  };
  for (const auto& c : cases) {
    TServer_Info info;
    EXPECT_EQ(ParseWebCommand(c.Url, info), c.Result) << c.Url;
    const std::string field = c.Field;
    const TServer_QFD& q = info.QFD;
    const std::string got = field == "product" ? q.ProductName : field == "design" ? q.DesignName
                          : field == "file" ? q.FileName : field == "id" ? info.Id
                          : field == "savenext" ? q.SaveNextURL : field == "uploadnext" ? q.UploadNextURL
                          : field == "pages" ? std::to_string(q.BasePages) : field == "price" ? std::to_string(q.BasePrice)
                          : "";
    if (!field.empty()) EXPECT_EQ(got, c.Value) << c.Url;
  }
}

TEST(PageCommands, SaveCheckVerdictsAndDesignNames) {
  struct {
    std::vector<std::string> Answer;
    bool Allows;
  } answers[] = {
      {{"Y::ok"}, true}, {{" y ::ok"}, true}, {{"N::ok"}, false}, {{"DENY::ok"}, false},
      {{"KEY_ERROR::x"}, false}, {{"Y::ok", "Y::ok"}, false}, {{"Y"}, false}, {{"Y::a::b"}, false}, {{}, false},
  };
  for (const auto& a : answers) EXPECT_EQ(SaveCheckAllows(a.Answer), a.Allows) << (a.Answer.empty() ? "" : a.Answer[0]);

  EXPECT_EQ(DesignFileName("http://s/designs/album01.qfd?session=1"), "album01.qfd");
  EXPECT_EQ(DesignFileName("http://s/designs/a\\..\\..\\x.qfd"), SafeFileName("a\\..\\..\\x.qfd"));
  EXPECT_EQ(DesignFileName("http://s/designs/..").find('/'), std::string::npos);
  EXPECT_NE(DesignFileName("http://s/designs/.."), "..");
  const std::string longName = DesignFileName("http://s/" + std::string(300, 'a') + ".qfd");
  EXPECT_LE(longName.size(), 255u);
  EXPECT_EQ(longName.substr(longName.size() - 4), ".qfd");

  TServer_Info info;
  info.QFD.ProductName = "%ED%8F%AC";
  info.QFD.DesignName = "album01";
  info.QFD.BasePages = 20;
  info.QFD.BasePrice = 15000;
  info.QFD.PagePrice = 500;
  info.QFD.Option5 = "A4";
  EXPECT_EQ(UploadOptionText(info), "&Option=%ED%8F%AC::album01::20::15000::500::A4");
}

}  // namespace

namespace {

// A command kept during start-up is applied later: it writes its own fields
// over the record of that time and keeps that record's save and upload fields.
TEST(PageCommands, ARecordAppliesToTheServerRecordOfItsTime) {
  const TPageCommand download =
      ParsePageCommand("http://s/PCApp/CmdType=Download&Option=p::d1::20::15000::500&FileName=http://s/a.qfd");
  const TPageCommand save = ParsePageCommand("http://s/PCApp/CmdType=FileSave&Option=A4&NextURL=");
  TServer_Info info;
  info.QFD.LoadMode = 2;
  info.QFD.SaveNextURL = "http://s/save";
  info.QFD.UploadNextURL = "http://s/cart";
  EXPECT_EQ(ApplyPageCommand(download, info), 2);
  EXPECT_EQ(info.QFD.DesignName, "d1");
  EXPECT_EQ(info.QFD.LoadMode, 1);
  EXPECT_EQ(info.QFD.SaveNextURL, "http://s/save");
  EXPECT_EQ(info.QFD.UploadNextURL, "http://s/cart");
  // A save without its next page fails and still clears the save fields.
  EXPECT_EQ(ApplyPageCommand(save, info), 0);
  EXPECT_EQ(info.QFD.SaveOption, "A4");
  EXPECT_EQ(info.QFD.SaveNextURL, "");
  EXPECT_EQ(info.QFD.DesignName, "d1");
}

}  // namespace
