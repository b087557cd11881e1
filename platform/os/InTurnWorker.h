#pragma once
// A thread of its own for one step of a pass that must see its pieces in
// turn (running sums, a file written front to back) while the caller goes
// on with the next piece. Pieces are done one after another in the order
// handed. The first one that fails stops the rest (they are dropped) and
// its error is rethrown to the caller at the next Hand or Wait. When the
// system refuses the thread, or QUARNEL_THREADS is 1, each piece is done on
// the caller as it is handed.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace os {

class InTurnWorker {
 public:
  // `most`: the pieces handed and not yet done (at least 1); Hand waits
  // while there are as many.
  explicit InTurnWorker(size_t most = 2);
  // Waits for the pieces handed; an error left is dropped (Wait reports it).
  ~InTurnWorker();
  InTurnWorker(const InTurnWorker&) = delete;
  InTurnWorker& operator=(const InTurnWorker&) = delete;

  // Hands the next piece; rethrows an earlier piece's failure instead.
  void Hand(std::function<void()> piece);
  // Waits until every piece handed is done; rethrows the first failure.
  void Wait();

 private:
  void Run();
  void RethrowFailure();

  size_t most_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queued_;
  bool busy_ = false;  // the thread is doing a piece
  bool stop_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace os
