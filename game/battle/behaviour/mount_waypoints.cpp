/*
 * Picks the point a mount should walk to next on its way to a target, using two grids: grid cells
 * 1,000 units wide and the 4 by 4 coarse cells of 250 inside each. MountNextWaypoint first runs
 * MountStepThroughAreas, which turns the next grid cell or neighbouring area into a goal point,
 * then MountStepCoarse, which looks for a way to that goal past blocked coarse cells. A detour
 * cell found by either stage is kept in the mount's destinationCell and flags, so it outlasts the
 * call and steers the following ones. The grid searches share the crossing-cell cache of the
 * battle block.
 */
#include "game/battle/behaviour/mount_waypoints.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/behaviour/grid_path_steps.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/waypoint_steering.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/mount_record.h"

namespace {

constexpr int32_t kWaypointGridSide = 128;
constexpr uint8_t kWaypointSplitCell = 5;

// A grid index outside the grid reads 0.
int32_t WaypointGridAxis(int32_t v) { return v >= 0 && v < kWaypointGridSide ? v : 0; }

// GetGridCell takes the row before the column, so the arguments swap here. An index outside the
// grid is replaced by itself alone: (130, 5) reads cell (0, 5).
const BattleGridCell* WaypointGridCell(int32_t x, int32_t z) {
  return GetGridCell(WaypointGridAxis(z), WaypointGridAxis(x));
}

hxgl::S_VECTOR4 CoarseCentre(int32_t c, int32_t r) {
  return hxgl::S_VECTOR4{static_cast<float>(c * 250 + 125), 0.0f, static_cast<float>(r * 250 + 125), 1.0f};
}

}  // namespace

// Hands its indices on unclamped, unlike WaypointGridCell, and answers false when that yields no
// cell. A cell can name two areas, and either one matches.
bool GridCellNamesArea(int32_t x, int32_t z, int32_t area) {
  const BattleGridCell* cell = GetGridCell(z, x);
  return cell != nullptr && (cell->routeNodes[0] == area || cell->routeNodes[1] == area);
}

// Kinds 1 to 4 put the point 250 off the cell centre on both axes, the two sides lying opposite
// each other. Cell (2, 3) of kind 2 has its centre at (2500, 3500): the first side gives (2750,
// 3250), the other (2250, 3750).
hxgl::S_VECTOR4 CutCellPoint(int32_t x, int32_t z, int32_t kind, bool firstSide) {
  const float cx = static_cast<float>(x * 1000 + 500);
  const float cz = static_cast<float>(z * 1000 + 500);
  const float s = firstSide ? 250.0f : -250.0f;
  switch (kind) {
    case 1: return hxgl::S_VECTOR4{cx + s, 0.0f, cz + s, 1.0f};
    case 2: return hxgl::S_VECTOR4{cx + s, 0.0f, cz - s, 1.0f};
    case 3: return hxgl::S_VECTOR4{cx - s, 0.0f, cz - s, 1.0f};
    case 4: return hxgl::S_VECTOR4{cx - s, 0.0f, cz + s, 1.0f};
    default: return hxgl::S_VECTOR4{cx, 0.0f, cz, 1.0f};
  }
}

// A split cell that names the area first passes with no look at its coarse cells. Otherwise one
// blocked coarse cell among the 16 closes the whole grid cell.
bool IsGridCellOpenForArea(int32_t x, int32_t z, int32_t area) {
  const BattleGridCell* cell = WaypointGridCell(x, z);
  if (cell != nullptr && cell->kind == kWaypointSplitCell && cell->routeNodes[0] == area) return true;
  for (int32_t j = 0; j < 4; ++j) {
    for (int32_t i = 0; i < 4; ++i) {
      if (IsCoarseCellBlocked(4 * x + i, 4 * z + j)) return false;
    }
  }
  return true;
}

