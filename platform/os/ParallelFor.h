#pragma once
// The platform's one worker pool. Work is split between the calling thread
// and the threads the pool starts; a thread the system refuses is not an
// error: the pool starts what it can and the threads it has (the caller at
// least) do the rest. The first error raised is rethrown on the caller once
// every thread is joined, and the threads are joined whatever happens.

#include <cstdint>
#include <exception>
#include <functional>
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

}  // namespace os
