// The recovery of an army's leader health: which armies and groups are
// left alone, the base rule from 800 on and the bound the army's losses
// leave.

#include "game/battle/scene/army_health.h"

#include <gtest/gtest.h>

#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// The four indices differ from one another, so code that took an army index for a group, node or
// base index would land on a record that Reset never filled in.
constexpr int32_t kArmy = 7;
constexpr int32_t kGroup = 33;
constexpr int32_t kNode = 12;
constexpr int32_t kBase = 4;

class ArmyHealthTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 16u << 20;
  // A fatal assertion returns from here at once, so a failed allocation never reaches InitSimBlock
  // or Reset, which needs the sim block for the AI record.
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_NE(AllocSimBlock(), nullptr);
    InitSimBlock();
    Reset();
  }
  // The army of side 1 with a resting, unbound leader at 500 on a node of
  // its side's base.
  void Reset() {
    // Construction comes first because the lines below fill in single fields of the fresh block.
    // Loops call Reset again to undo what an earlier case spoiled.
    ConstructBattleData(data_.get());
    BattleArmyRecord& army = data_->armies[kArmy];
    army.side = 1;
    army.groupList[0] = kGroup;
    army.groupCount = 1;
    army.groupPosition = 0;
    BattleGroupRecord& group = data_->groups[kGroup];
    group.army = kArmy;
    group.node = kNode;
    // Bit 0 is the leader's slot: occupied here, and not bound to a unit.
    group.occupiedMask = 0x1;
    group.boundMask = 0;
    group.leaderFactor = 500;
    data_->routeNodes[kNode].base = kBase;
    data_->bases[kBase].owner = 1;
    // The AI record lives in the sim block, outside the battle data, so it is assigned and not
    // or-ed; that also drops the engaged bit a former case left.
    ai().flags = kGroupAiActive;
  }
  // Members are destroyed after TearDown, so the sim block is given back while heap_ still exists.
  void TearDown() override { FreeSimBlock(); }
  GroupAiRecord& ai() { return GetBattleSimBlock()->groups[kGroup]; }
  int32_t& health() { return data_->groups[kGroup].leaderFactor; }

  ScopedBattleData data_;
  ScopedProgramHeap heap_{kHeapBytes};
};

// The bound is 1000 - 10 * percent, so 35 gives 650. Exactly 100 would give 0 but yields 1, while
// 101 goes on to -10. The largest percentage must saturate at INT32_MIN; wrapping in 32 bits would
// give 1010.
TEST(ArmyHealthBoundTest, TheLossesLeaveThousandLessTenAPercent) {
  struct Case {
    uint32_t capPercent;
    int32_t bound;
  };
  const Case cases[] = {{0, 1000}, {1, 990}, {35, 650}, {99, 10}, {100, 1}, {101, -10}, {0xFFFFFFFFu, INT32_MIN}};
  for (const Case& c : cases) EXPECT_EQ(ArmyHealthBound(c.capPercent), c.bound) << c.capPercent;
}

// From 995 a step of ten would reach 1005 and is cut to 1000. The result tells whether the step
// ran, not whether the health changed.
TEST_F(ArmyHealthTest, ARestingLeaderRecoversTenAStepUpToTheFullThousand) {
  EXPECT_TRUE(RegenerateArmyHealth(kArmy));
  EXPECT_EQ(health(), 510);
  health() = 995;
  EXPECT_TRUE(RegenerateArmyHealth(kArmy));
  EXPECT_EQ(health(), 1000);
  // At 1000 the bound (1000) still reaches it: the step runs and stays.
  EXPECT_TRUE(RegenerateArmyHealth(kArmy));
  EXPECT_EQ(health(), 1000);
}

