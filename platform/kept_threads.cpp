#include "platform/kept_threads.h"

#include <immintrin.h>
#include <sched.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/cores.h"

namespace KeptThreads {
namespace {

thread_local bool GOnKept = false;
thread_local bool GInParts = false;  // the caller of RunParts, running parts
thread_local bool GSplits = false;   // a kept thread whose work may split over the part pool

// The caller of RunParts while it runs parts: those split no further, as
// on the kept threads beside it (a nested split would wake other threads
// for a share of one part while the pool is busy).
class TInParts {
public:
  TInParts() : FBefore(GInParts) { GInParts = true; }
  ~TInParts() { GInParts = FBefore; }

private:
  bool FBefore;
};

struct TKept {
  std::thread Thread;
  std::function<void()> Task, Ended;  // set from the hand-over to the start
  std::condition_variable Go;
};

// Threads for RunParts: a frame of the page editor splits a few dozen
// fills and draws over all cores, each far shorter than waking a sleeping
// thread through a condition variable takes here. Between jobs a thread
// spins a little while for the next one before it sleeps on the job count.
class TPartPool {
public:
  ~TPartPool() { Stop(); }

  // False when another caller has the pool or it has no threads.
  bool Run(size_t n, const std::function<void(size_t)>& part) {
    if (FOwned.test_and_set(std::memory_order_acquire)) return false;
    if (!Start()) {
      FOwned.clear(std::memory_order_release);
      return false;
    }
    TJob job{&part, n};
    FJob.store(&job, std::memory_order_release);
    FGeneration.fetch_add(1, std::memory_order_seq_cst);
    if (FSleeping.load(std::memory_order_seq_cst) > 0) FGeneration.notify_all();
    part(0);
    job.Done.fetch_add(1, std::memory_order_acq_rel);
    Work(job);
    for (unsigned spin = 0; job.Done.load(std::memory_order_acquire) < n; ++spin) Pause(spin);
    // A thread that took the job's address before it went may still look at
    // it. Both sides store, then load the other's (sequentially consistent).
    FJob.store(nullptr, std::memory_order_seq_cst);
    for (unsigned spin = 0; FLooking.load(std::memory_order_seq_cst) > 0; ++spin) Pause(spin);
    FOwned.clear(std::memory_order_release);
    return true;
  }

  void Stop() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> g(FLock);
      FQuit.store(true);
      FGeneration.fetch_add(1);
      FGeneration.notify_all();
      threads.swap(FThreads);
    }
    for (auto& t : threads) t.join();
    FQuit.store(false);
  }

  size_t Count() {
    std::lock_guard<std::mutex> g(FLock);
    return FThreads.size();
  }

private:
  struct TJob {
    const std::function<void(size_t)>* Part;
    size_t N;
    std::atomic<size_t> Next{1}, Done{0};
  };

  // Waiting for others: spins, then yields, then (a long part, reading
  // files) sleeps a little at a time.
  static void Pause(unsigned spin) {
    if (spin < 4096) _mm_pause();
    else if (spin < 8192) std::this_thread::yield();
    else std::this_thread::sleep_for(std::chrono::microseconds(50));
  }

  static void Work(TJob& job) {
    for (size_t i; (i = job.Next.fetch_add(1, std::memory_order_relaxed)) < job.N;) {
      (*job.Part)(i);
      job.Done.fetch_add(1, std::memory_order_acq_rel);
    }
  }

  bool Start() {
    std::lock_guard<std::mutex> g(FLock);
    if (!FThreads.empty()) return true;
    // One thread fewer than the cores this process may run on (a process
    // pinned to a few cores would have spinning threads wait for them).
    const unsigned n = std::max(2u, AllowedCores()) - 1;
    // A thread counts changes from the generation it was made in, not from
    // the one it sees at its first turn: a turn that comes only after the
    // stop (a loaded machine) would wait for a change that never comes.
    const uint32_t born = FGeneration.load(std::memory_order_acquire);
    try {
      for (unsigned i = 0; i < n; ++i) FThreads.emplace_back([this, born] { Loop(born); });
    } catch (const std::system_error&) {
    }
    return !FThreads.empty();
  }

  void Loop(uint32_t seen) {
    GOnKept = true;
    using TClock = std::chrono::steady_clock;
    constexpr auto SpinFor = std::chrono::microseconds(50);
    for (;;) {
      uint32_t now = FGeneration.load(std::memory_order_acquire);
      const auto until = TClock::now() + SpinFor;
      for (unsigned spin = 1; now == seen; ++spin) {
        _mm_pause();
        if (spin % 64 == 0 && TClock::now() > until) {
          FSleeping.fetch_add(1, std::memory_order_seq_cst);
          FGeneration.wait(seen, std::memory_order_seq_cst);
          FSleeping.fetch_sub(1, std::memory_order_relaxed);
        }
        now = FGeneration.load(std::memory_order_acquire);
      }
      seen = now;
      if (FQuit.load()) return;
      FLooking.fetch_add(1, std::memory_order_seq_cst);
      if (TJob* job = FJob.load(std::memory_order_seq_cst)) Work(*job);
      FLooking.fetch_sub(1, std::memory_order_release);
    }
  }

