// Reading the shop's configuration list, building the server URLs from it,
// the login command's fields and the build number of the version file name.
#include "app/shop/server_link.h"
#include "app/shop/page_commands.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Turns configuration lines into server URLs and checks the small parsers around them: placeholder
// filling, option encoding, password masking, the login command, the build number and the working
// folders. This list is the shared good case, which the tests copy and then extend or shorten. Its
// order matters: the name comes first, so a loop over the URLs can start at index 1. Tests that
// replace the config fetcher or the global settings put them back at the end, because later tests
// in the same process would see them.
const std::vector<std::string> GoodConfig = {
    "Name::Test Shop",
    "URL_Version_Brevano::http://h/ver/Brevano_b0001.exe",
    "URL_Version_Remover::http://h/tools/rmbg.7z",
    "URL_Resources::http://h/res/index.txt",
    "URL_Login::http://h/login.html",
    "URL_Home::http://h/home.html?id=&pw=",
    "URL_Point::http://h/point.html?id=&pw=",
    "URL_Agent::http://h/agent.html?id=&pw=",
    "URL_OrderInfo::http://h/orderinfo.html?id=&pw=",
    "URL_Notice::http://h/notice.html",
    "URL_Order::http://h/order.html?id=&pw=&option=&totalpage=",
    "URL_Message::http://h/message.html?id=&pw=&msg=",
    "URL_ServiceApp::http://h/service.html?id=&pw=&option=",
    "URL_Upload::http://h:81/upload/?id=&pw=&option=&upload",
};

TEST(ServerConfig, KeysMatchByContainmentInTableOrder) {
  TServer_Info info;
  std::vector<std::string> lines = GoodConfig;
  // Appended lines come after the good ones, so a later match for the same key overwrites the
  // earlier value.
  lines.push_back("X_URL_Home::http://h/prefixed.html");        // taken as URL_Home
  lines.push_back("URL_Point::http://h/a::b");                   // three items: skipped
  lines.push_back("garbage line");
  ASSERT_TRUE(ApplyServerConfig(lines, info));
  EXPECT_EQ(info.URL_OrderInfo, "http://h/orderinfo.html?id=&pw=");  // not captured by URL_Order
  EXPECT_EQ(info.URL_Order, "http://h/order.html?id=&pw=&option=&totalpage=");
  EXPECT_EQ(info.URL_Home, "http://h/prefixed.html");
  EXPECT_EQ(info.URL_Point, "http://h/point.html?id=&pw=");
  EXPECT_EQ(info.Name, "Test Shop");
  struct {
    const char* Key;
    // Any key that contains a table entry matches it, ignoring case, and the first entry in the
    // table wins. URL_ORDERINFO also contains URL_Order, but entry 8 is tried before entry 10, so
    // the longer name is found. SHOPNAME matches the name entry in the same way.
    int Index;
  } keys[] = {{"name", 0}, {"URL_ORDERINFO", 8}, {"url_order", 10}, {"SHOPNAME", 0}, {"URL_Nothing", -1}};
  for (const auto& k : keys) EXPECT_EQ(MatchConfigKey(k.Key), k.Index) << k.Key;
}

TEST(ServerConfig, EveryRequiredUrlMustBePresent) {
  // Each round leaves out one URL from a fresh copy. Index 0 is the name, which is optional and is
  // checked on its own after the loop.
  for (size_t drop = 1; drop < GoodConfig.size(); ++drop) {
    std::vector<std::string> lines = GoodConfig;
    lines.erase(lines.begin() + static_cast<long>(drop));
    TServer_Info info;
    // Only the login page may be missing.
    EXPECT_EQ(ApplyServerConfig(lines, info), GoodConfig[drop].rfind("URL_Login", 0) == 0) << GoodConfig[drop];
  }
  TServer_Info info;
  EXPECT_TRUE(ApplyServerConfig({GoodConfig.begin() + 1, GoodConfig.end()}, info));  // no Name
}

TEST(ServerConfig, FetchTriesThreeTimesAndNeedsUrlNotice) {
  int calls = 0;
  std::vector<std::vector<std::string>> answers;
  SetConfigFetcher([&](const std::string&, std::vector<std::string>& lines) {
    // The counter moves only when an answer is handed out, so it tells how many answers were used.
    if (calls >= static_cast<int>(answers.size())) return false;
    lines = answers[static_cast<size_t>(calls++)];
    return true;
  });
  std::vector<std::string> lines;
  // A reply that arrives but lacks the notice key counts as a failed try, like the HTML page here.
  // The key is accepted in lower case.
  answers = {{"Name::x"}, {"<html>busy</html>"}, {"url_notice::http://h/n"}};
  EXPECT_TRUE(FetchConfigLines("http://h/c/", lines));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(lines, answers[2]);
  calls = 0;
  // The fourth answer would be accepted, so a count of 3 proves that the fetch gives up before
  // reaching it.
  answers = {{"a"}, {"b"}, {"c"}, {"URL_Notice::too late"}};
  EXPECT_FALSE(FetchConfigLines("http://h/c/", lines));
  EXPECT_EQ(calls, 3);
  // The list still held the result of the earlier success, so a failed fetch must clear it.
  EXPECT_TRUE(lines.empty());
  SetConfigFetcher({});
}

