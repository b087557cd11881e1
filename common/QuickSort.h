#pragma once
// The library's quicksort. The pivot choice and the order of exchanges are
// fixed: callers (the land-facet engine) rely on which of equal keys ends
// where. Each call sorts values[low..high] in place; the order of equal
// elements is not kept. An index outside the vector is a subscript error
// (host error 9) thrown to the caller.

#include <cstdint>
#include <string>
#include <vector>

namespace quarnel {

// Sorts keys ascending and applies every exchange to companion as well.
void SortDoubleAscendingWithDoubles(std::vector<double>& keys, std::vector<double>& companion, int64_t low,
                                    int64_t high);
void SortDoubleAscending(std::vector<double>& values, int64_t low, int64_t high);
// Texts compared by their character codes (upper case before lower case).
void SortStringAscending(std::vector<std::string>& values, int64_t low, int64_t high);

}  // namespace quarnel
