/*
 * Waits for children on detached threads; only when a thread cannot start does the pid join a
 * mutex-guarded list, which is swept without blocking at the start of each later call.
 */
#include "platform/os/ChildReaper.h"

#include <sys/wait.h>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/os/Threads.h"

namespace os {

namespace {

struct Unreaped {
  std::mutex mu;
  std::vector<pid_t> children;
};

Unreaped& TheUnreaped() {
  static Unreaped u;
  return u;
}

void ReapEnded() {
  Unreaped& u = TheUnreaped();
  std::lock_guard lock(u.mu);
  std::erase_if(u.children, [](pid_t pid) {
    int status = 0;
    // WNOHANG gives 0 while the child still runs, so only such pids stay listed.
    return ::waitpid(pid, &status, WNOHANG) != 0;  // (ended, or no child of ours any more)
  });
}

}  // namespace

void ReapWhenDone(pid_t pid) {
  ReapEnded();
  try {
    StartThread([pid] {
      int status = 0;
      ::waitpid(pid, &status, 0);
    }).detach();
  } catch (const std::system_error&) {
    Unreaped& u = TheUnreaped();
    std::lock_guard lock(u.mu);
    u.children.push_back(pid);
  }
}

}  // namespace os
