#pragma once
// Grid path stepping of the unit behaviours: how a mover picks its next
// 1,000-unit grid cell inside its area (straight runs along the grid axes
// toward a target cell) and the exit cell of its area on the way to
// another area, searched afresh or remembered in a crossing ring.
//
// A cell "in the area" is one IsCellFreeForNode (route_node_cells.h)
// passes for the area with the caller's strict flag, over the simulation
// block's work area. Cells outside 0..127 are never stepped on.
//
// Sections: single steps, runs, the exit cell.
//
// Threads: the thread that steps the battle frame (the unit step), or the
// "ThreadUpdateAlgo" worker. The single steps and runs only read; the exit
// searches ask NextAreaToward, which may reset a route-table column, and
// the cached ones write the rings they are handed, which belong to one
// thread (the block's crossingCells to the main-thread movers).

#include <cstdint>

struct BattleSimBlock;
struct CrossingCellCache;
struct CrossingCellRing;

// A grid cell and the area it is taken in.
struct GridStepCell {
  int32_t x;
  int32_t z;
  int32_t area;
};

// ------------------------------------------------------------- single steps

// The neighbour of (x, z) in the area, of (x - 1, z), (x + 1, z),
// (x, z - 1), (x, z + 1) in this order, nearest to the target by the sum of
// the axis distances (only a strictly nearer one replaces). False and
// (x, z) when no neighbour is in the area.
bool StepTowardCellInArea(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t x, int32_t z,
                          int32_t targetX, int32_t targetZ, int32_t area, bool strict);
// Whether neither one-cell step toward the target (along x when the x
// cells differ, along z when the z cells differ) lies in the area; false
// at the target.
bool IsBlockedTowardTarget(const BattleSimBlock& work, int32_t x, int32_t z, int32_t targetX, int32_t targetZ,
                           int32_t area, bool strict);

// ------------------------------------------------------------------- runs

// The farthest x (z) reached from the start toward the target coordinate
// while every cell on the way is in the area; the start when the first
// step fails.
int32_t RunAlongX(const BattleSimBlock& work, int32_t x, int32_t z, int32_t targetX, int32_t area, bool strict);
int32_t RunAlongZ(const BattleSimBlock& work, int32_t z, int32_t x, int32_t targetZ, int32_t area, bool strict);
// From (x, z) with x already run to `reachedX`: the farthest z toward the
// target whose cell (x, z') is in the area and from which a run along x
// still reaches `reachedX`. RunAlongZThenX is the same with the axes
// swapped.
int32_t RunAlongXThenZ(const BattleSimBlock& work, int32_t x, int32_t z, int32_t reachedX, int32_t targetZ,
                       int32_t area, bool strict);
int32_t RunAlongZThenX(const BattleSimBlock& work, int32_t x, int32_t z, int32_t reachedZ, int32_t targetX,
                       int32_t area, bool strict);
// The far corner of an axis-aligned rectangle of in-area cells stretching
// from (x, z) toward the target, the longer axis run first.
void PlanStepInArea(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t x, int32_t z, int32_t targetX,
                    int32_t targetZ, int32_t area, bool strict);
// The next cell toward the target inside the area: the target when there;
// (x, z) and false when (x, z) is not in the area or is blocked toward the
// target, or when the planned corner is; else the corner, true.
bool NextCellTowardInArea(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t x, int32_t z,
                          int32_t area, int32_t targetX, int32_t targetZ, bool strict);
// Whether the cells of the straight grid line from (x0, z0) to (x1, z1)
// all lie in the area: the ends, then one cell a step along the longer
// axis, the other coordinate moved by the slope from the start's middle
// and truncated.
bool IsStraightLineInArea(const BattleSimBlock& work, int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t area,
                          bool strict);

// --------------------------------------------------------------- the exit cell

// The next cell on the way from (x, z) in `area` to (targetX, targetZ) in
// `targetArea`. In the target area: the target cell, or one step toward
// it when (x, z) is not in the area and more than one step from it; true. Otherwise the next area n on the cheapest way (table B with
// `bypass`, else table A) must exist (else the target cell, `area`,
// false); the cell of `area` nearest to (x, z) that opens onto n is the
// result in `area`; once the mover stands in it (or it is the target
// cell) the cell of n beside it is the result in n. Neither found: the
// target cell and `area`, false.
bool NextExitCell(const BattleSimBlock& work, int32_t x, int32_t z, int32_t area, int32_t targetX, int32_t targetZ,
                  int32_t targetArea, bool bypass, bool strict, GridStepCell* out);

// What a crossing ring is asked: the mover's cell (x, z) and the target
// cell (x2, z2) as keys, the areas (from the mover's area to the next one on
// the route), the two flags (the route table flag and the strict flag) and,
// for the quartered rings, the target's area.
struct CrossingCellKey {
  int32_t x;
  int32_t z;
  int32_t x2;
  int32_t z2;
  int32_t fromArea;
  int32_t toArea;
  bool flagA;
  bool flagB;
  int32_t goalArea;
  bool quartered;  // keys compared divided by 5, the goal area keyed too
};
// The cell of `fromArea` that opens onto `toArea` nearest the key cells,
// remembered in `ring`: searched from the ring's cursor over all 16 nodes;
// a miss computes it (the quartered rings with the battle scene's area cell
// search, BattleSimServices::findAreaCellNear, aimed at the next area's own
// cell when the goal lies further on; the first ring with
// FindRouteNodeCellNear) into the node at the cursor, which moves on.
// A failed search leaves that node empty and answers (x, z), false.
bool FindCrossingCellCached(const BattleSimBlock& work, CrossingCellRing* ring, int32_t* outX, int32_t* outZ,
                            int32_t* outArea, const CrossingCellKey& key);
// NextExitCell with its exit search remembered in the cache's first ring
// (the movers in gate and wall areas, states 3 and 4) or in the ring of
// the start cell's grid quarter (everyone else). `flagA` picks table B.
bool NextWaypointCached(CrossingCellCache* cache, const BattleSimBlock& work, int32_t x, int32_t z, int32_t area,
                        int32_t targetX, int32_t targetZ, int32_t targetArea, bool flagA, bool strict,
                        GridStepCell* out);
bool NextWaypointQuartered(CrossingCellCache* cache, const BattleSimBlock& work, int32_t x, int32_t z, int32_t area,
                           int32_t targetX, int32_t targetZ, int32_t targetArea, bool flagA, bool strict,
                           GridStepCell* out);
