/*
 * Splits indexed work between the calling thread, which is worker 0, and helper threads numbered
 * from 1. Workers draw indices from a shared atomic counter, so a slow call holds up its own
 * worker while the others go on. ParallelFor starts and joins its threads within one call;
 * KeptWorkers parks them on a condition variable and opens one loop after another by raising
 * loop_. In both, the first exception is kept under a mutex and rethrown on the caller once the
 * workers are done.
 */
#include "platform/os/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "platform/os/Threads.h"

namespace os {

int32_t DefaultWorkerCount() {
  if (const char* env = std::getenv("QUARNEL_THREADS")) {
    const int n = std::atoi(env);
    // Zero, a negative number or text that atoi reads as 0 falls through to the hardware count,
    // which may itself be 0 when unknown and is then raised to 1.
    if (n >= 1) return n;
  }
  return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

WorkerThreads::WorkerThreads(int32_t threads, const std::function<void(int32_t worker)>& body) : body_(body) {
  threads_.reserve(static_cast<size_t>(std::max(0, threads)));
  for (int32_t w = 1; w <= threads; ++w) {
    try {
      threads_.push_back(StartThread([this, w] {
        try {
          body_(w);
        } catch (...) {
          std::lock_guard lock(mu_);
          if (!failure_) failure_ = std::current_exception();
        }
      }));
    } catch (const std::system_error&) {
      break;  // (the threads started and the caller do this one's share)
    } catch (...) {
      // A constructor that throws gets no destructor call, and destroying a joinable std::thread
      // ends the program, so the started threads are joined first.
      for (auto& t : threads_) t.join();
      throw;
    }
  }
}

WorkerThreads::~WorkerThreads() {
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

void WorkerThreads::Join() {
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

int32_t ParallelFor(int64_t count, int32_t workers, const std::function<void(int64_t index, int32_t worker)>& fn) {
  if (count <= 0) return 0;
  // More workers than indices would idle: 8 workers for 3 indices become 3, so at most two threads
  // start.
  workers = static_cast<int32_t>(std::clamp<int64_t>(workers, 1, count));
  std::atomic<int64_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mu;
  std::exception_ptr failure;
  const auto work = [&](int32_t worker) {
    for (int64_t i; !stop.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < count;) {
      try {
        fn(i, worker);
      } catch (...) {
        std::lock_guard lock(mu);
        if (!failure) failure = std::current_exception();
        stop = true;
      }
    }
  };
  if (workers == 1) {
    work(0);
  } else {
    WorkerThreads threads(workers - 1, work);
    work(0);
    threads.Join();  // (work lets nothing out: the failure is kept above)
    if (failure) std::rethrow_exception(failure);
    return threads.Started();
  }
  if (failure) std::rethrow_exception(failure);
  return 0;
}

KeptWorkers::KeptWorkers(int32_t workers) {
  if (workers > 1) threads_ = std::make_unique<WorkerThreads>(workers - 1, [this](int32_t w) { Serve(w); });
}

KeptWorkers::~KeptWorkers() {
  {
    std::lock_guard lock(mu_);
    finished_ = true;
  }
  opened_.notify_all();
  threads_.reset();  // (joins them)
}

void KeptWorkers::Take(int32_t worker) {
  for (int64_t i; (i = next_.fetch_add(1)) < count_;) {
    try {
      (*fn_)(i, worker);
    } catch (...) {
      std::lock_guard lock(mu_);
      if (!failure_) failure_ = std::current_exception();
      next_ = count_;  // the handing out stops; calls under way finish
    }
  }
}

void KeptWorkers::Serve(int32_t worker) {
  uint64_t served = 0;
  for (;;) {
    {
      std::unique_lock lock(mu_);
      // Comparing with the loop last served keeps a thread from taking the same loop twice and
      // lets it notice one opened before it began to wait.
      opened_.wait(lock, [&] { return finished_ || loop_ != served; });
      if (finished_) return;
      served = loop_;
    }
    Take(worker);
    std::lock_guard lock(mu_);
    if (--busy_ == 0) closed_.notify_all();
  }
}

void KeptWorkers::Run(int64_t count, const std::function<void(int64_t, int32_t)>& fn,
                      const std::function<void()>& alongside) {
  {
    std::lock_guard lock(mu_);
    count_ = std::max<int64_t>(0, count);
    fn_ = &fn;
    next_ = 0;
    failure_ = nullptr;
    // Counts the threads without the caller; each must check in, even for a count of 0, before Run
    // returns and fn may go out of scope.
    busy_ = Workers() - 1;
    ++loop_;
  }
  opened_.notify_all();
  if (alongside) {
    try {
      alongside();
    } catch (...) {
      std::lock_guard lock(mu_);
      if (!failure_) failure_ = std::current_exception();
      next_ = count_;
    }
  }
  Take(0);
  std::unique_lock lock(mu_);
  closed_.wait(lock, [&] { return busy_ == 0; });
  fn_ = nullptr;
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

}  // namespace os