void PickOpenCoarseCell(int32_t x, int32_t z, int32_t* outC, int32_t* outR) {
  // The inner four coarse cells are tried before the full 16, which keeps the point off the cell's
  // rim when possible. For grid cell (2, 3) that is columns 9 to 10 and rows 13 to 14 first, then
  // 8 to 11 and 12 to 15. With all blocked the answer is still (9, 13), so a caller cannot tell
  // that case apart.
  for (const int32_t first : {1, 0}) {
    const int32_t last = first == 1 ? 2 : 3;
    for (int32_t j = first; j <= last; ++j) {
      for (int32_t i = first; i <= last; ++i) {
        if (IsCoarseCellBlocked(4 * x + i, 4 * z + j)) continue;
        *outC = 4 * x + i;
        *outR = 4 * z + j;
        return;
      }
    }
  }
  *outC = 4 * x + 1;
  *outR = 4 * z + 1;
}

hxgl::S_VECTOR4 GridCellStandPoint(int32_t x, int32_t z, int32_t area) {
  const BattleGridCell* cell = WaypointGridCell(x, z);
  const int32_t kind = cell != nullptr ? cell->kind : 0;
  // The cell pointer is not null here, because a missing cell reads as kind 0. An area that is not
  // the cell's first one gets the opposite side, even if the cell does not name it.
  if (kind != 0 && kind != kWaypointSplitCell) return CutCellPoint(x, z, kind, cell->routeNodes[0] == area);
  if (IsGridCellOpenForArea(x, z, area)) {
    return hxgl::S_VECTOR4{static_cast<float>(x * 1000 + 500), 0.0f, static_cast<float>(z * 1000 + 500), 1.0f};
  }
  int32_t c = 0;
  int32_t r = 0;
  PickOpenCoarseCell(x, z, &c, &r);
  return CoarseCentre(c, r);
}

// Walks from (x1, z1) back to (x0, z0), one cell at a time along the longer axis; equal lengths
// walk along z. The two end cells are not tested, so equal or touching cells pass at once.
bool IsCoarseLineInArea(int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t area) {
  const int32_t dx = x0 - x1;
  const int32_t dz = z0 - z1;
  const bool alongX = std::abs(dx) > std::abs(dz);
  const int32_t major = alongX ? std::abs(dx) : std::abs(dz);
  if (major <= 1) return true;
  const int32_t minorDiff = alongX ? dz : dx;
  const int32_t majorStep = (alongX ? dx : dz) > 0 ? 1 : -1;
  const float minorStep = static_cast<float>(minorDiff) / static_cast<float>(major);
  int32_t m = alongX ? x1 : z1;
  float minor = static_cast<float>(alongX ? z1 : x1) + 0.5f;
  const auto visit = [&](int32_t a, int32_t b) {
    return alongX ? IsCellOpenForArea(a, b, area) : IsCellOpenForArea(b, a, area);
  };
  for (int32_t step = 1; step < major; ++step) {
    m += majorStep;
    minor += minorStep;
    // Where the line lies between two cells of the minor axis, both must be open. From (0, 0) to
    // (4, 2) the walk starts at column 4 with minor 2.5 and steps by -0.5: column 3 tests row 2
    // alone, column 2 tests rows 1 and 2, column 1 tests row 1 alone.
    const int32_t low = static_cast<int32_t>(minor);
    if (!visit(m, low)) return false;
    if (minor > static_cast<float>(low) && !visit(m, low + 1)) return false;
  }
  return true;
}

bool HasFreePassage(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b, int32_t area) {
  const CoarseCell from = CoarseCellAt(a);
  const CoarseCell to = CoarseCellAt(b);
  return IsCoarseLineInArea(from.x, from.z, to.x, to.z, area);
}

bool IsGridStepStraight(const BattleSimBlock& work, int32_t x, int32_t z, int32_t toX, int32_t toZ,
                        const CoarseCell& from, const CoarseCell& to, int32_t area) {
  // Passing here needs both the grid line and the finer coarse line to be clear.
  if (IsStraightLineInArea(work, x, z, toX, toZ, area, false) && IsCoarseLineInArea(from.x, from.z, to.x, to.z, area)) {
    return true;
  }
  // The same cell or a side neighbour passes whatever the coarse line said; a diagonal neighbour
  // counts as distance 2 and needs the second line test.
  return std::abs(toX - x) + std::abs(toZ - z) <= 1 || IsStraightLineInArea(work, x, z, toX, toZ, area, true);
}

