#include "platform/kept_threads.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// What the application object's end runs (exported by QtCore).
void qt_call_post_routines();

namespace {

// Counts the ends of tasks and lets a test wait for them.
struct TEnds {
  std::mutex Lock;
  std::condition_variable Changed;
  int Ended = 0;
  void End() {
    std::lock_guard<std::mutex> g(Lock);
    ++Ended;
    Changed.notify_all();
  }
  void WaitFor(int n) {
    std::unique_lock<std::mutex> g(Lock);
    Changed.wait(g, [&] { return Ended >= n; });
  }
};

}  // namespace

TEST(KeptThreads, AnIdleThreadTakesTheNextTaskAndBusyOnesAreNotShared) {
  TEnds ends;
  std::mutex idsLock;
  std::set<std::thread::id> ids;
  const auto task = [&] {
    std::lock_guard<std::mutex> g(idsLock);
    ids.insert(std::this_thread::get_id());
  };
  const auto ended = [&] { ends.End(); };
  KeptThreads::Run(task, ended);
  ends.WaitFor(1);
  const size_t kept = KeptThreads::Count();
  for (int i = 2; i <= 50; ++i) {
    KeptThreads::Run(task, ended);
    ends.WaitFor(i);
  }
  EXPECT_EQ(KeptThreads::Count(), kept) << "one task at a time needs no new thread";
  // Tasks that wait for each other each have a thread of their own.
  std::mutex gateLock;
  std::condition_variable gate;
  int arrived = 0;
  const int together = static_cast<int>(kept) + 2;
  for (int i = 0; i < together; ++i)
    KeptThreads::Run([&] {
      std::unique_lock<std::mutex> g(gateLock);
      ++arrived;
      gate.notify_all();
      gate.wait(g, [&] { return arrived == together; });
    }, ended);
  ends.WaitFor(50 + together);
  EXPECT_GE(KeptThreads::Count(), static_cast<size_t>(together));
  EXPECT_EQ(ids.count(std::this_thread::get_id()), 0u) << "tasks run off the caller's thread";
}

TEST(KeptThreads, RunPartsRunsEachPartOnceTheFirstOnTheCaller) {
  for (size_t n : {0u, 1u, 9u}) {
    std::mutex lock;
    std::vector<int> runs(n, 0);
    std::thread::id first;
    KeptThreads::RunParts(n, [&](size_t i) {
      std::lock_guard<std::mutex> g(lock);
      ++runs[i];
      if (i == 0) first = std::this_thread::get_id();
    });
    EXPECT_EQ(runs, std::vector<int>(n, 1)) << n;
    if (n > 0) EXPECT_EQ(first, std::this_thread::get_id());
  }
}

// Callers on several threads at once, each with many short jobs, as the
// editor's frames and a folder load split theirs: every part runs once and
// the call returns only after all of its parts have.
TEST(KeptThreads, RunPartsFromSeveralCallersAtOnce) {
  constexpr int Callers = 4, Jobs = 3000;
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < Callers; ++c)
    callers.emplace_back([&, c] {
      std::vector<std::atomic<int>> runs(24);
      for (int j = 0; j < Jobs; ++j) {
        const size_t n = 2 + size_t(j * 7 + c) % 23;
        for (size_t i = 0; i < n; ++i) runs[i].store(0);
        KeptThreads::RunParts(n, [&](size_t i) {
          if (i % 5 == 0) std::this_thread::yield();
          runs[i].fetch_add(1);
        });
        for (size_t i = 0; i < n; ++i)
          if (runs[i].load() != 1) wrong.fetch_add(1);
      }
    });
  for (auto& t : callers) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A kept thread's work splits only inside TSplitHere(true): over the part
