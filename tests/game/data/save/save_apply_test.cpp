// Applying loaded data: a damaged payload of any type changes no table,
// a good one becomes the live state with its created officers repaired,
// the legacy conversions, and the reset before a load.

#include "game/data/save/save_apply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/data/state/animal_record.h"
#include "game/data/state/battle_param_record.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_snapshot_block.h"
#include "game/data/state/battle_state_block.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/edit_scenario_header.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/growth_record.h"
#include "game/data/state/legacy_edit_payload.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/skill_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/system_option_record.h"
#include "game/data/state/table13_record.h"
#include "game/data/state/table35_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_skill_record.h"
#include "game/data/state/weapon_type_record.h"
#include "tests/game/data/save/save_manager_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks how loaded payloads reach the live tables, mostly by comparing byte copies of the game
// state. The usual order is ChangeState(1), WritePayload, ChangeState(2), ApplyLoaded: a value
// from seed 1 afterwards came out of the payload, one from seed 2 was left alone. Refused input
// must leave the captured tables identical. The later tests cover the two legacy layouts and
// ResetGameStateForLoad, which work on the same global tables, so tests that alter shared battle
// data put it back at the end.
template <typename T>
void AddTable(std::vector<Bytes>* out, const T* table) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(table);
  // A missing table adds an empty entry instead of none, so the positions of the later tables do
  // not shift.
  out->push_back(table != nullptr ? Bytes(bytes, bytes + sizeof(T)) : Bytes());
}

// Every table a load could reach, byte for byte.
std::vector<Bytes> CaptureGameState() {
  std::vector<Bytes> tables;
  const GameStateRoot* root = GetGameStateRoot();
  // Entry 0 holds just two 4-byte fields of the root. The 18 tables that follow are entries 1 to
  // 18, and singleton id n is entry 19 + n, which is how to read the index in a failure message.
  tables.push_back(Bytes(8));
  std::memcpy(tables.back().data(), &root->DataVersionStamp, 4);
  std::memcpy(tables.back().data() + 4, &root->freePlayWord, 4);
  AddTable(&tables, GetGameProgressData());
  AddTable(&tables, GetCharacterTable());
  AddTable(&tables, GetGrowthTable());
  AddTable(&tables, GetOfficerTable());
  AddTable(&tables, GetSkillTable());
  AddTable(&tables, GetWeaponTable());
  AddTable(&tables, GetWeaponSkillTable());
  AddTable(&tables, GetWeaponTypeTable());
  AddTable(&tables, GetAnimalTable());
  AddTable(&tables, GetTable35Table());
  AddTable(&tables, GetStratagemTable());
  AddTable(&tables, GetEquipItemTable());
  AddTable(&tables, GetTable13Table());
  AddTable(&tables, GetSystemOptionRecord());
  AddTable(&tables, GetEditDataBlock());
  AddTable(&tables, GetEditOfficerTable());
  AddTable(&tables, GetEditScenarioHeader());
  AddTable(&tables, GetBattleSnapshotBlock());
  for (int32_t id = 0; id < GAME_SINGLETON_COUNT; ++id) {
    // Singletons have no common type here, so their size is asked for by id.
    const auto* block = static_cast<const uint8_t*>(GetGameSingleton(id));
    tables.push_back(block != nullptr ? Bytes(block, block + GetGameSingletonSize(id)) : Bytes());
  }
  return tables;
}

