#include "game/battle/mode/battle_grid_queries.h"

namespace {

constexpr int32_t kCellSize = 1000;

// The coordinate truncated toward zero; values an int32 cannot hold (and
// NaN) read 0, which lands in cell index 0 like any out-of-world value.
int32_t TruncateCoordinate(float v) {
  if (!(v > -2147483520.0f && v < 2147483520.0f)) return 0;
  return static_cast<int32_t>(v);
}

int32_t AxisIndex(float v) {
  const uint32_t index = static_cast<uint32_t>(TruncateCoordinate(v)) / kCellSize;
  return index < static_cast<uint32_t>(kBattleGridSide) ? static_cast<int32_t>(index) : 0;
}

}  // namespace

int32_t GridCellNumberAt(const hxgl::S_VECTOR4& position) {
  return AxisIndex(position.z) * kBattleGridSide + AxisIndex(position.x);
}

void WorldToGridCellPair(int32_t out[2], const float* position) {
  out[0] = AxisIndex(position[0]);
  out[1] = AxisIndex(position[2]);
}

uint8_t TestGridCellAt(const hxgl::S_VECTOR4& position, const BattleGridCell& cell) {
  const int32_t xm = TruncateCoordinate(position.x) % kCellSize;
  const int32_t zm = TruncateCoordinate(position.z) % kCellSize;
  bool first = true;
  switch (cell.kind) {
    case 1: first = xm + zm < kCellSize; break;
    case 2: first = xm - zm < 0; break;
    case 3: first = xm + zm >= kCellSize; break;
    case 4: first = xm - zm >= 0; break;
    default: break;
  }
  return first ? cell.routeNodes[1] : cell.routeNodes[0];
}

uint8_t GridCellBaseOf(const BattleGridCell& cell, int32_t node, int32_t side) {
  if (node < 1 || node >= kBattleRouteNodes || side < 0 || side >= kBattleDataSides) return kBattleNoBase;
  // The last four bytes: the first route node's (byte 0) bases for sides
  // 0 and 1, then the second's (byte 1). The second node is asked first.
  if (cell.routeNodes[1] == node) return cell.spread[2 + side];
  if (cell.routeNodes[0] == node) return cell.spread[side];
  return kBattleNoBase;
}

int32_t GetGridCellInfluence(const hxgl::S_VECTOR4& position) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return kBattleNoRouteNode;
  return TestGridCellAt(position, block->grid[GridCellNumberAt(position)]);
}
