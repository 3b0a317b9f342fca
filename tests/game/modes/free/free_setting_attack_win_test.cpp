/*
 * These tests drive the attack settings sheet as a player would: they set a cursor row, send a pad
 * event and compare the fields, the result code and the number of callback calls. Input goes
 * through the window's handlers, and a successful start or a random army draw then shows up in the
 * shared battle set-up, which the tests read back. The start condition, troop count and level
 * value functions are also called directly, because the start and the random draw depend on them.
 * Battle set-up, officer table, saved settings and random seed are shared state, so a test sets
 * what it relies on before it acts.
 */
#include "game/modes/free/free_setting_attack_win.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/shared_random.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/officer_record.h"
#include "game/modes/free/free_battle_settings.h"
#include "game/modes/free/free_battle_setup.h"
#include "tests/game/data/state/state_rules_fixture.h"

namespace {

// Wires a fresh sheet to a call counter for each test. The free battle settings live outside the
// sheet, so they are allocated before any handler runs and released before the base fixture is
// torn down.
class FreeAttackWinTest : public state_rules::StateRulesTest {
 protected:
  void SetUp() override {
    StateRulesTest::SetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can read the
    // set-up without checking the pointer again.
    ASSERT_NE(GetBattleSetup(), nullptr);
    AllocFreeBattleSettings();
    window_.SetUp();
    // The callback captures nothing and reaches the counter through userData, so calls_ tells how
    // often a handler reported a result.
    window_.userData = &calls_;
    window_.callback = [](void* data) { ++*static_cast<int32_t*>(data); };
  }
  void TearDown() override {
    FreeFreeBattleSettings();
    StateRulesTest::TearDown();
  }
  // The base value is one input of the troop formula. It has to be written before ArmyTroops or a
  // start reads it.
  static void SetBase(int32_t officer, uint16_t base) {
    GetOfficerRecord(GetOfficerTable(), officer)->master.wordB = base;
  }
  // Officer ids start at 10 in army A and at 30 in army B, so an id tells its army and slot: 12 is
  // slot 2 of A. Slots past the counts are not touched, so call SetUp first when an earlier fill
  // may still be there.
  void FillArmies(int32_t countA, int32_t countB) {
    for (int32_t i = 0; i < countA; ++i) window_.armyA[i] = 10 + i;
    for (int32_t i = 0; i < countB; ++i) window_.armyB[i] = 30 + i;
  }

