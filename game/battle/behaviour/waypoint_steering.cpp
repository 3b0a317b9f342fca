#include "game/battle/behaviour/waypoint_steering.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/behaviour/grid_path_steps.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/mount_waypoints.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/unit_place_offsets.h"
#include "game/battle/behaviour/unit_step.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/sim/unit_runtime_record.h"

namespace {

constexpr uint8_t kSteeringSharedCell = 5;
constexpr float kSteeringCoarseSize = 250.0f;
constexpr float kSteeringGridSize = 1000.0f;
// An army that may take the way through closed links (table B).
constexpr uint32_t kArmyTakesEveryLink = 0x800u;
constexpr int32_t kUnitKindBypass = 6;
// How far a scan looks beside a blocked line, in coarse cells.
constexpr int32_t kOpeningReach = 5;

bool InLattice(int32_t column, int32_t row) {
  return column >= 0 && row >= 0 && column < kSimOccupancySide && row < kSimOccupancySide;
}

int32_t SteeringAxis(float value, float size, int32_t cells) {
  if (!(value >= 0.0f)) return 0;
  // Clamped while still a float: a coordinate far off the world (or
  // infinite) does not fit the integer it would be truncated to.
  return static_cast<int32_t>(std::min(value / size, static_cast<float>(cells - 1)));
}

int32_t GridAxisOf(float value) { return SteeringAxis(value, kSteeringGridSize, kBattleGridSide); }

const BattleGridCell* GridCellOfCoarseCell(int32_t column, int32_t row) {
  const BattleDataBlock* data = GetBattleDataBlock();
  if (data == nullptr || !InLattice(column, row)) return nullptr;
  return &data->grid[(row / 4) * kBattleGridSide + column / 4];
}

// The cell test a scan uses: strict scans keep to the two areas' cells,
// relaxed ones to the unit's area alone.
struct SteeringScan {
  int32_t areaA;
  int32_t areaB;
  bool strict;
};

bool IsScanCellFree(int32_t column, int32_t row, const SteeringScan& scan) {
  if (!InLattice(column, row)) return false;
  if (scan.strict) return !IsCoarseCellBlockedForAreas(column, row, scan.areaA, scan.areaB);
  return IsCellOpenForArea(column, row, scan.areaA);
}

// The cell of step k on the coarse line from (c0, r0) toward (c1, r1).
void LineCell(int32_t c0, int32_t r0, int32_t c1, int32_t r1, int32_t k, int32_t* column, int32_t* row) {
  const int32_t dc = c1 - c0;
  const int32_t dr = r1 - r0;
  const bool alongColumns = std::abs(dc) >= std::abs(dr);
  const int32_t major = alongColumns ? std::abs(dc) : std::abs(dr);
  const float slope = major == 0 ? 0.0f : static_cast<float>(alongColumns ? dr : dc) / static_cast<float>(major);
  const float minorStart = static_cast<float>(alongColumns ? r0 : c0) + 0.5f;
  const int32_t minor = static_cast<int32_t>(minorStart + static_cast<float>(k) * slope);
  if (alongColumns) {
    *column = c0 + (dc >= 0 ? k : -k);
    *row = minor;
  } else {
    *column = minor;
    *row = r0 + (dr >= 0 ? k : -k);
  }
}

int32_t LineLength(int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
  return std::max(std::abs(c1 - c0), std::abs(r1 - r0));
}

bool IsScanLineFree(int32_t c0, int32_t r0, int32_t c1, int32_t r1, const SteeringScan& scan) {
  if (!IsScanCellFree(c0, r0, scan) || !IsScanCellFree(c1, r1, scan)) return false;
  const int32_t length = LineLength(c0, r0, c1, r1);
  for (int32_t k = 1; k < length; ++k) {
    int32_t column = 0;
    int32_t row = 0;
    LineCell(c0, r0, c1, r1, k, &column, &row);
    if (!IsScanCellFree(column, row, scan)) return false;
  }
  return true;
}

// The sideways offsets of a scan beside the line: one cell across the
// major axis, the side of the goal's minor coordinate first.
void SideStep(int32_t c0, int32_t r0, int32_t c1, int32_t r1, int32_t* dColumn, int32_t* dRow) {
  const bool alongColumns = std::abs(c1 - c0) >= std::abs(r1 - r0);
  const int32_t towardGoal = alongColumns ? (r1 >= r0 ? 1 : -1) : (c1 >= c0 ? 1 : -1);
  *dColumn = alongColumns ? 0 : towardGoal;
  *dRow = alongColumns ? towardGoal : 0;
}

// The first closed cell of the line from (c0, r0) toward (c1, r1), steps
// 1..length; false when the whole line is free.
bool FirstBlockedOnLine(int32_t c0, int32_t r0, int32_t c1, int32_t r1, const SteeringScan& scan, int32_t* column,
                        int32_t* row) {
  const int32_t length = LineLength(c0, r0, c1, r1);
  for (int32_t k = 1; k <= length; ++k) {
    int32_t c = 0;
    int32_t r = 0;
    LineCell(c0, r0, c1, r1, k, &c, &r);
    if (!IsScanCellFree(c, r, scan)) {
      *column = c;
      *row = r;
      return true;
    }
  }
  return false;
}

// The first free cell of a run of cells from `from` to `to` (either
// direction, both included) along a row (`alongRow`: the column moves) or a
// column; a relaxed scan stops at the first cell outside the unit's area.
int32_t ScanRunForFree(int32_t fixed, int32_t from, int32_t to, bool alongRow, const SteeringScan& scan) {
  const int32_t step = to >= from ? 1 : -1;
  for (int32_t i = from;; i += step) {
    const int32_t c = alongRow ? i : fixed;
    const int32_t r = alongRow ? fixed : i;
    if (!InLattice(c, r)) return -1;
    if (!scan.strict && !TestGridCellKindCoarse(c, r, scan.areaA)) return -1;
    if (IsScanCellFree(c, r, scan)) return i;
    if (i == to) return -1;
  }
}

// The nearest free cell beside the first closed cell of the line, in that
// cell's row (`alongRow`) or column, within kOpeningReach cells to either
// side, that the unit can walk to in a straight line; the side toward the
// goal first at equal reach.
bool FindOpeningInRun(int32_t c0, int32_t r0, int32_t c1, int32_t r1, const SteeringScan& scan, bool alongRow,
                      int32_t* column, int32_t* row) {
  int32_t bc = 0;
  int32_t br = 0;
  if (!FirstBlockedOnLine(c0, r0, c1, r1, scan, &bc, &br)) return false;
  const int32_t centre = alongRow ? bc : br;
  const int32_t fixed = alongRow ? br : bc;
  const int32_t goal = alongRow ? c1 : r1;
  const int32_t first = goal >= centre ? 1 : -1;
  int32_t found[2] = {-1, -1};
  for (int32_t side = 0; side < 2; ++side) {
    const int32_t dir = side == 0 ? first : -first;
    found[side] = ScanRunForFree(fixed, centre + dir, centre + dir * kOpeningReach, alongRow, scan);
  }
  int32_t order[2] = {0, 1};
  if (found[0] >= 0 && found[1] >= 0 && std::abs(found[1] - centre) < std::abs(found[0] - centre)) {
    order[0] = 1;
    order[1] = 0;
  }
  for (int32_t side : order) {
    if (found[side] < 0) continue;
    const int32_t c = alongRow ? found[side] : fixed;
    const int32_t r = alongRow ? fixed : found[side];
    if (!IsScanLineFree(c0, r0, c, r, scan)) continue;
    *column = c;
    *row = r;
    return true;
  }
  return false;
}

// Walks one cell at a time from `from` (exclusive) in direction `step`
// along a closed run lying in line `blocked` (a column when `alongRows`,
// the rows moving; else a row), keeping to the free cells beside it in
// line `edge`, until the run's cell across is free: that position; -1 when
// the edge closes or the lattice ends first.
int32_t MarchBlockEdge(int32_t edge, int32_t blocked, int32_t from, int32_t step, bool alongRows,
                       const SteeringScan& scan) {
  const auto cell = [alongRows](int32_t line, int32_t at, int32_t* c, int32_t* r) {
    *c = alongRows ? line : at;
    *r = alongRows ? at : line;
  };
  for (int32_t at = from + step; at >= 0 && at < kSimOccupancySide; at += step) {
    int32_t c = 0;
    int32_t r = 0;
    cell(edge, at, &c, &r);
    if (!IsScanCellFree(c, r, scan)) return -1;
    cell(blocked, at, &c, &r);
    if (IsScanCellFree(c, r, scan)) return at;
  }
  return -1;
}

// The first free cell past the closed run through (column, row), walking
// it in direction `step` (rows moving when `alongRows`); -1 when the
// lattice ends first.
int32_t BlockRunEnd(int32_t column, int32_t row, int32_t step, bool alongRows, const SteeringScan& scan) {
  for (int32_t at = (alongRows ? row : column) + step; at >= 0 && at < kSimOccupancySide; at += step) {
    if (IsScanCellFree(alongRows ? column : at, alongRows ? at : row, scan)) return at;
  }
  return -1;
}

// Past a closed run too long for FindOpeningAround: from the cell before
// the line's first closed cell, along the run's edge toward the end of the
// run nearer the goal, to the first edge cell whose cell across is free;
// that cell when the unit walks to it in a straight line.
bool FollowBlockEdgeScan(int32_t c0, int32_t r0, int32_t c1, int32_t r1, const SteeringScan& scan, int32_t* column,
                         int32_t* row) {
  int32_t bc = 0;
  int32_t br = 0;
  if (!FirstBlockedOnLine(c0, r0, c1, r1, scan, &bc, &br)) return false;
  // A line mainly along the rows meets a run lying in a column.
  const bool alongRows = std::abs(c1 - c0) >= std::abs(r1 - r0);
  const int32_t majorStep = alongRows ? (c1 >= c0 ? 1 : -1) : (r1 >= r0 ? 1 : -1);
  const int32_t blocked = alongRows ? bc : br;
  const int32_t edge = blocked - majorStep;
  const int32_t centre = alongRows ? br : bc;
  const int32_t goal = alongRows ? r1 : c1;
  const int32_t goalMajor = alongRows ? c1 : r1;
  const auto reach = [&](int32_t end) {
    if (end < 0) return INT64_MAX;
    const int64_t dMajor = goalMajor - blocked;
    const int64_t dMinor = goal - end;
    return dMajor * dMajor + dMinor * dMinor;
  };
  const int32_t towardGoal = goal >= centre ? 1 : -1;
  const int64_t nearReach = reach(BlockRunEnd(bc, br, towardGoal, alongRows, scan));
  const int64_t farReach = reach(BlockRunEnd(bc, br, -towardGoal, alongRows, scan));
  if (nearReach == INT64_MAX && farReach == INT64_MAX) return false;
  const int32_t step = farReach < nearReach ? -towardGoal : towardGoal;
  const int32_t at = MarchBlockEdge(edge, blocked, centre, step, alongRows, scan);
  if (at < 0) return false;
  const int32_t c = alongRows ? edge : at;
  const int32_t r = alongRows ? at : edge;
  if (!IsScanLineFree(c0, r0, c, r, scan)) return false;
  *column = c;
  *row = r;
  return true;
}

// A free cell beside the straight line: the opening in the closed run
// that crosses the line (a column for a line mainly along the rows, else a
// row).
bool FindOpeningAround(int32_t c0, int32_t r0, int32_t c1, int32_t r1, const SteeringScan& scan, int32_t* column,
                       int32_t* row) {
  const bool lineAlongRows = std::abs(c1 - c0) >= std::abs(r1 - r0);
  return FindOpeningInRun(c0, r0, c1, r1, scan, !lineAlongRows, column, row);
}

// The first cell on the line toward the goal when free, else the free one
// of its two cross neighbours (the goal's side first).
bool ScanLineOpening(int32_t c0, int32_t r0, int32_t c1, int32_t r1, const SteeringScan& scan, int32_t* column,
                     int32_t* row) {
  if (LineLength(c0, r0, c1, r1) == 0) return false;
  int32_t c = 0;
  int32_t r = 0;
  LineCell(c0, r0, c1, r1, 1, &c, &r);
  if (IsScanCellFree(c, r, scan)) {
    *column = c;
    *row = r;
    return true;
  }
  int32_t dColumn = 0;
  int32_t dRow = 0;
  SideStep(c0, r0, c1, r1, &dColumn, &dRow);
  for (int32_t side : {1, -1}) {
    if (IsScanCellFree(c + side * dColumn, r + side * dRow, scan)) {
      *column = c + side * dColumn;
      *row = r + side * dRow;
      return true;
    }
  }
  return false;
}

UnitRuntimeRecord* SteeredUnit(BehaviourContext* context) { return context != nullptr ? context->current : nullptr; }

UnitWaypoint StandStill(const UnitRuntimeRecord& unit) { return UnitWaypoint{unit.position, unit.node}; }

bool TakesEveryLink(const UnitRuntimeRecord& unit) {
  const bool army = unit.group != nullptr && unit.group->army != nullptr &&
                    (unit.group->army->flags & kArmyTakesEveryLink) != 0;
  return army || unit.kind == kUnitKindBypass;
}

// The unit's place offset in its group at the group's heading.
void UnitPlaceOffset(const UnitRuntimeRecord& unit, float out[4]) {
  const BattleUnitRecord* record = GetUnitRecord(unit.unit);
  const float heading = unit.group != nullptr ? unit.group->heading : 0.0f;
  GetGroupPlaceOffset(unit.group, record != nullptr ? record->word30 : -1, out, heading);
}

hxgl::S_VECTOR4 GridCellCentre(int32_t x, int32_t z) {
  return hxgl::S_VECTOR4{static_cast<float>(x) * kSteeringGridSize + 500.0f, 0.0f,
                         static_cast<float>(z) * kSteeringGridSize + 500.0f, 1.0f};
}

// Into the next area across the exit cell when the two areas are joined
// through crossing cells: the cell's middle moved by the unit's place
// offset (kept only inside the cell); the middle is the cell's stand point
// for the next area, so a cut cell is crossed on that area's side.
bool CrossToNextArea(const UnitRuntimeRecord& unit, const GridStepCell& exit, UnitWaypoint* out,
                     bool* crossingClosed) {
  const BattleDataBlock* data = GetBattleDataBlock();
  if (data == nullptr || exit.area == unit.node || !AreAreasLinked(unit.node, exit.area)) return false;
  const BattleGridCell& cell = data->grid[exit.z * kBattleGridSide + exit.x];
  const int32_t back = LinkSlotToward(exit.area, unit.node);
  if (back < 0 || ((CellLinkMask(cell, exit.area) >> back) & 1u) == 0) *crossingClosed = true;
  hxgl::S_VECTOR4 point = GridCellStandPoint(exit.x, exit.z, exit.area);
  float offset[4];
  UnitPlaceOffset(unit, offset);
  const hxgl::S_VECTOR4 moved{point.x + offset[0], point.y, point.z + offset[2], 1.0f};
  // Inside the cell itself: GridAxisOf would read a point past the last
  // column as in it.
  const auto inCell = [](float value, int32_t cell) {
    return value >= static_cast<float>(cell) * kSteeringGridSize &&
           value < static_cast<float>(cell + 1) * kSteeringGridSize;
  };
  if (inCell(moved.x, exit.x) && inCell(moved.z, exit.z)) point = moved;
  *out = UnitWaypoint{point, exit.area};
  return true;
}

// Straight at the exit cell's middle (or at the goal itself once the unit
// stands in the goal's cell and area) by the movers' one straight-step
// rule: the grid and coarse lines in the unit's area, else a neighbouring
// cell, else the strict grid line.
bool TryGridStepToward(const UnitRuntimeRecord& unit, const BattleSimBlock& work, const GridStepCell& exit,
                       const hxgl::S_VECTOR4& goal, int32_t goalArea, UnitWaypoint* out) {
  const int32_t x = GridAxisOf(unit.position.x);
  const int32_t z = GridAxisOf(unit.position.z);
  const bool inGoalCell = x == GridAxisOf(goal.x) && z == GridAxisOf(goal.z) && unit.node == goalArea;
  const hxgl::S_VECTOR4 target = inGoalCell ? goal : GridCellCentre(exit.x, exit.z);
  const CoarseCell from = CoarseCellAt(unit.position);
  const CoarseCell to = CoarseCellAt(target);
  if (!IsGridStepStraight(work, x, z, exit.x, exit.z, from, to, unit.node)) return false;
  *out = UnitWaypoint{target, unit.node};
  return true;
}

// One cell run inside the unit's area toward the exit cell: the cell's
// stand point for the unit's area moved by the unit's place offset, held
// inside the battle world.
bool TryExitCellStep(const UnitRuntimeRecord& unit, const BattleSimBlock& work, const GridStepCell& exit, bool strict,
                     UnitWaypoint* out) {
  int32_t x = 0;
  int32_t z = 0;
  if (!NextCellTowardInArea(work, &x, &z, GridAxisOf(unit.position.x), GridAxisOf(unit.position.z), unit.node,
                            exit.x, exit.z, strict)) {
    return false;
  }
  const hxgl::S_VECTOR4 centre = GridCellStandPoint(x, z, unit.node);
  float offset[4];
  UnitPlaceOffset(unit, offset);
  const hxgl::S_VECTOR4 point{std::clamp(centre.x + offset[0], 0.0f, kBehaviourPointMost), 0.0f,
                              std::clamp(centre.z + offset[2], 0.0f, kBehaviourPointMost), 1.0f};
  *out = UnitWaypoint{point, unit.node};
  return true;
}

// The between-cells search toward the exit cell: the cell found becomes the
// unit's fine destination, and the unit waits where it is this step. The
// ring is keyed by the strict flag (as the mounts key it): a cell only the
// relaxed test reaches must not answer the strict search.
bool TryRouteCacheStep(UnitRuntimeRecord* unit, BattleSimBlock* work, const GridStepCell& exit, bool strict,
                       UnitWaypoint* out) {
  int32_t x = 0;
  int32_t z = 0;
  int32_t area = unit->node;
  if (!FindCellBetweenCached(&work->crossingCells.betweenCells, *work, &x, &z, &area, strict,
                             GridAxisOf(unit->position.x), GridAxisOf(unit->position.z), exit.x, exit.z, unit->node,
                             strict)) {
    return false;
  }
  unit->destinationCell[0] = x;
  unit->destinationCell[1] = z;
  unit->destinationArea = unit->node;
  unit->flags = (unit->flags | kUnitKindDestinationFine) & ~kUnitKindDestinationCoarse;
  *out = StandStill(*unit);
  return true;
}

// The exit cell toward the goal: the stored fine destination, else the
// next cell of the crossing search (the first ring in gate and wall areas,
// states 3 and 4, else the quartered rings), strict first.
bool ChooseAreaExit(const UnitRuntimeRecord& unit, BattleSimBlock* work, const hxgl::S_VECTOR4& goal,
                    int32_t goalArea, GridStepCell* exit) {
  if ((unit.flags & kUnitKindDestinationFine) != 0) {
    *exit = GridStepCell{unit.destinationCell[0], unit.destinationCell[1], unit.destinationArea};
    return true;
  }
  const int32_t next = NextAreaToward(GetBattleDataBlock(), GetBattleSimServices().routeTableState(), unit.node,
                                      goalArea, kRouteTableA, false);
  const bool bypass = TakesEveryLink(unit) || next >= kBattleRouteNodes;
  const int32_t x = GridAxisOf(unit.position.x);
  const int32_t z = GridAxisOf(unit.position.z);
  const int32_t goalX = GridAxisOf(goal.x);
  const int32_t goalZ = GridAxisOf(goal.z);
  const auto search = IsRouteNodeState3Or4(unit.node) ? &NextWaypointCached : &NextWaypointQuartered;
  return search(&work->crossingCells, *work, x, z, unit.node, goalX, goalZ, goalArea, bypass, true, exit) ||
         search(&work->crossingCells, *work, x, z, unit.node, goalX, goalZ, goalArea, bypass, false, exit);
}

// Unless the unit already stands in its area's middle cell or in the exit
// cell, that middle cell becomes its fine destination.
bool StepToAreaCentre(UnitRuntimeRecord* unit, const GridStepCell& exit, UnitWaypoint* out) {
  int32_t centreX = 0;
  int32_t centreZ = 0;
  GetRouteNodeCell(unit->node, &centreX, &centreZ);
  const int32_t x = GridAxisOf(unit->position.x);
  const int32_t z = GridAxisOf(unit->position.z);
  if ((x == centreX && z == centreZ) || (x == exit.x && z == exit.z)) return false;
  unit->destinationCell[0] = centreX;
  unit->destinationCell[1] = centreZ;
  unit->destinationArea = unit->node;
  unit->flags = (unit->flags | kUnitKindDestinationFine) & ~kUnitKindDestinationCoarse;
  *out = StandStill(*unit);
  return true;
}

// The straight way to the goal: with `strict` the coarse line for the
// unit's and the goal's areas, else the grid line inside the unit's area.
bool TryDirectWaypoint(const UnitRuntimeRecord& unit, const UnitWaypoint& goal, bool strict, UnitWaypoint* out) {
  const CoarseCell from = CoarseCellAt(unit.position);
  const CoarseCell to = CoarseCellAt(goal.point);
  const BattleSimBlock* work = GetBattleSimBlock();
  const bool straight =
      strict ? IsLineWalkableBetween(unit.position, goal.point, unit.node, goal.area)
             : work != nullptr &&
                   IsStraightLineInArea(*work, from.x / 4, from.z / 4, to.x / 4, to.z / 4, unit.node, false);
  if (!straight) return false;
  *out = goal;
  return true;
}

// A unit on a closed cell heads for the goal regardless; `*result` is
// false when, strict, the link between the goal's area and the unit's is
// closed.
bool TryStepWaypoint(const UnitRuntimeRecord& unit, const UnitWaypoint& goal, bool strict, UnitWaypoint* out,
                     bool* result) {
  const CoarseCell from = CoarseCellAt(unit.position);
  const bool ownBlocked = strict ? IsCoarseCellBlockedForAreas(from.x, from.z, unit.node, goal.area)
                                 : !IsCellOpenForArea(from.x, from.z, unit.node);
  if (!ownBlocked) return false;
  *out = goal;
  *result = !(strict && IsLinkClosedBetween(goal.area, unit.node));
  return true;
}

// An opening beside the closed line toward the goal, else the edge of a
// longer closed run followed to its end: the unit's place in that coarse
// cell, in the goal's area when the place lies in it.
bool TryScanWaypoint(const UnitRuntimeRecord& unit, const UnitWaypoint& goal, bool strict, UnitWaypoint* out) {
  const CoarseCell from = CoarseCellAt(unit.position);
  const CoarseCell to = CoarseCellAt(goal.point);
  const SteeringScan scan =
      strict ? SteeringScan{unit.node, goal.area, true} : SteeringScan{unit.node, unit.node, false};
  int32_t column = 0;
  int32_t row = 0;
  if (!FindOpeningAround(from.x, from.z, to.x, to.z, scan, &column, &row) &&
      !FollowBlockEdgeScan(from.x, from.z, to.x, to.z, scan, &column, &row)) {
    return false;
  }
  hxgl::S_VECTOR4 point{};
  CellPlacePoint(column, row, unit.unit, &point);
  *out = UnitWaypoint{point, IsPointInArea(point, goal.area) ? goal.area : static_cast<int32_t>(unit.node)};
  return true;
}

// A free cell next to the unit on the line to the goal becomes its coarse
// destination; the unit waits where it is this step.
bool TryCellStep(UnitRuntimeRecord* unit, const UnitWaypoint& goal, bool strict, UnitWaypoint* out) {
  const CoarseCell from = CoarseCellAt(unit->position);
  const CoarseCell to = CoarseCellAt(goal.point);
  const SteeringScan scan =
      strict ? SteeringScan{unit->node, goal.area, true} : SteeringScan{unit->node, unit->node, false};
  int32_t column = 0;
  int32_t row = 0;
  if (!ScanLineOpening(from.x, from.z, to.x, to.z, scan, &column, &row)) return false;
  unit->destinationCell[0] = column;
  unit->destinationCell[1] = row;
  // The destination's upkeep checks the cell against this area: one left
  // from an earlier destination would drop the new cell at once.
  unit->destinationArea = unit->node;
  unit->flags = (unit->flags | kUnitKindDestinationCoarse) & ~kUnitKindDestinationFine;
  *out = StandStill(*unit);
  return true;
}

}  // namespace

