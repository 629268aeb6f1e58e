// The shop's background remover as the program runs it: SIZE IN OUT, its
// stages in rmbg.log beside itself, a PNG with alpha, and on every failure
// "error" in the log, a failing exit and no output.
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_reader.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The remover copied into a folder of its own, as an installed tool is.
struct ToolFolder {
  testsupport::TempDir dir;
  fs::path tool = dir / "rmbg";
  ToolFolder() { fs::copy_file(std::string(BREVANO_BINARY_DIR) + "/tools/brevano-rmbg", tool); }
  int Run(const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(dir.Path().string()));
    p.start(QString::fromStdString(tool.string()), args);
    if (!p.waitForFinished(30000)) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  std::string Log() const { return testsupport::ReadFileBytes(dir / "rmbg.log"); }
};

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

TEST(RmbgTool, WritesItsStagesAndACutOutWithAlpha) {
  ToolFolder t;
  TBitmap32 photo = testsupport::Flat(120, 90, testsupport::Px(200, 210, 220, 255));
  for (int y = 30; y < 60; ++y)
    for (int x = 45; x < 75; ++x) photo.Pixel(x, y) = testsupport::Px(30, 40, 180, 255);
  ASSERT_TRUE(SaveJpegFile(&photo, (t.dir / "in.jpg").string(), 95));
  ASSERT_EQ(t.Run({"512", Q(t.dir / "in.jpg"), Q(t.dir / "out.png")}), 0) << t.Log();
  EXPECT_EQ(t.Log(), "start\nmodel\nload\nsave\nstop\n");
  TBitmap32 cut;
  ASSERT_TRUE(LoadImageFile((t.dir / "out.png").string(), cut, 0));
  ASSERT_EQ(cut.Width(), 120);
  ASSERT_EQ(cut.Height(), 90);
  EXPECT_EQ(cut.Pixel(2, 2) >> 24, 0u) << "background";
  EXPECT_EQ(cut.Pixel(60, 45) >> 24, 255u) << "subject";
}

TEST(RmbgTool, FailuresSayErrorAndLeaveNoOutput) {
  struct {
    const char* what;
    std::vector<std::string> args;  // file names are made paths in the tool's folder
  } cases[] = {
      {"too few arguments", {"512", "photo.jpg"}},
      {"a size that is no number", {"big", "photo.jpg", "out.png"}},
      {"an input that is no picture", {"512", "text.jpg", "out.png"}},
      {"an output folder that does not exist", {"512", "photo.jpg", "missing/out.png"}},
  };
  for (const auto& c : cases) {
    ToolFolder t;
    testsupport::WriteFileBytes(t.dir / "text.jpg", "not a picture");
    TBitmap32 photo = testsupport::Noise(40, 30, 7);
    ASSERT_TRUE(SaveJpegFile(&photo, (t.dir / "photo.jpg").string(), 90));
    QStringList args;
    for (const std::string& a : c.args) args << (a.find('.') != std::string::npos ? Q(t.dir / a) : QString::fromStdString(a));
    EXPECT_NE(t.Run(args), 0) << c.what;
    EXPECT_NE(t.Log().find("error"), std::string::npos) << c.what << ": " << t.Log();
    EXPECT_EQ(t.Log().find("stop"), std::string::npos) << c.what;
    EXPECT_FALSE(fs::exists(t.dir / "out.png")) << c.what;
    EXPECT_FALSE(fs::exists(t.dir / "missing/out.png")) << c.what;
  }
}

}  // namespace
