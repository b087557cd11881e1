#pragma once
// Suggestions for a mistyped name: the known names closest to it.

#include <cstddef>
#include <string>
#include <vector>

namespace forms {

// Up to `most` of the candidates, nearest first by edit distance ignoring
// ASCII case (ties keep the candidates' order).
std::vector<std::string> NearestNames(const std::string& wanted, const std::vector<std::string>& candidates,
                                      size_t most = 3);

// "'a', 'b' and 'c'" (quoted and joined for a message); "" for none.
std::string QuotedList(const std::vector<std::string>& names);

}  // namespace forms
