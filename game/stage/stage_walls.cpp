/*
 * Turns the stage's cell grid into wall segments filed by cell, and traces lines against them.
 * Building walks the cells, derives which sides separate open from solid ground for the lower
 * level, the upper level and the shaped walls, and appends each segment to its cell's chain.
 * Tracing walks the chains of the cells in the line's bounding rectangle and keeps the nearest
 * crossing. Both halves share one table of eight edge shapes, which fixes a segment's end points
 * and its normal. The index must be initialised or emptied before segments are added, because the
 * chain heads have to hold the end marker.
 */
#include "game/stage/stage_walls.h"

// Sections: edge table, building, geometry, traces.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "game/stage/stage_helpers.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"

using hxgl::S_VECTOR4;

namespace {

// --- edge table ---

constexpr float kDiagonal = 0.7071068f;

// Corners of an edge type as offsets in cells from the cell's lower
// corner, and its normal into the open side.
struct StageEdgeShape {
  float startX, startZ, endX, endZ;
  float normalX, normalZ;
};

// The row number is the edge type stored in segments, and IsBehindWall repeats these normals as
// sign tests, so the two must change together. The normal is the segment's direction (dx, dz)
// turned to (-dz, dx): row 4 runs (1, -1), and its normal points along (1, 1).
constexpr StageEdgeShape kStageEdgeShapes[8] = {
    {0, 0, 1, 0, 0.0f, 1.0f},                // 0 lower edge
    {1, 1, 0, 1, 0.0f, -1.0f},               // 1 upper edge
    {0, 1, 0, 0, 1.0f, 0.0f},                // 2 left edge
    {1, 0, 1, 1, -1.0f, 0.0f},               // 3 right edge
    {0, 1, 1, 0, kDiagonal, kDiagonal},      // 4
    {0, 0, 1, 1, -kDiagonal, kDiagonal},     // 5
    {1, 1, 0, 0, kDiagonal, -kDiagonal},     // 6
    {1, 0, 0, 1, -kDiagonal, -kDiagonal},    // 7
};

bool IsEdgeType(int32_t edgeType) { return edgeType >= 0 && edgeType < 8; }

// A kind beyond the grid reads as solid; the all-solid test clamps instead.
int32_t WallKindOrSolid(const StageLayout* layout, int32_t x, int32_t z, bool upper, int32_t cellsX,
                        int32_t cellsZ) {
  // Solid ground outside the grid gives an open cell on the border a wall on its outer side,
  // closing off the stage.
  if (x < 0 || z < 0 || x >= cellsX || z >= cellsZ) return kStageWallKindSolid;
  return upper ? GetCellUpperWallKind(layout, x, z) : GetCellLowerWallKind(layout, x, z);
}

// True when the cell and its neighbours are all solid, so that no wall can be needed there.
// Clamping makes a border cell compare against its own row or column, so a solid border counts as
// buried.
bool SolidAround(const StageLayout* layout, int32_t x, int32_t z, bool upper, int32_t cellsX, int32_t cellsZ) {
  for (int32_t dz = -1; dz <= 1; ++dz) {
    for (int32_t dx = -1; dx <= 1; ++dx) {
      const int32_t nx = std::clamp(x + dx, 0, cellsX - 1);
      const int32_t nz = std::clamp(z + dz, 0, cellsZ - 1);
      const int32_t kind = upper ? GetCellUpperWallKind(layout, nx, nz) : GetCellLowerWallKind(layout, nx, nz);
      if (kind != kStageWallKindSolid) return false;
    }
  }
  return true;
}

// Files the walls of one level for one cell. The neighbours go in as right, left, upper, lower,
// where upper means z + 1; EmitCellWalls depends on this order.
void EmitLevelWalls(StageWallIndex* index, const StageLayout* layout, int32_t x, int32_t z, bool upper,
                    int32_t cellsX, int32_t cellsZ) {
  if (SolidAround(layout, x, z, upper, cellsX, cellsZ)) return;
  EmitCellWalls(index, upper ? kStageWallUpper : kStageWallLower, x, z,
                WallKindOrSolid(layout, x, z, upper, cellsX, cellsZ),
                WallKindOrSolid(layout, x + 1, z, upper, cellsX, cellsZ),
                WallKindOrSolid(layout, x - 1, z, upper, cellsX, cellsZ),
                WallKindOrSolid(layout, x, z + 1, upper, cellsX, cellsZ),
                WallKindOrSolid(layout, x, z - 1, upper, cellsX, cellsZ));
}

bool KindIn(int32_t kind, int32_t a, int32_t b, int32_t c) { return kind == a || kind == b || kind == c; }

}  // namespace

