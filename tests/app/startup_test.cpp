// The program against the bundled shop: started as its own process with its
// own HOME (offscreen, QtWebEngine without sandbox), it reads the
// configuration and shows the login page; an offered build it cannot verify
// leaves it running.
#include "tests/server/shop_process.h"
#include "tests/support/test_support.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <algorithm>

using namespace shoptest;

namespace {

struct TRun {
  int ExitCode = -1;
  bool Finished = false;
  std::string Output;
};

TRun RunProgram(const std::filesystem::path& home, const QStringList& args, int timeoutMs) {
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString(home.string()));
  env.remove("XDG_DATA_HOME");
  env.remove("XDG_CONFIG_HOME");
  env.remove("BREVANO_CONFIG_URL");
  env.remove("BREVANO_UPDATE_KEY");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
  env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.start(QString::fromStdString(std::string(BREVANO_BINARY_DIR) + "/app/brevano"), args);
  TRun run;
  run.Finished = program.waitForFinished(timeoutMs);
  if (!run.Finished) {
    program.kill();
    program.waitForFinished(3000);
  }
  run.ExitCode = program.exitCode();
  run.Output = program.readAll().toStdString();
  return run;
}

// The log's lines without their time stamps.
std::vector<std::string> LogEntries(const std::filesystem::path& home) {
  std::vector<std::string> entries;
  const std::string text =
      testsupport::ReadFileBytes(home / ".local/share/Quillfen/Provider/Brevano/log.txt");
  for (const std::string& line : testsupport::SplitLines(text)) {
    const size_t at = line.find('[');
    if (at != std::string::npos) entries.push_back(line.substr(at));
  }
  return entries;
}

TEST(Startup, ReadsTheConfigurationAndShowsTheLoginPage) {
  testsupport::TempDir dir;
  TShopProcess shop;
  ASSERT_TRUE(shop.Start(dir / "shop"));
  const auto home = dir / "home";
  std::filesystem::create_directories(home / "Desktop");
  // What a killed run left in the working folders goes at the start; the
  // user's own files stay.
  const auto editor = home / ".local/share/Quillfen/Provider/Brevano/Editor";
  const struct {
    const char* name;
    bool stays;
  } files[] = {
      {"Temp/000.bin", false},           {"Temp/012.bin", false},
      {"Temp/.003.bin.saving-a1B2c3", false}, {"Order/.album01_x.qfd.saving-Zz09aa", false},
      {".album01.qfd.saving-000000", false},  {"Order/album01_x.qfd", true},
      {"Order/.album01_x.qfd.XXXXXX", true},  {"Temp/12.bin", true},
      {"Temp/001.binx", true},
  };
  for (const auto& f : files) {
    std::filesystem::create_directories((editor / f.name).parent_path());
    testsupport::WriteFileBytes(editor / f.name, "left");
  }
  const TRun run = RunProgram(home, {"--server", QString::fromStdString(shop.Base), "--quit-after-login-page"}, 90000);
  ASSERT_TRUE(run.Finished) << run.Output;
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  for (const auto& f : files) EXPECT_EQ(std::filesystem::exists(editor / f.name), f.stays) << f.name;

  const std::vector<std::string> expected = {
      "[App] App Start", "[App] App Config", "[App] App Config Retry #1", "[App] App Check Version",
      "[App] App Put Icon", "[App] Web:Navi.Go:" + shop.Base + "/login.html"};
  const auto entries = LogEntries(home);
  size_t next = 0;
  for (const auto& entry : entries)
    if (next < expected.size() && entry == expected[next]) ++next;
  std::string seen;
  for (const auto& entry : entries) seen += entry + "\n";
  EXPECT_EQ(next, expected.size()) << "log lines out of order or missing; found up to: "
                                   << (next < expected.size() ? expected[next] : "") << "\nlog:\n" << seen;
  // The login page can complete while its navigation still pumps messages,
  // before its "Navi.Go" line is written.
  EXPECT_NE(std::find(entries.begin(), entries.end(), "[App] Web:Navi.Complete:"), entries.end()) << seen;
  // The editor, made once the page has loaded, is there before the program quits.
  EXPECT_NE(std::find(entries.begin(), entries.end(), "[App] Editor Started"), entries.end()) << seen;
  EXPECT_TRUE(std::filesystem::exists(home / "Desktop/Brevano.desktop"));

  bool config = false, login = false;
  for (const auto& line : shop.LogLines()) {
    config |= line.find("\"path\":\"/quillsys/_brevanoeditor/config/\"") != std::string::npos;
    login |= line.find("\"path\":\"/login.html\"") != std::string::npos;
  }
  EXPECT_TRUE(config);
  EXPECT_TRUE(login);
}

TEST(Startup, AnOfferThatCannotBeVerifiedLeavesTheProgramRunning) {
  testsupport::TempDir dir;
  TShopProcess shop;
  ASSERT_TRUE(shop.Start(dir / "shop", {"--build", "9000"}));
  const std::string program = std::string(BREVANO_BINARY_DIR) + "/app/brevano";
  const std::string before = testsupport::ReadFileBytes(program);
  const auto home = dir / "home";
  const TRun run = RunProgram(home, {"--server", QString::fromStdString(shop.Base), "--quit-after-login-page"}, 90000);
  ASSERT_TRUE(run.Finished) << run.Output;
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  // The updater fetched the build and its statement, found no key to verify
  // them with, and left the program alone; start-up went on to the login page.
  bool refused = false, loginShown = false;
  for (const auto& e : LogEntries(home)) {
    refused |= e.rfind("[App] App Update: build 9000 not installed, going on with build", 0) == 0;
    loginShown |= e.rfind("[App] Web:Navi.Go:", 0) == 0;
  }
  EXPECT_TRUE(refused);
  EXPECT_TRUE(loginShown);
  bool fetched = false;
  for (const auto& line : shop.LogLines()) fetched |= line.find("/ver/Brevano_b9000.exe.sig") != std::string::npos;
  EXPECT_TRUE(fetched);
  EXPECT_TRUE(testsupport::ReadFileBytes(program) == before);
  EXPECT_FALSE(std::filesystem::exists(program + ".update"));
}

}  // namespace
