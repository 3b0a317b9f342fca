/*
 * Answers what lies at a world point and where a unit can stand or aim. World coordinates are
 * reduced to 1,000-unit grid cells, which carry the areas and crossings, and to 250-unit coarse
 * cells, which carry the blocked and occupied state. The crossing tests read link bits from the
 * grid and decide whether a closed coarse cell is passable after all. The free-point search builds
 * on these: it tries the point itself, then finds a grid cell of the area, then a free coarse cell
 * around it. The target search ranks battle objects within a role's radius by route cost. Nothing
 * here keeps state of its own; battle data, simulation block and services are fetched on each use.
 */
#include "game/battle/behaviour/grid_point_queries.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/mount_waypoints.h"
#include "game/battle/behaviour/waypoint_steering.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_node_cells.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/sim/route_table_build.h"
#include "game/battle/sim/unit_runtime_record.h"

namespace {

constexpr float kCoarseCellSize = 250.0f;
constexpr uint8_t kSharedCellShape = 5;

int32_t CoarseAxis(float value) {
  // The negated comparison also catches NaN, for which a plain `value < 0` would be false.
  if (!(value >= 0.0f)) return 0;
  // Held in float first: a coordinate far outside the world would not fit
  // the integer it is truncated to.
  const float cell = std::min(value / kCoarseCellSize, static_cast<float>(kSimOccupancySide - 1));
  // 1,300 / 250 = 5.2 gives cell 5; a value beyond the field gives the last cell, so the result is
  // usable as an index.
  return static_cast<int32_t>(cell);
}

// Coarse cell (5, 9) lies in grid cell (1, 2). Null without battle data or off the field, and
// callers must test for it.
const BattleGridCell* GridCellOfCoarse(int32_t x, int32_t z) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || x < 0 || z < 0 || x >= kSimOccupancySide || z >= kSimOccupancySide) return nullptr;
  // Four coarse cells to a grid cell on each axis.
  return &block->grid[(z / 4) * kBattleGridSide + x / 4];
}

// Stage surfaces are in play (game-mode flag 0x4000, first word).
constexpr uint32_t kStageSurfaceMode = 0x4000u;

// The crossings byte of the cell's side that belongs to `area`: the main
// (second) area's, else the part's.
uint8_t CrossingsOf(const BattleGridCell& cell, int32_t area) {
  // The caller must know that the cell belongs to `area`: any area other than the main one gets
  // the part's byte. The bits are numbered by that area's own link slots.
  return cell.routeNodes[1] == area ? cell.baseBytes[1] : cell.baseBytes[0];
}

float ClampBehaviourCoordinate(float value) {
  // A NaN coordinate becomes 0 rather than travelling on.
  if (!(value >= 0.0f)) return 0.0f;
  return std::min(value, kBehaviourPointMost);
}

}  // namespace

// Angle 0 points along +z and a quarter turn along +x: 500 from (1000, 0, 1000) at angle 0 is
// (1000, 0, 1500). At the edge of the world the clamp can leave the point nearer than `distance`.
hxgl::S_VECTOR4 PointAtAngle(const hxgl::S_VECTOR4& from, float angle, float distance) {
  hxgl::S_VECTOR4 p{from.x + distance * std::sin(angle), from.y, from.z + distance * std::cos(angle), 1.0f};
  p.x = ClampBehaviourCoordinate(p.x);
  p.y = ClampBehaviourCoordinate(p.y);
  p.z = ClampBehaviourCoordinate(p.z);
  return p;
}

// Positive when `a` is the higher point: 100 up over 100 across is a quarter of pi. Points
// straight above each other give plus or minus half of pi; coinciding points are answered with 0
// beforehand.
float GetElevationAngle(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  const float dy = a.y - b.y;
  const float distance = std::sqrt(dx * dx + dz * dz);
  if (distance == 0.0f && dy == 0.0f) return 0.0f;
  return std::atan2(dy, distance);
}

