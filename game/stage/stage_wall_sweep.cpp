/*
 * Moves a circle through the stage's wall index and works out where it stops. A sweep visits the
 * cells around the move, tests the walls filed there against the mask, and keeps the nearest stop,
 * averaging walls that tie. The corrected move is then swept once more from the same start, and a
 * second hit replaces the first result. The query functions pick the active stage's index and a
 * mask and hand over to that sweep, while two line tests use the traces without width instead.
 * Hits are collected on the stack, so nothing is kept between calls.
 */
#include "game/stage/stage_wall_sweep.h"

#include <algorithm>
#include <cmath>

#include "game/stage/stage_helpers.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_walls.h"

using hxgl::S_VECTOR4;

namespace {

// The least push out of a wall, so a body that already keeps its radius is
// still moved off the wall it touched.
constexpr float kSweepLeastPush = 0.1f;

// Running result of one sweep. The sums cover the walls tied at the nearest distance and need
// StopPosition and StopNormal to become averages; edgeType, attribute and wall are not averaged
// but belong to the last wall recorded.
struct SweepHit {
  bool hit = false;
  float key = 0.0f;  // distance along the move at which the wall stopped it
  uint32_t hits = 0;
  S_VECTOR4 positionSum{};
  S_VECTOR4 normalSum{};
  int32_t edgeType = STAGE_WALL_NO_EDGE;
  int32_t attribute = 0;
  uint32_t wall = kStageWallNone;
};

// The point of the wall nearest to (x, z).
void NearestWallPoint(const StageWallSegment& wall, float x, float z, float* outX, float* outZ) {
  const float wx = wall.endX - wall.startX;
  const float wz = wall.endZ - wall.startZ;
  const float lengthSquared = wx * wx + wz * wz;
  // Fraction along the wall of the point's projection, clamped below so that points past an end
  // use that end. For a wall from x 1000 to 1500 and a point at x 1700, t is 700 * 500 / 250000 =
  // 1.4, clamped to 1, giving x 1500. A wall of no length uses its start.
  float t = lengthSquared > 0.0f ? ((x - wall.startX) * wx + (z - wall.startZ) * wz) / lengthSquared : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  *outX = wall.startX + wx * t;
  *outZ = wall.startZ + wz * t;
}

void RecordHit(SweepHit* best, float key, const S_VECTOR4& position, const S_VECTOR4& normal,
               const StageWallSegment& wall) {
  // A clearly nearer wall restarts the sums. The key stays that of the wall that opened the group,
  // so later ties are measured against it and not against each other.
  if (!best->hit || key < best->key - kStageTraceTolerance) {
    best->hit = true;
    best->key = key;
    best->hits = 0;
    best->positionSum = S_VECTOR4{};
    best->normalSum = S_VECTOR4{};
  } else if (key > best->key + kStageTraceTolerance) {
    return;
  }
  // Hits at the same distance (a corner) share the stop: positions and
  // normals are averaged.
  ++best->hits;
  best->positionSum.x += position.x;
  best->positionSum.z += position.z;
  best->normalSum.x += normal.x;
  best->normalSum.z += normal.z;
  best->edgeType = wall.edgeType;
  best->attribute = static_cast<int32_t>(wall.attribute);
  best->wall = wall.self;
}

// Tests one wall against the move start..end of a circle of `radius`.
void TestSweepWall(const StageWallSegment& wall, const S_VECTOR4& start, const S_VECTOR4& end, float radius,
                   SweepHit* best) {
  S_VECTOR4 normal{};
  GetStageWallNormal(&normal, &wall);
  const float dx = end.x - start.x;
  const float dz = end.z - start.z;
  const bool twoSided = (wall.attribute & kStageWallShapedTwoSided) != 0;
  // A one-sided wall stops only moves that come from its open side.
  if (!twoSided && dx * normal.x + dz * normal.z > 0.0f) return;

  // Heights are flattened to 0 so the height comparison inside IntersectFlatSegments passes and
  // the test is purely x/z.
  const S_VECTOR4 s0{start.x, 0.0f, start.z, 1.0f};
  const S_VECTOR4 s1{end.x, 0.0f, end.z, 1.0f};
  const S_VECTOR4 t0{wall.startX, 0.0f, wall.startZ, 1.0f};
  const S_VECTOR4 t1{wall.endX, 0.0f, wall.endZ, 1.0f};
  S_VECTOR4 onMove{};
  S_VECTOR4 onWall{};
  if (IntersectFlatSegments(&s0, &s1, &t0, &t1, &onMove, &onWall, kStageTraceTolerance)) {
    // A two-sided wall faces the side the move came from.
    if (twoSided && (start.x - onMove.x) * normal.x + (start.z - onMove.z) * normal.z < 0.0f) {
      normal.x = -normal.x;
      normal.z = -normal.z;
    }
    // A move from x 1000 to 1600 with radius 50 against a wall at x 1500 with normal (-1, 0)
    // crosses at 1500 and stops at 1450. Its key is 500, measured to the crossing and not to the
    // stop.
    const S_VECTOR4 stop{onMove.x + normal.x * std::max(radius, kSweepLeastPush), end.y,
                         onMove.z + normal.z * std::max(radius, kSweepLeastPush), end.w};
    RecordHit(best, GetHorizontalDistance(onMove, start), stop, normal, wall);
    return;
  }
  // The move does not cross the wall, so only the end point's distance to it matters from here on.
  float qx = 0.0f;
  float qz = 0.0f;
  NearestWallPoint(wall, end.x, end.z, &qx, &qz);
  const float distance = GetHorizontalDistance(end, S_VECTOR4{qx, 0.0f, qz, 1.0f});
  if (distance >= radius) return;
  // The push runs from the nearest wall point to the end point, so a body beside a wall's end is
  // pushed away from that end. With the end point on the wall there is no such direction, and the
  // wall's own normal is used, turned against the move if two-sided.
  if (distance > kStageTraceTolerance) {
    normal = S_VECTOR4{(end.x - qx) / distance, 0.0f, (end.z - qz) / distance, 0.0f};
  } else if (twoSided && dx * normal.x + dz * normal.z > 0.0f) {
    normal.x = -normal.x;
    normal.z = -normal.z;
  }
  // With radius 50 and the end point 30 from the wall, the push is 20, which restores the full
  // radius.
  const float push = std::max(radius - distance, kSweepLeastPush);
  const S_VECTOR4 stop{end.x + normal.x * push, end.y, end.z + normal.z * push, end.w};
  // The key is the whole move's length, so a wall crossed clearly earlier on the way wins over one
  // merely touched at the end.
  RecordHit(best, GetHorizontalDistance(end, start), stop, normal, wall);
}

SweepHit SweepOnce(const StageWallIndex& index, const S_VECTOR4& start, const S_VECTOR4& end, float radius,
                   uint32_t mask, uint32_t skipWall) {
  SweepHit best;
  // Every cell a wall within the radius of the move can be filed under;
  // each cell (and so each wall) is visited once.
  const int32_t xLow = StageCellIndexOf(std::min(start.x, end.x) - radius);
  const int32_t xHigh = StageCellIndexOf(std::max(start.x, end.x) + radius);
  const int32_t zLow = StageCellIndexOf(std::min(start.z, end.z) - radius);
  const int32_t zHigh = StageCellIndexOf(std::max(start.z, end.z) + radius);
  for (int32_t z = zLow; z <= zHigh; ++z) {
    for (int32_t x = xLow; x <= xHigh; ++x) {
      uint32_t i = index.heads[static_cast<uint32_t>(z) * kStageMaxCells + static_cast<uint32_t>(x)];
      // The empty marker lies beyond the capacity and ends the chain; the step count ends it even
      // if the links form a loop.
      for (uint32_t steps = 0; i < kStageWallCapacity && steps < kStageWallCapacity; ++steps) {
        const StageWallSegment& wall = index.segments[i];
        i = wall.next;
        if (wall.self == skipWall || (wall.attribute & mask) == 0) continue;
        TestSweepWall(wall, start, end, radius, &best);
      }
    }
  }
  return best;
}

// Call only for a recorded hit: hits is then at least 1, so the division is defined. Height and w
// pass through from the given end point.
S_VECTOR4 StopPosition(const SweepHit& hit, const S_VECTOR4& end) {
  const float n = static_cast<float>(hit.hits);
  return S_VECTOR4{hit.positionSum.x / n, end.y, hit.positionSum.z / n, end.w};
}

S_VECTOR4 StopNormal(const SweepHit& hit) {
  const float length = GetHorizontalLength(hit.normalSum);
  // Opposite normals at a tie can cancel out; the result is then the zero vector instead of a
  // division by nearly zero.
  if (length <= kStageTraceTolerance) return S_VECTOR4{};
  return S_VECTOR4{hit.normalSum.x / length, 0.0f, hit.normalSum.z / length, 0.0f};
}

bool InSweepSquare(const S_VECTOR4& p) {
  return p.x >= 0.0f && p.x < kStageMaxExtent && p.z >= 0.0f && p.z < kStageMaxExtent;
}

// Null covers three cases for the callers: not a battle stage, no active layout, and a layout
// without a wall index.
const StageWallIndex* ActiveBattleWallIndex() {
  if (!IsCurStageIdIn0To32Or140To149()) return nullptr;
  const StageLayout* layout = GetCurStageSetSlot0();
  return layout != nullptr ? layout->wallIndex : nullptr;
}

}  // namespace

