#include "game/battle/sim/simulation_setup.h"

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/ai_parameters.h"
#include "game/battle/sim/battle_sim_block.h"

namespace {

// Game-mode flag (first word): the battle is continued from a save.
constexpr uint32_t kModeContinuedBattle = 0x20000u;
// A group's flag bits that keep its AI record as it is.
constexpr uint8_t kGroupKeepsAiRecord = 0x1u | 0x4u;
// A base's flag bit that hands its route node to the base AI record.
constexpr uint32_t kBasePrepared = 0x2u;

}  // namespace

bool SetupSimulation(BattleSimBlock* block) {
  if (block == nullptr) return false;
  if (TestGameModeFlags(kModeContinuedBattle, 0)) return BuildSimulationFromBattle(block);
  return LoadAiParameters(block);
}

bool BuildSimulationFromBattle(BattleSimBlock* block) {
  if (block == nullptr || !LoadAiParameters(block)) return false;
  for (int32_t i = 0; i < kSimArmies; ++i) ResetArmyAiRecord(&block->armies[i], i);
  const BattleDataBlock* data = GetBattleDataBlock();
  if (data != nullptr) {
    for (int32_t i = 0; i < kSimGroups; ++i) {
      const BattleGroupRecord& group = data->groups[i];
      if (group.army < 0 || group.army >= kSimArmies || (group.flags & kGroupKeepsAiRecord) != 0) continue;
      GroupAiRecord& record = block->groups[i];
      record.workByte = group.flags;
      record.position = hxgl::S_VECTOR4{group.position[0], group.position[1], group.position[2], group.position[3]};
      record.army = &block->armies[group.army];
    }
  }
  for (SimUnitTableEntry& entry : block->unitTable) entry.time = block->tick;
  if (data != nullptr) {
    for (int32_t i = 0; i < kSimBases; ++i) {
      const BattleBaseRecord& base = data->bases[i];
      if ((base.baseFlags & kBasePrepared) != 0) block->bases[i].node = base.routeNode;
    }
  }
  return true;
}