  std::atomic_flag FOwned = ATOMIC_FLAG_INIT;
  std::atomic<TJob*> FJob{nullptr};
  std::atomic<uint32_t> FGeneration{0};
  std::atomic<int> FSleeping{0}, FLooking{0};
  std::atomic<bool> FQuit{false};
  std::mutex FLock;
  std::vector<std::thread> FThreads;
};

struct TSet {
  std::mutex Lock;
  std::vector<std::unique_ptr<TKept>> All;
  std::vector<TKept*> Idle;
  bool Quit = false;
  std::atomic<const QCoreApplication*> App{nullptr};  // the one whose end stops the threads
  TPartPool Parts;

  ~TSet() { Stop(); }

  void Loop(TKept* k) {
    GOnKept = true;
    std::unique_lock<std::mutex> g(Lock);
    for (;;) {
      k->Go.wait(g, [&] { return Quit || k->Task; });
      if (!k->Task) return;  // quitting, idle
      std::function<void()> task = std::move(k->Task), ended = std::move(k->Ended);
      k->Task = nullptr;
      k->Ended = nullptr;
      g.unlock();
      task();
      task = nullptr;  // what it holds goes on this thread, unlocked
      g.lock();
      const bool quit = Quit;
      if (!quit) Idle.push_back(k);
      g.unlock();
      // Idle again before the caller hears of the end: a task it runs
      // next finds this thread.
      if (ended) ended();
      ended = nullptr;
      if (quit) return;
      g.lock();
    }
  }

  // Every thread ends after its task; the set can start again afterwards.
  void Stop() {
    std::vector<std::unique_ptr<TKept>> ending;
    {
      std::lock_guard<std::mutex> g(Lock);
      Quit = true;
      for (auto& k : All) k->Go.notify_one();
      ending.swap(All);
      Idle.clear();
    }
    Parts.Stop();
    for (auto& k : ending)
      if (k->Thread.joinable()) k->Thread.join();
    std::lock_guard<std::mutex> g(Lock);
    Quit = false;
  }
};

TSet& Set() {
  static TSet set;
  return set;
}

// The threads stop when the application object that saw them started goes
// (on its thread), before Qt's per-thread data of them (font engines) is
// torn down; at static destruction that data would already be gone.
void StopWithTheApplication(TSet& s) {
  const QCoreApplication* app = QCoreApplication::instance();
  if (!app || s.App.load(std::memory_order_acquire) == app ||
      QThread::currentThread() != app->thread())
    return;
  s.App.store(app, std::memory_order_release);  // only its own thread gets here
  qAddPostRoutine([] {
    TSet& set = Set();
    set.Stop();
    set.App.store(nullptr, std::memory_order_release);
  });
}

}  // namespace

void Run(std::function<void()> task, std::function<void()> ended) {
  if (!task) return;
  TSet& s = Set();
  StopWithTheApplication(s);
  std::lock_guard<std::mutex> g(s.Lock);
  TKept* k = nullptr;
  if (!s.Idle.empty()) {
    k = s.Idle.back();
    s.Idle.pop_back();
  } else {
    auto kept = std::make_unique<TKept>();
    k = kept.get();
    k->Thread = std::thread([k, &s] { s.Loop(k); });  // std::system_error when none is to be had
    s.All.push_back(std::move(kept));
  }
  k->Task = std::move(task);
  k->Ended = std::move(ended);
  k->Go.notify_one();
}

bool TGroup::Start(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> g(FLock);
    ++FRunning;
  }
  try {
    Run(std::move(task), [this] {
      // The group may go once the count is down and the lock let go.
      std::lock_guard<std::mutex> g(FLock);
      if (--FRunning == 0) FEnded.notify_all();
    });
    return true;
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> g(FLock);
    --FRunning;
    return false;
  }
}

void TGroup::Wait() {
  std::unique_lock<std::mutex> g(FLock);
  FEnded.wait(g, [this] { return FRunning == 0; });
}

void RunParts(size_t n, const std::function<void(size_t)>& part) {
  if (n == 0) return;
  if (n == 1) {
    part(0);
    return;
  }
  const bool splitHere = GSplits;  // only ever set on a kept thread
  const TInParts inParts;
  TSet& s = Set();
  StopWithTheApplication(s);
  if (s.Parts.Run(n, part)) return;
  if (splitHere) {
    for (size_t i = 0; i < n; ++i) part(i);
    return;
  }
  TGroup group;
  std::vector<size_t> left;  // parts that got no thread
  for (size_t i = 1; i < n; ++i)
    if (!group.Start([&part, i] { part(i); })) left.push_back(i);
  part(0);
  for (size_t i : left) part(i);
  group.Wait();
}

bool OnKeptThread() { return (GOnKept && !GSplits) || GInParts; }

TSplitHere::TSplitHere(bool splits) : FBefore(GSplits) { GSplits = GOnKept && splits; }
TSplitHere::~TSplitHere() { GSplits = FBefore; }

size_t Count() {
  TSet& s = Set();
  std::lock_guard<std::mutex> g(s.Lock);
  return s.All.size() + s.Parts.Count();
}

}  // namespace KeptThreads
