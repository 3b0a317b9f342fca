/*
 * Answers height questions about the active stage by combining three sources: the terrain's height
 * map, vertical rays through the collision world, and a plane laid through the layout's cell
 * heights. The ground is the higher of height map and downward ray; the ceiling is the cell plane,
 * lowered by an upward ray in covered cells. Deployment reuses the terrain height and the area
 * test, then casts its own rays from the top of the stage. Nothing is cached here: the active
 * stage records are fetched on each call, so the stage must stay loaded while a query runs.
 */
#include "game/stage/stage_heights.h"

// Sections: clamps and the area, the terrain, the height objects and the
// cell plane, the collision world, deployment.

#include <algorithm>
#include <cmath>

#include "engine/collision/height_field.h"
#include "engine/scene/terrain/terrain.h"
#include "game/actor/collision/collision_queries.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_settings.h"
#include "game/stage/stage_terrain.h"

using hxgl::S_VECTOR4;

namespace {

constexpr S_VECTOR4 kUpNormal{0.0f, 1.0f, 0.0f, 0.0f};
// Stage surfaces are cast against with the stage objects' kind bits.
constexpr int32_t kHeightRayKinds = static_cast<int32_t>(kStageCollisionKindBits);
// The deployment rays see the kinds 2 and 3 (stage objects, not kind 11).
constexpr int32_t kDeployRayKinds = 0x0C;
// A placement needs this much room below the ceiling.
constexpr float kPlacementHeadroom = 1000.0f;
// The squares of the layout's no-placement map.
constexpr float kPlacementSquare = 250.0f;
// The ground ray starts this far above the point.
constexpr float kGroundRayLift = 50.0f;
// The presence maps' squares.
constexpr float kPresenceSquare = 100.0f;
constexpr int32_t kPresenceSide = static_cast<int32_t>(kStageBitMapFineSide);
// The cell centres of the plane heights sit half a cell in.
constexpr float kCellHalf = kStageCellSize * 0.5f;

void Put(S_VECTOR4* out, const S_VECTOR4& value) {
  if (out != nullptr) *out = value;
}
void Put(int32_t* out, int32_t value) {
  if (out != nullptr) *out = value;
}

const hxgl::CHeightFieldResource* HeightMapOf(const StageTerrain* terrain) {
  return terrain != nullptr && terrain->terrain != nullptr ? terrain->terrain->heightMap : nullptr;
}

// Whether a presence map marks a square of the 3 x 3 block around the
// point: only there can a stage object carry a walkable surface.
bool HasPresenceNear(float x, float z) {
  // Rounding picks the nearest multiple of 100 rather than the square the point lies in: x = 149
  // gives 1, while x = 151 gives 2 and so tests columns 1 to 3.
  const float ci = std::round(x / kPresenceSquare);
  const float cj = std::round(z / kPresenceSquare);
  // A point inside the area keeps these within the maps; the clamp keeps
  // any other in range before the conversion.
  const auto i = static_cast<int32_t>(std::clamp(ci, 0.0f, static_cast<float>(kPresenceSide)));
  const auto j = static_cast<int32_t>(std::clamp(cj, 0.0f, static_cast<float>(kPresenceSide)));
  // The block is trimmed at the low edge, so index 0 tests only 0 and 1. The maps take the row (z)
  // before the column (x).
  for (int32_t zs = std::max(j - 1, 0); zs <= std::min(j + 1, kPresenceSide); ++zs) {
    for (int32_t xs = std::max(i - 1, 0); xs <= std::min(i + 1, kPresenceSide); ++xs) {
      if (TestStageBitMap1(zs, xs) || TestStageBitMap2(zs, xs)) return true;
    }
  }
  return false;
}

// A vertical ray between two heights at the point's x and z through a
// visitor: the hit id, point and normal.
int32_t CastVerticalRay(const S_VECTOR4* point, float fromY, float toY, int32_t kinds,
                        hxgl::ICollisionObjectVisitor* visitor, S_VECTOR4* hit, S_VECTOR4* normal) {
  // Both ends share x and z, so only the heights set the direction. The cast takes the end point
  // before the start; swapping them would reverse the ray and change which surface it meets first.
  const S_VECTOR4 origin{point->x, fromY, point->z, 1.0f};
  const S_VECTOR4 target{point->x, toY, point->z, 1.0f};
  return CastRayBetween(&target, &origin, hit, normal, kinds, visitor);
}

// The visitor is local to the call, so no state carries over from an earlier ray or is shared
// between threads.
int32_t CastHeightRay(const S_VECTOR4* point, float fromY, float toY, S_VECTOR4* hit, S_VECTOR4* normal) {
  CHeightVisitor visitor;
  return CastVerticalRay(point, fromY, toY, kHeightRayKinds, &visitor, hit, normal);
}

// Whether the stage object behind a collision id is marked deployable.
bool IsDeployableObject(int32_t id) {
  // A collision id is not an entry number: it is first turned into its owner's number, which then
  // finds the entry. An owner without an entry counts as not deployable.
  const StageObjectEntry* entry = GetStageObjectEntry(static_cast<int32_t>(GetCollisionOwnerById(id)));
  return entry != nullptr && entry->deployMark == 1;
}

// Cell classes no unit may stand on.
bool IsClosedCellClass(int32_t value) {
  return value == 3 || value == 7 || value == 11 || value == 13 || value == 14 || value == 15;
}

S_VECTOR4 Sub(const S_VECTOR4& a, const S_VECTOR4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }

}  // namespace

