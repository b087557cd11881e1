// The worker pool: every index done once whatever threads the system gives
// (the starter refuses after a few), the first error rethrown once every
// thread is joined, and a refusal remembered with what refused it.

#include "platform/os/ParallelFor.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/os/ChildReaper.h"
#include "platform/os/ThreadRoom.h"
#include "platform/os/Threads.h"
#include "tests/fixtures/RefusedThreads.h"

namespace {

// The calling thread works too, as worker 0. The threads wanted are therefore the smaller of count
// and workers, less one, cut to what the system allows: 2 indices with 8 workers want one thread.
TEST(ParallelFor, EveryIndexRunsOnceOnTheThreadsTheSystemGives) {
  struct Case {
    const char* label;
    int64_t count;
    int32_t workers, allowed;
    int32_t started;  // threads the pool starts
  };
  const Case cases[] = {
      {"all threads given", 1000, 4, 99, 3},         {"one of three given", 1000, 4, 1, 1},
      {"every thread refused", 1000, 8, 0, 0},       {"fewer indices than workers", 2, 8, 99, 1},
      {"one worker starts no thread", 50, 1, 99, 0}, {"no work", 0, 4, 99, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fixtures::RefusedThreads starter(c.allowed);
    std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(c.count));
    std::mutex mu;
    std::set<int32_t> workers;
    std::set<std::thread::id> threads;
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> workerZeroOnCaller{true};
    const int32_t started = os::ParallelFor(c.count, c.workers, [&](int64_t i, int32_t w) {
      ++runs[static_cast<size_t>(i)];
      // Holds both ways: worker 0 runs on the caller, and no other worker number does.
      if ((w == 0) != (std::this_thread::get_id() == caller)) workerZeroOnCaller = false;
      // The sets need the lock because several workers insert at once; the counters above are
      // atomic.
      std::lock_guard lock(mu);
      workers.insert(w);
      threads.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(starter.Started(), c.started);
    for (const auto& r : runs) ASSERT_EQ(r.load(), 1);
    EXPECT_TRUE(workerZeroOnCaller);
    for (int32_t w : workers) EXPECT_LE(w, c.started);
    // An upper bound only, since a quick thread may take the indices before another gets one.
    EXPECT_LE(threads.size(), static_cast<size_t>(c.started) + 1);
  }
}

TEST(ParallelFor, TheFirstErrorIsRethrownOnceEveryThreadIsJoined) {
  // With 0 allowed the caller does all the work itself, and the error must come out the same way.
  for (const int32_t allowed : {3, 0}) {
    SCOPED_TRACE(allowed);
    fixtures::RefusedThreads starter(allowed);
    std::atomic<int32_t> running{0};
    std::atomic<int64_t> calls{0};
    try {
      os::ParallelFor(100000, 4, [&](int64_t i, int32_t) {
        ++running;
        ++calls;
        std::this_thread::yield();
        // Counted down before the throw, so the failing piece does not leave the count above zero.
        --running;
        if (i == 100) throw std::runtime_error("piece 100");
      });
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "piece 100");
    }
    EXPECT_EQ(running.load(), 0);     // no call still under way
    EXPECT_LT(calls.load(), 100000);  // the handing out stopped
  }
}

TEST(WorkerThreads, TheCallerSeesHowManyStartedAndJoinRethrowsABodysError) {
  // Five threads are asked for and two given. The third start is refused and ends the attempts,
  // hence one refusal and not three.
  fixtures::RefusedThreads starter(2);
  std::atomic<int32_t> ran{0};
  os::WorkerThreads threads(5, [&](int32_t worker) {
    ++ran;
    // Numbers start at 1 here, so with two threads started the second is the one that fails.
    if (worker == 2) throw std::runtime_error("worker 2");
  });
  EXPECT_EQ(threads.Started(), 2);
  EXPECT_EQ(starter.Refused(), 1);  // (no start is tried past the first refusal)
  EXPECT_THROW(threads.Join(), std::runtime_error);
  EXPECT_EQ(ran.load(), 2);
  threads.Join();  // (joined already: nothing more to report)
}

TEST(KeptWorkers, EveryLoopRunsEachIndexOnceOnTheSameThreads) {
  for (const int32_t allowed : {99, 1, 0}) {
    SCOPED_TRACE(allowed);
    fixtures::RefusedThreads starter(allowed);
    os::KeptWorkers pool(4);
    // The pool counts the caller as a worker, so 4 workers need 3 threads; with 1 allowed there
    // are 2 workers.
    EXPECT_EQ(pool.Workers(), 1 + std::min(allowed, 3));
    std::mutex mu;
    std::set<std::thread::id> threads;
    for (int64_t loop = 0; loop < 50; ++loop) {
      // Runs from 0 to 6, so some loops have fewer indices than the pool has workers.
      const int64_t count = loop % 7;  // empty loops among them
      std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(count));
      std::atomic<bool> beforeCaller{true};
      bool alongsideRan = false;
      const auto caller = std::this_thread::get_id();
      pool.Run(
          count,
          [&](int64_t i, int32_t w) {
            ++runs[static_cast<size_t>(i)];
            EXPECT_LT(w, pool.Workers());
            // The thread is compared first, so only the caller goes on to read alongsideRan, a
            // plain bool that the caller itself writes. Reading it from other threads would be a
            // data race.
            if (std::this_thread::get_id() == caller && !alongsideRan) beforeCaller = false;
            std::lock_guard lock(mu);
            threads.insert(std::this_thread::get_id());
          },
          [&] { alongsideRan = true; });
      EXPECT_TRUE(alongsideRan);
      EXPECT_TRUE(beforeCaller);  // the caller takes indices only after its own work
      for (const auto& r : runs) ASSERT_EQ(r.load(), 1) << "loop " << loop;
    }
    // The set gathers threads over all 50 loops, so threads made anew for each loop could push it
    // past this bound.
    EXPECT_LE(threads.size(), static_cast<size_t>(pool.Workers()));
    EXPECT_EQ(starter.Started(), pool.Workers() - 1);  // started once, not per loop
  }
}

TEST(KeptWorkers, AFailureEndsItsLoopOnlyAndIsRethrownWhenEveryCallIsDone) {
  fixtures::RefusedThreads starter(3);
  os::KeptWorkers pool(4);
  std::atomic<int32_t> running{0};
  EXPECT_THROW(pool.Run(100000,
                        [&](int64_t i, int32_t) {
                          ++running;
                          std::this_thread::yield();
                          --running;
                          if (i == 100) throw std::runtime_error("piece 100");
                        }),
               std::runtime_error);
  EXPECT_EQ(running.load(), 0);
  // The caller's own work failing stops the loop as well.
  std::atomic<int64_t> calls{0};
  EXPECT_THROW(pool.Run(
                   1000000, [&](int64_t, int32_t) { ++calls; }, [] { throw std::logic_error("alongside"); }),
               std::logic_error);
  EXPECT_LT(calls.load(), 1000000);
  // The next loop runs whole.
  std::atomic<int64_t> sum{0};
  // The same pool is used after two failed loops. The indices 0 to 999 add up to 499500, so a
  // missed index would lower the sum.
  pool.Run(1000, [&](int64_t i, int32_t) { sum += i; });
  EXPECT_EQ(sum.load(), 999 * 1000 / 2);
}

TEST(Threads, ARefusalIsRememberedInTheWordsOfTheSystem) {
  EXPECT_EQ(os::ThreadRefusal(), "");
  {
    fixtures::RefusedThreads starter(0);
    EXPECT_THROW(os::StartThread([] {}), std::system_error);
    const std::string text = os::ThreadRefusal();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind("the system refused to start a thread (", 0), 0u) << text;
    // The system's own words are fetched from the error code, so the check does not depend on how
    // a platform phrases them.
    EXPECT_NE(text.find(std::make_error_code(std::errc::resource_unavailable_try_again).message()), std::string::npos)
        << text;
    EXPECT_GE(os::ThreadsWhenRefused(), 1);
    // After a refusal, the room reported may not exceed the number of threads there were at that
    // moment.
    EXPECT_LE(os::ThreadRoom(), os::ThreadsWhenRefused());
  }
  // The remembered refusal does not outlast the fixture's scope.
  EXPECT_EQ(os::ThreadRefusal(), "");
}

