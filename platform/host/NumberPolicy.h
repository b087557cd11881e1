#pragma once
// The number policy the host's conversions use ("." decimal, no grouping,
// ties to even), taken from the OS layer.

#include <optional>
#include <string>
#include <string_view>

namespace host::number_policy {

std::optional<double> ParseNumber(std::string_view text);
std::string FormatGeneral(double value);
double RoundHalfEven(double value);

}  // namespace host::number_policy
