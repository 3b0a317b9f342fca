// The free battle's position window: moving between the slots, generals,
// emptying, one slot per officer, and what leaving it writes into the
// battle set-up for the army sheet to reload.

#include "game/modes/free/free_bushou_position_win.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/battle_setup.h"
#include "game/modes/free/free_setting_attack_win.h"
#include "game/realm/battle_member_record.h"
#include "tests/game/data/state/state_rules_fixture.h"

namespace {

// Drives the window through its button handlers and counts in calls_ how often it reports to its
// owner.
class FreePositionTest : public state_rules::StateRulesTest {
 protected:
  void SetUp() override {
    StateRulesTest::SetUp();
    ResetFreeBattleSetup();
    window_.userData = &calls_;
    window_.callback = [](void* data) { ++*static_cast<int32_t*>(data); };
    window_.SetUp();
  }
  // Moves the real cursor and leaves it on the slot, so a button pressed after Place acts on that
  // slot.
  void Place(bool columnA, int32_t row, int32_t officer) {
    window_.activeColumn = columnA ? kFreePositionArmyA : kFreePositionArmyB;
    window_.cursorRow = row;
    PlacePositionOfficer(&window_, officer);
  }

  CUiFreeBushouPositionWin window_;
  int32_t calls_ = 0;
};

// The argument says whether the cursor may wrap, and the result whether it moved. With rows 0 to
// 7, up from row 0 reaches 7 only when wrapping is allowed. Left and right ignore this: there are
// two columns, so either one switches to the other.
TEST_F(FreePositionTest, CursorMovesWrapOnlyWhenAskedAndEitherSideSwitchesTheColumn) {
  EXPECT_FALSE(window_.OnUp(false));
  EXPECT_EQ(window_.cursorRow, 0);
  EXPECT_TRUE(window_.OnUp(true));
  EXPECT_EQ(window_.cursorRow, 7);
  EXPECT_FALSE(window_.OnDown(false));
  EXPECT_TRUE(window_.OnDown(true));
  EXPECT_EQ(window_.cursorRow, 0);
  EXPECT_TRUE(window_.OnLeft(false));
  EXPECT_EQ(window_.activeColumn, kFreePositionArmyB);
  EXPECT_TRUE(window_.OnLeft(false));
  EXPECT_EQ(window_.activeColumn, kFreePositionArmyA);
  EXPECT_TRUE(window_.OnRight(false));
  EXPECT_EQ(window_.activeColumn, kFreePositionArmyB);
}

TEST_F(FreePositionTest, AnOfficerStandsInOneSlotAndAGeneralOnHisOldSlotIsCleared) {
  Place(true, 2, 100);
  window_.activeColumn = kFreePositionArmyA;
  window_.cursorRow = 2;
  ASSERT_TRUE(window_.OnPadBit23(true));
  EXPECT_EQ(window_.generalA, 2);
  // Placing an officer first takes him out of his old slot, A2. That slot held army A's general,
  // so the general index goes back to -1 and does not point at a slot he has left.
  Place(false, 5, 100);  // moves him to army B
  EXPECT_EQ(window_.armyA[2], -1);
  EXPECT_EQ(window_.armyB[5], 100);
  EXPECT_EQ(window_.generalA, -1);
  // Ids outside 0..2102 and a cursor off the slots place nobody.
  Place(false, 5, 2103);
  Place(false, 8, 7);
  EXPECT_EQ(window_.armyB[5], 100);
}

// Bit 23 makes the officer under the cursor the general and bit 20 empties his slot; both return
// false on an empty slot. Unlike a move to another slot, emptying leaves the general index alone.
TEST_F(FreePositionTest, GeneralAndEmptyButtonsNeedAnOfficerAndEmptyingKeepsTheGeneral) {
  window_.cursorRow = 3;
  EXPECT_FALSE(window_.OnPadBit23(true)) << "no general on an empty slot";
  EXPECT_FALSE(window_.OnPadBit20(true));
  Place(true, 3, 42);
  EXPECT_TRUE(window_.OnPadBit23(true));
  EXPECT_TRUE(window_.OnPadBit20(true));
  EXPECT_EQ(window_.armyA[3], -1);
  EXPECT_EQ(window_.generalA, 3) << "the general index stays on the emptied slot";
}

TEST_F(FreePositionTest, LeavingWritesBothColumnsForTheArmySheet) {
  // The two cases cover both columns for the player and both ways out, since cancel has to write
  // the set-up just as decide does.
  struct Case {
    bool playerInA;
    bool decide;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.playerInA);
    window_.SetUp();
    window_.playerInArmyA = c.playerInA ? 1 : 0;
    Place(true, 0, 10);
    Place(true, 1, 11);
    Place(false, 0, 20);
    Place(false, 4, 24);
    window_.activeColumn = kFreePositionArmyB;
    window_.cursorRow = 4;
    ASSERT_TRUE(window_.OnPadBit23(true));
    // The counter runs on through both cases, so only the difference is checked.
    const int32_t before = calls_;
    if (c.decide) {
      EXPECT_TRUE(window_.OnDecide());
      EXPECT_EQ(window_.result, kFreePositionChoose);
    } else {
      EXPECT_TRUE(window_.OnCancel());
      EXPECT_EQ(window_.result, kFreePositionBack);
    }
    EXPECT_EQ(calls_, before + 1);

    const BattleSetup* setup = GetBattleSetup();
    // The set-up stores sides, not columns, and the player's column becomes side 0. With the
    // player in B, army A is side 1 and the general in B4 lands on side 0.
    const int32_t sideA = c.playerInA ? 0 : 1;
    EXPECT_EQ(GetSlotOfficer(setup, sideA, 1), 11);
    EXPECT_EQ(GetSlotOfficer(setup, 1 - sideA, 4), 24);
    EXPECT_EQ(GetSlotFirstValue(setup, sideA, 0), kFreePositionTroops);
    EXPECT_EQ(GetSlotKind(setup, 0, 0), kMemberFirstPlayer) << "the player's column is side 0 with his mark";
    EXPECT_EQ(GetSlotKind(setup, 0, 2), -1) << "an empty slot";
    EXPECT_NE(GetSlotFlags(setup, 1 - sideA, 4) & kMemberRoleGeneral, 0);

    // The army sheet reloads the same columns.
    CUiFreeGameSettingAttackWin sheet;
    // The sheet needs the player's column before it loads, because that decides which side is read
    // back as army A.
    sheet.playerInArmyA = c.playerInA ? 1 : 0;
    LoadArmiesFromSetup(&sheet);
    EXPECT_EQ(sheet.armyA[1], 11);
    EXPECT_EQ(sheet.armyB[4], 24);
    EXPECT_EQ(sheet.generalB, 4);
    EXPECT_EQ(sheet.generalA, -1);

    // And so does the window itself.
    CUiFreeBushouPositionWin again;
    again.SetUp();
    // Loading the set-up into a second window shows that the officers and the general survive
    // leaving and coming back.
    PreparePositionWindow(&again, c.playerInA);
    EXPECT_EQ(again.armyA[0], 10);
    EXPECT_EQ(again.armyB[0], 20);
    EXPECT_EQ(again.generalB, 4);
  }
}