  CUiFreeGameSettingAttackWin window_;
  int32_t calls_ = 0;
};

// Each row wraps at both ends of its own range: 0 to 4 for difficulty and balance, 0 to 6 for the
// two levels. Level choice 6 is the random one, so it must stay reachable.
TEST_F(FreeAttackWinTest, ValuesStepAndWrapOnTheirRows) {
  struct Case {
    int32_t row;
    bool right;
    int32_t start;
    int32_t expected;
  } cases[] = {
      {0, true, 4, 0}, {0, false, 0, 4}, {0, true, 1, 2},  // difficulty
      {1, true, 6, 0}, {1, false, 0, 6},                   // ally level
      {2, true, 6, 0}, {2, false, 0, 6}, {2, false, 3, 2}, // enemy level
      {3, true, 4, 0}, {3, false, 0, 4},                   // balance
  };
  for (const Case& c : cases) {
    window_.cursorRow = c.row;
    // Rows 0 to 2 are matched by number and everything else falls to the balance, so a case with a
    // new row needs its own branch here.
    int32_t* value = c.row == 0 ? &window_.difficulty
                     : c.row == 1 ? &window_.allyLevel
                     : c.row == 2 ? &window_.enemyLevel
                                  : &window_.forceBalance;
    *value = c.start;
    EXPECT_TRUE(c.right ? window_.OnRight(true) : window_.OnLeft(true)) << c.row;
    EXPECT_EQ(*value, c.expected) << "row " << c.row << " from " << c.start;
  }
  // The difficulty reaches the battle request at once.
  window_.cursorRow = 0;
  // Stepping right from 2 must give 3 in the request without any decide or start in between.
  window_.difficulty = 2;
  window_.OnRight(true);
  EXPECT_EQ(GetBattleRequest()->battleLevel, 3);
  // Rows without a value do not take left or right.
  window_.cursorRow = 4;
  EXPECT_FALSE(window_.OnRight(true));
  EXPECT_FALSE(window_.OnLeft(true));
}

// The rows run from 0 to 6. With false the cursor stops at the end and the handler returns false,
// leaving the row as it was; with true it goes round.
TEST_F(FreeAttackWinTest, CursorWrapsOnlyWhenAsked) {
  window_.cursorRow = 6;
  EXPECT_FALSE(window_.OnDown(false));
  EXPECT_EQ(window_.cursorRow, 6);
  EXPECT_TRUE(window_.OnDown(true));
  EXPECT_EQ(window_.cursorRow, 0);
  EXPECT_TRUE(window_.OnUp(true));
  EXPECT_EQ(window_.cursorRow, 6);
  window_.cursorRow = 0;
  EXPECT_FALSE(window_.OnUp(false));
}

// Apart from the complete ones, each case breaks one condition while the others hold, so a wrong
// answer points at one rule. A general is a slot index, with -1 for none, and its slot must hold
// an officer.
TEST_F(FreeAttackWinTest, StartNeedsPlayersGeneralsAndTwoOfficersPerArmy) {
  struct Case {
    const char* name;
    int32_t countA, countB, generalA, generalB;
    uint8_t inA, twoPlayers;
    bool secondSlotEmpty;
    bool expected;
  } cases[] = {
      {"complete", 2, 2, 0, 1, 1, 0, false, true},
      {"one officer in army A", 1, 2, 0, 0, 1, 0, false, false},
      {"one officer in army B", 2, 1, 0, 0, 1, 0, false, false},
      {"no general A", 2, 2, -1, 0, 1, 0, false, false},
      {"no general B", 2, 2, 0, -1, 1, 0, false, false},
      {"general on an empty slot", 2, 2, 5, 0, 1, 0, false, false},
      {"two players with a second officer", 2, 2, 0, 0, 1, 1, false, true},
      {"two players without one", 3, 2, 0, 0, 1, 1, true, false},
      {"one player, slot 1 empty", 3, 2, 0, 0, 1, 0, true, true},
      {"player in army B, army B complete", 3, 2, 0, 0, 0, 0, false, true},
  };
  for (const Case& c : cases) {
    // The reset empties both armies. Without it, a case with one officer would still find the
    // second one left by the case before.
    window_.SetUp();
    FillArmies(c.countA, c.countB);
    window_.generalA = c.generalA;
    window_.generalB = c.generalB;
    window_.playerInArmyA = c.inA;
    window_.twoPlayers = c.twoPlayers;
    // The cases that use this fill three officers into army A, so two remain after the removal.
    // The two-officer rule still holds, and only the need for a second player's officer in slot 1
    // can refuse the start.
    if (c.secondSlotEmpty) window_.armyA[1] = -1;
    EXPECT_EQ(CanStartArmyBattle(&window_), c.expected) << c.name;
  }
  // The player's own officer must be in slot 0 of the army it leads.
  window_.SetUp();
  // Army B keeps two officers and its general sits on the filled slot 1, so the empty slot 0 is
  // the only reason left to refuse.
  FillArmies(3, 3);
  window_.generalA = 1;
  window_.generalB = 1;
  window_.playerInArmyA = 0;
  window_.armyB[0] = -1;
  EXPECT_FALSE(CanStartArmyBattle(&window_));
}

// Troops are (base + level share) x 10, then scaled by balance and capped at 10000. The share is
// level x 10 for the general and level x 4 for the others: level 9 gives 90 or 36, level 98 gives
// 980 or 392.
TEST_F(FreeAttackWinTest, TroopsFollowBalanceLevelRoleAndCap) {
  SetBase(10, 100);
  SetBase(11, 100);
  SetBase(30, 100);
  SetBase(31, 999);
  FillArmies(2, 2);
  window_.generalA = 0;
  window_.generalB = 1;
  window_.allyLevel = 2;   // level value 9
  window_.enemyLevel = 5;  // level value 98
  // Balance 2 leaves both sides whole. Lower values cut only the player's side, to a half at 1 and
  // a fifth at 0; 4 cuts the enemy to a fifth. Army A, slot 1 at balance 1 gives 1360 / 2 = 680.
  struct Case {
    int32_t balance;
    bool armyA;
    int32_t slot;
    int32_t expected;
  } cases[] = {
      {2, true, 0, (100 + 90) * 10},        // the player's general
      {2, true, 1, (100 + 36) * 10},        // a plain officer
      {0, true, 0, (100 + 90) * 10 / 5},    // a fifth of balance 2
      {1, true, 1, (100 + 36) * 10 / 2},
      {0, false, 0, (100 + 392) * 10},      // the enemy keeps all
      {4, false, 0, (100 + 392) * 10 / 5},
      {2, false, 1, 10000},                 // (999 + 980) x 10 capped
      {5, true, 0, 0},                      // balance outside 0..4
      {2, true, 2, 0},                      // an empty slot
  };
  for (const Case& c : cases) {
    window_.forceBalance = c.balance;
    EXPECT_EQ(ArmyTroops(&window_, c.armyA, c.slot), c.expected)
        << "balance " << c.balance << " army " << (c.armyA ? "A" : "B") << " slot " << c.slot;
  }
  window_.forceBalance = 2;
  window_.generalA = -1;
  // Slot 1 holds an officer, so the zero comes from the missing general alone.
  EXPECT_EQ(ArmyTroops(&window_, true, 1), 0);  // no general chosen
  // With the player in army B the ally level applies to army B.
  window_.generalA = 0;
  window_.playerInArmyA = 0;
  // Slot 0 of army B is a plain officer, since its general is in slot 1. It now gets 36 from ally
  // level 9, where it got 392 from the enemy level before.
  EXPECT_EQ(ArmyTroops(&window_, false, 0), (100 + 36) * 10);
}

TEST_F(FreeAttackWinTest, RandomLevelChoiceDrawsEachTimeFromTheSixValues) {
  const std::set<int32_t> values = {0, 4, 9, 19, 54, 98};
  std::set<int32_t> seen;
  // A fixed seed makes the 200 draws repeatable, so the check that all six values turn up cannot
  // fail by chance.
  SetRandomSeed(12345);
  for (int32_t i = 0; i < 200; ++i) {
    const int32_t v = GetFreeLevelValue(6);
    EXPECT_TRUE(values.count(v) == 1) << v;
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), values.size());
  EXPECT_EQ(GetFreeLevelValue(0), 0);
  EXPECT_EQ(GetFreeLevelValue(5), 98);
  // Choices outside 0 to 6 give 10, which is not one of the six values and so cannot be confused
  // with a draw.
  EXPECT_EQ(GetFreeLevelValue(7), 10);
  EXPECT_EQ(GetFreeLevelValue(-1), 10);
}

