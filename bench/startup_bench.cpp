// Start-up: the time from process start to the loaded login page of the
// program against a bare QtWebEngine window loading the same page, both
// served by the bundled shop on 127.0.0.1 and measured in the same run
// (interleaved, medians), with the peak memory (max RSS) of each main process.
//
//   startup_bench [ROUNDS]        (5 by default)
//
// Each program run gets a fresh HOME and --quit-after-login-page; the load is
// seen in its log ("Web:Navi.Complete:"), the bare window's in a marker file.
#include <QApplication>
#include <QProcess>
#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The child side of the comparison: argv[2] is the page to load and argv[3] the marker file that
// the parent polls.
int RunBareWindow(int argc, char** argv) {
  // Qt takes this attribute only before the application object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  const std::string marker = argv[3];
  QWebEngineView view;
  view.resize(1100, 900);
  QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) {
    // The temporary stream is closed at the end of this statement, so the marker is complete on
    // disk before the window starts to quit.
    std::ofstream(marker) << "loaded\n";
    QApplication::quit();
  });
  view.show();
  view.load(QUrl(QString::fromUtf8(argv[2])));
  return app.exec();
}

// A file that does not exist yet reads as an empty string, which lets Measure poll for it from the
// moment of the spawn.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TRun {
  // Stays negative when the spawn fails, the child exits early or the deadline passes; main drops
  // such a round.
  double LoadMs = -1;
  double PeakMiB = 0;
};

// Spawns argv with HOME set, waits until ready(contents of watch) holds,
// then for the exit; the peak memory is the child's own max RSS.
TRun Measure(const std::vector<std::string>& args, const fs::path& home, const fs::path& watch,
             const char* needle) {
  // envp and argvp hold bare pointers into these strings, so the vectors must be complete before
  // the first pointer is taken and must live until the spawn. The inherited HOME is left out so
  // that the child sees a single one.
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "HOME=", 5) != 0) envText.push_back(*e);
  envText.push_back("HOME=" + home.string());
  std::vector<char*> envp, argvp;
  for (auto& s : envText) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argsCopy = args;
  for (auto& s : argsCopy) argvp.push_back(s.data());
  argvp.push_back(nullptr);

  TRun run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Taken before the spawn, so creating the process is part of the measured time.
  const auto t0 = Clock::now();
  pid_t pid = 0;
  // posix_spawn returns an error number instead of setting errno, and it does not search PATH, so
  // args[0] has to be a path.
  if (posix_spawn(&pid, argvp[0], &actions, nullptr, argvp.data(), envp.data()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return run;
  }
  posix_spawn_file_actions_destroy(&actions);
  const auto deadline = t0 + std::chrono::seconds(60);
  int status = 0;
  rusage ru{};
  bool exited = false;
  // Polls about once a millisecond, which bounds how finely the load time is resolved. The watched
  // file is read first, then the child is checked for an early exit.
  while (Clock::now() < deadline) {
    if (ReadAll(watch).find(needle) != std::string::npos) {
      run.LoadMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      break;
    }
    // With WNOHANG the call returns 0 while the child runs. Once it returns the pid, the child is
    // reaped and ru is filled, so it must not be waited for again; exited records that.
    if (wait4(pid, &status, WNOHANG, &ru) == pid) {
      exited = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The peak memory is known only once the child is reaped. It gets 20 seconds to quit by itself;
  // after that it is killed, and the blocking wait both collects its usage and leaves no zombie.
  if (!exited) {
    const auto stop = Clock::now() + std::chrono::seconds(20);
    while (!exited && Clock::now() < stop) {
      if (wait4(pid, &status, WNOHANG, &ru) == pid) exited = true;
      else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!exited) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &ru);
    }
  }
  // Linux reports ru_maxrss in KiB, so 204800 becomes 200 MiB.
  run.PeakMiB = double(ru.ru_maxrss) / 1024.0;
  return run;
}

