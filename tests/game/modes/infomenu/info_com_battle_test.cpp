// The battle information command: its opening and closing, the way back
// and out, the list's tabs in siege battles, what the explain window is
// keyed by, and the order it reads for an army.

#include "game/modes/infomenu/info_com_battle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/battle/hud/battle_map_window.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/stratagem_effect_record.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_hud_parts.h"
#include "tests/support/scoped_program_heap.h"

namespace {

class InfoComBattleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGameModeState();
    command_.SetUp();
    SetWindowCallback(&command_, &returns_, [](void* count) { ++*static_cast<int32_t*>(count); });
  }
  void TearDown() override { GetGameModeState()->flagsA.store(0); }
  bool Press(int32_t pad, uint32_t bits) {
    PadStateBlock* pads = GetPadStateBlock();
    pads->pads[pad].pressed = bits;
    const bool taken = command_.Input();
    pads->pads[pad].pressed = 0;
    return taken;
  }
  void RunTicks(int32_t n) {
    for (int32_t i = 0; i < n; ++i) command_.Update();
  }

  ScopedBattleData data_;
  CInfoComBattle command_;
  int32_t returns_ = 0;
};

TEST_F(InfoComBattleTest, OpensInTwelveTicksAndClosesInEight) {
  command_.padWords[1] = 1;
  command_.Open(1, 0, 1);
  EXPECT_EQ(command_.menuState, kSubMenuOpening);
  EXPECT_TRUE(command_.list.IsShown());
  EXPECT_TRUE(command_.condition.IsShown());
  EXPECT_EQ(command_.list.padEnabled[1], 1) << "the list takes the controlling pad only";
  EXPECT_EQ(command_.list.padEnabled[0], 0);
  EXPECT_EQ(command_.next, &command_.condition);
  RunTicks(11);
  EXPECT_EQ(command_.menuState, kSubMenuOpening);
  RunTicks(1);
  EXPECT_EQ(command_.menuState, kSubMenuOpen);
  command_.Open(1, 0, 1);
  EXPECT_EQ(command_.menuState, kSubMenuOpen) << "a repeated opening does nothing";
  command_.Open(0, 0, 0);
  EXPECT_EQ(command_.menuState, kSubMenuClosing);
  RunTicks(7);
  EXPECT_EQ(command_.menuState, kSubMenuClosing);
  RunTicks(1);
  EXPECT_EQ(command_.menuState, kSubMenuClosed);
}

TEST_F(InfoComBattleTest, ImmediateOpeningShowsThePageAtOnce) {
  command_.Open(1, 1, 0);
  EXPECT_EQ(command_.menuState, kSubMenuOpen);
  command_.Open(0, 1, 0);
  EXPECT_EQ(command_.menuState, kSubMenuClosed);
}

TEST_F(InfoComBattleTest, ACloseAtOnceDuringTheOpeningTakesTheWindowsDown) {
  command_.Open(1, 0, 1);
  ASSERT_EQ(command_.menuState, kSubMenuOpening);
  // The menu's forced close.
  command_.Open(0, 1, 1);
  EXPECT_EQ(command_.menuState, kSubMenuClosed);
  RunTicks(12);
  EXPECT_EQ(command_.menuState, kSubMenuClosed);
  EXPECT_FALSE(command_.list.IsShown());
  EXPECT_FALSE(command_.condition.IsShown());
  EXPECT_FALSE(command_.explain.IsShown());
}

