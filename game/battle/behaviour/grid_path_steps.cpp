/*
 * Finds the next cell a mover should head for, first inside its own area and then across area
 * borders. The inner layer tests single cells and runs straight along one grid axis, then widens
 * the run across the other, so that the result is the far corner of a fully passable rectangle.
 * The outer layer asks the route table for the next area, finds the cell of the current area that
 * opens onto it, and once the mover stands there hands out the cell on the other side. The exit
 * search is either done afresh or answered from a crossing ring, and the three public entry points
 * differ just in that choice. Results go out through pointers, and the ring is the one state
 * changed directly here.
 */
#include "game/battle/behaviour/grid_path_steps.h"

#include <cstdlib>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_node_cells.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/sim/crossing_cell_cache.h"

namespace {

bool InPathGrid(int32_t v) { return v >= 0 && v < kBattleGridSide; }

// The grid test comes first and short-circuits, so IsCellFreeForNode is not asked about a cell
// outside the grid. The runs below rely on this to stop at the border.
bool InPathArea(const BattleSimBlock& work, int32_t x, int32_t z, int32_t area, bool strict) {
  return InPathGrid(x) && InPathGrid(z) && IsCellFreeForNode(x, z, work, area, strict);
}

int32_t StepSign(int32_t from, int32_t to) { return to > from ? 1 : (to < from ? -1 : 0); }

// The cells of one run axis: `along` the coordinate that moves, `across`
// the other.
struct PathAxis {
  // Borrowed, not owned: a PathAxis is built for one call and must not outlive the block.
  const BattleSimBlock* work;
  int32_t area;
  bool strict;
  bool alongX;
  bool In(int32_t along, int32_t across) const {
    // With `alongX` false the arguments change places: In(5, 9) then tests x 9, z 5.
    return alongX ? InPathArea(*work, along, across, area, strict) : InPathArea(*work, across, along, area, strict);
  }
};

// The start cell itself is not tested, so callers that care must test it first. From 10 toward 14
// with 11 and 12 in the area and 13 outside it, the result is 12. The step of 1 or -1 meets the
// target exactly, and with start equal to target the loop does not run.
int32_t RunOnAxis(const PathAxis& axis, int32_t start, int32_t across, int32_t target) {
  const int32_t step = StepSign(start, target);
  int32_t reached = start;
  while (reached != target && axis.In(reached + step, across)) reached += step;
  return reached;
}

// Moves the across coordinate toward `target` while its cell is in the
// area and a run along the axis from there still reaches `reached`.
int32_t RunAcrossAxis(const PathAxis& axis, int32_t along, int32_t across, int32_t reached, int32_t target) {
  const int32_t step = StepSign(across, target);
  int32_t at = across;
  // A new line is accepted only if its whole run gets as far as the first one did, which keeps
  // every accepted line equally long. With a first run from x 2 to 6, line z + 1 needs 2 to 6 in
  // the area as well; if its cell 5 is not, the result stays at z. The line at `across` is not
  // tested again, so `reached` must come from a run on it.
  while (at != target) {
    const int32_t next = at + step;
    if (!axis.In(along, next) || RunOnAxis(axis, along, next, reached) != reached) break;
    at = next;
  }
  return at;
}

}  // namespace

// ------------------------------------------------------------- single steps

bool StepTowardCellInArea(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t x, int32_t z,
                          int32_t targetX, int32_t targetZ, int32_t area, bool strict) {
  // The order settles ties, because a later step must be strictly nearer. From (5, 5) toward (8,
  // 8) both (6, 5) and (5, 6) are 5 away, and (6, 5) is kept.
  static constexpr int32_t kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  int32_t best = -1;
  int32_t bestSum = 0;
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t nx = x + kSteps[i][0];
    const int32_t nz = z + kSteps[i][1];
    // Nothing compares a neighbour with the cell stood on, so the step can lead away from the
    // target when no better neighbour is in the area.
    if (!InPathArea(work, nx, nz, area, strict)) continue;
    const int32_t sum = std::abs(targetX - nx) + std::abs(targetZ - nz);
    if (best < 0 || sum < bestSum) {
      best = i;
      bestSum = sum;
    }
  }
  *outX = best < 0 ? x : x + kSteps[best][0];
  *outZ = best < 0 ? z : z + kSteps[best][1];
  return best >= 0;
}

