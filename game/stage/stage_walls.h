#pragma once
// The flat walls of a stage: the wall-segment index built once per loaded
// layout from the cells' wall kinds and wall shapes, and the segment
// traces that find the nearest wall a horizontal segment crosses.
//
// Sections:
//   1. Records and constants
//   2. Building the index
//   3. Geometry of one wall
//   4. Segment traces
//
// Walls are vertical segments on a cell edge or a cell diagonal, filed
// under the cell they belong to; they have no height, so every test works
// in the x/z plane. The index is written only while its layout loads and
// traced without a lock afterwards.

#include <cstddef>
#include <cstdint>

#include "engine/core/math/vector4.h"

struct StageLayout;

// --- 1. Records and constants ---

inline constexpr uint32_t kStageWallCapacity = 6144;
// The empty link: a head or next of kStageWallCapacity or more ends a list.
inline constexpr uint32_t kStageWallNone = 6145;
inline constexpr uint32_t kStageWallHeads = 256 * 256;
inline constexpr uint32_t kStageWallWorkWords = 2048;
// Every caller traces with this tolerance.
inline constexpr float kStageTraceTolerance = 1.1920929e-5f;

// Wall attribute bits: lower-level walls carry 6, upper-level walls 2,
// shaped walls 8 or 16 (16 is two-sided).
inline constexpr uint32_t kStageWallLower = 6;
inline constexpr uint32_t kStageWallUpper = 2;
inline constexpr uint32_t kStageWallShaped = 8;
inline constexpr uint32_t kStageWallShapedTwoSided = 16;

// Trace masks: 4 meets only the lower-level walls, 2 the lower and upper.
inline constexpr uint32_t kStageTraceLowerWalls = 4;
inline constexpr uint32_t kStageTraceAllWalls = 2;

// Edge types 0..7: the four cell edges and the four diagonal directions.
enum STAGE_WALL_EDGE_ID : int32_t {
  STAGE_WALL_LOWER_EDGE = 0,
  STAGE_WALL_UPPER_EDGE = 1,
  STAGE_WALL_LEFT_EDGE = 2,
  STAGE_WALL_RIGHT_EDGE = 3,
  STAGE_WALL_DIAGONAL_4 = 4,
  STAGE_WALL_DIAGONAL_5 = 5,
  STAGE_WALL_DIAGONAL_6 = 6,
  STAGE_WALL_DIAGONAL_7 = 7,
  STAGE_WALL_NO_EDGE = 8,
};

// Wall kinds of a cell: 0 open, 1 solid, 2..5 half open along a diagonal
// (2 open right and below, 3 left and above, 4 right and above, 5 left and
// below). Outside the grid counts as solid.
inline constexpr int32_t kStageWallKindOpen = 0;
inline constexpr int32_t kStageWallKindSolid = 1;

struct StageWallSegment {
  float startX;
  float startZ;
  float endX;
  float endZ;
  int32_t edgeType;
  uint32_t next;       // next segment of the same cell, kStageWallNone ends
  uint32_t self;       // own index
  uint32_t attribute;  // wall attribute bits
};
static_assert(sizeof(StageWallSegment) == 32);

// The index: one block inside the layout's arena.
struct StageWallIndex {
  StageWallSegment segments[kStageWallCapacity];
  uint32_t heads[kStageWallHeads];  // index z * 256 + x, whatever the grid size
  uint32_t count;
  uint32_t spare;
  uint32_t work[kStageWallWorkWords];
};
static_assert(sizeof(StageWallIndex) == 466952);
static_assert(offsetof(StageWallIndex, heads) == 196608);
static_assert(offsetof(StageWallIndex, count) == 458752);

// --- 2. Building the index ---

