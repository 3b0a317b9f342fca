// The side task's gates and the return of a side's withdrawn armies, with
// the shared generator's draw counted.

#include "game/battle/scene/side_task.h"

#include <gtest/gtest.h>

#include "engine/core/shared_random.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/army_task.h"
#include "tests/support/scoped_battle_data.h"

namespace {

// Checks how withdrawn armies are returned to a side and when the side task may do it. The fixture
// gives each test fresh battle data, clears the shared mode words and fixes the generator's seed.
// Two tests call RedeployWithdrawnArmies directly: one for armies whose entry has ended, one for
// the counter that leads to a draw among waiting armies. The last goes through SideTask and reads
// the withdrawn flag of army 7 to tell whether the gates let it run.
class SideTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameModeState* s = GetGameModeState();
    s->flagsA.store(0);
    s->markBits.store(0);
    SetRandomSeed(99);
    for (int32_t side = 0; side < 2; ++side) {
      data_->sides[side].commanderArmy = 0;
      data_->sides[side].redeployLimit = 10;
    }
  }
  void TearDown() override {
    GetGameModeState()->flagsA.store(0);
    GetGameModeState()->markBits.store(0);
  }
  // Army `army` withdrawn on `side`'s regular list.
  BattleArmyRecord& Withdrawn(int32_t side, int32_t army, int32_t order) {
    data_->sides[side].regularArmies.Add(army);
    BattleArmyRecord& record = data_->armies[army];
    record.side = side;
    record.flags = kArmyFlagWithdrawn;
    record.flagsB = kArmyListRegular | kArmyFixedGrade;
    record.orderWords[0] = order;
    return record;
  }
  ScopedBattleData data_;
};

TEST_F(SideTaskTest, ArmiesWhoseEntryGaveUpComeBack) {
  struct Case {
    const char* name;
    int32_t side;
    uint8_t state;
    bool back;
    bool mark;
  };
  // States 1 and 2 both bring the army back, but only state 1 on side 1 also sets the mark.
  const Case cases[] = {
      {"side 0, past its deadline", 0, 1, true, false},
      {"side 1, past its deadline", 1, 1, true, true},
      {"side 1, given up", 1, 2, true, false},
      {"still in play", 1, 0, false, false},
  };
  for (const Case& c : cases) {
    ScopedBattleData data;
    // The side 1 deadline case sets the mark, and the given-up case after it expects none, so the
    // word must start at zero each time.
    GetGameModeState()->markBits.store(0);
    data->sides[c.side].regularArmies.Add(7);
    BattleArmyRecord& army = data->armies[7];
    army.flags = kArmyFlagWithdrawn;
    army.flagsB = kArmyListRegular | kArmyFixedGrade;
    // Order word 0 keeps the army out of the draw, so the call returns kBattleNoArmy even when the
    // army comes back.
    army.orderWords[0] = 0;
    data->sideSetup[7].state = c.state;
    data->sideSetup[7].deadline = 500;
    EXPECT_EQ(RedeployWithdrawnArmies(data.get(), c.side), kBattleNoArmy) << c.name;
    EXPECT_EQ((army.flags & kArmyFlagWithdrawn) == 0, c.back) << c.name;
    EXPECT_EQ((army.flagsB & kArmyFixedGrade) == 0, c.back) << c.name;
    EXPECT_EQ(data->sideSetup[7].state, c.back ? 0 : c.state) << c.name;
    EXPECT_EQ(data->sideSetup[7].deadline, c.back ? -1 : 500) << c.name;
    EXPECT_EQ((GetGameModeState()->markBits.load() >> 4) & 1u, c.mark ? 1u : 0u) << c.name;
  }
}

TEST_F(SideTaskTest, TheCounterClimbsToTheLimitAndThenOneWaitingArmyIsDrawn) {
  // The order of these calls is the order on the side's list, which decides whether remainder 0 or
  // 1 picks army 50 or 60.
  Withdrawn(0, 50, 1);
  Withdrawn(0, 60, 1);
  Withdrawn(0, 70, 0);  // no pending order: it does not wait
  // 0 + 2 + 3 = 5, then 5 + 5 = 10: the limit.
  uint32_t seed = GetRandomSeed();
  EXPECT_EQ(RedeployWithdrawnArmies(data_.get(), 0), kBattleNoArmy);
  EXPECT_EQ(data_->sides[0].redeployCounter, 5);
  EXPECT_EQ(GetRandomSeed(), seed);
  const int32_t drawn = RedeployWithdrawnArmies(data_.get(), 0);
  EXPECT_EQ(data_->sides[0].redeployCounter, 10);
  // Unsigned arithmetic wraps at 32 bits, as the generator's step does. From seed 99 it gives
  // 1873839200, whose upper half, 28592, is even, so army 50 is drawn.
  const uint32_t next = seed * 1103515245u + 12345u;
  EXPECT_EQ(GetRandomSeed(), next);
  EXPECT_EQ(drawn, (next >> 16) % 2 == 0 ? 50 : 60);

  // A single waiting army is still drawn with one step.
  ScopedBattleData one;
  // One waiting army adds 1 + 3 = 4, so the first call already reaches this limit.
  one->sides[1].redeployLimit = 4;
  one->sides[1].regularArmies.Add(80);
  one->armies[80].flags = kArmyFlagWithdrawn;
  one->armies[80].orderWords[0] = 2;
  seed = GetRandomSeed();
  EXPECT_EQ(RedeployWithdrawnArmies(one.get(), 1), 80);
  EXPECT_EQ(one->sides[1].redeployCounter, 4);
  EXPECT_EQ(GetRandomSeed(), seed * 1103515245u + 12345u);
}

TEST_F(SideTaskTest, TheTaskRunsOnlyForACommandedSideWithArmiesInPlay) {
  struct Case {
    const char* name;
    uint32_t side;
    int32_t commander;
    uint32_t listFlags;
    uint32_t mode;
    bool runs;
  };
  const Case cases[] = {
      {"side 0", 0, 0, 0, 0, true},
      {"side 1, commander 48", 1, 48, 0, 0, true},
      {"commander 49", 0, 49, 0, 0, false},
      {"no commander", 0, -1, 0, 0, false},
      {"all armies out", 0, 0, 0x1, 0, false},
      {"paused", 0, 0, 0, 0x4, false},
      {"no such side", 2, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    ScopedBattleData data;
    GetGameModeState()->flagsA.store(c.mode);
    // Side 2 has no record of its own, so its case prepares side 0, which must then stay
    // untouched.
    const int32_t side = c.side < 2 ? static_cast<int32_t>(c.side) : 0;
    data->sides[side].commanderArmy = c.commander;
    data->sides[side].listFlags = c.listFlags;
    data->sides[side].regularArmies.Add(7);
    data->armies[7].flags = kArmyFlagWithdrawn;
    // State 2 brings the army back once the task runs, so the cleared flag shows that the gates
    // were passed.
    data->sideSetup[7].state = 2;
    SideTask(c.side);
    EXPECT_EQ((data->armies[7].flags & kArmyFlagWithdrawn) == 0, c.runs) << c.name;
  }
}

}  // namespace