// Only the random choice draws, exactly one step, and picks by the high
// half of the stepped seed; the fixed choices and the fallback leave the
// shared seed alone.
TEST_F(FreeAttackWinTest, OnlyTheRandomLevelChoiceStepsTheSharedSeedOnce) {
  const int32_t values[] = {0, 4, 9, 19, 54, 98};
  for (const uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu, 0x80000000u}) {
    // The seed is set once for all the fixed choices, so a draw by any of them would show in the
    // checks that follow.
    SetRandomSeed(seed);
    for (const int32_t choice : {-1, 0, 3, 5, 7, 100}) {
      (void)GetFreeLevelValue(choice);
      EXPECT_EQ(GetRandomSeed(), seed) << "choice " << choice;
    }
    // Unsigned arithmetic wraps at 32 bits, as the expected step needs. Seed 1 steps to
    // 1103527590, whose high half is 16838; modulo 6 that is 2, so the value is 9.
    const uint32_t stepped = seed * 1103515245u + 12345u;
    EXPECT_EQ(GetFreeLevelValue(6), values[(stepped >> 16) % 6u]) << seed;
    EXPECT_EQ(GetRandomSeed(), stepped) << seed;
  }
}

// The player leads army B here, so the set-up sides are swapped against the sheet: B becomes side
// 0 and A becomes side 1. The saved settings must keep the sheet's own order, or the next visit
// would show the armies exchanged.
TEST_F(FreeAttackWinTest, StartWritesTheSetUpAndTheSettingsThatTheNextVisitRestores) {
  for (int32_t id : {10, 11, 12, 30, 31}) SetBase(id, 50);
  FillArmies(3, 2);
  window_.generalA = 2;
  window_.generalB = 0;
  window_.twoPlayers = 1;
  window_.playerInArmyA = 0;  // the player leads army B
  window_.difficulty = 4;
  window_.allyLevel = 1;
  window_.enemyLevel = 0;
  window_.forceBalance = 3;
  window_.stageId = 17;
  window_.cursorRow = 6;
  ASSERT_TRUE(window_.OnDecide());
  EXPECT_EQ(window_.result, kFreeAttackStart);
  EXPECT_EQ(calls_, 1);

  const BattleSetup* setup = GetBattleSetup();
  const FreeSetupHeader header = ReadFreeSetupHeader(setup);
  EXPECT_EQ(header.scenarioId, 1);
  EXPECT_EQ(header.battleKind, 1);
  EXPECT_EQ(header.wordAfterStage, -1);
  EXPECT_EQ(header.land, 17);
  EXPECT_EQ(header.stageId, 17);
  EXPECT_EQ(header.control, 2);
  EXPECT_EQ(header.sideMode[0], 2);
  EXPECT_EQ(header.sideMode[1], 2);
  EXPECT_EQ(header.difficulty, 4);
  // Side 0 is the player's army B: marks 1 and 2, its general at slot 0.
  EXPECT_EQ(GetSlotOfficer(setup, 0, 0), 30);
  EXPECT_EQ(GetSlotKind(setup, 0, 0), 1);
  EXPECT_EQ(GetSlotKind(setup, 0, 1), 2);
  EXPECT_EQ(GetSlotKind(setup, 0, 2), -1);
  EXPECT_EQ(GetSlotFlags(setup, 0, 0), 2);
  EXPECT_EQ(GetSlotFirstValue(setup, 0, 0), (50 + 40) * 10 * 100 / 100);  // balance 3: player 100%
  EXPECT_EQ(GetSlotFirstValue(setup, 0, 1), (50 + 16) * 10);
  // The general of army A keeps its slot number 2 on side 1, with flag value 2 like the player's
  // general.
  EXPECT_EQ(GetSlotOfficer(setup, 1, 2), 12);
  EXPECT_EQ(GetSlotKind(setup, 1, 2), 0);
  EXPECT_EQ(GetSlotFlags(setup, 1, 2), 2);
  EXPECT_EQ(GetSlotFirstValue(setup, 1, 2), 50 * 10 / 2);  // balance 3: enemy 50%, level 0
  // The start writes the level values, not the choices, into the live records: ally choice 1
  // becomes 4, enemy choice 0 becomes 0.
  EXPECT_EQ(GetOfficerRecord(GetOfficerTable(), 30)->live.level, 4);
  EXPECT_EQ(GetOfficerRecord(GetOfficerTable(), 10)->live.level, 0);

  FreeBattleSettings* settings = GetFreeBattleSettings();
  EXPECT_EQ(settings->mode, kFreeModeArmyB);
  EXPECT_EQ(settings->valid, 0);  // the battle step marks it
  // No battle step runs in this test, so the mark is set by hand before the restore.
  settings->valid = 1;

  // The next visit: a new sheet, set up, restored and opened.
  CUiFreeGameSettingAttackWin next;
  // SetUp has to come first because it resets the sheet and would wipe restored values.
  next.SetUp();
  RestoreFreeSettings(&next);
  OpenFreeSettingsWindow(&next, true, next.playerInArmyA != 0);
  EXPECT_EQ(next.playerInArmyA, 0);
  EXPECT_EQ(next.difficulty, 4);
  EXPECT_EQ(next.allyLevel, 1);
  EXPECT_EQ(next.enemyLevel, 0);
  EXPECT_EQ(next.forceBalance, 3);
  EXPECT_EQ(next.stageId, 17);
  EXPECT_EQ(next.twoPlayers, 1);
  EXPECT_EQ(next.generalA, 2);
  EXPECT_EQ(next.generalB, 0);
  for (int32_t i = 0; i < kFreeArmySlots; ++i) {
    EXPECT_EQ(next.armyA[i], window_.armyA[i]) << i;
    EXPECT_EQ(next.armyB[i], window_.armyB[i]) << i;
  }
  EXPECT_TRUE(next.padEnabled[1]);
  // The restored player is in army B, so the third argument is false in both calls, and only the
  // second one differs.
  OpenFreeSettingsWindow(&next, false, false);
  EXPECT_FALSE(next.padEnabled[1]);
}