float ChooseMountHeading(const MountRecord& mount, float wanted, const MountStepOps& ops) {
  constexpr float kLookAhead = 300.0f;
  // A heading passes when the cell 300 ahead is free and the ray to it is clear; with no ray
  // service the cell alone decides.
  const auto passes = [&](float angle) {
    if (IsPointCellBlocked(PointAtAngle(mount.position, angle, kLookAhead))) return false;
    return ops.isRayBlocked == nullptr || !ops.isRayBlocked(mount.position, angle, kLookAhead);
  };
  if (passes(wanted)) return wanted;
  // The lowest bit of the mount's number sets the turning direction, so mounts that differ in it
  // search opposite ways round.
  const float step = (mount.mount & 1) != 0 ? hxgl::kHalfPi : -hxgl::kHalfPi;
  float angle = wanted;
  for (int32_t attempt = 0; attempt < 7; ++attempt) {
    angle = WrapAngleOnce(angle + step);
    if (passes(angle)) return angle;
  }
  // Reached when no tried heading passed; this one is not tested. A draw of 0 gives -pi and 32768
  // gives 0. The shared generator is drawn on this path alone, so an added or dropped draw shifts
  // the later numbers of the simulation.
  return static_cast<float>(NextRandom()) * hxgl::kTwoPi / 65536.0f - hxgl::kPi;
}

// ------------------------------------------------------ the between-cells search

bool IsReachableByRuns(const BattleSimBlock& work, int32_t fromX, int32_t fromZ, int32_t toX, int32_t toZ,
                       int32_t area, bool strict) {
  // Follows an L-shaped or stair-like way by running along one axis, then the other, each run
  // starting where the last one ended. The longer axis goes first, x on a tie: from (2, 3) to (6,
  // 4) starts along x.
  const bool zFirst = std::abs(toZ - fromZ) > std::abs(toX - fromX);
  int32_t x = fromX;
  int32_t z = fromZ;
  for (int32_t pass = 0; pass < 8; ++pass) {
    bool progress = false;
    if (zFirst) {
      z = RunAlongZ(work, z, x, toZ, area, strict);
      const int32_t nx = RunAlongX(work, x, z, toX, area, strict);
      progress = nx != x;
      x = nx;
    } else {
      x = RunAlongX(work, x, z, toX, area, strict);
      const int32_t nz = RunAlongZ(work, z, x, toZ, area, strict);
      progress = nz != z;
      z = nz;
    }
    if (x == toX && z == toZ) return true;
    // When the second axis did not move, the next pass would repeat the first run from its own
    // end, so the search gives up.
    if (!progress) return false;
  }
  return false;
}

bool FindCellBetween(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t area, int32_t fromX,
                     int32_t fromZ, int32_t toX, int32_t toZ, bool strict) {
  *outX = fromX;
  *outZ = fromZ;
  // The outputs already hold the start cell, so a refused area or a failed search leaves them
  // valid.
  if (area < 0 || area >= kBattleRouteNodes) return false;
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(area);
  // A count beyond the list's capacity (a damaged record) is cut to it.
  const int32_t count =
      record == nullptr || record->cells == nullptr ? 0 : std::clamp(record->cellCount, 0, record->cellCapacity);
  const auto centreDistance = [](int32_t ax, int32_t az, int32_t bx, int32_t bz) {
    const float dx = static_cast<float>((ax - bx) * 1000);
    const float dz = static_cast<float>((az - bz) * 1000);
    return std::sqrt(dx * dx + dz * dz);
  };
  bool found = false;
  float best = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    // A list entry packs row times 128 plus column: 389 is column 5, row 3.
    const int32_t x = record->cells[i] % kWaypointGridSide;
    const int32_t z = record->cells[i] / kWaypointGridSide;
    // An entry past the grid's last row is skipped; the mount's own cell
    // is no step on.
    if (z >= kWaypointGridSide || (x == fromX && z == fromZ)) continue;
    // Both legs must be reachable by runs, so the cell really joins start and goal.
    if (!IsReachableByRuns(work, fromX, fromZ, x, z, area, strict) ||
        !IsReachableByRuns(work, x, z, toX, toZ, area, strict)) {
      continue;
    }
    const float cost = centreDistance(fromX, fromZ, x, z) + centreDistance(x, z, toX, toZ);
    // The cost is the sum of the two straight centre distances, not the length walked. Equal costs
    // keep the earlier entry, so the order of the area's cell list decides ties.
    if (found && !(cost < best)) continue;
    found = true;
    best = cost;
    *outX = x;
    *outZ = z;
  }
  return found;
}