// The page brings the scene's map up and takes it down again, unless the
// map was already up (or on its way) when the page opened: then it is
// left as it was found.
TEST_F(InfoComBattleTest, TheBattleMapComesUpWithThePageUnlessItWasShown) {
  ScopedProgramHeap heap{48u << 20};
  ASSERT_TRUE(heap.ok());
  ScopedHudParts parts;
  ASSERT_TRUE(parts.ok());
  CInfoMap* map = GetHudObjectTable()->infoMap;
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->state, kWindowIdle);
  EXPECT_FALSE(IsInfoMenuBattleMapShown());

  command_.Open(1, 1, 0);
  EXPECT_EQ(command_.mapAlreadyShown, 0);
  EXPECT_EQ(map->state, kWindowOpening);
  EXPECT_EQ(map->motion, kBattleMapShowMotion);
  EXPECT_EQ(map->counter, 0);
  EXPECT_EQ(map->duration, kWindowOpenTicks);
  map->state = kWindowOpen;
  command_.Open(0, 0, 0);
  EXPECT_EQ(map->state, kWindowClosing);
  EXPECT_EQ(map->duration, kWindowCloseTicks);
  RunTicks(8);

  // Opened over a map another page has up: the map stays, also on closing.
  command_.SetUp();
  EXPECT_EQ(command_.mapAlreadyShown, 0) << "the set-up clears the flag";
  map->state = kWindowOpen;
  map->counter = 5;
  command_.Open(1, 1, 0);
  EXPECT_EQ(command_.mapAlreadyShown, 1);
  EXPECT_EQ(map->state, kWindowOpen);
  EXPECT_EQ(map->counter, 5);
  command_.Open(0, 0, 0);
  EXPECT_EQ(map->state, kWindowOpen);
  RunTicks(8);

  // Opened for the history only over a closed map: the map comes up.
  command_.SetUp();
  map->state = kWindowClosed;
  command_.windowMode = 1;
  command_.Open(1, 1, 0);
  EXPECT_EQ(map->state, kWindowOpening);
  // A map already leaving or closed is not sent off again.
  map->state = kWindowClosing;
  map->counter = 3;
  command_.Open(0, 1, 0);
  EXPECT_EQ(map->state, kWindowClosing);
  EXPECT_EQ(map->counter, 3);

  // The pause button on the situation page leaves the menu: the map is
  // closed at once.
  ASSERT_NE(CreatePadStateBlock(), nullptr);
  command_.SetUp();
  command_.windowMode = 0;
  command_.padWords[0] = 0;
  command_.Open(1, 1, 0);
  map->state = kWindowOpen;
  EXPECT_TRUE(Press(0, 0x8));
  EXPECT_EQ(map->state, kWindowClosed);
  EXPECT_EQ(command_.closeAll, 1);
  DestroyPadStateBlock();
}

// A purpose page never shown yet is closed at the set-up, so the page's
// own state reads as closed, not idle, from the first opening on.
TEST_F(InfoComBattleTest, TheSetUpClosesAnIdlePurposePage) {
  CInfoComBattle command;
  ASSERT_EQ(command.purposePage.state, kWindowIdle);
  ASSERT_EQ(command.history.state, kWindowIdle);
  command.SetUp();
  EXPECT_EQ(command.purposePage.state, kWindowClosed);
  EXPECT_EQ(command.history.state, kWindowClosed);
  command.purposePage.state = kWindowOpen;
  command.SetUp();
  EXPECT_EQ(command.purposePage.state, kWindowOpen) << "a page in use is left alone";
}

TEST_F(InfoComBattleTest, HistoryOnlyOpeningLeavesTheListDown) {
  command_.windowMode = 1;
  command_.Open(1, 1, 0);
  EXPECT_EQ(command_.menuState, kSubMenuOpen);
  EXPECT_FALSE(command_.list.IsShown());
}

