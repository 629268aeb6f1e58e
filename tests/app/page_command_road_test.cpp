// The page commands on the road against the bundled shop: a stand-in editor
// records each call and whether it came inside the navigation callback;
// Login opens home, Download stores and opens the design, FileSave ends on
// the message page with the save check's verdict, FileUpload with the
// editor's result and the six option values; a foreign site's commands are
// refused and its save check gets nothing.
#include "app/dialogs/debug_window.h"
#include "app/editor/commands.h"
#include "app/editor/render.h"
#include "app/main_window.h"
#include "app/shop/server_link.h"
#include "foundation/debug_log.h"
#include "foundation/fault_hook.h"
#include "foundation/save_temp.h"
#include "platform/application.h"
#include "platform/shell_open.h"
#include "platform/web_view.h"
#include "tests/app/pump_fixture.h"
#include "tests/app/shop_fixture.h"
#include "tests/server/shop_process.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>

using namespace shoptest;

namespace {

using appfixture::PumpUntil;

bool InCallback = false;

class TStandInEditor final : public TEditorCommands {
public:
  struct TCall {
    std::string What;
    bool InCallback;
  };
  void ResetDocument() override { Record("ResetDocument"); }
  void OpenDesign(const std::string& fileName) override {
    Record("OpenDesign " + fileName);
    Opened = fileName;
    if (During) During();
  }
  void OP_Body_Menu_TopResize() override { Record("TopResize"); }
  void SaveAsImages(TRender& render) override {
    Record("SaveAsImages");
    SavedUnder = Server_Info.QFD.DesignName;
    if (During) During();
    if (Cancel) {
      render = TRender{};
      return;
    }
    if (RealRender) {
      // The program's own run: pages written to the temporary folder by its writer.
      TFlatPages pages;
      render.ImagePath = Out + "/" + NextName + ".jpg";
      render.QFDPath = PathWSs.Order + NextName + ".qfd";
      RenderPagesToFiles(pages, PathWSs.Temp, render, fmtJpg, 200, render, nullptr, nullptr);
      return;
    }
    // Two rendered pages into the temporary folder, final names in Out.
    render.ImagePath = Out + "/" + NextName + ".jpg";
    for (int i = 0; i < 2; ++i) {
      const std::string temp = PathWSs.Temp + "00" + std::to_string(i) + ".bin";
      testsupport::WriteFileBytes(temp, "page " + std::to_string(i));
      render.Pairs.push_back(temp + "::" + Out + "/" + NextName + "_0" + std::to_string(i + 1) + ".jpg");
    }
    render.Done = true;
  }
  uint8_t UploadDesign(const std::string& url) override {
    Record("UploadDesign " + url);
    if (During) During();
    return UploadResult;
  }
  bool IsDocEmpty() override { return Opened.empty(); }
  void Record(const std::string& what) { Calls.push_back({what, InCallback}); }
  bool Called(const std::string& prefix) const {
    for (const auto& c : Calls)
      if (c.What.rfind(prefix, 0) == 0) return true;
    return false;
  }

  // Two small pages and a one-line design file.
  struct TFlatPages final : TPageSource {
    int32_t PageCount() override { return 2; }
    bool SaveQfd(const std::string& fileName) override { return WriteFileReplacing(fileName, std::string("QFD")); }
    void RenderPage(int32_t page, TBitmap32& bmp) override {
      bmp = TBitmap32(400, 300, pf32bit);
      std::fill(bmp.Bits(), bmp.Bits() + 400 * 300 * 4, uint8_t(60 + page));
    }
  };

