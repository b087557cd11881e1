#pragma once
// The one place the platform starts a thread. The system may refuse one (a
// task limit of the control group, the user's process limit): a refusal is
// a std::system_error from StartThread, and every caller has a way on
// without the thread. The first refusal is remembered, with the limit that
// made it, for what comes after (how many threads others may ask for) and
// for the note that tells why a run was slower.

#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

namespace os {

// Starts a thread running `body`, or throws std::system_error when the
// system refuses one (as std::thread's constructor does).
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

// Starts `body` on a thread through the current starter. A refusal is
// noted (ThreadRefusal) and rethrown.
std::thread StartThread(std::function<void()> body);

// Notes a refusal met outside StartThread: a std::async whose thread the
// system refused (its work is then deferred to the wait for it).
void NoteThreadRefused(const std::system_error& refusal);

// Replaces the starter (a test's that refuses after a few threads); an
// empty one restores std::thread. Set while no thread is being started.
void SetThreadStarter(ThreadStarter starter);

// What the first refused thread met, e.g. "the system refused to start a
// thread (task limit of the control group /jobs/7: pids.max = 6)"; empty
// while none was refused.
std::string ThreadRefusal();
// The threads the process had when the system first refused one (0: none
// refused): what it can hold at most under a limit that cannot be read.
int64_t ThreadsWhenRefused();

// Forgets the refusals noted (a test's fresh start).
void ForgetThreadRefusals();

}  // namespace os
