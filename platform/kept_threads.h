// Worker threads kept from one job to the next. A thread keeps what Qt
// caches per thread (font engines: a thread's first text loads them under
// Qt's process-wide font lock, milliseconds each), so short-lived pools of
// workers need not pay for it again. The threads end with the application
// object (while Qt's data still stands), or at exit without one.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace KeptThreads {

// Runs task on an idle kept thread, a new one when none is idle (throws
// std::system_error when no thread can be made), then ended, once the
// thread is idle again: a caller waiting for it may go (and free what the
// task used) as soon as ended has told it.
void Run(std::function<void()> task, std::function<void()> ended = nullptr);
// Tasks on kept threads, waited for together.
class TGroup {
public:
  TGroup() = default;
  TGroup(const TGroup&) = delete;
  TGroup& operator=(const TGroup&) = delete;
  ~TGroup() { Wait(); }
  // False when no thread could be had: the task does not run.
  bool Start(std::function<void()> task);
  // Until every task started has ended and its thread is idle again.
  void Wait();

private:
  std::mutex FLock;
  std::condition_variable FEnded;
  size_t FRunning = 0;
};

// Runs part(0) .. part(n - 1) and returns when all have: part(0) on the
// caller's thread, the others on kept threads and the caller, each taken by
// the first of them that is free (so parts must not wait for each other).
void RunParts(size_t n, const std::function<void(size_t)>& part);
// True on a kept thread, and on the caller of RunParts while it runs parts
// (work there splits no further over others).
bool OnKeptThread();
// On a kept thread, while it lasts and splits is true, its work splits as
// the GUI thread's does, over the part pool when no other caller has it
// (else its parts run on this thread). For the last jobs of a batch, when
// cores would be idle otherwise.
class TSplitHere {
public:
  explicit TSplitHere(bool splits);
  ~TSplitHere();
  TSplitHere(const TSplitHere&) = delete;
  TSplitHere& operator=(const TSplitHere&) = delete;

private:
  bool FBefore;
};
// Threads kept now (idle or busy).
size_t Count();

}  // namespace KeptThreads
