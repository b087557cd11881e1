#pragma once
// The platform's one worker pool. Work is split between the calling thread
// and the threads the pool starts; a thread the system refuses is not an
// error: the pool starts what it can and the threads it has (the caller at
// least) do the rest. The first error raised is rethrown on the caller once
// every thread is joined, and the threads are joined whatever happens.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace os {

// QUARNEL_THREADS when set to 1 or more (1: everything on the caller), else
// the hardware concurrency.
int32_t DefaultWorkerCount();

// Threads running one body each, started through StartThread: as many of
// `threads` as the system gives, stopping at the first it refuses. For work
// whose caller has a part of its own (the engine's caller sinks what the
// threads compute); ParallelFor is the plain case.
class WorkerThreads {
 public:
  // Runs body(worker) on threads worker = 1 .. Started().
  WorkerThreads(int32_t threads, const std::function<void(int32_t worker)>& body);
  // Joins every thread (an error a body raised is then dropped: Join
  // reports it).
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  int32_t Started() const { return static_cast<int32_t>(threads_.size()); }
  // Joins every thread, then rethrows the first error a body raised.
  void Join();

 private:
  std::function<void(int32_t)> body_;
  std::vector<std::thread> threads_;
  std::mutex mu_;
  std::exception_ptr failure_;
};

// Calls fn(index, worker) once for each index of [0, count), on the calling
// thread (worker 0) and at most workers - 1 threads (worker 1, 2, ...):
// indices are handed out in increasing order, each to the next worker free,
// so per-worker state lives in a table of `workers` entries. The first
// error fn raises stops the handing out (calls under way finish) and is
// rethrown here. Returns the threads started.
int32_t ParallelFor(int64_t count, int32_t workers, const std::function<void(int64_t index, int32_t worker)>& fn);

// The threads of ParallelFor kept for a run of many short loops (a batch of
// rows after another), so that each loop does not start its threads anew.
// One caller at a time; the threads wait between loops and are joined when
// it goes.
class KeptWorkers {
 public:
  // Starts up to workers - 1 threads, as many as the system gives.
  explicit KeptWorkers(int32_t workers);
  ~KeptWorkers();
  KeptWorkers(const KeptWorkers&) = delete;
  KeptWorkers& operator=(const KeptWorkers&) = delete;

  // The caller and the threads started: fn's workers are 0 .. Workers() - 1.
  int32_t Workers() const { return threads_ ? threads_->Started() + 1 : 1; }
  // Calls fn(index, worker) once for each index of [0, count) as
  // ParallelFor does (worker 0 on the caller), after the caller has run
  // `alongside` (work of its own while the threads begin on the indices;
  // none when empty). Returns once every call is done; the first error of
  // `alongside` or fn stops the handing out and is rethrown then.
  void Run(int64_t count, const std::function<void(int64_t index, int32_t worker)>& fn,
           const std::function<void()>& alongside = {});

 private:
  void Serve(int32_t worker);
  void Take(int32_t worker);

  std::mutex mu_;
  std::condition_variable opened_, closed_;
  uint64_t loop_ = 0;  // loops opened so far
  int32_t busy_ = 0;   // threads not yet done with the open loop
  bool finished_ = false;
  std::exception_ptr failure_;
  // The open loop's work, read by the threads between its opening and close.
  int64_t count_ = 0;
  const std::function<void(int64_t, int32_t)>* fn_ = nullptr;
  std::atomic<int64_t> next_{0};
  std::unique_ptr<WorkerThreads> threads_;  // last: joined before the rest goes
};

}  // namespace os