bool FindCellBetweenCached(BetweenCellCache* cache, const BattleSimBlock& work, int32_t* outX, int32_t* outZ,
                           int32_t* outArea, bool strict, int32_t fromX, int32_t fromZ, int32_t toX, int32_t toZ,
                           int32_t area, bool flag) {
  *outArea = area;
  const uint8_t areaByte = static_cast<uint8_t>(area);
  // The key holds `flag`, while the search uses `strict`. Callers must pass the same value for
  // both, as MountGoBetween does, or a strict question could be answered with a loose result.
  const CrossingCellNode asked{0, 0, areaByte, {fromX, fromZ}, {toX, toZ}, areaByte, areaByte,
                               static_cast<uint8_t>(flag ? 1 : 0), 0, 0};
  if (const CrossingCellNode* hit = FindCrossingCellNode(cache, asked, false)) {
    *outX = hit->resultX;
    *outZ = hit->resultZ;
    return true;
  }
  int32_t x = fromX;
  int32_t z = fromZ;
  if (!FindCellBetween(work, &x, &z, area, fromX, fromZ, toX, toZ, strict)) {
    EmptyCrossingCellNode(cache);
    *outX = fromX;
    *outZ = fromZ;
    return false;
  }
  CrossingCellNode* node = TakeCrossingCellNode(cache);
  *node = asked;
  // The result goes in after the key is copied, since that copy sets both result fields to 0.
  node->resultX = x;
  node->resultZ = z;
  *outX = x;
  *outZ = z;
  return true;
}

// ------------------------------------------------------------- the area-level steps

namespace {

int32_t AreaUnder(const MountRecord& mount) { return GetAreaUnderRecord(mount.position); }

void MountCell(const MountRecord& mount, int32_t* x, int32_t* z) { MountGridCell(mount.position, x, z); }

void StayPut(const MountRecord& mount, hxgl::S_VECTOR4* outPoint, int32_t* outArea) {
  *outPoint = mount.position;
  *outArea = AreaUnder(mount);
}

// destinationCell is shared by two units: grid cells of 1,000 under the fine flag and coarse cells
// of 250 under the coarse flag. Setting one flag must clear the other, or the numbers would be
// read in the wrong unit.
void SetFineDestination(MountRecord* mount, int32_t x, int32_t z) {
  mount->destinationCell[0] = x;
  mount->destinationCell[1] = z;
  mount->flags = (mount->flags | kMountFineDestination) & ~kMountCoarseDestination;
}

hxgl::S_VECTOR4 GridCentre(int32_t x, int32_t z) {
  return hxgl::S_VECTOR4{static_cast<float>(x * 1000 + 500), 0.0f, static_cast<float>(z * 1000 + 500), 1.0f};
}

}  // namespace

bool MountNextCell(MountRecord* mount, BattleSimBlock* work, GridStepCell* out, const hxgl::S_VECTOR4& target,
                   int32_t targetArea) {
  const int32_t area = AreaUnder(*mount);
  // A stored grid cell replaces the search and is given the area now under the mount, so it does
  // not count as a crossing.
  if ((mount->flags & kMountFineDestination) != 0) {
    *out = GridStepCell{mount->destinationCell[0], mount->destinationCell[1], area};
    return true;
  }
  int32_t x = 0;
  int32_t z = 0;
  MountCell(*mount, &x, &z);
  int32_t tx = 0;
  int32_t tz = 0;
  MountGridCell(target, &tx, &tz);
  // The range test comes first so that 128, no area, is not asked for its state and takes the
  // quartered search.
  const auto search = area < kMountNoArea && IsRouteNodeState3Or4(area) ? &NextWaypointCached : &NextWaypointQuartered;
  return search(&work->crossingCells, *work, x, z, area, tx, tz, targetArea, true, true, out) ||
         search(&work->crossingCells, *work, x, z, area, tx, tz, targetArea, true, false, out);
}

