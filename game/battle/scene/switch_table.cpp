#include "game/battle/scene/switch_table.h"

#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/battle_reduced_step.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/route_table_build.h"

namespace {

// The entries' second byte that puts a switch under the begin step's sync.
constexpr uint8_t kSwitchSyncedAtBegin = 1;
// Object ids from here on name no stage object.
constexpr uint8_t kNoSwitchObject = 200;
// Game-mode flag (A) under which the begin step's sync only marks the
// switches pending.
constexpr uint32_t kModeSwitchesDeferred = 0x8000u;

void ApplySwitch(const StageObjectTableEntry& entry, BattleDataBlock* block) {
  if (entry.object < kNoSwitchObject) {
    if (auto refresh = GetBattleSceneServices().refreshSwitchObject) refresh(entry.object);
  }
  ApplyStageObjectSwitch(entry, block, GetRouteTableState());
}

}  // namespace

StageObjectTable* GetSwitchTable() { return &GetBattleTables().stageObjects; }

void ApplyPendingSwitches(StageObjectTable* table, BattleDataBlock* block) {
  if (table == nullptr || block == nullptr || TestGameModeFlags(kModeResume, 0) || TestAppBusyState()) return;
  for (int32_t k = 0; k < kSwitchPendingWords; ++k) {
    uint64_t& word = table->pending[k];
    while (word != 0) {
      const int32_t j = __builtin_ctzll(word);
      word &= word - 1;
      const int32_t index = 8 * k + j;
      // Only bits 0..7 are ever set; a stray higher bit names an entry of
      // the later groups, read as one run of 600.
      if (index < kStageObjectGroups * kStageObjectEntries) {
        ApplySwitch(table->entries[index / kStageObjectEntries][index % kStageObjectEntries], block);
      }
    }
  }
}

void SyncSwitchStates(StageObjectTable* table, BattleDataBlock* block) {
  if (table == nullptr || block == nullptr) return;
  const bool deferred = TestGameModeFlags(kModeSwitchesDeferred, 0);
  for (int32_t n = 0; n < kStageObjectEntries; ++n) {
    const StageObjectTableEntry& entry = table->entries[0][n];
    if (entry.byte1 != kSwitchSyncedAtBegin) continue;
    if (deferred) {
      MarkStageObjectPending(table, n);
    } else {
      ApplySwitch(entry, block);
    }
  }
}

bool ApplyEventSwitch(int32_t group, StageObjectTable* table, int32_t entry) {
  if (table == nullptr || group < 0 || group >= kStageObjectGroups || entry < 0 || entry >= kStageObjectEntries) {
    return false;
  }
  if (TestGameModeFlags(kModeSwitchesDeferred, 0)) {
    if (group != 0) return false;
    MarkStageObjectPending(table, entry);
    return true;
  }
  // A realm event's stage fills this table too but has no battle data:
  // its stage objects are refreshed all the same, while the event bit and
  // the links wait for a battle's block.
  ApplySwitch(table->entries[group][entry], GetBattleDataBlock());
  return true;
}
