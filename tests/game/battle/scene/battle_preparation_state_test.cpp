// The preparation's steps over a real game state: which officer master
// rows take their officers' stored costumes, a bound player's level bytes,
// the person the player's army is led by, and the battle's item
// placements, which a resumed battle does not repeat.

#include <gtest/gtest.h>

#include <cstring>

#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_preparation.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/script/battle_tables.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_curve_block.h"
#include "game/data/state/item_record.h"
#include "game/data/state/officer_record.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

uint32_t g_realmOptions = 0;

class PreparationStateTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 32u << 20;

  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    ASSERT_NE(SelectProgressCopy(GetGameProgressData(), false), nullptr);
    // No master row names an officer but those a test sets.
    for (int32_t row = 0; row < kCharacterCount; ++row) SetCharacterField(Record(row), CHARACTER_OFFICER, -1);
    SetModeWords(0, 0);
    g_realmOptions = 0;
    services_->realmOptionFlags = [] { return g_realmOptions; };
    players_ = UseStaticPlayerBlock();
    ResetBattlePlayerRecords(players_, false);
  }
  void TearDown() override {
    SetModeWords(0, 0);
    ClearCurrentBattlePlayerBlock();
    ReleaseGameState();
  }
  static void SetModeWords(uint32_t a, uint32_t b) {
    GetGameModeState()->flagsA.store(a);
    GetGameModeState()->flagsB.store(b);
  }
  static CharacterRecord* Record(int32_t row) { return GetCharacterRecord(GetCharacterTable(), row); }
  // Row `row` of kind word `kind` and class byte `classByte` naming
  // `officer`, showing costume `costume`.
  static void Row(int32_t row, int32_t kind, int32_t classByte, int32_t officer, int32_t costume) {
    CharacterRecord* record = Record(row);
    ASSERT_NE(record, nullptr);
    SetCharacterIndex(record, kind);
    SetCharacterField(record, CHARACTER_BYTE32, classByte);
    SetCharacterField(record, CHARACTER_OFFICER, officer);
    SetCharacterField(record, CHARACTER_COSTUME, costume);
  }
  static void StoreCostume(int32_t officer, uint8_t costume) {
    SelectProgressCopy(GetGameProgressData(), false)->costumes[officer] = costume;
  }
  static int32_t Costume(int32_t row) { return GetCharacterField(Record(row), CHARACTER_COSTUME); }

  ScopedProgramHeap heap_{kHeapBytes};
  ScopedBattleData battle_;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services_;
  BattlePlayerBlock* players_ = nullptr;
};

TEST_F(PreparationStateTest, RowsTakeTheStoredCostumeOnlyUnderTheirFlagsAndRowRules) {
  struct Case {
    const char* name;
    uint32_t flagsA;
    uint32_t flagsB;
    uint32_t realmOptions;
    int32_t kind;
    int32_t classByte;
    int32_t officer;
    uint8_t stored;
    int32_t expected;  // the row's costume afterwards (it starts at 6)
  };
  const Case cases[] = {
      {"realm costumes: class 2 officer", 0, 0x2u, 0x2u, 5, 2, 20, 3, 3},
      {"realm costumes: kind 2308 of any class", 0, 0x2u, 0x2u, 2308, 40, 20, 4, 4},
      {"realm costumes: class 4 is no officer row", 0, 0x2u, 0x2u, 5, 4, 20, 3, 6},
      {"realm costumes need the realm's option", 0, 0x2u, 0, 5, 2, 20, 3, 6},
      {"the option alone is not enough", 0, 0, 0x2u, 5, 2, 20, 3, 6},
      {"low officers under 0x800", 0x800u, 0, 0, 5, 1, 99, 5, 5},
      {"low officers under 0x1000", 0x1000u, 0, 0, 5, 1, 7, 2, 2},
      {"low officers under 0x200", 0x200u, 0, 0, 5, 1, 7, 2, 2},
      {"flag 0x400 writes nothing", 0x400u | 0x800u, 0x2u, 0x2u, 5, 1, 7, 2, 6},
      {"no flag writes nothing", 0, 0, 0, 5, 1, 7, 2, 6},
      // A stored choice above the officer's range falls back to the base.
      {"a stored 30 is base costume 0 for officer 90", 0x800u, 0, 0, 5, 1, 90, 30, 0},
      {"a row without an officer keeps its costume", 0x800u, 0, 0, 5, 1, -1, 2, 6},
  };
  constexpr int32_t kRow = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetModeWords(c.flagsA, c.flagsB);
    g_realmOptions = c.realmOptions;
    Row(kRow, c.kind, c.classByte, c.officer, 6);
    if (c.officer >= 0) StoreCostume(c.officer, c.stored);
    const int32_t written = CountEligibleUnitRows();
    EXPECT_EQ(Costume(kRow), c.expected);
    EXPECT_EQ(written, c.expected != 6 ? 1 : 0);
    SetCharacterField(Record(kRow), CHARACTER_OFFICER, -1);
  }
}