TEST(ServerConfig, ConfigurationHostFollowsTheSettings) {
  // The settings are global, so they are copied here and restored on the last line.
  const TServerSettings saved = ServerSettings;
  ServerSettings.ConfigHost = "http://prod.example:8000/";
  // This host has no trailing slash and the one above has; both must give exactly one slash before
  // the path.
  ServerSettings.TestConfigHost = "http://test.example";
  EXPECT_EQ(BuildServerURL(TServer_Info{}, ukConfig, 0), "http://prod.example:8000/quillsys/_brevanoeditor/config/");
  ServerSettings.UseTestServer = true;
  EXPECT_EQ(BuildServerURL(TServer_Info{}, ukConfig, 0), "http://test.example/quillsys/_brevanoeditor/config/");
  // A complete configuration URL wins over both hosts, even with the test server still switched
  // on, and is used without the fixed path.
  ServerSettings.ConfigURL = "http://127.0.0.1:9/cfg/";
  EXPECT_EQ(BuildServerURL(TServer_Info{}, ukConfig, 0), "http://127.0.0.1:9/cfg/");
  ServerSettings = saved;
}

TEST(ServerUrls, PlaceholdersAreFilledAfterEveryOccurrence) {
  struct {
    const char* Url;
    const char* Placeholder;
    const char* Value;
    const char* Expected;
  } cases[] = {
      {"p?id=&pw=", "id=", "u", "p?id=u&pw="},
      {"p?ID=&pw=", "id=", "u", "p?ID=u&pw="},
      {"p?userid=&id=", "id=", "u", "p?userid=u&id=u"},
      {"p?id=", "id=", "id=id=", "p?id=id=id="},  // a value holding the placeholder ends
      {"p?x=1", "id=", "u", "p?x=1"},
  };
  for (const auto& c : cases) EXPECT_EQ(FillPlaceholder(c.Url, c.Placeholder, c.Value), c.Expected) << c.Url;
}

TEST(ServerUrls, KindsFillTheirPlaceholders) {
  TServer_Info info;
  ASSERT_TRUE(ApplyServerConfig(GoodConfig, info));
  info.Id = "u";
  info.Pw = "s";
  // The order URL takes this string as a whole, while the upload URL builds its option from the
  // separate fields below, giving P::album01::20::15000::500::A4.
  info.QFD.Option = "포토북::album01::20::15000::500";
  info.QFD.ProductName = "P";
  info.QFD.DesignName = "album01";
  info.QFD.BasePages = 20;
  info.QFD.BasePrice = 15000;
  info.QFD.PagePrice = 500;
  info.QFD.Option5 = "A4";
  // The save check starts from this per-design URL, not from one in the configuration. Its
  // "Option=" is filled despite the capital letter.
  info.QFD.SaveNextURL = "http://h/savecheck/?id=&pw=&Option=";
  info.QFD.SaveOption = "A4";
  struct {
    TServerURLKind Kind;
    int Number;
    std::string Expected;
  } cases[] = {
      {ukLogin, 0, "http://h/login.html"},
      {ukHome, 0, "http://h/home.html?id=u&pw=s"},
      {ukNotice, 0, "http://h/notice.html"},
      {ukOrder, 24, "http://h/order.html?id=u&pw=s&option=%ED%8F%AC%ED%86%A0%EB%B6%81::album01::20::15000::500&totalpage=24"},
      {ukServiceApp, 0, "http://h/service.html?id=u&pw=s&option=unknown"},
      {ukMessage, 0, "http://h/message.html?id=u&pw=s&msg="},
      {ukUpload, 0, "http://h:81/upload/?id=u&pw=s&option=P::album01::20::15000::500::A4&upload"},
      {ukSaveCheck, 0, "http://h/savecheck/?id=u&pw=s&Option=A4"},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildServerURL(info, c.Kind, c.Number), c.Expected) << int(c.Kind);
  // Unconfigured kinds give nothing to navigate to.
  EXPECT_EQ(BuildServerURL(TServer_Info{}, ukHome, 0), "");
  // Ids and passwords cannot break the URL or add parameters.
  info.Id = "a&b=c #";
  // A raw "&" would begin a new parameter and a raw "#" would cut the URL off, so both are
  // escaped. "%" and "+" are escaped too, as a decoder would otherwise change them.
  info.Pw = "p%w+";
  EXPECT_EQ(BuildServerURL(info, ukHome, 0), "http://h/home.html?id=a%26b%3Dc%20%23&pw=p%25w%2B");
}

TEST(ServerUrls, OptionTokensEncodeOnlyNonAsciiItems) {
  EXPECT_EQ(EncodeOptionTokens("Wall Calendar::c 1::13"), "Wall Calendar::c 1::13");
  // A space inside an encoded item becomes "+", while the ASCII item in the case above keeps its
  // plain space.
  EXPECT_EQ(EncodeOptionTokens("포토 보드::b01::1"), "%ED%8F%AC%ED%86%A0+%EB%B3%B4%EB%93%9C::b01::1");
  EXPECT_EQ(EncodeOptionTokens("가(1)!*::x"), "%EA%B0%80(1)!*::x");
}

