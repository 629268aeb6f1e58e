// The bundled shop server, fetched over HTTP the way the program reads it:
// configuration list, resource index and lists, pages and their command
// links, save check, upload recorder with its faults, tool archive, request log.
#include "document/doc_records.h"
#include "document/picture_store.h"
#include "editor/qfd_file.h"
#include "tests/server/shop_process.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <algorithm>
#include <QProcess>
#include <archive.h>
#include <atomic>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sodium.h>

using namespace shoptest;

namespace {

const std::string CRLF = "\r\n";
// The delimiter as it stands in the body: two dashes that multipart puts in front, then the
// boundary itself. That is why this text begins with six dashes while the Content-Type line in
// BuildUpload names the boundary with four. Change both together, and the 133 in BuildUpload with
// them.
const std::string Boundary = "------FormBoundaryAAB3agAAcowAAFUQ";

using testsupport::SplitLines;

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  // A string of nothing but blanks has no first character to keep, so it comes back empty and the
  // substr arithmetic is not reached with npos.
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// "::" items, trimmed, a trailing empty item dropped (the program's splitter).
std::vector<std::string> SplitItems(const std::string& line) {
  // Empty items in the middle stay, so positions keep their meaning: "a:: ::b" gives three items.
  // Just one empty item is dropped at the end: "a::b::" gives two, "a::b::::" gives three with the
  // last one empty. An empty line gives no items at all.
  std::vector<std::string> items;
  size_t pos = 0;
  for (;;) {
    const size_t at = line.find("::", pos);
    items.push_back(Trim(line.substr(pos, at == std::string::npos ? std::string::npos : at - pos)));
    if (at == std::string::npos) break;
    pos = at + 2;
  }
  if (!items.empty() && items.back().empty()) items.pop_back();
  return items;
}

// Keeps the slash, so a relative name can be appended directly. Without any slash rfind gives
// npos, npos + 1 wraps to 0, and the result is empty.
std::string FolderOf(const std::string& url) { return url.substr(0, url.rfind('/') + 1); }

std::string HtmlUnescape(std::string s) {
  // The order matters: "&amp;" comes last, so "&amp;lt;" ends as the text "&lt;" and is not taken
  // one step further to "<". Each replacement shortens the string, so the inner loop comes to an
  // end.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}) {
    for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
  }
  return s;
}

std::map<std::string, std::string> LinksById(const std::string& html) {
  std::map<std::string, std::string> links;
  // Matches the attributes in exactly this order and spacing: class, id, href. A link written
  // otherwise is left out of the map, and the tests then see it as missing. The expression is
  // static because building a std::regex is costly.
  static const std::regex link("<a class=\"cmd\" id=\"([^\"]+)\" href=\"([^\"]*)\"");
  // When an id occurs twice, the later link replaces the earlier one.
  for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it)
    links[(*it)[1]] = HtmlUnescape((*it)[2]);
  return links;
}

std::string PercentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A percent sign needs two characters after it to be decoded: "%41" becomes "A", while a cut
    // "%4" at the end is copied as it stands. Two characters that do not start with a hex digit
    // make std::stoi throw, which fails the test.
    if (s[i] == '+') out.push_back(' ');
    else if (s[i] == '%' && i + 2 < s.size()) {
      out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else out.push_back(s[i]);
  }
  return out;
}

