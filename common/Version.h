#pragma once
// The library's own version, shown in the error report's version line and by
// the about box.

#include <cstdint>

namespace quarnel {

inline constexpr int32_t kVersionMajor = 1;
inline constexpr int32_t kVersionMinor = 2;
inline constexpr int32_t kVersionRevision = 884;

}  // namespace quarnel