// A new index: every head none, count 0, every segment {0, 0, 0, 0, no
// edge, next none, own index none, attribute 0}, the work area zeroed.
void InitStageWallIndex(StageWallIndex* index);
// Every head none and the count 0 (the segments are left to be
// overwritten).
void EmptyStageWallIndex(StageWallIndex* index);
// Rebuilds the index from the layout's cells: per cell (rows of z, x
// within a row) the lower-level walls (attribute 6), the upper-level walls
// (2) and the shaped walls (8 or 16).
void BuildStageWallIndex(StageWallIndex* index, const StageLayout* layout);
// Appends a segment of the edge type on cell (x, z) to that cell's list;
// nothing when the index is full or the cell is outside 0..255.
void AddStageWallSegment(int32_t cellZ, int32_t edgeType, StageWallIndex* index, int32_t cellX, uint32_t attribute);
// The segments of one cell from its own kind and its four neighbours'.
void EmitCellWalls(StageWallIndex* index, uint32_t attribute, int32_t cellX, int32_t cellZ, int32_t ownKind,
                   int32_t rightKind, int32_t leftKind, int32_t upperKind, int32_t lowerKind);

// The five kinds (own, right, left, upper, lower) of a wall shape 0..7 and
// the cell's class split kind; false for a shape outside 0..7.
bool GetShapedWallKinds(int32_t shape, int32_t splitKind, int32_t outKinds[5]);

// --- 3. Geometry of one wall ---

// The normal (x, 0, z, 0) of the segment's edge type, pointing into the
// open side; the zero vector for an edge type outside 0..7.
void GetStageWallNormal(hxgl::S_VECTOR4* out, const StageWallSegment* segment);
// The offset (dx, dz) from a point of a wall of the edge type lies strictly
// on its solid side; false for an edge type outside 0..7.
bool IsBehindWall(int32_t edgeType, float dx, float dz);
// The crossing of two flat segments S (s0..s1) and T (t0..t1), y ignored:
// false when parallel (|d| within the tolerance) or when the crossing lies
// outside either segment by more than the tolerance; else S(m) and T(r)
// (w 1) are written and the answer is whether their heights agree within
// the tolerance.
bool IntersectFlatSegments(const hxgl::S_VECTOR4* s0, const hxgl::S_VECTOR4* s1, const hxgl::S_VECTOR4* t0,
                           const hxgl::S_VECTOR4* t1, hxgl::S_VECTOR4* outOnS, hxgl::S_VECTOR4* outOnT,
                           float tolerance);
// The trace start..end against one wall: on a crossing, the point of the
// trace there (y interpolated, w of the start) and the wall's normal.
bool IntersectStageWall(const hxgl::S_VECTOR4* start, const hxgl::S_VECTOR4* end, const StageWallSegment* segment,
                        hxgl::S_VECTOR4* outNormal, hxgl::S_VECTOR4* outHit, float tolerance);

// --- 4. Segment traces ---

// The nearest wall whose attribute meets the mask crossed by the segment
// start..end. The hit point is first set to the end point; on a hit the
// crossing, the wall's normal and its edge type are written and true
// returned. False for a null index, a segment of no horizontal length or
// one whose cell rectangle leaves 0..255 (the outs other than the hit point
// untouched).
bool TraceStageGridSegment(hxgl::S_VECTOR4* outNormal, int32_t* outEdgeType, const StageWallIndex* index,
                           const hxgl::S_VECTOR4* start, const hxgl::S_VECTOR4* end, hxgl::S_VECTOR4* outHit,
                           uint32_t mask, float tolerance);
// TraceStageGridSegment on a layout's index (false without a layout).
bool TraceStageWalls(uint32_t mask, const StageLayout* layout, const hxgl::S_VECTOR4* start,
                     const hxgl::S_VECTOR4* end, hxgl::S_VECTOR4* outHit, hxgl::S_VECTOR4* outNormal,
                     int32_t* outEdgeType);
// On the active layout with mask 4 (lower-level walls) and mask 2 (lower
// and upper), the edge type discarded.
bool TraceStageLowerWalls(const hxgl::S_VECTOR4* start, const hxgl::S_VECTOR4* end, hxgl::S_VECTOR4* outHit,
                          hxgl::S_VECTOR4* outNormal);
bool TraceStageAllWalls(const hxgl::S_VECTOR4* start, const hxgl::S_VECTOR4* end, hxgl::S_VECTOR4* outHit,
                        hxgl::S_VECTOR4* outNormal);
