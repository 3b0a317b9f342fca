#include "game/battle/sim/battle_point_queries.h"

#include <algorithm>

#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/army_placement.h"
#include "game/battle/sim/battle_sim_block.h"

void GetPointRouteNodes(const float point[4], int32_t* second, int32_t* first) {
  int32_t a = kBattleNoRouteNode;
  int32_t b = kBattleNoRouteNode;
  if (const BattleGridCell* cell = GetGridCellAt(point)) {
    a = cell->routeNodes[1];
    if (IsPointInCellHalf(point, *cell)) b = cell->routeNodes[0];
  }
  if (second != nullptr) *second = a;
  if (first != nullptr) *first = b;
}

bool TestPointPlacement(const float point[4], int32_t* node, float adjusted[4]) {
  const BattleGridCell* cell = GetGridCellAt(point);
  if (cell == nullptr || cell->kind == 6) return false;
  int32_t second = kBattleNoRouteNode;
  int32_t first = kBattleNoRouteNode;
  GetPointRouteNodes(point, &second, &first);
  const int32_t at = first < kBattleNoRouteNode ? first : second;
  if (at < 0 || at >= kBattleNoRouteNode) return false;
  if (node != nullptr) *node = at;
  if (adjusted != nullptr) {
    adjusted[0] = point[0];
    adjusted[1] = 0.0f;
    adjusted[2] = point[2];
    adjusted[3] = 1.0f;
  }
  return true;
}

void QueueUnitIndices(BattleUnitIndexQueues* queues, int32_t count) {
  if (queues == nullptr) return;
  if (count <= 0 || count > kBattleUnits) count = kBattleUnits;
  BattleUnitIndexQueues::Ring& ring = queues->rings[kUnitQueueRing];
  for (int32_t i = 0; i < count; ++i) ring.entries[i] = static_cast<uint8_t>(i);
  ring.head = 0;
  ring.count = count;
  ring.capacity = count;
}

void SetArmyTargetPosition(const float position[4], int32_t army, float angle) {
  BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || position == nullptr) return;
  if (record->side != 0 && record->side != 1) return;
  if ((record->flags & 0x5u) != 0) return;
  // A point outside the battle (or not a number) moves nothing.
  if (!(position[0] >= 0.0f && position[0] < kBattleRecordWorldExtent) ||
      !(position[2] >= 0.0f && position[2] < kBattleRecordWorldExtent) || !(position[1] >= 0.0f)) {
    return;
  }
  const float point[4] = {position[0], position[1], position[2], 1.0f};
  for (int32_t i = 0; i < 4; ++i) record->position[i] = point[i];
  record->angle = angle;
  const int32_t node = RouteNodeAtPoint(point);
  if (ArmyAiRecord* ai = GetArmyAiRecord(army)) {
    ai->position = {point[0], point[1], point[2], point[3]};
    ai->heading = angle;
    ai->node = static_cast<uint8_t>(node);
  }
  const bool movingGround = IsMovingGroundNode(node);
  for (int32_t i = 0; i < std::clamp(record->groupCount, 0, kArmyGroupListCapacity); ++i) {
    const int32_t group = record->groupList[i];
    const BattleGroupRecord* target = GetGroupRecord(group);
    if (target == nullptr || (target->flags & kGroupUnmovable) != 0) continue;
    float at[4] = {point[0], point[1], point[2], 1.0f};
    if (!movingGround) {
      float offset[4];
      GetArmyFormationOffset(record->formation, i, angle, offset);
      for (int32_t k = 0; k < 3; ++k) at[k] += offset[k];
    }
    int32_t chosen = ChooseRouteNodeAt(at, node);
    if (chosen >= kBattleNoRouteNode) {
      for (int32_t k = 0; k < 3; ++k) at[k] = point[k];
      chosen = node;
    }
    SetGroupTarget(at, group, chosen, angle);
  }
}