class SaveApplyTest : public SaveManagerFixture {
 protected:
  // A state that differs from the one set up afterwards in every table a
  // payload carries.
  static void ChangeState(int32_t seed) {
    EditDataBlock* edit = GetEditDataBlock();
    for (int32_t n = 0; n < 4; ++n) {
      // Officers 0 to 3 are put in use, which the repair test relies on for its duplicate and
      // blank officers.
      SetEditOfficerInUse(&edit->officers[n].data, true);
      edit->officers[n].data.name[0] = static_cast<char>('A' + seed);
    }
    edit->spareOfficer.data.name[0] = static_cast<char>('a' + seed);
    edit->spareArmy.officers[0] = static_cast<int16_t>(seed);
    GetSystemOptionRecord()->options[9] = static_cast<int8_t>(seed);
    GameProgressData* progress = GetGameProgressData();
    progress->copies[0].countB = static_cast<uint8_t>(seed);
    progress->copies[1].countA = static_cast<uint8_t>(seed);
    GetCharacterTable()->records[900].stats[0] = static_cast<int16_t>(seed);
    GetOfficerTable()->records[10].live.score = static_cast<int16_t>(seed);
    // The saved score is one above the live one, so a revert can be seen: seed 2 gives live 2 and
    // saved 3.
    GetOfficerTable()->records[10].saved.score = static_cast<int16_t>(seed + 1);
    GetEditOfficerTable()->officers[3].name[0] = static_cast<char>('a' + seed);
    GetEditScenarioHeader()->title[0] = static_cast<uint8_t>(seed);
    SetRealmPlayerOfficer(GetRealmPlayerRecord(), seed);
    GetBattleSnapshotBlock()->spare = static_cast<uint8_t>(seed);
    GetWeaponTable()->records[3].state = static_cast<uint32_t>(seed);
    GetGameStateRoot()->freePlayWord = static_cast<uint32_t>(seed);
  }
};

// ---------------------------------------------------------------- failures

TEST_F(SaveApplyTest, ADamagedPayloadChangesNoTable) {
  enum Damage { kWrongStamp, kOneByteShort, kHalf, kEmpty };
  struct Case {
    int32_t type;
    Damage damage;
  } const kCases[] = {
      {0, kWrongStamp}, {0, kOneByteShort}, {0, kHalf},   {1, kWrongStamp}, {1, kOneByteShort},
      {2, kHalf},       {3, kWrongStamp},   {3, kOneByteShort}, {4, kOneByteShort},
      {5, kWrongStamp}, {5, kHalf},         {6, kHalf},   {7, kOneByteShort}, {8, kWrongStamp},
      {9, kEmpty},      {10, kOneByteShort}, {11, kOneByteShort}, {11, kEmpty},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " damage " + std::to_string(c.damage));
    ChangeState(1);
    const uint32_t legacyBytes = c.type == 10 ? kLegacySystemPayloadBytes : kLegacyEditPayloadBytes;
    // WritePayload is used for types 0 to 9 only; a legacy payload is built by hand from zeros.
    Bytes payload = c.type >= 10 ? Bytes(legacyBytes, 0) : WritePayload(c.type);
    // With an officer in use, a conversion that went ahead in spite of the damage would alter the
    // edit data and be noticed.
    if (c.type >= 10) payload[c.type == 10 ? 4850 : 4] = 1;  // a legacy officer in use
    // The tables now differ from the payload, so even a partly applied payload would show up in
    // the comparison.
    ChangeState(2);
    switch (c.damage) {
      // Flipping one bit of the first byte is enough to spoil the stamp while the length stays
      // right.
      case kWrongStamp: payload[0] ^= 0x01; break;
      case kOneByteShort: payload.pop_back(); break;
      case kHalf: payload.resize(payload.size() / 2); break;
      case kEmpty: payload.clear(); break;
    }
    const std::vector<Bytes> before = CaptureGameState();
    // An empty vector may return a null data pointer, which is a different case. Pointing at a
    // real byte with size 0 tests the length alone.
    const uint8_t empty = 0;
    EXPECT_FALSE(SaveData::ApplyLoaded(c.type, payload.empty() ? &empty : payload.data(),
                                       static_cast<uint32_t>(payload.size())));
    const std::vector<Bytes> after = CaptureGameState();
    ASSERT_EQ(after.size(), before.size());
    // Comparing inside EXPECT_TRUE makes a failure report the table index instead of printing both
    // byte arrays.
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(after[i] == before[i]) << "table " << i;
  }
}

