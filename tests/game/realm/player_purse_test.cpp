// The player's purse: whose purse pays, and the player's money kept within
// 0..999,999.

#include "game/realm/player_purse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/state_services.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_param_world.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace {

// Checks which counter block pays for the player, that changes to it end within 0 and 999,999, and
// how parameter rows become action costs and the start amounts of a new influence. The purse tests
// put the player, officer 50, into influence 6 and switch his position to move GetPlayerPurse
// between his own counters and the influence's. The cost and start tests load parameter rows
// first, in thousandths, and expect whole units. The grant test reads back the player's owned bits
// and the posted events.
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

// The influence byte stays 6 throughout, so the position alone moves the purse: 9 picks the
// officer's own counters, 3 those of influence 6.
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
  // 999990 + 50 would be 1000040, so the sum is cut to 999999; the next step then takes 999 from
  // the cut value, not from the full sum.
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
  // Losing the person makes GetPlayerPurse return null, and the add must then leave the
  // influence's counters as they were.
  SetRootOfficerPerson(kPlayer, -1);
  AddToPlayerPurseThird(5);
  EXPECT_EQ(Influence()->counter2, 999000) << "without a purse nothing changes";
}

// ------------------------------------------------------------ action costs

class ActionCosts : public realm_world::RealmParamWorld {
 protected:
  static constexpr int32_t kPlayer = 50;
  static constexpr int32_t kInfluence = 6;
  void StartCosts() {
    // Rows are in thousandths and the fraction is dropped: 100999 gives 100 and 2500 gives 2. Row
    // 49 gives 1500000 on purpose, a cost above the 999999 a purse can hold.
    ASSERT_NO_FATAL_FAILURE(Start({{46, 100999},
                                   {47, 200000},
                                   {48, 300000},
                                   {49, 1500000000},
                                   {54, 1000},
                                   {55, 2500},
                                   {56, 3000},
                                   {57, 4000},
                                   {58, -5000}}));
    realm_world::Serve(kPlayer, kInfluence);
    SetPlayerOfficer(kPlayer);
  }
  static CounterBlock* Purse() { return GetInfluenceResources(GetInfluenceRecord(GetInfluenceTable(), kInfluence)); }
};

TEST_F(ActionCosts, EachActionCostsItsRowInItsOwnAmounts) {
  StartCosts();
  // Row 46 prices type 0 in amount 0, row 47 type 1 in amount 2, row 48 type 2 in amount 1, and
  // row 49 type 3 in all three. Type 4 is free.
  const int32_t want[5][3] = {{100, 0, 0}, {0, 0, 200}, {0, 300, 0}, {1500000, 1500000, 1500000}, {0, 0, 0}};
  for (int32_t type = 0; type < 5; ++type) {
    for (int32_t amount = 0; amount < 3; ++amount) {
      EXPECT_EQ(GetActionCost(type, amount), want[type][amount]) << type << ", " << amount;
    }
  }
  EXPECT_EQ(GetActionCost(-1, 0), 0);
  EXPECT_EQ(GetActionCost(0, 3), 0);
  EXPECT_EQ(GetActionCost(3, -1), 0);
}

TEST_F(ActionCosts, AnActionIsAffordableWhenEveryAmountCoversItsCost) {
  StartCosts();
  struct Case {
    int32_t type;
    CounterBlock purse;
    bool affordable;
  };
  // A cost of 0 still has to be covered, so type 4 fails at -5 and passes at 0. Type 3 passes with
  // an empty purse although GetActionCost reports 1500000 for it.
  for (const Case& c : {Case{0, {100, 0, 0}, true}, Case{0, {99, 999, 999}, false}, Case{1, {0, 0, 200}, true},
                        Case{1, {999, 999, 199}, false}, Case{2, {0, 299, 0}, false}, Case{4, {-5, -5, -5}, false},
                        Case{4, {0, 0, 0}, true},
                        // a cost beyond the purse range counts as nothing
                        Case{3, {0, 0, 0}, true}}) {
    *Purse() = c.purse;
    EXPECT_EQ(CanAffordAction(c.type), c.affordable) << c.type << ": " << c.purse.counter0 << ", "
                                                     << c.purse.counter1 << ", " << c.purse.counter2;
  }
  SetPlayerOfficer(2102);  // no person, no influence: no purse
  GetOfficerRecord(GetOfficerTable(), 2102)->live.officerClass = 5;
  EXPECT_FALSE(CanAffordAction(4));
}

TEST_F(ActionCosts, KindsShareTheirRowsInPairsAfterTheFirstFour) {
  StartCosts();
  // Kinds 0 to 3 read row 54, then each pair reads the next row: 4 and 5 row 55, up to 10 and 11
  // on row 58. A negative row keeps its sign.
  const int32_t want[] = {1, 1, 1, 1, 2, 2, 3, 3, 4, 4, -5, -5};
  for (int32_t kind = 0; kind < 12; ++kind) EXPECT_EQ(GetKindRowValue(kind), want[kind]) << kind;
  for (const int32_t kind : {-1, 12, 255}) EXPECT_EQ(GetKindRowValue(kind), 0) << kind;
}