// The server writes a request's line after its answer; allow it a moment.
bool LogHas(const TShopProcess& shop, const std::string& needle) {
  // Forty rounds of 50 ms give the server about two seconds. The whole log is read anew each
  // round, since lines may be added meanwhile. A needle that is not there costs the full wait, so
  // this suits checks that something was logged, not that it is absent.
  for (int wait = 0; wait < 40; ++wait) {
    for (const auto& line : shop.LogLines())
      if (line.find(needle) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Head and body are kept apart so that a test can alter the body and write a matching
// Content-Length. Head already ends with the blank line, so Text() needs nothing in between.
struct TUploadRequest {
  std::string Head, Body;
  std::string Text() const { return Head + Body; }
};

// An upload in the client's layout: fixed head lines, field parts, one file
// part and the 133-byte closing text; lengthDelta skews Content-Length.
TUploadRequest BuildUpload(int port, const std::vector<std::pair<std::string, std::string>>& fields,
                           const std::string& fileName, const std::string& file, long lengthDelta = 0) {
  // Field values go in raw, without any escaping, so the percent sequences in UploadFields reach
  // the server exactly as written.
  std::string parts;
  for (const auto& [name, value] : fields)
    parts += Boundary + CRLF + "Content-Disposition: form-data; name=\"" + name + "\"" + CRLF + CRLF + value + CRLF;
  parts += Boundary + CRLF + "Content-Disposition: form-data; name=\"upload\"; filename=\"" + fileName + "\"" + CRLF +
           "Content-Type: text/plain" + CRLF + CRLF;
  // The leading CRLF ends the file data, which is why the file is appended with no line end of its
  // own. The 133 bytes are two delimiters of 34, the 45 of the disposition line, 6 for "Submit", 2
  // closing dashes and six CRLFs: 68 + 45 + 6 + 2 + 12.
  const std::string closing = CRLF + Boundary + CRLF + "Content-Disposition: form-data; name=\"submit\"" + CRLF +
                              CRLF + "Submit" + CRLF + Boundary + "--" + CRLF;
  // UploadThatBreaksTheLayoutIsRefused cuts the closing text off by this number, so a change of
  // the boundary or the submit part has to show here first.
  EXPECT_EQ(closing.size(), 133u);
  TUploadRequest r;
  r.Body = parts + file + closing;
  // The length counts the body alone. With lengthDelta 10 the head promises ten bytes more than
  // follow; the cast to long lets a negative delta work too.
  r.Head = "POST /upload/ HTTP/1.1" + CRLF + "Accept-Encoding:       deflate" + CRLF + "Accept-Language: en" + CRLF +
           "Content-Length: " + std::to_string(static_cast<long>(r.Body.size()) + lengthDelta) + CRLF +
           "User-Agent: Quillfen" + CRLF +
           "Content-Type: multipart/form-data; boundary=----FormBoundaryAAB3agAAcowAAFUQ" + CRLF + "Accept: */*" +
           CRLF + "Connection: keep-alive" + CRLF + "Cache-Control: no-cache" + CRLF + "Host: 127.0.0.1:" +
           std::to_string(port) + CRLF + CRLF;
  return r;
}

// The option holds six "::" items, the first percent-encoded. The upload test looks for this exact
// text in the log and for the password masked, so the values here and the expectations there
// change together.
const std::vector<std::pair<std::string, std::string>> UploadFields = {
    {"id", "user1"}, {"pw", "s3cret"}, {"option", "%ED%8F%AC::album01::20::15000::500::A4"}};

// Every test gets a server of its own on an empty folder, so the log and the numbering of stored
// uploads start afresh and tests do not see each other's requests.
class ShopServerTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Shop.Start(Dir.Path())) << "cannot start " << ShopServerPath(); }
  // Uses EXPECT because a function that returns a value cannot hold an ASSERT. After a wrong
  // status the test goes on with whatever body came. A transfer that failed altogether shows as
  // status 0.
  std::string Get(const std::string& path, long expectStatus = 200) {
    THttpAnswer a = HttpFetch(Shop.Base + path);
    EXPECT_EQ(a.Status, expectStatus) << path;
    return a.Body;
  }
  // The login page, twice, each answered whole within a second.
  void ExpectLoginPageAnswersQuickly() {
    // HttpFetch gives up after 20 seconds, so a stuck server ends as a failed status and a
    // measured time instead of a hanging test. The time covers connecting as well, as each fetch
    // opens a new curl handle.
    for (int probe = 0; probe < 2; ++probe) {
      const auto start = std::chrono::steady_clock::now();
      const THttpAnswer a = HttpFetch(Shop.Base + "/login.html");
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      EXPECT_EQ(a.Status, 200) << probe;
      EXPECT_NE(a.Body.find("id=\"login\""), std::string::npos) << probe;
      EXPECT_LT(ms, 1000) << probe;
    }
  }
  std::map<std::string, std::string> Config() {
    std::map<std::string, std::string> config;
    for (const auto& line : SplitLines(Get("/quillsys/_brevanoeditor/config/"))) {
      const auto items = SplitItems(line);
      // A key with an empty value fails here: SplitItems drops the trailing empty item and leaves
      // one. The check below keeps such a line from being indexed past its end.
      EXPECT_EQ(items.size(), 2u) << line;
      if (items.size() == 2) config[items[0]] = items[1];
    }
    return config;
  }
  std::vector<std::string> UploadFolderNames() const;
  // Dir stands before Shop on purpose: members are destroyed in reverse order, so the server is
  // stopped before its folder object goes away.
  testsupport::TempDir Dir;
  TShopProcess Shop;
};

// The shop started for tests, with its switches open.
class ShopServerControlTest : public ShopServerTest {
protected:
  // Does not call the base SetUp, which would start a server without the switch. The "/_shop/set"
  // requests in these tests rely on this option being given.
  void SetUp() override {
    ASSERT_TRUE(Shop.Start(Dir.Path(), {"--test-control"})) << "cannot start " << ShopServerPath();
  }
};

TEST_F(ShopServerTest, ConfigurationListNamesEveryEndpointOnItself) {
  const std::string text = Get("/quillsys/_brevanoeditor/config/");
  EXPECT_NE(text.find("URL_Notice"), std::string::npos);
  const auto config = Config();
  const char* required[] = {"URL_Version_Brevano", "URL_Version_Remover", "URL_Resources", "URL_Home",
                            "URL_Point", "URL_Agent", "URL_OrderInfo", "URL_Notice", "URL_Order",
                            "URL_Message", "URL_ServiceApp", "URL_Upload", "URL_Login"};
  for (const char* key : required) {
    ASSERT_TRUE(config.count(key)) << key;
    const std::string& url = config.at(key);
    // rfind with position 0 is a "starts with" test. The added slash makes the port match whole: a
    // base ending in ":8080" would otherwise also accept ":80801". Either base will do, as uploads
    // have their own port.
    const bool self = url.rfind(Shop.Base + "/", 0) == 0 || url.rfind(Shop.UploadBase + "/", 0) == 0;
    EXPECT_TRUE(self) << key << " " << url;
  }
  // Placeholders are empty and a result word is appended after "msg=".
  EXPECT_NE(config.at("URL_Home").find("?id=&pw="), std::string::npos);
  EXPECT_EQ(config.at("URL_Message").substr(config.at("URL_Message").size() - 4), "msg=");
  EXPECT_NE(config.at("URL_Order").find("option=&totalpage="), std::string::npos);
  const std::string upload = config.at("URL_Upload");
  EXPECT_NE(upload.find("/?"), std::string::npos);
  // Seven is the length of "&upload"; the address has to end with it, not merely contain it.
  EXPECT_EQ(upload.substr(upload.size() - 7), "&upload");
  // The build number stands after "_b" and before "." of the version file name.
  EXPECT_NE(config.at("URL_Version_Brevano").find("_b0001."), std::string::npos);
  EXPECT_TRUE(LogHas(Shop, "\"path\":\"/quillsys/_brevanoeditor/config/\""));
}

