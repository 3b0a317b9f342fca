/*
 * These tests cover the event settings sheet, from choosing a scenario's stage to writing the
 * battle set-up. A scenario or a set of land bits first decides whether the stage is fixed or left
 * to the player; the rows then supply levels, land and officer, and the last row starts the
 * battle. The start has two paths, checked with scenario 45 as a request and scenarios 10 and 11
 * as events, and both write the shared set-up. The random choices draw on the shared seed and on
 * the persons marked usable, so tests prepare those first.
 */
#include "game/modes/free/free_setting_event_win.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/shared_random.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/stage_info_record.h"
#include "game/modes/free/free_battle_settings.h"
#include "game/modes/free/free_battle_setup.h"
#include "game/modes/free/free_setting_attack_win.h"
#include "game/realm/battle_member_record.h"
#include "tests/game/data/state/state_rules_fixture.h"
#include "tests/game/modes/free/usable_person.h"

namespace {

// Gives each test a fresh sheet with a counting callback. The stage info table is checked as well,
// because scenario stages are read from it and SetScenarioStage writes into it.
class FreeEventWinTest : public state_rules::StateRulesTest {
 protected:
  void SetUp() override {
    StateRulesTest::SetUp();
    ASSERT_NE(GetBattleSetup(), nullptr);
    ASSERT_NE(GetStageInfoTable(), nullptr);
    AllocFreeBattleSettings();
    window_.SetUp();
    window_.userData = &calls_;
    window_.callback = [](void* data) { ++*static_cast<int32_t*>(data); };
  }
  void TearDown() override {
    FreeFreeBattleSettings();
    StateRulesTest::TearDown();
  }
  // Changes the stage word in the shared table, so it must run before InitFreeEventSettings looks
  // the scenario up.
  static void SetScenarioStage(int32_t id, int16_t stage) {
    GetStageInfoRecord(GetStageInfoTable(), id)->value2 = stage;
  }

