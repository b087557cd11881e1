/*
 * Forwards each conversion unchanged to the OS layer, so host and OS code share one set of number
 * rules.
 */
#include "platform/host/NumberPolicy.h"

#include "platform/os/Locale.h"

namespace host::number_policy {

std::optional<double> ParseNumber(std::string_view text) { return os::ParseNumber(text); }
std::string FormatGeneral(double value) { return os::FormatGeneral(value); }
double RoundHalfEven(double value) { return os::RoundHalfEven(value); }

}  // namespace host::number_policy