// ---------------------------------------------------------- cells and lines

bool IsCoarseCellBlockedForAreas(int32_t column, int32_t row, int32_t areaA, int32_t areaB) {
  if (!InLattice(column, row)) return true;
  const BattleGridCell* cell = GridCellOfCoarseCell(column, row);
  if (cell != nullptr && cell->kind == kSteeringSharedCell) {
    const bool ours = cell->routeNodes[1] == areaA || cell->routeNodes[1] == areaB || cell->routeNodes[0] == areaA ||
                      cell->routeNodes[0] == areaB;
    if (!ours) return true;
  }
  return IsCoarseCellBlocked(column, row) || IsCoarseCellOccupied(column, row);
}

bool IsLineWalkable(int32_t column0, int32_t row0, int32_t column1, int32_t row1, int32_t areaA, int32_t areaB) {
  return IsScanLineFree(column0, row0, column1, row1, SteeringScan{areaA, areaB, true});
}

bool IsLineWalkableBetween(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to, int32_t areaA, int32_t areaB) {
  const CoarseCell a = CoarseCellAt(from);
  const CoarseCell b = CoarseCellAt(to);
  return IsLineWalkable(a.x, a.z, b.x, b.z, areaA, areaB);
}

bool IsCellOpenForArea(int32_t column, int32_t row, int32_t area) {
  if (!InLattice(column, row) || !TestGridCellKindCoarse(column, row, area)) return false;
  const hxgl::S_VECTOR4 centre{static_cast<float>(column) * kSteeringCoarseSize + 125.0f, 0.0f,
                               static_cast<float>(row) * kSteeringCoarseSize + 125.0f, 1.0f};
  return !IsCoarseCellUnavailable(centre, area);
}

