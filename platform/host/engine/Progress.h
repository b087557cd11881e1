#pragma once
// Progress and Stop for a long engine step, as a GDAL progress callback:
// the caller installs a callback on its own thread for the span of a step
// (ProgressScope); every evaluation that thread runs meanwhile (a save, the
// statistics of a result, an alignment) calls it on that thread at least
// every kProgressIntervalMs while its workers compute, and the work done
// on that thread between evaluations (reading and projecting features)
// calls it through ReportProgress. The callback may throw (the user pressed
// Stop): the evaluation then stops its workers at their next feature or
// strip and lets that exception out, and nothing it made is kept.

#include <cstdint>
#include <functional>
#include <memory>

namespace host::engine {

// `done`: the fraction of the current evaluation or reading finished, 0 to 1.
using ProgressCallback = std::function<void(double done)>;

inline constexpr int64_t kProgressIntervalMs = 100;

struct ProgressState;

class ProgressScope {
 public:
  explicit ProgressScope(ProgressCallback callback);
  ~ProgressScope();
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

 private:
  std::unique_ptr<ProgressState> state_;
  ProgressState* outer_;
};

// Whether a callback is installed on this thread, and which (empty: none);
// a scope within a step hands its fractions on to the step's own.
bool ProgressWatched();
ProgressCallback CurrentProgress();
// Calls this thread's callback when one is installed and the interval has
// passed since its last call (or `force`); what it throws goes out.
void ReportProgress(double done, bool force = false);

// Raised inside a worker whose evaluation was stopped: it never leaves the
// evaluation (the callback's own exception does).
struct EvaluationStopped {};

}  // namespace host::engine
