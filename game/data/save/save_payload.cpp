/*
 * Moves one save type's payload between a CArchive and the game-state tables, in either direction.
 * SerializePayload filters the type, has MoveStamp move and compare the stamp, then calls the
 * functions in the type's kPayloads row from left to right. They fetch their tables through global
 * getters and let the archive's mode decide between writing and reading, so the order of a row is
 * the layout of the payload. The first false ends the walk without undoing earlier blocks; a
 * SaveStateSnapshot taken beforehand can put the old tables back.
 */
#include "game/data/save/save_payload.h"

// Sections: the stamp, system blocks, edit blocks, realm blocks, the
// payload table, the entry.

#include <algorithm>
#include <iterator>

#include "game/data/save/save_types.h"
#include "game/data/state/battle_snapshot_block.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/edit_scenario_block.h"
#include "game/data/state/edit_scenario_header.h"
#include "game/data/state/force_slot_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/influence_name_record.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_field.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/system_option_record.h"
#include "game/data/tables/serial_stream.h"

namespace {

constexpr uint32_t kStampMark = 0xF0;
// The types whose written stamp is the root's version word.
constexpr int32_t kLastRootStampedType = 5;

// Created officers 0..849 are characters and officers 850..1699; the realm
// holds 1,200 of them, 850..2049.
constexpr int32_t kFirstEditPerson = 850;
// Gives 1699 - 850 + 1 = 850 persons. The loops below include both bounds, hence a last number
// here and not a count.
constexpr int32_t kLastScenarioPerson = 1699;
constexpr int32_t kLastRealmPerson = 2049;

// ---------------------------------------------------------------- the stamp

bool MoveStamp(CArchive& archive, int32_t type, GameStateRoot& root) {
  // The pointer is used unchecked: SerializePayload passes only types 0..9, and each of them has a
  // row in the save type table.
  const uint32_t required = GetSaveTypeInfo(type)->requiredStamp;
  uint32_t stamp = 0;
  if (archive.IsStoring()) {
    // The root keeps the mark after the write, also for types 6..9, whose written stamp does not
    // come from the root.
    root.DataVersionStamp |= kStampMark;
    // A root word that differs from the required stamp even with the mark set is still written;
    // the comparison at the end then stops the payload.
    stamp = type <= kLastRootStampedType ? root.DataVersionStamp : required;
  }
  if (archive.SerializeDword(&stamp) == 0) return false;
  if (archive.IsLoading()) root.DataVersionStamp = stamp;
  return stamp == required;
}

// ------------------------------------------------------------ system blocks

bool MoveFreePlayWord(CArchive& archive) {
  GameStateRoot* root = GetGameStateRoot();
  if (root == nullptr) return false;
  // Goes through a local, so a failed read leaves the root's word alone. When writing, the same
  // value is stored back.
  uint32_t word = root->freePlayWord;
  if (archive.SerializeDword(&word) == 0) return false;
  root->freePlayWord = word;
  return true;
}

bool MoveSystemOptions(CArchive& archive) {
  return SerializeSystemOptions(&archive, GetSystemOptionRecord());
}

// The system saves keep the saved copy; a load makes it live afterwards.
bool MoveSavedProgress(CArchive& archive) {
  return SerializeGameProgress(&archive, SelectProgressCopy(GetGameProgressData(), true));
}

// -------------------------------------------------------------- edit blocks

bool MoveEditData(CArchive& archive) {
  return SerializeEditDataBlock(archive, GetEditDataBlock());
}

// The officer being edited, whole or not at all.
bool MoveWorkOfficer(CArchive& archive) {
  return SerializeThroughCopy(archive, GetEditSpareOfficer(GetEditDataBlock()),
                              [&](EditOfficerRecord& moved) { SerializeEditOfficerFull(archive, &moved); });
}

bool MoveWorkArmy(CArchive& archive) {
  return SerializeEditArmyRecord(archive, GetEditSpareArmy(GetEditDataBlock()));
}

bool MoveEditOfficerTable(CArchive& archive) {
  return SerializeEditOfficerTable(archive, GetEditOfficerTable());
}

bool MoveEditOfficerTableForScenario(CArchive& archive) {
  return SerializeEditOfficerTableForScenario(archive, GetEditOfficerTable());
}

// The saved appearance fields of characters first..last; the unsaved ones
// keep their values.
bool MoveEditCharacters(CArchive& archive, int32_t first, int32_t last) {
  CharacterTable* table = GetCharacterTable();
  if (table == nullptr) return false;
  for (int32_t i = first; i <= last; ++i) {
    CharacterRecord* record = GetCharacterRecord(table, i);
    EditAppearanceBlock block{};
    // Filled when loading too: whatever the serialiser leaves untouched in the block goes back to
    // the record as it was.
    CopyEditAppearanceFromCharacter(record, &block);
    // A failure here leaves this record unchanged, but when loading, the characters before it
    // already have their new values.
    if (!SerializeAppearanceBlock(archive, &block)) return false;
    if (archive.IsLoading()) CopyEditAppearanceToCharacter(&block, record);
  }
  return true;
}

// The saved state blocks of officers firstState..lastState, then
// the master parts of the created officers firstEdit..lastEdit in the
// officer-block form of the edit data.
bool MoveOfficerStates(CArchive& archive, int32_t firstState, int32_t lastState,
                       int32_t firstEdit, int32_t lastEdit) {
  OfficerTable* table = GetOfficerTable();
  if (table == nullptr) return false;
  for (int32_t i = firstState; i <= lastState; ++i) {
    OfficerStateBlock* saved = GetOfficerSavedStateBlock(GetOfficerRecord(table, i));
    if (!SerializeOfficerStateBlock(archive, saved)) return false;
  }
  // A separate pass, because all state blocks come before the first master block. A scenario has
  // 850 states and then 850 masters, a realm kOfficerCount states and then 1,200 masters.
  for (int32_t i = firstEdit; i <= lastEdit; ++i) {
    if (!SerializeOfficerBlock(archive, &GetOfficerRecord(table, i)->master)) return false;
  }
  return true;
}

bool MoveScenarioHeader(CArchive& archive) {
  return SerializeEditScenarioHeader(archive, GetEditScenarioHeader());
}

bool MoveEditScenarioBlock(CArchive& archive) {
  return SerializeEditScenarioBlock(&archive, GetEditScenarioBlock());
}

bool MoveScenarioOfficerStates(CArchive& archive) {
  return MoveOfficerStates(archive, kFirstEditPerson, kLastScenarioPerson, kFirstEditPerson,
                           kLastScenarioPerson);
}

// A scenario's characters become the defaults the next revert restores.
bool MoveScenarioCharacters(CArchive& archive) {
  if (!MoveEditCharacters(archive, kFirstEditPerson, kLastScenarioPerson)) return false;
  if (archive.IsLoading()) {
    // Not null here, since MoveEditCharacters has already returned false for a missing table. The
    // copy covers the whole array, so characters outside 850..1699 have their current values made
    // defaults as well.
    CharacterTable* table = GetCharacterTable();
    std::copy(std::begin(table->records), std::end(table->records), std::begin(table->defaults));
  }
  return true;
}

// ------------------------------------------------------------- realm blocks

bool MoveRealmTables(CArchive& archive) {
  // The && chain fixes the order in the payload and stops at the first table that fails.
  // kRealmSingletons in the snapshot code has to cover the same tables, or a failed load could not
  // put them back.
  return SerializeRealmPlayerRecord(&archive, GetRealmPlayerRecord()) &&
         SerializeRealmCalendarBlock(&archive, GetRealmCalendarBlock()) &&
         SerializeLandTable(&archive, GetLandTable()) &&
         SerializeForceSlotTable(&archive, GetForceSlotTable()) &&
         SerializeInfluenceTable(&archive, GetInfluenceTable()) &&
         SerializeInfluenceNameTable(&archive, GetInfluenceNameTable()) &&
         SerializeRealmOfficerSlots(&archive, GetRealmOfficerSlotTable());
}

bool MoveRealmCharacters(CArchive& archive) {
  return MoveEditCharacters(archive, kFirstEditPerson, kLastRealmPerson);
}

bool MoveRealmOfficerStates(CArchive& archive) {
  return MoveOfficerStates(archive, 0, kOfficerCount - 1, kFirstEditPerson, kLastRealmPerson);
}

bool MoveBattleSnapshot(CArchive& archive) {
  return SerializeBattleSnapshot(&archive, GetBattleSnapshotBlock());
}

// -------------------------------------------------------- the payload table

using BlockMove = bool (*)(CArchive&);
// The fullest rows, 1, 2 and 5, use five entries. A row with all six would work too, since the
// loop in SerializePayload also stops at the end of the row.
constexpr int32_t kMaxBlocks = 6;
constexpr int32_t kPayloadTypes = 10;  // types 0..9; type 10 has no blocks

// The blocks after the stamp, in order; unused entries stay null.
constexpr BlockMove kPayloads[kPayloadTypes][kMaxBlocks] = {
    // 0 system
    {MoveSystemOptions, MoveSavedProgress, MoveEditData},
    // 1 realm, 2 quick
    {MoveRealmTables, MoveEditOfficerTable, MoveRealmCharacters, MoveRealmOfficerStates,
     MoveBattleSnapshot},
    {MoveRealmTables, MoveEditOfficerTable, MoveRealmCharacters, MoveRealmOfficerStates,
     MoveBattleSnapshot},
    // 3 edit officer
    {MoveWorkOfficer},
    // 4 edit army
    {MoveWorkArmy},
    // 5 edit scenario
    {MoveScenarioHeader, MoveEditScenarioBlock, MoveEditOfficerTableForScenario,
     MoveScenarioOfficerStates, MoveScenarioCharacters},
    // 6 free-play system
    {MoveFreePlayWord, MoveSystemOptions, MoveSavedProgress, MoveEditData},
    // 7 edit-trial system
    {MoveSystemOptions, MoveEditData},
    // 8, 9 edit officer
    {MoveWorkOfficer},
    {MoveWorkOfficer},
};

// Equal to kPayloadTypes, one past the last row, so this type has to be turned away before the
// table is indexed.
constexpr int32_t kNoBlockType = 10;

}  // namespace

// ------------------------------------------------------------------ the entry

bool SerializePayload(CArchive& archive, int32_t type) {
  if (type < 0 || type > kNoBlockType) return false;
  // Succeeds before the root is looked up, so this type needs no game-state root.
  if (type == kNoBlockType) return true;
  GameStateRoot* root = GetGameStateRoot();
  if (root == nullptr) return false;
  if (!MoveStamp(archive, type, *root)) return false;
  for (BlockMove move : kPayloads[type]) {
    if (move == nullptr) break;
    if (!move(archive)) return false;
  }
  // The archive's own failure state has the last word, even when each block returned true.
  return !archive.HasFailed();
}