// The main area is reported wherever the point lies in the cell; the part area only when the point
// falls on its side, so both can hold at once.
CellAreas GetCellAreasAt(const hxgl::S_VECTOR4& point) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return CellAreas{kBattleNoRouteNode, kBattleNoRouteNode};
  const BattleGridCell& cell = block->grid[GridCellNumberAt(point)];
  // A cell shared by its two areas counts whole for the part area too.
  const bool inPart = cell.routeNodes[0] != cell.routeNodes[1] &&
                      (cell.kind == kSharedCellShape || TestGridCellAt(point, cell) == cell.routeNodes[0]);
  return CellAreas{cell.routeNodes[1], inPart ? cell.routeNodes[0] : kBattleNoRouteNode};
}

// `area` should be a real area: kBattleNoRouteNode would match wherever no part area counts.
bool IsCellAreaAt(const hxgl::S_VECTOR4& point, int32_t area) {
  const CellAreas areas = GetCellAreasAt(point);
  return areas.main == area || areas.part == area;
}

CoarseCell CoarseCellAt(const hxgl::S_VECTOR4& point) { return CoarseCell{CoarseAxis(point.x), CoarseAxis(point.z)}; }

bool IsCoarseCellOccupied(int32_t x, int32_t z) {
  const BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr || x < 0 || z < 0 || x >= kSimOccupancySide || z >= kSimOccupancySide) return false;
  // One bit per coarse cell, lowest bit first: x 13 in row 2 is bit 5 of entry 1 in that row.
  return ((block->workArea[z * (kSimOccupancySide / 8) + x / 8] >> (x % 8)) & 1u) != 0;
}

bool IsCoarseCellBlocked(int32_t x, int32_t z) {
  const BattleGridCell* cell = GridCellOfCoarse(x, z);
  // Shared cells are passable here without regard to the stage; which areas may use them is
  // decided in IsCoarseCellUnavailable.
  if (cell != nullptr && cell->kind == kSharedCellShape) return false;
  if (cell != nullptr && TestGameModeFlags(kStageSurfaceMode, 0)) {
    // Stage surfaces ride over closed areas: their cells and the crossings
    // into them stay walkable whatever the stage's bitmap says.
    const int32_t gx = x / 4;
    const int32_t gz = z / 4;
    if (IsCellInState5Area(gx, gz)) return false;
    const BattleDataBlock* block = GetBattleDataBlock();
    const int32_t main = cell->routeNodes[1];
    static constexpr int32_t kAround[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& d : kAround) {
      const int32_t nx = gx + d[0];
      const int32_t nz = gz + d[1];
      if (nx < 0 || nz < 0 || nx >= kBattleGridSide || nz >= kBattleGridSide) continue;
      const int32_t other = block->grid[nz * kBattleGridSide + nx].routeNodes[1];
      // Only a real neighbouring area other than this cell's own, and in state 5, can open the
      // cell. The cheap tests stand before the state lookup and the crossing test.
      if (other == 0 || other >= kBattleNoRouteNode || other == main || !IsRouteNodeState5(other)) continue;
      if (IsAreaCrossingAtCell(gx, gz, main, other, true)) return false;
    }
  }
  // A cell off the field has no grid cell and skips both exceptions, so the service answers for it
  // as well.
  return GetBattleSimServices().isStageCellBlocked(x, z);
}