  std::vector<TCall> Calls;
  std::string Opened, Out, NextName = "first", SavedUnder;
  bool Cancel = false, RealRender = false;
  uint8_t UploadResult = 1;
  // Runs inside the long calls, as the editor's own pumping would.
  std::function<void()> During;
};

TEST(PageCommandRoad, LoginDownloadSaveAndUploadAgainstTheShop) {
  testsupport::TempDir dir;
  TShopProcess shop, foreign;
  ASSERT_TRUE(appfixture::StartAgainstShop(dir.Path(), shop, true));
  ASSERT_TRUE(foreign.Start(dir / "foreign"));
  std::vector<std::string> opened;
  SetShellOpenRecorder([&](const std::string& folder) { opened.push_back(folder); });
  const std::string logFile = appfixture::ProgramLogFile();
  const auto log = [&] { return testsupport::ReadFileBytes(logFile); };

  TStandInEditor editor;
  editor.Out = (dir / "out").string();
  std::filesystem::create_directories(editor.Out);
  auto form = std::make_unique<TForm_Brevano>(nullptr);
  form->SetEditor(&editor);
  // Marks the calls made while the navigation event runs.
  const auto original = form->Web->OnBeforeNavigate2;
  form->Web->OnBeforeNavigate2 = [&](TComponent* s, const std::string& url, const TNavigationInfo& info, bool& cancel) {
    InCallback = true;
    original(s, url, info, cancel);
    InCallback = false;
  };
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return form->StartupDone() && log().find("[App] Web:Navi.Complete:") != std::string::npos; }));
  const auto at = [&](const std::string& url) {
    return PumpUntil([&] { return form->Web->LocationURL() == url && !form->Web->Busy() && !form->CommandBusy(); });
  };
  const auto click = [&](const std::string& id) { form->Web->RunScript("document.getElementById('" + id + "').click()"); };

  // Logged out, a Download is refused and nothing is fetched.
  form->NavigateWebURL(shop.Base + "/home.html?id=&pw=");
  ASSERT_TRUE(at(shop.Base + "/home.html?id=&pw="));
  click("download-album01");
  ASSERT_TRUE(PumpUntil([&] { return log().find("Refused (logged out)") != std::string::npos; }));
  EXPECT_TRUE(editor.Calls.empty());

  // Login: the home page opens; the password reaches no log line.
  form->NavigateWebURL(shop.Base + "/login.html");
  ASSERT_TRUE(at(shop.Base + "/login.html"));
  form->Web->RunScript("document.getElementById('id').value='kim';document.getElementById('pw').value='pa ss';"
                       "document.getElementById('login').click()");
  const std::string home = shop.Base + "/home.html?id=kim&pw=pa%20ss";
  ASSERT_TRUE(at(home)) << form->Web->LocationURL();

  // Download: stored under its safe name, opened after the callback returned.
  click("download-album01");
  ASSERT_TRUE(PumpUntil([&] { return !editor.Opened.empty() && !form->CommandBusy(); }));
  EXPECT_EQ(editor.Opened, PathWSs.Editor + "album01.qfd");
  EXPECT_EQ(testsupport::ReadFileBytes(editor.Opened), HttpFetch(shop.Base + "/designs/album01.qfd").Body);
  EXPECT_EQ(form->ActivePage(), 1);
  ASSERT_GE(editor.Calls.size(), 3u);
  EXPECT_EQ(editor.Calls[0].What, "ResetDocument");
  EXPECT_EQ(editor.Calls[1].What, "TopResize");
  for (const auto& c : editor.Calls) EXPECT_FALSE(c.InCallback) << c.What;

  // FileSave, the save check at Y, N and DENY, then a final name that is taken.
  struct {
    const char* Check;
    const char* Name;
    bool TakeName;
    const char* Word;
  } saves[] = {
      {"Y", "first", false, "edit::order::Y"},
      {"N", "second", false, "edit::order::N"},
      {"DENY", "third", false, "edit::order::N"},
      {"Y", "fourth", true, "edit::order::N"},
  };
  for (const auto& s : saves) {
    ASSERT_EQ(HttpFetch(shop.Base + std::string("/_shop/set?savecheck=") + s.Check).Status, 200);
    editor.NextName = s.Name;
    const std::string taken = editor.Out + "/" + s.Name + "_02.jpg";
    testsupport::TDialogAnswers boxes;
    if (s.TakeName) {
      testsupport::WriteFileBytes(taken, "the customer's own file");
      boxes.Queue(IDOK);
    }
    form->NavigateWebURL(home);
    ASSERT_TRUE(at(home));
    opened.clear();
    const size_t callsBefore = editor.Calls.size();
    click("save");
    const std::string message = shop.Base + "/message.html?id=kim&pw=pa%20ss&msg=" + s.Word;
    ASSERT_TRUE(at(message)) << s.Check << " " << form->Web->LocationURL();
    const bool saved = std::string(s.Word) == "edit::order::Y";
    EXPECT_EQ(std::filesystem::exists(editor.Out + "/" + s.Name + "_01.jpg"), saved) << s.Name;
    EXPECT_EQ(opened, saved ? std::vector<std::string>{editor.Out} : std::vector<std::string>{}) << s.Name;
    // Only a complete save empties the editor.
    bool reset = false;
    for (size_t k = callsBefore; k < editor.Calls.size(); ++k) reset |= editor.Calls[k].What == "ResetDocument";
    EXPECT_EQ(reset, saved) << s.Name;
    if (s.TakeName) {
      EXPECT_EQ(testsupport::ReadFileBytes(taken), "the customer's own file");
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_NE(boxes.Shown()[0].Text.find(taken), std::string::npos) << boxes.Shown()[0].Text;
    }
    for (const auto& e : std::filesystem::directory_iterator(PathWSs.Temp)) ADD_FAILURE() << "left: " << e.path();
  }

  // FileUpload: the editor's result and the six option values.
  for (uint8_t result : {1, 0}) {
    editor.UploadResult = result;
    form->NavigateWebURL(home);
    ASSERT_TRUE(at(home));
    click("upload");
    const std::string message = shop.Base + "/message.html?id=kim&pw=pa%20ss&msg=edit::upload::" +
                                (result ? "Y" : "N") + "&Option=%ED%8F%AC%EB%98%90%EB%B6%81::album01::20::15000::500::A4";
    EXPECT_TRUE(PumpUntil([&] { return form->Web->LocationURL().rfind(message.substr(0, message.find("&Option")), 0) == 0 &&
                                       !form->CommandBusy(); }))
        << form->Web->LocationURL();
    EXPECT_NE(form->Web->LocationURL().find("::album01::20::15000::500::A4"), std::string::npos)
        << form->Web->LocationURL();
  }
  EXPECT_TRUE(editor.Called("UploadDesign " + shop.UploadBase));

  // A foreign site's save link: refused, its save check asked nothing, still logged in.
  const size_t before = editor.Calls.size();
  const std::string foreignHome = foreign.Base + "/home.html?id=x&pw=y";
  form->NavigateWebURL(foreignHome);
  ASSERT_TRUE(at(foreignHome));
  click("save");
  EXPECT_TRUE(PumpUntil([&] {
    return log().find("Refused (origin) " + foreign.Base + "/PCApp/CmdType=FileSave") != std::string::npos;
  }));
  EXPECT_EQ(editor.Calls.size(), before);
  EXPECT_TRUE(IsLoggedIn());
  for (const auto& line : foreign.LogLines()) EXPECT_EQ(line.find("/savecheck/"), std::string::npos) << line;
  EXPECT_EQ(log().find("pa%20ss"), std::string::npos);
  EXPECT_EQ(log().find("pa ss"), std::string::npos);

  form.reset();
  SetShellOpenRecorder({});
  FinalizeDebugLog();
}

