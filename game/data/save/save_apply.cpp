/*
 * Brings loaded save data into the game state, either whole or not at all. ApplyLoaded and
 * ApplyLoadedSwapped both go through ApplyWhole, which takes a snapshot, passes types 0 to 9 to
 * ApplyPayload and higher ones to ApplyLegacy, and restores the snapshot when that fails. Both
 * routes repair the edit data once it has been read. ConvertLegacySaveData reads into a temporary
 * work record and converts from there. ResetGameStateForLoad stands apart from this path and saves
 * the live tables before a load.
 */
#include "game/data/save/save_apply.h"

// Sections: applying a payload, the legacy conversion, the reset before a
// load.

#include <new>

#include "engine/core/memory/program_heap.h"
#include "game/data/save/edit_look_refresh.h"
#include "game/data/save/save_manager.h"
#include "game/data/save/save_payload.h"
#include "game/data/save/save_state_snapshot.h"
#include "game/data/save/save_types.h"
#include "game/data/state/animal_record.h"
#include "game/data/state/battle_param_record.h"
#include "game/data/state/battle_snapshot_block.h"
#include "game/data/state/battle_state_block.h"
#include "game/data/state/created_officer_ops.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_record.h"
#include "game/data/state/legacy_edit_conversion.h"
#include "game/data/state/legacy_edit_payload.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/skill_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/table13_record.h"
#include "game/data/state/table35_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_skill_record.h"
#include "game/data/state/weapon_type_record.h"
#include "game/data/tables/serial_stream.h"

namespace {

// These two values choose the reader and the returned size, and are passed on to the officer
// conversion as well.
constexpr int32_t kLegacySystemVariant = 0;
constexpr int32_t kLegacyEditVariant = 1;

// The repairs after a successful read of types 0..9.
void RepairLoadedEditData(int32_t type) {
  EditDataBlock* block = GetEditDataBlock();
  ClearDuplicateEditReferences(block);
  FixEditOfficerWeapons(block);
  if (type == 3 || type == 8 || type == 9) FixWorkOfficerWeapon(block);
  // Types 1, 2, 4 and 5 get just the two repairs at the top; no type gets both the work officer
  // repair and the completion.
  if (type == 0 || type == 6 || type == 7) RefreshEditOfficerLooks(block);
}

// --------------------------------------------------------- applying a payload
bool ApplyPayload(int32_t type, const uint8_t* data, uint32_t size, bool swapped) {
  RevertToSavedState();
  CArchive archive;
  if (!archive.OpenTable(data, size)) return false;
  // Must be set before the first read, or the payload would be read in the wrong byte order.
  if (swapped) archive.SetMode(ARCHIVE_MODE_READ_SWAPPED);
  // A failure here may leave the tables partly read; ApplyWhole undoes that from its snapshot.
  if (!SerializePayload(archive, type)) return false;
  RepairLoadedEditData(type);
  RevertToSavedState();
  return true;
}

bool ApplyLegacy(int32_t type, const uint8_t* data, uint32_t size) {
  EditDataBlock* block = GetEditDataBlock();
  if (type == 10) {
    // The conversion returns 0 on failure and the variant's size on success, so the comparison is
    // the success test.
    if (ConvertLegacySaveData(data, size, kLegacySystemVariant) != kLegacySystemSaveSize) return false;
    ClearDuplicateEditReferences(block);
    FixEditOfficerWeapons(block);
  } else {
    if (ConvertLegacySaveData(data, size, kLegacyEditVariant) != kLegacyEditSaveSize) return false;
    ClearDuplicateEditReferences(block);
    FixWorkOfficerWeapon(block);
  }
  RefreshEditOfficerLooks(block);
  // The opposite direction to ApplyPayload, which ends by reverting: here the converted data is in
  // the live state and is saved from there.
  SaveCurrentState();
  return true;
}

}  // namespace