TEST_F(InfoComBattleTest, CancelGoesBackAndThePauseButtonLeavesTheMenu) {
  ScopedProgramHeap heap{4u << 20};
  ASSERT_TRUE(heap.ok());
  ASSERT_NE(CreatePadStateBlock(), nullptr);
  // The menu writes both words with the deciding pad.
  command_.padWords[0] = 1;
  command_.padWords[1] = 1;
  EXPECT_FALSE(Press(1, GetButtonMaskB(GetPadStateBlock()))) << "closed: no input";
  command_.Open(1, 1, 0);
  EXPECT_FALSE(Press(0, GetButtonMaskB(GetPadStateBlock()))) << "another pad-state entry";
  EXPECT_TRUE(Press(1, GetButtonMaskB(GetPadStateBlock())));
  EXPECT_EQ(returns_, 1);
  EXPECT_EQ(command_.closeAll, 0);
  EXPECT_TRUE(Press(1, 0x8));
  EXPECT_EQ(returns_, 2);
  EXPECT_EQ(command_.closeAll, 1);
  // The combined entry reads both pads.
  command_.padWords[0] = 2;
  EXPECT_TRUE(Press(0, GetButtonMaskB(GetPadStateBlock())));
  EXPECT_EQ(returns_, 3);
  DestroyPadStateBlock();
}

TEST_F(InfoComBattleTest, ThePauseButtonOnlyGoesBackBeforeTheBattleBegins) {
  ScopedProgramHeap heap{4u << 20};
  ASSERT_TRUE(heap.ok());
  ASSERT_NE(CreatePadStateBlock(), nullptr);
  command_.padWords[0] = 0;
  command_.Open(1, 1, 0);
  // The menu must not be left that way in the preparation phase.
  GetGameModeState()->flagsA.store(kModePreparation);
  EXPECT_TRUE(Press(0, 0x8));
  EXPECT_EQ(returns_, 1);
  EXPECT_EQ(command_.closeAll, 0);
  DestroyPadStateBlock();
}

TEST_F(InfoComBattleTest, SiegeBattlesSkipTheBasesTab) {
  ScopedProgramHeap heap{32u << 20};
  ASSERT_TRUE(heap.ok());
  ASSERT_TRUE(InitGameState());
  BattleSetup* setup = GetBattleSetup();
  ASSERT_NE(setup, nullptr);
  const auto skipped = [&] {
    return (command_.list.listObject.filteringManager.filters[0]->skipValues[0] & (1u << kBattleInfoTabBases)) != 0;
  };
  SetBattleType(setup, 12);
  command_.SetUp();
  EXPECT_TRUE(skipped());
  SetBattleType(setup, 0);
  command_.SetUp();
  EXPECT_FALSE(skipped());
  ReleaseGameState();
  // The game state keeps this table past its release; it must not outlive
  // the heap.
  ReleaseStratagemEffectTable();
}

TEST_F(InfoComBattleTest, ListEventsRefreshTheCurrentTabAndItem) {
  data_->bases[3].position[0] = 500.0f;
  data_->bases[3].position[2] = 500.0f;
  data_->bases[3].owner = 1;
  command_.SetUp();
  command_.list.SetFilterParam(kBattleInfoTabBases);
  CInfoComBattle::OnListEvent(&command_, 6);
  EXPECT_EQ(command_.currentTab, kBattleInfoTabBases);
  EXPECT_EQ(command_.currentItem, 3);
  EXPECT_EQ(command_.explain.tab, kBattleInfoTabBases);
  EXPECT_EQ(command_.explain.item, 3);
  command_.list.SetFilterParam(kBattleInfoTabSide0);
  CInfoComBattle::OnListEvent(&command_, 5);
  EXPECT_EQ(command_.currentTab, kBattleInfoTabSide0);
  EXPECT_EQ(command_.currentItem, kBattleNoArmy) << "an empty army tab";
  CInfoComBattle::OnListEvent(&command_, 2);
  EXPECT_EQ(returns_, 1) << "cancel from the list goes back";
}

