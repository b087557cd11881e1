#pragma once
// The process's peak resident memory so far, for a benchmark's counters.

#include <sys/resource.h>

namespace bench_support {

inline double PeakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

}  // namespace bench_support