  CUiFreeGameSettingEventWin window_;
  int32_t calls_ = 0;
};

// Stage words up to 179 are taken as they are and lock the land row. 180 and -1 both mean no
// stage: the sheet gets -1 and the player may choose a land.
TEST_F(FreeEventWinTest, EventScenarioTakesItsStageOrAsksForALand) {
  struct Case {
    int32_t id;
    int16_t stageWord;
    int32_t stage;
    uint8_t selectable;
  } cases[] = {
      {10, 5, 5, 0},
      {39, 179, 179, 0},
      {120, 180, -1, 1},  // additional content without a stage asks for a land
      {255, -1, -1, 1},
      {200, 140, 140, 0},
  };
  for (const Case& c : cases) {
    SetScenarioStage(c.id, c.stageWord);
    // 7 is not an expected stage in any case, so a stage that was not written would be noticed.
    window_.stageId = 7;
    InitFreeEventSettings(&window_, c.id);
    EXPECT_EQ(window_.scenarioId, c.id);
    EXPECT_EQ(window_.stageId, c.stage) << c.id;
    EXPECT_EQ(window_.landSelectable, c.selectable) << c.id;
  }
  // Ids above 255 change nothing.
  InitFreeEventSettings(&window_, 256);
  // 256 is refused before anything is stored, so the id of the last case, 200, is still there.
  EXPECT_EQ(window_.scenarioId, 200);
}

// Only bits 0 to 23 count as lands. One land fixes the stage and three open the choice; with none
// or two, bit 28 is tried, then bit 29, and failing both the stage is kept. For example, 0b11 with
// bit 29 has two lands and no bit 28, so the stage is 29.
TEST_F(FreeEventWinTest, RequestLandSetChoosesTheStage) {
  struct Case {
    uint32_t landSet;
    int32_t stage;
    uint8_t selectable;
  } cases[] = {
      {0b111u, -1, 1},                       // three lands: the player chooses
      {1u << 9, 9, 0},                        // exactly one land
      {1u << 28, 28, 0},                      // no land, bit 28
      {1u << 29, 29, 0},                      // no land, bit 29
      {(1u << 28) | (1u << 29), 28, 0},       // bit 28 wins
      {0b11u | (1u << 29), 29, 0},            // two lands fall to the bits
      {0b11u, 6, 0},                          // two lands, no bit: the stage stays
      {1u << 25, 6, 0},                       // bits above the lands are not lands
  };
  for (const Case& c : cases) {
    window_.stageId = 6;
    // The flag starts set, so the expected 0 shows that it was cleared, even where the stage
    // itself stays.
    window_.landSelectable = 1;
    ChooseFreeRequestStage(&window_, c.landSet);
    EXPECT_EQ(window_.stageId, c.stage) << std::hex << c.landSet;
    EXPECT_EQ(window_.landSelectable, c.selectable) << std::hex << c.landSet;
  }
}

// A start needs an officer and a stage from 0 to 179, so -1 and 180 are both refused. The land row
// answers only while the land is selectable.
TEST_F(FreeEventWinTest, RowsReportAndStartNeedsStageAndOfficer) {
  struct Case {
    int32_t row;
    uint8_t selectable;
    int32_t stage;
    int32_t officer;
    bool handled;
    int32_t result;
  } cases[] = {
      {3, 1, -1, -1, true, kFreeEventLand},
      {3, 0, 5, -1, false, kFreeEventBack},  // a fixed stage: nothing to choose
      {4, 0, 5, -1, true, kFreeEventOfficer},
      {5, 0, -1, 10, false, kFreeEventBack},
      {5, 0, 5, -1, false, kFreeEventBack},
      {5, 0, 180, 10, false, kFreeEventBack},
      {5, 0, 5, 10, true, kFreeEventStart},
      {0, 0, 5, 10, false, kFreeEventBack},
  };
  for (const Case& c : cases) {
    window_.scenarioId = 45;
    window_.cursorRow = c.row;
    window_.landSelectable = c.selectable;
    window_.stageId = c.stage;
    window_.officer = c.officer;
    // A refused row must leave this value alone, and a handled row must replace it and call back
    // exactly once.
    window_.result = kFreeEventBack;
    calls_ = 0;
    EXPECT_EQ(window_.OnDecide(), c.handled) << "row " << c.row;
    EXPECT_EQ(window_.result, c.result) << "row " << c.row;
    EXPECT_EQ(calls_, c.handled ? 1 : 0) << "row " << c.row;
  }
}

// Difficulty runs from 0 to 4, the enemy level from 0 to 6 and the rows from 0 to 5. The jump to
// the start row reports false when the cursor is already there.
TEST_F(FreeEventWinTest, ValuesWrapAndStartJumpsToTheLastRow) {
  window_.cursorRow = 0;
  window_.difficulty = 4;
  EXPECT_TRUE(window_.OnRight(true));
  EXPECT_EQ(window_.difficulty, 0);
  EXPECT_TRUE(window_.OnLeft(true));
  EXPECT_EQ(window_.difficulty, 4);
  window_.cursorRow = 2;
  window_.enemyLevel = 0;
  EXPECT_TRUE(window_.OnLeft(true));
  EXPECT_EQ(window_.enemyLevel, 6);
  window_.cursorRow = 3;
  EXPECT_FALSE(window_.OnRight(true));
  window_.cursorRow = 5;
  EXPECT_FALSE(window_.OnDown(false));
  EXPECT_TRUE(window_.OnDown(true));
  EXPECT_EQ(window_.cursorRow, 0);
  EXPECT_TRUE(window_.OnPadBit3());
  EXPECT_EQ(window_.cursorRow, 5);
  EXPECT_FALSE(window_.OnPadBit3());
}

// A request places the player's officer in slot 0 and leaves slot 0 of the other side empty. Ally
// choice 4 becomes level 54 on that officer, while the enemy choice is stored in the settings as
// the choice 5, not as its level value 98.
TEST_F(FreeEventWinTest, RequestStartLevelsOnlyThePlayerAndSavesMode3) {
  window_.scenarioId = 45;
  window_.officer = 120;
  window_.stageId = 12;
  window_.difficulty = 1;
  window_.allyLevel = 4;
  window_.enemyLevel = 5;
  ApplyFreeEventSettings(&window_);
  const BattleSetup* setup = GetBattleSetup();
  const FreeSetupHeader header = ReadFreeSetupHeader(setup);
  EXPECT_EQ(header.battleKind, 12);
  EXPECT_EQ(header.scenarioId, 45);
  EXPECT_EQ(header.stageId, 12);
  EXPECT_EQ(header.wordAfterStage, 0);
  EXPECT_EQ(header.control, 255);
  EXPECT_EQ(header.difficulty, 1);
  EXPECT_EQ(setup->sides[0].header.colours[1], 0);
  EXPECT_EQ(setup->sides[1].header.colours[1], 5);
  EXPECT_EQ(GetSlotOfficer(setup, 0, 0), 120);
  EXPECT_EQ(GetSlotKind(setup, 0, 0), 1);
  EXPECT_EQ(GetSlotOfficer(setup, 1, 0), -1);
  EXPECT_EQ(GetOfficerRecord(GetOfficerTable(), 120)->live.level, 54);
  const FreeBattleSettings* settings = GetFreeBattleSettings();
  EXPECT_EQ(settings->mode, kFreeModeRequest);
  EXPECT_EQ(settings->armyA[0], 120);
  EXPECT_EQ(settings->enemyLevel, 5);
}

// An event start fills both sides from the scenario's roster and gives ally officers the ally
// level and enemy officers the enemy level.
TEST_F(FreeEventWinTest, EventStartWritesTheRosterWithLevelsAndTroops) {
  // The bases are written before the start because the troop numbers are worked out while the
  // set-up is filled.
  GetOfficerRecord(GetOfficerTable(), 204)->master.wordB = 300;
  GetOfficerRecord(GetOfficerTable(), 550)->master.wordB = 100;
  window_.scenarioId = 10;
  window_.officer = 60;
  window_.stageId = 145;  // an additional-content stage has no land
  window_.allyLevel = 1;   // 4
  window_.enemyLevel = 2;  // 9
  window_.cursorRow = 5;
  ASSERT_TRUE(window_.OnDecide());
  const BattleSetup* setup = GetBattleSetup();
  const FreeSetupHeader header = ReadFreeSetupHeader(setup);
  EXPECT_EQ(header.battleKind, 11);
  // Stage 145 has no land, so 255 is stored in its place, while the stage id itself is kept.
  EXPECT_EQ(header.land, 255);
  EXPECT_EQ(header.stageId, 145);
  EXPECT_EQ(header.sideMode[0], 10);
  EXPECT_EQ(GetSideOfficer(setup, 0), 204);
  EXPECT_EQ(GetSideOfficer(setup, 1), 37);
  EXPECT_EQ(setup->sides[0].header.colours[0], 7);
  EXPECT_EQ(setup->sides[1].header.colours[1], 4);
  // Player in slot 0, slot 1 empty, allies from slot 2.
  EXPECT_EQ(GetSlotOfficer(setup, 0, 0), 60);
  EXPECT_EQ(GetSlotKind(setup, 0, 0), 1);
  EXPECT_EQ(GetSlotOfficer(setup, 0, 1), -1);
  EXPECT_EQ(GetSlotKind(setup, 0, 1), -1);
  EXPECT_EQ(GetSlotOfficer(setup, 0, 2), 204);
  EXPECT_EQ(GetSlotFlags(setup, 0, 2), 15);
  // Ally choice 1 is level 4, so the general gets 4 x 10 = 40 on top of 300, which makes 3400
  // troops.
  EXPECT_EQ(GetSlotFirstValue(setup, 0, 2), (300 + 40) * 10);  // general: level x 10
  EXPECT_EQ(GetSlotOfficer(setup, 0, 7), 14);
  EXPECT_EQ(GetSlotOfficer(setup, 0, 8), -1);
  EXPECT_EQ(GetSlotOfficer(setup, 1, 1), 550);
  EXPECT_EQ(GetSlotFlags(setup, 1, 1), 5);
  // Enemy choice 2 is level 9. This officer is no general and gets 9 x 4 = 36 on top of 100, which
  // makes 1360 troops.
  EXPECT_EQ(GetSlotFirstValue(setup, 1, 1), (100 + 36) * 10);
  EXPECT_EQ(GetSlotOfficer(setup, 1, 9), 636);
  // The enemy roster ends at slot 9. The slots behind it must be empty and without troops.
  EXPECT_EQ(GetSlotOfficer(setup, 1, 10), -1);
  EXPECT_EQ(GetSlotFirstValue(setup, 1, 10), 0);
  EXPECT_EQ(GetOfficerRecord(GetOfficerTable(), 204)->live.level, 4);
  EXPECT_EQ(GetOfficerRecord(GetOfficerTable(), 636)->live.level, 9);
  EXPECT_EQ(GetFreeBattleSettings()->mode, kFreeModeEvent);
}

// A scenario without a roster must still start with the player placed, and must not leave officers
// in other slots. Stage 3 is a land, so here the land equals the stage.
TEST_F(FreeEventWinTest, EventWithoutRosterLeavesThePlayerAlone) {
  window_.scenarioId = 11;
  window_.officer = 60;
  window_.stageId = 3;
  ApplyFreeEventSettings(&window_);
  const BattleSetup* setup = GetBattleSetup();
  EXPECT_EQ(GetSlotOfficer(setup, 0, 0), 60);
  EXPECT_EQ(ReadFreeSetupHeader(setup).land, 3);
  for (int32_t slot = 1; slot < kBattleSideSlots; ++slot) EXPECT_EQ(GetSlotOfficer(setup, 0, slot), -1);
  for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) EXPECT_EQ(GetSlotOfficer(setup, 1, slot), -1);
}

