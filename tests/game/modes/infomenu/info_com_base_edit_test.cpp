// The base edit command: deciding a base opens the power-up window only
// when the base has something to offer, and a bought power-up takes the
// player back to the base list.

#include "game/modes/infomenu/info_com_base_edit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/battle/hud/battle_map_window.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/script/battle_tables.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/ui_services.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_hud_parts.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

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

  ScopedProgramHeap heap_{48u << 20};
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

namespace {

// The scene's battle map follows the command: up in the situation layout
// on opening, the power-up layout while the power-up window is open, back
// to the situation layout after it, and down in the battle's own layout
// on closing; a map that was already up when the command opened is left
// up. The pause button takes it down at once.
TEST_F(InfoComBaseEditTest, TheBattleMapFollowsTheCommandAndItsPowerUpWindow) {
  command_.Open(0, 1, 0);
  ScopedHudParts parts;
  ASSERT_TRUE(parts.ok());
  CInfoMap* map = GetHudObjectTable()->infoMap;
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->state, kWindowIdle);
  command_.SetUp();
  command_.Open(1, 1, 0);
  EXPECT_EQ(command_.mapAlreadyShown, 0);
  EXPECT_EQ(map->state, kWindowOpening);
  EXPECT_EQ(map->layout, kInfoMapLayoutSituation);
  map->state = kWindowOpen;

  CInfoComBaseEdit::OnBaseListEvent(&command_, 1);
  ASSERT_TRUE(command_.control.list.IsShown());
  EXPECT_EQ(map->layout, kInfoMapLayoutPurpose);
  EXPECT_EQ(map->state, kWindowOpen);
  CBaseEditCtrlWindow::OnPowerUpListEvent(&command_.control, 2);
  EXPECT_EQ(map->layout, kInfoMapLayoutSituation);

  command_.Open(0, 0, 0);
  EXPECT_EQ(map->state, kWindowClosing);
  EXPECT_EQ(map->layout, kInfoMapLayoutBattle);

  // Opened over a map another page has up: it stays, also on closing.
  command_.Open(0, 1, 0);
  command_.SetUp();
  map->state = kWindowOpen;
  map->counter = 5;
  command_.Open(1, 1, 0);
  EXPECT_EQ(command_.mapAlreadyShown, 1);
  CInfoComBaseEdit::OnBaseListEvent(&command_, 1);
  EXPECT_EQ(map->counter, 5);
  CBaseEditCtrlWindow::OnPowerUpListEvent(&command_.control, 2);
  command_.Open(0, 0, 0);
  EXPECT_EQ(map->state, kWindowOpen);

  // The pause button leaves the menu: the map goes at once.
  command_.Open(0, 1, 0);
  command_.SetUp();
  command_.Open(1, 1, 0);
  map->state = kWindowOpen;
  const bool ownPads = GetPadStateBlock() == nullptr;
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  pads->pads[0].pressed = 0x8;
  command_.padWords[0] = 0;
  EXPECT_TRUE(command_.Input());
  pads->pads[0].pressed = 0;
  if (ownPads) DestroyPadStateBlock();
  EXPECT_EQ(map->state, kWindowClosed);
  EXPECT_EQ(command_.closeAll, 1);
  EXPECT_EQ(returns_, 1);
}

// The detail window marks its base on the battle map and lays out the
// battle information's base panel with the current garrison.
TEST_F(InfoComBaseEditTest, TheDetailMarksItsBaseAndShowsTheCurrentGarrison) {
  ScopedHudParts parts;
  ASSERT_TRUE(parts.ok());
  CInfoMap* map = GetHudObjectTable()->infoMap;
  ASSERT_NE(map, nullptr);
  data_->bases[kEditBase].strength = 321;
  data_->bases[kEditBase].strengthMax = 400;
  command_.explain.base = kEditBase;
  map->history.markerShown[4] = 1;
  command_.explain.DrawContents();
  ASSERT_EQ(map->history.markerShown[0], 1);
  EXPECT_EQ(map->history.markerShown[4], 0) << "the other marks are cleared";
  EXPECT_FLOAT_EQ(map->history.markers.slots[0].position[0], 1000.0f);
  EXPECT_FALSE(command_.explain.texts[6].IsHidden()) << "the garrison figure";
  command_.explain.base = kNoSelectedBase;
  command_.explain.DrawContents();
  EXPECT_EQ(map->history.markerShown[0], 0);
  EXPECT_TRUE(command_.explain.texts[0].IsHidden());
}

}  // namespace

namespace {

std::vector<int32_t> g_baseEditHelpRequests;

// The command's help entry is asked for on opening until the player has
// seen it, and never in a demo battle.
TEST_F(InfoComBaseEditTest, OpeningAsksForTheHelpEntryUntilItWasSeen) {
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->requestHelpEntry = [](int32_t entry) {
    g_baseEditHelpRequests.push_back(entry);
    return true;
  };
  g_baseEditHelpRequests.clear();
  command_.Open(0, 1, 0);
  command_.Open(1, 1, 0);
  EXPECT_EQ(g_baseEditHelpRequests, std::vector<int32_t>{107});

  GetGameModeState()->flagsA.store(0x2u);
  command_.Open(0, 1, 0);
  command_.Open(1, 1, 0);
  GetGameModeState()->flagsA.store(0);
  EXPECT_EQ(g_baseEditHelpRequests.size(), 1u) << "a demo battle shows no help";

  GameProgressCopy* progress = SelectProgressCopy(GetGameProgressData(), false);
  ASSERT_NE(progress, nullptr);
  SetProgressFlag(progress, PROGRESS_SET_TUTORIAL, 107);
  command_.Open(0, 1, 0);
  command_.Open(1, 1, 0);
  EXPECT_EQ(g_baseEditHelpRequests.size(), 1u) << "a seen entry is not shown again";
  SetProgressFlag(progress, PROGRESS_SET_TUTORIAL, 107, false);
}

}  // namespace

namespace {

class BaseEditScreen : public CFrame {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};

// The power-up window holds the frame's message window while it is open
// and gives it up when it closes; the base list then takes it again.
TEST_F(InfoComBaseEditTest, ThePowerUpWindowTakesTheFrameMessageAndGivesItUp) {
  BaseEditScreen screen;
  GetGameSystem()->currentFrame.store(&screen);
  CInfoComBaseEdit::OnBaseListEvent(&command_, 1);
  ASSERT_TRUE(command_.control.list.IsShown());
  EXPECT_EQ(GetCurFrameMessageOwner(), 17);
  EXPECT_TRUE(IsCurFrameMessageOwned());
  command_.control.Open(0, 0, 0);
  EXPECT_FALSE(IsCurFrameMessageOwned());
  CInfoComBaseEdit::OnPowerUpWindowEvent(&command_);
  EXPECT_EQ(GetCurFrameMessageOwner(), 17);
  EXPECT_TRUE(IsCurFrameMessageOwned());
  GetGameSystem()->currentFrame.store(nullptr);
}

}  // namespace