// Download, FileSave and FileUpload fired again and again, while one of them
// waits to run and while its work pumps messages: all but the first are
// refused as busy and none runs a second time; afterwards a command is taken again.
TEST(PageCommandRoad, CommandsFiredInABurstRunOnlyOnce) {
  testsupport::TempDir dir;
  TShopProcess shop;
  ASSERT_TRUE(appfixture::StartAgainstShop(dir.Path(), shop));
  SetShellOpenRecorder([](const std::string&) {});
  const std::string logFile = appfixture::ProgramLogFile();
  const auto busyRefusals = [&] {
    const std::string text = testsupport::ReadFileBytes(logFile);
    size_t n = 0;
    for (size_t at = text.find("Refused (busy)"); at != std::string::npos; at = text.find("Refused (busy)", at + 1)) ++n;
    return n;
  };
  TStandInEditor editor;
  editor.Out = (dir / "out").string();
  std::filesystem::create_directories(editor.Out);
  auto form = std::make_unique<TForm_Brevano>(nullptr);
  form->SetEditor(&editor);
  form->Show();
  ASSERT_TRUE(PumpUntil([&] {
    return form->StartupDone() && testsupport::ReadFileBytes(logFile).find("[App] Web:Navi.Complete:") != std::string::npos;
  }));
  form->Web->RunScript("document.getElementById('id').value='kim';document.getElementById('pw').value='pw';"
                       "document.getElementById('login').click()");
  const std::string home = shop.Base + "/home.html?id=kim&pw=pw";
  ASSERT_TRUE(PumpUntil([&] { return form->Web->LocationURL() == home && !form->Web->Busy() && !form->CommandBusy(); }));

  // The home page's own command links.
  std::map<std::string, std::string> links;
  const std::string html = HttpFetch(home).Body;
  static const std::regex link("<a class=\"cmd\" id=\"([^\"]+)\" href=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it) {
    std::string href = (*it)[2];
    for (size_t at; (at = href.find("&amp;")) != std::string::npos;) href.replace(at, 5, "&");
    links[(*it)[1]] = href.rfind("http", 0) == 0 ? href : shop.Base + href;
  }
  const std::vector<std::string> burst = {links["download-album01"], links["save"], links["upload"]};
  for (const std::string& url : burst) ASSERT_NE(url.find("/PCApp/CmdType="), std::string::npos) << url;
  const auto fire = [&](const std::string& url) {
    bool cancel = false;
    form->WebBeforeNavigate2(url, TNavigationInfo{home, false}, cancel);
    return cancel;
  };

  const struct {
    size_t first;
    const char* call;
  } cases[] = {{0, "OpenDesign"}, {1, "SaveAsImages"}, {2, "UploadDesign"}};
  int run = 0;
  for (const auto& c : cases) {
    editor.Calls.clear();
    editor.NextName = "burst" + std::to_string(++run);
    const size_t refusedBefore = busyRefusals();
    editor.During = [&] {
      for (int round = 0; round < 2; ++round)
        for (const std::string& url : burst) {
          EXPECT_TRUE(fire(url)) << url;
          Application.ProcessMessages();
        }
    };
    ASSERT_TRUE(fire(burst[c.first]));
    for (const std::string& url : burst) EXPECT_TRUE(fire(url)) << "before the work ran: " << url;
    ASSERT_TRUE(PumpUntil([&] { return !form->CommandBusy(); }));
    editor.During = nullptr;
    EXPECT_EQ(busyRefusals() - refusedBefore, 3u + 2 * burst.size()) << c.call;
    size_t calls = 0;
    for (const char* name : {"OpenDesign", "SaveAsImages", "UploadDesign"}) {
      size_t n = 0;
      for (const auto& call : editor.Calls) n += call.What.rfind(name, 0) == 0;
      EXPECT_EQ(n, std::string(name) == c.call ? 1u : 0u) << c.call << ": " << name;
      calls += n;
    }
    EXPECT_EQ(calls, 1u) << c.call;
  }
  // Idle again: the next command is taken.
  editor.Calls.clear();
  ASSERT_TRUE(fire(burst[0]));
  ASSERT_TRUE(PumpUntil([&] { return !form->CommandBusy(); }));
  EXPECT_TRUE(editor.Called("OpenDesign"));

  form.reset();
  SetShellOpenRecorder({});
  FinalizeDebugLog();
}