bool MountCrossIntoArea(const MountRecord& mount, hxgl::S_VECTOR4* outPoint, int32_t* outArea, int32_t next,
                        int32_t x, int32_t z, bool* blocked) {
  const int32_t area = AreaUnder(mount);
  if (next == area) return false;
  // Without a link the mount stays where it is, yet the answer is true, so the caller still treats
  // the step as a crossing.
  if (!FindRouteNodeLink(area, next)) {
    StayPut(mount, outPoint, outArea);
    return true;
  }
  const int32_t slot = LinkSlotToward(next, area);
  const BattleGridCell* cell = WaypointGridCell(x, z);
  // The slot is the one of `next` that leads back to the mount's area; with slot 2, a mask of 4
  // has the bit and a mask of 3 does not. `blocked` is only raised here, so the caller must clear
  // it beforehand.
  if (cell != nullptr && (slot < 0 || ((CellLinkMask(*cell, next) >> slot) & 1u) == 0)) *blocked = true;
  *outPoint = GridCellStandPoint(x, z, next);
  *outArea = next;
  return true;
}

bool MountGoStraight(const MountRecord& mount, const BattleSimBlock& work, const GridStepCell& next,
                     const hxgl::S_VECTOR4& target, int32_t targetArea, hxgl::S_VECTOR4* outPoint, int32_t* outArea) {
  const int32_t area = AreaUnder(mount);
  int32_t x = 0;
  int32_t z = 0;
  MountCell(mount, &x, &z);
  int32_t tx = 0;
  int32_t tz = 0;
  MountGridCell(target, &tx, &tz);
  // The exact target is used only in the last cell and the same area; before that the mount heads
  // for cell centres.
  const hxgl::S_VECTOR4 p = next.x == tx && next.z == tz && area == targetArea ? target : GridCentre(next.x, next.z);
  const CoarseCell from = CoarseCellAt(mount.position);
  const CoarseCell to = CoarseCellAt(p);
  if (!IsGridStepStraight(work, x, z, next.x, next.z, from, to, area)) return false;
  *outPoint = p;
  *outArea = area;
  return true;
}

bool MountGoInArea(const MountRecord& mount, const BattleSimBlock& work, const GridStepCell& next, bool strict,
                   hxgl::S_VECTOR4* outPoint, int32_t* outArea) {
  const int32_t area = AreaUnder(mount);
  int32_t x = 0;
  int32_t z = 0;
  MountCell(mount, &x, &z);
  int32_t cx = x;
  int32_t cz = z;
  if (!NextCellTowardInArea(work, &cx, &cz, x, z, area, next.x, next.z, strict)) return false;
  *outPoint = GridCellStandPoint(cx, cz, area);
  *outArea = area;
  return true;
}

bool MountGoBetween(MountRecord* mount, BattleSimBlock* work, const GridStepCell& next, bool strict,
                    hxgl::S_VECTOR4* outPoint, int32_t* outArea) {
  const int32_t area = AreaUnder(*mount);
  int32_t x = 0;
  int32_t z = 0;
  MountCell(*mount, &x, &z);
  int32_t bx = x;
  int32_t bz = z;
  int32_t foundArea = area;
  if (!FindCellBetweenCached(&work->crossingCells.betweenCells, *work, &bx, &bz, &foundArea, strict, x, z, next.x,
                             next.z, area, strict)) {
    return false;
  }
  // The cell found is stored for the next call, and this call answers with the mount's own
  // position. MountNextCell then returns the stored cell until the fine flag is cleared.
  SetFineDestination(mount, bx, bz);
  StayPut(*mount, outPoint, outArea);
  return true;
}

