#pragma once
// The running state of Shannon's index over a sliding histogram: how many
// cells the window counts, how many distinct values, and Σ n ln n carried
// by adding (n + 1) ln (n + 1) - n ln n as a count grows from n and taking
// it away as it falls back to n. The carried sum is rounded at every step,
// so a window's bits depend on the order of the steps that led to it: every
// way of sliding the window must make the same steps in the same order.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace quarnel {

// n ln n, 0 for n = 0.
inline double NLogN(int64_t n) { return n > 0 ? static_cast<double>(n) * std::log(static_cast<double>(n)) : 0.0; }

// Tables of `size` entries: growth[n] = (n + 1) ln (n + 1) - n ln n and
// logOf[n] = ln n.
struct ShannonTables {
  const double* growth = nullptr;
  const double* logOf = nullptr;
  int64_t size = 0;
};

// kWithinTables: no count the window reaches passes the tables, so they are
// read without a check.
template <bool kWithinTables>
struct ShannonSums {
  ShannonTables tables;
  int64_t counted = 0;
  int64_t distinct = 0;
  double sum = 0;

  double Growth(int64_t n) const {
    if constexpr (kWithinTables) return tables.growth[n];
    return n < tables.size ? tables.growth[n] : NLogN(n + 1) - NLogN(n);
  }
  double LogOf(int64_t n) const {
    if constexpr (kWithinTables) return tables.logOf[n];
    return n < tables.size ? tables.logOf[n] : std::log(static_cast<double>(n));
  }
  // A cell of a class that held n cells before it came.
  void Added(int64_t n) {
    distinct += n == 0;
    Grew(n);
    ++counted;
  }
  // A cell of a class left that holds n cells now.
  void Removed(int64_t n) {
    distinct -= n == 0;
    Shrank(n);
    --counted;
  }
  // The sum's part of the two: for a window that counts its distinct
  // values otherwise.
  void Grew(int64_t n) { sum += Growth(n); }
  void Shrank(int64_t n) { sum -= Growth(n); }
  // H = ln N - Σ n ln n / N; 0 for a window of one value or none.
  double Index() const {
    if (distinct <= 1) return 0.0;
    return std::max(0.0, LogOf(counted) - sum / static_cast<double>(counted));
  }
};

}  // namespace quarnel