// --- building ---

void InitStageWallIndex(StageWallIndex* index) {
  if (index == nullptr) return;
  for (StageWallSegment& segment : index->segments) {
    segment = StageWallSegment{0.0f, 0.0f, 0.0f, 0.0f, STAGE_WALL_NO_EDGE, kStageWallNone, kStageWallNone, 0};
  }
  EmptyStageWallIndex(index);
  index->spare = 0;
  std::memset(index->work, 0, sizeof(index->work));
}

// Resetting the heads and the count is enough to empty the index: old segments stay in the array
// but no chain reaches them, and new ones overwrite them from 0.
void EmptyStageWallIndex(StageWallIndex* index) {
  if (index == nullptr) return;
  std::fill(std::begin(index->heads), std::end(index->heads), kStageWallNone);
  index->count = 0;
}

// Appends one segment; a full index, an unknown edge type or a cell outside the grid is ignored
// without notice. Note the argument order, with cellZ first and cellX fourth. Cell x 2, z 3 with
// the right edge gives x 1500, z from 1500 to 2000, at 500 units a cell.
void AddStageWallSegment(int32_t cellZ, int32_t edgeType, StageWallIndex* index, int32_t cellX, uint32_t attribute) {
  if (index == nullptr || index->count >= kStageWallCapacity || !IsEdgeType(edgeType)) return;
  if (cellX < 0 || cellZ < 0 || cellX >= kStageMaxCells || cellZ >= kStageMaxCells) return;
  const StageEdgeShape& shape = kStageEdgeShapes[edgeType];
  const uint32_t self = index->count;
  const float x0 = static_cast<float>(cellX) * kStageCellSize;
  const float z0 = static_cast<float>(cellZ) * kStageCellSize;
  index->segments[self] = StageWallSegment{x0 + shape.startX * kStageCellSize, z0 + shape.startZ * kStageCellSize,
                                           x0 + shape.endX * kStageCellSize,   z0 + shape.endZ * kStageCellSize,
                                           edgeType, kStageWallNone, self, attribute};
  // The new index is larger than all those already stored and smaller than the end marker, so this
  // walk stops at the chain's tail. Chains therefore keep the order in which walls were added.
  uint32_t* link = &index->heads[static_cast<uint32_t>(cellZ) * kStageMaxCells + static_cast<uint32_t>(cellX)];
  while (*link < self) link = &index->segments[*link].next;
  *link = self;
  ++index->count;
}

// Kind 0 is open, 1 solid, and 2 to 5 are split by a diagonal. Walls are filed under the cell on
// their open side, so an edge between an open and a solid cell is emitted once, with its normal
// pointing into the open cell.
void EmitCellWalls(StageWallIndex* index, uint32_t attribute, int32_t cellX, int32_t cellZ, int32_t ownKind,
                   int32_t rightKind, int32_t leftKind, int32_t upperKind, int32_t lowerKind) {
  // The diagonal's normal shows which half is open: kind 4 opens to the right and upper sides, 3
  // to left and upper, 2 to right and lower, 5 to left and lower. The sets below follow from this.
  switch (ownKind) {
    case 4: AddStageWallSegment(cellZ, STAGE_WALL_DIAGONAL_4, index, cellX, attribute); break;
    case 3: AddStageWallSegment(cellZ, STAGE_WALL_DIAGONAL_5, index, cellX, attribute); break;
    case 2: AddStageWallSegment(cellZ, STAGE_WALL_DIAGONAL_6, index, cellX, attribute); break;
    case 5: AddStageWallSegment(cellZ, STAGE_WALL_DIAGONAL_7, index, cellX, attribute); break;
    default: break;
  }
  // The own cell must be open along the shared side and the neighbour solid along it. Kinds 2 and
  // 4 appear in both sets because their diagonals leave the right side open and the left side
  // solid. With own 0 and right 1, the right edge is added.
  if (KindIn(ownKind, 0, 2, 4) && KindIn(rightKind, 1, 2, 4)) {
    AddStageWallSegment(cellZ, STAGE_WALL_RIGHT_EDGE, index, cellX, attribute);
  }
  if (KindIn(ownKind, 0, 3, 5) && KindIn(leftKind, 1, 3, 5)) {
    AddStageWallSegment(cellZ, STAGE_WALL_LEFT_EDGE, index, cellX, attribute);
  }
  if (KindIn(ownKind, 0, 3, 4) && KindIn(upperKind, 1, 3, 4)) {
    AddStageWallSegment(cellZ, STAGE_WALL_UPPER_EDGE, index, cellX, attribute);
  }
  if (KindIn(ownKind, 0, 2, 5) && KindIn(lowerKind, 1, 2, 5)) {
    AddStageWallSegment(cellZ, STAGE_WALL_LOWER_EDGE, index, cellX, attribute);
  }
}