bool SweepStageWalls(const StageWallIndex* index, const S_VECTOR4* start, const S_VECTOR4* end, float radius,
                     S_VECTOR4* outPosition, int32_t* outWallKind, int32_t* outWallType, uint32_t mask,
                     S_VECTOR4* outNormal) {
  if (index == nullptr || !InSweepSquare(*start) || !InSweepSquare(*end)) return false;
  S_VECTOR4 position = *end;
  S_VECTOR4 normal{};
  int32_t kind = STAGE_WALL_NO_EDGE;
  int32_t type = 0;
  bool hit = false;
  // Without horizontal movement there is no direction to test walls against, so the end point is
  // reported as it is.
  if (GetHorizontalDistance(*end, *start) > 0.0f) {
    const SweepHit first = SweepOnce(*index, *start, *end, radius, mask, kStageWallNone);
    if (first.hit) {
      hit = true;
      position = StopPosition(first, *end);
      normal = StopNormal(first);
      kind = first.edgeType;
      type = first.attribute;
      // The corrected move may run into a second wall (a corner): it is
      // checked once, without the wall that stopped the first.
      if (GetHorizontalDistance(position, *start) > kStageTraceTolerance) {
        // The second sweep starts from the original start, not from the first stop, and skips just
        // the one wall named by the first result. A skip value of kStageWallNone, as in the first
        // sweep, matches no stored wall.
        const SweepHit second = SweepOnce(*index, *start, position, radius, mask, first.wall);
        if (second.hit) {
          position = StopPosition(second, position);
          normal = StopNormal(second);
          kind = second.edgeType;
          type = second.attribute;
        }
      }
    }
  }
  // The outs are written last, after start and end have been read, so outPosition may be the same
  // vector as either of them.
  if (outPosition != nullptr) *outPosition = position;
  if (outWallKind != nullptr) *outWallKind = kind;
  if (outWallType != nullptr) *outWallType = type;
  if (outNormal != nullptr) *outNormal = normal;
  return hit;
}

