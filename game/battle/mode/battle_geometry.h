#pragma once
// The battle's measures of its square battlefield that the grid queries do
// not already give: cell conversions for the coarser and finer grids, cell
// centres, angle wrapping and headings on the ground plane, small vector
// and scalar helpers, distances to army and group records, formation slot
// offsets, and the few battle decisions drawn from the shared random
// generator.
//
// Sections: coordinates and cells, angles, vectors and scalars, distances,
// formation offsets, random draws.
//
// Conventions: x and z span the ground plane, y is up; headings are
// radians measured from +z toward +x (atan2(dx, dz)) and kept in
// (-pi, pi]; world units throughout. The battle grid's own conversions
// (WorldToGridCell, WorldToGridCellPair, unfolded like the ones here)
// are in battle_grid_queries.h, the half test of a split cell is
// IsPointInCellHalf (battle_data_block.h), the world bounds test
// IsInBattleWorldBounds (battle_world_bounds.h) and a side's level roll
// RollSideLevel (side_level.h).
//
// Everything here is pure except the random draws, which step the shared
// generator without a lock (the AI worker and the main thread both draw;
// an interleaving only changes who gets which number).

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/mode/battle_value_helpers.h"

// ------------------------------------------------------- coordinates and cells

// A coordinate truncated toward zero as the conversions read it. A value
// an int32 cannot hold (and NaN) reads INT32_MIN, what a 32-bit truncation
// gives on x86: read unsigned it lies past every grid, like a negative
// coordinate, so no point off the field ever reads as a cell on it.
inline constexpr int32_t kUnheldCoordinate = INT32_MIN;
int32_t TruncateBattleCoordinate(float v);

// World to cell: each coordinate truncated toward zero, its low 32 bits
// taken as unsigned and divided by the cell size, so a negative coordinate
// gives a large index (4,294,967 for x = -1 with 1,000-unit cells) that
// callers either fold (the battle grid accessors) or avoid by testing the
// world bounds first. Out-arguments (and the pair) may be null.
void WorldXZToGridCell(float x, float z, int32_t* outX, int32_t* outZ);          // 1,000-unit cells
void WorldToCoarseCell(const hxgl::S_VECTOR4& position, int32_t* outX, int32_t* outZ);  // 250
void WorldToCell4000(const hxgl::S_VECTOR4& position, int32_t out[2]);          // 4,000, x first
void WorldXZToCell500(float x, float z, int32_t* outX, int32_t* outZ);          // 500

// The centre of a cell at ground height, w 1: (x cell x 1000 + 500, 0,
// z cell x 1000 + 500, 1) and the same with 250-unit cells; the integer
// centre is read as unsigned 32-bit.
hxgl::S_VECTOR4 GridCellCenter(int32_t xCell, int32_t zCell);
hxgl::S_VECTOR4 CoarseCellCenter(int32_t xCell, int32_t zCell);

// Whether p lies on the inner side of three edge lines of the ground
// plane, within `tolerance`: e(p) = ex x p.x + ez x p.z + ed >= -tolerance
// for each row (ex, unused, ez, ed) of `edges`.
bool IsInsideThreeEdgesXZ(const float edges[3][4], const hxgl::S_VECTOR4& p, float tolerance);

// -------------------------------------------------------------------- angles

// a brought into (-pi, pi] by one step of 2 pi (a > pi subtracts, a <= -pi
// adds), stored in *field; nothing for a null field.
void WrapAngleToPi(float* field, float a);
// b - a wrapped once the same way (the signed turn from a to b). The size
// of the turn alone is AngleDifference (battle_distances.h).
float WrappedAngleDifference(float a, float b);
// The integer direction d clamped to 0..360 and mapped into (-180, 180]
// (values above 180 less 360), stored in *field (when given) and returned.
int32_t SetDirectionDegrees(int32_t* field, int32_t d);
// The heading from q to p, atan2(p.x - q.x, p.z - q.z), brought into
// (-pi, pi] by one step; equal points give atan2(0, 0) = 0. The zero-tested
// form is HorizontalAngleTo (target_services.h).
float WrappedAngleTo(const hxgl::S_VECTOR4& p, const hxgl::S_VECTOR4& q);
// The point at distance s from origin o toward p on the ground plane:
// (o.x + s sin h, o.y, o.z + s cos h, 1) with h = WrappedAngleTo(p, o).
hxgl::S_VECTOR4 PointAtDistanceToward(const hxgl::S_VECTOR4& p, const hxgl::S_VECTOR4& o, float s);