TEST_F(ShopServerTest, ResourceListsHaveTheirItemCountsAndEveryPictureDecodes) {
  struct TKind {
    const char* Category;
    size_t Items;
    std::vector<int> Files;  // file items; pictures unless the kind is Font
    int Folder;              // item naming a subfolder of the files, -1 none
    bool Alpha;              // clip art keeps transparency
  };
  // Items counts what SplitItems leaves, and the numbers in Files and Folder are zero-based
  // positions in that list. For BackGround, item 4 names the subfolder and items 5 and 6 the
  // pictures, so a file is found at list folder + item 4 + "/" + item 5.
  const TKind kinds[] = {
      {"Font", 6, {5}, -1, false},         {"Frame", 8, {4, 5}, -1, true},
      {"Line", 6, {4, 5}, -1, true},       {"Symbol", 6, {4, 5}, -1, true},
      {"Shape", 6, {4, 5}, -1, true},      {"Product", 6, {4, 5}, -1, true},
      {"InfoGraph", 6, {4, 5}, -1, true},  {"Vector", 6, {4, 5}, -1, true},
      {"Icon", 8, {5, 6}, -1, true},       {"Layout", 10, {4}, -1, false},
      {"BackGround", 8, {5, 6}, 4, false},
  };
  const std::string indexUrl = Shop.Base + "/res/index.txt";
  std::map<std::string, std::string> lists;
  for (const auto& line : SplitLines(HttpFetch(indexUrl).Body)) {
    const auto items = SplitItems(line);
    ASSERT_EQ(items.size(), 2u) << line;
    std::string path = items[1];
    // List paths may be written with backslashes and a leading separator. They are relative to the
    // folder of the index, so "\font\list.txt" has to become "font/list.txt" before it is joined
    // to ".../res/".
    for (char& c : path)
      if (c == '\\') c = '/';
    if (!path.empty() && path[0] == '/') path.erase(0, 1);
    lists[items[0]] = FolderOf(indexUrl) + path;
  }
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.Category);
    // Also guards the lookups below: operator[] on a missing kind would insert an empty address
    // and fetch that.
    ASSERT_TRUE(lists.count(kind.Category));
    THttpAnswer list = HttpFetch(lists[kind.Category]);
    ASSERT_EQ(list.Status, 200);
    int entries = 0;
    for (const auto& line : SplitLines(list.Body)) {
      // Remarks and blank lines are no entries; they are neither split nor counted.
      if (Trim(line).rfind("//", 0) == 0 || Trim(line).empty()) continue;
      const auto items = SplitItems(line);
      ASSERT_EQ(items.size(), kind.Items) << line;
      ++entries;
      for (int f : kind.Files) {
        const std::string url = FolderOf(lists[kind.Category]) + (kind.Folder >= 0 ? items[kind.Folder] + "/" : "") + items[f];
        THttpAnswer file = HttpFetch(url);
        ASSERT_EQ(file.Status, 200) << url;
        // A font is checked for being served, not decoded, since QImage reads pictures only.
        if (std::string(kind.Category) == "Font") continue;
        QImage image;
        ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(file.Body.data()), static_cast<int>(file.Body.size())))
            << url;
        // Compared both ways: a cut-out that lost its transparency fails, and so does a layout or
        // background picture that carries an alpha channel.
        EXPECT_EQ(image.hasAlphaChannel(), kind.Alpha) << url;
      }
      if (std::string(kind.Category) == "Layout") {
        EXPECT_TRUE(items[1] == "Cover" || items[1] == "Page");
        EXPECT_GT(std::stoi(items[8]), 0);
        EXPECT_NE(items[5].find(".qfd"), std::string::npos);
      }
    }
    // Without this an empty list would pass, as the checks above run once per entry.
    EXPECT_GE(entries, 2);
  }
}

// Designs and layout templates are documents the program's reader opens.
TEST_F(ShopServerTest, DesignsAndLayoutsAreQfdDocumentsWithPhotoFrames) {
  struct TDocDeleter {
    void operator()(TPxDocRec* d) const { delete d; }
  };
  std::unique_ptr<TPxDocRec, TDocDeleter> doc(new TPxDocRec);
  // Fetches a document into Dir, reads it with the program's own reader into the shared record and
  // reports its pages and the picture frames on each. An ASSERT leaves just this lambda, so it
  // returns void and hands results back by reference; after a failure the caller's variables may
  // still hold earlier values.
  const auto load = [&](const std::string& path, int& pages, std::vector<int>& frames) {
    THttpAnswer a = HttpFetch(Shop.Base + path);
    ASSERT_EQ(a.Status, 200) << path;
    const auto file = Dir / "download.qfd";
    testsupport::WriteFileBytes(file, a.Body);
    // One record serves all eleven loads, so it is reset before each.
    InitDocRec(*doc);
    TObjFileDB store(nullptr);
    uint8_t productType = 0;
    TQfdEnv env;
    // Any message from the reader is a failure, even when the load itself succeeds.
    env.Message = [&](int32_t, const std::string& text, const std::string&) { ADD_FAILURE() << path << ": " << text; };
    ASSERT_TRUE(LoadQfdFile(file.string(), *doc, store, 0, productType, nullptr, nullptr, nullptr, env)) << path;
    pages = DocPageCount(*doc);
    frames.clear();
    for (int i = 0; i < pages; ++i) {
      int n = 0;
      // The && makes each term 0 or 1, so n counts the objects that are both polygons by attribute
      // and marked to take pictures.
      for (int o = 0; o < PageObjCount(doc->Pages[i]); ++o)
        n += IsPolyAttr(doc->Pages[i].Objs[o].Attr) && doc->Pages[i].Objs[o].Include_Imgs;
      frames.push_back(n);
    }
  };
  int pages = 0;
  std::vector<int> frames;
  for (int photos = 1; photos <= 10; ++photos) {
    char path[40];
    // The first two digits are the photo count and "01" is fixed: 3 gives p0301.qfd and 10 gives
    // p1001.qfd. The one page must have exactly that many picture frames.
    std::snprintf(path, sizeof path, "/template_layout/p%02d01.qfd", photos);
    load(path, pages, frames);
    ASSERT_EQ(pages, 1) << path;
    EXPECT_EQ(frames[0], photos) << path;
  }
  load("/designs/board01.qfd", pages, frames);
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(doc->Pages[0].Attr, ppaCoverDouble);
  EXPECT_GT(frames[1], 0);
  // The layout list names the same documents.
  EXPECT_TRUE(HttpFetch(Shop.Base + "/res/layout/p0301.qfd").Body == HttpFetch(Shop.Base + "/template_layout/p0301.qfd").Body);
}

