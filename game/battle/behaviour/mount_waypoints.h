#pragma once
// The mounts' waypoint steps: the next point (and area) a mount walks to on
// its way to a destination point in a destination area, and the geometry
// beneath them (where a mount stands inside a grid cell, whether a
// straight line of coarse cells stays in one area, the between-cells
// search with its ring).
//
// Sections: geometry, the between-cells search, the area-level steps, the
// coarse steps, the waypoint, the heading.
//
// Grid cells are 1,000 world units, coarse cells 250 (four to a grid cell
// on each axis). Pure reads of the battle data block, the stage blocking
// and the occupancy bitmap; the thread that steps the battle frame.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/behaviour/mount_states.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/sim/crossing_cell_cache.h"

struct CoarseCell;
struct GridStepCell;

// Grid cell (x, z) names `area` as one of its two areas; false outside the
// grid or without a battle.
bool GridCellNamesArea(int32_t x, int32_t z, int32_t area);
// Whether coarse cell (c, r) lies in a grid cell naming an area is the
// battle grid's TestGridCellKindCoarse (battle_grid_queries.h).
// The stand point of a cut grid cell (kinds 1..4), 250 into the part of its
// first area (`firstSide`) or of its second along the diagonal; any other
// kind gives the centre. y 0, w 1.
hxgl::S_VECTOR4 CutCellPoint(int32_t x, int32_t z, int32_t kind, bool firstSide);
// True for a split cell (kind 5) whose first area is `area`; otherwise
// false when any of its 16 coarse cells is blocked by the stage.
bool IsGridCellOpenForArea(int32_t x, int32_t z, int32_t area);
// The first coarse cell of grid cell (x, z) the stage leaves open: the four
// inner ones first, then all sixteen, x varying fastest; all blocked gives
// (4x + 1, 4z + 1).
void PickOpenCoarseCell(int32_t x, int32_t z, int32_t* outC, int32_t* outR);
// Where a mount stands in grid cell (x, z) for `area`: a cut cell's point
// on the area's side; an open cell's centre; else the centre of its first
// open coarse cell.
hxgl::S_VECTOR4 GridCellStandPoint(int32_t x, int32_t z, int32_t area);
// Whether every coarse cell strictly between (x1, z1) and (x0, z0), walked
// from (x1, z1) along the longer axis with the shorter one rounded both
// ways, is open for `area` (IsCellOpenForArea: inside the lattice, in a
// grid cell of `area` and not unavailable); ends at most one step apart
// pass at once.
bool IsCoarseLineInArea(int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t area);
// IsCoarseLineInArea between the coarse cells of two points.
bool HasFreePassage(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b, int32_t area);
// Whether a mover in grid cell (x, z) may head straight for a point in
// grid cell (toX, toZ) (coarse cells `from` to `to`) inside `area`: the
// grid line stays in the area and the coarse line is open; failing that,
// a neighbouring cell (Manhattan distance 0 or 1) always may, and a farther
// one when the grid line holds in its strict form.
bool IsGridStepStraight(const BattleSimBlock& work, int32_t x, int32_t z, int32_t toX, int32_t toZ,
                        const CoarseCell& from, const CoarseCell& to, int32_t area);

// A heading the mount can walk: `wanted` when the point 300 ahead is not in
// a closed cell and the ray there is not blocked; else up to 7 tries, each
// turned a quarter turn further (clockwise for an odd mount index,
// counter-clockwise for an even one); else one draw of a random heading.
float ChooseMountHeading(const MountRecord& mount, float wanted, const MountStepOps& ops);

// ------------------------------------------------------ the between-cells search

// Whether (toX, toZ) is reached from (fromX, fromZ) by alternating runs
// inside the area (RunAlongZ then RunAlongX when the z difference is the
// larger, else the other way round): true once a pass ends on the cell,
// false after a pass whose second run made no progress, or after 8.
bool IsReachableByRuns(const BattleSimBlock& work, int32_t fromX, int32_t fromZ, int32_t toX, int32_t toZ,
                       int32_t area, bool strict);
// Over the area's cell list, the cell other than the from cell reached by
// runs from the from cell and reaching the to cell, with the smallest sum
// of the two centre distances (the first listed wins ties): true. None:
// the from cell, false.
bool FindCellBetween(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t area, int32_t fromX,
                     int32_t fromZ, int32_t toX, int32_t toZ, bool strict);
// FindCellBetween remembered in `cache`: a node with the same flag (both
// zero or both not), both area bytes the area and the same key cells
// answers; a miss searches and, found, fills the node at the cursor, which
// moves on; not found, that node's area bytes become 128 and the from cell
// is answered with false. `outArea` is the area.
bool FindCellBetweenCached(BetweenCellCache* cache, const BattleSimBlock& work, int32_t* outX, int32_t* outZ,
                           int32_t* outArea, bool strict, int32_t fromX, int32_t fromZ, int32_t toX, int32_t toZ,
                           int32_t area, bool flag);

