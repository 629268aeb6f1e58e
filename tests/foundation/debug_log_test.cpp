/*
 * Pins down the exact bytes the debug log writes and the lines it mirrors to a viewer. The fixture
 * starts the log, feeds it a clock read from FNow, and gives each test a folder of its own, so
 * every stamp and millisecond delta can be predicted. Tests move FNow, call the log functions,
 * then compare the file with literal text. The log's state is global: the clock, open file and
 * viewer persist between calls, which is why set-up and tear-down bracket each test.
 */
#include "foundation/debug_log.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// 2024-03-05 is day 45356 after 1899-12-30.
constexpr double kDay = 45356.0;
// Turns a time of day into the fraction of a day that TDateTime holds after its whole day number;
// 06:00:00.000 would give kDay + 0.25.
TDateTime At(int h, int m, int s, int ms) { return kDay + (h * 3600 + m * 60 + s + ms / 1000.0) / 86400.0; }

class DebugLogTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Initialization comes first; the clock is replaced after it, so the deltas that the tests
    // expect count from 07:08:09.000.
    InitializeDebugLog();
    FNow = At(7, 8, 9, 0);
    SetDebugLogClock([this] { return FNow; });
  }
  void TearDown() override {
    // The clock lambda captures this fixture, so it must be dropped before the fixture is
    // destroyed.
    SetDebugLogClock(nullptr);
    FinalizeDebugLog();
  }
  // The time the log sees. It stands still until a test assigns it, so two calls in a row give a
  // delta of 0.
  TDateTime FNow;
  testsupport::TempDir FDir;
};

TEST_F(DebugLogTest, GoldenSession) {
  const std::string file = (FDir / "log.txt").string();
  TLogViewer viewer;
  DebugLogOpen(file, &viewer);
  FNow = At(7, 8, 10, 250);
  DebugLog("[App] App Start");
  FNow = At(7, 8, 10, 251);
  DebugLog("a\r\nb");
  FNow = At(7, 8, 10, 251);
  DebugLog("  \r\n \r\n");
  // From 07:08:10.251 to 07:25:00.000 is 1,009.749 seconds, hence +1009749: six digits are the
  // least width of a delta, not a limit.
  FNow = At(7, 25, 0, 0);
  const std::vector<std::string> items = {"x", "", "y"};
  DebugLogList("list", &items);
  FNow = At(7, 0, 0, 0);  // the clock went back: delta 0
  DebugLog("back");

  // Continuation lines and list items are indented by 17 blanks, the width of "07:08:10 +000001 ".
  // A message of blanks only is not split but written as it came, with its own line ends, and an
  // empty list item still gets its line.
  const std::string expected =
      "\r\n"
      "### Log Start (2024-03-05 07:08:09 +000000 )  ##################\r\n"
      "07:08:10 +001250 [App] App Start\r\n"
      "07:08:10 +000001 a\r\n"
      "                 b\r\n"
      "07:08:10 +000000   \r\n \r\n\r\n"
      "07:25:00 +1009749 list\r\n"
      "                 x\r\n"
      "                 \r\n"
      "                 y\r\n"
      "07:00:00 +000000 back\r\n";
  EXPECT_EQ(testsupport::ReadFileBytes(file), expected);
  // The viewer gets one entry per logged line without its line end. The blank message counts as
  // one entry although it takes three line ends in the file: 2 for the banner, 1 + 2 + 1 for the
  // messages, 4 for the list and 1 for "back".
  ASSERT_EQ(viewer.size(), 11u);
  EXPECT_EQ(viewer[1], "### Log Start (2024-03-05 07:08:09 +000000 )  ##################");
  EXPECT_EQ(viewer[4], "                 b");

  DebugLogOpen(file, nullptr);  // opening again appends a new banner
  EXPECT_EQ(testsupport::ReadFileBytes(file),
            expected + "\r\n### Log Start (2024-03-05 07:00:00 +000000 )  ##################\r\n");
}

