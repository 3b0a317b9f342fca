// An army going over to the other side, and a base's strength total.

#include "game/battle/sim/army_side_change.h"

#include <gtest/gtest.h>

#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/summon_pool.h"
#include "game/battle/sim/base_strength.h"
#include "tests/support/scoped_battle_data.h"

namespace {

class SideChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    flagsA_ = InitGameModeState()->flagsA.exchange(0);
  }
  void TearDown() override { GetGameModeState()->flagsA.store(flagsA_); }

  // Army `army` of `side` with group `group` (its units `units`) on `node`.
  void FieldArmy(int32_t army, int32_t side, uint32_t flagsB, int32_t group, int32_t node) {
    BattleArmyRecord& record = data_->armies[army];
    record.index = army;
    record.side = side;
    record.flagsB = flagsB;
    record.masterRow = 10;
    record.officer = 10;
    record.groupList[0] = group;
    record.groupCount = 1;
    record.groupPosition = 0;
    data_->groups[group].army = army;
    data_->groups[group].node = node;
  }
  static int32_t Listed(const BattleByteList<kSideSpecialListCapacity>& list, int32_t army) {
    int32_t n = 0;
    for (int32_t i = 0; i < list.Size(); ++i) n += list.entries[i] == army ? 1 : 0;
    return n;
  }

  ScopedBattleData data_;
  uint32_t flagsA_ = 0;
};

TEST_F(SideChangeTest, ArmyMovesListsUnitsLevelAndCurrentBase) {
  FieldArmy(7, 0, kArmyOnRegularList, 30, 12);
  data_->sides[0].regularArmies.Add(7);
  data_->sides[1].sideParamB = 25;
  data_->routeNodes[12].base = 3;
  data_->bases[3].owner = 1;
  data_->units[4].group = 30;
  data_->units[4].side = 0;
  data_->units[5].group = 31;  // another group's unit
  data_->units[5].side = 0;

  ChangeArmySide(7, 1);
  const BattleArmyRecord& army = data_->armies[7];
  EXPECT_EQ(army.side, 1);
  EXPECT_EQ(army.levelWords[1], kMostArmySecondLevel);
  EXPECT_EQ(army.currentBase, 3);
  EXPECT_EQ(data_->units[4].side, 1);
  EXPECT_EQ(data_->units[5].side, 0);
  EXPECT_EQ(data_->sides[0].regularArmies.Size(), 0);
  ASSERT_EQ(data_->sides[1].regularArmies.Size(), 1);
  EXPECT_EQ(data_->sides[1].regularArmies.entries[0], 7);

  // Back to side 0, where it does not own the base; a side above 1 is 1.
  ChangeArmySide(7, 0);
  EXPECT_EQ(army.currentBase, kBattleNoBase);
  ChangeArmySide(7, 5);
  EXPECT_EQ(army.side, 1);
  ChangeArmySide(250, 0);  // no such army: nothing
}

TEST_F(SideChangeTest, SecondListArmyChangedTwiceIsListedOnceAtHome) {
  FieldArmy(110, 0, kArmyOnSpecialList, 40, 128);
  data_->sides[0].specialArmies.Add(110);
  // An out-of-play group keeps its units' side.
  data_->groups[40].flags = 0x1u;
  data_->units[9].group = 40;
  data_->units[9].side = 0;
  ChangeArmySide(110, 1);
  ChangeArmySide(110, 0);
  EXPECT_EQ(Listed(data_->sides[0].specialArmies, 110), 1);
  EXPECT_EQ(Listed(data_->sides[1].specialArmies, 110), 0);
  EXPECT_EQ(data_->units[9].side, 0);
}

// A base's defenders (armies 120..139) carry bit 1 of the second flag
// word, yet the second list is not theirs: going over must not list them
// there, however often a base changes hands.
TEST_F(SideChangeTest, DefendersGoingOverJoinNoSecondList) {
  for (const int32_t army : {120, 124, 139}) {
    SCOPED_TRACE(army);
    FieldArmy(army, 1, 0x4002u, 60, 128);
    ChangeArmySide(army, 0);
    ChangeArmySide(army, 1);
    ChangeArmySide(army, 0);
    EXPECT_EQ(data_->armies[army].side, 0);
    for (const BattleSideRecord& side : data_->sides) {
      EXPECT_EQ(Listed(side.specialArmies, army), 0);
      EXPECT_FALSE(side.regularArmies.Contains(army));
    }
  }
  // Armies next to them still follow the second flag word.
  FieldArmy(119, 1, kArmyOnSpecialList, 61, 128);
  data_->sides[1].specialArmies.Add(119);
  ChangeArmySide(119, 0);
  EXPECT_EQ(Listed(data_->sides[0].specialArmies, 119), 1);
  EXPECT_EQ(Listed(data_->sides[1].specialArmies, 119), 0);
}