// pool when it is free, else on the kept thread alone (no thread is made
// for it).
TEST(KeptThreads, AKeptThreadSplitsOnlyWhereItIsLetTo) {
  std::mutex lock;
  std::set<std::thread::id> free, held;
  bool keptBefore = false, keptInside = true, keptRefused = false, keptAfter = false;
  std::atomic<bool> holding{false}, release{false};
  size_t threadsBefore = 0, threadsAfter = 0;
  TEnds ends;
  KeptThreads::Run(
      [&] {
        keptBefore = KeptThreads::OnKeptThread();
        {
          const KeptThreads::TSplitHere no(false);
          keptRefused = KeptThreads::OnKeptThread();
        }
        {
          const KeptThreads::TSplitHere split(true);
          keptInside = KeptThreads::OnKeptThread();
          KeptThreads::RunParts(16, [&](size_t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::lock_guard<std::mutex> g(lock);
            free.insert(std::this_thread::get_id());
          });
          // Another caller has the pool now.
          std::thread other([&] {
            KeptThreads::RunParts(4, [&](size_t) {
              holding = true;
              while (!release) std::this_thread::yield();
            });
          });
          while (!holding) std::this_thread::yield();
          threadsBefore = KeptThreads::Count();
          KeptThreads::RunParts(8, [&](size_t) {
            std::lock_guard<std::mutex> g(lock);
            held.insert(std::this_thread::get_id());
          });
          threadsAfter = KeptThreads::Count();
          release = true;
          other.join();
        }
        keptAfter = KeptThreads::OnKeptThread();
      },
      [&] { ends.End(); });
  ends.WaitFor(1);
  EXPECT_TRUE(keptBefore);
  EXPECT_TRUE(keptRefused);
  EXPECT_FALSE(keptInside);
  EXPECT_TRUE(keptAfter);
  EXPECT_GT(free.size(), 1u) << "the free pool takes parts";
  EXPECT_EQ(held.size(), 1u) << "with the pool held, the parts run on the kept thread";
  EXPECT_EQ(threadsAfter, threadsBefore);
}

// A forked child has none of the parent's threads; its jobs still end.
TEST(KeptThreads, RunPartsInAForkedChild) {
  std::atomic<int> ran{0};
  KeptThreads::RunParts(8, [&](size_t) { ran.fetch_add(1); });
  ASSERT_EQ(ran.load(), 8);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atomic<int> inChild{0};
    KeptThreads::RunParts(8, [&](size_t) { inChild.fetch_add(1); });
    _exit(inChild.load() == 8 ? 0 : 1);
  }
  int status = 0;
  for (int i = 0; i < 500 && waitpid(child, &status, WNOHANG) == 0; ++i) usleep(10000);
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the child's job never ended";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

namespace {

// The child's side of the test below: run once on the part threads, then
// end the process at once, which stops the threads before they had a turn.
// Threads that drew text hold font engines in Qt's per-thread data, which is
// gone by static destruction: they must end with the application object,
// whichever call made them.
TEST(KeptThreads, ThreadsOfEitherKindEndWithTheApplication) {
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  for (int round = 0; round < 2; ++round) {
    KeptThreads::RunParts(4, [](size_t) {});
    EXPECT_GT(KeptThreads::Count(), 0u) << round;
    qt_call_post_routines();
    EXPECT_EQ(KeptThreads::Count(), 0u) << round << ": threads made by RunParts outlive the application";
    TEnds ends;
    KeptThreads::Run([] {}, [&] { ends.End(); });
    ends.WaitFor(1);
    qt_call_post_routines();
    EXPECT_EQ(KeptThreads::Count(), 0u) << round << ": threads made by Run outlive the application";
  }
}

TEST(KeptThreadsChild, RunPartsThenEnd) {
  if (!std::getenv("BREVANO_KEPT_CHILD")) GTEST_SKIP() << "run by ThreadsStartedLateStillEnd";
  // The part threads take this thread's policy when they are made: as idle
  // ones they get the core only once this thread waits (for them, at the
  // end). Back to normal may be refused without privileges; the test then
  // only finds the fault less often.
  sched_param idle{}, normal{};
  ASSERT_EQ(pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle), 0);
  std::atomic<int> ran{0};
  KeptThreads::RunParts(4, [&](size_t) { ran.fetch_add(1); });
  pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
  std::exit(ran.load() == 4 ? 0 : 1);
}

// On one core a new thread gets its first turn late, here only once the
// process ends and stops the threads it has made: it must end all the same.
TEST(KeptThreads, ThreadsStartedLateStillEnd) {
  for (int round = 0; round < 20; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
      sched_setaffinity(0, sizeof(one), &one);
      setenv("BREVANO_KEPT_CHILD", "1", 1);
      // The child ends without its application object: what that holds is
      // no leak to report.
      setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
      execl("/proc/self/exe", "kept_threads_child", "--gtest_filter=KeptThreadsChild.RunPartsThenEnd", nullptr);
      _exit(127);
    }
    int status = 0;
    for (int i = 0; i < 1000 && waitpid(child, &status, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(child, &status, WNOHANG) == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "round " << round << ": the process never ended";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << round;
  }
}

}  // namespace
