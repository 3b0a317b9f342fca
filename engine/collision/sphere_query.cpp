// The world sphere query: the segment the centre moves along is walked
// through the broad phase's bounds (widened by the radius) in steps of one
// primary slab, nearest step first. Each step's box holds every sphere
// position of the step, so an object first touched within the step is a
// candidate there, and a touch in an early step ends the walk before far
// objects are tested.

#include <cmath>

#include "engine/collision/broad_phase.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/collision_world.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/sphere_casts.h"

namespace hxgl {

namespace {

using ce::Add;
using ce::Dot;
using ce::Mul;
using ce::Point;

// A walk never takes more steps than this; a sphere far larger than the
// slabs walks in longer steps instead.
constexpr float kMostSteps = 1024.0f;
// How far a direction's squared length may stray from 1.
constexpr float kUnitTolerance = 0.001f;

bool Finite3(const S_VECTOR4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsUsable(const S_CE_SPHERE_QUERY* q) {
  if (!Finite3(q->origin)) return false;
  if (!std::isfinite(q->radius) || q->radius < 0.0f) return false;
  if (!std::isfinite(q->length) || q->length < 0.0f) return false;
  if (q->length == 0.0f) return true;
  if (!Finite3(q->direction)) return false;
  return std::fabs(Dot(q->direction, q->direction) - 1.0f) <= kUnitTolerance;
}

// The part of [0, length] during which the centre lies within the box
// (bounds included); false when it never does.
bool SegmentInBox(const S_CE_SPHERE_QUERY* q, const S_CE_AABB& box, float* s0, float* s1) {
  float enter = 0.0f;
  float leave = q->length;
  const float* o = &q->origin.x;
  const float* u = &q->direction.x;
  const float* lo = &box.min.x;
  const float* hi = &box.max.x;
  for (int32_t k = 0; k < 3; ++k) {
    if (!ClipToSlab(o[k], q->length == 0.0f ? 0.0f : u[k], lo[k], hi[k], &enter, &leave)) return false;
  }
  *s0 = enter;
  *s1 = leave;
  return true;
}

struct SphereStepVisit {
  S_CE_SPHERE_QUERY* query;
  const S_CE_OBJECT_ARRAY* objects;
  S_CE_SPHERE_CAST cast;  // its length is the step's far end
  S_CE_SPHERE_HIT best;
  S_CE_OBJECT* object;
  int32_t index;

  void Test(int32_t candidateIndex) {
    // An object removed since the last pass leaves its bit behind.
    if (candidateIndex < 0 || static_cast<uint32_t>(candidateIndex) >= objects->count) return;
    S_CE_OBJECT* candidate = objects->objects[candidateIndex];
    if (!PassesCategoryMask(candidate->category, query->categoryMask, query->maskMode)) return;
    if (query->visitor != nullptr && query->visitor->Visit(candidate) == 0) return;
    S_CE_SPHERE_HIT hit;
    if (!ShapeSphereCast(&hit, candidate, &cast)) return;
    if (object != nullptr && !(hit.distance < best.distance)) return;
    best = hit;
    object = candidate;
    index = candidateIndex;
  }
};

S_CE_AABB Grown(const S_VECTOR4& max, const S_VECTOR4& min, float by) {
  return {{max.x + by, max.y + by, max.z + by, 1.0f}, {min.x - by, min.y - by, min.z - by, 1.0f}};
}

void ClearResult(S_CE_SPHERE_QUERY* query, int32_t result) {
  query->result = result;
  query->hitObject = nullptr;
  query->hitIndex = -1;
}

}  // namespace

S_CE_OBJECT* S_CE_WORLD::CastSphere(S_CE_SPHERE_QUERY* query, S_CE_BROADPHASE* bp) {
  if (query == nullptr) return nullptr;
  if (!IsUsable(query)) {
    ClearResult(query, CE_SPHERE_QUERY_REFUSED);
    return nullptr;
  }
  ClearResult(query, CE_SPHERE_QUERY_MISS);
  if (bp == nullptr || bp->objects == nullptr) return nullptr;
  const float grow = query->radius + kCeEpsilon;
  const S_CE_AABB reach = Grown(bp->bounds.max, bp->bounds.min, grow);
  float s0, s1;
  if (!SegmentInBox(query, reach, &s0, &s1)) return nullptr;
  const float span = s1 - s0;
  float step = bp->primarySize;
  if (!(step > 0.0f) || !std::isfinite(step)) step = span;
  step = std::fmax(step, span / kMostSteps);
  const int32_t n = step > 0.0f ? static_cast<int32_t>(std::fmax(std::ceil(span / step), 1.0f)) : 1;
  const S_VECTOR4 dir = query->length > 0.0f ? ce::Direction(query->direction) : S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  SphereStepVisit visit = {query, bp->objects, {Point(query->origin), dir, 0.0f, query->radius,
                                               query->startOverlap == kCeSphereSkipLeaving ? uint8_t{1} : uint8_t{0}},
                           {}, nullptr, -1};
  for (int32_t k = 0; k < n; ++k) {
    const float near = s0 + static_cast<float>(k) * step;
    const float far = k == n - 1 ? s1 : std::fmin(s0 + static_cast<float>(k + 1) * step, s1);
    const S_VECTOR4 p0 = Add(query->origin, Mul(dir, near));
    const S_VECTOR4 p1 = Add(query->origin, Mul(dir, far));
    const S_CE_AABB box = Grown(S_VECTOR4{std::fmax(p0.x, p1.x), std::fmax(p0.y, p1.y), std::fmax(p0.z, p1.z), 1.0f},
                                S_VECTOR4{std::fmin(p0.x, p1.x), std::fmin(p0.y, p1.y), std::fmin(p0.z, p1.z), 1.0f},
                                grow);
    visit.cast.length = far;
    bp->QuerySlabs(&box);
    bp->VisitOverlaps(&bp->queryPrimary, &box,
                      [&visit](int32_t index, const S_CE_BP_ENTRY&) { visit.Test(index); });
    if (visit.object != nullptr) {
      query->hitPoint = visit.best.point;
      query->hitNormal = visit.best.normal;
      query->hitObject = visit.object;
      query->hitIndex = visit.index;
      query->hitDistance = visit.best.distance;
      query->hitFraction = query->length > 0.0f ? visit.best.distance / query->length : 0.0f;
      query->result = CE_SPHERE_QUERY_HIT;
      return visit.object;
    }
  }
  return nullptr;
}

}  // namespace hxgl