TEST_F(DebugLogTest, TrimKeepsTheNewestTenthPastTheLimit) {
  const std::string file = (FDir / "log.txt").string();
  DebugLogOpen(file, nullptr);
  // 199 lines of 49 characters and one of 90, each with CR LF: 10,241 bytes.
  auto line = [](int i) {
    char text[64];
    std::snprintf(text, sizeof text, "%03d%s", i, std::string(46, 'x').c_str());
    return std::string(text);
  };
  std::string big;
  for (int i = 0; i < 199; ++i) big += line(i) + "\r\n";
  big += std::string(90, '!') + "\r\n";
  // 199 * 51 + 92 = 10,241, a single byte over the limit of 10,240, so the next write must trim.
  ASSERT_EQ(big.size(), 10241u);
  testsupport::WriteFileBytes(file, big);
  FNow = At(7, 8, 9, 500);
  DebugLog("after trim");
  std::string tail;
  for (int i = 180; i < 199; ++i) tail += line(i) + "\r\n";
  EXPECT_EQ(testsupport::ReadFileBytes(file),
            tail + std::string(90, '!') + "\r\n07:08:09 +000500 after trim\r\n");

  std::string small;
  // 50 lines of 252 bytes make 12,600 bytes, over the limit again, but here nothing of the old
  // text survives.
  for (int i = 0; i < 50; ++i) small += std::string(250, 'y') + "\r\n";
  testsupport::WriteFileBytes(file, small);
  DebugLog("emptied first");
  EXPECT_EQ(testsupport::ReadFileBytes(file), "07:08:09 +000000 emptied first\r\n");

  testsupport::WriteFileBytes(file, std::string(10240, 'z'));  // at the limit: kept
  TrimLog(file, 10240);
  EXPECT_EQ(testsupport::ReadFileBytes(file).size(), 10240u);
}

TEST_F(DebugLogTest, ViewerKeepsItsNewestLines) {
  TLogViewer viewer;
  // 501 old lines plus the blank line and the banner make 503; the two oldest go, which leaves
  // old2 in front and 501 entries.
  for (int i = 0; i < 501; ++i) viewer.push_back("old" + std::to_string(i));
  DebugLogOpen((FDir / "log.txt").string(), &viewer);
  ASSERT_EQ(viewer.size(), 501u);
  EXPECT_EQ(viewer.front(), "old2");
  EXPECT_EQ(viewer.back().substr(0, 15), "### Log Start (");
  // Without a viewer, logging goes on to the file only and the old viewer keeps its contents.
  DebugLogSetViewer(nullptr);
  DebugLog("not mirrored");
  EXPECT_EQ(viewer.size(), 501u);
}

TEST(SplitLogLines, KeepsNonBlankPartsUntrimmed) {
  const struct {
    const char* Text;
    std::vector<std::string> Parts;
  } cases[] = {
      {"a\r\nb", {"a", "b"}},
      {" a \rb\n\n c", {" a ", "b", " c"}},
      {"  \r\n\t\r\n", {}},
      {"", {}},
      {"one", {"one"}},
  };
  for (const auto& c : cases) {
    // The stale entry shows that the list is replaced, not appended to, even when the text yields
    // no parts.
    std::vector<std::string> list = {"stale"};
    SplitLogLines(c.Text, list);
    EXPECT_EQ(list, c.Parts) << c.Text;
  }
}

TEST_F(DebugLogTest, UnwritableLogNeverThrows) {
  const std::string file = (FDir / "missing" / "log.txt").string();
  TLogViewer viewer;
  EXPECT_NO_THROW(DebugLogOpen(file, &viewer));
  EXPECT_NO_THROW(DebugLog("still mirrored"));
  // The blank line, the banner and the message reach the viewer although the file cannot be
  // written; the missing folder is not created either.
  EXPECT_EQ(viewer.size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(DebugLogTest, BeforeOpenTheLogIsDebugLogInTheCurrentFolder) {
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(FDir.Path());
  DebugLog("early");
  // The working folder belongs to the whole process, so it is put back before the check and later
  // tests start where they expect.
  std::filesystem::current_path(cwd);
  EXPECT_EQ(testsupport::ReadFileBytes(FDir / "debug.log"), "07:08:09 +000000 early\r\n");
}

TEST_F(DebugLogTest, BeforeOpenAndAfterTheEndTheLogIsDebugLogInTheDefaultFolder) {
  const auto cwd = std::filesystem::current_path();
  std::filesystem::create_directories(FDir / "cwd");
  std::filesystem::current_path(FDir / "cwd");
  // Only "cwd" was created above; the log has to make "data/root" itself on its first write.
  SetDebugLogDefaultFolder((FDir / "data" / "root").string());
  DebugLog("early");
  DebugLogOpen((FDir / "log.txt").string(), nullptr);
  DebugLog("opened");
  // Closes log.txt, so "late" falls back to the default folder. TearDown calls this a second time,
  // so repeated calls must be harmless, and the replaced clock still stamps the line written in
  // between.
  FinalizeDebugLog();
  DebugLog("late");
  std::filesystem::current_path(cwd);
  EXPECT_EQ(testsupport::ReadFileBytes(FDir / "data" / "root" / "debug.log"),
            "07:08:09 +000000 early\r\n07:08:09 +000000 late\r\n");
  EXPECT_FALSE(std::filesystem::exists(FDir / "cwd" / "debug.log"));
}

}  // namespace
