/*
 * Starts threads through a replaceable starter and remembers the first refusal. The starter, the
 * refusal's text and the thread count share one process-wide record behind one mutex. That mutex
 * is held just to copy or change them, and is free again while a thread starts or the limits are
 * read.
 */
#include "platform/os/Threads.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/os/ThreadRoom.h"

namespace os {

namespace {

struct Starts {
  std::mutex mu;
  ThreadStarter starter;
  std::string refusal;
  int64_t threadsWhenRefused = 0;
};

Starts& TheStarts() {
  static Starts s;
  return s;
}

std::string RefusalText(const std::system_error& e) {
  // Room is clamped at 0 for a group over its limit, so that case is described too; -1, no limit
  // found, falls through to the system's message.
  const TaskLimit limit = TightestTaskLimit();
  // A limit with no room left is what refused it; otherwise the system's
  // own words.
  const std::string why = limit.room == 0              ? limit.description
                          : e.code().message().empty() ? std::string(e.what())
                                                       : e.code().message();
  return "the system refused to start a thread (" + why + ")";
}

}  // namespace

std::thread StartThread(std::function<void()> body) {
  Starts& s = TheStarts();
  ThreadStarter starter;
  {
    // Copied out so the lock is released before the start: a refusal goes to NoteThreadRefused,
    // which takes this non-recursive mutex again.
    std::lock_guard lock(s.mu);
    starter = s.starter;
  }
  try {
    return starter ? starter(std::move(body)) : std::thread(std::move(body));
  } catch (const std::system_error& e) {
    NoteThreadRefused(e);
    throw;
  }
}

void NoteThreadRefused(const std::system_error& refusal) {
  // (Only the first is described: the limit's files are read once.)
  if (!ThreadRefusal().empty()) return;
  const int64_t threads = ThreadsOfProcess();
  std::string text = RefusalText(refusal);
  Starts& s = TheStarts();
  std::lock_guard lock(s.mu);
  // Tested again because two refused threads may both pass the check above; text and count are set
  // together, from the same refusal.
  if (s.refusal.empty()) s.refusal = std::move(text), s.threadsWhenRefused = threads;
}

void SetThreadStarter(ThreadStarter starter) {
  Starts& s = TheStarts();
  std::lock_guard lock(s.mu);
  s.starter = std::move(starter);
}

std::string ThreadRefusal() {
  Starts& s = TheStarts();
  std::lock_guard lock(s.mu);
  return s.refusal;
}

int64_t ThreadsWhenRefused() {
  Starts& s = TheStarts();
  std::lock_guard lock(s.mu);
  return s.threadsWhenRefused;
}

void ForgetThreadRefusals() {
  Starts& s = TheStarts();
  std::lock_guard lock(s.mu);
  s.refusal.clear();
  s.threadsWhenRefused = 0;
}

}  // namespace os
