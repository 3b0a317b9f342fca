// The army record's current-group reader.

#include "game/battle/mode/battle_data_block.h"

#include <gtest/gtest.h>

namespace {

TEST(ArmyCurrentGroupTest, ReadsTheListEntryOnlyInsideTheList) {
  struct Case {
    const char* name;
    int32_t count;
    int32_t position;
    int32_t group;
  };
  const Case cases[] = {
      {"first entry", 3, 0, 40},
      {"last entry", 3, 2, 42},
      {"at the count", 3, 3, kBattleNoGroup},
      {"negative position", 3, -1, kBattleNoGroup},
      {"negative count", -2, 0, kBattleNoGroup},
      {"count past the capacity", kArmyGroupListCapacity + 5, kArmyGroupListCapacity - 1,
       40 + kArmyGroupListCapacity - 1},
      {"position past the capacity", kArmyGroupListCapacity + 5, kArmyGroupListCapacity, kBattleNoGroup},
  };
  for (const Case& c : cases) {
    BattleArmyRecord army{};
    for (int32_t i = 0; i < kArmyGroupListCapacity; ++i) army.groupList[i] = 40 + i;
    army.groupCount = c.count;
    army.groupPosition = c.position;
    EXPECT_EQ(GetArmyCurrentGroup(army), c.group) << c.name;
  }
}

}  // namespace