int32_t ScanRowForFree(int32_t row, int32_t from, int32_t to, int32_t areaA, int32_t areaB) {
  return ScanRunForFree(row, from, to, true, SteeringScan{areaA, areaB, true});
}

int32_t ScanColumnForFree(int32_t column, int32_t from, int32_t to, int32_t areaA, int32_t areaB) {
  return ScanRunForFree(column, from, to, false, SteeringScan{areaA, areaB, true});
}

int32_t ScanRowForFreeRelaxed(int32_t row, int32_t from, int32_t to, int32_t area) {
  return ScanRunForFree(row, from, to, true, SteeringScan{area, area, false});
}

int32_t ScanColumnForFreeRelaxed(int32_t column, int32_t from, int32_t to, int32_t area) {
  return ScanRunForFree(column, from, to, false, SteeringScan{area, area, false});
}

bool FindRowOpening(int32_t c0, int32_t r0, int32_t c1, int32_t r1, int32_t areaA, int32_t areaB, bool strict,
                    int32_t* column, int32_t* row) {
  return FindOpeningInRun(c0, r0, c1, r1, SteeringScan{areaA, strict ? areaB : areaA, strict}, true, column, row);
}

bool FindColumnOpening(int32_t c0, int32_t r0, int32_t c1, int32_t r1, int32_t areaA, int32_t areaB, bool strict,
                       int32_t* column, int32_t* row) {
  return FindOpeningInRun(c0, r0, c1, r1, SteeringScan{areaA, strict ? areaB : areaA, strict}, false, column, row);
}

