/*
 * Checks the bookkeeping done when one battle unit hits another. RecordUnitHit takes the struck
 * unit first and the attacker second, notes the attacker on the struck unit, may flag that unit to
 * choose again, and may stamp an army's first hit with the current frame. Each test starts at
 * frame 777 with both stamps at -1, so a stamp of 777 can only come from the calls under test.
 */
#include "game/battle/behaviour/unit_hits.h"

#include <gtest/gtest.h>

#include "game/battle/behaviour/gather_slots.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/support/battle_unit_step_fixture.h"

namespace {

// Unit 4 of army 2 (side 1, group 6) against unit 9 of army 3 (side 0,
// group 7); unit 9 is the player's actor-bound unit.
class UnitHitsTest : public BattleBehaviourTest {
 protected:
  void SetUp() override {
    BattleBehaviourTest::SetUp();
    // The frame counter is global, so exchange keeps the old value for TearDown to put back.
    savedFrame_ = GetGameModeState()->frameCounter.exchange(777);
    Group(2, 6, 1);
    Group(3, 7, 0);
    enemy_ = &Unit(4, 6, kUnitControllerComputer);
    player_ = &Unit(9, 7, kUnitControllerComputer);
    player_->flags |= kUnitRuntimeActorBound;
    data_->armies[2].firstHitFrame = -1;
    data_->armies[3].firstHitFrame = -1;
    // Leadership is read from the unit's data record, whose flags are separate from the runtime
    // record's flags set above.
    data_->units[4].flags = kUnitFlagLeader;
  }
  void TearDown() override {
    GetGameModeState()->frameCounter.store(savedFrame_);
    BattleBehaviourTest::TearDown();
  }

  UnitRuntimeRecord* enemy_ = nullptr;
  UnitRuntimeRecord* player_ = nullptr;
  uint32_t savedFrame_ = 0;
};

TEST_F(UnitHitsTest, APlayersHitStampsTheStruckArmysFirstHitOnceAndMakesItChooseAgain) {
  RecordUnitHit(4, 9);
  EXPECT_EQ(enemy_->lastAttacker, player_);
  EXPECT_NE(enemy_->flags & kUnitRuntimeReevaluate, 0u);
  EXPECT_EQ(data_->armies[2].firstHitFrame, 777);
  // With the counter moved on, a second stamp would show as 900.
  GetGameModeState()->frameCounter.store(900);
  RecordUnitHit(4, 9);
  EXPECT_EQ(data_->armies[2].firstHitFrame, 777);
}

TEST_F(UnitHitsTest, AHitOnThePlayerStampsTheAttackersArmyWhenItsUnitLeads) {
  RecordUnitHit(9, 4);
  EXPECT_EQ(player_->lastAttacker, enemy_);
  EXPECT_EQ(data_->armies[2].firstHitFrame, 777);
  // A side-0 army or a unit that does not lead is never stamped.
  data_->units[9].flags = kUnitFlagLeader;
  // Unit 9 now leads, so only its side 0 keeps army 3 at -1.
  RecordUnitHit(9, 4);
  EXPECT_EQ(data_->armies[3].firstHitFrame, -1);
}

TEST_F(UnitHitsTest, OnlyALeaderOfASideOtherThanZeroStampsItsArmysFirstHit) {
  struct Case {
    const char* name;
    int32_t unit;
    uint8_t flags;
    int32_t army;
    int32_t stamped;
  };
  const Case cases[] = {
      {"side-1 unit that does not lead", 4, 0, 2, -1},
      {"side-0 leader", 9, kUnitFlagLeader, 3, -1},
      {"side-1 leader", 4, kUnitFlagLeader, 2, 777},
  };
  for (const Case& c : cases) {
    // A stamp is not overwritten once set, so each row starts again from -1.
    data_->armies[c.army].firstHitFrame = -1;
    data_->units[c.unit].flags = c.flags;
    RecordArmyFirstHit(c.unit);
    EXPECT_EQ(data_->armies[c.army].firstHitFrame, c.stamped) << c.name;
  }
  RecordArmyFirstHit(kBattleUnits);  // out of range: nothing
}

TEST_F(UnitHitsTest, SecondFlagBitsDecideWhetherTheStruckUnitChoosesAgain) {
  struct Case {
    const char* name;
    uint32_t hitFlags2;
    uint32_t attackerFlags2;
    uint32_t targetFlags2;
    bool reevaluates;
  };
  // Bit 0x8 holds the unit back only when its target carries it too: the last two rows differ in
  // that alone.
  const Case cases[] = {
      {"plain", 0, 0, 0, true},
      {"struck unit guarded", 0x100u, 0, 0, false},
      {"attacker guarded", 0, 0x100u, 0, false},
      {"keeps a keeping target", 0x8u, 0, 0x8u, false},
      {"target does not keep", 0x8u, 0, 0, true},
  };
  // Unit 5 of army 2 hits unit 4 (neither is a player's); unit 4 aims at
  // unit 6.
  UnitRuntimeRecord& attacker = Unit(5, 6, kUnitControllerComputer);
  UnitRuntimeRecord& target = Unit(6, 7, kUnitControllerComputer);
  for (const Case& c : cases) {
    // The first row leaves this flag set, which would spoil the rows that expect it clear.
    enemy_->flags &= ~kUnitRuntimeReevaluate;
    enemy_->flags2 = c.hitFlags2;
    attacker.flags2 = c.attackerFlags2;
    target.flags2 = c.targetFlags2;
    enemy_->target = &target;
    RecordUnitHit(4, 5);
    EXPECT_EQ((enemy_->flags & kUnitRuntimeReevaluate) != 0, c.reevaluates) << c.name;
  }
  // Unit 4 leads a side-1 army and could be stamped, but no player's unit took part in these hits.
  EXPECT_EQ(data_->armies[2].firstHitFrame, -1);
}

TEST_F(UnitHitsTest, OutOfRangeUnitsChangeNothing) {
  // A valid struck unit with a bad attacker index must still keep its lastAttacker null.
  RecordUnitHit(4, 150);
  RecordUnitHit(-1, 9);
  EXPECT_EQ(enemy_->lastAttacker, nullptr);
  TouchUnitRuntimeByIndex(150);
}

TEST_F(UnitHitsTest, ATouchedUnitDropsItsTargetAndMovesToItsBucket) {
  enemy_->target = player_;
  enemy_->flags |= kUnitRuntimeHasTarget;
  enemy_->position = hxgl::S_VECTOR4{20250.0f, 0.0f, 750.0f, 1.0f};
  TouchUnitRuntimeByIndex(4);
  EXPECT_EQ(enemy_->target, nullptr);
  const int32_t bucket = GetUnitBucket(enemy_);
  // The touched unit is linked in at the head of the list for its new position.
  EXPECT_EQ(block_->buckets.heads[bucket].next, &block_->buckets.units[4]);
}

}  // namespace
