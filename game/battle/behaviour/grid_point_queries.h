#pragma once
// Point and grid-cell queries of the unit behaviours: the point at an
// angle from another and the areas (route nodes) of the grid cell under a
// point.
//
// Pure reads of the battle data block; the thread that steps the battle
// frame.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/sim/route_node_cells.h"

struct BehaviourContext;

// The highest coordinate a behaviour point takes on x, y and z.
inline constexpr float kBehaviourPointMost = 127999.0f;

// from + distance * (sin angle, 0, cos angle) with from's y and w 1.0,
// then every component clamped to [0, 127999].
hxgl::S_VECTOR4 PointAtAngle(const hxgl::S_VECTOR4& from, float angle, float distance);
// The angle by which `a` stands above `b`: atan2(a.y - b.y, x/z distance);
// 0 when both coincide.
float GetElevationAngle(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b);

// The areas of the grid cell under `point` (a coordinate outside the grid
// reads cell index 0 of its axis): the main area (the cell's second route
// node) and the part area (its first route node) when a diagonal split
// puts the point there or the cell is shared by both (shape 5), else 128.
// Both 128 without a battle data block.
struct CellAreas {
  int32_t main;
  int32_t part;
};
CellAreas GetCellAreasAt(const hxgl::S_VECTOR4& point);
// One of the two areas of GetCellAreasAt is `area`.
bool IsCellAreaAt(const hxgl::S_VECTOR4& point, int32_t area);

// The 250-unit coarse cell of a point: x / 250 and z / 250, truncated and
// held inside 0..511.
struct CoarseCell {
  int32_t x;
  int32_t z;
};
CoarseCell CoarseCellAt(const hxgl::S_VECTOR4& point);
// The occupancy bit of coarse cell (x, z) in the simulation block's work
// area; false without a block or outside the lattice.
bool IsCoarseCellOccupied(int32_t x, int32_t z);
// Whether the stage blocks coarse cell (x, z): false when its grid cell is
// shared by its two areas (shape 5); in the stage-surface mode (game-mode
// flag 0x4000) also false in a cell of a closed area and in a crossing
// cell into a closed neighbour area; else the stage layout's blocking bit.
bool IsCoarseCellBlocked(int32_t x, int32_t z);
// Whether grid cell (x, z) is a crossing from area c into area d: its
// crossings byte on c's side has c's link slot toward d (a link of type
// 2); else, with `bothWays`, a neighbouring cell of d has d's slot back
// to c. True for c = d; false for an index of 128 or more. With
// `neighbourSearch` a cell beside (x - 1, x + 1, then z - 1, z + 1) that is
// such a crossing also counts, its way back looked for in the two cells
// beside it across that step (along z for the x neighbours, along x for
// the z neighbours).
bool IsAreaCrossingAtCell(int32_t x, int32_t z, int32_t c, int32_t d, bool bothWays, bool neighbourSearch = false);
// The two kinds of cell IsAreaCrossingAtCell asks about beside its cell:
// one beside it along x (x - 1, x + 1), whose way back is looked for in
// the two cells beside it along z, and one beside it along z, looked back
// along x.
enum class CrossingNextKind : uint8_t { kBesideAlongX, kBesideAlongZ };
// The crossing test of IsAreaCrossingAtCell from area a into area d for
// the one cell (x, z), the way back (`bothWays`) looked for only in the
// two cells across the step of `kind`.
bool IsAreaCrossingNextToCell(int32_t a, int32_t x, int32_t z, int32_t d, bool bothWays, CrossingNextKind kind);
// Whether no unit may stand on the coarse cell of `point` for `area`: in
// a shared cell, when neither of its areas is `area`; elsewhere when the
// stage blocks it; then when it is occupied.
bool IsCoarseCellUnavailable(const hxgl::S_VECTOR4& point, int32_t area);

// ------------------------------------------------------ free standing points

// Whether area `area` is unusable (its usability byte 3); false for an
// index outside the nodes. Whether it is closed: IsAreaClosed
// (game/battle/sim/route_node_cells.h).
bool IsAreaUnusable(int32_t area);
// Over the 512 x 512 coarse lattice from coarse cell (x, z), as
// FindAreaCellSpiral (route_node_cells.h) over grid cells: a
// cell whose areas (at its centre) include the area (`strict`) or one
// linked both ways to it, where a unit may stand (IsCoarseCellUnavailable),
// and in a closed area only when the area itself is closed.
bool FindFreeCoarseCell(int32_t* outX, int32_t* outZ, int32_t* outArea, int32_t x, int32_t z, int32_t area,
                        bool strict);
// A standing point of area `area` near `point`: the point itself in a
// closed area it lies in, or where its grid cell names the area and its
// coarse cell is available (true); the point itself for an unusable area
// (false); else the centre of a free coarse cell found from a nearby grid
// cell of the area (true, with that cell's area). Failing, the point and
// the area (false).
bool FindFreePointFrom(hxgl::S_VECTOR4* outPoint, int32_t* outArea, int32_t area, bool strict,
                       const hxgl::S_VECTOR4& point);

// ------------------------------------------------------------ target points

// The battle target point (battle object 0..39) nearest by route for the
// context's current unit, 40 when none: among the in-use entries of the
// unit's side list (side 1's for side 1, side 0's otherwise) standing
// within a radius of the unit on the x/z plane, the one whose area is
// the fewest route steps from the unit's destination area (the earlier
// on ties). The radius is 500 with `near`, else 2,000; roles 1 and 4
// double it (only without `near`), roles 15 and 19 take four times it,
// roles 0 and 11 keep it; any other role looks at nothing.
int32_t FindNearestTargetPoint(const BehaviourContext* context, bool near);
