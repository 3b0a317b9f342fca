// A side's rolled level against the battle's level bands.

#include "game/battle/mode/side_level.h"

#include <gtest/gtest.h>

#include "engine/core/shared_random.h"
#include "tests/support/scoped_battle_data.h"

namespace {

TEST(SideLevelTest, LevelBands) {
  ScopedBattleData data;
  struct Case {
    int32_t level;
    int32_t expected;
  };
  // Bands from 10 with a step of 5: 10, 15, 20, 25. A step of 5 draws.
  const Case cases[] = {{9, 0}, {10, 1}, {14, 1}, {15, 2}, {20, 3}, {24, 3}, {25, 4}, {90, 4}};
  for (const Case& c : cases) {
    data->sides[0].sideLevel = c.level;
    SetRandomSeed(7);
    EXPECT_EQ(RollSideLevel(0, 0, 10999, 25000), c.expected) << c.level;
  }
  // Mode -1 lowers the level by the draw (mod 5): never below the level - 4.
  data->sides[0].sideLevel = 25;
  for (uint32_t seed = 0; seed < 20; ++seed) {
    SetRandomSeed(seed);
    const int32_t rolled = RollSideLevel(0, -1, 10000, 25000);
    EXPECT_GE(rolled, 3);
    EXPECT_LE(rolled, 4);
  }
  // Bounds 0 and 30000: bands 0, 10, 20, 30 with one draw below 10 made
  // even when the multiplier is 0.
  struct Wide {
    int32_t level;
    int32_t expected;
  };
  const Wide wide[] = {{25, 3}, {-1, 0}, {0, 1}, {30, 4}, {19, 2}};
  for (const Wide& c : wide) {
    data->sides[1].sideLevel = c.level;
    SetRandomSeed(11);
    EXPECT_EQ(RollSideLevel(1, 0, 0, 30000), c.expected) << c.level;
    EXPECT_EQ(GetRandomSeed(), 11u * 1103515245u + 12345u) << c.level;
  }
  // A step below 2 draws nothing.
  const uint32_t seed = GetRandomSeed();
  EXPECT_EQ(RollSideLevel(0, -1, 0, 3000), 4);
  EXPECT_EQ(GetRandomSeed(), seed);
}

}  // namespace
