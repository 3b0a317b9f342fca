/*
 * Keeps raw bytes of the tables a load can change. Take lists the regions for a save type through
 * Add, then packs them into one heap block; Restore walks the same list and copies them back, and
 * Release drops both block and list. Regions are remembered by address, so the tables have to stay
 * where they are between Take and Restore.
 */
#include "game/data/save/save_state_snapshot.h"

// Sections: the tables by save type, taking and restoring.

#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/animal_record.h"
#include "game/data/state/battle_snapshot_block.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/edit_scenario_header.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/skill_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/system_option_record.h"
#include "game/data/state/table13_record.h"
#include "game/data/state/table35_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_skill_record.h"
#include "game/data/state/weapon_type_record.h"

namespace {

// Only the pointer's type counts, so a null table gives a size too; Add then drops it.
template <typename T>
uint32_t SizeOf(const T*) {
  return static_cast<uint32_t>(sizeof(T));
}

constexpr int32_t kRealmSingletons[] = {
    GAME_SINGLETON_REALM_PLAYER_RECORD, GAME_SINGLETON_REALM_CALENDAR,
    GAME_SINGLETON_LAND_TABLE,          GAME_SINGLETON_FORCE_SLOTS,
    GAME_SINGLETON_INFLUENCE_TABLE,     GAME_SINGLETON_INFLUENCE_NAMES,
    GAME_SINGLETON_REALM_OFFICER_SLOTS,
};

}  // namespace

SaveStateSnapshot::~SaveStateSnapshot() { Release(); }

void SaveStateSnapshot::Add(void* data, uint32_t bytes) {
  // Tables that do not exist are skipped without failing the Take. Types 1 and 2 need the most
  // room when everything exists: 14 shared regions, 7 realm tables and 2 more make 23 of the 32
  // slots.
  if (data == nullptr || bytes == 0 || count_ >= kMaxRegions) return;
  regions_[count_++] = Region{data, bytes};
  bytes_ += bytes;
}

// -------------------------------------------------------- the tables by type

bool SaveStateSnapshot::Take(int32_t type) {
  // Comes first so that a second Take starts empty and a rejected type leaves nothing held.
  Release();
  if (type < 0 || type > 11) return false;

  // Types 0..9 revert to the saved state before reading and again after:
  // every table with a live and a saved copy moves, and so does the root's
  // stamp, which the payload also reads.
  if (type <= 9) {
    if (GameStateRoot* root = GetGameStateRoot()) {
      // One region spans both words, which relies on freePlayWord lying directly behind
      // DataVersionStamp in the root. The payload of type 6 reads both.
      Add(&root->DataVersionStamp, sizeof(root->DataVersionStamp) + sizeof(root->freePlayWord));
    }
    Add(GetGameProgressData(), SizeOf(GetGameProgressData()));
    Add(GetCharacterTable(), SizeOf(GetCharacterTable()));
    Add(GetGrowthTable(), SizeOf(GetGrowthTable()));
    Add(GetOfficerTable(), SizeOf(GetOfficerTable()));
    Add(GetSkillTable(), SizeOf(GetSkillTable()));
    Add(GetWeaponTable(), SizeOf(GetWeaponTable()));
    Add(GetWeaponSkillTable(), SizeOf(GetWeaponSkillTable()));
    Add(GetWeaponTypeTable(), SizeOf(GetWeaponTypeTable()));
    Add(GetAnimalTable(), SizeOf(GetAnimalTable()));
    Add(GetTable35Table(), SizeOf(GetTable35Table()));
    Add(GetStratagemTable(), SizeOf(GetStratagemTable()));
    Add(GetEquipItemTable(), SizeOf(GetEquipItemTable()));
    Add(GetTable13Table(), SizeOf(GetTable13Table()));
  }

  // The tables the payload of the type reads into.
  switch (type) {
    case 0:
    case 6:
    case 7:
      Add(GetSystemOptionRecord(), SizeOf(GetSystemOptionRecord()));
      Add(GetEditDataBlock(), SizeOf(GetEditDataBlock()));
      break;
    case 1:
    case 2:
      for (const int32_t id : kRealmSingletons) Add(GetGameSingleton(id), GetGameSingletonSize(id));
      Add(GetEditOfficerTable(), SizeOf(GetEditOfficerTable()));
      Add(GetBattleSnapshotBlock(), SizeOf(GetBattleSnapshotBlock()));
      break;
    case 5:
      Add(GetEditScenarioHeader(), SizeOf(GetEditScenarioHeader()));
      Add(GetGameSingleton(GAME_SINGLETON_EDIT_SCENARIO), GetGameSingletonSize(GAME_SINGLETON_EDIT_SCENARIO));
      Add(GetEditOfficerTable(), SizeOf(GetEditOfficerTable()));
      break;
    // Types 10 and 11 skip the shared tables above, so this is their only region.
    default:  // the edit-officer and edit-army types and the legacy conversions
      Add(GetEditDataBlock(), SizeOf(GetEditDataBlock()));
      break;
  }

  // ------------------------------------------------------ taking and restoring
  if (bytes_ == 0) return true;
  copy_ = static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(bytes_, 16));
  if (copy_ == nullptr) {
    // Without these resets the getters would report regions and bytes although nothing is held.
    count_ = 0;
    bytes_ = 0;
    return false;
  }
  // Packed in list order without padding: regions of 8, 100 and 40 bytes would start at offsets 0,
  // 8 and 108. Restore depends on the same order and sizes.
  uint8_t* cursor = copy_;
  for (int32_t i = 0; i < count_; ++i) {
    std::memcpy(cursor, regions_[i].data, regions_[i].bytes);
    cursor += regions_[i].bytes;
  }
  return true;
}

// Leaves the copy in place, so it can be called more than once after one Take.
void SaveStateSnapshot::Restore() const {
  if (copy_ == nullptr) return;
  const uint8_t* cursor = copy_;
  for (int32_t i = 0; i < count_; ++i) {
    std::memcpy(regions_[i].data, cursor, regions_[i].bytes);
    cursor += regions_[i].bytes;
  }
}

void SaveStateSnapshot::Release() {
  GetProgramHeap().heap.Free(copy_);
  copy_ = nullptr;
  count_ = 0;
  bytes_ = 0;
}
