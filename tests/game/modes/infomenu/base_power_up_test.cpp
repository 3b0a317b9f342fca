// The base edit command's power-ups: what is offered, what is allowed,
// who pays, and what a power-up changes.

#include "game/modes/infomenu/base_power_up.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/battle_layout_loading.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/opening_deployment.h"
#include "game/battle/script/battle_tables.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/modes/infomenu/info_com_base_edit.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr int32_t kPlayer = 60;
constexpr int32_t kInfluence = 3;
constexpr int32_t kBase = 4;

// The fixture's base has `kind` 1, so its garrison starts from the 300 in row 1.
const BaseKindRow kKindRows[kBaseKinds] = {{100, {}}, {300, {}}, {50, {}}, {80, {}}, {60, {}}};

class BasePowerUp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    OfficerRecord* officer = GetOfficerRecord(GetOfficerTable(), kPlayer);
    officer->index = kPlayer;
    SetRootOfficerPerson(kPlayer, kPlayer);
    officer->live.state = 1;
    officer->live.influence = kInfluence;
    SetPlayerOfficer(kPlayer);
    // At positions 0, 1 and 2 these tests expect the influence to pay; at position 9 the officer
    // pays from the own purse.
    SetOfficerPosition(kPlayer, 2);
    GetBattleRequest()->requestKind = 0;
    services_->baseKindRows = [] { return kKindRows; };
    // Kind 2 bases: levels cost 100, 200, 300; conversions 500 from any
    // level, to kinds 3 and 4 only.
    int32_t* row = GetBattleTables().parameters.table6x9[2];
    // Entries 1 to 3 are the level costs from levels 0, 1 and 2, and entries 4 to 7 the conversion
    // costs from levels 0 to 3. The last entry is a bit mask of the target kinds: 8 | 16 = 24
    // allows kinds 3 and 4.
    const int32_t values[9] = {0, 100, 200, 300, 500, 500, 500, 500, (1 << 3) | (1 << 4)};
    for (int32_t v = 0; v < 9; ++v) row[v] = values[v];
    base_ = &data_->bases[kBase];
    *base_ = BattleBaseRecord{};
    base_->position[0] = base_->position[2] = 1000.0f;
    base_->owner = 0;
    // Two different kinds: `kind` picks the row of kKindRows, while `state` holds the base kind
    // that picks the cost row and that a conversion changes.
    base_->kind = 1;
    base_->state = 2;
    // From level 1 the next level costs 200, the price behind the sums in the tests below.
    base_->level = 1;
    // IsEnablePowerUp and IsPowerUpAllowed take no base as an argument; they work on the selected
    // one.
    SetSelectedEditBase(kBase);
  }
  void TearDown() override {
    SetSelectedEditBase(kNoSelectedBase);
    GetBattleRequest()->requestKind = kBattleRequestKindNone;
    ReleaseGameState();
  }
  static CounterBlock* Own() {
    return GetOfficerCounters(GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), kPlayer)));
  }
  static CounterBlock* Influence() { return GetInfluencePurse(kInfluence); }
  // `count` more side-0 bases of base kind `kind`.
  void AddSideBases(int32_t kind, int32_t count) {
    // Starting at index 10 keeps these bases clear of kBase, which is 4.
    for (int32_t b = 10; b < 10 + count; ++b) {
      BattleBaseRecord& other = data_->bases[b];
      other.position[0] = other.position[2] = 2000.0f;
      other.owner = 0;
      other.state = kind;
    }
  }

  ScopedProgramHeap heap_{32u << 20};
  ScopedBattleData data_;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services_;
  BattleBaseRecord* base_ = nullptr;
};

