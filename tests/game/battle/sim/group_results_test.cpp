// The armies' position upkeep at the end of the algorithm step: which
// armies follow their current group.

#include "game/battle/sim/group_results.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/support/scoped_battle_data.h"

namespace {

// Six armies that differ in side, flags and list position go through one SyncArmyPositions call,
// and each must end up with either a group's position and heading or its own old values. A group's
// position components are fixed or derived from x, so one expected x is enough to check them all.
// The mode flags are shared state, so the test saves them first and restores them last.
void PlaceGroupAt(BattleDataBlock* block, int32_t group, float x, float heading) {
  BattleGroupRecord& record = block->groups[group];
  record.position[0] = x;
  record.position[1] = 2.0f;
  record.position[2] = x + 1.0f;
  record.position[3] = 1.0f;
  record.heading = heading;
}

TEST(SyncArmyPositionsTest, ArmiesOnTheFieldFollowTheirCurrentGroup) {
  ScopedBattleData data;
  GameModeState* mode = GetGameModeState();
  // The exchange returns the old word for the store at the end. Armies are still expected to
  // follow their groups with this bit set.
  const uint32_t savedA = mode->flagsA.exchange(0x80000);  // suspended
  PlaceGroupAt(data.get(), 0, 100.0f, 0.5f);
  PlaceGroupAt(data.get(), 40, 4000.0f, 1.5f);
  PlaceGroupAt(data.get(), 41, 4100.0f, 2.5f);
  struct Case {
    int32_t army;
    int32_t side;
    uint32_t flags;
    int32_t position;  // list position; the list is (40, 41)
    float expectedX;   // 7 when the army keeps its own
    float expectedAngle;
  };
  // Army 2 at position 1 takes group 41, at 4100. Positions 2 and -1 miss the two-entry list and
  // fall back to group 0, at 100. Flag 0x4 or side 2 leaves an army where it was.
  const Case cases[] = {
      {1, 0, 0, 0, 4000.0f, 1.5f}, {2, 1, 0x1, 1, 4100.0f, 2.5f}, {3, 0, 0, 2, 100.0f, 0.5f},
      {4, 0, 0x4, 0, 7.0f, 0.25f}, {5, 2, 0, 0, 7.0f, 0.25f},     {6, 1, 0, -1, 100.0f, 0.5f},
  };
  for (const Case& c : cases) {
    BattleArmyRecord& army = data->armies[c.army];
    army.side = c.side;
    army.flags = c.flags;
    army.groupList[0] = 40;
    army.groupList[1] = 41;
    army.groupCount = 2;
    army.groupPosition = c.position;
    // No group stands at 7 or has heading 0.25, so these values survive only in an army that was
    // not moved.
    army.position[0] = 7.0f;
    army.angle = 0.25f;
  }
  SyncArmyPositions();
  for (const Case& c : cases) {
    const BattleArmyRecord& army = data->armies[c.army];
    EXPECT_FLOAT_EQ(army.position[0], c.expectedX) << c.army;
    EXPECT_FLOAT_EQ(army.angle, c.expectedAngle) << c.army;
    if (c.expectedX != 7.0f) {
      EXPECT_FLOAT_EQ(army.position[1], 2.0f);
      EXPECT_FLOAT_EQ(army.position[2], c.expectedX + 1.0f);
      EXPECT_FLOAT_EQ(army.position[3], 1.0f);
    }
  }
  mode->flagsA.store(savedA);
}

}  // namespace
