// The base edit command: deciding a base opens the power-up window only
// when the base has something to offer, and a bought power-up takes the
// player back to the base list.

#include "game/modes/infomenu/info_com_base_edit.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/script/battle_tables.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"

namespace {

constexpr int32_t kEditPlayer = 60;
constexpr int32_t kEditBase = 4;

class InfoComBaseEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    OfficerRecord* officer = GetOfficerRecord(GetOfficerTable(), kEditPlayer);
    officer->index = kEditPlayer;
    SetRootOfficerPerson(kEditPlayer, kEditPlayer);
    officer->live.influence = 40;
    SetPlayerOfficer(kEditPlayer);
    SetOfficerPosition(kEditPlayer, 9);
    GetOfficerCounters(GetOfficerStateBlock(officer))->counter0 = 1000;
    GetBattleRequest()->requestKind = 0;
    int32_t* row = GetBattleTables().parameters.table6x9[2];
    const int32_t values[9] = {0, 100, 200, 300, 500, 500, 500, 500, 0};
    for (int32_t v = 0; v < 9; ++v) row[v] = values[v];
    BattleBaseRecord& base = data_->bases[kEditBase];
    base.position[0] = base.position[2] = 1000.0f;
    base.owner = 0;
    base.state = 2;
    base.level = 1;
    SetWindowCallback(&command_, &returns_, [](void* count) { ++*static_cast<int32_t*>(count); });
    command_.SetUp();
    command_.Open(1, 1, 0);
  }
  void TearDown() override {
    SetSelectedEditBase(kNoSelectedBase);
    GetBattleRequest()->requestKind = kBattleRequestKindNone;
    ReleaseGameState();
  }

  ScopedProgramHeap heap_{32u << 20};
  ScopedBattleData data_;
  CInfoComBaseEdit command_;
  int32_t returns_ = 0;
};

TEST_F(InfoComBaseEditTest, TheListHoldsSide0sBasesAndTheDetailFollowsIt) {
  EXPECT_EQ(command_.list.GetCurrentItem(), kEditBase);
  EXPECT_EQ(command_.explain.base, kEditBase);
  command_.funds.OnUpdate();
  EXPECT_EQ(command_.funds.amount, 1000);
}

TEST_F(InfoComBaseEditTest, ABaseWithNothingToOfferKeepsThePowerUpWindowShut) {
  data_->bases[kEditBase].level = 3;
  CInfoComBaseEdit::OnBaseListEvent(&command_, 1);
  EXPECT_FALSE(command_.control.list.IsShown());
  EXPECT_TRUE(command_.list.IsShown());
  EXPECT_EQ(command_.menuState, kSubMenuOpen);
}

TEST_F(InfoComBaseEditTest, ABoughtLevelReturnsToTheBaseList) {
  CInfoComBaseEdit::OnBaseListEvent(&command_, 1);
  ASSERT_TRUE(command_.control.list.IsShown());
  EXPECT_FALSE(command_.list.IsShown());
  EXPECT_EQ(command_.control.list.GetCurrentItem(), EDIT_BASE_LEVEL_UP);
  EXPECT_FALSE(command_.control.list.IsDecideRefused());
  CBaseEditCtrlWindow::OnPowerUpListEvent(&command_.control, 1);
  EXPECT_EQ(data_->bases[kEditBase].level, 2);
  EXPECT_EQ(GetPlayerPurse()->counter0, 800);
  EXPECT_TRUE(command_.list.IsShown());
  EXPECT_FALSE(command_.control.list.IsShown());
  EXPECT_EQ(command_.menuState, kSubMenuOpen);
  EXPECT_EQ(returns_, 0) << "the command itself stays open";
}

TEST_F(InfoComBaseEditTest, AShortPurseRefusesThePowerUp) {
  GetPlayerPurse()->counter0 = 50;
  CInfoComBaseEdit::OnBaseListEvent(&command_, 1);
  ASSERT_TRUE(command_.control.list.IsShown());
  EXPECT_TRUE(command_.control.list.IsDecideRefused());
  CInfoComBaseEdit::OnBaseListEvent(&command_, 2);
  EXPECT_EQ(returns_, 1);
}

}  // namespace

namespace {

TEST_F(InfoComBaseEditTest, AfterABuyTheCursorStaysOnTheBoughtBase) {
  BattleBaseRecord& other = data_->bases[kEditBase + 2];
  other.position[0] = other.position[2] = 1500.0f;
  other.owner = 0;
  other.state = 2;
  other.level = 0;
  command_.list.RebuildList();
  CUiListBase* data = command_.list.Data();
  ASSERT_EQ(data->count, 2);
  data->cursor = data->highlight = 1;
  const int32_t chosen = command_.list.GetCurrentItem();
  CInfoComBaseEdit::OnBaseListEvent(&command_, 1);
  ASSERT_TRUE(command_.control.list.IsShown());
  CBaseEditCtrlWindow::OnPowerUpListEvent(&command_.control, 1);
  EXPECT_EQ(data_->bases[chosen].level, chosen == kEditBase ? 2 : 1);
  EXPECT_EQ(command_.list.GetCurrentItem(), chosen);
  EXPECT_EQ(command_.explain.base, chosen);
}

}  // namespace
