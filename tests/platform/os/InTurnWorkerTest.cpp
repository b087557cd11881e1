// A step of a pass done on a thread of its own: its pieces in the order
// handed, the first failure stopping the rest and reaching the caller, and
// the same outcome on the caller when the system gives no thread.

#include "platform/os/InTurnWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures/RefusedThreads.h"

namespace {

TEST(InTurnWorker, DoesThePiecesInTurnAndStopsAtTheFirstFailure) {
  for (const int32_t allowed : {1, 0}) {
    SCOPED_TRACE(allowed ? "on its thread" : "thread refused: on the caller");
    fixtures::RefusedThreads threads(allowed);
    std::vector<int> done;  // touched by one piece at a time
    std::atomic<int> held{0}, mostHeld{0};
    {
      os::InTurnWorker worker(3);
      for (int k = 0; k < 200; ++k) {
        mostHeld = std::max(mostHeld.load(), ++held);
        worker.Hand([&, k] {
          if (k % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
          done.push_back(k);
          --held;
        });
      }
      worker.Wait();
      EXPECT_EQ(done.size(), 200u);
      for (int k = 0; k < 200; ++k) ASSERT_EQ(done[static_cast<size_t>(k)], k);
      EXPECT_LE(mostHeld.load(), 4);  // three waiting at most, and the one being handed

      done.clear();
      // A failure: the pieces after it are dropped, and the caller hears of
      // it at its next call, once.
      std::string caught;
      try {
        for (int k = 0; k < 100; ++k) {
          worker.Hand([&, k] {
            if (k == 10) throw std::runtime_error("piece 10 failed");
            done.push_back(k);
          });
        }
        worker.Wait();
      } catch (const std::runtime_error& e) {
        caught = e.what();
      }
      EXPECT_EQ(caught, "piece 10 failed");
      EXPECT_EQ(done.size(), 10u);
      EXPECT_NO_THROW(worker.Wait());
    }
    EXPECT_EQ(threads.Started(), allowed);
  }
}

TEST(InTurnWorker, LeavingWaitsForThePiecesHanded) {
  std::atomic<int> done{0};
  {
    os::InTurnWorker worker(8);
    for (int k = 0; k < 8; ++k)
      worker.Hand([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++done;
      });
  }
  EXPECT_EQ(done.load(), 8);
}

}  // namespace