bool IsBlockedTowardTarget(const BattleSimBlock& work, int32_t x, int32_t z, int32_t targetX, int32_t targetZ,
                           int32_t area, bool strict) {
  if (x == targetX && z == targetZ) return false;
  // Without the inequality test StepSign would give 0 and the mover's own cell would be tested,
  // which would make a blocked mover look free.
  if (x != targetX && InPathArea(work, x + StepSign(x, targetX), z, area, strict)) return false;
  if (z != targetZ && InPathArea(work, x, z + StepSign(z, targetZ), area, strict)) return false;
  return true;
}

// ------------------------------------------------------------------- runs

int32_t RunAlongX(const BattleSimBlock& work, int32_t x, int32_t z, int32_t targetX, int32_t area, bool strict) {
  return RunOnAxis(PathAxis{&work, area, strict, true}, x, z, targetX);
}

// The moving coordinate comes first, so z precedes x here, unlike in RunAlongZThenX. Both are
// plain integers, and the compiler will not notice a swap.
int32_t RunAlongZ(const BattleSimBlock& work, int32_t z, int32_t x, int32_t targetZ, int32_t area, bool strict) {
  return RunOnAxis(PathAxis{&work, area, strict, false}, z, x, targetZ);
}

int32_t RunAlongXThenZ(const BattleSimBlock& work, int32_t x, int32_t z, int32_t reachedX, int32_t targetZ,
                       int32_t area, bool strict) {
  return RunAcrossAxis(PathAxis{&work, area, strict, true}, x, z, reachedX, targetZ);
}

int32_t RunAlongZThenX(const BattleSimBlock& work, int32_t x, int32_t z, int32_t reachedZ, int32_t targetX,
                       int32_t area, bool strict) {
  return RunAcrossAxis(PathAxis{&work, area, strict, false}, z, x, reachedZ, targetX);
}

void PlanStepInArea(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t x, int32_t z, int32_t targetX,
                    int32_t targetZ, int32_t area, bool strict) {
  // Equal distances run along x first. From (2, 2) to (8, 5) the x distance 6 beats 3, so x runs;
  // if it stops at 6, z then advances only while x 2 to 6 stays open on each line. The second run
  // reads the first one's result, so their order is fixed.
  if (std::abs(targetZ - z) > std::abs(targetX - x)) {
    *outZ = RunAlongZ(work, z, x, targetZ, area, strict);
    *outX = RunAlongZThenX(work, x, z, *outZ, targetX, area, strict);
  } else {
    *outX = RunAlongX(work, x, z, targetX, area, strict);
    *outZ = RunAlongXThenZ(work, x, z, *outX, targetZ, area, strict);
  }
}

bool NextCellTowardInArea(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t x, int32_t z,
                          int32_t area, int32_t targetX, int32_t targetZ, bool strict) {
  *outX = x;
  *outZ = z;
  if (x == targetX && z == targetZ) return true;
  // The runs do not test their start cell, so it is tested here before planning.
  if (!InPathArea(work, x, z, area, strict) || IsBlockedTowardTarget(work, x, z, targetX, targetZ, area, strict)) {
    return false;
  }
  int32_t cornerX = x;
  int32_t cornerZ = z;
  PlanStepInArea(work, &cornerX, &cornerZ, x, z, targetX, targetZ, area, strict);
  // A corner from which neither axis leads on would leave the mover stuck there, so it is refused.
  // A corner equal to the target passes, as the target does not count as blocked.
  if (IsBlockedTowardTarget(work, cornerX, cornerZ, targetX, targetZ, area, strict)) return false;
  *outX = cornerX;
  *outZ = cornerZ;
  return true;
}

