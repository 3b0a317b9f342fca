#include "game/battle/mode/battle_grid_queries.h"

#include "game/battle/mode/battle_geometry.h"
#include "game/battle/mode/game_mode_services.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

constexpr int32_t kCellSize = 1000;
// Game-mode flag (first word) under which surface-split cells probe the
// stage's collision surfaces; without it they are whole.
constexpr uint32_t kSurfaceSplitMode = 0x10000u;
constexpr uint8_t kSurfaceSplitKind = 5;
constexpr int32_t kNoHitGroup = -1;
// The coarse cells of the occupancy bitmap are 250 units across.
constexpr uint32_t kCoarseCellSize = 250;

int32_t GridIndex(uint32_t index) {
  return index < static_cast<uint32_t>(kBattleGridSide) ? static_cast<int32_t>(index) : 0;
}

// A coordinate an int32 cannot hold (and NaN) truncates to a far index,
// which folds to 0 like any out-of-world value.
int32_t AxisIndex(float v) { return GridIndex(static_cast<uint32_t>(TruncateBattleCoordinate(v)) / kCellSize); }

// Cell (x index i, z index j), each index of 128 or more (or negative)
// reading 0.
const BattleGridCell& CellOf(const BattleDataBlock& block, int32_t i, int32_t j) {
  return block.grid[GridIndex(static_cast<uint32_t>(j)) * kBattleGridSide + GridIndex(static_cast<uint32_t>(i))];
}

hxgl::S_VECTOR4 FromAbove(const hxgl::S_VECTOR4& position) {
  return hxgl::S_VECTOR4{position.x, kGridProbeHeight, position.z, 1.0f};
}

}  // namespace

int32_t GridCellNumberAt(const hxgl::S_VECTOR4& position) {
  return AxisIndex(position.z) * kBattleGridSide + AxisIndex(position.x);
}

void WorldToGridCellPair(int32_t out[2], const float* position) {
  WorldXZToGridCell(position[0], position[2], &out[0], &out[1]);
}

void WorldToGridCell(const hxgl::S_VECTOR4& position, int32_t* outX, int32_t* outZ) {
  WorldXZToGridCell(position.x, position.z, outX, outZ);
}

bool HasCollisionSurfaceAt(const hxgl::S_VECTOR4& position) {
  if (!TestGameModeFlags(kSurfaceSplitMode, 0)) return false;
  return GetGameModeServices().collisionHitGroupAt(&position) != kNoHitGroup;
}

uint8_t TestGridCellAt(const hxgl::S_VECTOR4& position, const BattleGridCell& cell) {
  const int32_t xm = TruncateBattleCoordinate(position.x) % kCellSize;
  const int32_t zm = TruncateBattleCoordinate(position.z) % kCellSize;
  bool first = true;
  switch (cell.kind) {
    case 1: first = xm + zm < kCellSize; break;
    case 2: first = xm - zm < 0; break;
    case 3: first = xm + zm >= kCellSize; break;
    case 4: first = xm - zm >= 0; break;
    // A walkable surface under the position (a bridge, a deck) belongs to
    // byte 0's node; the ground beneath it to the cell's own.
    case kSurfaceSplitKind: first = !HasCollisionSurfaceAt(position); break;
    default: break;
  }
  return first ? cell.routeNodes[1] : cell.routeNodes[0];
}

uint8_t TestGridCellAtPoint(const hxgl::S_VECTOR4& point) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return kBattleNoRouteNode;
  return TestGridCellAt(FromAbove(point), block->grid[GridCellNumberAt(point)]);
}

uint8_t TestGridCellAtOptional(const hxgl::S_VECTOR4& position, const BattleGridCell& cell, bool test) {
  return test ? TestGridCellAt(FromAbove(position), cell) : cell.routeNodes[1];
}

void GetGridCellKinds(int32_t i, int32_t j, int32_t* outByte1, int32_t* outByte0) {
  const BattleDataBlock* block = GetBattleDataBlock();
  const BattleGridCell* cell = block != nullptr ? &CellOf(*block, i, j) : nullptr;
  if (outByte1 != nullptr) *outByte1 = cell != nullptr ? cell->routeNodes[1] : 0;
  if (outByte0 != nullptr) *outByte0 = cell != nullptr ? cell->routeNodes[0] : 0;
}

bool TestGridCellKindCoarse(int32_t c, int32_t r, int32_t node) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return false;
  // Unsigned as the coarse coordinates are: a negative one wraps to a
  // large index, which reads 0 like any index past the grid.
  const auto toGrid = [](int32_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) * kCoarseCellSize / static_cast<uint32_t>(kCellSize));
  };
  const BattleGridCell& cell = CellOf(*block, toGrid(c), toGrid(r));
  return cell.routeNodes[1] == node || cell.routeNodes[0] == node;
}

bool GetGridCellSplitInfo(const hxgl::S_VECTOR4& position, bool* outKind5, bool* outSecond) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || !IsInBattleWorldBounds(position)) return false;
  const BattleGridCell& cell = block->grid[GridCellNumberAt(position)];
  if (outKind5 != nullptr) *outKind5 = cell.kind == kSurfaceSplitKind;
  if (outSecond != nullptr) *outSecond = TestGridCellAt(position, cell) == cell.routeNodes[1];
  return true;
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
