/*
 * Turns the loaded battle grid into the lists and tables that route finding reads.
 * BuildRouteCellLists cuts cell and zone lists out of the block's fixed pools, applies the pending
 * switches and, unless a game-mode flag keeps the tables, goes through ResetRouteTables and
 * ScheduleRouteRecompute to the first table build. LinkAreasToRouteNodes then marks areas and
 * bases on the nodes, puts each valid base's own node first and builds the tables again. The
 * blocked-cell bitmap is separate from this chain: it reads the grid kinds and the simulation's
 * tests and lands in the simulation block.
 */
#include "game/battle/scene/route_preparation.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/battle_reduced_step.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/battle_start.h"
#include "game/battle/scene/battle_step_ops.h"
#include "game/battle/scene/battle_task_schedule.h"
#include "game/battle/scene/switch_table.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/data/state/battle_setup.h"

namespace {

constexpr int32_t kKindOwnPath = 12;
constexpr float kCellSize = 1000.0f;

bool IsKindTwelveBattle() { return GetBattleSetupKind() == kKindOwnPath; }

// The block and the route state are fetched on each run, so the task holds no pointer between
// runs.
void RunRouteTask(uint32_t) { SpreadBaseControl(GetBattleDataBlock(), GetRouteTableState()); }

// Special nodes (state 5) count as walkable, so they get cell lists and a place in their zone.
bool IsWalkable(const BattleRouteNodeRecord& node) { return node.state < kRouteNodeUnwalkable; }

// Frees nothing: the cells lie in the block's pool, which is also why cellsOwned is 0.
void ClearCellList(BattleRouteNodeRecord* node) {
  node->cells = nullptr;
  node->cellCapacity = 0;
  node->cellCount = 0;
  node->cellsOwned = 0;
}

// A node left without a list, because it is unwalkable or did not fit the pool, silently takes no
// cells here.
void AddCell(BattleRouteNodeRecord* node, uint16_t cell) {
  if (node->cells == nullptr || node->cellCount >= node->cellCapacity) return;
  node->cells[node->cellCount++] = cell;
}

}  // namespace

// Works in two passes over the grid: the first counts each node's cells so that its list can be
// cut to the exact size, the second fills the lists. Both passes must skip the same cells and node
// numbers, or a list would end up short or cut off. A cell naming two nodes goes into both lists.
void BuildRouteCellLists(BattleDataBlock* block) {
  int32_t counts[kBattleRouteNodes] = {};
  for (const BattleGridCell& cell : block->grid) {
    if (cell.kind == kCellKindOutside) continue;
    for (uint8_t node : cell.routeNodes) {
      if (node < kBattleRouteNodes) ++counts[node];
    }
  }
  // The lists are cut from the pool front to back. A map whose lists need
  // more than the pool holds gets empty lists for the nodes that do not
  // fit, rather than lists running past the pool.
  int32_t used = 0;
  bool special = false;
  for (int32_t n = 0; n < kBattleRouteNodes; ++n) {
    BattleRouteNodeRecord& node = block->routeNodes[n];
    ClearCellList(&node);
    if (node.state == kRouteNodeSpecial) special = true;
    if (!IsWalkable(node) || counts[n] == 0) continue;
    // Goes on to the next node instead of stopping, because a later, smaller list may still fit.
    // With 10 entries left, a node needing 12 stays empty while a following one needing 8 is
    // served.
    if (counts[n] > kBattleCellPoolEntries - used) continue;
    node.cells = &block->cellPool[used];
    node.cellCapacity = counts[n];
    for (int32_t i = 0; i < counts[n]; ++i) node.cells[i] = 0;
    used += counts[n];
  }
  if (special) SetGameFlags(kModeSpecialRouteNodes, 0);
  for (int32_t z = 0; z < kBattleGridSide; ++z) {
    for (int32_t x = 0; x < kBattleGridSide; ++x) {
      const BattleGridCell& cell = block->grid[z * kBattleGridSide + x];
      if (cell.kind == kCellKindOutside) continue;
      for (uint8_t node : cell.routeNodes) {
        // The cell number is row-major: x 5, z 2 gives 2 x 128 + 5 = 261. The largest, 16383, fits
        // the 16-bit entry.
        if (node < kBattleRouteNodes) AddCell(&block->routeNodes[node], static_cast<uint16_t>(z * kBattleGridSide + x));
      }
    }
  }

  int32_t zoneUsed = 0;
  for (int32_t z = 0; z < kBattleRouteZones; ++z) {
    RouteZoneList& zone = block->routeZones[z];
    int32_t count = 0;
    for (const BattleRouteNodeRecord& node : block->routeNodes) {
      if (IsWalkable(node) && node.zone == z) ++count;
    }
    // A node belongs to one zone at most, so the pool of one byte per node
    // always has room.
    if (count == 0) {
      zone.active = 0;
      zone.list = nullptr;
      zone.count = zone.capacity = 0;
      zone.owned = 0;
      continue;
    }
    zone.active = 1;
    zone.list = &block->zonePool[zoneUsed];
    zone.capacity = zone.count = count;
    zone.owned = 0;
    int32_t filled = 0;
    for (int32_t n = 0; n < kBattleRouteNodes; ++n) {
      const BattleRouteNodeRecord& node = block->routeNodes[n];
      if (IsWalkable(node) && node.zone == z) zone.list[filled++] = static_cast<uint8_t>(n);
    }
    zoneUsed += count;
  }
  // Applied before the reset, so the table build that the reset starts sees the block as the
  // switches leave it.
  ApplyPendingSwitches(GetSwitchTable(), block);
  if (!TestGameModeFlags(kModeKeepRouteTables | kModeResume, 0)) ResetRouteTables(block, GetRouteTableState());
}