// ------------------------------------------------------------- the area-level steps
// "Area" is the area under the mount (GetAreaUnderRecord); the mount's
// cell is its grid cell; the searches use the simulation block's crossing
// rings. Every step answers true when it took the step.

// The next grid cell toward the target: the fine destination when set;
// else the crossing search (the first ring in gate and wall areas, states
// 3 and 4, else the quartered rings; table B, strict then relaxed).
bool MountNextCell(MountRecord* mount, BattleSimBlock* work, GridStepCell* out, const hxgl::S_VECTOR4& target,
                   int32_t targetArea);
// Into the next area n across cell (x, z): false when n is the mount's
// area. Without a link between them the mount's own position and area;
// else the cell's stand point for n, with `*blocked` set when the cell's
// crossings on n's side lack n's link back.
bool MountCrossIntoArea(const MountRecord& mount, hxgl::S_VECTOR4* outPoint, int32_t* outArea, int32_t next,
                        int32_t x, int32_t z, bool* blocked);
// Straight at the next cell's centre (the target itself when the next cell
// is the target's and the mount is in its area) when the grid line and
// the coarse line stay in the area, or the cell is a neighbour, or the
// strict grid line holds.
bool MountGoStraight(const MountRecord& mount, const BattleSimBlock& work, const GridStepCell& next,
                     const hxgl::S_VECTOR4& target, int32_t targetArea, hxgl::S_VECTOR4* outPoint, int32_t* outArea);
// One run inside the area toward the next cell: its stand point.
bool MountGoInArea(const MountRecord& mount, const BattleSimBlock& work, const GridStepCell& next, bool strict,
                   hxgl::S_VECTOR4* outPoint, int32_t* outArea);
// The between-cells cell toward the next cell becomes the fine
// destination; the mount's own position is the point.
bool MountGoBetween(MountRecord* mount, BattleSimBlock* work, const GridStepCell& next, bool strict,
                    hxgl::S_VECTOR4* outPoint, int32_t* outArea);
// The area's centre cell becomes the fine destination unless the mount
// stands in it or it is the next cell.
bool MountStepToAreaCentre(MountRecord* mount, const GridStepCell& next, hxgl::S_VECTOR4* outPoint, int32_t* outArea);
// The area-level waypoint and its crossing and blocked flags. False when a
// waypoint was found; true when the mount is left where it stands (with
// no step at all the destination flags are cleared and state 13 asked).
bool MountStepThroughAreas(MountRecord* mount, hxgl::S_VECTOR4* outPoint, int32_t* outArea, bool* crossing,
                           bool* blocked, const hxgl::S_VECTOR4& target, int32_t targetArea);

// ----------------------------------------------------------------- the coarse steps

// The straight way to the goal (strict: the two-area coarse line, loose:
// IsCoarseLineInArea for the mount's area).
bool MountTryDirectWaypoint(const MountRecord& mount, const hxgl::S_VECTOR4& goal, int32_t goalArea, bool strict,
                            hxgl::S_VECTOR4* outPoint, int32_t* outArea);
// The mount's own coarse cell is closed: the goal is the waypoint.
bool MountTryStepWaypoint(const MountRecord& mount, const hxgl::S_VECTOR4& goal, int32_t goalArea, bool strict,
                          hxgl::S_VECTOR4* outPoint, int32_t* outArea);
// An opening beside the line (strict: FindRowOpening with both areas;
// loose: FindColumnOpening for the mount's area): the mount's place in it.
bool MountTryScanWaypoint(const MountRecord& mount, const hxgl::S_VECTOR4& goal, int32_t goalArea, bool strict,
                          hxgl::S_VECTOR4* outPoint, int32_t* outArea);
// A free cell next to the mount on the line becomes its coarse
// destination; the point is the mount's own position.
bool MountTryCellStep(MountRecord* mount, const hxgl::S_VECTOR4& goal, hxgl::S_VECTOR4* outPoint, int32_t* outArea);
// The four coarse attempts in order; none: the destination flags cleared,
// the goal itself (true). The answer is false after the direct, scan and
// cell steps, and after the step on a closed cell when, strict, the link
// between the goal's area and the mount's is closed.
bool MountStepCoarse(MountRecord* mount, hxgl::S_VECTOR4* outPoint, int32_t* outArea, const hxgl::S_VECTOR4& goal,
                     int32_t goalArea, bool strict);

// ----------------------------------------------------------------- the waypoint

// The next point (and area) of the mount toward `target` in `targetArea`;
// always fills both. A mount on a kind-2 surface whose target is in
// another area or off every surface stays where it is.
bool MountNextWaypoint(MountRecord* mount, hxgl::S_VECTOR4* outPoint, int32_t* outArea, const hxgl::S_VECTOR4& target,
                       int32_t targetArea);