TEST(ThreadRoom, ARunningThreadIsCountedAndALimitSaysWhatItIs) {
  std::mutex mu;
  std::condition_variable cv;
  bool release = false;
  // Waiting on the condition keeps the thread alive while it is counted. The predicate also covers
  // the case where release is set before the wait begins.
  std::thread t = os::StartThread([&] {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return release; });
  });
  EXPECT_GE(os::ThreadsOfProcess(), 2);
  {
    std::lock_guard lock(mu);
    // Set under the lock, or the thread could test the flag, miss the notification and wait for
    // good, which would hang the join.
    release = true;
  }
  cv.notify_all();
  t.join();
  const os::TaskLimit limit = os::TightestTaskLimit();
  // A negative room is exempt from the check, so a description is required only where room is zero
  // or more.
  if (limit.room >= 0) {
    EXPECT_FALSE(limit.description.empty());
  }
}

// A child whose reaper thread is refused is reaped by the next call.
TEST(ChildReaper, AChildLeftWithoutAThreadIsReapedLater) {
  fixtures::RefusedThreads starter(0);
  const pid_t first = ::fork();
  ASSERT_GE(first, 0);
  if (first == 0) ::_exit(0);
  os::ReapWhenDone(first);
  siginfo_t info{};
  // WNOWAIT waits for the child to end but leaves it to be reaped. It is then certain to be ready
  // when the second call to ReapWhenDone looks for it.
  ASSERT_EQ(::waitid(P_PID, first, &info, WEXITED | WNOWAIT), 0);  // ended, not reaped
  const pid_t second = ::fork();
  ASSERT_GE(second, 0);
  if (second == 0) ::_exit(0);
  os::ReapWhenDone(second);
  int status = 0;
  EXPECT_EQ(::waitpid(first, &status, WNOHANG), -1);  // no child of ours any more
  EXPECT_EQ(errno, ECHILD);
  ::waitpid(second, &status, 0);
}

}  // namespace
