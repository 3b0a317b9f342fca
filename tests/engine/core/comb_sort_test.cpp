#include "engine/core/comb_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Elements live in one array so that a predicate call can tell the gap from
// the distance between the two slots it was handed.
struct Sortable {
  std::vector<int> values;
  std::vector<int*> pointers;

  explicit Sortable(std::vector<int> v) : values(std::move(v)) {
    for (int& x : values) pointers.push_back(&x);
  }
  std::vector<int> Order() const {
    std::vector<int> out;
    for (int* p : pointers) out.push_back(*p);
    return out;
  }
};

TEST(CombSortTest, GapSequenceForThirteen) {
  Sortable s({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  std::vector<int> gaps;
  int** base = s.pointers.data();
  int calls = 0;
  // Already sorted: no swaps, so positions never change and the gap of a
  // call is the distance between the values.
  EXPECT_TRUE(CombSort(base, 13, [&](int* a, int* b) {
    ++calls;
    const int gap = *b - *a;
    if (gaps.empty() || gaps.back() != gap) gaps.push_back(gap);
    return false;
  }));
  EXPECT_EQ(gaps, (std::vector<int>{11, 8, 6, 4, 3, 2, 1}));
  EXPECT_EQ(calls, 2 + 5 + 7 + 9 + 10 + 11 + 12);
}

TEST(CombSortTest, SmallAndInvalidCounts) {
  Sortable s({2, 1});
  int calls = 0;
  auto counting = [&](int* a, int* b) {
    ++calls;
    return *a > *b;
  };
  EXPECT_FALSE(CombSort<int>(nullptr, 5, counting));
  EXPECT_FALSE(CombSort(s.pointers.data(), 0, counting));
  EXPECT_FALSE(CombSort(s.pointers.data(), -3, counting));
  EXPECT_TRUE(CombSort(s.pointers.data(), 1, counting));
  EXPECT_EQ(calls, 0);

  // Count 2 in order: gap 1, one comparison.
  Sortable ordered({1, 2});
  EXPECT_TRUE(CombSort(ordered.pointers.data(), 2, counting));
  EXPECT_EQ(calls, 1);
  // Out of order: the swap forces a second pass of gap 1.
  calls = 0;
  EXPECT_TRUE(CombSort(s.pointers.data(), 2, counting));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(s.Order(), (std::vector<int>{1, 2}));
}

TEST(CombSortTest, SortsWithTheCallersPredicate) {
  const std::vector<std::vector<int>> inputs = {
      {5, 4, 3, 2, 1},
      {3, 1, 3, 1, 3, 1, 2},
      {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11},
      {42},
      {7, 7, 7, 7},
      // 40 values out of order with many repeats.
      {17, 3, 29, 3, 11, 40, 0, 8, 8, 25, 36, 1, 19, 22, 5, 13, 31, 2, 2, 27,
       9, 34, 16, 6, 38, 12, 21, 4, 30, 15, 10, 33, 24, 7, 39, 18, 26, 14, 35, 20},
  };
  for (const std::vector<int>& input : inputs) {
    for (bool descending : {false, true}) {
      Sortable s(input);
      EXPECT_TRUE(CombSort(s.pointers.data(), static_cast<int32_t>(input.size()),
                           [&](int* a, int* b) { return descending ? *a < *b : *a > *b; }));
      std::vector<int> expected = input;
      if (descending) {
        std::sort(expected.begin(), expected.end(), std::greater<int>());
      } else {
        std::sort(expected.begin(), expected.end());
      }
      EXPECT_EQ(s.Order(), expected);
    }
  }
}

}  // namespace