// Describes a shaped wall as made-up kinds for a cell and its neighbours, so that EmitCellWalls
// can produce it without reading the real ones. Even shapes give one edge; odd shapes give the two
// edges of a corner, or one diagonal, depending on splitKind. For an unknown shape it returns
// false and leaves outKinds unset.
bool GetShapedWallKinds(int32_t shape, int32_t splitKind, int32_t outKinds[5]) {
  // own, right, left, upper, lower
  auto set = [outKinds](int32_t own, int32_t right, int32_t left, int32_t upper, int32_t lower) {
    outKinds[0] = own;
    outKinds[1] = right;
    outKinds[2] = left;
    outKinds[3] = upper;
    outKinds[4] = lower;
    return true;
  };
  const int32_t k = splitKind;
  switch (shape) {
    case 0: return set(0, 0, 0, 1, 0);
    // With split kind 0 the solid right and upper neighbours yield those two edges. With 3 or 4,
    // own kind 5 among open neighbours yields edge type 7 alone. Other values make everything
    // open: the call still succeeds, but no wall results.
    case 1: return k == 0 ? set(0, 1, 0, 1, 0) : (k == 3 || k == 4) ? set(5, 0, 0, 0, 0) : set(0, 0, 0, 0, 0);
    case 2: return set(0, 1, 0, 0, 0);
    case 3: return k == 0 ? set(0, 1, 0, 0, 1) : (k == 1 || k == 2) ? set(3, 0, 0, 0, 0) : set(0, 0, 0, 0, 0);
    case 4: return set(0, 0, 0, 0, 1);
    case 5: return k == 0 ? set(0, 0, 1, 0, 1) : (k == 3 || k == 4) ? set(4, 0, 0, 0, 0) : set(0, 0, 0, 0, 0);
    case 6: return set(0, 0, 1, 0, 0);
    case 7: return k == 0 ? set(0, 0, 1, 1, 0) : (k == 1 || k == 2) ? set(2, 0, 0, 0, 0) : set(0, 0, 0, 0, 0);
    default: return false;
  }
}

// The index is emptied before the layout is checked, so a missing layout leaves no walls of the
// previous stage behind.
void BuildStageWallIndex(StageWallIndex* index, const StageLayout* layout) {
  if (index == nullptr) return;
  EmptyStageWallIndex(index);
  if (layout == nullptr || layout->cells == nullptr) return;
  // The heads cover 256 x 256 cells; a header claiming more builds no
  // more than that.
  const int32_t cellsX = static_cast<int32_t>(std::min<uint32_t>(GetStageLayoutCellsX(layout), kStageMaxCells));
  const int32_t cellsZ = static_cast<int32_t>(std::min<uint32_t>(GetStageLayoutCellsZ(layout), kStageMaxCells));
  for (int32_t z = 0; z < cellsZ; ++z) {
    for (int32_t x = 0; x < cellsX; ++x) {
      // Lower, upper, then shaped walls: this order fixes the chain order, and with it which wall
      // a trace reports when several in a cell lie at the same distance.
      EmitLevelWalls(index, layout, x, z, false, cellsX, cellsZ);
      EmitLevelWalls(index, layout, x, z, true, cellsX, cellsZ);
      const StageCell& cell = GetStageCell(layout, x, z);
      int32_t kinds[5];
      // kinds is filled only when GetShapedWallKinds succeeds, so it must not be read outside this
      // branch.
      if (cell.noWall == 0 && GetShapedWallKinds(cell.wallShape, cell.classSplit, kinds)) {
        const uint32_t attribute = cell.wallAttribute != 0 ? kStageWallShapedTwoSided : kStageWallShaped;
        EmitCellWalls(index, attribute, x, z, kinds[0], kinds[1], kinds[2], kinds[3], kinds[4]);
      }
    }
  }
}

// --- geometry ---

