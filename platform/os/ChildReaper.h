#pragma once
// Reaps a child process that may run long after its spawner returns (an
// opener that keeps a document's program in its foreground, the clipboard
// owner): a detached thread waits for it. When the system refuses that
// thread the child is kept on a list instead, and every later call reaps
// those of it that have ended; one still running at the host's exit is left
// to the system (it is then no zombie of ours).

#include <sys/types.h>

namespace os {

void ReapWhenDone(pid_t pid);

}  // namespace os
