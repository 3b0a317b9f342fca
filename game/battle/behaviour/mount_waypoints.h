#pragma once
// Where a mount stands inside a grid cell and whether a straight line of
// coarse cells stays in one area: the geometry beneath the mounts' waypoint
// steps.
//
// Grid cells are 1,000 world units, coarse cells 250 (four to a grid cell
// on each axis). Pure reads of the battle data block, the stage blocking
// and the occupancy bitmap; the thread that steps the battle frame.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/behaviour/mount_states.h"

// Grid cell (x, z) names `area` as one of its two areas; false outside the
// grid or without a battle.
bool GridCellNamesArea(int32_t x, int32_t z, int32_t area);
// Coarse cell (c, r) lies in a grid cell naming `area` as one of its two
// areas (the grid cell is (c * 250 / 1000, r * 250 / 1000) read unsigned,
// an index of 128 or more reading 0).
bool TestGridCellKindCoarse(int32_t c, int32_t r, int32_t area);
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
// ways, is available for `area` and lies in a grid cell of `area`; ends at
// most one step apart pass at once.
bool IsCoarseLineInArea(int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t area);
// IsCoarseLineInArea between the coarse cells of two points.
bool HasFreePassage(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b, int32_t area);

// A heading the mount can walk: `wanted` when the point 300 ahead is not in
// a closed cell and the ray there is not blocked; else up to 7 tries, each
// turned a quarter turn further (clockwise for an odd mount index,
// counter-clockwise for an even one); else one draw of a random heading.
float ChooseMountHeading(const MountRecord& mount, float wanted, const MountStepOps& ops);