namespace {

// The neighbours a crossing test looks at: all four, the two along z or
// the two along x.
constexpr int32_t kCrossingBesideAll[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr int32_t kCrossingStepsAlongZ[2][2] = {{0, -1}, {0, 1}};
constexpr int32_t kCrossingStepsAlongX[2][2] = {{-1, 0}, {1, 0}};

// Covers the cell and both areas, since all four values index arrays further on.
bool InCrossingRange(int32_t x, int32_t z, int32_t c, int32_t d) {
  return x >= 0 && z >= 0 && x < kBattleGridSide && z < kBattleGridSide && c >= 0 && d >= 0 &&
         c < kBattleRouteNodes && d < kBattleRouteNodes;
}

// d's link slot back to c when that link is a shared one (type 2); -1
// otherwise or without a battle.
int32_t SharedSlotBack(const BattleDataBlock* block, int32_t c, int32_t d) {
  if (block == nullptr || c < 0 || d < 0 || c >= kBattleRouteNodes || d >= kBattleRouteNodes) return -1;
  // Slots belong to one direction: the slot of c toward d says nothing about the slot of d toward
  // c, so the way back needs its own lookup.
  const int32_t back = LinkSlotToward(d, c);
  return back >= 0 && block->routeNodes[d].links[back][kRouteLinkOpenByte] == kRouteLinkTypeShared ? back : -1;
}

// The neighbour list is a template argument so that its length comes from the array, and one body
// serves the lists of four and of two.
template <std::size_t N>
bool CrossingInCellOrBeside(int32_t x, int32_t z, int32_t c, int32_t d, bool bothWays,
                            const int32_t (&beside)[N][2]) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || !InCrossingRange(x, z, c, d)) return false;
  // Within one area no link is needed, so this must come before the slot lookup, which would find
  // none.
  if (c == d) return true;
  const int32_t slot = LinkSlotToward(c, d);
  if (slot < 0) return false;
  const BattleGridCell& cell = block->grid[z * kBattleGridSide + x];
  const bool sideOfC = cell.routeNodes[0] == c || cell.routeNodes[1] == c;
  // The cell must lie in c, the link must be a shared one, and the cell's bit for that slot must
  // be set: slot 3 is tested as bit 3, value 8.
  if (sideOfC && block->routeNodes[c].links[slot][kRouteLinkOpenByte] == kRouteLinkTypeShared &&
      ((CrossingsOf(cell, c) >> slot) & 1u) != 0) {
    return true;
  }
  if (!bothWays) return false;
  const int32_t back = SharedSlotBack(block, c, d);
  if (back < 0) return false;
  for (const auto& step : beside) {
    const int32_t nx = x + step[0];
    const int32_t nz = z + step[1];
    if (nx < 0 || nz < 0 || nx >= kBattleGridSide || nz >= kBattleGridSide) continue;
    const BattleGridCell& next = block->grid[nz * kBattleGridSide + nx];
    // A neighbour counts only if it lies in d, because CrossingsOf would otherwise return the byte
    // of some other area. Its bits are read with d's slot back to c.
    if (next.routeNodes[0] != d && next.routeNodes[1] != d) continue;
    if (((CrossingsOf(next, d) >> back) & 1u) != 0) return true;
  }
  return false;
}

}  // namespace

// The list runs across the named direction: a cell reached by a step along x looks along z. For a
// start at (10, 10), cell (11, 10) looks at (11, 9) and (11, 11) and not back at the start.
bool IsAreaCrossingNextToCell(int32_t a, int32_t x, int32_t z, int32_t d, bool bothWays, CrossingNextKind kind) {
  return kind == CrossingNextKind::kBesideAlongX
             ? CrossingInCellOrBeside(x, z, a, d, bothWays, kCrossingStepsAlongZ)
             : CrossingInCellOrBeside(x, z, a, d, bothWays, kCrossingStepsAlongX);
}

bool IsAreaCrossingAtCell(int32_t x, int32_t z, int32_t c, int32_t d, bool bothWays, bool neighbourSearch) {
  // A cell off the grid is no crossing, whatever lies beside it.
  if (!InCrossingRange(x, z, c, d)) return false;
  // The cell itself and its four direct neighbours are settled first; the wider search below adds
  // the cells one step further on, including the diagonals.
  if (CrossingInCellOrBeside(x, z, c, d, bothWays, kCrossingBesideAll)) return true;
  if (!neighbourSearch) return false;
  // A both-ways test whose way back is no shared link ends here: the cells
  // beside are asked only once the way back exists.
  if (bothWays && c != d && SharedSlotBack(GetBattleDataBlock(), c, d) < 0) return false;
  // A stepped cell may leave the grid; the range test inside the crossing test then answers false,
  // so no check is needed here.
  for (const auto& step : kCrossingStepsAlongX) {
    if (IsAreaCrossingNextToCell(c, x + step[0], z, d, bothWays, CrossingNextKind::kBesideAlongX)) return true;
  }
  for (const auto& step : kCrossingStepsAlongZ) {
    if (IsAreaCrossingNextToCell(c, x, z + step[1], d, bothWays, CrossingNextKind::kBesideAlongZ)) return true;
  }
  return false;
}

// Unlike the two tests it combines, this one depends on the asking area: a shared cell is open to
// its two areas and closed to others. Occupancy is tested last and applies to both kinds of cell.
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

