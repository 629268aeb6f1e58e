// The tool's picture writers on a disk that fails (the fault switch of the
// environment): each exits non-zero, says why, and leaves the old OUT byte
// for byte with no temporary beside it; without the fault it replaces OUT.
#include "tests/support/test_support.h"
#include "tests/tools/tool_fixture.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

using toolfixture::Q;
using toolfixture::ToolPath;
namespace fs = std::filesystem;

struct TRun {
  int Exit = -1;
  std::string Err;
};

TRun RunTool(const QStringList& args, const std::string& faults) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (faults.empty()) env.remove("BREVANO_FAULTS");
  else env.insert("BREVANO_FAULTS", QString::fromStdString(faults));
  p.setProcessEnvironment(env);
  p.start(ToolPath(), args);
  p.waitForFinished(120000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError().toStdString()};
}

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ToolWrites, FailedWriteKeepsTheOldFileAndSaysWhy) {
  testsupport::TempDir dir;
  const fs::path in = dir / "in.png", qfd = dir / "design.qfd", out = dir / "out";
  fs::create_directories(out);
  QImage picture(40, 30, QImage::Format_ARGB32);
  picture.fill(qRgba(200, 40, 30, 255));
  ASSERT_TRUE(picture.save(Q(in)));
  ASSERT_EQ(RunTool({"qfd", "make-sample", Q(qfd), "--pages", "2"}, "").Exit, 0);
  ASSERT_TRUE(fs::is_regular_file(qfd));
  fs::create_directories(dir / "thumbs-in");
  fs::copy_file(in, dir / "thumbs-in" / "a.png");

  const std::string target = (out / "old.png").string();
  const struct {
    const char* Name;
    QStringList Args;
    std::string Target;  // the file the command writes
  } cases[] = {
      {"decode", {"decode", Q(in), Q(target)}, target},
      {"resample", {"resample", Q(in), Q(target), "20", "15", "0"}, target},
      {"turn", {"turn", Q(in), Q(target), "1"}, target},
      {"effect", {"effect", Q(in), Q(target), "grayscale"}, target},
      {"qfd render", {"qfd", "render", Q(qfd), Q(target), "--page", "0", "--dpi", "20"}, target},
      {"qfd thumb", {"qfd", "thumb", Q(qfd), Q(target)}, target},
      {"qfd view", {"qfd", "view", Q(qfd), Q(target), "--size", "200x150"}, target},
      {"thumbs", {"thumbs", Q(dir / "thumbs-in"), Q(out)}, (out / "a.png.png").string()},
  };
  const std::string old = "the old file, whole";
  const struct {
    const char* Fault;
    const char* Reason;  // strerror's text
  } faults[] = {{"nospace", "No space left on device"}, {"eio", "Input/output error"}, {"rofs", "Read-only file system"}};
  for (const auto& c : cases) {
    for (const auto& f : faults) {
      testsupport::WriteFileBytes(c.Target, old);
      const auto names = FolderNames(out);
      const TRun run = RunTool(c.Args, std::string("write:") + f.Fault + ":" + c.Target);
      EXPECT_NE(run.Exit, 0) << c.Name << " " << f.Fault;
      EXPECT_NE(run.Err.find(f.Reason), std::string::npos) << c.Name << ": " << run.Err;
      EXPECT_EQ(testsupport::ReadFileBytes(c.Target), old) << c.Name << " " << f.Fault;
      EXPECT_EQ(FolderNames(out), names) << c.Name << " " << f.Fault << ": a temporary was left";
    }
    // Without the fault the old file is replaced by a picture.
    ASSERT_EQ(RunTool(c.Args, "").Exit, 0) << c.Name;
    EXPECT_EQ(testsupport::ReadFileBytes(c.Target).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << c.Name;
    fs::remove(c.Target);
  }
}

// The design writer of the tool (roundtrip) takes the same path.
TEST(ToolWrites, FailedDesignWriteKeepsTheOldDesign) {
  testsupport::TempDir dir;
  const fs::path qfd = dir / "design.qfd", copy = dir / "copy.qfd";
  ASSERT_EQ(RunTool({"qfd", "make-sample", Q(qfd)}, "").Exit, 0);
  testsupport::WriteFileBytes(copy.string(), "old design");
  const TRun run = RunTool({"qfd", "roundtrip", Q(qfd), Q(copy)}, "write:nospace:copy.qfd");
  EXPECT_NE(run.Exit, 0);
  EXPECT_NE(run.Err.find("No space left on device"), std::string::npos) << run.Err;
  EXPECT_EQ(testsupport::ReadFileBytes(copy.string()), "old design");
  EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"copy.qfd", "design.qfd"}));
}

// The built-in faces on a full folder (the first start of the editor): every
// face that could not be written is counted, none is left cut.
TEST(ToolWrites, FontsOnAFullFolderAreReportedAndLeaveNothingCut) {
  testsupport::TempDir dir;
  const fs::path fonts = dir / "Font";
  const TRun sound = RunTool({"fonts", Q(dir / "sound")}, "");
  ASSERT_EQ(sound.Exit, 0) << sound.Err;
  size_t packed = 0;
  for (const auto& e : fs::directory_iterator(dir / "sound")) packed += e.path().extension() == ".7z";
  if (packed == 0) GTEST_SKIP() << "no built-in fonts in this build";
  const TRun run = RunTool({"fonts", Q(fonts)}, "write:nospace:" + fonts.string());
  EXPECT_EQ(run.Exit, 1);
  EXPECT_NE(run.Err.find("error: " + std::to_string(packed) + " font files not written"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("No space left on device"), std::string::npos) << run.Err;
  EXPECT_TRUE(FolderNames(fonts).empty());
}

}  // namespace