// The program against the shop, logged in as kim on the home page, with the
// stand-in editor; the fixture of the failure tests below.
struct TLoggedInRoad {
  testsupport::TempDir Dir;
  TShopProcess Shop;
  TStandInEditor Editor;
  std::unique_ptr<TForm_Brevano> Form;
  std::string Home;

  bool Start() {
    if (!appfixture::StartAgainstShop(Dir.Path(), Shop, true)) return false;
    SetShellOpenRecorder([](const std::string&) {});
    Editor.Out = (Dir / "out").string();
    std::filesystem::create_directories(Editor.Out);
    Form = std::make_unique<TForm_Brevano>(nullptr);
    Form->SetEditor(&Editor);
    Form->Show();
    const std::string logFile = appfixture::ProgramLogFile();
    if (!PumpUntil([&] {
          return Form->StartupDone() &&
                 testsupport::ReadFileBytes(logFile).find("[App] Web:Navi.Complete:") != std::string::npos;
        }))
      return false;
    Form->Web->RunScript("document.getElementById('id').value='kim';document.getElementById('pw').value='pw';"
                         "document.getElementById('login').click()");
    Home = Shop.Base + "/home.html?id=kim&pw=pw";
    return At(Home);
  }
  ~TLoggedInRoad() {
    ClearFaults();
    Form.reset();
    SetShellOpenRecorder({});
    FinalizeDebugLog();
  }
  bool At(const std::string& url) {
    return PumpUntil([&] { return Form->Web->LocationURL() == url && !Form->Web->Busy() && !Form->CommandBusy(); });
  }
  void Click(const std::string& id) { Form->Web->RunScript("document.getElementById('" + id + "').click()"); }
  // A Download command from the home page, as its links send it.
  void Download(const std::string& design) {
    const std::string url = Shop.Base + "/PCApp/CmdType=Download&Option=Board::" + design +
                            "::1::9000::0::30x40&FileName=" + Shop.Base + "/designs/" + design + ".qfd";
    bool cancel = false;
    Form->WebBeforeNavigate2(url, TNavigationInfo{Home, false}, cancel);
    PumpUntil([&] { return !Form->CommandBusy(); });
  }
  std::string Message(const std::string& word) const { return Shop.Base + "/message.html?id=kim&pw=pw&msg=" + word; }
};

