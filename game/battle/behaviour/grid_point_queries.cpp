#include "game/battle/behaviour/grid_point_queries.h"

#include <algorithm>
#include <cmath>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"

namespace {

constexpr float kCoarseCellSize = 250.0f;
constexpr uint8_t kSharedCellShape = 5;

int32_t CoarseAxis(float value) {
  if (!(value >= 0.0f)) return 0;
  // Held in float first: a coordinate far outside the world would not fit
  // the integer it is truncated to.
  const float cell = std::min(value / kCoarseCellSize, static_cast<float>(kSimOccupancySide - 1));
  return static_cast<int32_t>(cell);
}

const BattleGridCell* GridCellOfCoarse(int32_t x, int32_t z) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || x < 0 || z < 0 || x >= kSimOccupancySide || z >= kSimOccupancySide) return nullptr;
  // Four coarse cells to a grid cell on each axis.
  return &block->grid[(z / 4) * kBattleGridSide + x / 4];
}

float ClampBehaviourCoordinate(float value) {
  // A NaN coordinate becomes 0 rather than travelling on.
  if (!(value >= 0.0f)) return 0.0f;
  return std::min(value, kBehaviourPointMost);
}

}  // namespace

hxgl::S_VECTOR4 PointAtAngle(const hxgl::S_VECTOR4& from, float angle, float distance) {
  hxgl::S_VECTOR4 p{from.x + distance * std::sin(angle), from.y, from.z + distance * std::cos(angle), 1.0f};
  p.x = ClampBehaviourCoordinate(p.x);
  p.y = ClampBehaviourCoordinate(p.y);
  p.z = ClampBehaviourCoordinate(p.z);
  return p;
}

CellAreas GetCellAreasAt(const hxgl::S_VECTOR4& point) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return CellAreas{kBattleNoRouteNode, kBattleNoRouteNode};
  const BattleGridCell& cell = block->grid[GridCellNumberAt(point)];
  // A cell shared by its two areas counts whole for the part area too.
  const bool inPart = cell.routeNodes[0] != cell.routeNodes[1] &&
                      (cell.kind == kSharedCellShape || TestGridCellAt(point, cell) == cell.routeNodes[0]);
  return CellAreas{cell.routeNodes[1], inPart ? cell.routeNodes[0] : kBattleNoRouteNode};
}

bool IsCellAreaAt(const hxgl::S_VECTOR4& point, int32_t area) {
  const CellAreas areas = GetCellAreasAt(point);
  return areas.main == area || areas.part == area;
}

CoarseCell CoarseCellAt(const hxgl::S_VECTOR4& point) { return CoarseCell{CoarseAxis(point.x), CoarseAxis(point.z)}; }

bool IsCoarseCellOccupied(int32_t x, int32_t z) {
  const BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr || x < 0 || z < 0 || x >= kSimOccupancySide || z >= kSimOccupancySide) return false;
  return ((block->workArea[z * (kSimOccupancySide / 8) + x / 8] >> (x % 8)) & 1u) != 0;
}

bool IsCoarseCellBlocked(int32_t x, int32_t z) {
  const BattleGridCell* cell = GridCellOfCoarse(x, z);
  if (cell != nullptr && cell->kind == kSharedCellShape) return false;
  return GetBattleSimServices().isStageCellBlocked(x, z);
}

bool IsCoarseCellUnavailable(const hxgl::S_VECTOR4& point, int32_t area) {
  const CoarseCell coarse = CoarseCellAt(point);
  const BattleGridCell* cell = GridCellOfCoarse(coarse.x, coarse.z);
  if (cell != nullptr && cell->kind == kSharedCellShape) {
    if (cell->routeNodes[0] != area && cell->routeNodes[1] != area) return true;
  } else if (IsCoarseCellBlocked(coarse.x, coarse.z)) {
    return true;
  }
  return IsCoarseCellOccupied(coarse.x, coarse.z);
}