TEST_F(FreeEventWinTest, RandomChoicesStayInRange) {
  window_.cursorRow = 3;
  window_.landSelectable = 0;
  // A fixed stage must not be replaced by a draw, so the random land is refused until the land is
  // selectable.
  EXPECT_FALSE(window_.OnPadBit23(true));
  window_.landSelectable = 1;
  SetRandomSeed(99);
  for (int32_t i = 0; i < 30; ++i) {
    ASSERT_TRUE(window_.OnPadBit23(true));
    EXPECT_GE(window_.stageId, 0);
    EXPECT_LT(window_.stageId, 24);
  }
  // No usable person: the officer stays as it was.
  window_.cursorRow = 4;
  window_.officer = 77;
  // The input counts as handled even though there is nobody to draw; only the officer is left
  // unchanged.
  EXPECT_TRUE(window_.OnPadBit23(true));
  EXPECT_EQ(window_.officer, 77);
}

}  // namespace

namespace {

// The single officer draw may repeat persons from call to call, but the army draw may not use one
// twice. With three usable persons, army A takes them all and army B gets none.
TEST_F(FreeEventWinTest, RandomOfficerAndArmiesComeOnlyFromUsablePersons) {
  const std::set<int32_t> usable = {5, 17, 60};
  for (int32_t person : usable) MakeUsable(person);
  // Confirms that the helper marks only the requested persons; otherwise the draws below would
  // prove nothing.
  ASSERT_TRUE(IsPersonUsable(17));
  ASSERT_FALSE(IsPersonUsable(18));
  window_.cursorRow = 4;
  std::set<int32_t> seen;
  SetRandomSeed(4242);
  for (int32_t i = 0; i < 60; ++i) {
    ASSERT_TRUE(window_.OnPadBit23(true));
    EXPECT_EQ(usable.count(window_.officer), 1u) << window_.officer;
    seen.insert(window_.officer);
  }
  // Equal sets mean that each of the three persons was drawn at least once in the 60 tries and
  // nobody else was.
  EXPECT_EQ(seen, usable);

  CUiFreeGameSettingAttackWin army;
  army.SetUp();
  RandomFreeArmies(&army);
  // Three slots holding three different ids also shows that no person was drawn twice. The order
  // is random, hence the comparison as sets.
  EXPECT_EQ((std::set<int32_t>{army.armyA[0], army.armyA[1], army.armyA[2]}), usable);
  for (int32_t i = 3; i < kFreeArmySlots; ++i) EXPECT_EQ(army.armyA[i], -1) << i;
  for (int32_t i = 0; i < kFreeArmySlots; ++i) EXPECT_EQ(army.armyB[i], -1) << i;
  EXPECT_GE(army.generalA, 0);
  EXPECT_LT(army.generalA, 3);
  // With slot 0 of army B empty, no general is drawn, and the -1 of the fresh sheet remains.
  EXPECT_EQ(army.generalB, -1);
  // The drawn armies are in the set-up, the general marked.
  EXPECT_EQ(GetSlotFlags(GetBattleSetup(), 0, army.generalA), 2);
}

}  // namespace