bool ScanLineForOpening(int32_t c0, int32_t r0, int32_t c1, int32_t r1, int32_t areaA, int32_t areaB, bool strict,
                        int32_t* column, int32_t* row) {
  return ScanLineOpening(c0, r0, c1, r1, SteeringScan{areaA, strict ? areaB : areaA, strict}, column, row);
}

bool FollowBlockEdge(int32_t c0, int32_t r0, int32_t c1, int32_t r1, int32_t areaA, int32_t areaB, int32_t* column,
                     int32_t* row) {
  return FollowBlockEdgeScan(c0, r0, c1, r1, SteeringScan{areaA, areaB, true}, column, row);
}

bool FollowBlockEdgeRelaxed(int32_t c0, int32_t r0, int32_t c1, int32_t r1, int32_t area, int32_t* column,
                            int32_t* row) {
  return FollowBlockEdgeScan(c0, r0, c1, r1, SteeringScan{area, area, false}, column, row);
}

int32_t MarchBlockRows(int32_t edgeColumn, int32_t blockedColumn, int32_t fromRow, int32_t step, int32_t areaA,
                       int32_t areaB, bool strict) {
  return MarchBlockEdge(edgeColumn, blockedColumn, fromRow, step, true,
                        SteeringScan{areaA, strict ? areaB : areaA, strict});
}

