#include "platform/cores.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fake root: /proc/self/cgroup and the files under /sys/fs/cgroup.
class TFakeRoot {
public:
  TFakeRoot() {
    char name[] = "/tmp/brevano-cores-XXXXXX";
    FRoot = mkdtemp(name);
  }
  ~TFakeRoot() { fs::remove_all(FRoot); }
  const std::string& Root() const { return FRoot; }
  void Write(const std::string& path, const std::string& text) const {
    const fs::path p = FRoot + path;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }

private:
  std::string FRoot;
};

}  // namespace

TEST(Cores, QuotaTextsGiveWholeCoresRoundedUp) {
  const struct {
    const char* text;
    unsigned cores;
  } cases[] = {
      {"max 100000\n", 0},    {"200000 100000\n", 2}, {"150000 100000\n", 2}, {"50000 100000", 1},
      {"400000 50000\n", 8},  {"300000\n", 3},        {"", 0},                {"junk 100000", 0},
      {"-1 100000", 0},       {"100000 0", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CpuMaxCores(c.text), c.cores) << '"' << c.text << '"';
  EXPECT_EQ(QuotaCores(-1, 100000), 0u);
  EXPECT_EQ(QuotaCores(250000, 100000), 3u);
}

TEST(Cores, TheTightestGroupQuotaOnThePathCapsTheAffinity) {
  {
    // cgroup v2: a limit on a parent holds for the group inside it.
    TFakeRoot t;
    t.Write("/proc/self/cgroup", "0::/user.slice/app.scope\n");
    t.Write("/sys/fs/cgroup/cpu.max", "max 100000\n");
    t.Write("/sys/fs/cgroup/user.slice/cpu.max", "300000 100000\n");
    t.Write("/sys/fs/cgroup/user.slice/app.scope/cpu.max", "max 100000\n");
    EXPECT_EQ(AllowedCoresUnder(t.Root(), 15), 3u);
    EXPECT_EQ(AllowedCoresUnder(t.Root(), 2), 2u) << "the affinity is smaller";
    t.Write("/sys/fs/cgroup/user.slice/app.scope/cpu.max", "120000 100000\n");
    EXPECT_EQ(AllowedCoresUnder(t.Root(), 15), 2u);
  }
  {
    // A container whose own group is the mount's root: the path named in
    // the table is not there, the root's limit is.
    TFakeRoot t;
    t.Write("/proc/self/cgroup", "0::/docker/4f2a\n");
    t.Write("/sys/fs/cgroup/cpu.max", "200000 100000\n");
    EXPECT_EQ(AllowedCoresUnder(t.Root(), 15), 2u);
  }
  {
    // cgroup v1: the cpu controller's quota and period.
    TFakeRoot t;
    t.Write("/proc/self/cgroup", "12:memory:/x\n4:cpu,cpuacct:/x\n1:name=systemd:/x\n");
    t.Write("/sys/fs/cgroup/cpu,cpuacct/x/cpu.cfs_quota_us", "400000\n");
    t.Write("/sys/fs/cgroup/cpu,cpuacct/x/cpu.cfs_period_us", "100000\n");
    t.Write("/sys/fs/cgroup/memory/x/cpu.cfs_quota_us", "100000\n");  // not the cpu controller
    t.Write("/sys/fs/cgroup/memory/x/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(AllowedCoresUnder(t.Root(), 15), 4u);
    t.Write("/sys/fs/cgroup/cpu,cpuacct/x/cpu.cfs_quota_us", "-1\n");
    EXPECT_EQ(AllowedCoresUnder(t.Root(), 15), 15u);
  }
  {
    // No table, no limits: the affinity, never below one.
    TFakeRoot t;
    EXPECT_EQ(AllowedCoresUnder(t.Root(), 6), 6u);
    EXPECT_EQ(AllowedCoresUnder(t.Root(), 0), 1u);
  }
}

// The process' own answer under a narrowed affinity mask, as taskset gives
// it: the test runs itself again on two processors and checks there.
TEST(Cores, AProcessPinnedToTwoProcessorsIsAllowedTwo) {
  if (const char* child = std::getenv("BREVANO_CORES_CHILD"); child && *child == '1') {
    EXPECT_EQ(AffinityCores(), 2u);
    EXPECT_LE(AllowedCores(), 2u);
    EXPECT_GE(AllowedCores(), 1u);
    return;
  }
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof(mine), &mine), 0);
  if (CPU_COUNT(&mine) < 2) GTEST_SKIP() << "fewer than two processors to pin to";
  EXPECT_EQ(AffinityCores(), unsigned(CPU_COUNT(&mine)));
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    if (CPU_ISSET(cpu, &mine)) CPU_SET(cpu, &two), ++taken;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (sched_setaffinity(0, sizeof(two), &two) != 0) _exit(3);
    setenv("BREVANO_CORES_CHILD", "1", 1);
    execl("/proc/self/exe", "cores_test", "--gtest_filter=Cores.AProcessPinnedToTwoProcessorsIsAllowedTwo",
          static_cast<char*>(nullptr));
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the pinned run failed";
}
