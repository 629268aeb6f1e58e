// Closing the main window while start-up waits for a silent configuration
// server ends the wait and the program, with no notice.
#include "app/main_window.h"
#include "app/shop/server_link.h"
#include "foundation/debug_log.h"
#include "platform/application.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/test_support.h"

#include <QTimer>
#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback socket that listens but never accepts plays the server: the kernel completes the
// connection, and the request then gets no answer. A timer armed before the blocking FormActivate
// call closes the form from inside it. Once that call returns, the checks cover elapsed time, the
// termination flag, the dialogs shown and the log.
TEST(StartupClose, ClosingDuringTheConfigurationFetchEndsTheProgram) {
  testsupport::TempDir dir;
  InitializeDebugLog();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 64), 0);
  // The port was left at 0 for bind, so the kernel chose a free one; it is read back here for the
  // URL.
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  StartupSettings.DataFolder = (dir / "data").string() + "/";
  ServerSettings.ConfigURL = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/config/";

  testsupport::TDialogAnswers answers;  // none: closing asks nothing
  auto form = std::make_unique<TForm_Brevano>(nullptr);
  form->Show();
  // The test runs no event loop of its own from here on, so this fires only if FormActivate
  // handles events while it waits.
  QTimer::singleShot(300, [&] { form->Close(); });
  const auto start = std::chrono::steady_clock::now();
  form->FormActivate();
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 10.0);
  EXPECT_TRUE(Application.Terminated());
  EXPECT_FALSE(form->StartupDone());
  EXPECT_TRUE(answers.Shown().empty());
  const std::string log = testsupport::ReadFileBytes(StartupSettings.DataFolder + "Provider/Brevano/log.txt");
  EXPECT_NE(log.find("closed before the configuration arrived"), std::string::npos) << log;
  form.reset();
  ::close(fd);
  FinalizeDebugLog();
}

}  // namespace