std::vector<std::string> HiddenFiles(const std::string& folder) {
  std::vector<std::string> hidden;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string()[0] == '.') hidden.push_back(e.path().string());
  return hidden;
}

// A Download that fails while a design is open (the shop answers 404, the
// transfer is cut, the data folder is full): a box names the design and the
// reason; the editor keeps its design and the server record stays that
// design's, so a later FileSave saves it under its own name.
TEST(PageCommandRoad, FailedDownloadKeepsTheOpenDesignAndItsRecord) {
  TLoggedInRoad road;
  ASSERT_TRUE(road.Start());
  road.Click("download-album01");
  ASSERT_TRUE(PumpUntil([&] { return !road.Editor.Opened.empty() && !road.Form->CommandBusy(); }));
  const TServer_QFD album = Server_Info.QFD;
  ASSERT_EQ(album.DesignName, "album01");

  const struct {
    const char* Design;
    std::vector<TFaultRule> Faults;
    const char* Reason;
  } cases[] = {
      {"missing01", {}, "쇼핑몰 서버 응답: HTTP 404"},  // the shop has no such file
      {"calendar01", {{foDownload, fkCutShort, "/designs/calendar01.qfd"}}, "내려받는 중에 연결이 끊겼습니다."},
      {"board01", {{foWrite, fkNoSpace, PathWSs.Editor}}, "저장 공간이 부족합니다."},
  };
  for (const auto& c : cases) {
    const size_t calls = road.Editor.Calls.size();
    SetFaults(c.Faults);
    testsupport::TDialogAnswers boxes;
    boxes.Queue(IDOK);
    road.Download(c.Design);
    ClearFaults();
    ASSERT_EQ(boxes.Shown().size(), 1u) << c.Design;
    const std::string& text = boxes.Shown()[0].Text;
    EXPECT_EQ(text, std::string("디자인을 내려받지 못했습니다.\n") + c.Design + "\n" + c.Reason);
    EXPECT_EQ(road.Editor.Calls.size(), calls) << c.Design << ": the editor was touched";
    EXPECT_EQ(road.Editor.Opened, PathWSs.Editor + "album01.qfd");
    EXPECT_EQ(Server_Info.QFD.DesignName, "album01") << c.Design;
    EXPECT_EQ(Server_Info.QFD.Option, album.Option) << c.Design;
    EXPECT_EQ(Server_Info.QFD.FileName, album.FileName) << c.Design;
    EXPECT_EQ(Server_Info.QFD.BasePrice, album.BasePrice) << c.Design;
    EXPECT_FALSE(std::filesystem::exists(PathWSs.Editor + c.Design + ".qfd")) << c.Design;
    EXPECT_TRUE(HiddenFiles(PathWSs.Editor).empty()) << c.Design;
  }

  // The save that follows is the open design's, under its own name.
  ASSERT_EQ(HttpFetch(road.Shop.Base + "/_shop/set?savecheck=Y").Status, 200);
  road.Form->NavigateWebURL(road.Home);
  ASSERT_TRUE(road.At(road.Home));
  road.Click("save");
  ASSERT_TRUE(road.At(road.Message("edit::order::Y"))) << road.Form->Web->LocationURL();
  EXPECT_EQ(road.Editor.SavedUnder, "album01");
}

