// The updater against the shop's offered build: it installs a newer build
// whose signed statement verifies with the update key and names that build,
// and refuses every other offer, leaving the program as it was.
#include "app/shop/updater.h"
#include "tests/server/shop_process.h"
#include "tests/support/test_support.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace shoptest;

namespace {

// Runs the real updater program and returns its exit code. A start failure or a run over 30
// seconds gives -1 and leaves output unchanged, so it cannot be mistaken for the 0 of an install
// or the 1 of a refusal.
int RunUpdaterProcess(const QStringList& args, std::string& output) {
  QProcess updater;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // A key in the tester's own environment must not reach the updater, or the case without a key
  // would not test what it says.
  env.remove("BREVANO_UPDATE_KEY");
  updater.setProcessEnvironment(env);
  updater.setProcessChannelMode(QProcess::MergedChannels);
  updater.start(QString::fromStdString(std::string(BREVANO_BINARY_DIR) + "/app/brevano-update"), args);
  if (!updater.waitForFinished(30000)) return -1;
  output = updater.readAll().toStdString();
  return updater.exitCode();
}

// Each test gets its own shop process offering build 5000 and a program file with known old
// contents. Dir is declared before Shop, so the shop object is destroyed before its folder.
class UpdaterTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Shop.Start(Dir / "shop", {"--build", "5000"}));
    // Read after the shop has started, from the shop's own folder. Line ends are stripped because
    // the key is passed on as a command line argument.
    Key = testsupport::ReadFileBytes(Dir / "shop/tool_key.pub");
    while (!Key.empty() && (Key.back() == '\n' || Key.back() == '\r')) Key.pop_back();
    ASSERT_EQ(Key.size(), 64u);
    Program = Dir / "brevano";
    testsupport::WriteFileBytes(Program, "old build");
  }
  testsupport::TempDir Dir;
  TShopProcess Shop;
  std::string Key;
  std::filesystem::path Program;
};

TEST_F(UpdaterTest, InstallsASignedBuild) {
  std::string output;
  const QString url = QString::fromStdString(Shop.Base + "/ver/Brevano_b5000.exe");
  ASSERT_EQ(RunUpdaterProcess({QString::fromStdString(Program.string()), "Brevano", url, "--key",
                               QString::fromStdString(Key), "--running-build", "4901", "--no-restart"},
                              output),
            0)
      << output;
  const std::string installed = testsupport::ReadFileBytes(Program);
  // The installed file must equal the served file byte for byte, be executable by its owner and
  // leave no working file beside it.
  EXPECT_EQ(installed, HttpFetch(Shop.Base + "/ver/Brevano_b5000.exe").Body);
  EXPECT_NE(installed.find("Brevano build 5000"), std::string::npos);
  EXPECT_TRUE((std::filesystem::status(Program).permissions() & std::filesystem::perms::owner_exec) !=
              std::filesystem::perms::none);
  EXPECT_FALSE(std::filesystem::exists(Dir / "brevano.update"));
}

TEST_F(UpdaterTest, RefusesOffersThatDoNotVerify) {
  // It has the same length as the real key, so it is refused for its value and not for its size.
  const std::string otherKey(64, 'a');
  // Each row breaks one condition of an otherwise good offer: 5000 is not newer than a running
  // 5000, and the shop has no build 6000.
  struct {
    const char* Name;
    std::string Url;
    std::string Key;
    const char* Running;
  } cases[] = {
      {"another key", Shop.Base + "/ver/Brevano_b5000.exe", otherKey, "4901"},
      {"no key configured", Shop.Base + "/ver/Brevano_b5000.exe", "", "4901"},
      {"not newer than the running build", Shop.Base + "/ver/Brevano_b5000.exe", Key, "5000"},
      {"no build", Shop.Base + "/ver/Brevano_b6000.exe", Key, "4901"},
  };
  for (const auto& c : cases) {
    std::string output;
    QStringList args{QString::fromStdString(Program.string()), "Brevano", QString::fromStdString(c.Url),
                     "--running-build", c.Running, "--no-restart"};
    // With no key the option is left out entirely rather than passed with an empty value.
    if (!c.Key.empty()) args += {"--key", QString::fromStdString(c.Key)};
    EXPECT_EQ(RunUpdaterProcess(args, output), 1) << c.Name << ": " << output;
    EXPECT_EQ(testsupport::ReadFileBytes(Program), "old build") << c.Name;
  }

  // Statements the shop signed for something else: the tool archive, an
  // older build replayed under a newer name, a changed file.
  const std::string build = HttpFetch(Shop.Base + "/ver/Brevano_b5000.exe").Body;
  const std::string statement = HttpFetch(Shop.Base + "/ver/Brevano_b5000.exe.sig").Body;
  const std::string tool = HttpFetch(Shop.Base + "/tools/rmbg.7z").Body;
  const std::string toolStatement = HttpFetch(Shop.Base + "/tools/rmbg.7z.sig").Body;
  std::string forged = statement;
  // The text now names build 6000 and so agrees with the offered number, but the signature was
  // made over 5000.
  forged.replace(forged.find("5000"), 4, "6000");
  // The first row is accepted, which proves that build, statement and key fit together; the
  // refusals after it therefore come from the one thing each row changes.
  struct {
    const char* Name;
    std::string Data, Statement;
    int32_t Offered, Running;
    bool Accepted;
  } offers[] = {
      {"the signed newer build", build, statement, 5000, 4901, true},
      {"the tool archive's statement", tool, toolStatement, 5000, 4901, false},
      {"an older build offered as newer", build, statement, 6000, 4901, false},
      {"a replay of the running build", build, statement, 5000, 5000, false},
      {"a changed number in the statement", build, forged, 6000, 4901, false},
      {"a changed file", build + " ", statement, 5000, 4901, false},
      {"no statement line", build, statement.substr(statement.find('\n') + 1), 5000, 4901, false},
  };
  for (const auto& o : offers) {
    std::string error;
    EXPECT_EQ(VerifyProgramBuild(o.Data, o.Statement, o.Offered, o.Running, Key, error), o.Accepted)
        << o.Name << ": " << error;
  }
  std::string error;
  // The tool's statement is valid for its own kind, so its refusal as a program build above is due
  // to the kind and not to a bad signature. The build's statement is likewise refused as a tool.
  EXPECT_TRUE(VerifyDownload(tool, toolStatement, kRemoverKind, -1, Key, error)) << error;
  EXPECT_FALSE(VerifyDownload(build, statement, kRemoverKind, -1, Key, error));
}

}  // namespace