TEST_F(SaveApplyTest, RefusesTypesAndDataItCannotRead) {
  // The payload itself is good for type 4, so the first two calls can only fail on the type
  // number, one past the end and one below zero.
  const Bytes payload = WritePayload(4);
  const std::vector<Bytes> before = CaptureGameState();
  EXPECT_FALSE(SaveData::ApplyLoaded(12, payload.data(), static_cast<uint32_t>(payload.size())));
  EXPECT_FALSE(SaveData::ApplyLoaded(-1, payload.data(), static_cast<uint32_t>(payload.size())));
  EXPECT_FALSE(SaveData::ApplyLoaded(4, nullptr, 68));
  EXPECT_TRUE(CaptureGameState() == before);
}

// ---------------------------------------------------------------- successes

TEST_F(SaveApplyTest, ASystemSaveBecomesTheLiveStateWithItsOfficersRepaired) {
  EditDataBlock* edit = GetEditDataBlock();
  ChangeState(1);
  // Two officers holding the same reference; officer 2 is still blank.
  edit->officers[0].data.reference = 5;
  // Only one officer may hold a reference: after the load the first keeps 5 and the second gets
  // -1.
  edit->officers[1].data.reference = 5;
  const int16_t blank[8] = {1, 1, 0, 0, 0, 1, 1, 1};
  std::memcpy(edit->officers[2].appearance.stats, blank, sizeof(blank));
  // The backup comes before both the copy taken for comparison and WritePayload, so the two hold
  // the same saved progress.
  BackupProgressCopy(GetGameProgressData());
  const GameProgressCopy saved = GetGameProgressData()->copies[1];
  const Bytes payload = WritePayload(0);
  ChangeState(2);

  ASSERT_TRUE(SaveData::ApplyLoaded(0, payload.data(), static_cast<uint32_t>(payload.size())));
  // 'B' is 'A' + 1, the name from seed 1; 'C' would mean that the state from seed 2 was still
  // there.
  EXPECT_EQ(edit->officers[0].data.name[0], 'B');
  EXPECT_EQ(edit->officers[0].data.reference, 5);
  EXPECT_EQ(edit->officers[1].data.reference, -1);
  EXPECT_EQ(edit->officers[2].appearance.stats[4], 40) << "the blank officer is completed";
  EXPECT_EQ(GetSystemOptionRecord()->options[9], 1);
  // The loaded saved copy is live, and still the saved copy.
  EXPECT_EQ(std::memcmp(&GetGameProgressData()->copies[0], &saved, sizeof(saved)), 0);
  EXPECT_EQ(std::memcmp(&GetGameProgressData()->copies[1], &saved, sizeof(saved)), 0);
  // Tables the system save does not carry are reverted to their saved state.
  EXPECT_EQ(GetOfficerTable()->records[10].live.score, 3);
}

TEST_F(SaveApplyTest, LegacyEditDataConvertsIntoTheWorkOfficer) {
  Bytes payload(kLegacyEditPayloadBytes, 0);
  payload[4] = 1;  // the officer's in-use bit
  // Byte 6 is the first character of the officer's name in this layout.
  payload[6] = 'L';
  ASSERT_TRUE(SaveData::ApplyLoaded(11, payload.data(), static_cast<uint32_t>(payload.size())));
  // Legacy edit data holds a single officer, which goes to the spare record and not into the
  // officers array.
  const EditOfficerRecord* spare = GetEditSpareOfficer(GetEditDataBlock());
  EXPECT_TRUE(IsEditOfficerInUse(&spare->data));
  EXPECT_EQ(spare->data.name[0], 'L');
}

// ------------------------------------------------------------ the conversion