// Page images on a full data folder: the run's failure is told with the file
// and the reason, the shop hears edit::order::N, nothing is left behind and
// the design stays; the customer's own cancel stays silent and reports nothing.
TEST(PageCommandRoad, FileSaveOnAFullDataFolderIsToldAndAnsweredN) {
  TLoggedInRoad road;
  ASSERT_TRUE(road.Start());
  road.Click("download-album01");
  ASSERT_TRUE(PumpUntil([&] { return !road.Editor.Opened.empty() && !road.Form->CommandBusy(); }));
  ASSERT_EQ(HttpFetch(road.Shop.Base + "/_shop/set?savecheck=Y").Status, 200);
  road.Editor.RealRender = true;

  const struct {
    const char* Name;
    TFaultRule Fault;
    std::string File;  // named in the box
    const char* Reason;
  } cases[] = {
      {"pages", {foWrite, fkNoSpace, PathWSs.Temp}, PathWSs.Temp + "000.bin", "저장 공간이 부족합니다."},
      {"design", {foWrite, fkReadOnly, PathWSs.Order}, PathWSs.Order + "design.qfd", "읽기 전용 폴더입니다."},
  };
  for (const auto& c : cases) {
    road.Editor.NextName = c.Name;
    const size_t calls = road.Editor.Calls.size();
    road.Form->NavigateWebURL(road.Home);
    ASSERT_TRUE(road.At(road.Home));
    SetFaults({c.Fault});
    testsupport::TDialogAnswers boxes;
    boxes.Queue(IDOK);
    road.Click("save");
    ASSERT_TRUE(road.At(road.Message("edit::order::N"))) << c.Name << " " << road.Form->Web->LocationURL();
    ClearFaults();
    ASSERT_EQ(boxes.Shown().size(), 1u) << c.Name;
    EXPECT_EQ(boxes.Shown()[0].Text, "이미지 파일을 저장하지 못했습니다.\n" + c.File + "\n" + c.Reason);
    for (size_t k = calls; k < road.Editor.Calls.size(); ++k)
      EXPECT_NE(road.Editor.Calls[k].What, "ResetDocument") << c.Name;
    // The editor stays in front with its design; the shop hears behind it.
    EXPECT_EQ(road.Form->ActivePage(), 1) << c.Name;
    EXPECT_TRUE(std::filesystem::is_empty(road.Editor.Out)) << c.Name;
    for (const auto& e : std::filesystem::directory_iterator(PathWSs.Temp)) ADD_FAILURE() << "left: " << e.path();
    EXPECT_TRUE(HiddenFiles(PathWSs.Order).empty()) << c.Name;
  }

  // A cancelled dialog: no box, no answer to the shop.
  road.Editor.Cancel = true;
  road.Editor.Calls.clear();
  road.Form->NavigateWebURL(road.Home);
  ASSERT_TRUE(road.At(road.Home));
  testsupport::TDialogAnswers boxes;
  road.Click("save");
  ASSERT_TRUE(PumpUntil([&] { return road.Editor.Called("SaveAsImages") && !road.Form->CommandBusy(); }));
  Application.ProcessMessages();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(road.Form->Web->LocationURL(), road.Home);
}

}  // namespace
