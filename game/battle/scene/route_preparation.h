#pragma once
// The route, area and cell preparation of a battle: every route node's
// list of cells, the zones' node lists, the route tables' reset and
// backup, the areas' and bases' marks on the route nodes, the base's own
// node first in its list, and the blocked-cell bitmap.
//
// Runs inside the battle data preparation on background reader 0 (see
// battle_preparation.h), before the battle's frames.
//
// The pending switches of the switch table are applied on the way
// (switch_table.h).
//
// The route tables themselves are built by the battle simulation
// (route_table_build.h): the reset here leaves every entry at -1, and the
// rebuilds after the reset and after the areas' links fill them.
//
// Not built, for their owners, so they do not run: the route tables'
// reverse links. The stage object slots read the stage set's objects
// through BattleSceneServices::stageSlotObject. The blocked-cell bitmap
// takes its cell and steepness tests from the battle simulation through
// BattleSceneServices (blockedCellExcluded, groundTooSteep); until both
// are installed the preparation leaves the bitmap cleared.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/battle_data_setup.h"

struct BattleSimBlock;

// Grid cell kinds the route preparation reads.
inline constexpr uint8_t kCellKindOpen = 0;
inline constexpr uint8_t kCellKindSpecial = 5;
inline constexpr uint8_t kCellKindOutside = 6;
// Route node states: 5 special, 6 and above not walkable.
inline constexpr int32_t kRouteNodeSpecial = 5;
inline constexpr int32_t kRouteNodeUnwalkable = 6;
// Game-mode flag set when a route node is special.
inline constexpr uint32_t kModeSpecialRouteNodes = 0x4000u;
// Game-mode flag under which the route tables keep what they hold.
inline constexpr uint32_t kModeKeepRouteTables = 0x1000u;

// The block's cell pool and zone pool cut into the nodes' cell lists and
// the zones' node lists, the lists filled (see the source), then the
// route tables reset (ResetRouteTables on the route-table state) unless
// game-mode flag 0x1000 or 0x20000 is set.
void BuildRouteCellLists(BattleDataBlock* block);
// Counters and arrays cleared, column start 128, both tables' entries
// reset and backed up, then ScheduleRouteRecompute. Nothing without a
// state.
void ResetRouteTables(BattleDataBlock* block, RouteBuildState* state);
// Outside kind-12 battles: the route task (the base control spread,
// battle_start.h) added to the battle task schedule at countdown 0 and
// period 60, the route tables rebuilt at once unless the battle resumes,
// and the pending recompute word cleared.
void ScheduleRouteRecompute(RouteBuildState* state);
// Areas into their nodes' area bytes, bases into the base bytes of the
// nodes their nodes link to, then LinkBasesToRouteNodes and, unless the
// battle resumes, the route tables rebuilt (BuildRouteTablesNow,
// battle_step_ops.h, which also gives each node its nearest bases).
void LinkAreasToRouteNodes(BattleDataBlock* block);
// The route tables built at once and, when the scene has them, the base
// hop and distance tables from them. Nothing without a block or a state.
// The battle's own rebuilds go through BuildRouteTablesNow, which adds the
// nodes' nearest bases.
void RebuildBattleRoutes(BattleDataBlock* block, RouteBuildState* state);
// BuildStageObjectSlots, then each valid base's node under its position
// moved to the front of its node list; nothing while the application is
// busy (TestAppBusyState).
void LinkBasesToRouteNodes(BattleDataBlock* block);
// The 64 map slots from the current stage set's objects of the same slots
// (BattleSceneServices::stageSlotObject): each slot's index, and for a
// slot that holds an object its point (w 1), size, grid cell, that cell's
// area and route node. On a cell of kind 5 (a passage two nodes share)
// the node is the cell's first, else its second, else none; on any other
// cell the cell's node the point lies on (TestGridCellAt). A slot without an object
// keeps its place.
void BuildStageObjectSlots(BattleDataBlock* block);

// The blocked-cell bitmap: bit z x 128 + x set for a blocked cell.
struct BlockedCellBitmap {
  uint64_t words[kBattleGridCells / 64];
  bool IsBlocked(int32_t x, int32_t z) const {
    const int32_t bit = z * kBattleGridSide + x;
    return (words[bit / 64] >> (bit % 64) & 1u) != 0;
  }
};
// The battle simulation's two tests the bitmap reads: whether a cell is
// left out of the test, and whether the ground at a point is too steep.
struct BlockedCellTests {
  bool (*cellExcluded)(int32_t x, int32_t z);
  bool (*pointTooSteep)(float x, float z);
};
// A cell is blocked unless excluded when its kind is neither 0 nor 5, or
// when more than 10 of its 16 lattice points (250-unit steps from the
// cell's corner) are too steep.
void BuildBlockedCellBitmap(const BattleDataBlock& block, const BlockedCellTests& tests,
                            BlockedCellBitmap* bitmap);
// The preparation's blocked-cell bitmap: BuildBlockedCellBitmap with the
// simulation's tests from BattleSceneServices, written into the
// simulation block's blocked-cell plane (cellSets[0], bit z x 128 + x).
// False, the plane untouched, without a simulation block or without both
// tests.
bool PrepareBlockedCells(const BattleDataBlock& block, BattleSimBlock* simulation);