// ------------------------------------------------------- vectors and scalars

// All four components of v divided by the length of its (x, y, z), by one
// reciprocal of a single-precision square root. A zero (x, y, z) leaves v
// as it was (returned false): nothing sensible divides by a zero length.
bool NormalizeVec4ByXyz(hxgl::S_VECTOR4* v);
// Some component differs; a NaN component always differs.
bool IsVec4Different(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b);
// a when a < b, else b (ties give b).
const float& MinFloatRef(const float& a, const float& b);
// x to the integer power n by repeated squaring, rounded to single
// precision after each product; negative n gives 1 / x^-n.
float PowInt(float x, int32_t n);
// dst = src x s, all four components (dst may be src). Nothing for a null
// vector.
void ScaleVec4(hxgl::S_VECTOR4* dst, const hxgl::S_VECTOR4* src, float s);
// a lies outside [b - t, b + t]: a < b - t or a > b + t. A NaN anywhere
// compares false both ways, so it reads as inside.
bool IsOutsideTolerance(float a, float b, float t);

// ----------------------------------------------------------------- distances

// sqrt((x1 - x2)^2 + (z1 - z2)^2) in single precision.
float PlanarDistance(float x1, float z1, float x2, float z2);
// From a record's (x, y, z, w) position to army `army`'s (below 250) or
// group `group`'s (below 600) position on the current battle data block;
// infinity for an index out of range or without a block.
float DistanceToArmy(const float position[4], int32_t army);
float DistanceToGroup(const float position[4], int32_t group);
// False only when the ground distance from the current point to the
// stored point is below 5000 (so a NaN distance is far).
bool IsFarFromStoredPoint(const float current[4], const float stored[4]);

// --------------------------------------------------------- formation offsets

inline constexpr int32_t kFormationSlots = 22;
// Formation slot `slot` (0..21) as (x, 0, z, 0), turned about the vertical
// axis by `heading` (RotateVectorAboutY); the zero vector for another slot.
hxgl::S_VECTOR4 SlotOffsetPosition(int32_t slot, float heading);

// --------------------------------------------------------------- random draws

// A list of 16-bit entries, each a byte pair packed as (low 7 bits, the
// rest shifted down by 7).
struct RandomEntryList {
  const uint16_t* entries = nullptr;
  int32_t count = 0;
};
// One entry of the list, split into out[0] = v & 0x7F and out[1] = v >> 7:
// entry 0 of a one-entry list, else the entry at a draw below the count
// (one generator step). An empty list (or a null one) gives (0, 0) and no
// step.
void PickRandomEntry(const RandomEntryList& list, int32_t out[2]);

// One entry of the game state's random row table: a class number, an
// officer master row and a word not used here.
struct RandomRowEntry {
  int16_t classNumber;
  int16_t row;
  int16_t unused;
};
inline constexpr int32_t kRandomRowEntries = 7;
inline constexpr int32_t kRandomRowNone = 2069;
inline constexpr int32_t kRandomRowPlain = 2070;
// A master row for class min(a / 2, 2) (a compared unsigned): each of the
// seven entries of that class offers its row, or 2070 when that row's
// weapon word is outside 4933..4943 (or the row has none); no offer gives
// 2069, one gives it without a draw, more give the offer at a draw below
// their number. A null table offers nothing.
int32_t PickMasterRowForClass(const RandomRowEntry* table, uint32_t a);

// A trigger that fires after a random wait: its counter (with its
// maximum), the current and source values and how often it has fired.
struct RandomTriggerRecord {
  BoundedValue counter;
  uint32_t current;
  uint32_t source;
  uint32_t fireCount;
};
// current = min(source, 180). Below four firings two draws give a wait
// v = 240 + draw1 mod 180 + draw2 mod 180 (240..598); a counter above v
// fires (fire count + 1, counter 0) and ends the step. Otherwise, and
// always from the fourth firing on, the counter grows by 180 up to its
// maximum (AddClampedToMax).
void StepRandomTrigger(RandomTriggerRecord* record);
