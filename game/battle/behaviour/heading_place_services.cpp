#include "game/battle/behaviour/heading_place_services.h"

#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/record_sync.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/unit_runtime_record.h"

namespace {

constexpr uint8_t kPlaceSharedCellShape = 5;

}  // namespace

bool IsPointCellBlocked(const hxgl::S_VECTOR4& point) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block != nullptr) {
    const BattleGridCell& cell = block->grid[GridCellNumberAt(point)];
    // TestGridCellAt names the first area byte when the point lies there.
    if (cell.kind == kPlaceSharedCellShape && TestGridCellAt(point, cell) == cell.routeNodes[0]) return false;
  }
  const CoarseCell coarse = CoarseCellAt(point);
  return IsCoarseCellBlocked(coarse.x, coarse.z);
}

int32_t FindRouteNodeAt(const hxgl::S_VECTOR4& point) { return GetGridCellInfluence(point); }

bool IsSameCoarseCell(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  const CoarseCell ca = CoarseCellAt(a);
  const CoarseCell cb = CoarseCellAt(b);
  return ca.x == cb.x && ca.z == cb.z;
}

void ReleaseRuntimeTargets(UnitRuntimeRecord* unit) {
  if (unit == nullptr) return;
  UnitRuntimeRecord* target = unit->target;
  if (target != nullptr && (target->flags & kUnitRuntimeActive) != 0 &&
      (target->flags2 & kUnitRuntimeKeepsAttackers) != 0) {
    RemoveFromAttackerList(&target->list, unit->unit);
    constexpr uint32_t kBound = kUnitRuntimeActive | kUnitRuntimeActorBound;
    if ((target->flags & kBound) == kBound && unit->role == 0) {
      const BattleSimServices& services = GetBattleSimServices();
      // The first player whose unit the target is.
      const int32_t player = services.playerUnit(0) == target->unit ? 0 : 1;
      if (services.playerUnit(player) == target->unit) services.addPlayerAttackers(player, -1);
    }
  }
  unit->flags &= ~kUnitRuntimeHasTarget;
  unit->target = nullptr;
  unit->coolDown = 0;
}
