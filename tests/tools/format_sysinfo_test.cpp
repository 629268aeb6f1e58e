// brevano-tool format and sysinfo, run as separate processes.
#include "tests/support/test_support.h"
#include "tests/tools/tool_fixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

using toolfixture::ToolPath;

// Starts the tool with HOME in a temporary folder and both XDG folders unset, so the paths it
// prints can be foretold and its instances are counted apart from those of a real user. StartTool
// returns at once and the caller owns the process; RunTool builds on it, waits for the end and
// returns the output. The instance test keeps several processes alive side by side and reads their
// output through WaitForInstances while they run.
QProcess* StartTool(const QStringList& args, const std::filesystem::path& home) {
  auto* p = new QProcess;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString(home.string()));
  env.remove("XDG_DATA_HOME");
  env.remove("XDG_CONFIG_HOME");
  p->setProcessEnvironment(env);
  p->start(ToolPath(), args);
  return p;
}

std::string RunTool(const QStringList& args, const std::filesystem::path& home, int* exitCode = nullptr) {
  std::unique_ptr<QProcess> p(StartTool(args, home));
  p->waitForFinished(60000);
  if (exitCode) *exitCode = p->exitCode();
  return p->readAllStandardOutput().toStdString();
}

// Reads lines until "instances: N" appears; returns N (-1 on timeout).
int WaitForInstances(QProcess& p) {
  std::string out;
  // 300 rounds of up to 100 ms, so about 30 seconds at most.
  for (int i = 0; i < 300; ++i) {
    p.waitForReadyRead(100);
    out += p.readAllStandardOutput().toStdString();
    size_t at = out.find("instances: ");
    // Output arrives in pieces, so the number counts as complete when its line end is there;
    // otherwise the start of "12" could be read as 1. The 11 below is the length of "instances: ".
    if (at != std::string::npos && out.find('\n', at) != std::string::npos)
      return std::stoi(out.substr(at + 11));
  }
  return -1;
}

}  // namespace

TEST(ToolFormat, PrintsTheKindByContentWithoutExtension) {
  testsupport::TempDir dir;
  // Headers that contain zero bytes and must keep them are built with an explicit length, since a
  // string made from a plain literal ends at the first zero.
  struct {
    const char* name;
    std::string bytes;
    const char* expected;
  } cases[] = {
      {"a", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), "fmtJpg"},
      {"b", "\x89PNG\r\n\x1A\n", "fmtPNG"},
      {"c", std::string("RIFF\x0C\0\0\0WEBPVP8 ", 16) + std::string(4, '\0'), "fmtWebP"},
      {"d", "GIF89a", "fmtGIF"},
      {"e", "BM\x36\0\0\0", "fmtBmp"},
      {"f", std::string("II*\0", 4), "fmtTif"},
      {"g", std::string("\0\0\0\x18" "ftypheic", 12), "fmtHeif"},
      {"h", "QFDa", "fmtQFD"},
      {"i.jpeg", "not really", "fmtJpg"},  // a known extension decides
  };
  for (const auto& c : cases) {
    testsupport::WriteFileBytes(dir / c.name, c.bytes);
    EXPECT_EQ(RunTool({"format", QString::fromStdString((dir / c.name).string())}, dir.Path()),
              std::string(c.expected) + "\n")
        << c.name;
  }
  // A missing file has neither content nor a known extension to go by, and the tool must report
  // that in its exit code.
  int code = 0;
  RunTool({"format", QString::fromStdString((dir / "missing").string())}, dir.Path(), &code);
  EXPECT_NE(code, 0);
}

TEST(ToolSysinfo, CountsLiveInstances) {
  testsupport::TempDir home;
  std::string once = RunTool({"sysinfo"}, home.Path());
  EXPECT_NE(once.find("data: " + (home / ".local/share/Quillfen/").string() + "\n"), std::string::npos)
      << once;
  EXPECT_NE(once.find("common: " + (home / ".local/share/Quillfen/Common/").string() + "\n"),
            std::string::npos);
  EXPECT_NE(once.find("version: Ver "), std::string::npos);
  EXPECT_NE(once.find("instances: 1\n"), std::string::npos);

  // --hold keeps the process running after it has printed its count, so that the next one finds it
  // alive.
  std::unique_ptr<QProcess> first(StartTool({"sysinfo", "--hold", "30"}, home.Path()));
  EXPECT_EQ(WaitForInstances(*first), 1);
  std::unique_ptr<QProcess> second(StartTool({"sysinfo", "--hold", "30"}, home.Path()));
  EXPECT_EQ(WaitForInstances(*second), 2);
  second->kill();  // SIGKILL: no clean leave
  // Waits until the killed process is really gone before the third starts; otherwise it could
  // still be counted.
  second->waitForFinished(10000);
  std::unique_ptr<QProcess> third(StartTool({"sysinfo", "--hold", "30"}, home.Path()));
  EXPECT_EQ(WaitForInstances(*third), 2);  // not 3
  // Ends the two holders now, without waiting for their 30 seconds to run out.
  for (auto* p : {first.get(), third.get()}) {
    p->kill();
    p->waitForFinished(10000);
  }
}

// The packed Korean faces are compiled into the tool: a fresh font folder
// gets every archive unpacked and lists the faces before the standard ones.
TEST(ToolFonts, EmbeddedFacesInstallIntoAFreshFolder) {
  testsupport::TempDir home;
  int code = -1;
  const std::string out = RunTool({"fonts", QString::fromStdString((home / "Font").string())}, home.Path(), &code);
  EXPECT_EQ(code, 0);
  // rfind with position 0 can match just at the start, so this tests that the output begins with
  // the name.
  EXPECT_EQ(out.rfind("\xeb\x82\x98\xeb\x88\x94\xea\xb3\xa0\xeb\x94\x95\n", 0), 0u) << out;  // 나눔고딕 first
  EXPECT_NE(out.find("\xeb\x82\x98\xeb\x88\x94\xea\xb3\xa0\xeb\x94\x95\xec\xbd\x94\xeb\x94\xa9\n"), std::string::npos);
  // If the bold face is missing, find gives npos, the largest value, and the comparison fails.
  EXPECT_LT(out.find("\xeb\x82\x98\xeb\x88\x94\xeb\xaa\x85\xec\xa1\xb0 Bold"), out.find("Arial"));
  EXPECT_TRUE(std::filesystem::is_regular_file(home / "Font" / "NanumSquareRoundB.ttf"));
}