void GetStageWallNormal(S_VECTOR4* out, const StageWallSegment* segment) {
  if (out == nullptr) return;
  if (segment == nullptr || !IsEdgeType(segment->edgeType)) {
    *out = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    return;
  }
  const StageEdgeShape& shape = kStageEdgeShapes[segment->edgeType];
  *out = S_VECTOR4{shape.normalX, 0.0f, shape.normalZ, 0.0f};
}

// True when the move (dx, dz) runs against the edge's normal, that is, when their dot product is
// negative. The move (3, -5) against type 4 gives -5 + 3 = -2, so it is true. A parallel move
// gives 0 and false.
bool IsBehindWall(int32_t edgeType, float dx, float dz) {
  switch (edgeType) {
    case 0: return dz < 0.0f;
    case 1: return dz > 0.0f;
    case 2: return dx < 0.0f;
    case 3: return dx > 0.0f;
    case 4: return dz + dx < 0.0f;
    case 5: return dz - dx < 0.0f;
    case 6: return dx - dz < 0.0f;
    case 7: return -dz - dx < 0.0f;
    default: return false;
  }
}

// Solves s0 + s * m = t0 + t * r in x/z by cross products. For s from (0, 0) to (10, 0) and t from
// (4, -2) to (4, 2), d is -40, m is -16 / -40 = 0.4 and r is -20 / -40 = 0.5, so they meet at (4,
// 0).
bool IntersectFlatSegments(const S_VECTOR4* s0, const S_VECTOR4* s1, const S_VECTOR4* t0, const S_VECTOR4* t1,
                           S_VECTOR4* outOnS, S_VECTOR4* outOnT, float tolerance) {
  const float sx = s1->x - s0->x;
  const float sz = s1->z - s0->z;
  const float tx = t1->x - t0->x;
  const float tz = t1->z - t0->z;
  const float d = tx * sz - tz * sx;
  // Parallel segments are rejected here, even when they overlap. The same tolerance serves as a
  // limit on this cross product, on the fractions m and r, and on the height difference, so
  // changing it affects all three.
  if (std::fabs(d) <= tolerance) return false;
  const float f = t0->z - s0->z;
  const float g = t0->x - s0->x;
  const float m = (tx * f - tz * g) / d;
  const float r = (sx * f - sz * g) / d;
  if (m < -tolerance || m > 1.0f + tolerance || r < -tolerance || r > 1.0f + tolerance) return false;
  const S_VECTOR4 onS{s0->x + sx * m, s0->y + (s1->y - s0->y) * m, s0->z + sz * m, 1.0f};
  const S_VECTOR4 onT{t0->x + tx * r, t0->y + (t1->y - t0->y) * r, t0->z + tz * r, 1.0f};
  *outOnS = onS;
  *outOnT = onT;
  // Segments that cross in x/z but at different heights do not meet. Both outs have been written
  // by then, even if the answer is false.
  return std::fabs(onS.y - onT.y) <= tolerance;
}

bool IntersectStageWall(const S_VECTOR4* start, const S_VECTOR4* end, const StageWallSegment* segment,
                        S_VECTOR4* outNormal, S_VECTOR4* outHit, float tolerance) {
  const S_VECTOR4 s0{start->x, 0.0f, start->z, 1.0f};
  const S_VECTOR4 s1{end->x, 0.0f, end->z, 1.0f};
  const S_VECTOR4 t0{segment->startX, 0.0f, segment->startZ, 1.0f};
  const S_VECTOR4 t1{segment->endX, 0.0f, segment->endZ, 1.0f};
  S_VECTOR4 onTrace{};
  S_VECTOR4 onWall{};
  if (!IntersectFlatSegments(&s0, &s1, &t0, &t1, &onTrace, &onWall, tolerance)) return false;
  const float length = GetHorizontalDistance(*end, *start);
  // The crossing was found on flattened points, so its height is recovered from the share of the
  // horizontal distance covered. A trace rising from y 0 to 100 that crosses at 0.4 of its length
  // hits at y 40.
  const float fraction =
      length > 0.0f ? GetHorizontalDistance(onTrace, *start) / length : 0.0f;
  *outHit = S_VECTOR4{start->x + (end->x - start->x) * fraction, start->y + (end->y - start->y) * fraction,
                      start->z + (end->z - start->z) * fraction, start->w};
  GetStageWallNormal(outNormal, segment);
  return true;
}

// --- traces ---