bool QueryStageZoneAt(const S_VECTOR4* start, const S_VECTOR4* end, float radius, S_VECTOR4* outPosition,
                      S_VECTOR4* outNormal) {
  const StageWallIndex* index = ActiveBattleWallIndex();
  if (index == nullptr) return false;
  return SweepStageWalls(index, start, end, radius, outPosition, nullptr, nullptr, kStageSweepZoneMask, outNormal);
}

bool QueryStageCameraWalls(const S_VECTOR4* start, const S_VECTOR4* end, float radius, S_VECTOR4* outPosition,
                           S_VECTOR4* outNormal) {
  const StageWallIndex* index = ActiveBattleWallIndex();
  if (index == nullptr) return false;
  return SweepStageWalls(index, start, end, radius, outPosition, nullptr, nullptr, kStageSweepCameraMask,
                         outNormal);
}

// The move's direction is read from start and end again after the sweep has written outPosition,
// so here outPosition must be a separate vector. A false answer can still come with outPosition
// and outNormal filled in.
bool QueryStageOneWayWalls(const S_VECTOR4* start, const S_VECTOR4* end, float radius, S_VECTOR4* outPosition,
                           S_VECTOR4* outNormal, bool* outBlocked) {
  const StageWallIndex* index = ActiveBattleWallIndex();
  if (index == nullptr) return false;
  int32_t kind = STAGE_WALL_NO_EDGE;
  int32_t type = 0;
  if (!SweepStageWalls(index, start, end, radius, outPosition, &kind, &type, kStageSweepOneWayMask, outNormal)) {
    return false;
  }
  // A one-sided wall is also met by a move running parallel to it. For edge type 0 with dz 0 the
  // sweep can report a touch, yet this is false and so is the answer.
  const bool intoSolidSide = IsBehindWall(kind, end->x - start->x, end->z - start->z);
  if (outBlocked != nullptr) *outBlocked = intoSolidSide;
  return (static_cast<uint32_t>(type) & kStageWallShapedTwoSided) != 0 || intoSolidSide;
}

// The trace writes the end point to its hit even on a miss; the local copies leave the caller's
// values untouched then.
bool TraceActiveStageCameraWalls(const S_VECTOR4* from, const S_VECTOR4* to, S_VECTOR4* hit, S_VECTOR4* normal) {
  S_VECTOR4 point{};
  S_VECTOR4 wallNormal{};
  if (!TraceStageLowerWalls(from, to, &point, &wallNormal)) return false;
  *hit = point;
  *normal = wallNormal;
  return true;
}

// On a miss the stop may still be written with the end point, so the return value alone tells
// whether a wall was hit.
bool SweepActiveStageCameraSphere(const S_VECTOR4* from, const S_VECTOR4* to, float radius, S_VECTOR4* stop) {
  S_VECTOR4 normal{};
  return QueryStageCameraWalls(from, to, radius, stop, &normal);
}

bool IsActiveStageSegmentBlocked(const S_VECTOR4* from, const S_VECTOR4* to, int32_t, int32_t mode, float tolerance) {
  const StageLayout* layout = GetCurStageSetSlot0();
  if (layout == nullptr) return false;
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  int32_t edge = STAGE_WALL_NO_EDGE;
  // The trace writes its hit unconditionally, so a local is passed although just the yes or no is
  // used. A layout without a wall index gives false.
  return TraceStageGridSegment(&normal, &edge, layout->wallIndex, from, to, &hit, static_cast<uint32_t>(mode),
                               tolerance);
}