// A refused start must have no side effects: no callback, no start result and no saved mode.
TEST_F(FreeAttackWinTest, IncompleteStartIsRefusedAndTheSheetStays) {
  FillArmies(1, 2);
  window_.generalA = 0;
  window_.generalB = 0;
  window_.cursorRow = 6;
  EXPECT_FALSE(window_.OnDecide());
  EXPECT_EQ(window_.result, kFreeAttackBack);
  EXPECT_EQ(calls_, 0);
  EXPECT_EQ(GetFreeBattleSettings()->mode, kFreeModeNone);
}

TEST_F(FreeAttackWinTest, RowsReportTheirResults) {
  struct Case {
    int32_t row;
    bool handled;
    int32_t result;
  } cases[] = {{0, false, -1}, {3, false, -1}, {4, true, kFreeAttackLand}, {5, true, kFreeAttackPositions}};
  for (const Case& c : cases) {
    // -1 is a marker that tells an untouched result from a written one. Both it and the counter
    // are reset, so no case inherits from the one before.
    window_.result = -1;
    calls_ = 0;
    window_.cursorRow = c.row;
    EXPECT_EQ(window_.OnDecide(), c.handled) << c.row;
    EXPECT_EQ(window_.result, c.result) << c.row;
    EXPECT_EQ(calls_, c.handled ? 1 : 0) << c.row;
  }
  window_.result = 5;
  EXPECT_TRUE(window_.OnCancel());
  EXPECT_EQ(window_.result, kFreeAttackBack);
}