void ResetRouteTables(BattleDataBlock* block, RouteBuildState* state) {
  if (block == nullptr || state == nullptr) return;
  state->row = 0;
  state->column = 0;
  for (uint8_t& entry : state->rows) entry = 0;
  for (uint8_t& entry : state->columns) entry = 0;
  for (uint8_t& entry : state->markers) entry = 0;
  state->columnStart = kBattleRouteNodes;
  state->recomputed = 0;
  state->exhausted = 0;
  // Every row, then every column, back to "no route"; both counters end
  // past the last node.
  for (BattleRouteNodeRecord& node : block->routeNodes) {
    for (auto& row : node.rows) {
      for (int16_t& entry : row) entry = -1;
    }
  }
  state->row = kBattleRouteNodes;
  state->column = kBattleRouteNodes;
  // The backup is taken while every entry is still -1; the scheduling after it may already fill
  // the tables.
  BackupRouteNodeTables(block);
  ScheduleRouteRecompute(state);
}

void ScheduleRouteRecompute(RouteBuildState* state) {
  if (state == nullptr || IsKindTwelveBattle()) return;
  // The route task: the base control spread once a second from the first
  // frame; a finished recomputation lets its next run spread.
  AddBattleTask(GetBattleTaskSchedule(), 0, kBattleTaskPeriod, &RunRouteTask, 0);
  // A resumed battle gets the task but no rebuild, and its active mark stays as it was. The
  // rebuild works on the current battle block, so a caller of ResetRouteTables must pass that same
  // block to have its tables refilled.
  if (!TestGameModeFlags(kModeResume, 0)) {
    BuildRouteTablesNow(GetBattleDataBlock(), state);
    state->active = 1;
  }
  state->pendingStep = 0;
}

void LinkAreasToRouteNodes(BattleDataBlock* block) {
  for (int32_t a = 0; a < kBattleAreas; ++a) {
    // Area a belongs to the node of the same number. An area with code bit 0x80 leaves that node's
    // area byte alone.
    if ((block->areas[a].code & 0x80u) != 0) continue;
    block->routeNodes[a].area = static_cast<uint8_t>(a);
  }
  for (int32_t b = 0; b < kBattleBases; ++b) {
    const BattleBaseRecord& base = block->bases[b];
    const int32_t count = base.routeNodeCount < 0 ? 0 : std::min(base.routeNodeCount, kBaseRouteNodes);
    for (int32_t i = 0; i < count; ++i) {
      if (base.routeNodes[i] >= kBattleRouteNodes) continue;
      for (const auto& link : block->routeNodes[base.routeNodes[i]].links) {
        // The first number outside the node range ends a node's links, whereas such a number in
        // the base's own list above is only skipped.
        if (link[0] >= kBattleRouteNodes) break;
        // Where two bases link to the same node, the one with the higher index wins.
        block->routeNodes[link[0]].base = static_cast<uint8_t>(b);
      }
    }
  }
  LinkBasesToRouteNodes(block);
  if (!TestGameModeFlags(kModeResume, 0)) BuildRouteTablesNow(block, GetRouteTableState());
}

void RebuildBattleRoutes(BattleDataBlock* block, RouteBuildState* state) {
  if (block == nullptr || state == nullptr) return;
  RebuildRouteTables(block, state);
  // Has to follow the rebuild, since the hop tables are derived from the fresh route tables.
  BuildBaseHopTables(GetBaseRouteWork(), *block, state);
}

void LinkBasesToRouteNodes(BattleDataBlock* block) {
  if (block == nullptr || TestAppBusyState()) return;
  BuildStageObjectSlots(block);
  // The slots may have waited on the stage long enough for the
  // application to turn busy: the bases wait for the next preparation.
  if (TestAppBusyState()) return;
  for (BattleBaseRecord& base : block->bases) {
    if (!IsBaseValid(base)) continue;
    const hxgl::S_VECTOR4 position{base.position[0], base.position[1], base.position[2], 1.0f};
    const BattleGridCell& cell = block->grid[GridCellNumberAt(position)];
    const int32_t count = base.routeNodeCount < 0 ? 0 : std::min(base.routeNodeCount, kBaseRouteNodes);
    // The cell's first node, or its second when the first is not one of
    // the base's.
    for (uint8_t node : cell.routeNodes) {
      if (node >= kBattleRouteNodes) continue;
      int32_t at = -1;
      for (int32_t i = 0; i < count; ++i) {
        if (base.routeNodes[i] == node) {
          at = i;
          break;
        }
      }
      if (at < 0) continue;
      // A swap keeps the list's members and changes only their order: with nodes 7, 12, 30 and a
      // cell on node 30, the list becomes 30, 12, 7.
      if (at > 0) std::swap(base.routeNodes[0], base.routeNodes[at]);
      break;
    }
  }
}