TEST_F(ShopServerTest, PagesSendEveryCommandInTheFormTheProgramParses) {
  const std::string login = Get("/login.html");
  // libcurl runs no script, so the login page is checked by the script text that builds the
  // command, not by a finished link.
  EXPECT_NE(login.find("'/PCApp/CmdType=Login&id=' + encodeURIComponent(id) + '&pw='"), std::string::npos);
  EXPECT_NE(login.find("'&NextURL=Y'"), std::string::npos);

  auto links = LinksById(Get("/home.html?id=u%3Cb%3E&pw=p"));
  // The lookups with links[...] further down would quietly insert an empty string for a missing
  // id, so presence is settled here.
  ASSERT_TRUE(links.count("download-album01") && links.count("save") && links.count("upload") && links.count("close"));
  for (const auto& [id, href] : links) {
    // No "&" may stand before the marker: the parsers start at the first "&".
    const size_t marker = href.find("/PCApp/CmdType=");
    ASSERT_NE(marker, std::string::npos) << href;
    EXPECT_EQ(href.substr(0, marker).find('&'), std::string::npos) << href;
  }
  const std::regex download("/PCApp/CmdType=Download&Option=([^&]*)&FileName=([^&]*)");
  std::smatch m;
  // A named copy, because the smatch keeps iterators into the string it matched; it must live as
  // long as m is read.
  const std::string album = links["download-album01"];
  ASSERT_TRUE(std::regex_match(album, m, download)) << album;
  const auto option = SplitItems(m[1]);
  ASSERT_GE(option.size(), 5u);
  EXPECT_EQ(PercentDecode(option[0]), "포토북");
  EXPECT_EQ(option[1], "album01");
  EXPECT_EQ(std::string(m[2]).find('='), std::string::npos);
  EXPECT_EQ(std::string(m[2]).rfind(Shop.Base + "/designs/", 0), 0u);
  // The address must end in empty placeholders for id, pw and Option, with nothing behind them.
  EXPECT_TRUE(std::regex_match(links["save"], std::regex("/PCApp/CmdType=FileSave&Option=[^&=]+&NextURL=.*\\?id=&pw=&Option=")))
      << links["save"];
  ASSERT_TRUE(std::regex_match(links["upload"], m, std::regex("/PCApp/CmdType=FileUpload&Option=([^&]*)&NextURL=.*")));
  EXPECT_EQ(SplitItems(m[1]).size(), 6u);
  EXPECT_EQ(links["close"], "/PCApp/CmdType=PopupClose");

  // The order page hands its option on to FileUpload as it arrived.
  links = LinksById(Get("/order.html?id=u&pw=p&option=%ED%8F%AC::album01::20::15000::500::A4&totalpage=24"));
  // Compared byte for byte: decoding the option and encoding it again would fail if, say, "::"
  // came back as "%3A%3A".
  EXPECT_EQ(links["upload"].rfind("/PCApp/CmdType=FileUpload&Option=%ED%8F%AC::album01::20::15000::500::A4&NextURL=", 0), 0u);

  for (const char* page : {"/point.html?id=u&pw=p", "/agent.html?id=u&pw=p", "/orderinfo.html?id=u&pw=p",
                           "/notice.html", "/service.html?id=u&pw=p&option=unknown", "/help/help11.html",
                           "/help/help12.html", "/help/help13.html", "/help/help14.html"})
    EXPECT_NE(Get(page).find("<html"), std::string::npos) << page;
}

// A Login the program refused (an empty field) reaches the shop: the form
// comes back with a word to the customer, focused on the id; other commands
// stay unknown to the shop.
TEST_F(ShopServerTest, ALoginThatReachesTheShopShowsTheFormAgainWithAWord) {
  EXPECT_NE(Get("/login.html").find("autocomplete=\"username\" autofocus"), std::string::npos);
  // The first visit has no notice. This makes the notice found below a sign of the refused login
  // and not a fixed part of the page.
  EXPECT_EQ(Get("/login.html").find("id=\"notice\""), std::string::npos);
  for (const char* path : {"/PCApp/CmdType=Login&id=&pw=x&NextURL=Y", "/PCApp/CmdType=Login&id=kim&pw=&NextURL=Y"}) {
    const std::string page = Get(path);
    EXPECT_NE(page.find("id=\"notice\""), std::string::npos) << path;
    EXPECT_NE(page.find("id=\"login-form\""), std::string::npos) << path;
  }
  // Get checks the 404 itself; the body does not matter.
  Get("/PCApp/CmdType=Download&Option=x", 404);
}

TEST_F(ShopServerTest, PagesEscapeWhatTheyShow) {
  const std::string home = Get("/home.html?id=%3Cscript%3E&pw=p");
  // Both halves are needed: the raw tag must be absent, and the escaped one present, or a page
  // that dropped the id would pass too.
  EXPECT_EQ(home.find("<script>"), std::string::npos);
  EXPECT_NE(home.find("&lt;script&gt;"), std::string::npos);
}