TEST_F(SaveApplyTest, ConvertLegacySaveDataReportsTheVariantsByteCount) {
  struct Case {
    const char* name;
    int32_t variant;
    uint32_t bytes;
    uint32_t expected;
  } const kCases[] = {
      {"system data", 0, kLegacySystemPayloadBytes, 104830},
      {"system data with trailing bytes", 0, kLegacySystemPayloadBytes + 10, 104830},
      {"system data one byte short", 0, kLegacySystemPayloadBytes - 1, 0},
      {"edit data", 1, kLegacyEditPayloadBytes, 20658},
      {"edit data one byte short", 1, kLegacyEditPayloadBytes - 1, 0},
      {"another variant", 2, kLegacySystemPayloadBytes, 0},
  };
  for (const Case& c : kCases) {
    // Starts each case from a clean block, so an in-use bit set by an earlier conversion cannot
    // pass for this one's result.
    InitEditDataBlock(GetEditDataBlock());
    Bytes payload(c.bytes, 0);
    // The first legacy officer of each variant is in use.
    payload[c.variant == 0 ? 4850 : 4] = 1;
    const Bytes before(reinterpret_cast<uint8_t*>(GetEditDataBlock()),
                       reinterpret_cast<uint8_t*>(GetEditDataBlock()) + sizeof(EditDataBlock));
    EXPECT_EQ(ConvertLegacySaveData(payload.data(), c.bytes, c.variant), c.expected) << c.name;
    const EditDataBlock* edit = GetEditDataBlock();
    if (c.expected == 104830) {
      EXPECT_TRUE(IsEditOfficerInUse(&edit->officers[0].data)) << c.name;
    } else if (c.expected == 20658) {
      EXPECT_TRUE(IsEditOfficerInUse(&edit->spareOfficer.data)) << c.name;
    } else {
      // A refused conversion must leave the whole edit block as it was, byte for byte.
      EXPECT_EQ(std::memcmp(before.data(), edit, before.size()), 0) << c.name;
    }
  }
  // A null payload is refused even when the length given is not zero.
  EXPECT_EQ(ConvertLegacySaveData(nullptr, 178, 1), 0u);
}

// ------------------------------------------------------ the reset before a load

TEST_F(SaveApplyTest, ResetForLoadSavesTheLiveStateAndTheSharedParameters) {
  GameStateRoot* root = GetGameStateRoot();
  // Differs from the stamp expected below in its last byte only, F1 against 01, so the check
  // proves that the reset rewrote it.
  root->DataVersionStamp = 0x140828F1;
  root->freePlayWord = 9;
  GameProgressData* progress = GetGameProgressData();
  progress->copies[0].countB = 7;
  GetWeaponTable()->records[3].state = 11;
  GetTable13Table()->records[2].state = 4;
  BattleStateBlock* shared = GetBattleStateBlock();
  // The slot selects the battle parameter record that receives the shared values, here record 2.
  shared->params.slot = 2;
  shared->params.group1[0] = 55;

  ResetGameStateForLoad(false);
  EXPECT_EQ(root->DataVersionStamp, 0x14082801u);
  EXPECT_EQ(root->freePlayWord, 0u);
  // Each live value set above must now be found in its saved counterpart: progress copy 1 and the
  // savedState fields.
  EXPECT_EQ(progress->copies[1].countB, 7);
  EXPECT_EQ(GetWeaponTable()->records[3].savedState, 11u);
  EXPECT_EQ(GetTable13Table()->records[2].savedState, 4);
  EXPECT_EQ(GetBattleParamTable()->records[2].group1[0], 55);

  // A slot outside the table's five stores nothing.
  shared->params.slot = 5;
  shared->params.group1[0] = 66;
  ResetGameStateForLoad(false);
  for (const BattleParamRecord& record : GetBattleParamTable()->records) EXPECT_NE(record.group1[0], 66);
  // The shared block outlives this test, so the invalid slot is cleared away again.
  InitBattleStateBlock();
}

TEST_F(SaveApplyTest, ResetForANewBattleOnlyPreparesTheSnapshot) {
  GameProgressData* progress = GetGameProgressData();
  progress->copies[0].countB = 7;
  // Set before the reset, which is expected to leave the snapshot valid with side 1.
  GetBattleRequest()->requestKind = 2;
  ResetGameStateForLoad(true);
  EXPECT_EQ(GetBattleSnapshotBlock()->valid, 1);
  EXPECT_EQ(GetBattleSnapshotBlock()->side, 1);
  // A value of 7 here would mean that the live progress had been backed up, as the call with false
  // does.
  EXPECT_NE(progress->copies[1].countB, 7) << "the live state is not saved";
  // The battle request is global too, so its kind goes back to none for the tests that follow.
  GetBattleRequest()->requestKind = kBattleRequestKindNone;
}

}  // namespace
