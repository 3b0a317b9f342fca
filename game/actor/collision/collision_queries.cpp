/*
 * Answers line and visibility questions for the game. The ray variants all come down to
 * CastRayUnlocked, which refuses unusable input, looks through the context's remembered answers
 * and only then asks the world, storing a hit for the next caller. Cache and world are shared, so
 * CastRay holds the context lock around that call. The visitors filter candidates by the
 * parameters of the stage object behind them, which StageObjectOf fetches. The frustum functions
 * stand apart and touch no shared state: ExtractFrustumPlanes prepares the planes that
 * IsSphereInFrustum tests.
 */
#include "game/actor/collision/collision_queries.h"

#include <cmath>
#include <typeinfo>

#include "engine/collision/collision_object.h"
#include "engine/collision/collision_world.h"
#include "engine/core/math/matrix44.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/core/actor_services.h"

namespace {

using hxgl::S_VECTOR4;

constexpr float kNoLength = 1.1920929e-5f;
// How close two segments must be for a cached answer to stand.
constexpr float kCacheTolerance = 0.0011920929f;

// w is not looked at, as the cast replaces it with its own value.
bool HasNaN(const S_VECTOR4& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

// Compares axis by axis, not by distance: a point off by 0.001 on all three axes still matches,
// although it is about 0.0017 away.
bool Near3(const S_VECTOR4& a, const S_VECTOR4& b) {
  return std::fabs(a.x - b.x) <= kCacheTolerance && std::fabs(a.y - b.y) <= kCacheTolerance &&
         std::fabs(a.z - b.z) <= kCacheTolerance;
}

// The visitor's own type: the tag that keeps one visitor's cached answers
// from another's.
const std::type_info* VisitorTag(const hxgl::ICollisionObjectVisitor* visitor) {
  // typeid on the dereferenced pointer gives the run-time class, so two separate CCharaVisitor
  // objects share a tag. The type_info lives as long as the program, so a cache entry can keep the
  // pointer after the visitor is gone.
  return visitor != nullptr ? &typeid(*visitor) : nullptr;
}

bool SameVisitor(const std::type_info* a, const std::type_info* b) {
  // One class can have more than one type_info object, so differing addresses are followed by a
  // comparison of the types. A null tag matches only another null tag.
  return a == b || (a != nullptr && b != nullptr && *a == *b);
}

// The part the four visitors share: a stage object of kind 2, 3 or 11
// whose owner number names an object of the active set gives its
// parameters; anything else is refused.
bool StageObjectOf(hxgl::S_CE_OBJECT* object, StageObjectParameters* out) {
  if (object == nullptr) return false;
  // Checked before the owner number is used: on an actor's body that number names an actor, not a
  // stage object.
  if ((object->GetFlags() & kStageCollisionKindBits) == 0) return false;
  const int32_t n = static_cast<int32_t>(object->GetUserWord() >> 16);
  return GetActorServices().stageObjectParameters(n, out);
}

}  // namespace

// The lock is needed because both the lookup and the store touch the shared cache. After a refused
// segment or a miss, hitPoint and hitNormal keep what they held.
int32_t CastRayUnlocked(CollisionWorldContext* context, hxgl::ICollisionObjectVisitor* visitor,
                        const S_VECTOR4* direction, S_VECTOR4* hitPoint, S_VECTOR4* hitNormal, const S_VECTOR4* start,
                        float length, int32_t key) {
  if (context == nullptr) return -1;
  if ((length >= -kNoLength && length <= kNoLength) || std::isnan(length)) return -1;
  if (HasNaN(*start) || HasNaN(*direction)) return -1;
  const std::type_info* tag = VisitorTag(visitor);
  for (const RayCacheEntry& entry : context->rayCache) {
    if (entry.key != key || !SameVisitor(entry.visitor, tag)) continue;
    // The negated form also rejects NaN: two infinite lengths differ by NaN, so such a cast goes
    // to the world each time.
    if (!(std::fabs(length - entry.length) <= kCacheTolerance)) continue;
    if (!Near3(*start, entry.start) || !Near3(*direction, entry.direction)) continue;
    *hitPoint = entry.hitPoint;
    hitPoint->w = 1.0f;
    *hitNormal = entry.hitNormal;
    return entry.hitId;
  }
  hxgl::S_CE_WORLD* world = context->world;
  if (world == nullptr) return -1;
  hxgl::S_CE_RAY_QUERY query = {};
  // The caller's w values are replaced, 1 for the point and 0 for the direction, so whatever they
  // held does not reach the query.
  query.origin = S_VECTOR4{start->x, start->y, start->z, 1.0f};
  query.direction = S_VECTOR4{direction->x, direction->y, direction->z, 0.0f};
  query.visitor = visitor;
  query.categoryMask = static_cast<uint32_t>(key);
  query.length = length;
  query.maskMode = hxgl::kCeRayKeepShared;
  hxgl::S_CE_OBJECT* object = world->CastRay(&query, world->broadPhase);
  // A miss is not remembered, so asking again about a segment that hits nothing casts again.
  if (object == nullptr) return -1;
  *hitPoint = query.hitPoint;
  hitPoint->w = 1.0f;
  *hitNormal = query.hitNormal;
  const int32_t id = GetCollisionId(object);
  // The slots are reused in turn, 0, 1, 2, 3 and 0 again, so a fifth stored hit replaces the
  // first. A successful lookup does not renew its entry.
  RayCacheEntry& entry = context->rayCache[context->rayCacheNext & 3u];
  entry.hitPoint = *hitPoint;
  entry.hitNormal = *hitNormal;
  entry.start = query.origin;
  entry.direction = query.direction;
  entry.length = length;
  entry.key = key;
  entry.hitId = id;
  entry.visitor = tag;
  context->rayCacheNext = (context->rayCacheNext + 1u) & 3u;
  return id;
}

int32_t CastRay(S_VECTOR4* hitPoint, S_VECTOR4* hitNormal, const S_VECTOR4* start, const S_VECTOR4* direction,
                float length, int32_t key, hxgl::ICollisionObjectVisitor* visitor) {
  CollisionWorldContext* context = GetCollisionWorldContext();
  if (context == nullptr) return -1;
  EnterCollisionContextLock(context);
  // The argument order differs from CastRay's own: direction comes before the outputs and start
  // after them. Both have the same type, so swapping them would still compile.
  const int32_t id = CastRayUnlocked(context, visitor, direction, hitPoint, hitNormal, start, length, key);
  LeaveCollisionContextLock(context);
  return id;
}

int32_t CastRayAllKinds(S_VECTOR4* hitPoint, S_VECTOR4* hitNormal, const S_VECTOR4* start,
                        const S_VECTOR4* direction, float length) {
  // Key 0 also admits every kind, but the cache compares keys as numbers, so answers for 0 and for
  // 4095 are not shared.
  return CastRay(hitPoint, hitNormal, start, direction, length, kAllCollisionKinds, nullptr);
}

float SegmentDirection(const S_VECTOR4* target, const S_VECTOR4* origin, S_VECTOR4* direction) {
  const float dx = target->x - origin->x;
  const float dy = target->y - origin->y;
  const float dz = target->z - origin->z;
  // From (0, 0, 0) to (3, 4, 0) the length is 5 and the direction (0.6, 0.8, 0, 0).
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  *direction = length > 0.0f ? S_VECTOR4{dx / length, dy / length, dz / length, 0.0f} : S_VECTOR4{};
  return length;
}

int32_t CastRayBetween(const S_VECTOR4* target, const S_VECTOR4* origin, S_VECTOR4* hitPoint, S_VECTOR4* hitNormal,
                       int32_t key, hxgl::ICollisionObjectVisitor* visitor) {
  S_VECTOR4 direction{};
  const float length = SegmentDirection(target, origin, &direction);
  return CastRay(hitPoint, hitNormal, origin, &direction, length, key, visitor);
}

int32_t CastRayBetweenAllKinds(const S_VECTOR4* target, const S_VECTOR4* origin, S_VECTOR4* hitPoint,
                               S_VECTOR4* hitNormal) {
  S_VECTOR4 direction{};
  const float length = SegmentDirection(target, origin, &direction);
  return CastRayAllKinds(hitPoint, hitNormal, origin, &direction, length);
}

int32_t CCharaVisitor::Visit(hxgl::S_CE_OBJECT* object) {
  StageObjectParameters p;
  // The && keeps p from being read unless StageObjectOf succeeded in filling it.
  return StageObjectOf(object, &p) && p.characterBlock > 0 ? 1 : 0;
}

int32_t CCameraVisitor::Visit(hxgl::S_CE_OBJECT* object) {
  StageObjectParameters p;
  return StageObjectOf(object, &p) && p.cameraBlock > 0 ? 1 : 0;
}

int32_t CDeployVisitor::Visit(hxgl::S_CE_OBJECT* object) {
  StageObjectParameters p;
  // A heightKind of 0 passes here but not in CHeightVisitor, which wants exactly 1.
  return StageObjectOf(object, &p) && p.heightKind != 2 ? 1 : 0;
}

int32_t CHeightVisitor::Visit(hxgl::S_CE_OBJECT* object) {
  StageObjectParameters p;
  return StageObjectOf(object, &p) && p.heightKind == 1 ? 1 : 0;
}

bool IsSphereInFrustum(const S_VECTOR4* centre, const ViewFrustumPlanes* frustum, float radius) {
  if (frustum == nullptr) return true;
  for (const S_VECTOR4& plane : frustum->planes) {
    // The signed distance from the plane, comparable with radius only while the normal has unit
    // length. With radius 2, -1.5 stays in and -2.5 is out.
    const float d = plane.x * centre->x + plane.y * centre->y + plane.z * centre->z + plane.w;
    if (d < -radius) return false;
  }
  // A sphere outside near a corner may lie wholly behind no single plane and still get here, so
  // true means possibly visible.
  return true;
}

void ExtractFrustumPlanes(const hxgl::S_MATRIX44* matrix, ViewFrustumPlanes* out) {
  const auto& m = matrix->m;
  // With row vectors, clip x is the point times column 0 and clip w the point times column 3,
  // which is why columns are read.
  auto column = [&m](int32_t j) { return S_VECTOR4{m[0][j], m[1][j], m[2][j], m[3][j]}; };
  const S_VECTOR4 c0 = column(0);
  const S_VECTOR4 c1 = column(1);
  const S_VECTOR4 c2 = column(2);
  const S_VECTOR4 c3 = column(3);
  auto add = [](const S_VECTOR4& a, const S_VECTOR4& b, float s) {
    return S_VECTOR4{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w};
  };
  // Inside means x >= -w, or x + w >= 0, so the sum of the two columns is a plane that is positive
  // inside; x <= w gives the difference for the opposite side.
  out->planes[0] = add(c3, c0, 1.0f);   // left
  out->planes[1] = add(c3, c0, -1.0f);  // right
  out->planes[2] = add(c3, c1, -1.0f);  // top
  out->planes[3] = add(c3, c1, 1.0f);   // bottom
  out->planes[4] = add(c3, c2, 1.0f);   // near
  out->planes[5] = add(c3, c2, -1.0f);  // far
  for (S_VECTOR4& p : out->planes) {
    // Dividing w along with the normal keeps the plane in place: (0, 2, 0, 6) becomes (0, 1, 0,
    // 3).
    const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    // A degenerate plane (no normal) is left as it is rather than divided
    // by zero.
    if (length > 0.0f) p = S_VECTOR4{p.x / length, p.y / length, p.z / length, p.w / length};
  }
}
