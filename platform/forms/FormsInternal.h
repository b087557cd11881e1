#pragma once
// Helpers shared by the forms sources (not part of the public interface).

#include <string>

#include "platform/os/Error.h"
#include "platform/os/TextFiles.h"

namespace forms::detail {

[[noreturn]] inline void Raise(int32_t number, const std::string& kind) {
  throw os::Error(number, "Quarnel.Platform." + kind, os::StandardDescription(number));
}

using os::AppendUtf8;

}  // namespace forms::detail