TEST(ServerUrls, PasswordsAreMaskedInLoggedUrls) {
  struct {
    const char* Url;
    const char* Masked;
  } cases[] = {
      {"http://h/home.html?id=u&pw=secret", "http://h/home.html?id=u&pw=***"},
      {"http://h/m.html?id=u&PW=secret&msg=edit::order::Y", "http://h/m.html?id=u&PW=***&msg=edit::order::Y"},
      {"http://h/login.html", "http://h/login.html"},
      {"http://h/p?pw=&id=u", "http://h/p?pw=&id=u"},
      {"http://h/PCApp/CmdType=Login&id=u&pw=a&x&pw=b", "http://h/PCApp/CmdType=Login&id=u&pw=***&x&pw=***"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskPasswordInUrl(c.Url), c.Masked);
}

TEST(LoginCommand, FieldsAreTakenByPosition) {
  struct {
    const char* Url;
    bool LoggedIn;
    const char* Id;
    const char* Pw;
  } cases[] = {
      {"http://h/PCApp/CmdType=Login&id=u1&pw=s1&NextURL=Y", true, "u1", "s1"},
      {"http://h/pcapp/cmdtype=login&id=u1&pw=s1&nexturl=y", true, "u1", "s1"},
      {"http://h/PCApp/CmdType=Login&id=a%40b&pw=p%26q&NextURL=Y", true, "a@b", "p&q"},
      {"http://h/PCApp/CmdType=Login&id=u1&pw=&NextURL=Y", false, "u1", ""},
      {"http://h/PCApp/CmdType=Login&id=u1&pw=s1&NextURL=N", false, "u1", "s1"},
      {"http://h/PCApp/CmdType=Login&id=u1&pw=s1", false, "u1", ""},
  };
  for (const auto& c : cases) {
    TServer_Info info;
    // The flag starts as true so that a refused login is seen to clear it.
    info.LoggedIn = true;
    EXPECT_EQ(ParseLoginCommand(c.Url, info), c.LoggedIn) << c.Url;
    EXPECT_EQ(info.LoggedIn, c.LoggedIn) << c.Url;
    EXPECT_EQ(info.Id, c.Id) << c.Url;
    EXPECT_EQ(info.Pw, c.Pw) << c.Url;
  }
  TServer_Info info;
  info.LoggedIn = true;
  EXPECT_FALSE(ParseLoginCommand("http://h/PCApp/CmdType=Login", info));
  EXPECT_TRUE(info.LoggedIn);  // without any "&" nothing changes
  EXPECT_TRUE(IsLoginCommand("http://h/x/PCAPP/cmdType=LOGIN&id="));
  EXPECT_FALSE(IsLoginCommand("http://h/PCApp/CmdType=Download&Option=a"));
}

TEST(VersionCheck, BuildNumberStandsBetweenUnderscoreBAndDot) {
  struct {
    const char* Url;
    bool Readable;
    int32_t Build;
  } cases[] = {
      {"http://h/ver/x_b5000.exe", true, 5000},
      {"http://h/ver/x_B5000.exe", true, 5000},
      {"http://h/ver/x_b4901.exe?v=2", true, 4901},
      {"http://h/ver/x_b0001", true, 1},
      {"http://h/ver/x5000.exe", false, 0},
      {"http://h/ver/x_b50a0.exe", false, 0},
      {"http://h/ver/x_b.exe", false, 0},
  };
  for (const auto& c : cases) {
    int32_t build = 0;
    EXPECT_EQ(ReadServerBuild(c.Url, build), c.Readable) << c.Url;
    // The build value is compared only after a successful read; nothing is expected of it
    // otherwise.
    if (c.Readable) EXPECT_EQ(build, c.Build) << c.Url;
  }
}

TEST(WorkingFolders, AllFoldersExistUnderTheRoot) {
  // The process id keeps test runs at the same time out of each other's folders.
  const std::string base = ::testing::TempDir() + "/brevano-paths-" + std::to_string(::getpid()) + "/";
  TPathWSs paths;
  InitPathWSs(base, paths);
  // Each path ends with a slash, so a file name can be appended directly.
  EXPECT_EQ(paths.Root, base + "Provider/Brevano/");
  EXPECT_EQ(paths.Order, base + "Provider/Brevano/Editor/Order/");
  EXPECT_EQ(paths.BackGround, base + "Provider/Brevano/Resource/BackGround/");
  for (const std::string* f : {&paths.Editor, &paths.Order, &paths.Temp, &paths.Font, &paths.InfoGraph, &paths.Rmbg})
    EXPECT_TRUE(std::filesystem::is_directory(*f)) << *f;
  // The checks above do not stop the test when they fail, so the folders are removed either way.
  std::filesystem::remove_all(base);
}

}  // namespace