TEST_F(InfoComBattleTest, LinesAndDetailsOfAnyItemDrawSafely) {
  BattleArmyRecord& army = data_->armies[5];
  army.index = 5;
  army.side = 0;
  army.state = 4;
  army.orderWords[0] = 1;  // an attack with no AI record: no target
  data_->sides[0].regularArmies.Add(5);
  data_->bases[3].owner = 7;
  data_->bases[3].kind = 40;
  CUiSBattleInfoListElement line;
  for (int32_t item : {-1, 0, 1, 249, 250, 499, 500, 503, 519, 520, 521, INT32_MAX}) {
    line.item = static_cast<BTL2D_BTLINFO_LIST_ID>(item);
    line.Draw();
    // Only the group of the entry's kind shows: item 0 is an army, 500..519
    // are bases, and 520 (like anything outside the item space) is neither.
    const bool base = item >= 500 && item <= 519;
    EXPECT_EQ(line.name.IsHidden(), item != 0) << item;
    EXPECT_TRUE(line.kindIcon.IsHidden()) << "army 5 is not a player's army";
    EXPECT_EQ(line.baseName.IsHidden(), !base) << item;
    EXPECT_EQ(line.baseLevel.IsHidden(), !base) << item;
    EXPECT_EQ(line.baseKindIcon.IsHidden(), !base) << item;
    EXPECT_EQ(line.levelLabel.IsHidden(), !base) << item;
  }
  const struct {
    int32_t tab;
    int32_t item;
    bool shown;
  } details[] = {{0, 250, false}, {0, 5, true}, {1, -1, false}, {1, 300, false},
                 {2, 3, true},    {2, 20, false}, {2, -1, false}, {7, 5, true}};
  for (const auto& d : details) {
    command_.explain.tab = d.tab;
    command_.explain.item = d.item;
    command_.explain.DrawContents();
    EXPECT_EQ(command_.explain.texts[0].IsHidden(), !d.shown) << d.tab << " " << d.item;
  }
}