bool TraceStageGridSegment(S_VECTOR4* outNormal, int32_t* outEdgeType, const StageWallIndex* index,
                           const S_VECTOR4* start, const S_VECTOR4* end, S_VECTOR4* outHit, uint32_t mask,
                           float tolerance) {
  *outHit = *end;
  if (index == nullptr) return false;
  // outHit already holds the end point here and start is still needed, so outHit must not be the
  // same vector as start. On a miss the normal and edge type are left as they were.
  if (GetHorizontalDistance(*end, *start) <= tolerance) return false;
  // Truncation towards zero, as the cells are counted: a coordinate in
  // (-500, 0) still reads cell 0.
  const float xLowF = std::trunc(std::min(start->x, end->x) * kStageCellScale);
  const float xHighF = std::trunc(std::max(start->x, end->x) * kStageCellScale);
  const float zLowF = std::trunc(std::min(start->z, end->z) * kStageCellScale);
  const float zHighF = std::trunc(std::max(start->z, end->z) * kStageCellScale);
  // Written so that a NaN coordinate fails too.
  if (!(xLowF >= 0.0f && zLowF >= 0.0f && xHighF <= 255.0f && zHighF <= 255.0f)) return false;
  const int32_t xLow = static_cast<int32_t>(xLowF);
  const int32_t xHigh = static_cast<int32_t>(xHighF);
  const int32_t zLow = static_cast<int32_t>(zLowF);
  const int32_t zHigh = static_cast<int32_t>(zHighF);

  float best = kStageMaxExtent;
  bool found = false;
  S_VECTOR4 bestHit{};
  S_VECTOR4 bestNormal{};
  int32_t bestEdge = STAGE_WALL_NO_EDGE;
  for (int32_t z = zLow; z <= zHigh; ++z) {
    for (int32_t x = xLow; x <= xHigh; ++x) {
      uint32_t i = index->heads[static_cast<uint32_t>(z) * kStageMaxCells + static_cast<uint32_t>(x)];
      // Bounded by the capacity so a damaged chain cannot loop for ever.
      for (uint32_t steps = 0; i < kStageWallCapacity && steps < kStageWallCapacity; ++steps) {
        const StageWallSegment& segment = index->segments[i];
        i = segment.next;
        // Only the mask selects walls. Unlike the sweep, a trace meets a one-sided wall from
        // either side, and the normal is not turned towards the start.
        if ((segment.attribute & mask) == 0) continue;
        S_VECTOR4 hit{};
        S_VECTOR4 normal{};
        if (!IntersectStageWall(start, end, &segment, &normal, &hit, tolerance)) continue;
        const float distance = GetHorizontalDistance(hit, *start);
        // The strict comparison keeps the first wall found among equally distant ones, so the
        // order of cells and chains decides which normal and edge type are reported at a corner.
        if (distance < best) {
          best = distance;
          bestHit = hit;
          bestNormal = normal;
          bestEdge = segment.edgeType;
          found = true;
        }
      }
    }
  }
  if (!found) return false;
  *outHit = bestHit;
  if (outNormal != nullptr) *outNormal = bestNormal;
  if (outEdgeType != nullptr) *outEdgeType = bestEdge;
  return true;
}

// A missing layout behaves like a trace that meets nothing: the hit is the end point and the other
// outs stay untouched.
bool TraceStageWalls(uint32_t mask, const StageLayout* layout, const S_VECTOR4* start, const S_VECTOR4* end,
                     S_VECTOR4* outHit, S_VECTOR4* outNormal, int32_t* outEdgeType) {
  if (layout == nullptr) {
    *outHit = *end;
    return false;
  }
  return TraceStageGridSegment(outNormal, outEdgeType, layout->wallIndex, start, end, outHit, mask,
                               kStageTraceTolerance);
}

bool TraceStageLowerWalls(const S_VECTOR4* start, const S_VECTOR4* end, S_VECTOR4* outHit, S_VECTOR4* outNormal) {
  int32_t edge = STAGE_WALL_NO_EDGE;
  return TraceStageWalls(kStageTraceLowerWalls, GetCurStageSetSlot0(), start, end, outHit, outNormal, &edge);
}

bool TraceStageAllWalls(const S_VECTOR4* start, const S_VECTOR4* end, S_VECTOR4* outHit, S_VECTOR4* outNormal) {
  int32_t edge = STAGE_WALL_NO_EDGE;
  return TraceStageWalls(kStageTraceAllWalls, GetCurStageSetSlot0(), start, end, outHit, outNormal, &edge);
}