// A summoned army goes over with its summon slot and its special list
// entry, whether or not its second flag word names the list; one that is
// out of play moves lists but leaves its slot's side alone.
TEST_F(SideChangeTest, SummonedArmyCarriesItsSlotAndListOver) {
  FieldArmy(244, 0, 0, 50, 128);
  data_->sides[0].specialArmies.Add(244);
  data_->summons.records[2].side = 0;
  data_->summons.records[2].army = 244;

  ChangeArmySide(244, 1);
  EXPECT_EQ(data_->summons.records[2].side, 1);
  EXPECT_EQ(Listed(data_->sides[0].specialArmies, 244), 0);
  EXPECT_EQ(Listed(data_->sides[1].specialArmies, 244), 1);
  ChangeArmySide(244, 0);
  EXPECT_EQ(data_->summons.records[2].side, 0);
  EXPECT_EQ(Listed(data_->sides[0].specialArmies, 244), 1);
  EXPECT_EQ(Listed(data_->sides[1].specialArmies, 244), 0);

  FieldArmy(245, 0, 0, 51, 128);
  data_->armies[245].flags = 0x1u;  // out of play
  data_->summons.records[3].side = 0;
  ChangeArmySide(245, 1);
  EXPECT_EQ(data_->summons.records[3].side, 0);
  EXPECT_EQ(Listed(data_->sides[1].specialArmies, 245), 1);
  // Other armies have no slot.
  EXPECT_FALSE(ChangeSpecialArmySide(data_.get(), 241, 1));
  EXPECT_FALSE(ChangeSpecialArmySide(data_.get(), 250, 1));
  EXPECT_TRUE(ChangeSpecialArmySide(data_.get(), 249, 7));
  EXPECT_EQ(data_->summons.records[7].side, 1);
}

// Whether a summon is in play is asked once it has its new side: one that
// had none goes over with its slot too, and one kept on the officer list
// is listed on the new side's special list as well.
TEST_F(SideChangeTest, SummonInPlayIsRecordedWithTheSideItTakes) {
  FieldArmy(246, kBattleNoSide, kArmyOnSpecialList, 52, 128);
  data_->summons.records[4].side = kBattleNoSide;
  ChangeArmySide(246, 0);
  EXPECT_EQ(data_->summons.records[4].side, 0);
  EXPECT_EQ(Listed(data_->sides[0].specialArmies, 246), 1);

  FieldArmy(247, 0, kArmyOnRegularList, 53, 128);
  data_->sides[0].regularArmies.Add(247);
  data_->summons.records[5].side = 0;
  ChangeArmySide(247, 1);
  EXPECT_EQ(data_->summons.records[5].side, 1);
  EXPECT_TRUE(data_->sides[1].regularArmies.Contains(247));
  EXPECT_FALSE(data_->sides[0].regularArmies.Contains(247));
  EXPECT_EQ(Listed(data_->sides[1].specialArmies, 247), 1);
  EXPECT_EQ(Listed(data_->sides[0].specialArmies, 247), 0);
}

TEST_F(SideChangeTest, StrengthTotalCountsArmiesInTheBaseAndItsGarrison) {
  BattleBaseRecord& base = data_->bases[2];
  base.owner = 0;
  base.strength = 100;
  base.strengthMax = 500;
  data_->sides[0].camp = 1;  // garrison army 162 + 2
  BattleArmyRecord& garrison = data_->armies[164];
  garrison.groupList[0] = 50;
  garrison.groupList[1] = 51;
  garrison.groupCount = 2;
  data_->groups[50].unitCount = 3;
  data_->groups[50].reserveCount = 4;
  data_->groups[51].unitCount = 1;
  data_->groups[51].size = 9;
  // An army of the side standing in the base, and a player's army.
  BattleArmyRecord& army = data_->armies[8];
  army.side = 0;
  army.currentBase = 2;
  army.groupList[0] = 60;
  army.groupCount = 1;
  data_->groups[60].unitCount = 5;
  data_->armies[9].side = 0;
  data_->armies[9].currentBase = 2;
  data_->armies[9].flagsB = 0x100u;
  data_->armies[10].side = 1;  // the other side's army counts nothing
  data_->armies[10].currentBase = 2;

  // 100 + (5 + 30) + 1 + 9 + (7 + 1)
  EXPECT_EQ(RecomputeBaseStrength(2), 153);
  EXPECT_EQ(base.strengthTotal, 153);

  // Fixed strength: the maximum, nothing stored (unless restoring a save).
  GetGameModeState()->flagsA.store(kModeBaseStrengthFixed);
  EXPECT_EQ(RecomputeBaseStrength(2), 500);
  GetGameModeState()->flagsA.store(kModeBaseStrengthFixed | kModeRestoringSave);
  EXPECT_EQ(RecomputeBaseStrength(2), 153);
  GetGameModeState()->flagsA.store(0);

  base.owner = 2;
  EXPECT_EQ(RecomputeBaseStrength(2), 0);
  EXPECT_EQ(RecomputeBaseStrength(20), 0);
}

TEST_F(SideChangeTest, NegativeTotalRaisesTheDurabilityByTheShortfall) {
  BattleBaseRecord& base = data_->bases[4];
  base.owner = 1;
  base.strength = -60;
  base.strengthMax = 300;
  data_->armies[166].groupCount = 0;
  EXPECT_EQ(RecomputeBaseStrength(4), 0);
  EXPECT_EQ(base.strengthTotal, 0);
  EXPECT_EQ(base.strength, 0);

  AddBaseDurability(4, -5000);
  EXPECT_EQ(base.strength, kLeastBaseDurability);
  AddBaseDurability(4, 5000);
  EXPECT_EQ(base.strength, 300);
}

}  // namespace
