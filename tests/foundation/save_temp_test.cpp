#include "foundation/save_temp.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool Save(const fs::path& target, const std::string& bytes) {
  TSaveTemp temp(target.string());
  return temp.Valid() && ::write(temp.Fd(), bytes.data(), bytes.size()) == ssize_t(bytes.size()) && temp.Commit();
}

// Restores the umask the test found.
struct TUmask {
  mode_t Was;
  explicit TUmask(mode_t now) : Was(::umask(now)) {}
  ~TUmask() { ::umask(Was); }
};

}  // namespace

// A new file takes 0666 less the umask; a replaced one keeps its own mode.
TEST(SaveTemp, NewFilesTakeTheUmaskAndReplacedOnesKeepTheirMode) {
  TempDir dir;
  for (const auto& [mask, want] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}, {002, 0664}}) {
    const TUmask set(mask);
    const fs::path fresh = dir.Path() / ("new" + std::to_string(mask));
    ASSERT_TRUE(Save(fresh, "a"));
    EXPECT_EQ(ModeOf(fresh), want) << std::oct << mask;
    ::chmod(fresh.c_str(), 0640);
    ASSERT_TRUE(Save(fresh, "b"));
    EXPECT_EQ(ModeOf(fresh), mode_t(0640)) << std::oct << mask;
  }
}

// Saves on several threads at once (page images and the design file are
// written so) leave the process' umask as it was, and each file takes it.
TEST(SaveTemp, SavesOnManyThreadsAtOnceLeaveTheUmaskAsItWas) {
  TempDir dir;
  const TUmask set(022);
  constexpr int Threads = 8, Each = 150;
  std::vector<std::thread> threads;
  std::vector<int> failed(Threads, 0);
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < Each; ++i)
        if (!Save(dir.Path() / ("f" + std::to_string(t) + "_" + std::to_string(i)), "x")) ++failed[size_t(t)];
    });
  for (std::thread& t : threads) t.join();
  const mode_t now = ::umask(022);
  EXPECT_EQ(now, mode_t(022));
  int wrongMode = 0, files = 0;
  for (const auto& e : fs::directory_iterator(dir.Path())) {
    ++files;
    if (ModeOf(e.path()) != 0644) ++wrongMode;
  }
  EXPECT_EQ(files, Threads * Each);
  EXPECT_EQ(wrongMode, 0);
  for (int f : failed) EXPECT_EQ(f, 0);
}
