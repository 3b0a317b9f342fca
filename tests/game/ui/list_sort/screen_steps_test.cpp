// The shared screen steps: wrapping option steppers and the layout
// keyframe interpolation.

#include "game/ui/list_sort/screen_steps.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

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
  const Case9 cases9[] = {{5, false, 4, true}, {1, true, 0, true}, {0, false, 0, false},
                          {0, true, 8, true},  {-2, false, -2, false}, {-2, true, 8, true}};
  for (const Case9& c : cases9) {
    int32_t value = c.before;
    EXPECT_EQ(StepDownWrap9(value, c.wrap), c.changed) << c.before << " wrap " << c.wrap;
    EXPECT_EQ(value, c.after) << c.before << " wrap " << c.wrap;
  }
}

LayoutKeyframe Key(float key, float base, float sixth, uint32_t word) {
  return {key, {base, base + 10, base + 20, base + 30, base + 40}, sixth, word};
}

void ExpectFrame(const LayoutFrame& out, float base, float sixth, uint32_t word, const char* what) {
  for (int v = 0; v < 5; ++v) EXPECT_FLOAT_EQ(out.values[v], base + 10.0f * v) << what << " value " << v;
  EXPECT_FLOAT_EQ(out.sixth, sixth) << what;
  EXPECT_EQ(out.word, word) << what;
}

TEST(ScreenStepsKeyframes, ThreeKeyTableClampsOutsideAndMixesBetween) {
  const LayoutKeyframe k[3] = {Key(0, 0, 1, 11), Key(2, 100, 2, 22), Key(4, 300, 3, 33)};
  LayoutFrame out{};
  LerpKeyframes3(k, &out, -1);
  ExpectFrame(out, 0, 1, 11, "below first");
  LerpKeyframes3(k, &out, 1);
  ExpectFrame(out, 50, 1, 11, "halfway into the first span");
  // Exactly at a key the next span starts: that key's values, sixth and word.
  LerpKeyframes3(k, &out, 2);
  ExpectFrame(out, 100, 2, 22, "at the middle key");
  LerpKeyframes3(k, &out, 3.5f);
  ExpectFrame(out, 250, 2, 22, "three quarters into the second span");
  LerpKeyframes3(k, &out, 4);
  ExpectFrame(out, 300, 3, 33, "at the last key");
  LerpKeyframes3(k, &out, 9);
  ExpectFrame(out, 300, 3, 33, "past the last key");
}

TEST(ScreenStepsKeyframes, SixKeyTableReachesItsLaterSpansAndIgnoresNulls) {
  const LayoutKeyframe k[6] = {Key(0, 0, 1, 1),   Key(1, 10, 2, 2),   Key(2, 20, 3, 3),
                               Key(3, 30, 4, 4),  Key(4, 40, 5, 5),   Key(8, 80, 6, 6)};
  LayoutFrame out{};
  LerpKeyframes6(k, &out, 6);
  ExpectFrame(out, 60, 5, 5, "inside the last span");
  LerpKeyframes6(k, &out, 8);
  ExpectFrame(out, 80, 6, 6, "at the last key");
  // A three-key read of the same table stops at its third key.
  LerpKeyframes3(k, &out, 6);
  ExpectFrame(out, 20, 3, 3, "three-key read past its end");

  const LayoutFrame before = out;
  LerpKeyframes6(nullptr, &out, 1);
  EXPECT_EQ(out.word, before.word);
  EXPECT_FLOAT_EQ(out.values[0], before.values[0]);
  LerpKeyframes6(k, nullptr, 1);
}

}  // namespace