int32_t MarchBlockColumns(int32_t edgeRow, int32_t blockedRow, int32_t fromColumn, int32_t step, int32_t areaA,
                          int32_t areaB, bool strict) {
  return MarchBlockEdge(edgeRow, blockedRow, fromColumn, step, false,
                        SteeringScan{areaA, strict ? areaB : areaA, strict});
}

int32_t CellPlacePoint(int32_t column, int32_t row, int32_t unit, hxgl::S_VECTOR4* out) {
  const int32_t i = unit < 0 ? 0 : unit;
  out->x = static_cast<float>(column) * kSteeringCoarseSize + 125.0f + static_cast<float>(i % 7 - 3) * 25.0f;
  out->y = 0.0f;
  out->z = static_cast<float>(row) * kSteeringCoarseSize + 125.0f + static_cast<float>((i / 7) % 7 - 3) * 25.0f;
  out->w = 1.0f;
  return i / 49;
}

// --------------------------------------------------------- areas and spots

bool IsLinkClosedBetween(int32_t a, int32_t b) {
  if (a < 0 || b < 0 || a >= kBattleRouteNodes || b >= kBattleRouteNodes) return true;
  if (a == b) return false;
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(a);
  const int32_t slot = FindSlotByKindByte(record, b);
  return slot == kRouteNoLinkSlot || record->links[slot][kRouteLinkOpenByte] == 0;
}