// Pad 1 can neither move the cursor, change a value nor leave the sheet. The toggle in turn is
// refused for pad 0.
TEST_F(FreeAttackWinTest, SecondPadOnlyTogglesTwoPlayers) {
  window_.currentPad = 1;
  window_.cursorRow = 0;
  EXPECT_FALSE(window_.OnRight(true));
  EXPECT_FALSE(window_.OnDown(true));
  EXPECT_FALSE(window_.OnCancel());
  EXPECT_EQ(window_.difficulty, 2);
  EXPECT_EQ(window_.cursorRow, 0);
  EXPECT_TRUE(window_.OnPadBit3());
  EXPECT_EQ(window_.twoPlayers, 1);
  EXPECT_TRUE(window_.OnPadBit3());
  EXPECT_EQ(window_.twoPlayers, 0);
  window_.currentPad = 0;
  EXPECT_FALSE(window_.OnPadBit3());
}

TEST_F(FreeAttackWinTest, RandomLandIsOneOfTheRealmLands) {
  window_.cursorRow = 4;
  SetRandomSeed(7);
  // Lands are numbered 0 to 23. The draw is only taken on row 4, so row 0 must refuse it.
  for (int32_t i = 0; i < 50; ++i) {
    ASSERT_TRUE(window_.OnPadBit23(true));
    EXPECT_GE(window_.stageId, 0);
    EXPECT_LT(window_.stageId, 24);
  }
  window_.cursorRow = 0;
  EXPECT_FALSE(window_.OnPadBit23(true));
}

}  // namespace

namespace {

// With fewer usable persons than the two armies need, the missing places
// stay empty instead of taking whatever lies past the list.
TEST_F(FreeAttackWinTest, RandomArmiesWithoutUsablePersonsStayEmpty) {
  // Both armies start filled, so a -1 afterwards proves that the draw cleared the slot. Nobody has
  // been made usable in this test.
  FillArmies(8, 8);
  window_.generalA = 3;
  window_.generalB = 4;
  window_.cursorRow = 5;
  ASSERT_TRUE(window_.OnPadBit23(true));
  for (int32_t i = 0; i < kFreeArmySlots; ++i) {
    EXPECT_EQ(window_.armyA[i], -1) << i;
    EXPECT_EQ(window_.armyB[i], -1) << i;
    EXPECT_EQ(GetSlotOfficer(GetBattleSetup(), 0, i), -1) << i;
  }
  // No officer in slot 0: the old generals are not replaced.
  EXPECT_EQ(window_.generalA, 3);
  EXPECT_FALSE(CanStartArmyBattle(&window_));
}

}  // namespace