bool IsStraightLineInArea(const BattleSimBlock& work, int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t area,
                          bool strict) {
  // Both ends are tested here because the loop below visits only the cells between them. It also
  // keeps the interpolated coordinate positive, so that truncation rounds down.
  if (!InPathArea(work, x0, z0, area, strict) || !InPathArea(work, x1, z1, area, strict)) return false;
  const int32_t dx = x1 - x0;
  const int32_t dz = z1 - z0;
  const bool alongX = std::abs(dx) >= std::abs(dz);
  const int32_t major = alongX ? std::abs(dx) : std::abs(dz);
  // Equal or touching ends, diagonal ones included, have no cell between them. Leaving here also
  // keeps `major` from being 0 in the division.
  if (major <= 1) return true;
  // `major` is unsigned length, so the slope carries the sign of the shorter axis alone; the
  // longer axis gets its direction from StepSign.
  const float slope = static_cast<float>(alongX ? dz : dx) / static_cast<float>(major);
  const float minorStart = static_cast<float>(alongX ? z0 : x0) + 0.5f;
  for (int32_t k = 1; k < major; ++k) {
    // From (0, 0) to (4, 2) the slope is 0.5 and the values 1.0, 1.5 and 2.0 give the cells (1,
    // 1), (2, 1) and (3, 2).
    const int32_t minor = static_cast<int32_t>(minorStart + static_cast<float>(k) * slope);
    const int32_t cx = alongX ? x0 + k * StepSign(x0, x1) : minor;
    const int32_t cz = alongX ? minor : z0 + k * StepSign(z0, z1);
    if (!InPathArea(work, cx, cz, area, strict)) return false;
  }
  return true;
}

// --------------------------------------------------------------- the exit cell

namespace {

// How the exit search finds the cell of `area` that opens onto `next`
// nearest to the mover: afresh, or through one of the crossing rings.
struct ExitCellFinder {
  CrossingCellCache* cache;  // null: afresh
  bool quartered;
  // Only part of the ring key; the route table itself is chosen by the `bypass` argument of
  // NextWaypointThrough.
  bool flagA;
};

bool FindExitCell(const BattleSimBlock& work, const ExitCellFinder& finder, int32_t* outX, int32_t* outZ, int32_t x,
                  int32_t z, int32_t area, int32_t next, int32_t targetX, int32_t targetZ, int32_t targetArea,
                  bool strict) {
  if (finder.cache == nullptr) return FindRouteNodeCellNear(work, outX, outZ, area, next, x, z, true, strict);
  CrossingCellRing* ring = &finder.cache->first;
  // Cell (70, 10) falls into ring 0 * 2 + 1 = 1, cell (70, 70) into ring 3. The index holds only
  // for cells on the grid, which the caller has checked.
  if (finder.quartered) ring = &finder.cache->quarters[(z / 64) * 2 + x / 64];
  const CrossingCellKey key{x, z, targetX, targetZ, area, next, finder.flagA, strict, targetArea, finder.quartered};
  int32_t foundArea = area;
  return FindCrossingCellCached(work, ring, outX, outZ, &foundArea, key);
}

bool NextWaypointThrough(const BattleSimBlock& work, const ExitCellFinder& finder, int32_t x, int32_t z, int32_t area,
                         int32_t targetX, int32_t targetZ, int32_t targetArea, bool bypass, bool strict,
                         GridStepCell* out) {
  if (area == targetArea) {
    // Inside the target's area the target cell is the way on; a mover
    // off the area's cells first steps back onto them.
    *out = GridStepCell{targetX, targetZ, targetArea};
    if (!InPathArea(work, x, z, area, strict) && std::abs(targetX - x) + std::abs(targetZ - z) > 1) {
      StepTowardCellInArea(work, &out->x, &out->z, x, z, targetX, targetZ, area, strict);
    }
    return true;
  }
  *out = GridStepCell{targetX, targetZ, area};
  // These checks must precede the search: the quarter index and the area lookups depend on them.
  if (area < 0 || area >= kBattleRouteNodes || !InPathGrid(x) || !InPathGrid(z)) return false;
  const int32_t next = NextAreaToward(GetBattleDataBlock(), GetBattleSimServices().routeTableState(), area,
                                      targetArea, bypass ? kRouteTableB : kRouteTableA, false);
  if (next >= kBattleRouteNodes) return false;
  int32_t exitX = x;
  int32_t exitZ = z;
  const bool found = FindExitCell(work, finder, &exitX, &exitZ, x, z, area, next, targetX, targetZ, targetArea, strict);
  const bool standing = exitX == x && exitZ == z;
  const bool atTarget = exitX == targetX && exitZ == targetZ;
  // Three cases go on to the cell across: no exit found, the mover already on it, or the exit
  // being the target cell. Handing out the mover's own cell would leave it standing there.
  if (found && !standing && !atTarget) {
    *out = GridStepCell{exitX, exitZ, area};
    return true;
  }
  // At the exit: the cell across it in the next area.
  int32_t acrossX = exitX;
  int32_t acrossZ = exitZ;
  // The result carries `next` as its area, which is how the caller learns that this step changes
  // areas. If this fails too, `out` still holds the target cell and `area` set above.
  if (FindSplitCellAround(work, exitX, exitZ, &acrossX, &acrossZ, area, next, true, strict)) {
    *out = GridStepCell{acrossX, acrossZ, next};
    return true;
  }
  return false;
}

}  // namespace

