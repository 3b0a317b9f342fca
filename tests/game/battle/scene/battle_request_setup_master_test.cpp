// The set-up's answers from the loaded master data, over a real game state:
// which officer master rows take their bit in the first officer row set,
// and whose person a purpose's army entry names.

#include <gtest/gtest.h>

#include "game/battle/scene/battle_request_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

class RequestSetupMasterTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 32u << 20;

  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
  }
  void TearDown() override { ReleaseGameState(); }

  void Row(int32_t row, int32_t kind, int32_t classByte, int32_t officer, int32_t person = 0) {
    CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), row);
    ASSERT_NE(record, nullptr);
    SetCharacterIndex(record, kind);
    SetCharacterField(record, CHARACTER_BYTE32, classByte);
    SetCharacterField(record, CHARACTER_OFFICER, officer);
    SetCharacterField(record, CHARACTER_PERSON, person);
  }
  void EntryWords(int32_t entry, int32_t officer, int32_t leadRow) {
    BattleOrderEntry* record = &battle_->sideOrder.orders[entry];
    *OrderEntryWordAt(record, kOrderWordOfficer) = officer;
    *OrderEntryWordAt(record, kOrderWordFirstGroup) = leadRow;
  }

  ScopedBattleData battle_;
  ScopedProgramHeap heap_{kHeapBytes};
};

TEST_F(RequestSetupMasterTest, OfficerRowBitsByKindWordClassAndOfficer) {
  struct Case {
    int32_t kind;
    int32_t classByte;
    int32_t officer;
    bool bit;
  } const cases[] = {
      {5, 3, 10, true},       // a low-class officer row
      {5, 0, 0, true},
      {5, 4, 10, false},      // class above 3
      {2308, 40, 10, true},   // the two special kinds take any class
      {2309, 40, 2102, true},
      {2308, 40, -1, false},  // ... but need an officer id
      {2307, 3, 10, true},
      {2307, 4, 10, false},
      {-1, 0, 10, false},     // no kind word
      {5, -1, 10, false},     // no class byte is no low class
  };
  int32_t row = 100;
  for (const Case& c : cases) {
    Row(row, c.kind, c.classByte, c.officer);
    EXPECT_EQ(IsOfficerRowBitRow(row), c.bit) << c.kind << " " << c.classByte << " " << c.officer;
    ++row;
  }
  EXPECT_FALSE(IsOfficerRowBitRow(-1));
  EXPECT_FALSE(IsOfficerRowBitRow(2360));

  // Through the installed set: the rebuild sets exactly the eligible rows'
  // bits of the first set.
  ScopedServices<&GetBattleRequestSetupOps, &InstallBattleRequestSetupOps> ops;
  InstallBattleRequestSetupOps(&GetMasterDataRequestSetupOps());
  for (int32_t r = 0; r < 2360; ++r) Row(r, 5, 9, 10);
  Row(64, 5, 2, 10);
  Row(2359, 2309, 20, 7);
  BuildOfficerRowBits(battle_.get());
  for (int32_t w = 0; w < kOfficerBitWords; ++w) {
    const uint32_t expected = w == 2 ? 1u : w == kOfficerBitWords - 1 ? 1u << (2359 % 32) : 0u;
    EXPECT_EQ(battle_->officerBits[0][w], expected) << w;
  }
}

TEST_F(RequestSetupMasterTest, EntryPersonsByOfficerElseLeadGroupRow) {
  Row(70, 5, 0, 5, 300);
  Row(71, 5, 0, 6, 12);
  SetRootOfficerCharacter(5, 70);
  struct Case {
    int32_t entry;
    int32_t officer;
    int32_t leadRow;
    int32_t person;
  } const cases[] = {
      {21, 5, 71, 300},   // the officer word wins over the lead row
      {22, -1, 71, 12},   // no officer: the lead group's row
      {23, 3000, 71, 12}, // an officer out of range is none
      {24, 6, 71, -1},    // an officer without a character row
      {25, -1, -1, -1},   // no officer and no group
  };
  for (const Case& c : cases) {
    EntryWords(c.entry, c.officer, c.leadRow);
    EXPECT_EQ(GetEntryOfficerPerson(battle_.get(), c.entry), c.person) << c.entry;
  }
  EXPECT_EQ(GetEntryOfficerPerson(battle_.get(), -1), -1);
  EXPECT_EQ(GetEntryOfficerPerson(battle_.get(), kBattleOrderEntries), -1);
  EXPECT_EQ(GetEntryOfficerPerson(nullptr, 21), -1);
}

}  // namespace
