#include "common/QuickSort.h"

#include <utility>

#include "common/ErrorHandling.h"
#include "platform/os/Error.h"

namespace quarnel {

namespace {

// The middle index (low + high) / 2, a half going to the even neighbour.
int64_t MiddleIndex(int64_t low, int64_t high) {
  const int64_t sum = low + high;
  if (sum % 2 == 0) return sum / 2;
  const int64_t down = (sum - 1) / 2;
  return down % 2 == 0 ? down : down + 1;
}

template <class T>
void CheckRange(const std::vector<T>& v, int64_t low, int64_t high) {
  if (low < 0 || high < 0 || low >= static_cast<int64_t>(v.size()) || high >= static_cast<int64_t>(v.size())) {
    RaiseError(os::err::SubscriptOutOfRange, os::StandardDescription(os::err::SubscriptOutOfRange));
  }
}

// One partition pass exactly as the sort has always made it; swap(i, j)
// exchanges the elements (and their companions). Afterwards the caller sorts
// low..j and i..high. Recursing only into the smaller side and looping over
// the larger keeps the stack depth logarithmic; the two sides are disjoint,
// so the order in which they are sorted does not change the result.
template <class T, class Swap>
void Sort(std::vector<T>& v, int64_t low, int64_t high, const Swap& swap) {
  while (low < high) {
    int64_t i = low;
    int64_t j = high;
    const T pivot = v[MiddleIndex(low, high)];
    while (i <= j) {
      while (v[i] < pivot && i < high) ++i;
      while (pivot < v[j] && j > low) --j;
      if (i <= j) {
        swap(i, j);
        ++i;
        --j;
      }
    }
    const bool sortLeft = low < j;
    const bool sortRight = i < high;
    if (sortLeft && sortRight) {
      if (j - low < high - i) {
        Sort(v, low, j, swap);
        low = i;
      } else {
        Sort(v, i, high, swap);
        high = j;
      }
    } else if (sortLeft) {
      high = j;
    } else if (sortRight) {
      low = i;
    } else {
      return;
    }
  }
}

}  // namespace

void SortDoubleAscendingWithDoubles(std::vector<double>& keys, std::vector<double>& companion, int64_t low,
                                    int64_t high) {
  CheckRange(keys, low, high);
  CheckRange(companion, low, high);
  Sort(keys, low, high, [&](int64_t a, int64_t b) {
    std::swap(keys[a], keys[b]);
    std::swap(companion[a], companion[b]);
  });
}

void SortDoubleAscending(std::vector<double>& values, int64_t low, int64_t high) {
  CheckRange(values, low, high);
  Sort(values, low, high, [&](int64_t a, int64_t b) { std::swap(values[a], values[b]); });
}

void SortStringAscending(std::vector<std::string>& values, int64_t low, int64_t high) {
  CheckRange(values, low, high);
  Sort(values, low, high, [&](int64_t a, int64_t b) { std::swap(values[a], values[b]); });
}

}  // namespace quarnel
