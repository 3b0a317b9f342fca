#include "game/battle/behaviour/grid_point_queries.h"

#include <algorithm>
#include <cmath>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"

namespace {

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
  const uint8_t in = TestGridCellAt(point, cell);
  const bool inPart = cell.routeNodes[0] != cell.routeNodes[1] && in == cell.routeNodes[0];
  return CellAreas{cell.routeNodes[1], inPart ? cell.routeNodes[0] : kBattleNoRouteNode};
}

bool IsCellAreaAt(const hxgl::S_VECTOR4& point, int32_t area) {
  const CellAreas areas = GetCellAreasAt(point);
  return areas.main == area || areas.part == area;
}
