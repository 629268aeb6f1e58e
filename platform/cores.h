// The number of cores this process may use: the processors of its affinity
// mask, fewer where a CPU quota of its control group (cgroup v2 cpu.max, v1
// cpu.cfs_quota_us) allows less, and at least 1. Every worker pool is sized
// from it: hardware_concurrency() counts the machine's processors whatever
// the process was given.
#pragma once
#include <string>

// Measured once, at the first call.
unsigned AllowedCores();

// The measurement, with the control-group files read under root (a fake
// tree in tests; "" for the real one: root + "/proc/self/cgroup" and the
// mounts under root + "/sys/fs/cgroup"), capped by affinity processors.
unsigned AllowedCoresUnder(const std::string& root, unsigned affinity);
// Processors in this process' affinity mask (hardware_concurrency() when
// the mask cannot be read).
unsigned AffinityCores();
// Whole cores a quota gives, rounded up; 0 for no limit. cpu.max holds
// "max PERIOD" or "QUOTA PERIOD"; v1 gives quota (-1 for none) and period.
unsigned QuotaCores(long long quota, long long period);
unsigned CpuMaxCores(const std::string& cpuMaxText);