bool MountStepToAreaCentre(MountRecord* mount, const GridStepCell& next, hxgl::S_VECTOR4* outPoint,
                           int32_t* outArea) {
  const int32_t area = AreaUnder(*mount);
  int32_t cx = 0;
  int32_t cz = 0;
  GetRouteNodeCell(area < kMountNoArea ? area : 0, &cx, &cz);
  int32_t x = 0;
  int32_t z = 0;
  MountCell(*mount, &x, &z);
  // A centre cell equal to the mount's cell or to the step that just failed would bring nothing
  // new.
  if ((cx == x && cz == z) || (cx == next.x && cz == next.z)) return false;
  SetFineDestination(mount, cx, cz);
  StayPut(*mount, outPoint, outArea);
  return true;
}

bool MountStepThroughAreas(MountRecord* mount, hxgl::S_VECTOR4* outPoint, int32_t* outArea, bool* crossing,
                           bool* blocked, const hxgl::S_VECTOR4& target, int32_t targetArea) {
  *crossing = false;
  *blocked = false;
  StayPut(*mount, outPoint, outArea);
  // A stored coarse cell comes before any area search, so a detour around an obstacle is finished
  // first.
  if ((mount->flags & kMountCoarseDestination) != 0) {
    *outPoint = CoarseCentre(mount->destinationCell[0], mount->destinationCell[1]);
    return false;
  }
  BattleSimBlock* work = GetBattleSimBlock();
  GridStepCell next{};
  if (work == nullptr || !MountNextCell(mount, work, &next, target, targetArea)) return true;
  if (MountCrossIntoArea(*mount, outPoint, outArea, next.area, next.x, next.z, blocked)) {
    *crossing = true;
    return false;
  }
  // Order matters: strict tries come before loose ones, and a direct move before a stored detour.
  // The chain stops at the first success, so at most one try writes destinationCell.
  if (MountGoStraight(*mount, *work, next, target, targetArea, outPoint, outArea) ||
      MountGoInArea(*mount, *work, next, true, outPoint, outArea) ||
      MountGoBetween(mount, work, next, true, outPoint, outArea) ||
      MountGoInArea(*mount, *work, next, false, outPoint, outArea) ||
      MountGoBetween(mount, work, next, false, outPoint, outArea) ||
      MountStepToAreaCentre(mount, next, outPoint, outArea)) {
    return false;
  }
  // Every try failed: stored destinations are dropped so they cannot repeat the failure, and a
  // request for state 13 is raised.
  mount->flags = (mount->flags & ~(kMountFineDestination | kMountCoarseDestination)) | kMountRequestState13;
  StayPut(*mount, outPoint, outArea);
  return true;
}

// ----------------------------------------------------------------- the coarse steps

bool MountTryDirectWaypoint(const MountRecord& mount, const hxgl::S_VECTOR4& goal, int32_t goalArea, bool strict,
                            hxgl::S_VECTOR4* outPoint, int32_t* outArea) {
  const int32_t area = AreaUnder(mount);
  // `strict` here means that the goal lies across an area border, so both areas count; otherwise
  // the line must stay open for the mount's own area.
  const bool straight = strict ? IsLineWalkableBetween(mount.position, goal, area, goalArea)
                               : HasFreePassage(mount.position, goal, area);
  if (!straight) return false;
  *outPoint = goal;
  *outArea = goalArea;
  return true;
}

bool MountTryStepWaypoint(const MountRecord& mount, const hxgl::S_VECTOR4& goal, int32_t goalArea, bool strict,
                          hxgl::S_VECTOR4* outPoint, int32_t* outArea) {
  const int32_t area = AreaUnder(mount);
  const CoarseCell own = CoarseCellAt(mount.position);
  // A mount standing in a blocked coarse cell is sent straight to the goal, since scans starting
  // from that cell come later.
  const bool blocked = strict ? IsCoarseCellBlockedForAreas(own.x, own.z, area, goalArea)
                              : !IsCellOpenForArea(own.x, own.z, area);
  if (!blocked) return false;
  *outPoint = goal;
  *outArea = goalArea;
  return true;
}

