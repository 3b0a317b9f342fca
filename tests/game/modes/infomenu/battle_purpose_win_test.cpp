// The battle purposes command: the own purposes can be replaced or
// cleared only before the battle begins.

#include "game/modes/infomenu/battle_purpose_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "engine/core/frame_timer.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/support/scoped_battle_data.h"

namespace {

class BattlePurposeWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGameModeState();
    // Two candidates of kinds 40 and 41; own slot 0 holds kind 40.
    GetCandidateBattlePurpose(0)[kPurposeWordKind] = 40;
    GetCandidateBattlePurpose(1)[kPurposeWordKind] = 41;
    GetOwnBattlePurpose(0)[kPurposeWordKind] = 40;
    GetOwnBattlePurpose(0)[kPurposeWordState] = 1;
    SetWindowCallback(&command_, &returns_, [](void* count) { ++*static_cast<int32_t*>(count); });
    command_.own.eventTarget = command_.candidates.eventTarget = &command_;
    command_.own.SetUp();
    command_.candidates.SetUp();
    command_.ChainPurposeWindows();
    command_.Open(1, 0, 1);
  }
  void TearDown() override { GetGameModeState()->flagsA.store(0); }

  ScopedBattleData data_;
  CBattlePurposeWin command_;
  int32_t returns_ = 0;
};

TEST_F(BattlePurposeWinTest, OutsideThePreparationNothingChanges) {
  EXPECT_EQ(command_.menuState, kSubMenuOpen) << "no transition";
  EXPECT_FALSE(command_.own.OnDecide());
  EXPECT_FALSE(command_.own.OnPadBit20(true));
  CBattlePurposeWin::OnOwnListEvent(&command_, 3);
  EXPECT_EQ(GetOwnBattlePurpose(0)[kPurposeWordKind], 40);
  CBattlePurposeWin::OnOwnListEvent(&command_, 1);
  EXPECT_FALSE(command_.candidates.IsShown());
  CBattlePurposeWin::OnOwnListEvent(&command_, 2);
  EXPECT_EQ(returns_, 1);
}

TEST_F(BattlePurposeWinTest, APreparationChoiceReplacesTheOwnPurpose) {
  GetGameModeState()->flagsA.store(kModePreparation);
  EXPECT_EQ(command_.detail.record[kPurposeWordKind], 40);
  CBattlePurposeWin::OnOwnListEvent(&command_, 1);
  ASSERT_TRUE(command_.candidates.IsShown());
  EXPECT_EQ(command_.candidates.GetCurrentItem(), 1) << "kind 40 is already one of the own purposes";
  EXPECT_EQ(command_.detail.record[kPurposeWordKind], 41);
  CBattlePurposeWin::OnCandidateListEvent(&command_, 1);
  EXPECT_FALSE(command_.candidates.IsShown());
  EXPECT_EQ(GetOwnBattlePurpose(0)[kPurposeWordKind], 41);
  EXPECT_EQ(GetOwnBattlePurpose(0)[kPurposeWordState], 0);
  CBattlePurposeWin::OnOwnListEvent(&command_, 3);
  EXPECT_FALSE(IsBattlePurposeSet(GetOwnBattlePurpose(0)));
  EXPECT_FALSE(IsBattlePurposeSet(command_.detail.record));
}

}  // namespace

namespace {

TEST_F(BattlePurposeWinTest, MovingOverTheCandidatesKeepsTheCursorWhereItWent) {
  GetGameModeState()->flagsA.store(kModePreparation);
  GetCandidateBattlePurpose(2)[kPurposeWordKind] = 42;
  CBattlePurposeWin::OnOwnListEvent(&command_, 1);
  ASSERT_TRUE(command_.candidates.IsShown());
  CUiListBase* data = command_.candidates.Data();
  ASSERT_EQ(data->count, 2);
  data->cursor = data->highlight = 1;
  CBattlePurposeWin::OnCandidateListEvent(&command_, 14);
  EXPECT_EQ(command_.candidates.GetCurrentItem(), 2);
  EXPECT_EQ(command_.detail.record[kPurposeWordKind], 42);
  CBattlePurposeWin::OnCandidateListEvent(&command_, 1);
  EXPECT_EQ(GetOwnBattlePurpose(0)[kPurposeWordKind], 42);
}

}  // namespace

