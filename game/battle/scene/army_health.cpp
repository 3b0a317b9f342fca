#include "game/battle/scene/army_health.h"

#include <algorithm>

#include "game/battle/ai/group_ai.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"

namespace {

constexpr uint32_t kArmyOffField = kArmyFlagOut | kArmyFlagSpecialState | kArmyFlagWithdrawn;
// Second flag word: an army under a forced order.
constexpr uint32_t kArmyForced = 0x1000;
constexpr uint32_t kLeaderSlot = 0x1;

// Whether the group stands on a route node of a base that `side` owns.
bool OnOwnBase(const BattleGroupRecord& group, int32_t side) {
  const BattleRouteNodeRecord* node = GetRouteNodeRecord(group.node);
  if (node == nullptr || node->base >= kBattleBases) return false;
  const BattleBaseRecord* base = GetBaseRecord(node->base);
  return base != nullptr && base->owner == side;
}

}  // namespace

int32_t ArmyHealthBound(uint32_t capPercent) {
  // The percentage taken as thousandths, in whole numbers.
  const int64_t d = int64_t{capPercent} * 1000 / 100;
  if (d == 999 || d == 1000) return 1;
  return static_cast<int32_t>(std::max<int64_t>(1000 - d, INT32_MIN));
}

bool RegenerateArmyHealth(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || (record->flags & kArmyOffField) != 0 || (record->flagsB & kArmyForced) != 0) return false;
  const int32_t groupIndex = GetArmyCurrentGroup(*record);
  BattleGroupRecord* group = GetGroupRecord(groupIndex);
  const GroupAiRecord* ai = GetGroupAiRecord(groupIndex);
  if (group == nullptr || ai == nullptr) return false;
  if ((ai->flags & kGroupAiActive) == 0 || (ai->flags & kGroupAiEngaged) != 0) return false;
  // Only a leader who is not a battle unit keeps its health here; a bound
  // leader's strength is its unit's.
  if ((group->occupiedMask & kLeaderSlot) == 0 || (group->boundMask & kLeaderSlot) != 0) return false;
  const int32_t health = group->leaderFactor;
  if (health >= kArmyHealthOnBaseOnly && !OnOwnBase(*group, record->side)) return false;
  if (ArmyHealthBound(record->capPercent) < health) return false;
  group->leaderFactor = std::min(health + kArmyHealthStep, kGroupMostLeaderFactor);
  return true;
}
