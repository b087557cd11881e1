#pragma once
// The bounds a script's numbers and shape are held to, shared by its reading
// and its running.

#include <cmath>
#include <cstdint>
#include <optional>

namespace forms {

// A script is a short list of flat actions; anything deeper is refused before
// it is built, so no later walk over it (printing an action) can run out of
// stack.
inline constexpr int kMaxScriptDepth = 32;

// Waits on the real clock sleep: a minute bounds a script that was meant for
// the fake clock. The fake clock may move a year at a time.
inline constexpr double kMaxRealWaitMs = 60000;
inline constexpr double kMaxFakeWaitMs = 366.0 * 24 * 3600 * 1000;

// A whole number within [low, high] (index, size, count); nullopt otherwise,
// so that no out-of-range double is ever cast to an integer. Any JSON value
// type of nlohmann (ordered or not).
template <class Json>
std::optional<int64_t> WholeNumber(const Json& v, int64_t low, int64_t high) {
  if (v.is_number_unsigned()) {
    const uint64_t u = v.template get<uint64_t>();
    if (high < 0 || u > static_cast<uint64_t>(high) || static_cast<int64_t>(u) < low) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) {
    const int64_t n = v.template get<int64_t>();
    if (n < low || n > high) return std::nullopt;
    return n;
  }
  if (!v.is_number_float()) return std::nullopt;
  const double d = v.template get<double>();
  if (!(d >= static_cast<double>(low) && d <= static_cast<double>(high)) || std::floor(d) != d) return std::nullopt;
  return static_cast<int64_t>(d);
}

}  // namespace forms
