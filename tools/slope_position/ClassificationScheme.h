#pragma once
// The plain-text classification schemes of the slope-position requests: a
// fixed template whose class captions are replaced by the user's names and
// whose "[A]", "[B]", ... markers are then replaced by the thresholds. Each
// line ends in CR LF, the last one too.

#include <array>
#include <string>
#include <string_view>

namespace quarnel {

// Every occurrence of `search` in `text` (case-sensitive) becomes `replacement`.
std::string ReplaceAll(std::string text, std::string_view search, std::string_view replacement);

// A threshold as the scheme shows it: general form, at most 15 significant digits.
std::string ThresholdText(double value);

std::string BuildSlope3Scheme(const std::array<std::string, 3>& names, double a, double b);
std::string BuildSlope4Scheme(const std::array<std::string, 4>& names, double a, double b, double s);
std::string BuildSlope6Scheme(const std::array<std::string, 6>& names, double a, double b, double c, double d,
                              double s);

}  // namespace quarnel