// A created influence starts with rows 162 (amount 0), 164 (amount 1) and
// 163 (amount 2), each in whole units and kept only inside the purse range.
class NewInfluencePurse : public realm_world::RealmParamWorld {
 protected:
  ScopedServices<&GetStateServices, &InstallStateServices> state_;
};

TEST_F(NewInfluencePurse, ACreatedInfluenceStartsWithTheStartRows) {
  ASSERT_NO_FATAL_FAILURE(Start({{162, 1500}, {163, 2999}, {164, -3000}}));
  // The reader returns the raw thousandths in row order 162, 163, 164. Turning them into units and
  // putting them into their amounts happens later, when the influence is created.
  int32_t rows[3] = {};
  ASSERT_TRUE(ReadNewInfluencePurse(rows));
  EXPECT_EQ(rows[0], 1500);
  EXPECT_EQ(rows[1], 2999);
  EXPECT_EQ(rows[2], -3000);
  EXPECT_FALSE(ReadNewInfluencePurse(nullptr));

  // The hook has to be in place before CreateForce, which takes the start amounts through it. Rows
  // 163 and 164 cross over: 2999 ends as 2 in counter2 and -3000 as -3 in counter1.
  state_->initialResources = &ReadNewInfluencePurse;
  realm_world::Serve(70, -1);
  const int32_t influence = CreateForce(GetInfluenceTable(), 70);
  ASSERT_GE(influence, 0);
  const CounterBlock* purse = GetInfluencePurse(influence);
  ASSERT_NE(purse, nullptr);
  EXPECT_EQ(purse->counter0, 1);
  EXPECT_EQ(purse->counter1, -3);
  EXPECT_EQ(purse->counter2, 2);
}

TEST_F(NewInfluencePurse, AStartRowBeyondThePurseRangeIsLeftOut) {
  // 1000000000 is 1000000 units, one past the limit, so that amount stays 0 instead of being cut
  // to 999999. The same holds on the negative side, while row 163 still arrives as 7.
  ASSERT_NO_FATAL_FAILURE(Start({{162, 1000000000}, {163, 7000}, {164, -1000000000}}));
  state_->initialResources = &ReadNewInfluencePurse;
  realm_world::Serve(70, -1);
  const CounterBlock* purse = GetInfluencePurse(CreateForce(GetInfluenceTable(), 70));
  ASSERT_NE(purse, nullptr);
  EXPECT_EQ(purse->counter0, 0);
  EXPECT_EQ(purse->counter1, 0);
  EXPECT_EQ(purse->counter2, 7);
}

TEST(NewInfluencePurseWithoutParameters, NothingIsRead) {
  // The 5s show that a failed read leaves the caller's array alone.
  int32_t rows[3] = {5, 5, 5};
  EXPECT_FALSE(ReadNewInfluencePurse(rows));
  EXPECT_EQ(rows[0], 5);
}

// Each amount is bounded by itself: 50 - 80 stops at 0, 999000 + 5000 stops at 999999, and 7 + 3
// is 10. A null reward changes nothing.
TEST_F(PlayerPurse, ARewardEndsEveryAmountWithinZeroAndTheLimit) {
  SetOfficerPosition(kPlayer, 3);
  *Influence() = {50, 999000, 7};
  const CounterBlock reward{-80, 5000, 3};
  AddRewardToPlayerPurse(&reward);
  EXPECT_EQ(Influence()->counter0, 0);
  EXPECT_EQ(Influence()->counter1, 999999);
  EXPECT_EQ(Influence()->counter2, 10);
  AddRewardToPlayerPurse(nullptr);
  EXPECT_EQ(Influence()->counter2, 10);
}

TEST_F(PlayerPurse, GrantsSetTheOwnedBitsAndReportTheirEvents) {
  realm_world::PostedEvents().clear();
  // 4943 and 127 are the highest accepted ids. Three grants post only two events, 10 and then 11.
  GrantPlayerWeapon(4943);
  GrantPlayerEquipItem(127);
  GrantPlayerStratagem(127);
  EXPECT_TRUE(TestOwnedWeapon(Player(), 4943));
  EXPECT_TRUE(TestOwnedEquipItem(Player(), 127));
  EXPECT_TRUE(TestOfficerFlag128(&GetRealmOfficer(kPlayer)->live, 127));
  EXPECT_EQ(realm_world::PostedEvents(), (std::vector<int32_t>{10, 11}));
  realm_world::PostedEvents().clear();
  for (const int32_t bad : {-1, 4944}) GrantPlayerWeapon(bad);
  for (const int32_t bad : {-1, 128}) {
    GrantPlayerEquipItem(bad);
    GrantPlayerStratagem(bad);
  }
  EXPECT_TRUE(realm_world::PostedEvents().empty());
  // Bit 0 still being clear shows that neither -1 nor 128 was folded onto a valid stratagem.
  EXPECT_FALSE(TestOfficerFlag128(&GetRealmOfficer(kPlayer)->live, 0));
}

}  // namespace
