#pragma once
// Line geometry under the pair tests and the ray casts: closest points
// between segments and rays, ray hits against planes, triangles and boxes,
// and the small record helpers the contact builders use.
//
//   1. Record helpers.
//   2. Closest points.
//   3. Ray hits.
//
// Pure functions; no allocation. Rays have unit directions and cover
// t >= 0 only. Triangle corners wind counter-clockwise about the normal.

#include <cstdint>

#include "engine/collision/pairs/geometry_records.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

// --- 1. Record helpers ---
// (Vec4ClearW of the vector math clears the fourth word of one float4.)

// normal.w = 0.
S_CE_RAYHIT* RayHitClearW(S_CE_RAYHIT* hit);
// w = 1.
S_VECTOR4* PointMarkW(S_VECTOR4* p);
// w = 1 at both ends.
S_CE_SEGMENT* SegmentMarkW(S_CE_SEGMENT* segment);

// --- 2. Closest points ---

// For each of x, y, z: a - eps <= b <= a + eps (bounds included).
bool PointsCoincide(const S_VECTOR4* a, const S_VECTOR4* b);
// origin = start (w 0), dir = the unit direction from start to end (w 0).
// A segment of zero length gives the zero direction.
S_CE_RAY* SegmentToRay(S_CE_RAY* out, const S_CE_SEGMENT* segment);
// The parameters (length units, both >= 0) of the closest points of two
// rays.
void ClosestParamsRayRay(const S_CE_RAY* r1, const S_CE_RAY* r2, float* s, float* t);
// s in [0, 1] along the segment, t >= 0 along the ray. A segment of zero
// length gives s = 0 and t the projection of its point onto the ray.
void ClosestParamsSegmentRay(const S_CE_SEGMENT* segment, const S_CE_RAY* ray, float* s,
                             float* t);
// The sphere's point nearest the ray (w 1) and *t the distance along the
// ray to the point of the ray nearest the centre.
void ClosestPointOnRayToSphere(const S_CE_SPHERE* sphere, S_VECTOR4* point, float* t,
                               const S_CE_RAY* ray);
// pair[0] is the first segment, pair[1] the second. Writes the closest
// points (w 1); true when they are apart. When they coincide and `normal`
// is given it gets the unit cross product of the two directions, or a
// perpendicular of the second's direction when they are parallel. A
// segment of zero length is a point.
bool ClosestPointsSegmentSegment(const S_CE_SEGMENT* const pair[2], S_VECTOR4* onSecond,
                                 S_VECTOR4* onFirst, S_VECTOR4* normal);

// --- 3. Ray hits ---

// Both sides of the plane are hit; a ray starting within eps of the plane
// hits at its origin. hit.w = 1, normal = the plane's (w 0). Nothing is
// written on a miss.
bool IntersectRayPlane(S_VECTOR4* hit, S_VECTOR4* normal, const S_VECTOR4* plane,
                       const S_CE_RAY* ray);
// The hit and its distance, else the foot of the origin on the plane and
// t = 0; w 1.
void ProjectRayOnPlane(const S_VECTOR4* plane, float* t, S_VECTOR4* point, const S_CE_RAY* ray);
// p lies outside the edge from b to a seen along n.
bool IsOutsideTriangleEdge(const S_VECTOR4* a, const S_VECTOR4* p, const S_VECTOR4* n,
                           const S_VECTOR4* b);
// *hit is the plane hit (w 1); a hit on a corner always counts.
bool IntersectRayTriangle(S_VECTOR4* hit, const S_PLANE_TRIANGLE* tri, const S_CE_RAY* ray);
// The triangle's point nearest the ray (w 1) and the ray parameter that
// goes with it.
void ClosestPointRayTriangle(S_VECTOR4* point, float* t, const S_PLANE_TRIANGLE* tri,
                             const S_CE_RAY* ray);
// Slabs on the box's own axes. A ray that starts inside reports where it
// leaves, with the outward normal of that face.
bool IntersectRayBox(const S_ORIENTED_BOX* box, S_CE_RAYHIT* hit, const S_CE_RAY* ray);
bool IntersectRayAabb(const S_CE_RAY* ray, S_CE_RAYHIT* hit, const S_CE_AABB* bounds);
// False as soon as the triangle lies wholly in front of one of the six
// planes (tested in the order 0, 1, 4, 2, 3, 5).
bool TriangleInsidePlanes(const S_VECTOR4 planes[6], const S_PLANE_TRIANGLE* tri);

}  // namespace hxgl