TEST_F(ShopServerTest, MessagePageShowsTheResultWordAndTheLogMasksThePassword) {
  const std::string page =
      Get("/message.html?id=u&pw=topsecret&msg=edit::upload::Y&Option=%ED%8F%AC::album01::20::15000::500::A4");
  EXPECT_NE(page.find("<b id=\"result\">edit::upload::Y</b>"), std::string::npos);
  EXPECT_NE(page.find("album01::20::15000::500::A4"), std::string::npos);
  // A command the program did not take is a plain navigation, logged (a
  // Login comes back as the form).
  Get("/PCApp/CmdType=Login&id=u&pw=topsecret&NextURL=N");
  for (const auto& line : Shop.LogLines()) EXPECT_EQ(line.find("topsecret"), std::string::npos) << line;
  EXPECT_TRUE(LogHas(Shop, "\"query\":\"id=u&pw=***&msg=edit::upload::Y&Option="));
  // A command has no "?", so its parameters are part of the path and the query is empty. The
  // password therefore has to be masked in the path as well as in the query.
  EXPECT_TRUE(LogHas(Shop, "\"path\":\"/PCApp/CmdType=Login&id=u&pw=***&NextURL=N\",\"query\":\"\",\"status\":200"));
}

TEST_F(ShopServerControlTest, SaveCheckAnswersOneLineAsSwitched) {
  const std::string url = Shop.Base + "/savecheck/?id=u&pw=p&Option=A4";
  struct {
    const char* Setting;
    long Status;
    std::string FirstItem;
  } cases[] = {{"Y", 200, "Y"}, {"N", 200, "N"}, {"DENY", 403, ""}};
  for (const auto& c : cases) {
    // The switch stays as set until the next change, so each case sets its own before it asks.
    ASSERT_EQ(HttpFetch(Shop.Base + "/_shop/set?savecheck=" + c.Setting).Status, 200);
    // Posts an empty body; the login travels in the query of the address.
    THttpAnswer a = HttpFetch(url, true);
    EXPECT_EQ(a.Status, c.Status) << c.Setting;
    if (c.Status != 200) continue;
    const auto lines = SplitLines(a.Body);
    ASSERT_EQ(lines.size(), 1u);
    const auto items = SplitItems(lines[0]);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], c.FirstItem);
  }
  // Without a login there is nothing to allow.
  HttpFetch(Shop.Base + "/_shop/set?savecheck=Y");
  // The loop above ended with DENY, hence the switch back to Y. With saving allowed, the "N" can
  // come only from the empty login.
  EXPECT_EQ(SplitItems(HttpFetch(Shop.Base + "/savecheck/?id=&pw=&Option=A4", true).Body)[0], "N");
  EXPECT_TRUE(LogHas(Shop, "\"method\":\"POST\",\"path\":\"/savecheck/\",\"query\":\"id=u&pw=***&Option=A4\""));
}

std::vector<std::string> ShopServerTest::UploadFolderNames() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(Dir / "uploads")) names.push_back(e.path().filename().string());
  // A directory iterator gives names in no set order; sorting lets tests compare whole lists. If
  // there is no uploads folder, the iterator throws.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ShopServerTest, UploadIsStoredAndAnsweredWithAResultCode) {
  // The explicit length keeps the NUL bytes: the text has 39 characters, and 40 takes in the
  // literal's own terminator, so the file also ends in a NUL. The CRLF and the two dashes look
  // like the start of a delimiter and must still be stored as data.
  const std::string file = std::string("QFD\0\1\2 document bytes\r\n--not a boundary", 40);
  const TUploadRequest r = BuildUpload(Shop.UploadPort, UploadFields, "/home/u/.local/Editor/Order/album01_1.qfd", file);
  const std::string answer = RawExchange(Shop.UploadPort, r.Text());
  ASSERT_EQ(answer.rfind("HTTP/", 0), 0u) << answer;
  const std::string body = "ResultCode:1 ResultMessage:OK";
  EXPECT_NE(answer.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos) << answer;
  // Everything after the blank line must equal the body, so extra bytes behind it fail as well as
  // missing ones.
  EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), body);

  const auto lines = Shop.LogLines();
  ASSERT_FALSE(lines.empty());
  const std::string& entry = lines.back();
  EXPECT_NE(entry.find("\"format\":\"ok\""), std::string::npos) << entry;
  EXPECT_NE(entry.find("\"form\":{\"id\":\"user1\",\"pw\":\"***\",\"option\":\"%ED%8F%AC::album01::20::15000::500::A4\"}"),
            std::string::npos) << entry;
  EXPECT_NE(entry.find("\"filename\":\"/home/u/.local/Editor/Order/album01_1.qfd\""), std::string::npos);
  EXPECT_EQ(entry.find("s3cret"), std::string::npos);
  // The client's folders are dropped from the sent name and a four-digit running number is put in
  // front.
  EXPECT_EQ(testsupport::ReadFileBytes(Dir / "uploads/0001_album01_1.qfd"), file);
  // The stored file and nothing beside it: no request copy, no temporary file.
  EXPECT_EQ(UploadFolderNames(), (std::vector<std::string>{"0001_album01_1.qfd"}));

  // A retried upload is recorded again, beside the first.
  RawExchange(Shop.UploadPort, r.Text());
  // The number moves on to 0002 for the same name, so the first file is not overwritten.
  EXPECT_EQ(testsupport::ReadFileBytes(Dir / "uploads/0002_album01_1.qfd"), file);
}