// Sorts its own copy, so the caller's rounds keep their order. An even count gives the upper
// middle value: 10, 20, 30, 40 yields 30. No values yield 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Measure starts this same executable again for the bare window. The branch comes before any Qt
  // object is made, because RunBareWindow creates its own application.
  if (argc >= 4 && std::string(argv[1]) == "--bare") return RunBareWindow(argc, argv);
  // Text that is not a number reads as 0 and is raised to one round.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

  // Measure copies this process's environment for each child, so both contenders run under the
  // same Qt settings.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu", 1);
  // A set XDG_DATA_HOME would take precedence over the fresh HOME, and the log is looked for under
  // that HOME's .local/share.
  for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "BREVANO_CONFIG_URL", "BREVANO_UPDATE_KEY"}) unsetenv(v);

  const fs::path dir = fs::temp_directory_path() / ("startup_bench." + std::to_string(getpid()));
  fs::create_directories(dir / "shop");
  // Qt is told of the program name alone, and it keeps a reference to the count, so the variable
  // must outlive core.
  int fakeArgc = 1;
  QCoreApplication core(fakeArgc, argv);
  QProcess shop;
  // Port 0 lets the system pick a free port; the real address is read from the server's output
  // below.
  shop.start(QString::fromStdString(std::string(BREVANO_BINARY_DIR) + "/server/brevano-shop-server"),
             {"--port", "0", "--root", QString::fromStdString((dir / "shop").string())});
  std::string out, base;
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (base.empty() && Clock::now() < until) {
    shop.waitForReadyRead(200);
    out += shop.readAllStandardOutput().toStdString();
    // Output may arrive in pieces, so it is gathered in out and the address is taken only once its
    // line has ended. The prefix is 13 characters long: "listening on X" followed by a newline
    // gives "X".
    const size_t at = out.find("listening on ");
    if (at != std::string::npos && out.find('\n', at) != std::string::npos)
      base = out.substr(at + 13, out.find('\n', at) - at - 13);
    if (shop.state() == QProcess::NotRunning) break;
  }
  if (base.empty()) {
    std::fprintf(stderr, "startup_bench: the shop server did not start\n");
    return 1;
  }

  const std::string program = std::string(BREVANO_BINARY_DIR) + "/app/brevano";
  const std::string self = fs::canonical("/proc/self/exe").string();
  std::vector<double> ourMs, bareMs, ourMiB, bareMiB;
  for (int i = 0; i < rounds; ++i) {
    const fs::path home = dir / ("home" + std::to_string(i));
    fs::create_directories(home / "Desktop");
    const TRun ours = Measure({program, "--server", base, "--quit-after-login-page"}, home,
                              home / ".local/share/Quillfen/Provider/Brevano/log.txt", "Web:Navi.Complete:");
    const fs::path bareHome = dir / ("bare" + std::to_string(i));
    fs::create_directories(bareHome);
    const TRun bare = Measure({self, "--bare", base + "/login.html", (bareHome / "loaded").string()}, bareHome,
                              bareHome / "loaded", "loaded");
    // A round counts for both contenders or for neither, so the medians are taken over the same
    // rounds.
    if (ours.LoadMs < 0 || bare.LoadMs < 0) {
      std::fprintf(stderr, "startup_bench: round %d: a page did not load\n", i + 1);
      continue;
    }
    std::printf("round %d: program %.0f ms %.0f MiB, bare window %.0f ms %.0f MiB\n", i + 1, ours.LoadMs,
                ours.PeakMiB, bare.LoadMs, bare.PeakMiB);
    ourMs.push_back(ours.LoadMs);
    bareMs.push_back(bare.LoadMs);
    ourMiB.push_back(ours.PeakMiB);
    bareMiB.push_back(bare.PeakMiB);
  }
  shop.terminate();
  shop.waitForFinished(3000);
  std::error_code ec;
  fs::remove_all(dir, ec);
  // Without a complete round the medians would all be 0 and the ratio meaningless.
  if (ourMs.empty()) return 1;
  const double o = Median(ourMs), b = Median(bareMs);
  std::printf("start to login page (median of %zu): program %.0f ms, bare window %.0f ms, ratio %.2f\n",
              ourMs.size(), o, b, o / b);
  std::printf("peak memory (median): program %.0f MiB, bare window %.0f MiB\n", Median(ourMiB), Median(bareMiB));
  return 0;
}
