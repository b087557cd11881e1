#include "platform/host/engine/Progress.h"

#include <chrono>

namespace host::engine {

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

struct ProgressState {
  ProgressCallback callback;
  int64_t lastMs = 0;  // 0: the first report of a scope is passed on at once
};

namespace {

// The innermost scope of this thread (scopes nest: a step within a step).
thread_local ProgressState* current = nullptr;

}  // namespace

ProgressScope::ProgressScope(ProgressCallback callback)
    : state_(std::make_unique<ProgressState>(ProgressState{std::move(callback), 0})), outer_(current) {
  current = state_.get();
}

ProgressScope::~ProgressScope() { current = outer_; }

bool ProgressWatched() { return current && current->callback; }

ProgressCallback CurrentProgress() { return current ? current->callback : ProgressCallback(); }

void ReportProgress(double done, bool force) {
  ProgressState* s = current;
  if (!s || !s->callback) return;
  const int64_t now = NowMs();
  if (!force && now - s->lastMs < kProgressIntervalMs) return;
  s->lastMs = now;
  s->callback(done);
}

}  // namespace host::engine