TEST_F(BasePowerUp, CostsComeFromTheBaseKindsRow) {
  // A cost of -1 means unavailable: a level-up from level 3, a conversion from level 4, a base
  // kind without costs, or an item that has none.
  struct Case {
    int32_t kind, item, level, cost;
  } const cases[] = {
      {2, EDIT_BASE_LEVEL_UP, 0, 100}, {2, EDIT_BASE_LEVEL_UP, 2, 300}, {2, EDIT_BASE_LEVEL_UP, 3, -1},
      {2, EDIT_BASE_TO_KIND4, 3, 500}, {2, EDIT_BASE_TO_KIND4, 4, -1},  {6, EDIT_BASE_LEVEL_UP, 0, -1},
      {2, 4, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetPowerUpCost(c.kind, c.item, c.level), c.cost) << c.kind << " " << c.item << " " << c.level;
  }
  // Column 2 holds the cost of going from level 1 to level 2.
  GetBattleTables().parameters.table6x9[2][2] = 0xFFFF;
  EXPECT_EQ(GetPowerUpCost(2, EDIT_BASE_LEVEL_UP, 1), -1) << "0xFFFF marks a cost as unavailable";
}

TEST_F(BasePowerUp, TheListOffersOnlyWhatTheRowAllows) {
  EXPECT_TRUE(UiFilteringFunc::EditBase::IsEnablePowerUp(EDIT_BASE_LEVEL_UP, 0));
  EXPECT_TRUE(UiFilteringFunc::EditBase::IsEnablePowerUp(EDIT_BASE_TO_KIND3, 0));
  EXPECT_TRUE(UiFilteringFunc::EditBase::IsEnablePowerUp(EDIT_BASE_TO_KIND4, 0));
  // Bit 5 is not set in the row's mask of target kinds.
  EXPECT_FALSE(UiFilteringFunc::EditBase::IsEnablePowerUp(EDIT_BASE_TO_KIND5, 0));
  base_->level = 3;
  EXPECT_FALSE(UiFilteringFunc::EditBase::IsEnablePowerUp(EDIT_BASE_LEVEL_UP, 0));
  SetSelectedEditBase(kNoSelectedBase);
  EXPECT_FALSE(UiFilteringFunc::EditBase::IsEnablePowerUp(EDIT_BASE_TO_KIND3, 0));
}

TEST_F(BasePowerUp, ThePayerFollowsThePlayersPosition) {
  Own()->counter0 = 150;
  Influence()->counter0 = 5000;
  SetOfficerPosition(kPlayer, 9);
  EXPECT_EQ(GetPowerUpFunds(), 150) << "without an influence the officer's own money pays";
  // 150 covers the 100 for the first level but not the 200 for the second.
  EXPECT_TRUE(CanAffordPowerUp(2, EDIT_BASE_LEVEL_UP, 0));
  EXPECT_FALSE(CanAffordPowerUp(2, EDIT_BASE_LEVEL_UP, 1));
  SetOfficerPosition(kPlayer, 1);
  EXPECT_EQ(GetPowerUpFunds(), 5000);
  EXPECT_TRUE(CanAffordPowerUp(2, EDIT_BASE_LEVEL_UP, 1));
  // The cost here is -1, which 5000 would exceed in a plain comparison, so it has to be ruled out
  // before the funds are compared.
  EXPECT_FALSE(CanAffordPowerUp(2, EDIT_BASE_LEVEL_UP, 3)) << "an unavailable cost is never affordable";
}

TEST_F(BasePowerUp, AnInfluenceInDebtAffordsNothing) {
  SetOfficerPosition(kPlayer, 0);
  Influence()->counter0 = -500;
  EXPECT_FALSE(CanAffordPowerUp(2, EDIT_BASE_LEVEL_UP, 0));
  EXPECT_FALSE(IsPowerUpAllowed(EDIT_BASE_LEVEL_UP));
  Influence()->counter0 = 0;
  EXPECT_FALSE(CanAffordPowerUp(2, EDIT_BASE_LEVEL_UP, 0));
  // Funds equal to the cost are enough.
  Influence()->counter0 = 100;
  EXPECT_TRUE(CanAffordPowerUp(2, EDIT_BASE_LEVEL_UP, 0));
}