TEST_F(ShopServerTest, UploadThatBreaksTheLayoutIsRefused) {
  struct {
    const char* Name;
    std::string Request;
    // Set for the request that promises more than it sends: with its sending side closed, the
    // server sees the end of the data instead of waiting for ten bytes that do not come.
    bool CloseWrite;
    const char* Problem;
  } cases[] = {
      {"length longer than sent", BuildUpload(Shop.UploadPort, UploadFields, "a.qfd", "abc", 10).Text(), true,
       "Content-Length differs"},
      {"no submit part", [&] {
         TUploadRequest r = BuildUpload(Shop.UploadPort, UploadFields, "a.qfd", "abc");
         // Takes the whole closing text off and puts back just the final delimiter, so the body
         // still ends properly but has no submit part.
         const std::string head = r.Head, body = r.Body.substr(0, r.Body.size() - 133) + CRLF + Boundary + "--" + CRLF;
         // Sixteen is the length of "Content-Length: ". The old number is replaced by the size of
         // the new body, so that the missing part is the one thing wrong; otherwise the length
         // check could be what refuses it.
         return head.substr(0, head.find("Content-Length: ") + 16) + std::to_string(body.size()) +
                head.substr(head.find(CRLF, head.find("Content-Length: "))) + body;
       }(), false, "no submit part"},
  };
  for (const auto& c : cases) {
    const std::string answer = RawExchange(Shop.UploadPort, c.Request, 8000, c.CloseWrite);
    EXPECT_NE(answer.find("ResultCode:0"), std::string::npos) << c.Name << ": " << answer;
    EXPECT_NE(Shop.LogLines().back().find(c.Problem), std::string::npos) << c.Name << ": " << Shop.LogLines().back();
  }
  // A name the folder cannot hold is a failed upload, not an OK.
  const std::string answer =
      RawExchange(Shop.UploadPort, BuildUpload(Shop.UploadPort, UploadFields, std::string(300, 'n') + ".qfd", "abc").Text());
  // With its ending the name has 304 bytes, more than the 255 that common Linux file systems take
  // for one name.
  EXPECT_NE(answer.find("ResultCode:0"), std::string::npos) << answer;
  EXPECT_NE(Shop.LogLines().back().find("the file cannot be stored"), std::string::npos) << Shop.LogLines().back();
  EXPECT_TRUE(UploadFolderNames().empty());
}

