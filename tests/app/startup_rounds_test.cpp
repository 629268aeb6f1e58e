// Start-up when every configuration round fails: thirty rounds, then one
// notice (answered through the dialog hook) and a failing exit status.
#include "app/main_window.h"
#include "app/shop/server_link.h"
#include "foundation/debug_log.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

// A fetcher that fails at once replaces the network, and the test counts its calls while
// FormActivate runs start-up to its end. The rounds are then read back from the log. RetryLines
// keeps what follows the 24-character marker, so a line ending in "Retry #30" yields "30".
std::vector<std::string> RetryLines(const std::string& logFile) {
  std::vector<std::string> rounds;
  for (const auto& line : testsupport::SplitLines(testsupport::ReadFileBytes(logFile))) {
    const size_t at = line.find("[App] App Config Retry #");
    if (at != std::string::npos) rounds.push_back(line.substr(at + 24));
  }
  return rounds;
}

TEST(StartupRounds, ThirtyFailedRoundsEndWithOneNoticeAndAFailingStatus) {
  testsupport::TempDir dir;
  InitializeDebugLog();
  ServerSettings.ConfigRoundPauseMs = 0;
  {
    // Thirty failed rounds.
    StartupSettings.DataFolder = (dir / "data").string() + "/";
    int requests = 0;
    SetConfigFetcher([&](const std::string&, std::vector<std::string>&) { return ++requests, false; });
    testsupport::TDialogAnswers answers;
    answers.Queue(IDOK);
    auto form = std::make_unique<TForm_Brevano>(nullptr);
    form->FormActivate();
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].Text.find("http"), std::string::npos);
    EXPECT_EQ(form->ExitCode(), 1);
    EXPECT_FALSE(form->StartupDone());
    // 90 requests over the 30 logged rounds make three fetches a round.
    EXPECT_EQ(requests, 90);
    const auto rounds = RetryLines(StartupSettings.DataFolder + "Provider/Brevano/log.txt");
    ASSERT_EQ(rounds.size(), 30u);
    EXPECT_EQ(rounds.back(), "30");
    // The fetcher refers to the local counter, which ends with this block, so an empty one takes
    // its place first.
    SetConfigFetcher({});
  }
  FinalizeDebugLog();
}

}  // namespace
