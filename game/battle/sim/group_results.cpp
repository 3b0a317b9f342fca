#include "game/battle/sim/group_results.h"

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/sim_constants.h"
#include "game/battle/sim/sort_group_unit_work.h"

void UpdateGroupResults() {
  if (!TestGameModeFlags(kSimSuspendFlagsA, kSimSuspendFlagsB)) {
    SortGroupUnitWork* work = GetSortGroupUnitWork();
    for (int32_t group = 0; group < kBattleGroups; ++group) {
      PublishGroupForSort(work, group);
      // The group's contact and its movement join here, in this order.
    }
  }
  // The armies' position upkeep joins here, also while suspended.
}
