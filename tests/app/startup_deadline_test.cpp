// Start-up against a server that accepts and never answers ends within the
// configuration deadline, with one notice (answered through the dialog hook)
// and a failing exit status.
#include "app/main_window.h"
#include "app/shop/server_link.h"
#include "foundation/debug_log.h"
#include "platform/application.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/test_support.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A port that takes connections into its backlog and never answers them.
struct TSilentServer {
  int Fd = -1;
  int Port = 0;
  TSilentServer() {
    Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(Fd, 64) == 0 &&
        ::getsockname(Fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      Port = ntohs(addr.sin_port);
  }
  ~TSilentServer() { ::close(Fd); }
};

TEST(StartupDeadline, ASilentServerEndsStartUpWithinTheDeadline) {
  testsupport::TempDir dir;
  InitializeDebugLog();
  ServerSettings.ConfigRoundPauseMs = 0;
  {
    // A silent server: the real transfer, ended by the deadline.
    TSilentServer silent;
    ASSERT_GT(silent.Port, 0);
    StartupSettings.DataFolder = (dir / "b").string() + "/";
    ServerSettings.ConfigURL = "http://127.0.0.1:" + std::to_string(silent.Port) + "/config/";
    ServerSettings.ConfigDeadlineMs = 1500;
    testsupport::TDialogAnswers answers;
    answers.Queue(IDOK);
    auto form = std::make_unique<TForm_Brevano>(nullptr);
    const auto start = std::chrono::steady_clock::now();
    form->FormActivate();
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(form->ExitCode(), 1);
    EXPECT_TRUE(Application.Terminated());
    const std::string log = testsupport::ReadFileBytes(StartupSettings.DataFolder + "Provider/Brevano/log.txt");
    EXPECT_NE(log.find("[Err] App Config: no configuration (deadline passed)"), std::string::npos) << log;
  }
  FinalizeDebugLog();
}

}  // namespace
