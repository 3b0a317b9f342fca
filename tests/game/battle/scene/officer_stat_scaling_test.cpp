// The scaling of an officer's three battle stats.

#include "game/battle/scene/officer_stat_scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/character_record.h"

namespace {

// Writes three stats into one character row, scales them through ScaleOfficerStats and reads the
// row back. The character table lives on the program heap, so the heap must be set up before the
// table is allocated.
TEST(OfficerStatScalingTest, StatsAreScaledRoundedAndHeld) {
  struct Case {
    const char* name;
    int16_t stats[3];
    float a, b, c;
    int16_t after[3];
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The first stat is also multiplied by 0.7: 101 gives 70.7, stored as 71. Halves go up, so 5 *
  // 0.5 = 2.5 becomes 3.
  const Case cases[] = {
      {"the first stat keeps 70 percent", {100, 100, 100}, 1.0f, 1.0f, 1.0f, {70, 100, 100}},
      {"rounded to nearest", {101, 333, 5}, 1.0f, 1.5f, 0.5f, {71, 500, 3}},
      {"held at 1000", {900, 900, 900}, 2.0f, 2.0f, 2.0f, {1000, 1000, 1000}},
      {"0 gives 1", {0, 100, 100}, 1.0f, 0.0f, 0.001f, {1, 1, 1}},
      {"negative factors give 1", {100, 100, 100}, -1.0f, -1.0f, -1.0f, {1, 1, 1}},
      {"huge factors give 1000", {1, 1, 1}, 1e30f, 1e30f, 1e30f, {1000, 1000, 1000}},
      {"not a number gives 1", {100, 100, 100}, nan, nan, nan, {1, 1, 1}},
  };
  alignas(16) static uint8_t arena[1u << 20];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena)));
  ASSERT_TRUE(AllocateCharacterTable());
  for (const Case& c : cases) {
    CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), 2359);
    for (int32_t i = 0; i < 3; ++i) row->stats[i] = c.stats[i];
    // A fourth stat lies beside the three and must come through unchanged.
    row->stats[3] = 77;
    ASSERT_TRUE(ScaleOfficerStats(2359, c.a, c.b, c.c)) << c.name;
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(row->stats[i], c.after[i]) << c.name << " stat " << i + 1;
    EXPECT_EQ(row->stats[3], 77) << c.name;
  }
  EXPECT_FALSE(ScaleOfficerStats(-1, 1.0f, 1.0f, 1.0f));
  EXPECT_FALSE(ScaleOfficerStats(kCharacterCount, 1.0f, 1.0f, 1.0f));
  ReleaseCharacterTable();
  // Row 0 is valid, so this refusal comes from the released table.
  EXPECT_FALSE(ScaleOfficerStats(0, 1.0f, 1.0f, 1.0f));
}

}  // namespace
