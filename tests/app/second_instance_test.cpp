// A second start while another instance runs: the warning, then the end,
// before any configuration request.
#include "app/main_window.h"
#include "app/shop/server_link.h"
#include "foundation/debug_log.h"
#include "platform/application.h"
#include "platform/instance_counter.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

// Activates the main window while an instance counter is already joined, and checks that one
// warning appears, the application is terminated and the configuration fetcher is never called.
// The log backs this up: it has the start entry but no configuration entry. The data folder must
// be set first, since the counter and the log both live below it.
TEST(SecondInstance, WarnsAndEndsBeforeTheConfiguration) {
  testsupport::TempDir dir;
  InitializeDebugLog();
  StartupSettings.DataFolder = (dir / "data").string() + "/";
  int configRequests = 0;
  SetConfigFetcher([&](const std::string&, std::vector<std::string>&) {
    ++configRequests;
    return false;
  });
  TInstanceCounter running;
  // A result of 1 means this counter is the first to join; it stays in scope while the form
  // starts.
  ASSERT_EQ(running.Join(StartupSettings.DataFolder + "Instances"), 1);

  testsupport::TDialogAnswers answers;
  // The answer is queued beforehand because the box appears inside FormActivate.
  answers.Queue(IDOK);
  auto form = std::make_unique<TForm_Brevano>(nullptr);
  form->FormActivate();
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].Caption, "다중 실행 경고");
  EXPECT_NE(answers.Shown()[0].Text.find("편집기가 다중 실행 중입니다."), std::string::npos);
  EXPECT_TRUE(Application.Terminated());
  EXPECT_FALSE(form->StartupDone());
  EXPECT_EQ(configRequests, 0);
  const std::string log = testsupport::ReadFileBytes(StartupSettings.DataFolder + "Provider/Brevano/log.txt");
  EXPECT_NE(log.find("[App] App Start"), std::string::npos);
  EXPECT_EQ(log.find("[App] App Config"), std::string::npos);
  form.reset();
  SetConfigFetcher({});
  FinalizeDebugLog();
}

}  // namespace