bool IsPointInArea(const hxgl::S_VECTOR4& point, int32_t area) {
  if (area <= 0 || area >= kBattleRouteNodes || !IsInBattleWorldBounds(point)) return false;
  return IsCellAreaAt(point, area);
}

bool IsCellInState5Area(int32_t x, int32_t z) {
  constexpr uint32_t kStageSurfaces = 0x4000u;
  const BattleDataBlock* data = GetBattleDataBlock();
  if (data == nullptr || !TestGameModeFlags(kStageSurfaces, 0)) return false;
  if (x < 0 || z < 0 || x >= kBattleGridSide || z >= kBattleGridSide) return false;
  const int32_t node = data->grid[z * kBattleGridSide + x].routeNodes[1];
  if (node >= kBattleRouteNodes) return false;
  int32_t nodeX = 0;
  int32_t nodeZ = 0;
  GetRouteNodeCell(node, &nodeX, &nodeZ);
  return IsRouteNodeState5(data->grid[nodeZ * kBattleGridSide + nodeX].routeNodes[1]);
}

int32_t FindSurfaceUnder(const hxgl::S_VECTOR4& point) { return GetBattleSimServices().surfaceUnder(point); }

bool IsSurfaceKind2(int32_t surface) {
  return surface != kNoStageSurface && GetBattleSimServices().surfaceKind(surface) == 2;
}

