// brevano-tool sounds and skins rebuild the committed sound and cursor
// resources byte for byte, and sound plays (or stays silent) cleanly.
#include "tests/support/test_support.h"
#include "tests/tools/tool_fixture.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using toolfixture::Q;
using toolfixture::ToolPath;

// Runs brevano-tool as a child process with a 60-second wait and checks its exit code, its output
// and the files it writes. The generators write into a temporary folder, which is then compared
// with the resource folders under BREVANO_SOURCE_DIR. The sound command may print either of two
// lines, so the test also passes on a machine with no sound device.
int RunTool(const QStringList& args, std::string* out = nullptr) {
  QProcess p;
  p.start(ToolPath(), args);
  p.waitForFinished(60000);
  if (out) *out = p.readAllStandardOutput().toStdString();
  return p.exitCode();
}

// Walks the committed folder, so an extra file in made goes unnoticed. The count catches a
// committed folder that is empty or has gained or lost a file.
void ExpectSameFiles(const std::filesystem::path& made, const std::filesystem::path& committed, size_t count) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(committed)) {
    ++n;
    const auto other = made / e.path().filename();
    ASSERT_TRUE(std::filesystem::exists(other)) << other;
    EXPECT_EQ(testsupport::ReadFileBytes(e.path()), testsupport::ReadFileBytes(other)) << e.path().filename();
  }
  EXPECT_EQ(n, count);
}

}  // namespace

TEST(CueAssets, GeneratorsRebuildTheCommittedResources) {
  testsupport::TempDir dir;
  const std::filesystem::path src(BREVANO_SOURCE_DIR);
  ASSERT_EQ(RunTool({"sounds", Q(dir.Path() / "snd")}), 0);
  ExpectSameFiles(dir.Path() / "snd", src / "resources/sounds/SOUND", 7);
  ASSERT_EQ(RunTool({"skins", "cursors", Q(dir.Path() / "cur")}), 0);
  ExpectSameFiles(dir.Path() / "cur", src / "resources/cursors/CURSOR", 53);

  std::string out;
  EXPECT_EQ(RunTool({"sound", "3"}, &out), 0);
  EXPECT_TRUE(out == "SND_u8_22K_LOCK\n" || out == "no sound device\n") << out;
  EXPECT_EQ(RunTool({"sound", "x"}), 2);
}