// --------------------------------------------------- free standing points ---

namespace {

constexpr uint8_t kUnusableArea = 3;
// 512 cells of 250 units span 128,000 units, or 128 grid cells of four each.
constexpr int32_t kCoarseSide = 512;

// Area `area` is `want` itself (strict) or linked both ways to it.
bool AreaMatches(int32_t area, int32_t want, bool strict) {
  if (area < 0 || area >= kBattleNoRouteNode) return false;
  // A one-way link is not enough, as a unit placed in the linked area must also be able to get
  // back.
  return area == want || (!strict && AreAreasLinked(want, area) && AreAreasLinked(area, want));
}

}  // namespace

// An area out of range or without a record counts as usable, so true means a record was really
// found.
bool IsAreaUnusable(int32_t area) {
  const BattleRouteNodeRecord* record = area >= 0 && area < kBattleNoRouteNode ? GetRouteNodeRecord(area) : nullptr;
  return record != nullptr && record->barrier == kUnusableArea;
}

// The outputs start as the inputs and change only on success, so after false they still name the
// cell asked for.
bool FindFreeCoarseCell(int32_t* outX, int32_t* outZ, int32_t* outArea, int32_t x, int32_t z, int32_t area,
                        bool strict) {
  *outX = x;
  *outZ = z;
  *outArea = area;
  const bool closed = IsAreaClosed(area);
  // In a closed area a matching cell is accepted as it stands, without the occupied and blocked
  // tests.
  if (closed && TestGridCellKindCoarse(x, z, area)) return true;
  // Only the strict search gives up here; a loose one may still find a cell in a linked area.
  if (strict && IsAreaUnusable(area)) return false;
  // The first cell that passes is taken, so the order of the spiral table decides which one is
  // preferred.
  for (int32_t i = 0; i < kGridCellSpiralLength; ++i) {
    const int32_t cx = x + kGridCellSpiral[i][0];
    const int32_t cz = z + kGridCellSpiral[i][1];
    if (cx < 0 || cz < 0 || cx >= kCoarseSide || cz >= kCoarseSide) continue;
    // The area tests take a world point, so the middle of the cell stands for it: cell 5 gives 5 *
    // 250 + 125 = 1,375.
    const hxgl::S_VECTOR4 centre{static_cast<float>(cx) * kCoarseCellSize + kCoarseCellSize * 0.5f, 0.0f,
                                 static_cast<float>(cz) * kCoarseCellSize + kCoarseCellSize * 0.5f, 1.0f};
    const CellAreas areas = GetCellAreasAt(centre);
    int32_t found = kBattleNoRouteNode;
    if (AreaMatches(areas.main, area, strict)) {
      found = areas.main;
    } else if (AreaMatches(areas.part, area, strict)) {
      found = areas.part;
    }
    // Availability is asked for the area that matched, which in a loose search may differ from the
    // one requested; a shared cell would otherwise be judged for the wrong area.
    if (found >= kBattleNoRouteNode || IsCoarseCellUnavailable(centre, found)) continue;
    // Coarse cell 7 gives 7 * 250 / 1000 = grid cell 1. Cells of state-5 areas are offered only
    // when the search started from a closed area.
    if (IsCellInState5Area(cx * 250 / 1000, cz * 250 / 1000) && !closed) continue;
    *outX = cx;
    *outZ = cz;
    *outArea = found;
    return true;
  }
  return false;
}