int32_t FindSpotBetweenAreas(const SpawnSpot* spots, hxgl::S_VECTOR4* out, int32_t a, int32_t b) {
  if (spots == nullptr) return -1;
  const BattleSimServices& services = GetBattleSimServices();
  for (int32_t i = 0; i < kSimSpawnSpots; ++i) {
    const SpawnSpot& spot = spots[i];
    // The spot's byte after its area names the area it leads into; its last
    // byte flags it.
    if (spot.area >= kBattleRouteNodes || spot.lastByte == 0 || spot.area != a || spot.workByte != b) continue;
    if (!services.isStageObjectLive(spot.stageObject)) continue;
    *out = spot.position;
    return i;
  }
  return -1;
}

int32_t FindSpotRouteStep(BehaviourContext* context, UnitWaypoint* out, int32_t goalArea) {
  const UnitRuntimeRecord* unit = SteeredUnit(context);
  BattleSimBlock* block = GetBattleSimBlock();
  if (unit == nullptr || block == nullptr) return -1;
  const int32_t table = TakesEveryLink(*unit) ? kRouteTableB : kRouteTableA;
  const int32_t next = NextAreaToward(GetBattleDataBlock(), GetBattleSimServices().routeTableState(), unit->node,
                                      goalArea, table, false);
  if (next == unit->node || next >= kBattleRouteNodes) return -1;
  hxgl::S_VECTOR4 point{};
  const int32_t spot = FindSpotBetweenAreas(block->spawnSpots, &point, unit->node, next);
  if (spot >= 0) *out = UnitWaypoint{point, unit->node};
  return spot;
}