// A battle can start only while both generals stand on filled slots. The test breaks this for army
// A by emptying slot 3, then restores it by naming the officer in slot 0.
TEST_F(FreePositionTest, AnEmptiedGeneralSlotKeepsTheArmySheetFromStarting) {
  Place(true, 0, 10);
  Place(true, 3, 13);
  Place(true, 5, 15);
  Place(false, 0, 20);
  Place(false, 1, 21);
  window_.activeColumn = kFreePositionArmyB;
  window_.cursorRow = 0;
  ASSERT_TRUE(window_.OnPadBit23(true));
  window_.activeColumn = kFreePositionArmyA;
  window_.cursorRow = 3;
  ASSERT_TRUE(window_.OnPadBit23(true));
  CUiFreeGameSettingAttackWin sheet;
  sheet.playerInArmyA = 1;

  // With both generals on set slots the sheet may start.
  ASSERT_TRUE(window_.OnCancel());
  LoadArmiesFromSetup(&sheet);
  EXPECT_TRUE(CanStartArmyBattle(&sheet));

  // The general's slot emptied: the index survives the set-up and the
  // sheet refuses until a general stands on a set slot again.
  ASSERT_TRUE(window_.OnPadBit20(true));
  // The sheet sees only the set-up, so the window has to be left again after each change before
  // the sheet is reloaded.
  ASSERT_TRUE(window_.OnCancel());
  LoadArmiesFromSetup(&sheet);
  EXPECT_EQ(sheet.generalA, 3);
  EXPECT_EQ(sheet.armyA[3], -1);
  EXPECT_FALSE(CanStartArmyBattle(&sheet));
  window_.cursorRow = 0;
  ASSERT_TRUE(window_.OnPadBit23(true));
  ASSERT_TRUE(window_.OnCancel());
  LoadArmiesFromSetup(&sheet);
  EXPECT_EQ(sheet.generalA, 0);
  EXPECT_TRUE(CanStartArmyBattle(&sheet));
}

}  // namespace
