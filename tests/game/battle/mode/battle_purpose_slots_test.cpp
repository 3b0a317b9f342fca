// The battle's purpose slots and the queries that fit a purpose to the
// battle: side 1's armies with an officer, the target army and base.

#include "game/battle/mode/battle_purpose_slots.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "tests/support/scoped_battle_data.h"

namespace {

class BattlePurposeSlotsTest : public ::testing::Test {
 protected:
  // Army `army` on side 1's regular list with `officer` and `flags`.
  void AddArmy(int32_t army, int32_t officer, uint32_t flags = 0, int32_t side = 1) {
    BattleArmyRecord& record = data_->armies[army];
    record.side = side;
    record.officer = officer;
    record.flags = flags;
    data_->sides[1].regularArmies.Add(army);
  }
  ScopedBattleData data_;
};

TEST_F(BattlePurposeSlotsTest, ConstructionClearsEveryPurpose) {
  for (int32_t slot = 0; slot < kOwnPurposes; ++slot) {
    const int32_t* purpose = GetOwnBattlePurpose(slot);
    ASSERT_NE(purpose, nullptr);
    EXPECT_FALSE(IsBattlePurposeSet(purpose));
    EXPECT_EQ(purpose[kPurposeWordZero], 0);
    EXPECT_EQ(purpose[kPurposeWordTarget], -1);
  }
  EXPECT_NE(GetCandidateBattlePurpose(9), nullptr);
  EXPECT_EQ(GetCandidateBattlePurpose(10), nullptr);
  EXPECT_EQ(GetOwnBattlePurpose(-1), nullptr);
}

TEST_F(BattlePurposeSlotsTest, OnlyPresentArmiesWithAnOfficerCount) {
  data_->sides[1].regularArmies.count = 0;
  AddArmy(30, -1);      // no officer
  AddArmy(31, 5, 0x2);  // not present
  AddArmy(32, 2103);    // not an officer
  AddArmy(33, 8, 0, 2); // on no side
  AddArmy(34, 9);
  AddArmy(35, 10);
  EXPECT_EQ(CountSide1OfficerArmies(), 2);
  EXPECT_EQ(FindPurposeTargetArmy(), 34);
  data_->sides[1].regularArmies.count = 1000;  // a bad count reads only the list
  EXPECT_EQ(CountSide1OfficerArmies(), 2);
}

TEST_F(BattlePurposeSlotsTest, TheTargetBaseNeighboursSide1sHomeBase) {
  data_->sides[1].regularArmies.count = 0;
  EXPECT_EQ(FindPurposeTargetArmy(), kBattleNoArmy);
  data_->sides[1].homeBase = kBattleBases;
  EXPECT_EQ(FindPurposeTargetBase(), kBattleBases);
  BattleBaseRecord& home = data_->bases[5];
  home.position[0] = home.position[2] = 1000.0f;
  for (uint8_t& neighbour : home.neighbours) neighbour = kBattleBases;
  data_->sides[1].homeBase = 5;
  EXPECT_EQ(FindPurposeTargetBase(), 5) << "no neighbour: the home base itself";
  home.neighbours[1] = 7;
  data_->bases[7].position[0] = data_->bases[7].position[2] = 2000.0f;
  EXPECT_EQ(FindPurposeTargetBase(), 7);
}

}  // namespace