TEST_F(ShopServerControlTest, UploadFaultsCanBeSwitchedOn) {
  // The same request serves every mode. Its 100000 file bytes are far more than one network
  // packet, so the server has to gather the body from several reads.
  const std::string request = BuildUpload(Shop.UploadPort, UploadFields, "a.qfd", std::string(100000, 'q')).Text();
  // The searches are case-sensitive: "lowercase" must show the small spelling and not the usual
  // one, while "ength:" in "nolength" rules out both. In "blankcode" the blank after the colon is
  // the whole difference.
  struct {
    const char* Mode;
    const char* Expect;     // in the answer
    const char* Absent;     // not in the answer
  } cases[] = {
      {"fail", "ResultCode:0", "ResultCode:1"},
      {"lowercase", "\r\ncontent-length: 29\r\n", "Content-Length:"},
      {"nolength", "ResultCode:1", "ength:"},
      {"blankcode", "ResultCode: 1", "ResultCode:1"},
      {"partial", "ResultCode:1", "ResultCode:0"},
      {"slow", "ResultCode:1", "ResultCode:0"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(HttpFetch(Shop.Base + "/_shop/set?upload=" + c.Mode + "&count=1&delay=300").Status, 200);
    const std::string answer = RawExchange(Shop.UploadPort, request);
    EXPECT_NE(answer.find(c.Expect), std::string::npos) << c.Mode << ": " << answer;
    EXPECT_EQ(answer.find(c.Absent), std::string::npos) << c.Mode << ": " << answer;
    // count=1: the next upload is answered normally again.
    const std::string next = RawExchange(Shop.UploadPort, request);
    // 29 is the length of "ResultCode:1 ResultMessage:OK": 12, a blank and 16.
    EXPECT_NE(next.find("\r\nContent-Length: 29\r\n"), std::string::npos) << c.Mode;
    EXPECT_EQ(next.substr(next.find("\r\n\r\n") + 4), "ResultCode:1 ResultMessage:OK") << c.Mode;
  }
  HttpFetch(Shop.Base + "/_shop/set?upload=cut&count=1");
  // RawExchange gives "<refused>" when it cannot connect, so the empty string means the connection
  // was made and brought no byte of an answer.
  EXPECT_EQ(RawExchange(Shop.UploadPort, request), "");
  EXPECT_EQ(HttpFetch(Shop.Base + "/_shop/set?upload=sideways").Status, 400);
}

TEST(ShopServerHelp, ExplainsEveryOptionAndExitsZero) {
  QProcess server;
  server.start(QString::fromStdString(ShopServerPath()), {"--help"});
  ASSERT_TRUE(server.waitForFinished(10000));
  EXPECT_EQ(server.exitCode(), 0);
  const std::string text = server.readAllStandardOutput().toStdString();
  // The two blanks searched for in front of an option ask for it in the indented list, not just
  // somewhere in a sentence.
  for (const char* option : {"--port", "--upload-port", "--root", "--build", "--save-check", "--key-seed",
                             "--test-control"})
    EXPECT_NE(text.find(std::string("  ") + option), std::string::npos) << option;
}

TEST_F(ShopServerTest, ServesOnlyOnTheLoopbackAddress) {
  EXPECT_EQ(ConnectTo("127.0.0.2", Shop.Port), -1);
  EXPECT_EQ(ConnectTo("127.0.0.2", Shop.UploadPort), -1);
}

TEST_F(ShopServerTest, ToolArchiveIsSignedAndItsToolCutsOutAPicture) {
  // sodium_init gives 0 the first time and 1 when it was already done; only a negative value is a
  // failure.
  ASSERT_EQ(sodium_init() >= 0, true);
  const std::string archive = Get("/tools/rmbg.7z");
  // The statement: "Remover build 1 sha256 <hash of the archive>" and the hex signature of that line.
  const std::string statement = Get("/tools/rmbg.7z.sig");
  const size_t nl = statement.find('\n');
  ASSERT_NE(nl, std::string::npos);
  // The signature covers this line without its newline; adding it would make the check fail.
  const std::string line = statement.substr(0, nl);
  unsigned char hash[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(archive.data()), archive.size());
  std::string hashHex;
  // High half of the byte first, then the low: 0x3f becomes "3f".
  for (unsigned char c : hash) hashHex += "0123456789abcdef"[c >> 4], hashHex += "0123456789abcdef"[c & 15];
  // The signature is over the statement, not the archive. This comparison ties the two together,
  // as the signed line names the hash of the bytes received.
  EXPECT_EQ(line, "Remover build 1 sha256 " + hashHex);
  const std::string sigHex = Trim(statement.substr(nl + 1));
  ASSERT_EQ(sigHex.size(), 2u * crypto_sign_BYTES);
  // Takes two digits at a time and ignores an odd one at the end, so the callers check the length
  // first.
  const auto bytesOf = [](const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
  };
  const std::string signature = bytesOf(sigHex);
  // The public key comes from the server's own folder, as 64 hex digits for 32 bytes.
  const std::string hex = Trim(testsupport::ReadFileBytes(Dir / "tool_key.pub"));
  ASSERT_EQ(hex.size(), 64u);
  const std::string key = bytesOf(hex);
  const auto verify = [&](const std::string& bytes) {
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                       reinterpret_cast<const unsigned char*>(key.data())) == 0;
  };
  EXPECT_TRUE(verify(line));
  std::string tampered = line;
  // Flips one bit in the middle of the line. That the check then fails shows it really depends on
  // the text.
  tampered[tampered.size() / 2] ^= 1;
  EXPECT_FALSE(verify(tampered));

  // Unpack and run it as the program does: in its folder, size, input, output.
  const auto folder = Dir / "rmbg";
  std::filesystem::create_directories(folder);
  // The word struct is needed because the local string named archive hides the libarchive type.
  struct archive* a = archive_read_new();
  archive_read_support_format_7zip(a);
  // The reader works on the string's own memory, so archive must stay unchanged until
  // archive_read_free.
  ASSERT_EQ(archive_read_open_memory(a, archive.data(), archive.size()), ARCHIVE_OK);
  archive_entry* e;
  std::vector<std::string> names;
  while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
    names.push_back(archive_entry_pathname(e));
    std::string data(static_cast<size_t>(archive_entry_size(e)), '\0');
    archive_read_data(a, data.data(), data.size());
    testsupport::WriteFileBytes(folder / names.back(), data);
    // Carries the execute bit over from the archive; without it the tool could not be started
    // below.
    std::filesystem::permissions(folder / names.back(), static_cast<std::filesystem::perms>(archive_entry_perm(e)));
  }
  archive_read_free(a);
  ASSERT_NE(std::find(names.begin(), names.end(), "rmbg"), names.end());
  // RGB32 has no alpha channel, nor has a JPEG, so the one found in temp.png was added by the
  // tool.
  QImage photo(64, 48, QImage::Format_RGB32);
  photo.fill(QColor(200, 210, 220));
  ASSERT_TRUE(photo.save(QString::fromStdString((folder / "temp.jpg").string()), "JPEG"));
  QProcess tool;
  tool.setWorkingDirectory(QString::fromStdString(folder.string()));
  tool.start(QString::fromStdString((folder / "rmbg").string()), {"512", "temp.jpg", "temp.png"});
  ASSERT_TRUE(tool.waitForFinished(10000));
  EXPECT_EQ(tool.exitCode(), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(folder / "rmbg.log"), "start\nmodel\nload\nsave\nstop\n");
  QImage cut(QString::fromStdString((folder / "temp.png").string()));
  ASSERT_FALSE(cut.isNull());
  EXPECT_TRUE(cut.hasAlphaChannel());

  // A missing input ends in "error".
  tool.start(QString::fromStdString((folder / "rmbg").string()), {"512", "missing.jpg", "out.png"});
  ASSERT_TRUE(tool.waitForFinished(10000));
  EXPECT_NE(tool.exitCode(), 0);
  // The log begins with this run's "start", so the tool writes it anew each time instead of adding
  // to the earlier run.
  EXPECT_EQ(testsupport::ReadFileBytes(folder / "rmbg.log").rfind("start\nerror", 0), 0u);
}

}  // namespace

