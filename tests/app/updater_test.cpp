// The updater against the shop's offered build: it installs a build whose
// signature verifies with the update key, and refuses one that does not
// (wrong key, no signature), leaving the program as it was.
#include "app/updater.h"
#include "tests/server/shop_process.h"
#include "tests/support/test_support.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace shoptest;

namespace {

int RunUpdaterProcess(const QStringList& args, std::string& output) {
  QProcess updater;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("BREVANO_UPDATE_KEY");
  updater.setProcessEnvironment(env);
  updater.setProcessChannelMode(QProcess::MergedChannels);
  updater.start(QString::fromStdString(std::string(BREVANO_BINARY_DIR) + "/app/brevano-update"), args);
  if (!updater.waitForFinished(30000)) return -1;
  output = updater.readAll().toStdString();
  return updater.exitCode();
}

class UpdaterTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Shop.Start(Dir / "shop", {"--build", "5000"}));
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
                               QString::fromStdString(Key), "--no-restart"},
                              output),
            0)
      << output;
  const std::string installed = testsupport::ReadFileBytes(Program);
  EXPECT_EQ(installed, HttpFetch(Shop.Base + "/ver/Brevano_b5000.exe").Body);
  EXPECT_NE(installed.find("Brevano build 5000"), std::string::npos);
  EXPECT_TRUE((std::filesystem::status(Program).permissions() & std::filesystem::perms::owner_exec) !=
              std::filesystem::perms::none);
  EXPECT_FALSE(std::filesystem::exists(Dir / "brevano.update"));
}

TEST_F(UpdaterTest, RefusesBuildsThatDoNotVerify) {
  const std::string otherKey(64, 'a');
  struct {
    const char* Name;
    std::string Url;
    std::string Key;
  } cases[] = {
      {"another key", Shop.Base + "/ver/Brevano_b5000.exe", otherKey},
      {"no key configured", Shop.Base + "/ver/Brevano_b5000.exe", ""},
      {"no signature", Shop.Base + "/tools/rmbg.7z.sig", Key},
      {"no build", Shop.Base + "/ver/Brevano_b6000.exe", Key},
  };
  for (const auto& c : cases) {
    std::string output;
    QStringList args{QString::fromStdString(Program.string()), "Brevano", QString::fromStdString(c.Url), "--no-restart"};
    if (!c.Key.empty()) args += {"--key", QString::fromStdString(c.Key)};
    EXPECT_EQ(RunUpdaterProcess(args, output), 1) << c.Name << ": " << output;
    EXPECT_EQ(testsupport::ReadFileBytes(Program), "old build") << c.Name;
  }
  // A tampered build fails the check in process too.
  const std::string build = HttpFetch(Shop.Base + "/ver/Brevano_b5000.exe").Body;
  const std::string signature = HttpFetch(Shop.Base + "/ver/Brevano_b5000.exe.sig").Body;
  EXPECT_TRUE(VerifyUpdateSignature(build, signature, Key));
  EXPECT_FALSE(VerifyUpdateSignature(build + " ", signature, Key));
  EXPECT_FALSE(VerifyUpdateSignature(build, signature.substr(1), Key));
}

}  // namespace