bool FindCrossingCellCached(const BattleSimBlock& work, CrossingCellRing* ring, int32_t* outX, int32_t* outZ,
                            int32_t* outArea, const CrossingCellKey& key) {
  // Serves both as the question put to the ring and as the node stored after a miss, so the keys
  // compared and the keys kept cannot differ.
  const CrossingCellNode asked{0,
                               0,
                               static_cast<uint8_t>(key.fromArea),
                               {key.x, key.z},
                               {key.x2, key.z2},
                               static_cast<uint8_t>(key.fromArea),
                               static_cast<uint8_t>(key.toArea),
                               static_cast<uint8_t>(key.flagA ? 1 : 0),
                               static_cast<uint8_t>(key.flagB ? 1 : 0),
                               static_cast<uint8_t>(key.goalArea)};
  if (const CrossingCellNode* hit = FindCrossingCellNode(ring, asked, key.quartered)) {
    *outX = hit->resultX;
    *outZ = hit->resultZ;
    *outArea = hit->resultArea;
    return true;
  }
  int32_t x = key.x;
  int32_t z = key.z;
  bool found = false;
  if (key.quartered) {
    // Aimed at the next area's own cell when the goal lies further on.
    int32_t aimX = key.x2;
    int32_t aimZ = key.z2;
    // If the next area is already the goal, the aim stays on the target cell itself.
    if (key.toArea != key.goalArea) GetRouteNodeCell(key.toArea, &aimX, &aimZ);
    found = GetBattleSimServices().findAreaCellNear(work, &x, &z, key.fromArea, key.toArea, key.x, key.z, aimX, aimZ,
                                                    key.flagB);
  } else {
    found = FindRouteNodeCellNear(work, &x, &z, key.fromArea, key.toArea, key.x, key.z, true, key.flagB);
  }
  *outArea = key.fromArea;
  // A failure is not remembered under its key, so the same question is searched again next time.
  if (!found) {
    EmptyCrossingCellNode(ring);
    *outX = key.x;
    *outZ = key.z;
    return false;
  }
  // The copy overwrites the whole node, so the found cell must be written after it.
  CrossingCellNode* node = TakeCrossingCellNode(ring);
  *node = asked;
  node->resultX = x;
  node->resultZ = z;
  *outX = x;
  *outZ = z;
  return true;
}

bool NextExitCell(const BattleSimBlock& work, int32_t x, int32_t z, int32_t area, int32_t targetX, int32_t targetZ,
                  int32_t targetArea, bool bypass, bool strict, GridStepCell* out) {
  // With a null cache no key is built, so the flag given to the finder has no effect here.
  return NextWaypointThrough(work, ExitCellFinder{nullptr, false, bypass}, x, z, area, targetX, targetZ, targetArea,
                             bypass, strict, out);
}

bool NextWaypointCached(CrossingCellCache* cache, const BattleSimBlock& work, int32_t x, int32_t z, int32_t area,
                        int32_t targetX, int32_t targetZ, int32_t targetArea, bool flagA, bool strict,
                        GridStepCell* out) {
  return NextWaypointThrough(work, ExitCellFinder{cache, false, flagA}, x, z, area, targetX, targetZ, targetArea,
                             flagA, strict, out);
}

bool NextWaypointQuartered(CrossingCellCache* cache, const BattleSimBlock& work, int32_t x, int32_t z, int32_t area,
                           int32_t targetX, int32_t targetZ, int32_t targetArea, bool flagA, bool strict,
                           GridStepCell* out) {
  // Because these rings compare keys divided by 5, movers at x 40 and x 44 can share an answer.
  // The exit may therefore have been searched from a neighbouring start cell.
  return NextWaypointThrough(work, ExitCellFinder{cache, true, flagA}, x, z, area, targetX, targetZ, targetArea,
                             flagA, strict, out);
}
