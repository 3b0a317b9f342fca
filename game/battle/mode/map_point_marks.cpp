/*
 * Turns a world point into a four-byte relocation request in the battle map record. All checks run
 * before a slot is written, so a refused point leaves the record unchanged.
 */
#include "game/battle/mode/map_point_marks.h"

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/battle_world_bounds.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

constexpr uint8_t kSharedPassageCell = 5;
constexpr uint8_t kOpenGroundCell = 0;
constexpr int32_t kFirstRouteNode = 1;

// The first slot no request holds; null when all ten do.
uint8_t* FreeRelocationSlot(BattleMapRecord& map) {
  for (auto& slot : map.relocations) {
    if (slot[0] == kRelocateNone) return slot;
  }
  return nullptr;
}

}  // namespace

bool MarkMapPoint(const hxgl::S_VECTOR4& point, bool area) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || TestGameModeFlags(kRelocationHoldFlags, 0) || !IsInBattleWorldBounds(point)) return false;
  int32_t x = 0;
  int32_t z = 0;
  WorldToGridCell(point, &x, &z);
  if (x < 0 || x >= kBattleGridSide || z < 0 || z >= kBattleGridSide) return false;
  // Cells are stored row by row along z: x 3, z 2 is entry 2 * kBattleGridSide + 3.
  const BattleGridCell& cell = block->grid[z * kBattleGridSide + x];
  uint8_t request[4] = {kRelocateNone, kBattleNoRouteNode, kBattleNoRouteNode, kBattleNoRouteNode};
  if (area) {
    if (cell.kind == kSharedPassageCell && cell.routeNodes[0] == cell.routeNodes[1]) return false;
    const uint8_t node = TestGridCellAtPoint(point);
    // Node 0 and the no-node value both mean there is no area to mark.
    if (node < kFirstRouteNode || node >= kBattleNoRouteNode) return false;
    request[0] = kRelocateRouteNode;
    request[1] = node;
  } else {
    if (cell.kind != kOpenGroundCell) return false;
    // The request keeps the cell as (z, x) in its last two bytes.
    request[0] = kRelocateCell;
    // For x 3, z 2 the request reads kRelocateCell, kBattleNoRouteNode, 2, 3.
    request[2] = static_cast<uint8_t>(z);
    request[3] = static_cast<uint8_t>(x);
  }
  uint8_t* slot = FreeRelocationSlot(block->map);
  if (slot == nullptr) return false;
  // A first byte other than kRelocateNone claims the slot. Held slots are not compared, so marking
  // one point twice takes two.
  for (int32_t i = 0; i < 4; ++i) slot[i] = request[i];
  return true;
}
