/*
 * Ranks candidate names by their edit distance to a wanted name and joins names into a quoted
 * phrase. Distances are paired with positions, so the strings themselves are copied only for the
 * results.
 */
#include "platform/forms/NearestNames.h"

#include <algorithm>
#include <numeric>

namespace forms {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

size_t EditDistance(const std::string& a, const std::string& b) {
  // One row serves the whole table: after pass i, row[j] is the distance from the first i
  // characters of a to the first j of b.
  std::vector<size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), size_t{0});
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before the overwrite because the next column needs it as its diagonal. "cat" against
      // "Cut" costs one substitution, so 1.
      const size_t above = row[j];
      const size_t substitute = diagonal + (Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, substitute});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string> NearestNames(const std::string& wanted, const std::vector<std::string>& candidates,
                                      size_t most) {
  std::vector<std::pair<size_t, size_t>> ranked;  // distance, position
  for (size_t i = 0; i < candidates.size(); ++i) ranked.emplace_back(EditDistance(wanted, candidates[i]), i);
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string> out;
  for (size_t k = 0; k < ranked.size() && out.size() < most; ++k) out.push_back(candidates[ranked[k].second]);
  return out;
}

std::string QuotedList(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += "'" + names[i] + "'";
  }
  return out;
}

}  // namespace forms
