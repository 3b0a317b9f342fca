// The world ray query: the segment is walked through the broad phase's
// bounds in steps of one primary slab, nearest step first, so that a hit
// in an early step ends the walk before far objects are tested.

#include <cmath>

#include "engine/collision/broad_phase.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/collision_world.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/line_primitives.h"

namespace hxgl {

namespace {

using ce::Add;
using ce::Dot;
using ce::Mul;
using ce::Point;
using ce::Sub;

// Thickness of a step box on an axis the ray does not move along, in
// primary slab sizes.
constexpr float kFlatStep = 0.001f;

struct StepVisit {
  S_CE_RAY_QUERY* query;
  const S_CE_OBJECT_ARRAY* objects;
  // The shapes are cast from the query's own origin, not from the walk's
  // start: a ray entering the world's bounds starts on the face of the
  // object that makes them, and a box cast from its own face answers its
  // far side, so the ray would pass through the outermost objects.
  S_CE_RAY ray;
  S_VECTOR4 start;  // the walk's start point, which distances are taken from
  float limit;      // distance limit of the step
  float best;       // best distance so far
  S_VECTOR4 point;
  S_VECTOR4 normal;
  S_CE_OBJECT* object;

  void Test(int32_t index) {
    S_CE_OBJECT* candidate = objects->objects[index];
    if (!PassesCategoryMask(candidate->category, query->categoryMask, query->maskMode)) return;
    if (query->visitor != nullptr && query->visitor->Visit(candidate) == 0) return;
    S_VECTOR4 hit, n;
    if (ShapeRayCast(&hit, &n, candidate, &ray, query->rayOptions) == 0) return;
    // Signed along the ray: a shape that moved since the last pass can be
    // met between the origin and the start point, and is then the nearest.
    const float t = Dot(Sub(hit, start), ray.dir);
    if (t <= limit && t < best) {
      best = t;
      point = hit;
      normal = n;
      object = candidate;
    }
  }
};

// How far along the ray (unit direction) it leaves the box; the ray is
// known to meet the box. Axes it does not move along bound nothing.
float ExitDistance(const S_CE_RAY& ray, const S_CE_AABB& box) {
  const float* o = &ray.origin.x;
  const float* d = &ray.dir.x;
  const float* lo = &box.min.x;
  const float* hi = &box.max.x;
  float exit = kCeHuge;
  for (int32_t axis = 0; axis < 3; ++axis) {
    if (d[axis] == 0.0f) continue;
    const float t = ((d[axis] > 0.0f ? hi[axis] : lo[axis]) - o[axis]) / d[axis];
    exit = std::fmin(exit, t);
  }
  return exit;
}

}  // namespace

S_CE_OBJECT* S_CE_WORLD::CastRay(S_CE_RAY_QUERY* query, S_CE_BROADPHASE* bp) {
  const float length = query->length;
  const float l2 = length * length;
  const S_CE_RAY ray = {query->origin, query->direction};
  S_CE_RAYHIT boundsHit;
  if (!IntersectRayAabb(&ray, &boundsHit, &bp->bounds)) return nullptr;
  const S_VECTOR4 boxPoint = Add(ray.origin, Mul(ray.dir, boundsHit.t));
  const S_VECTOR4 toBox = Sub(boxPoint, ray.origin);
  const float d2 = Dot(toBox, toBox);
  S_VECTOR4 start;
  float remaining;
  if (PointInAabb(&bp->bounds, &ray.origin)) {
    start = ray.origin;
    remaining = d2 <= l2 ? std::sqrt(d2) : length;
  } else {
    if (d2 > l2) return nullptr;
    start = boxPoint;
    // A ray without an end is walked to where it leaves the bounds, as
    // one starting inside them is.
    remaining = std::isinf(length) ? ExitDistance(ray, bp->bounds) - boundsHit.t : length - std::sqrt(d2);
  }
  const float size = bp->primarySize;
  if (!(size > 0.0f) || !std::isfinite(remaining) || remaining < 0.0f) return nullptr;
  // Hits are measured from the start point, so the segment's far end lies
  // `remaining` from it: a hit past the end of the segment never counts.
  const float segmentLimit = remaining;
  const float steps = std::ceil(remaining / size);
  if (!(steps < 2147483647.0f)) return nullptr;
  const int32_t n = static_cast<int32_t>(steps);
  StepVisit visit = {query, bp->objects, {Point(ray.origin), ray.dir}, Point(start), 0.0f, 0.0f, {}, {}, nullptr};
  for (int32_t k = 0; k < n; ++k) {
    const float near = static_cast<float>(k) * size;
    const float far = static_cast<float>(k + 1) * size;
    const S_VECTOR4 p0 = Add(start, Mul(ray.dir, near));
    const S_VECTOR4 p1 = Add(start, Mul(ray.dir, far));
    S_CE_AABB box;
    float* hi = &box.max.x;
    float* lo = &box.min.x;
    const float* a = &p0.x;
    const float* b = &p1.x;
    for (int32_t axis = 0; axis < 3; ++axis) {
      lo[axis] = std::fmin(a[axis], b[axis]);
      hi[axis] = std::fmax(a[axis], b[axis]);
      if (hi[axis] == lo[axis]) hi[axis] = lo[axis] + size * kFlatStep;
    }
    box.max.w = box.min.w = 1.0f;
    visit.limit = std::fmin(far, segmentLimit);
    visit.best = kCeHuge;
    visit.object = nullptr;
    bp->QuerySlabs(&box);
    bp->VisitOverlaps(&bp->queryPrimary, &box,
                      [&visit](int32_t index, const S_CE_BP_ENTRY&) { visit.Test(index); });
    if (visit.object != nullptr) {
      query->hitPoint = visit.point;
      query->hitNormal = visit.normal;
      query->hitObject = visit.object;
      return visit.object;
    }
  }
  return nullptr;
}

}  // namespace hxgl