// Like FindFreeCoarseCell, it leaves the given point and area in the outputs on every false
// return.
bool FindFreePointFrom(hxgl::S_VECTOR4* outPoint, int32_t* outArea, int32_t area, bool strict,
                       const hxgl::S_VECTOR4& point) {
  *outPoint = point;
  *outArea = area;
  const bool inside = point.x >= 0.0f && point.x < kBattleRecordWorldExtent && point.z >= 0.0f &&
                      point.z < kBattleRecordWorldExtent;
  // Area 0 is never taken as closed here: the point's own cell only answers
  // for a closed area of the field.
  if (area != 0 && IsAreaClosed(area) && inside && IsCellAreaAt(point, area)) return true;
  // Stands after the closed-area case, which is therefore accepted even if the area is unusable.
  // Here loose searches are refused too.
  if (IsAreaUnusable(area)) return false;
  // A point that is already free is returned exactly, not moved to the middle of its cell.
  if (inside && IsCellAreaAt(point, area) && !IsCoarseCellUnavailable(point, area)) return true;
  if (!inside) return false;
  const int32_t gx = static_cast<int32_t>(point.x) / 1000;
  const int32_t gz = static_cast<int32_t>(point.z) / 1000;
  int32_t cellX = gx;
  int32_t cellZ = gz;
  int32_t cellArea = area;
  const BattleSimBlock* work = GetBattleSimBlock();
  // The spiral may settle on another area than the one asked for; `cellArea` then carries it into
  // the finer search.
  if (work == nullptr || !FindAreaCellSpiral(*work, &cellX, &cellZ, &cellArea, gx, gz, area, strict)) return false;
  int32_t coarseX = 0;
  int32_t coarseZ = 0;
  int32_t coarseArea = cellArea;
  // Starts near the middle of the grid cell: cell 3 covers coarse cells 12 to 15, and 3 * 4 + 2 =
  // 14. The resulting point has height 0.
  if (!FindFreeCoarseCell(&coarseX, &coarseZ, &coarseArea, cellX * 4 + 2, cellZ * 4 + 2, cellArea, strict)) {
    return false;
  }
  *outPoint = {static_cast<float>(coarseX) * kCoarseCellSize + kCoarseCellSize * 0.5f, 0.0f,
               static_cast<float>(coarseZ) * kCoarseCellSize + kCoarseCellSize * 0.5f, 1.0f};
  *outArea = coarseArea;
  return true;
}

// ------------------------------------------------------------ target points

namespace {

// The look-out radius of a role for FindNearestTargetPoint; 0 for a role
// that does not look for target points.
float TargetPointRadius(uint8_t role, bool near) {
  // Roles 1 and 4 look 500 far when near and 4,000 otherwise; roles 15 and 19 look 2,000 and
  // 8,000.
  const float base = near ? 500.0f : 2000.0f;
  switch (role) {
    case 0:
    case 11:
      return base;
    case 1:
    case 4:
      return near ? base : base * 2.0f;
    case 15:
    case 19:
      return base * 4.0f;
    default:
      return 0.0f;
  }
}

}  // namespace

int32_t FindNearestTargetPoint(const BehaviourContext* context, bool near) {
  const UnitRuntimeRecord* unit = context != nullptr ? context->current : nullptr;
  if (unit == nullptr) return kUnitNoTargetPoint;
  const float radius = TargetPointRadius(unit->role, near);
  if (radius <= 0.0f) return kUnitNoTargetPoint;
  const int32_t list = GetUnitRecordSide(unit->unit) == 1 ? 1 : 0;
  const BattleAiServices& ai = GetBattleAiServices();
  const BattleSimServices& sim = GetBattleSimServices();
  const BattleDataBlock* data = GetBattleDataBlock();
  const RouteBuildState* routes = sim.routeTableState();
  int32_t best = kUnitNoTargetPoint;
  uint32_t bestCost = 0;
  // A side list holds at most one entry per battle object.
  for (int32_t position = 0; position < kUnitNoTargetPoint; ++position) {
    const int32_t entry = ai.sideBattleObject(list, position);
    // An entry out of range ends the list, whereas an object that cannot be read or is not in use
    // is only passed over.
    if (entry < 0 || entry >= kUnitNoTargetPoint) break;
    SimBattleObject object{};
    if (!sim.battleObject(entry, &object) || object.use == -1) continue;
    // Straight distance only limits the candidates. The choice among them goes by the route
    // table's cost from the unit's destination area, so a farther object can win over a nearer
    // one.
    if (HorizontalDistance(unit->position, object.position) > radius) continue;
    const uint32_t cost =
        GetRouteNodeTableEntry(data, routes, unit->destinationArea, GetGridCellInfluence(object.position));
    // The first candidate is taken whatever its cost, so the initial 0 in `bestCost` is not
    // compared. On equal cost the earlier list entry stays.
    if (best == kUnitNoTargetPoint || cost < bestCost) {
      best = entry;
      bestCost = cost;
    }
  }
  return best;
}
