// The cursor step: inside the range it always moves, at an end it wraps
// only when asked, and a bad limit or an out-of-range counter is handled.

#include "engine/core/step_counter.h"

#include <gtest/gtest.h>

namespace {

TEST(StepCounter, MovesInsideAndWrapsOnlyWhenAsked) {
  struct Case {
    bool up;
    int32_t counter, limit;
    bool wrap;
    int32_t expected;
    bool changed;
  };
  const Case cases[] = {
      {true, 0, 4, false, 1, true},    {true, 3, 4, false, 3, false},  {true, 3, 4, true, 0, true},
      {false, 1, 4, false, 0, true},   {false, 0, 4, false, 0, false}, {false, 0, 4, true, 3, true},
      {true, 0, 1, true, 0, false},    {false, 0, 0, true, 0, false},  {true, -2, 4, false, 0, true},
      {false, 9, 4, false, 3, true},
  };
  for (const Case& c : cases) {
    int32_t counter = c.counter;
    const bool changed = c.up ? StepCounterWrap(&counter, c.limit, c.wrap) : StepCounterDownWrap(&counter, c.limit, c.wrap);
    EXPECT_EQ(counter, c.expected) << c.up << " " << c.counter << " " << c.limit << " " << c.wrap;
    EXPECT_EQ(changed, c.changed) << c.up << " " << c.counter;
  }
  EXPECT_FALSE(StepCounterWrap(nullptr, 4, true));
}

}  // namespace
