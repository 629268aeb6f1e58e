/*
 * Takes the processors in the affinity mask and lowers that number to the tightest CPU quota set
 * on the process's control groups. AllowedCoresUnder joins the two figures; GroupQuota turns the
 * listed group paths into folders and has WalkUp read each level. Throughout, a quota of 0 means
 * no limit, and a file that cannot be read also gives 0, so it does not lower the result.
 */
#include "platform/cores.h"

#include <sched.h>

#include <cerrno>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(path);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

// The smallest of the quotas from dir up to mount (a group's limit holds
// for the groups inside it); 0 when none is set. quotaOf reads one folder.
template <typename TQuotaOf>
unsigned WalkUp(const std::string& mount, std::string path, TQuotaOf quotaOf) {
  unsigned best = 0;
  for (;;) {
    // For path /a/b this reads mount/a/b, then mount/a, then mount itself, because the stop test
    // comes after the read.
    const unsigned q = quotaOf(mount + path);
    if (q > 0 && (best == 0 || q < best)) best = q;
    if (path.empty() || path == "/") break;
    const size_t slash = path.find_last_of('/');
    path = slash == std::string::npos ? std::string() : path.substr(0, slash);
  }
  return best;
}

// The quota named in root's /proc/self/cgroup, 0 when none is set.
unsigned GroupQuota(const std::string& root) {
  std::string table;
  if (!ReadText(root + "/proc/self/cgroup", table)) return 0;
  const std::string base = root + "/sys/fs/cgroup";
  unsigned best = 0;
  auto take = [&best](unsigned q) {
    if (q > 0 && (best == 0 || q < best)) best = q;
  };
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    const size_t a = line.find(':');
    // Entries have the form id:controllers:path; only the first two colons split, as the path may
    // hold more.
    const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1);
    std::string path = line.substr(b + 1);
    while (!path.empty() && path.back() == '/') path.pop_back();
    if (line.compare(0, a, "0") == 0 && controllers.empty()) {
      take(WalkUp(base, path, [](const std::string& dir) {
        std::string text;
        return ReadText(dir + "/cpu.max", text) ? CpuMaxCores(text) : 0u;
      }));
      continue;
    }
    bool cpu = false;
    std::istringstream names(controllers);
    // Whole names are compared, so cpuset or cpuacct alone does not count as cpu.
    for (std::string n; std::getline(names, n, ',');) cpu = cpu || n == "cpu";
    if (!cpu) continue;
    auto v1 = [](const std::string& dir) {
      std::string q, p;
      if (!ReadText(dir + "/cpu.cfs_quota_us", q) || !ReadText(dir + "/cpu.cfs_period_us", p)) return 0u;
      try {
        return QuotaCores(std::stoll(q), std::stoll(p));
      } catch (const std::exception&) {
        return 0u;
      }
    };
    // The hierarchy may be mounted under any of these names; a missing folder gives 0 and is
    // passed over.
    for (const std::string& mount : {base + "/" + controllers, base + "/cpu", base + "/cpu,cpuacct"})
      take(WalkUp(mount, path, v1));
  }
  return best;
}

}  // namespace

unsigned QuotaCores(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  // Adding period - 1 rounds up: 150000 over 100000 gives 2. The cap keeps the value within
  // unsigned.
  return unsigned(std::min<long long>((quota + period - 1) / period, 1 << 20));
}

unsigned CpuMaxCores(const std::string& cpuMaxText) {
  std::istringstream in(cpuMaxText);
  std::string quota;
  // Stays in force when the text ends after the quota, since a read at the end of input leaves it
  // unchanged.
  long long period = 100000;
  if (!(in >> quota) || quota == "max") return 0;
  in >> period;
  try {
    return QuotaCores(std::stoll(quota), period);
  } catch (const std::exception&) {
    return 0;
  }
}

unsigned AffinityCores() {
  // Masks beyond CPU_SETSIZE processors: grow until the kernel takes it.
  for (size_t cpus = CPU_SETSIZE; cpus <= (1u << 16); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set) break;
    const size_t size = CPU_ALLOC_SIZE(cpus);
    const bool ok = sched_getaffinity(0, size, set) == 0;
    const int n = ok ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (ok) return unsigned(std::max(1, n));
    // EINVAL means the mask was too small, so only that error tries a larger one.
    if (errno != EINVAL) break;
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

unsigned AllowedCoresUnder(const std::string& root, unsigned affinity) {
  // 8 processors with a quota of 2 give 2; a quota of 16 leaves 8.
  unsigned n = std::max(1u, affinity);
  if (const unsigned q = GroupQuota(root); q > 0) n = std::min(n, q);
  return n;
}

unsigned AllowedCores() {
  static const unsigned n = AllowedCoresUnder("", AffinityCores());
  return n;
}
