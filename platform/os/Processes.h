#pragma once
// Whether another process still runs: the test that tells a dead process's
// leftovers (temporary folders, partial outputs) from a live one's.

#include <cstdint>

namespace os {

// True while a process of that id exists, also one owned by another user.
bool ProcessIsRunning(int64_t pid);
int64_t CurrentProcessId();

}  // namespace os
