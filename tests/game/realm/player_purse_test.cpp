// The player's purse: whose purse pays, and the player's money kept within
// 0..999,999.

#include "game/realm/player_purse.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_world.h"

namespace {

class PlayerPurse : public realm_world::RealmWorld {
 protected:
  static constexpr int32_t kPlayer = 50;
  static constexpr int32_t kInfluence = 6;
  void SetUp() override {
    RealmWorld::SetUp();
    Serve(kPlayer, kInfluence);
    SetPlayerOfficer(kPlayer);
  }
  static CounterBlock* Own() { return GetOfficerCounters(GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), kPlayer))); }
  static CounterBlock* Influence() { return GetInfluenceResources(GetInfluenceRecord(GetInfluenceTable(), kInfluence)); }
};

TEST_F(PlayerPurse, PositionNineSpendsTheOfficersOwnEvenWithAnInfluenceByte) {
  SetOfficerPosition(kPlayer, 9);
  EXPECT_EQ(GetPlayerPurse(), Own());
  SetOfficerPosition(kPlayer, 3);
  EXPECT_EQ(GetPlayerPurse(), Influence());
  SetRootOfficerPerson(kPlayer, -1);
  EXPECT_EQ(GetPlayerPurse(), nullptr) << "an officer without a person serves no influence";
}

TEST_F(PlayerPurse, GoldStaysWithinZeroAndTheLimit) {
  SetOfficerPosition(kPlayer, 9);
  Own()->counter0 = 30;
  AddPlayerGold(-100);
  EXPECT_EQ(Own()->counter0, 0);
  Own()->counter0 = 999990;
  AddPlayerGold(50);
  EXPECT_EQ(Own()->counter0, 999999);
  AddPlayerGold(-999);
  EXPECT_EQ(Own()->counter0, 999000);
  EXPECT_EQ(GetInfluencePurse(40), nullptr);
}

TEST_F(PlayerPurse, TheThirdAmountStaysWithinZeroAndTheLimitAndLeavesTheOthers) {
  SetOfficerPosition(kPlayer, 3);
  *Influence() = CounterBlock{7, 8, 30};
  AddToPlayerPurseThird(-100);
  EXPECT_EQ(Influence()->counter2, 0) << "an appointment never leaves the money below 0";
  AddToPlayerPurseThird(1500000);
  EXPECT_EQ(Influence()->counter2, 999999);
  AddToPlayerPurseThird(-999);
  EXPECT_EQ(Influence()->counter2, 999000);
  EXPECT_EQ(Influence()->counter0, 7);
  EXPECT_EQ(Influence()->counter1, 8);
  SetRootOfficerPerson(kPlayer, -1);
  AddToPlayerPurseThird(5);
  EXPECT_EQ(Influence()->counter2, 999000) << "without a purse nothing changes";
}

}  // namespace