void BuildStageObjectSlots(BattleDataBlock* block) {
  if (block == nullptr) return;
  const auto object = GetBattleSceneServices().stageSlotObject;
  for (int32_t n = 0; n < kBattleMapSlots; ++n) {
    BattleMapSlotRecord& slot = block->mapSlots[n];
    // Written even for a slot without an object; its other fields then keep their earlier values.
    slot.first = n;
    float at[3] = {};
    float size = 0.0f;
    if (object == nullptr || !object(n, at, &size)) continue;
    const hxgl::S_VECTOR4 position{at[0], at[1], at[2], 1.0f};
    const int32_t number = GridCellNumberAt(position);
    const BattleGridCell& cell = block->grid[number];
    int32_t node = kBattleNoRouteNode;
    if (cell.kind == kCellKindSpecial) {
      // A passage: the node on its first side, else on its second.
      for (uint8_t candidate : cell.routeNodes) {
        if (candidate < kBattleRouteNodes) {
          node = candidate;
          break;
        }
      }
    } else {
      node = TestGridCellAt(position, cell);
    }
    for (int32_t i = 0; i < 4; ++i) slot.position[i] = i < 3 ? at[i] : 1.0f;
    slot.size = size;
    slot.cell = number;
    // A cell value outside the area range is stored as kBattleAreas, one past the last area,
    // meaning none.
    slot.area = cell.value < kBattleAreas ? cell.value : kBattleAreas;
    slot.node = node >= 0 && node < kBattleRouteNodes ? node : kBattleNoRouteNode;
  }
}

void BuildBlockedCellBitmap(const BattleDataBlock& block, const BlockedCellTests& tests,
                            BlockedCellBitmap* bitmap) {
  constexpr int32_t kLatticeSide = 4;
  constexpr float kLatticeStep = 250.0f;
  constexpr int32_t kMostSteepPoints = 10;
  // Bits are only ever set below, and PrepareBlockedCells hands over an uninitialised bitmap, so
  // the clearing is required.
  for (uint64_t& word : bitmap->words) word = 0;
  for (int32_t z = 0; z < kBattleGridSide; ++z) {
    for (int32_t x = 0; x < kBattleGridSide; ++x) {
      // Exclusion comes before the kind test, so an excluded cell stays clear whatever its kind.
      if (tests.cellExcluded != nullptr && tests.cellExcluded(x, z)) continue;
      const uint8_t kind = block.grid[z * kBattleGridSide + x].kind;
      bool blocked = kind != kCellKindOpen && kind != kCellKindSpecial;
      if (!blocked && tests.pointTooSteep != nullptr) {
        int32_t steep = 0;
        for (int32_t j = 0; j < kLatticeSide; ++j) {
          for (int32_t i = 0; i < kLatticeSide; ++i) {
            // The points start at the cell's corner and stop 250 short of the next cell: x 2
            // samples 2000, 2250, 2500 and 2750.
            const float px = static_cast<float>(x) * kCellSize + static_cast<float>(i) * kLatticeStep;
            const float pz = static_cast<float>(z) * kCellSize + static_cast<float>(j) * kLatticeStep;
            if (tests.pointTooSteep(px, pz)) ++steep;
          }
        }
        // Ten steep points of the sixteen still leave the cell open; eleven block it.
        blocked = steep > kMostSteepPoints;
      }
      if (blocked) {
        const int32_t bit = z * kBattleGridSide + x;
        // Cell x 5, z 2 is bit 261, which is bit 5 of word 4. The one must be 64 bits wide because
        // the shift reaches 63.
        bitmap->words[bit / 64] |= uint64_t{1} << (bit % 64);
      }
    }
  }
}

bool PrepareBlockedCells(const BattleDataBlock& block, BattleSimBlock* simulation) {
  const BattleSceneServices& services = GetBattleSceneServices();
  if (simulation == nullptr || services.blockedCellExcluded == nullptr || services.groundTooSteep == nullptr) {
    return false;
  }
  // The plane is bytes with bit n at bit n mod 8 of byte n / 8: the same
  // bytes as the bitmap's words on this little-endian host.
  static_assert(sizeof(BlockedCellBitmap::words) == sizeof(simulation->cellSets[0]));
  BlockedCellBitmap bitmap;
  BuildBlockedCellBitmap(block, {services.blockedCellExcluded, services.groundTooSteep}, &bitmap);
  // The whole plane is replaced, so no bit of an earlier preparation survives.
  std::memcpy(simulation->cellSets[0], bitmap.words, sizeof bitmap.words);
  return true;
}