TEST_F(PreparationStateTest, OfficersWithoutAStoredChoiceKeepTheirRowsCostume) {
  // Playable officers of 100 and above have no stored choice: their rows
  // keep the costume they show rather than taking a byte of -1.
  SetModeWords(0, 0x2u);
  g_realmOptions = 0x2u;
  Row(400, 5, 0, 150, 9);
  Row(401, 5, 0, 40, 9);
  StoreCostume(40, 1);
  EXPECT_EQ(CountEligibleUnitRows(), 1);
  EXPECT_EQ(Costume(400), 9);
  EXPECT_EQ(Costume(401), 1);

  // The low officers' rule stops below 100 the same way.
  SetModeWords(0x800u, 0);
  Row(402, 5, 0, 100, 9);
  EXPECT_EQ(CountEligibleUnitRows(), 1);  // row 401 again
  EXPECT_EQ(Costume(402), 9);
}

TEST_F(PreparationStateTest, ABoundPlayersArmyIsLedByTheOfficersPerson) {
  // Officer 20's master row is 70, whose person is 300; officer 21 has no
  // row; officer 22's row names a person out of range.
  SetRootOfficerCharacter(20, 70);
  SetCharacterField(Record(70), CHARACTER_PERSON, 300);
  SetRootOfficerCharacter(22, 72);
  Record(72)->person = 2400;
  struct Case {
    const char* name;
    int32_t player;
    int32_t officer;
    int32_t expected;
  };
  const Case cases[] = {
      {"player 0 with a row", 0, 20, 300},
      {"player 1 with a row", 1, 20, 300},
      {"an officer without a row leads with none", 0, 21, -1},
      {"a person above 2269 is none", 1, 22, -1},
      // Player 0 binds no officer outside the playable ranges; player 1
      // binds none outside 0..2102.
      {"player 0 and officer 1701", 0, 1701, 55},
      {"player 1 and no officer", 1, -1, 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    battle_->armies[c.player].officer = 55;
    AssignPlayerOfficer(battle_.get(), players_, c.player, c.officer);
    EXPECT_EQ(battle_->armies[c.player].officer, c.expected);
    EXPECT_EQ(battle_->armies[1 - c.player].officer, -1);
    battle_->armies[c.player].officer = -1;
  }
}

TEST_F(PreparationStateTest, TheLevelBytesComeFromTheGrowthCurveByOfficerLevel) {
  GrowthCurveBlock* curve = GetGrowthCurveBlock();
  ASSERT_NE(curve, nullptr);
  curve->c[4] = 5;
  curve->c[10] = 12;
  struct Case {
    const char* name;
    int32_t level;
    int32_t expected;
  };
  const Case cases[] = {
      {"the curve's byte", 4, 5},
      {"capped at 8", 10, 8},
      {"above level 98", 120, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OfficerStateBlock* state = GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), 30));
    ASSERT_NE(state, nullptr);
    state->level = static_cast<uint8_t>(c.level);
    AssignPlayerOfficer(battle_.get(), players_, 1, 30);
    EXPECT_EQ(players_->players[1].levels[0], c.expected);
    EXPECT_EQ(players_->players[1].levels[1], c.expected);
  }
}

TEST_F(PreparationStateTest, TheBindingGivesTheRowsTheirCostumesAsItBindsThePlayer) {
  SetModeWords(0x1000u, 0);
  Row(310, 2309, 30, 12, 6);
  StoreCostume(12, 7);
  AssignPlayerOfficer(battle_.get(), players_, 0, 12);
  EXPECT_EQ(players_->players[0].officer, 12);
  EXPECT_EQ(Costume(310), 7);
}

TEST_F(PreparationStateTest, TheItemPlacementsFillTheStageSlotsUnlessTheBattleResumes) {
  ItemTable* items = GetItemTable();
  ASSERT_NE(items, nullptr);
  BattleTables& tables = GetBattleTables();
  for (BattleItemPlacement& p : tables.itemPlacements) p = {-1, -1, -1, -1, -1, -1, -1};
  tables.itemPlacements[2] = {4, 30, 6, 0, 0, 0, 0};
  const ItemRecord* slot = GetItemRecord(items, kFirstBattleItemSlot + 2);
  ASSERT_NE(slot, nullptr);
  const ItemRecord before = *slot;

  SetModeWords(0x20000u, 0);
  RegisterBattleItems(battle_.get());
  EXPECT_EQ(std::memcmp(slot, &before, sizeof before), 0);

  SetModeWords(0, 0);
  RegisterBattleItems(battle_.get());
  EXPECT_EQ(GetItemEffectKind(slot), 4);
  EXPECT_EQ(GetItemSecondKind(slot), 6);
  EXPECT_EQ(GetItemAmount(slot), 30);
  for (BattleItemPlacement& p : tables.itemPlacements) p = {-1, -1, -1, -1, -1, -1, -1};
}

}  // namespace
