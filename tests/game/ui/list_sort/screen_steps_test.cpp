// The shared wrapping option steppers.

#include "game/ui/list_sort/screen_steps.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The five-way steppers keep values in 0 to 4 and treat a value outside like the end it lies past:
// -3 goes down to 4, 7 goes up to 0. They report a change in each of these cases.
TEST(ScreenStepsOptionSteppers, WrapAndReportChangesByTheirRules) {
  struct Case {
    const char* name;
    bool (*step)(int32_t&);
    int32_t before, after;
  };
  const Case cases[] = {
      {"down5 lowers", &StepDownWrap5, 3, 2},       {"down5 wraps at 0", &StepDownWrap5, 0, 4},
      {"down5 wraps below 0", &StepDownWrap5, -3, 4}, {"up5 raises", &StepUpWrap5, 0, 1},
      {"up5 wraps at 4", &StepUpWrap5, 4, 0},        {"up5 wraps past 4", &StepUpWrap5, 7, 0},
  };
  for (const Case& c : cases) {
    int32_t value = c.before;
    EXPECT_TRUE(c.step(value)) << c.name;
    EXPECT_EQ(value, c.after) << c.name;
  }

  struct Case9 {
    int32_t before;
    bool wrap;
    int32_t after;
    bool changed;
  };
  // Without wrap a value at or below 0 is left as it stands, so -2 stays -2 and the answer is
  // false; with wrap it becomes 8.
  const Case9 cases9[] = {{5, false, 4, true}, {1, true, 0, true}, {0, false, 0, false},
                          {0, true, 8, true},  {-2, false, -2, false}, {-2, true, 8, true}};
  for (const Case9& c : cases9) {
    int32_t value = c.before;
    EXPECT_EQ(StepDownWrap9(value, c.wrap), c.changed) << c.before << " wrap " << c.wrap;
    EXPECT_EQ(value, c.after) << c.before << " wrap " << c.wrap;
  }
}

}  // namespace
