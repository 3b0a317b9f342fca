#include "game/battle/sim/simulation_setup.h"

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/ai_parameters.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"

namespace {

// Game-mode flag (first word): the battle is continued from a save.
constexpr uint32_t kModeContinuedBattle = 0x20000u;
// A group's flag bits that keep its AI record as it is.
constexpr uint8_t kGroupKeepsAiRecord = 0x1u | 0x4u;
// A base's flag bit that hands its route node to the base AI record.
constexpr uint32_t kBasePrepared = 0x2u;
// The stage objects that spawn spots stand on (gates, doors, ladders).
constexpr int32_t kSpawnStageObjectType = 12;

// The ground node of the grid cell under (x, z); 128 off the grid.
uint8_t GroundNodeUnder(const BattleDataBlock& data, float x, float z) {
  if (!(x >= 0.0f && x < kBattleRecordWorldExtent && z >= 0.0f && z < kBattleRecordWorldExtent)) {
    return static_cast<uint8_t>(kBattleNoRouteNode);
  }
  const int32_t column = static_cast<int32_t>(x / 1000.0f);
  const int32_t row = static_cast<int32_t>(z / 1000.0f);
  return data.grid[row * kBattleGridSide + column].routeNodes[1];
}

}  // namespace

bool SetupSimulation(BattleSimBlock* block) {
  if (block == nullptr) return false;
  if (TestGameModeFlags(kModeContinuedBattle, 0)) return BuildSimulationFromBattle(block);
  if (!LoadAiParameters(block)) return false;
  RegisterStageObjects(block);
  return true;
}

int32_t RegisterStageObjects(BattleSimBlock* block) {
  if (block == nullptr) return 0;
  const BattleDataBlock* data = GetBattleDataBlock();
  const auto objectInSlot = GetBattleSimServices().stageObjectInSlot;
  int32_t filled = 0;
  for (int32_t slot = 0; slot < kSimSpawnSpots && filled < kSimSpawnSpots; ++slot) {
    StageObjectSummary object;
    if (!objectInSlot(slot, &object) || object.type != kSpawnStageObjectType) continue;
    SpawnSpot& spot = block->spawnSpots[filled++];
    spot.stageObject = slot;
    spot.position = hxgl::S_VECTOR4{object.position[0], object.position[1], object.position[2], 1.0f};
    spot.area = data != nullptr ? GroundNodeUnder(*data, object.position[0], object.position[2])
                                : static_cast<uint8_t>(kBattleNoRouteNode);
    spot.workFloat = object.size;
    spot.workWord = static_cast<int32_t>(block->tick);
  }
  return filled;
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