// --- clamps and the area ---

float ClampStageHeight(float height) {
  // std::clamp hands a NaN back unchanged, because both of its comparisons fail, so NaN needs a
  // branch of its own.
  if (std::isnan(height)) return kStageHeightMin;
  return std::clamp(height, kStageHeightMin, kStageHeightMax);
}

// Callers rely on this to screen out null before they read the point. A NaN x or z fails the
// comparisons and counts as outside; y is not looked at.
bool IsInsideStageArea(const S_VECTOR4* point) {
  if (point == nullptr) return false;
  float width = 0.0f;
  float depth = 0.0f;
  GetStageExtent(&width, &depth);
  return point->x >= 0.0f && point->x <= width && point->z >= 0.0f && point->z <= depth;
}

namespace {

// Clamps v into [radius, extent - radius]; the middle when the circle is
// wider than the range.
float ClampIntoExtent(float v, float radius, float extent) {
  // For extent 1000, radius 100 allows 100..900, while radius 600 would give the empty range
  // 600..400 and so returns 500.
  const float lo = radius;
  const float hi = extent - radius;
  if (lo > hi) return extent * 0.5f;
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

bool StageBoundaryTest(const S_VECTOR4* probe, float radius, S_VECTOR4* outProbe) {
  if (probe == nullptr || outProbe == nullptr) return false;
  // A NaN coordinate would pass through the clamp, then compare unequal to itself below and be
  // reported as a moved probe.
  if (std::isnan(probe->x) || std::isnan(probe->z) || std::isnan(radius)) return false;
  const float r = radius > 0.0f ? radius : 0.0f;
  float width = 0.0f;
  float depth = 0.0f;
  GetStageExtent(&width, &depth);
  const float x = ClampIntoExtent(probe->x, r, width);
  const float z = ClampIntoExtent(probe->z, r, depth);
  // Exact comparison works here because the clamp returns an in-range coordinate unchanged.
  // outProbe may be the probe itself, since both new coordinates are computed before anything is
  // stored.
  if (x == probe->x && z == probe->z) return false;
  *outProbe = S_VECTOR4{x, probe->y, z, probe->w};
  return true;
}

// --- the terrain ---

float GetTerrainMapHeight(const S_VECTOR4* point, const StageTerrain* terrain) {
  // The point is read only when there is a map, and must not be null then.
  const hxgl::CHeightFieldResource* map = HeightMapOf(terrain);
  return map != nullptr ? hxgl::GetHeightAt(map, point->x, point->z) : 0.0f;
}

float GetTerrainMapHeightXZ(float x, float z) {
  const S_VECTOR4 point{x, 0.0f, z, 1.0f};
  return GetTerrainMapHeight(&point, GetCurStageSetSlot1());
}

float GetTerrainRecordHeight(const StageTerrain* terrain, float x, float z, S_VECTOR4* outNormal) {
  const hxgl::CHeightFieldResource* map = HeightMapOf(terrain);
  if (map == nullptr) {
    Put(outNormal, kUpNormal);
    return 0.0f;
  }
  // The local gives the map query a valid address even when the caller wants no normal, and holds
  // the up normal beforehand.
  S_VECTOR4 normal = kUpNormal;
  const float height = hxgl::GetHeightAndNormalAt(map, x, z, &normal);
  Put(outNormal, normal);
  return height;
}

float GetTerrainHeightAt(const S_VECTOR4* point) {
  if (!IsInsideStageArea(point)) return 0.0f;
  return ClampStageHeight(GetTerrainMapHeight(point, GetCurStageSetSlot1()));
}

float GetTerrainHeightAndNormalAt(const S_VECTOR4* point, S_VECTOR4* outNormal) {
  if (!IsInsideStageArea(point)) {
    Put(outNormal, kUpNormal);
    return 0.0f;
  }
  return ClampStageHeight(GetTerrainRecordHeight(GetCurStageSetSlot1(), point->x, point->z, outNormal));
}

// --- the height objects and the cell plane ---

bool GetStageGridHeightAt(const S_VECTOR4* point, float* outHeight) {
  const StageSettings* settings = GetCurStageSetSlot4();
  if (settings == nullptr || (settings->flagWord & kStageSettingsHeightObjects) == 0) return false;
  // Without an active object set the walk still runs, with a null area index.
  const StageObjectSet* set = GetCurStageSetSlot6();
  float best = 0.0f;
  const bool found = GetGridObjectHeight(point, set != nullptr ? set->areaIndex : nullptr, &best);
  // A height of 0 is ambiguous: it can be a real top at 0 or nothing found, so callers must look
  // at the result to tell them apart.
  if (outHeight != nullptr) *outHeight = found ? ClampStageHeight(best) : 0.0f;
  return found;
}

float GetCellPlaneHeightAt(const S_VECTOR4* point, const StageLayout* layout) {
  const float x = point->x;
  const float z = point->z;
  // Written as a negated range test so that a NaN coordinate also ends here instead of reaching
  // the integer conversions.
  if (!(x >= 0.0f && x <= kStageMaxExtent && z >= 0.0f && z <= kStageMaxExtent)) return kStageHeightMax;
  // Heights belong to cell centres, so the point is moved half a cell back to make the centres a
  // lattice starting at 0. Near the low edges this goes negative: with 500-unit cells x = 100
  // becomes -150 and floor gives column -1, where truncation would wrongly give 0.
  const float xs = x - kCellHalf;
  const float zs = z - kCellHalf;
  const auto col = static_cast<int32_t>(std::floor(xs * kStageCellScale));
  const auto row = static_cast<int32_t>(std::floor(zs * kStageCellScale));
  const float u = xs - static_cast<float>(col) * kStageCellSize;
  // v is measured back from the next row, so the sign of u + v tells the side of the diagonal
  // joining (col + 1, row) and (col, row + 1). With 500-unit cells, x = 600 and z = 800 give xs =
  // 350, zs = 550, col 0, row 1, u = 350 and v = -450; the sum -100 picks the triangle at corner
  // (0, 1).
  const float v = zs - static_cast<float>(row + 1) * kStageCellSize;
  const auto corner = [layout](int32_t c, int32_t r) {
    return S_VECTOR4{static_cast<float>(c) * kStageCellSize, GetCellHeight(layout, c, r),
                     static_cast<float>(r) * kStageCellSize, 1.0f};
  };
  S_VECTOR4 c1;
  S_VECTOR4 c2;
  S_VECTOR4 c3;
  if (u + v < 0.0f) {
    c1 = corner(col, row);
    c2 = corner(col, row + 1);
    c3 = corner(col + 1, row);
  } else {
    c1 = corner(col + 1, row);
    c2 = corner(col, row + 1);
    c3 = corner(col + 1, row + 1);
  }
  // The corner order of both triangles makes the cross product point up: its y is the cell size
  // squared whatever the heights are. Reordering the corners could turn it downward, and the
  // positive-y check below would then divide by 1 instead.
  const S_VECTOR4 a = Sub(c2, c1);
  const S_VECTOR4 b = Sub(c3, c1);
  S_VECTOR4 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
  const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (length > 0.0f) {
    n.x /= length;
    n.y /= length;
    n.z /= length;
  }
  const float ny = n.y > 0.0f ? n.y : 1.0f;
  // n . (c1 - (x', 0, z')) / n.y, taken relative to the corner so that a
  // point on a corner gives that corner's height.
  return (n.x * (c1.x - xs) + n.y * c1.y + n.z * (c1.z - zs)) / ny;
}

// --- the collision world ---

float GetCollisionHeightAt(const S_VECTOR4* point, S_VECTOR4* outNormal, int32_t* outHitGroup) {
  // The outs get their no-hit values first, so each early return below leaves them defined.
  Put(outNormal, kUpNormal);
  Put(outHitGroup, kStageNoHitGroup);
  if (!IsInsideStageArea(point) || !HasPresenceNear(point->x, point->z)) return 0.0f;
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  // Starting 50 higher lets a point slightly sunk into a surface still find it: at y = 120 the ray
  // starts at 170, so a floor at 150 counts. The lower limit keeps the start from falling under
  // the ray's end at 0.
  const int32_t id = CastHeightRay(point, std::max(point->y + kGroundRayLift, 0.0f), 0.0f, &hit, &normal);
  if (!IsCollisionHit(id) || !(hit.y > 0.0f) || !(normal.y > 0.0f)) return 0.0f;
  Put(outNormal, normal);
  Put(outHitGroup, static_cast<int32_t>(GetCollisionOwnerById(id)));
  return ClampStageHeight(hit.y);
}

bool IsInCoveredGridCell(const S_VECTOR4* point) {
  // The cell number packs two indices as first x side + second, so quotient and remainder recover
  // them. The point is read at once and must not be null.
  const int32_t number = GridCellNumberAt(*point);
  const BattleGridCell* cell = GetGridCell(number / kBattleGridSide, number % kBattleGridSide);
  return cell != nullptr && cell->kind == 5 && TestGridCellAt(*point, *cell) == cell->routeNodes[1];
}

float GetTopCollisionHeightAt(const S_VECTOR4* point) {
  if (!IsInsideStageArea(point) || IsCurStageId110To139()) return kStageHeightMax;
  const StageLayout* layout = GetCurStageSetSlot0();
  // Without a layout nothing closes the stage from above.
  const float ceiling = layout != nullptr ? ClampStageHeight(GetCellPlaneHeightAt(point, layout)) : kStageHeightMax;
  if (IsInCoveredGridCell(point)) {
    S_VECTOR4 hit{};
    S_VECTOR4 normal{};
    // This ray starts at the point's own height, without the ground ray's lift, and goes up. With
    // a cell plane at 9000, an underside at 2500 lowers the ceiling to 2500, while a hit at 12000
    // leaves it at 9000.
    const int32_t id = CastHeightRay(point, point->y, kStageHeightMax, &hit, &normal);
    if (IsCollisionHit(id) && hit.y < ceiling && normal.y < 0.0f) return ClampStageHeight(hit.y);
  }
  return ceiling;
}

float GetGroundHeightAt(const S_VECTOR4* point, S_VECTOR4* outNormal, int32_t* outHitGroup) {
  if (!IsInsideStageArea(point)) {
    Put(outNormal, kUpNormal);
    Put(outHitGroup, kStageNoHitGroup);
    return 0.0f;
  }
  S_VECTOR4 terrainNormal = kUpNormal;
  const float terrain = GetTerrainHeightAndNormalAt(point, &terrainNormal);
  S_VECTOR4 collisionNormal = kUpNormal;
  int32_t group = kStageNoHitGroup;
  const float collision = GetCollisionHeightAt(point, &collisionNormal, &group);
  // A tie goes to the collision result, so an object flush with the terrain at 300 still reports
  // its group. When both are 0 because nothing was hit, the up normal is given and not the
  // terrain's.
  if (terrain > collision) {
    Put(outNormal, terrainNormal);
    Put(outHitGroup, kStageNoHitGroup);
    return ClampStageHeight(terrain);
  }
  Put(outNormal, collisionNormal);
  Put(outHitGroup, group);
  return ClampStageHeight(collision);
}

// --- deployment ---

float DeployHeightQuery(const S_VECTOR4* point, int32_t* outHitGroup, bool requireDeployable) {
  // The group stays -1 unless every test below passes, which GetDeployHeightAt uses to tell a miss
  // from a hit. There is no area test here, so the caller must supply a point that is not null.
  Put(outHitGroup, kStageNoHitGroup);
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  CDeployVisitor visitor;
  const int32_t id = CastVerticalRay(point, kStageHeightMax, 0.0f, kDeployRayKinds, &visitor, &hit, &normal);
  if (!IsCollisionHit(id) || !(hit.y > 0.0f)) return 0.0f;
  if (requireDeployable && !IsDeployableObject(id)) return 0.0f;
  Put(outHitGroup, static_cast<int32_t>(GetCollisionOwnerById(id)));
  return ClampStageHeight(hit.y);
}

int32_t GetDeployHeightAt(float* outHeight, const StageDeployTargetList* targets, const S_VECTOR4* point) {
  if (targets == nullptr || targets->count <= 0) {
    if (outHeight != nullptr) *outHeight = 0.0f;
    return -1;
  }
  int32_t group = kStageNoHitGroup;
  const float height = DeployHeightQuery(point, &group, false);
  // The height is stored before the targets are searched, so the out can hold a real surface
  // height even when the result is -1.
  if (outHeight != nullptr) *outHeight = height;
  if (group < 0) return -1;
  const int32_t count = std::min(targets->count, kStageDeployTargetCount);
  for (int32_t i = 0; i < count; ++i) {
    const StageDeployTarget& target = targets->targets[i];
    // The sum is made in 64 bits so that a large first id plus count cannot overflow. First id 40
    // with count 3 holds 40, 41 and 42; where ranges overlap, the lowest index wins.
    if (group >= target.firstId && static_cast<int64_t>(group) < static_cast<int64_t>(target.firstId) + target.count) {
      return i;
    }
  }
  return -1;
}

bool CanDeployAt(const S_VECTOR4* point, bool* outOnTerrain, float* outHeight) {
  const auto refuse = [outOnTerrain, outHeight] {
    if (outOnTerrain != nullptr) *outOnTerrain = false;
    if (outHeight != nullptr) *outHeight = 0.0f;
    return false;
  };
  // The area test must stay first: it stops a null point before the cell class lookup gets it.
  if (!IsInsideStageArea(point) || IsClosedCellClass(GetCellClassAt(GetCurStageSetSlot0(), point))) return refuse();
  const float terrain = GetTerrainHeightAt(point);
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  CDeployVisitor visitor;
  // The ray ends at the terrain instead of 0, so surfaces buried under the ground cannot decide
  // the answer.
  const int32_t id = CastVerticalRay(point, kStageHeightMax, terrain, kHeightRayKinds, &visitor, &hit, &normal);
  bool onTerrain = true;
  float height = terrain;
  if (IsCollisionHit(id)) {
    // An object that is not deployable refuses the point outright; the terrain beneath it is not
    // tried as a second choice.
    if (!IsDeployableObject(id)) return refuse();
    onTerrain = false;
    height = hit.y;
  }
  if (outOnTerrain != nullptr) *outOnTerrain = onTerrain;
  if (outHeight != nullptr) *outHeight = ClampStageHeight(height);
  return true;
}

bool IsOpenForPlacement(const S_VECTOR4* point) {
  if (!IsInsideStageArea(point)) return false;
  // The area test has ruled out negative coordinates, so truncation equals floor here: x = 1130
  // falls in square 4.
  const auto x = static_cast<int32_t>(point->x / kPlacementSquare);
  const auto z = static_cast<int32_t>(point->z / kPlacementSquare);
  if (TestStageBitMap0(z, x)) return false;
  if (!CanDeployAt(point, nullptr, nullptr)) return false;
  // Headroom is measured from the point's own y, not from the height CanDeployAt finds. Under a
  // ceiling of 2600, y = 1500 leaves 1100 and passes, while y = 1700 leaves 900 and fails.
  return GetTopCollisionHeightAt(point) - point->y >= kPlacementHeadroom;
}