namespace {

// Both lists count the frame's ticks while they update, and a new set-up
// (the screen opened again) starts the count from 0.
TEST_F(BattlePurposeWinTest, EachListsBlinkCountsTicksAndRestartsOnSetUp) {
  ASSERT_TRUE(SetFrameRate(2));
  for (int32_t i = 0; i < 3; ++i) {
    command_.own.OnUpdate();
    command_.candidates.OnUpdate();
  }
  EXPECT_EQ(command_.own.blink, 6);
  EXPECT_EQ(command_.candidates.blink, 6);
  command_.own.SetUp();
  command_.candidates.SetUp();
  EXPECT_EQ(command_.own.blink, 0);
  EXPECT_EQ(command_.candidates.blink, 0);
  command_.own.OnUpdate();
  EXPECT_EQ(command_.own.blink, 2);
  SetFrameRate(1);
}

// A purpose line takes its texts from the record in Update; a line of no
// purpose, or of a kind past 99, is left with its shown byte clear and its
// texts empty, and draws its members hidden.
TEST_F(BattlePurposeWinTest, APurposeLineShowsOnlyARecordOfKindZeroToNinetyNine) {
  GetOwnBattlePurpose(1)[kPurposeWordKind] = 100;
  GetOwnBattlePurpose(2)[kPurposeWordKind] = 99;
  struct Case {
    int32_t item;
    bool shown;
  };
  for (const Case& c : {Case{-1, false}, Case{0, true}, Case{1, false}, Case{2, true}, Case{3, false}, Case{7, false}}) {
    CUiLineBattlePurpose line;
    line.item = c.item;
    line.Update();
    EXPECT_EQ(line.shown != 0, c.shown) << c.item;
    line.Draw();
    EXPECT_EQ(line.name.IsHidden(), !c.shown) << c.item;
    EXPECT_EQ(line.value.IsHidden(), !c.shown) << c.item;
    if (!c.shown) {
      EXPECT_TRUE(line.stateIcon.IsHidden()) << c.item;
      EXPECT_STREQ(line.detail, "") << c.item;
      EXPECT_STREQ(line.nameText, "") << c.item;
    }
  }
}

TEST_F(BattlePurposeWinTest, APurposeLineThatLosesItsPurposeForgetsItsTexts) {
  GetOwnBattlePurpose(0)[kPurposeWordValue] = 3;
  CUiLineBattlePurpose line;
  line.item = 0;
  line.Update();
  ASSERT_EQ(line.shown, 1);
  EXPECT_NE(line.detail[0], '\0');
  EXPECT_EQ(line.iconValue, 1);
  line.item = -1;
  line.Update();
  EXPECT_EQ(line.shown, 0);
  EXPECT_EQ(line.iconValue, -1);
  EXPECT_STREQ(line.detail, "");
  line.Draw();
  EXPECT_TRUE(line.name.IsHidden());
}

// Outside the preparation the own line shows its state icon; the candidate
// line never does, whatever the record's state.
TEST_F(BattlePurposeWinTest, OnlyTheOwnLineShowsTheStateIcon) {
  GetCandidateBattlePurpose(0)[kPurposeWordState] = 1;
  CUiLineBattlePurpose own;
  CUiLineCandidateBattlePurpose candidate;
  own.item = candidate.item = 0;
  own.Update();
  candidate.Update();
  own.Draw();
  candidate.Draw();
  EXPECT_FALSE(own.stateIcon.IsHidden());
  EXPECT_TRUE(candidate.stateIcon.IsHidden());
  EXPECT_FALSE(candidate.name.IsHidden());
}

// The two purpose lists hold one line object more than they show, and
// share one layout: the same line width and pitch, lines from the top.
TEST_F(BattlePurposeWinTest, BothListsShareOneLayoutAndKeepASpareLine) {
  EXPECT_EQ(std::size(command_.own.listObject.lines), 5u);
  EXPECT_EQ(std::size(command_.candidates.listObject.lines), 9u);
  const ListLayoutValues layout = GetListLayout(26);
  EXPECT_FLOAT_EQ(layout.lineWidth, 422.0f);
  EXPECT_FLOAT_EQ(layout.linePitch, 38.0f);
  EXPECT_GE(layout.tabY, 0.0f);
  EXPECT_GE(layout.indexY, 0.0f);
}

}  // namespace