namespace SaveData {

namespace {
bool ApplyWhole(int32_t type, const uint8_t* data, uint32_t size, bool swapped) {
  if (type < 0 || type >= kSaveTypeCount || data == nullptr) return false;
  // Everything the load can touch is copied first, so that a damaged save
  // changes nothing: not the saved copies, and not the live state that the
  // first revert replaces either.
  SaveStateSnapshot snapshot;
  // Without a complete snapshot the load could not be undone, so it is refused before anything is
  // changed.
  if (!snapshot.Take(type)) return false;
  const bool applied = type <= 9 ? ApplyPayload(type, data, size, swapped) : ApplyLegacy(type, data, size);
  if (!applied) snapshot.Restore();
  return applied;
}
}  // namespace

bool ApplyLoaded(int32_t type, const uint8_t* data, uint32_t size) { return ApplyWhole(type, data, size, false); }

bool ApplyLoadedSwapped(int32_t type, const uint8_t* data, uint32_t size) {
  // Only the upper end is tested here; a negative type is turned away by ApplyWhole.
  return type <= 9 && ApplyWhole(type, data, size, true);
}

}  // namespace SaveData

// ---------------------------------------------------------- the legacy conversion

uint32_t ConvertLegacySaveData(const uint8_t* data, uint32_t size, int32_t variant) {
  if (data == nullptr || (variant != kLegacySystemVariant && variant != kLegacyEditVariant)) return 0;
  void* memory = GetProgramHeap().heap.AllocAligned(sizeof(LegacyWorkRecord), 16);
  if (memory == nullptr) return 0;
  // The braces zero the record before the stamp is set. Its memory is given back below without a
  // destructor call, so its members must not own anything.
  auto* record = new (memory) LegacyWorkRecord{};
  record->stamp = kLegacyStamp;

  CArchive archive;
  bool read = archive.OpenTable(data, size);
  if (read) {
    read = variant == kLegacySystemVariant ? ReadLegacySystemPayload(archive, record)
                                           : ReadLegacyEditPayload(archive, record);
  }
  uint32_t result = 0;
  // The conversion runs only after the whole payload has been read, so a short stream never
  // reaches the edit data.
  if (read && ConvertLegacyEditOfficers(variant, record, SaveData::IsKind14Flag())) {
    result = variant == kLegacySystemVariant ? kLegacySystemSaveSize : kLegacyEditSaveSize;
  }
  // Reached on success and on failure alike once the record exists, so no early return may be
  // added between the allocation and here.
  GetProgramHeap().heap.Free(memory);
  return result;
}

// ---------------------------------------------------------- the reset before a load

void ResetGameStateForLoad(bool newBattle) {
  StampGameStateRoot();
  // A new battle returns before any table is saved, so the saved state keeps its earlier contents.
  if (newBattle) {
    if (BattleSnapshotBlock* block = GetBattleSnapshotBlock()) InitBattleSnapshot(block);
    return;
  }
  BackupProgressCopy(GetGameProgressData());
  // A table that does not exist is passed over and the others are still saved.
  if (GrowthTable* table = GetGrowthTable()) SaveGrowthTableState(table);
  if (OfficerTable* table = GetOfficerTable()) SaveOfficerStates(table);
  if (SkillTable* table = GetSkillTable()) SaveSkillTableState(table);
  if (WeaponTable* table = GetWeaponTable()) SaveWeaponStates(table);
  if (WeaponSkillTable* table = GetWeaponSkillTable()) SaveWeaponSkillStates(table);
  if (WeaponTypeTable* table = GetWeaponTypeTable()) SaveWeaponTypeStates(table);
  if (AnimalTable* table = GetAnimalTable()) SaveAnimalTableState(table);
  if (Table35Table* table = GetTable35Table()) SaveTable35TableState(table);
  // The shared battle parameter record goes back into the slot it names.
  const BattleParamRecord& shared = GetBattleStateBlock()->params;
  // A slot outside the table, such as -1, means that the shared record is not stored; otherwise
  // the whole record is copied over the one in that slot.
  if (shared.slot >= 0 && shared.slot < kBattleParamRecordCount) {
    if (BattleParamRecord* slot = GetBattleParamRecord(GetBattleParamTable(), shared.slot)) *slot = shared;
  }
  if (StratagemTable* table = GetStratagemTable()) SaveStratagemTableState(table);
  if (EquipItemTable* table = GetEquipItemTable()) SaveEquipItemTableState(table);
  if (Table13Table* table = GetTable13Table()) SaveTable13TableState(table);
}
