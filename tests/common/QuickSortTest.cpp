/*
 * Checks the in-place range sorts of doubles and strings, above all the order in which equal keys
 * end up. A plain recursive quicksort serves as the yardstick: random arrays go through it and
 * through the library's sort, and both the keys and the companions must match. Small fixed arrays
 * then cover the inclusive bounds, the string order and bad indexes.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/QuickSort.h"

namespace quarnel {
namespace {

// The sort as it has always been written, recursing into both sides in
// order; the library's version must make exactly the same exchanges.
void ReferenceSort(std::vector<double>& keys, std::vector<double>& companion, int64_t low, int64_t high) {
  int64_t i = low;
  int64_t j = high;
  const int64_t sum = low + high;
  int64_t middle = sum / 2;
  // For 0..3 the sum is 3 and half of it 1.5, so 1 becomes 2; for 0..5 it is 2.5 and 2 stays.
  // Another rounding picks another pivot and so another order of ties.
  if (sum % 2 != 0 && middle % 2 != 0) ++middle;  // half to even
  // A copy, because the exchanges below may move the element at the middle.
  const double pivot = keys[middle];
  while (i <= j) {
    while (keys[i] < pivot && i < high) ++i;
    while (pivot < keys[j] && j > low) --j;
    // Equal indexes also pass, which moves both on and lets the loop end.
    if (i <= j) {
      std::swap(keys[i], keys[j]);
      std::swap(companion[i], companion[j]);
      ++i;
      --j;
    }
  }
  // The indexes have crossed by now, so the two sides share no element.
  if (low < j) ReferenceSort(keys, companion, low, j);
  if (i < high) ReferenceSort(keys, companion, i, high);
}

TEST(SortDoubleAscendingWithDoubles, MovesTheCompanionWithItsKey) {
  std::vector<double> keys{3, 1, 2};
  std::vector<double> companion{30, 10, 20};
  SortDoubleAscendingWithDoubles(keys, companion, 0, 2);
  EXPECT_EQ(keys, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(companion, (std::vector<double>{10, 20, 30}));
}

// The companion starts as each key's position, so it shows how ties were ordered; the keys alone
// would match after any correct sort.
TEST(SortDoubleAscendingWithDoubles, PutsEqualKeysInTheOrderOfTheClassicSort) {
  // A fixed seed gives the same trials in each run, so a reported trial number can be repeated.
  std::mt19937 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = 1 + static_cast<int>(random() % 60);
    std::vector<double> keys(n);
    std::vector<double> companion(n);
    for (int k = 0; k < n; ++k) {
      keys[k] = static_cast<double>(random() % 5);  // many ties
      companion[k] = k;
    }
    const int64_t low = random() % n;
    // Lies in low..n-1, and n - low is at least 1, so the remainder is defined.
    const int64_t high = low + static_cast<int64_t>(random() % (n - low));
    std::vector<double> expectedKeys = keys;
    std::vector<double> expectedCompanion = companion;
    ReferenceSort(expectedKeys, expectedCompanion, low, high);
    SortDoubleAscendingWithDoubles(keys, companion, low, high);
    ASSERT_EQ(keys, expectedKeys) << "trial " << trial;
    ASSERT_EQ(companion, expectedCompanion) << "trial " << trial;
  }
}

// Both bounds are included: 1..3 sorts 5, 4, 3 and leaves the 9 and the 0 outside alone.
TEST(SortDoubleAscending, SortsOnlyTheGivenRange) {
  std::vector<double> values{9, 5, 4, 3, 0};
  SortDoubleAscending(values, 1, 3);
  EXPECT_EQ(values, (std::vector<double>{9, 3, 4, 5, 0}));
  std::vector<double> one{2, 1};
  SortDoubleAscending(one, 1, 1);
  EXPECT_EQ(one, (std::vector<double>{2, 1}));
}

// Upper case comes first: "B" is 66, "a" 97 and "b" 98.
TEST(SortStringAscending, ComparesByCharacterCode) {
  std::vector<std::string> values{"b", "B", "a"};
  SortStringAscending(values, 0, 2);
  EXPECT_EQ(values, (std::vector<std::string>{"B", "a", "b"}));
}

// One call goes past the last index, the other starts before the first.
TEST(QuickSort, AnIndexOutsideTheArrayIsASubscriptError) {
  std::vector<double> values{1, 2};
  EXPECT_THROW(SortDoubleAscending(values, 0, 2), std::exception);
  std::vector<std::string> texts{"a"};
  EXPECT_THROW(SortStringAscending(texts, -1, 0), std::exception);
}

}  // namespace
}  // namespace quarnel
