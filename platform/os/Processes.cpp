#include "platform/os/Processes.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace os {

bool ProcessIsRunning(int64_t pid) {
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  // Signal 0 only asks; EPERM means the process exists but is not ours.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

int64_t CurrentProcessId() { return ::getpid(); }

}  // namespace os