bool MountTryScanWaypoint(const MountRecord& mount, const hxgl::S_VECTOR4& goal, int32_t goalArea, bool strict,
                          hxgl::S_VECTOR4* outPoint, int32_t* outArea) {
  const int32_t area = AreaUnder(mount);
  const CoarseCell from = CoarseCellAt(mount.position);
  const CoarseCell to = CoarseCellAt(goal);
  int32_t c = 0;
  int32_t r = 0;
  const bool found = strict ? FindRowOpening(from.x, from.z, to.x, to.z, goalArea, area, true, &c, &r)
                            : FindColumnOpening(from.x, from.z, to.x, to.z, area, area, false, &c, &r);
  if (!found) return false;
  // The mount's number goes into the choice of the place within the opening.
  CellPlacePoint(c, r, mount.mount, outPoint);
  *outArea = strict && IsPointInArea(*outPoint, goalArea) ? goalArea : area;
  return true;
}

bool MountTryCellStep(MountRecord* mount, const hxgl::S_VECTOR4& goal, hxgl::S_VECTOR4* outPoint, int32_t* outArea) {
  const int32_t area = AreaUnder(*mount);
  const CoarseCell from = CoarseCellAt(mount->position);
  const CoarseCell to = CoarseCellAt(goal);
  int32_t c = 0;
  int32_t r = 0;
  if (!ScanLineForOpening(from.x, from.z, to.x, to.z, area, area, false, &c, &r)) return false;
  // The opening is kept as a coarse cell, and the next call heads for its centre through
  // MountStepThroughAreas.
  mount->destinationCell[0] = c;
  mount->destinationCell[1] = r;
  mount->flags = (mount->flags | kMountCoarseDestination) & ~kMountFineDestination;
  StayPut(*mount, outPoint, outArea);
  return true;
}

// True means the goal itself was handed out without a clear way to it; false means a tested
// waypoint, a stored detour or a closed link.
bool MountStepCoarse(MountRecord* mount, hxgl::S_VECTOR4* outPoint, int32_t* outArea, const hxgl::S_VECTOR4& goal,
                     int32_t goalArea, bool strict) {
  if (MountTryDirectWaypoint(*mount, goal, goalArea, strict, outPoint, outArea)) return false;
  if (MountTryStepWaypoint(*mount, goal, goalArea, strict, outPoint, outArea)) {
    return !(strict && IsLinkClosedBetween(goalArea, AreaUnder(*mount)));
  }
  if (MountTryScanWaypoint(*mount, goal, goalArea, strict, outPoint, outArea)) return false;
  if (MountTryCellStep(mount, goal, outPoint, outArea)) return false;
  // Nothing was found, so old detours are dropped and the next call plans afresh.
  mount->flags &= ~(kMountFineDestination | kMountCoarseDestination);
  *outPoint = goal;
  *outArea = goalArea;
  return true;
}

// ----------------------------------------------------------------- the waypoint

bool MountNextWaypoint(MountRecord* mount, hxgl::S_VECTOR4* outPoint, int32_t* outArea, const hxgl::S_VECTOR4& target,
                       int32_t targetArea) {
  StayPut(*mount, outPoint, outArea);
  // A mount on a surface of kind 2 holds its position when the target is in another area or has no
  // surface under it.
  if ((mount->flags & kMountOnSurface) != 0 && IsSurfaceKind2(FindSurfaceUnder(mount->position)) &&
      (targetArea != AreaUnder(*mount) || FindSurfaceUnder(target) == kNoStageSurface)) {
    return false;
  }
  bool crossing = false;
  bool blocked = false;
  hxgl::S_VECTOR4 point{};
  int32_t area = 0;
  if (MountStepThroughAreas(mount, &point, &area, &crossing, &blocked, target, targetArea)) {
    *outPoint = point;
    *outArea = area;
    return false;
  }
  // `crossing` becomes the strict argument. After a stored grid detour the goal is the mount's own
  // position, which passes the direct test at once, so the mount waits for one call.
  const bool answer = MountStepCoarse(mount, outPoint, outArea, point, area, crossing);
  // A crossing without its link bit still delivers the point but turns a true answer into false.
  return blocked ? false : answer;
}
