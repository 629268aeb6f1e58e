#include "platform/kept_threads.h"

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace KeptThreads {
namespace {

thread_local bool GOnKept = false;

struct TKept {
  std::thread Thread;
  std::function<void()> Task, Ended;  // set from the hand-over to the start
  std::condition_variable Go;
};

struct TSet {
  std::mutex Lock;
  std::vector<std::unique_ptr<TKept>> All;
  std::vector<TKept*> Idle;
  bool Quit = false;
  const QCoreApplication* App = nullptr;  // the one whose end stops the threads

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

}  // namespace

void Run(std::function<void()> task, std::function<void()> ended) {
  if (!task) return;
  TSet& s = Set();
  // The threads stop when the application object that saw them started
  // goes (on its thread), before Qt's per-thread data of them is torn down.
  if (const QCoreApplication* app = QCoreApplication::instance();
      app && QThread::currentThread() == app->thread()) {
    bool first = false;
    {
      std::lock_guard<std::mutex> g(s.Lock);
      first = s.App != app;
      s.App = app;
    }
    if (first)
      qAddPostRoutine([] {
        TSet& set = Set();
        set.Stop();
        std::lock_guard<std::mutex> g(set.Lock);
        set.App = nullptr;
      });
  }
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
  TGroup group;
  std::vector<size_t> left;  // parts that got no thread
  for (size_t i = 1; i < n; ++i)
    if (!group.Start([&part, i] { part(i); })) left.push_back(i);
  part(0);
  for (size_t i : left) part(i);
  group.Wait();
}

bool OnKeptThread() { return GOnKept; }

size_t Count() {
  TSet& s = Set();
  std::lock_guard<std::mutex> g(s.Lock);
  return s.All.size();
}

}  // namespace KeptThreads