namespace {

TEST_F(ShopServerTest, PagesAnswerWhileSixtyClientsSendTheirHeadsAByteASecond) {
  // The head has 63 bytes, so at one a second it takes over a minute. When the pages are probed
  // after 1.5 seconds, all sixty connections are still waiting with about two bytes sent.
  const std::string head = "GET /login.html HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: slow\r\n\r\n";
  std::vector<int> slow;
  for (int i = 0; i < 60; ++i) {
    const int s = ConnectTo("127.0.0.1", Shop.Port);
    ASSERT_GE(s, 0);
    slow.push_back(s);
  }
  // From the start of the thread to its join no ASSERT may be used: leaving the test with the
  // thread still joinable would end the whole program. The connections are asserted before it, and
  // the probes use EXPECT.
  std::atomic<bool> stop{false};
  std::thread drip([&] {
    for (size_t at = 0; at < head.size() && !stop; ++at) {
      // The server may close a slow connection at any time; MSG_NOSIGNAL turns the write into an
      // ignored error instead of a SIGPIPE.
      for (int s : slow) (void)::send(s, &head[at], 1, MSG_NOSIGNAL);
      // The second is slept in tenths, so that stop is noticed soon and the join does not wait
      // long.
      for (int t = 0; t < 10 && !stop; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ExpectLoginPageAnswersQuickly();
  stop = true;
  drip.join();
  // Closed after the join, since the thread was still sending on these sockets.
  for (int s : slow) ::close(s);
}

// 128 clients download the largest font at once and take its bytes only
// after the page probes: the downloads hold their connections all along.
TEST_F(ShopServerTest, PagesAnswerWhileOneHundredTwentyEightClientsDownloadTheFontFile) {
  const char* font = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
  if (!std::filesystem::exists(font)) GTEST_SKIP() << font << " is not installed";
  const size_t size = std::filesystem::file_size(font);
  const std::string request = "GET /res/font/NanumGothic.ttf HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  struct TDownload {
    // -1 marks a download that has ended, so it is neither polled nor closed again.
    int Fd = -1;
    std::string Bytes;
  };
  std::vector<TDownload> downloads(128);
  for (TDownload& d : downloads) {
    d.Fd = ConnectTo("127.0.0.1", Shop.Port);
    ASSERT_GE(d.Fd, 0);
    ASSERT_EQ(::send(d.Fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  }
  // Reads what the sockets hold until each download has its first bytes
  // (started) or all of them (whole), or the time is up.
  const auto readUntil = [&](bool whole, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      // Built anew each round from the downloads still of interest. When waiting for the start,
      // one that has its first bytes drops out and is read no further, so the rest of its font
      // stays unread and the connection stays busy.
      std::vector<pollfd> polled;
      for (const TDownload& d : downloads)
        if (d.Fd >= 0 && (whole || d.Bytes.empty())) polled.push_back({d.Fd, POLLIN, 0});
      if (polled.empty() || std::chrono::steady_clock::now() >= end) return;
      // The short wait of 100 ms brings the loop back to the deadline check even when nothing
      // arrives.
      if (::poll(polled.data(), polled.size(), 100) <= 0) continue;
      for (const pollfd& p : polled) {
        if (!p.revents) continue;
        TDownload& d = *std::find_if(downloads.begin(), downloads.end(), [&](const TDownload& x) { return x.Fd == p.fd; });
        char buf[65536];
        // Zero means the server closed the connection, a negative value an error; both end the
        // download, and the bytes so far are judged at the end.
        const ssize_t n = ::recv(d.Fd, buf, sizeof buf, 0);
        if (n > 0) {
          d.Bytes.append(buf, static_cast<size_t>(n));
        } else {
          ::close(d.Fd);
          d.Fd = -1;
        }
      }
    }
  };
  // Each started within seconds; a loaded machine may take some more.
  readUntil(false, 30000);
  const size_t started = static_cast<size_t>(std::count_if(
      downloads.begin(), downloads.end(), [](const TDownload& d) { return d.Bytes.rfind("HTTP/1.1 200", 0) == 0; }));
  EXPECT_EQ(started, downloads.size());
  ExpectLoginPageAnswersQuickly();
  // Every download then comes whole.
  readUntil(true, 60000);
  size_t whole = 0;
  for (TDownload& d : downloads) {
    if (d.Fd >= 0) ::close(d.Fd);
    const size_t body = d.Bytes.find("\r\n\r\n");
    // Whole means that what follows the blank line has exactly the size of the installed font:
    // with the head ending at byte 200 and a font of 1000 bytes, 1204 in all.
    if (d.Bytes.rfind("HTTP/1.1 200", 0) == 0 && body != std::string::npos && d.Bytes.size() - body - 4 == size) ++whole;
  }
  EXPECT_EQ(whole, downloads.size());
}

TEST_F(ShopServerTest, PageRequestsBeyondTheirLimitsAreRefusedBeforeTheBodyIsRead) {
  // None of these requests sends a body, so the answer has to come from the head alone. The first
  // announces 256 MiB, the second gives no length, the third a length that is not a number.
  const struct {
    const char* request;
    const char* status;
  } cases[] = {
      {"POST /home.html HTTP/1.1\r\nHost: x\r\nContent-Length: 268435456\r\n\r\n", "413"},
      {"POST /savecheck/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", "411"},
      {"POST /home.html HTTP/1.1\r\nHost: x\r\nContent-Length: 12x\r\n\r\n", "400"},
  };
  for (const auto& c : cases) {
    const std::string answer = RawExchange(Shop.Port, c.request, 3000);
    // Twelve characters are "HTTP/1.1 " and the three digits of the status. A shorter or empty
    // answer is compared as it is and fails.
    EXPECT_EQ(answer.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << c.request << answer;
  }
  // A head of more than 64 KiB ends the connection too.
  const std::string big = "GET /login.html HTTP/1.1\r\nX-Filler: " + std::string(70000, 'a') + "\r\n\r\n";
  EXPECT_EQ(RawExchange(Shop.Port, big, 3000).substr(0, 12), "HTTP/1.1 431");
  // A small form still goes through, with a body that follows a 100-continue.
  const std::string form = "POST /savecheck/?id=kim&pw=x HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\na=b";
  const std::string answer = RawExchange(Shop.Port, form, 3000);
  // Searched for anywhere in the answer, because an interim "100 Continue" may stand before the
  // final status.
  EXPECT_NE(answer.find("HTTP/1.1 200"), std::string::npos) << answer;
  EXPECT_NE(answer.find("Y::"), std::string::npos) << answer;
}

}  // namespace
