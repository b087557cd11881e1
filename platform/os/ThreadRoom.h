#pragma once
// How many more threads this process may start, as far as the system tells:
// the task limits of its control groups (pids.max of every level, version 1
// and 2), the user's process limit (for a user the kernel holds to it) and
// the kernel's own thread limit. A thread pool that starts its threads only
// when work comes and loses the work when one is refused (GDAL's) must not
// be asked for more than this.

#include <cstdint>
#include <string>

namespace os {

struct TaskLimit {
  int64_t room = -1;        // threads that may still start; -1: no limit found
  std::string description;  // e.g. "task limit of the control group /jobs/7: pids.max = 6"
};

// The limit that leaves the fewest threads to start now.
TaskLimit TightestTaskLimit();

// The threads this process may still start: the tightest limit's room, and
// under a limit met earlier that no file shows, what the process held then
// less what it holds now; INT64_MAX when no limit is known.
int64_t ThreadRoom();

// The threads this process has now (1 when it cannot be read).
int64_t ThreadsOfProcess();

}  // namespace os