// The explain window marks on the scene's map what it details: an army
// in the fight where it stands, the base of the bases tab; an army out of
// action or withdrawn, or no army, leaves the map without a mark.
TEST_F(InfoComBattleTest, TheExplainWindowMarksItsArmyOrBaseOnTheMap) {
  ScopedProgramHeap heap{48u << 20};
  ASSERT_TRUE(heap.ok());
  ScopedHudParts parts;
  ASSERT_TRUE(parts.ok());
  CInfoMap* map = GetHudObjectTable()->infoMap;
  ASSERT_NE(map, nullptr);
  BattleArmyRecord& army = data_->armies[5];
  army.index = 5;
  army.side = 1;
  army.state = 4;
  army.position[0] = 3000.0f;
  army.position[2] = 7000.0f;
  data_->bases[3].position[0] = 1200.0f;
  data_->bases[3].position[2] = 2400.0f;
  data_->bases[3].owner = 0;
  CBattleInfoExplainWin& explain = command_.explain;
  explain.tab = kBattleInfoTabSide1;
  explain.item = 5;
  explain.DrawContents();
  ASSERT_EQ(map->history.markerShown[0], 1);
  EXPECT_FLOAT_EQ(map->history.markers.slots[0].position[0], 3000.0f);
  EXPECT_FLOAT_EQ(map->history.markers.slots[0].position[2], 7000.0f);
  EXPECT_EQ(map->history.markers.slots[0].side, 1);

  struct Case {
    const char* name;
    int32_t tab;
    int32_t item;
    int32_t state;
    uint32_t flags;
    bool marked;
  };
  const Case cases[] = {
      {"in action", kBattleInfoTabSide0, 5, 4, 0, true},
      {"out of action", kBattleInfoTabSide0, 5, 2, 0, false},
      {"withdrawn", kBattleInfoTabSide0, 5, 4, 0x10000u, false},
      {"no army", kBattleInfoTabSide0, kBattleNoArmy, 4, 0, false},
      {"a base", kBattleInfoTabBases, 3, 4, 0, true},
      {"no base", kBattleInfoTabBases, 20, 4, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    map->history.markerShown[0] = 1;
    map->history.markerShown[4] = 1;
    army.state = c.state;
    army.flags = c.flags;
    explain.tab = c.tab;
    explain.item = c.item;
    explain.DrawContents();
    EXPECT_EQ(map->history.markerShown[0], c.marked ? 1 : 0);
    EXPECT_EQ(map->history.markerShown[4], 0) << "the other marks are cleared";
  }
  EXPECT_FLOAT_EQ(map->history.markers.slots[0].position[0], 1200.0f) << "the base marks where it stands";
}

// The condition panel stacks its two boxes, the defeat box one box height
// under the victory box; the detail and line routines refuse what names
// nothing and lay out what does.
TEST_F(InfoComBattleTest, TheNamedPanelsStackAndRefuseWhatNamesNothing) {
  TitledTextBox boxes[2];
  DrawBattleConditionPanel(boxes, Point2D{896.0f, 130.0f}, "", "");
  EXPECT_FLOAT_EQ(boxes[0].frame.x0, 896.0f);
  EXPECT_FLOAT_EQ(boxes[0].frame.y0, 130.0f);
  EXPECT_FLOAT_EQ(boxes[1].frame.y0, 130.0f + kTitledTextBoxHeight);
  EXPECT_FLOAT_EQ(boxes[1].frame.y1 - boxes[1].frame.y0, kTitledTextBoxHeight);
  EXPECT_FLOAT_EQ(boxes[1].inner.x0, 896.0f + 15.0f);
  DrawBattleConditionPanel(nullptr, Point2D{0.0f, 0.0f}, nullptr, nullptr);

  CPrimFont texts[kBattleDetailPanelTexts];
  CPrimSprt grade;
  const BattleInfoOrder none{};
  EXPECT_FALSE(DrawBaseDetailPanel(texts, Point2D{0.0f, 0.0f}, 20, 0));
  EXPECT_FALSE(DrawBaseDetailPanel(texts, Point2D{0.0f, 0.0f}, -1, 0));
  EXPECT_TRUE(DrawBaseDetailPanel(texts, Point2D{0.0f, 0.0f}, 3, 150));
  EXPECT_FALSE(texts[6].IsHidden()) << "the garrison figure";
  EXPECT_FALSE(DrawArmyDetailPanel(texts, &grade, Point2D{0.0f, 0.0f}, kBattleNoArmy, none));
  EXPECT_FALSE(DrawArmyDetailPanel(texts, &grade, Point2D{0.0f, 0.0f}, 5, none)) << "army 5 stands on no side";
  data_->armies[5].index = 5;
  data_->armies[5].side = 0;
  EXPECT_TRUE(DrawArmyDetailPanel(texts, &grade, Point2D{0.0f, 0.0f}, 5, none));
  EXPECT_FALSE(DrawArmyDetailPanel(nullptr, &grade, Point2D{0.0f, 0.0f}, 5, none));

  CUiSBattleInfoListElement line;
  EXPECT_FALSE(DrawBaseInfoLine(&line, 20));
  EXPECT_FALSE(DrawBaseInfoLine(nullptr, 3));
  EXPECT_TRUE(DrawBaseInfoLine(&line, 3));
  EXPECT_FALSE(line.baseLevel.IsHidden());
}

TEST(BattleInfoOrder, TargetsExistOnlyInRange) {
  struct Case {
    BattleInfoOrder order;
    bool has;
  };
  const Case cases[] = {
      {{0, 3}, true},  {{1, 249}, true}, {{1, 250}, false}, {{2, 19}, true},
      {{3, 20}, false}, {{4, 1}, false}, {{0, -1}, false},  {{6, 1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasBattleInfoOrderTarget(c.order), c.has) << c.order.kind << " " << c.order.target;
}

TEST(BattleInfoOrder, AnArmyWithoutAnOrderWordOrRecordShowsNone) {
  ScopedBattleData data;
  data->armies[4].orderWords[0] = 9;
  EXPECT_EQ(ReadBattleInfoOrder(4).kind, kBattleInfoOrderNone);
  EXPECT_EQ(ReadBattleInfoOrder(250).kind, kBattleInfoOrderNone);
  data->armies[4].orderWords[0] = 2;
  const BattleInfoOrder order = ReadBattleInfoOrder(4);
  EXPECT_EQ(order.kind, 2);
  EXPECT_EQ(order.target, -1) << "no AI record: no target";
}

}  // namespace

TEST_F(InfoComBattleTest, ThePurposePageOpensOnItsButtonAndGoesBackOrLeaves) {
  ScopedProgramHeap heap{4u << 20};
  ASSERT_TRUE(heap.ok());
  ASSERT_NE(CreatePadStateBlock(), nullptr);
  command_.padWords[0] = 0;
  command_.Open(1, 1, 0);
  Press(0, 0x800000);
  EXPECT_EQ(command_.purposePage.state, kWindowClosed) << "only while game-mode flag 0x200 is set";
  GetGameModeState()->flagsA.store(0x200);
  EXPECT_TRUE(Press(0, 0x800000));
  EXPECT_EQ(command_.purposePage.state, kWindowOpening);
  EXPECT_TRUE(Press(0, GetButtonMaskB(GetPadStateBlock()))) << "the opening page holds the pad";
  EXPECT_EQ(returns_, 0);
  command_.purposePage.Open(1, 1, 0);
  EXPECT_TRUE(Press(0, GetButtonMaskB(GetPadStateBlock())));
  EXPECT_EQ(command_.purposePage.state, kWindowClosing);
  EXPECT_TRUE(command_.list.IsShown());
  EXPECT_EQ(returns_, 0) << "cancel on the page goes back to the situation page";
  command_.purposePage.Open(1, 1, 0);
  EXPECT_TRUE(Press(0, 0x8));
  EXPECT_EQ(command_.purposePage.state, kWindowClosed);
  EXPECT_EQ(command_.closeAll, 1);
  EXPECT_EQ(command_.menuState, kSubMenuClosed);
  EXPECT_EQ(returns_, 1);
  DestroyPadStateBlock();
}

namespace {

// The information list is only looked at: decide and button 23 report
// nothing, while the history button reports 3 once the battle has begun.
TEST_F(InfoComBattleTest, TheListReportsNoDecideAndItsHistoryButtonOnlyInBattle) {
  CBattleInfoListWin& list = command_.list;
  CUiListBase* data = list.Data();
  ASSERT_NE(data, nullptr);
  data->sequence[0] = 0;
  data->count = 1;
  data->cursor = data->top = 0;
  std::vector<int32_t> codes;
  list.eventTarget = &codes;
  list.eventHandler = [](void* target, int32_t code) { static_cast<std::vector<int32_t>*>(target)->push_back(code); };
  list.padEnabled[0] = 1;
  list.padEnabled[1] = 0;
  ScopedProgramHeap heap{1u << 20};
  ASSERT_TRUE(heap.ok());
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  struct Case {
    bool preparation;
    uint32_t bits;
    int32_t code;  // -1: nothing reported
  };
  const Case cases[] = {
      {false, GetButtonMaskA(pads), -1}, {false, 1u << 23, -1}, {false, 1u << 20, 3},
      {true, GetButtonMaskA(pads), -1},  {true, 1u << 20, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bits 0x" << std::hex << c.bits << (c.preparation ? " preparing" : ""));
    GetGameModeState()->flagsA.store(c.preparation ? kModePreparation : 0);
    codes.clear();
    pads->pads[0].pressed = c.bits;
    list.DispatchPadInput();
    pads->pads[0].pressed = 0;
    EXPECT_EQ(codes, c.code >= 0 ? std::vector<int32_t>{c.code} : std::vector<int32_t>{});
  }
  DestroyPadStateBlock();
}

}  // namespace
