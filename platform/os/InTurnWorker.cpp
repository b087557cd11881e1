/*
 * Runs handed pieces one by one on a single thread, with the queue, the busy flag and a failure
 * shared under one mutex. One condition variable wakes both sides, so each wait tests its own
 * condition again. Without a thread, Hand runs the piece directly and its exception reaches the
 * caller there.
 */
#include "platform/os/InTurnWorker.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/os/ParallelFor.h"
#include "platform/os/Threads.h"

namespace os {

InTurnWorker::InTurnWorker(size_t most) : most_(std::max<size_t>(1, most)) {
  if (DefaultWorkerCount() == 1) return;
  try {
    thread_ = StartThread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: Hand does each piece itself.
  }
}

InTurnWorker::~InTurnWorker() {
  if (!thread_.joinable()) return;
  {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return queued_.empty() && !busy_; });
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void InTurnWorker::RethrowFailure() {
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void InTurnWorker::Hand(std::function<void()> piece) {
  if (!thread_.joinable()) {
    RethrowFailure();
    piece();
    return;
  }
  std::unique_lock lock(mu_);
  // The running piece counts too: with most_ at 2, one running and one queued make the caller
  // wait. A failure also ends the wait.
  cv_.wait(lock, [&] { return failure_ || queued_.size() + (busy_ ? 1 : 0) < most_; });
  RethrowFailure();
  queued_.push_back(std::move(piece));
  cv_.notify_all();
}

void InTurnWorker::Wait() {
  if (thread_.joinable()) {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return queued_.empty() && !busy_; });
  }
  RethrowFailure();
}

void InTurnWorker::Run() {
  std::unique_lock lock(mu_);
  for (;;) {
    cv_.wait(lock, [&] { return stop_ || !queued_.empty(); });
    if (queued_.empty()) return;
    std::function<void()> piece = std::move(queued_.front());
    queued_.pop_front();
    // Set before unlocking, or Wait could see an empty queue while the piece still runs.
    busy_ = true;
    lock.unlock();
    std::exception_ptr failed;
    try {
      piece();
    } catch (...) {
      failed = std::current_exception();
    }
    piece = nullptr;  // (what it holds goes before the caller hears it is done)
    lock.lock();
    busy_ = false;
    if (failed) {
      failure_ = failed;
      queued_.clear();
    }
    cv_.notify_all();
  }
}

}  // namespace os
