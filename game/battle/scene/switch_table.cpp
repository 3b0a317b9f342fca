#include "game/battle/scene/switch_table.h"

#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/route_table_build.h"

namespace {

void ApplySwitch(const StageObjectEntry& entry, BattleDataBlock* block) {
  // The stage object of an entry below 200 is refreshed here; the stage
  // set's objects are not built.
  ApplyStageObjectSwitch(entry, block, GetRouteTableState());
}

}  // namespace

StageObjectTable* GetSwitchTable() { return &GetBattleTables().stageObjects; }

void ApplyPendingSwitches(StageObjectTable* table, BattleDataBlock* block) {
  if (table == nullptr || block == nullptr || TestGameModeFlags(kModeResume, 0)) return;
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