TEST_F(ArmyHealthTest, ArmiesAndGroupsThatMayNotRecoverAreLeftAlone) {
  struct Case {
    const char* what;
    // A lambda without captures converts to this plain function pointer, so each case can carry
    // its own change.
    void (*spoil)(BattleDataBlock*, GroupAiRecord*);
  };
  const Case cases[] = {
      {"out of play", [](BattleDataBlock* b, GroupAiRecord*) { b->armies[kArmy].flags |= 0x1; }},
      {"removed", [](BattleDataBlock* b, GroupAiRecord*) { b->armies[kArmy].flags |= 0x2; }},
      {"hidden", [](BattleDataBlock* b, GroupAiRecord*) { b->armies[kArmy].flags |= 0x4; }},
      {"forced", [](BattleDataBlock* b, GroupAiRecord*) { b->armies[kArmy].flagsB |= 0x1000; }},
      {"no active group", [](BattleDataBlock* b, GroupAiRecord*) { b->armies[kArmy].groupCount = 0; }},
      {"AI record inactive", [](BattleDataBlock*, GroupAiRecord* ai) { ai->flags = 0; }},
      {"engaged", [](BattleDataBlock*, GroupAiRecord* ai) { ai->flags |= 0x2; }},
      {"no leader", [](BattleDataBlock* b, GroupAiRecord*) { b->groups[kGroup].occupiedMask = 0x6; }},
      {"leader is a unit", [](BattleDataBlock* b, GroupAiRecord*) { b->groups[kGroup].boundMask = 0x1; }},
  };
  for (const Case& c : cases) {
    // Each case must break one condition alone; without the reset an earlier case's flag would
    // explain a later refusal.
    Reset();
    c.spoil(data_.get(), &ai());
    EXPECT_FALSE(RegenerateArmyHealth(kArmy)) << c.what;
    EXPECT_EQ(health(), 500) << c.what;
  }
  Reset();
  // Flags the rule does not name change nothing.
  data_->armies[kArmy].flags |= 0x8;
  data_->armies[kArmy].flagsB |= 0x800;
  ai().flags |= 0x4;
  EXPECT_TRUE(RegenerateArmyHealth(kArmy));
  EXPECT_FALSE(RegenerateArmyHealth(-1));
  EXPECT_FALSE(RegenerateArmyHealth(kBattleArmies));
}

// The 800 limit is compared with the health before the step, so 799 rises to 809 even away from a
// base. The off-base case keeps owner 1, so the node alone causes its refusal.
TEST_F(ArmyHealthTest, FromEightHundredOnlyOnABaseOfTheArmysSide) {
  struct Case {
    const char* what;
    int32_t health;
    int32_t nodeBase;
    int32_t owner;
    bool rises;
  };
  const Case cases[] = {
      {"below 800 anywhere", 799, kBattleNoBase, 2, true},
      {"800 on own base", 800, kBase, 1, true},
      {"800 off any base", 800, kBattleNoBase, 1, false},
      {"800 on enemy base", 800, kBase, 0, false},
      {"800 on unowned base", 800, kBase, 2, false},
  };
  for (const Case& c : cases) {
    health() = c.health;
    data_->routeNodes[kNode].base = static_cast<uint8_t>(c.nodeBase);
    data_->bases[kBase].owner = c.owner;
    EXPECT_EQ(RegenerateArmyHealth(kArmy), c.rises) << c.what;
    EXPECT_EQ(health(), c.rises ? c.health + 10 : c.health) << c.what;
  }
}

TEST_F(ArmyHealthTest, TheLossesBoundStopsTheRecovery) {
  struct Case {
    uint32_t capPercent;
    int32_t health;
    int32_t after;
  };
  // The bound is compared before the step: at 40 percent it is 600, so 600 still rises to 610 and
  // 601 stays. At 120 percent it is -200.
  const Case cases[] = {
      {40, 600, 610},  // bound 600 reaches 600: one more step past it
      {40, 601, 601},  // bound below the health
      {100, 1, 11},    // everything lost: the bound of 1
      {100, 2, 2},
      {120, 0, 0},     // a bound below 0 stops even an empty health
  };
  for (const Case& c : cases) {
    data_->armies[kArmy].capPercent = c.capPercent;
    health() = c.health;
    (void)RegenerateArmyHealth(kArmy);
    EXPECT_EQ(health(), c.after) << c.capPercent << " " << c.health;
  }
}

}  // namespace
