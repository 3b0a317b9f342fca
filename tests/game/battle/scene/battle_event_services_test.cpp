// The battle script's commands reaching the battle's own records through
// the members the battle scene installs: the knock-out of an army's leader
// (command 570) over a small battle whose army 3 (side 1) leads with group
// 10, and a relative stage environment (command 1440) through the battle
// parameter rows.

#include "game/battle/scene/battle_event_services.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/battle/event/event_runner.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/script/battle_parameter_tables.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "tests/support/battle_event_fixture.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"

namespace {

constexpr int32_t kArmy = 3;
constexpr int32_t kGroup = 10;
constexpr int32_t kLeader = 20;
constexpr uint32_t kFallenRuntimeBit = 0x100u;
constexpr uint32_t kSimHeapBytes = 16u << 20;

class EventKnockOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_NE(AllocSimBlock(), nullptr);
    InstallSceneEventServices();
    pristineArmy_ = battle_->armies[kArmy];
    pristineGroup_ = battle_->groups[kGroup];
    pristineUnit_ = battle_->units[kLeader];
    Build();
  }
  void TearDown() override {
    RestoreSceneEventServices();
    FreeSimBlock();
  }
  // The army and its group from their construction values on.
  void Build() {
    battle_->armies[kArmy] = pristineArmy_;
    battle_->groups[kGroup] = pristineGroup_;
    battle_->units[kLeader] = pristineUnit_;
    GetUnitRuntimeRecord(kLeader)->flags = 0;
    BattleArmyRecord& army = battle_->armies[kArmy];
    army.index = kArmy;
    army.side = 1;
    army.group = kGroup;
    army.groupList[0] = kGroup;
    army.groupCount = 1;
    BattleGroupRecord& group = battle_->groups[kGroup];
    group.index = kGroup;
    group.army = kArmy;
    group.size = 2;
    group.occupiedMask = group.boundMask = 0x1u;
    group.unitCount = 1;
  }
  // The group's leader unit in slot 0 with `strength` of 2,000.
  BattleUnitRecord& Leader(float strength) {
    BattleUnitRecord& unit = battle_->units[kLeader];
    unit.index = kLeader;
    unit.group = kGroup;
    unit.word30 = 0;
    unit.side = 1;
    unit.strength = strength;
    unit.maximumStrength = 2000.0f;
    battle_->groups[kGroup].unit = kLeader;
    return unit;
  }
  void KnockOut() {
    const EventWords command = {570, kArmy};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(command.data());
    ASSERT_NE(ExecuteEventCommand(events_.system(), 0, bytes, bytes + command.size() * 4), nullptr);
  }

  ScopedProgramHeap heap_{kSimHeapBytes};
  ScopedBattleData battle_;
  BattleEventFixture events_;
  BattleArmyRecord pristineArmy_;
  BattleGroupRecord pristineGroup_;
  BattleUnitRecord pristineUnit_;
};

// A leader unit takes a 1,000-point hit: one it fells is defeated and its
// runtime record marked fallen; one it leaves standing is only weakened.
TEST_F(EventKnockOutTest, AKnockedOutLeaderUnitTakesTheHitAndFallsWhenItRunsOut) {
  struct Case {
    float strength, after;
    bool falls;
  };
  const Case cases[] = {{1500.0f, 500.0f, false}, {1000.0f, 0.0f, true}, {400.0f, 0.0f, true}};
  for (const Case& c : cases) {
    Build();
    BattleUnitRecord& unit = Leader(c.strength);
    KnockOut();
    EXPECT_FLOAT_EQ(unit.strength, c.after) << c.strength;
    EXPECT_EQ((unit.flags & kUnitFlagDefeated) != 0, c.falls) << c.strength;
    EXPECT_EQ((GetUnitRuntimeRecord(kLeader)->flags & kFallenRuntimeBit) != 0, c.falls) << c.strength;
  }
}

// A group led by no unit whose leader stands in reserve (slot 0 held but
// not bound) drops it, and the leader's loss defeats the group.
TEST_F(EventKnockOutTest, AKnockOutOfAGroupLedByNoUnitDropsItsAbsentLeader) {
  BattleGroupRecord& group = battle_->groups[kGroup];
  group.unit = kBattleNoUnit;
  group.boundMask = 0x0u;
  KnockOut();
  EXPECT_NE(group.flags & kGroupLeaderless, 0);
  EXPECT_EQ(group.occupiedMask, 0u);
}

// A relative environment command takes the entry of the parameter rows at
// the current environment's row and the command's column; an entry outside
// the presets leaves the environment as it is.
TEST(EventEnvironmentTest, ARelativeEnvironmentFollowsTheParameterRowsTransition) {
  ScopedBattleData battle;
  BattleEventFixture events;
  BattleParameterTables& parameters = GetBattleTables().parameters;
  const BattleParameterTables saved = parameters;
  InstallSceneEventServices();
  struct Case {
    int32_t current, preset;
    uint8_t entry;
    int32_t after;
  };
  const Case cases[] = {
      {2, 4, 16, 16},  // row 2, column 4
      {12, 20, 5, 5},  // row 12, column 20
      {0, 5, 0, 0},    // row 0 keeps preset 0
      {3, 2, 30, 3},   // past the presets: no change
  };
  for (const Case& c : cases) {
    parameters.parameterRows[c.current][c.preset] = c.entry;
    battle->weather = c.current;
    const EventWords command = {1440, c.preset, 1};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(command.data());
    ASSERT_NE(ExecuteEventCommand(events.system(), 0, bytes, bytes + command.size() * 4), nullptr);
    EXPECT_EQ(battle->weather, c.after) << c.current << " " << c.preset;
  }
  RestoreSceneEventServices();
  parameters = saved;
}

}  // namespace
