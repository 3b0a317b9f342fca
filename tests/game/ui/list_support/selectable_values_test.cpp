// The selectable values a filter parameter steps over: skipped values,
// the ends with and without wrapping, and ranges wider than the skip set.

#include "game/ui/list_support/selectable_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "game/ui/list_sort/filtering_manager.h"

namespace {

// Stores each skipped value as a bit counted from the minimum, 32 to a word: with minimum 0, value
// 254 is bit 30 of word 7. Nothing is checked here, so a value must not lie below the minimum or
// past the last bit of skipValues.
CFilter Range(int32_t minimum, int32_t maximum, std::initializer_list<int32_t> skipped) {
  CFilter f(nullptr, minimum, maximum, false);
  for (int32_t v : skipped) {
    const int32_t bit = v - minimum;
    f.skipValues[bit / 32] |= 1u << (bit % 32);
  }
  return f;
}

struct StepCase {
  const char* name;
  CFilter filter;
  int32_t current;
  bool forward, wrap;
  // A step that finds nowhere to land gives back the current value, even one that is itself
  // skipped, such as 6 when 5 to 8 are.
  int32_t expected;
};

TEST(SelectableValuesTest, StepsOverSkippedValuesAndWrapsOnlyWhenAsked) {
  // Wrapping lands on the first or last selectable value, not on the bare end: with -1 skipped, 8
  // wraps to 0. Values too high to have a skip bit count as selectable, so 900 steps down to 899.
  const StepCase cases[] = {
      {"next plain", Range(0, 8, {}), 3, true, false, 4},
      {"next skips", Range(0, 8, {4, 5}), 3, true, false, 6},
      {"next at the last stays", Range(0, 8, {}), 8, true, false, 8},
      {"next at the last wraps", Range(-1, 8, {-1}), 8, true, true, 0},
      {"next past skipped tail: the last selectable is the end", Range(0, 8, {7, 8}), 6, true, true, 0},
      {"next jumps a skipped run", Range(0, 8, {5, 6, 7}), 4, true, false, 8},
      {"next from above the last selectable stays", Range(0, 8, {5, 6, 7, 8}), 6, true, false, 6},
      {"prev plain", Range(0, 8, {}), 3, false, false, 2},
      {"prev skips", Range(0, 8, {1, 2}), 3, false, false, 0},
      {"prev at the first stays", Range(0, 8, {}), 0, false, false, 0},
      {"prev at the first wraps", Range(0, 8, {8}), 0, false, true, 7},
      {"every value above the minimum skipped: next finds none", Range(0, 3, {1, 2, 3}), 0, true, true, 0},
      {"prev from far above the skip set", Range(0, 1000, {}), 900, false, false, 899},
      {"next across the end of the skip set", Range(0, 1000, {254, 255}), 253, true, false, 256},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t got = c.forward ? NextSelectableIndex(c.filter, c.current, c.wrap)
                                  : PrevSelectableIndex(c.filter, c.current, c.wrap);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(SelectableValuesTest, FirstAndLastFallBackToTheEnds) {
  // With every value skipped, or the minimum above the maximum, the bare ends come back, so a
  // result alone does not prove that its value is selectable.
  const CFilter all = Range(2, 5, {2, 3, 4, 5});
  EXPECT_EQ(FirstSelectableValue(all), 2);
  EXPECT_EQ(LastSelectableValue(all), 5);
  const CFilter empty = Range(5, 2, {});
  EXPECT_EQ(FirstSelectableValue(empty), 5);
  EXPECT_EQ(LastSelectableValue(empty), 2);
  // The distance between these ends is 2^32 - 1, which int32_t cannot hold.
  const CFilter wide = Range(INT32_MIN, INT32_MAX, {INT32_MIN});
  EXPECT_EQ(FirstSelectableValue(wide), INT32_MIN + 1);
  EXPECT_EQ(LastSelectableValue(wide), INT32_MAX);
}

}  // namespace

TEST(SelectableValuesTest, AValueIsSkippedAndShownAgainOnlyWithinItsRange) {
  // These 43 values need 43 bits and so reach a second word: -2 is bit 1 of word 0, and 39 is bit
  // 42, that is bit 10 of word 1.
  CFilter f = Range(-3, 39, {});
  SetValueSkipped(&f, -2, true);
  SetValueSkipped(&f, 39, true);
  EXPECT_TRUE(IsValueSkipped(f, -2));
  EXPECT_TRUE(IsValueSkipped(f, 39));
  EXPECT_EQ(NextSelectableIndex(f, -3, false), -1) << "the steps pass over it";
  SetValueSkipped(&f, -2, false);
  EXPECT_FALSE(IsValueSkipped(f, -2));
  EXPECT_TRUE(IsValueSkipped(f, 39)) << "the other bit stays";
  // Outside the range or the skip set nothing is written.
  for (const int32_t value : {-4, 40}) {
    SetValueSkipped(&f, value, true);
    EXPECT_FALSE(IsValueSkipped(f, value)) << value;
  }
  EXPECT_EQ(f.skipValues[0], 0u);
  EXPECT_EQ(f.skipValues[1], 1u << 10) << "value 39 alone";
  CFilter wide = Range(0, 1000, {});
  SetValueSkipped(&wide, 300, true);
  EXPECT_FALSE(IsValueSkipped(wide, 300)) << "no skip bit that far up";
  // A null filter has to be tolerated; returning at all is the whole check.
  SetValueSkipped(nullptr, 0, true);
}
