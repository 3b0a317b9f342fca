#include "game/battle/sim/battle_point_queries.h"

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
  constexpr float kLast = kBattleRecordWorldExtent - 1.0f;
  auto clamp = [](float value, float low, float high) { return value < low ? low : (value > high ? high : value); };
  // A coordinate that is not a number goes to the low bound.
  record->position[0] = position[0] == position[0] ? clamp(position[0], 0.0f, kLast) : 0.0f;
  record->position[1] = position[1] == position[1] && position[1] > 0.0f ? position[1] : 0.0f;
  record->position[2] = position[2] == position[2] ? clamp(position[2], 0.0f, kLast) : 0.0f;
  record->position[3] = 1.0f;
  record->angle = angle;
}