// ----------------------------------------------------------------- the waypoint

bool PlanRouteWaypoint(BehaviourContext* context, const hxgl::S_VECTOR4& goal, int32_t goalArea, UnitWaypoint* out,
                       bool* crossingClosed) {
  *crossingClosed = false;
  UnitRuntimeRecord* unit = SteeredUnit(context);
  BattleSimBlock* work = GetBattleSimBlock();
  if (unit == nullptr) return true;
  *out = StandStill(*unit);
  if (work == nullptr) return true;
  if ((unit->flags & kUnitKindDestinationCoarse) != 0) {
    out->point = hxgl::S_VECTOR4{static_cast<float>(unit->destinationCell[0]) * kSteeringCoarseSize + 125.0f, 0.0f,
                                 static_cast<float>(unit->destinationCell[1]) * kSteeringCoarseSize + 125.0f, 1.0f};
    return false;
  }
  // A mounted unit takes no spot (a ladder or a gate) on its way.
  if ((unit->flags2 & kUnitSkipsSpots) == 0 && !QueryActorActionState(unit->unit, kActorEventMounted)) {
    UnitWaypoint spot{};
    const int32_t index = FindSpotRouteStep(context, &spot, goalArea);
    if (index >= 0) {
      unit->flags |= kUnitPassingSpot;
      unit->kindParameter = index;
      *out = spot;
      return true;
    }
  }
  GridStepCell exit{};
  if (!ChooseAreaExit(*unit, work, goal, goalArea, &exit)) return true;
  if (exit.x < 0 || exit.z < 0 || exit.x >= kBattleGridSide || exit.z >= kBattleGridSide) return true;
  if (CrossToNextArea(*unit, exit, out, crossingClosed)) return false;
  if (TryGridStepToward(*unit, *work, exit, goal, goalArea, out) || TryExitCellStep(*unit, *work, exit, true, out) ||
      TryRouteCacheStep(unit, work, exit, true, out) || TryExitCellStep(*unit, *work, exit, false, out) ||
      TryRouteCacheStep(unit, work, exit, false, out) || StepToAreaCentre(unit, exit, out)) {
    return false;
  }
  unit->flags = (unit->flags | kUnitNoWayFound) & ~(kUnitKindDestinationFine | kUnitKindDestinationCoarse);
  *out = StandStill(*unit);
  return true;
}

bool ChooseDirectWaypoint(BehaviourContext* context, UnitWaypoint* out, const hxgl::S_VECTOR4& goal, int32_t goalArea,
                          bool strict) {
  UnitRuntimeRecord* unit = SteeredUnit(context);
  if (unit == nullptr) return false;
  const UnitWaypoint toGoal{goal, goalArea};
  if (TryDirectWaypoint(*unit, toGoal, strict, out)) return false;
  bool stepResult = false;
  if (TryStepWaypoint(*unit, toGoal, strict, out, &stepResult)) return stepResult;
  if (TryScanWaypoint(*unit, toGoal, strict, out)) return false;
  if (TryCellStep(unit, toGoal, strict, out)) return false;
  unit->flags &= ~(kUnitKindDestinationFine | kUnitKindDestinationCoarse);
  *out = toGoal;
  return true;
}

bool ComputeNextWaypoint(BehaviourContext* context, const hxgl::S_VECTOR4& goal, int32_t goalArea,
                         UnitWaypoint* out) {
  const UnitRuntimeRecord* unit = SteeredUnit(context);
  if (unit == nullptr) {
    *out = UnitWaypoint{goal, goalArea};
    return false;
  }
  if ((unit->flags & kUnitOnSurface) != 0 && IsSurfaceKind2(FindSurfaceUnder(unit->position)) &&
      (goalArea != unit->node || FindSurfaceUnder(goal) == kNoStageSurface)) {
    *out = StandStill(*unit);
    return false;
  }
  bool crossingClosed = false;
  if (PlanRouteWaypoint(context, goal, goalArea, out, &crossingClosed)) return false;
  const UnitWaypoint route = *out;
  const bool direct = ChooseDirectWaypoint(context, out, route.point, route.area, true);
  return crossingClosed ? false : direct;
}