TEST_F(BasePowerUp, NothingIsPossibleOutsideTheRealmsOrdinaryBattle) {
  // The purse is full, so the refusals below come from the request kind alone.
  Influence()->counter0 = 5000;
  GetBattleRequest()->requestKind = 1;
  EXPECT_EQ(GetPowerUpFunds(), 0);
  EXPECT_FALSE(IsPowerUpCountAllowed(EDIT_BASE_LEVEL_UP));
  EXPECT_FALSE(CanAffordPowerUp(2, EDIT_BASE_LEVEL_UP, 0));
  EXPECT_FALSE(IsPowerUpAllowed(EDIT_BASE_LEVEL_UP));
}

TEST_F(BasePowerUp, AFourthBaseOfAKindIsRefusedEvenWithTheMoney) {
  Influence()->counter0 = 5000;
  AddSideBases(4, 3);
  // The limit is checked against the side's counts, so they are refreshed after the bases are
  // added. Three bases of kind 4 are the most allowed, and converting this one would make a
  // fourth.
  CountSideBaseKinds(data_.get(), 0);
  EXPECT_FALSE(IsPowerUpAllowed(EDIT_BASE_TO_KIND4));
  EXPECT_TRUE(IsPowerUpAllowed(EDIT_BASE_TO_KIND3));
  EXPECT_TRUE(IsPowerUpAllowed(EDIT_BASE_LEVEL_UP)) << "levels have no limit of their own";
}

TEST_F(BasePowerUp, ALevelRaisesTheGarrisonAndTheInfluencePays) {
  Influence()->counter0 = 5000;
  ASSERT_TRUE(ApplyBasePowerUp(base_, EDIT_BASE_LEVEL_UP));
  EXPECT_EQ(base_->level, 2);
  // Level 2 gives 300 + 2 * 100 = 500, and the purse pays the 200 for leaving level 1: 5000 - 200
  // = 4800.
  EXPECT_EQ(base_->strength, 300 + 200) << "name kind 1 gains 100 a level";
  EXPECT_EQ(base_->strengthMax, 500);
  EXPECT_EQ(Influence()->counter0, 4800);
}

TEST_F(BasePowerUp, AConversionIsCountedAndPaidFromTheOwnPurse) {
  SetOfficerPosition(kPlayer, 9);
  Own()->counter0 = 700;
  ASSERT_TRUE(ApplyBasePowerUp(base_, EDIT_BASE_TO_KIND3));
  EXPECT_EQ(base_->state, 3);
  // Index 0 counts the bases of kind 3. The conversion raises it by itself, as CountSideBaseKinds
  // is not called here. The price is 500, which leaves 200 of the 700.
  EXPECT_EQ(data_->sides[0].baseKindCounts[0], 1);
  EXPECT_EQ(Own()->counter0, 200);
}

TEST_F(BasePowerUp, AnInfluencePaymentOutOfRangeLeavesTheMoneyButNotTheChange) {
  SetOfficerPosition(kPlayer, 0);
  // Paying 200 would take the purse to -1000100, out of its range, so the payment is dropped while
  // the level still rises and the call returns true. ApplyBasePowerUp does not check the funds;
  // callers ask IsPowerUpAllowed first.
  Influence()->counter0 = -999900;
  ASSERT_TRUE(ApplyBasePowerUp(base_, EDIT_BASE_LEVEL_UP));
  EXPECT_EQ(base_->level, 2);
  EXPECT_EQ(Influence()->counter0, -999900);
}

TEST_F(BasePowerUp, AnUnavailableOrFreePowerUpChangesNothing) {
  Influence()->counter0 = 5000;
  base_->level = 3;
  EXPECT_FALSE(ApplyBasePowerUp(base_, EDIT_BASE_LEVEL_UP));
  base_->level = 1;
  // A cost of 0 counts as no offer, not as a free level: the call returns false and leaves both
  // level and purse alone.
  GetBattleTables().parameters.table6x9[2][2] = 0;
  EXPECT_FALSE(ApplyBasePowerUp(base_, EDIT_BASE_LEVEL_UP));
  EXPECT_EQ(base_->level, 1);
  EXPECT_EQ(Influence()->counter0, 5000);
  EXPECT_FALSE(ApplyBasePowerUp(nullptr, EDIT_BASE_LEVEL_UP));
}

}  // namespace
