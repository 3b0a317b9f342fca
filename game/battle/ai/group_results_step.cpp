/*
 * Handles the groups strictly one after another: each group's contact result feeds straight into
 * its own movement before the next group begins, so later groups are resolved after earlier ones
 * have moved.
 */
#include "game/battle/ai/group_results_step.h"

#include <cstdint>

#include "engine/core/frame_timer.h"
#include "game/battle/ai/group_results_contact.h"
#include "game/battle/ai/group_results_movement.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/group_results.h"
#include "game/battle/sim/sim_constants.h"
#include "game/battle/sim/sort_group_unit_work.h"

void UpdateGroupResults(int32_t ticksPerFrame) {
  if (!TestGameModeFlags(kSimSuspendFlagsA, kSimSuspendFlagsB)) {
    SortGroupUnitWork* work = GetSortGroupUnitWork();
    for (int32_t group = 0; group < kBattleGroups; ++group) {
      // Comes before contact and movement, so the sort entry is taken ahead of whatever those two
      // calls change for this group.
      PublishGroupForSort(work, group);
      const uint8_t contact = ResolveGroupContact(group, ticksPerFrame);
      ApplyGroupMovement(group, contact, ticksPerFrame);
    }
  }
  SyncArmyPositions();
}

void UpdateGroupResults() { UpdateGroupResults(GetCurrentTicksPerFrame()); }
