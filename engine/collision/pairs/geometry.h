#pragma once
// The small geometric routines the pair tests, the shape operations, the
// support mappings and the height field share.
//
//   1. Oriented boxes.
//   2. Axis-aligned bounds.
//   3. Spheres.
//   4. Cylinders and capsules.
//   5. Triangles.
//   6. Planes, segments, points and matrices.
//
// Outputs come first and are returned. Points that a routine makes carry
// w = 1, directions w = 0. Directions named `d` need not be unit length
// unless the routine says "unit".

#include <cstdint>

#include "engine/collision/pairs/geometry_records.h"
#include "engine/collision/shape_data.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

// --- 1. Oriented boxes ---

// Axis k (0, 1, 2) of the box.
const S_VECTOR4& BoxAxis(const S_ORIENTED_BOX& box, int32_t k);
float BoxHalfExtent(const S_ORIENTED_BOX& box, int32_t k);

// (a0.v, a1.v, a2.v), w 0: a direction in the box's frame.
S_VECTOR4* BoxToLocal(S_VECTOR4* out, const S_ORIENTED_BOX* box, const S_VECTOR4* v);
// v.x a0 + v.y a1 + v.z a2, w 0.
S_VECTOR4* BoxToWorldDirection(S_VECTOR4* out, const S_ORIENTED_BOX* box, const S_VECTOR4* v);
// c + v.x a0 + v.y a1 + v.z a2, w 1.
S_VECTOR4* BoxToWorldPoint(S_VECTOR4* out, const S_ORIENTED_BOX* box, const S_VECTOR4* v);
// The corner furthest along d; an axis perpendicular to d takes its
// negative side.
S_VECTOR4* BoxSupport(S_VECTOR4* out, const S_ORIENTED_BOX* box, const S_VECTOR4* d);
// Inside the box opened by kCeEpsilon on every side.
bool BoxContainsPoint(const S_ORIENTED_BOX* box, const S_VECTOR4* p);
// The box's nearest point; for a point inside, the nearest face point
// (AabbClosestPoint). Returns the inside bits.
int32_t BoxClosestPoint(S_VECTOR4* out, const S_ORIENTED_BOX* box, const S_VECTOR4* p);
S_CE_AABB* BoxAabb(S_CE_AABB* out, const S_ORIENTED_BOX* box);
// The four corners of the face most aligned with d (first maximum of
// |d.a_k| wins; the face on d's side), count 4.
S_CE_FEATURE* BoxFaceFeature(S_CE_FEATURE* out, const S_ORIENTED_BOX* box, const S_VECTOR4* d);
// The box moved by m: centre transformed, axes rotated and renormalised,
// half extents scaled by the axes' lengths.
S_ORIENTED_BOX* BoxIntoFrame(S_ORIENTED_BOX* out, const S_MATRIX44* m, const S_ORIENTED_BOX* box);
// Centre the midpoint of the corners, unit x, y, z axes, half extents
// max - centre; every w 0.
S_ORIENTED_BOX* BoundsToBox(S_ORIENTED_BOX* out, const S_CE_AABB* bounds);

// --- 2. Axis-aligned bounds ---

// Where a minimum coordinate equals the maximum, lowers it by kCeEpsilon.
S_CE_AABB* SeparateBoxCorners(S_CE_AABB* box);
// Per axis the maximum when d > 0, else the minimum; w 1.
S_VECTOR4* AabbSupport(S_VECTOR4* out, const S_CE_AABB* box, const S_VECTOR4* d);
// p clamped into the box; bit k (1, 2, 4) set when coordinate k lay inside.
// A point inside on all three axes moves onto its nearest face: y is taken
// over x only when strictly nearer, z when nearer than or as near as the
// better of the two; on one axis the maximum face wins a tie.
int32_t AabbClosestPoint(S_VECTOR4* out, const S_CE_AABB* box, const S_VECTOR4* p);
// min - kCeEpsilon < p < max + kCeEpsilon on all three axes.
bool PointInAabb(const S_CE_AABB* box, const S_VECTOR4* p);
// Strict overlap on all three axes (touching boxes do not overlap).
bool AabbOverlap(const S_CE_AABB* a, const S_CE_AABB* b);
// Bit 0 v.x > 0, bit 1 v.y > 0, bit 2 v.z > 0.
int32_t VectorOctant(const S_VECTOR4* v);

// --- 3. Spheres ---

bool SphereContainsPoint(const S_CE_SPHERE* sphere, const S_VECTOR4* p);
// centre + r d for a unit d.
S_VECTOR4* SphereSupport(S_VECTOR4* out, const S_CE_SPHERE* sphere, const S_VECTOR4* d);
// The surface point toward p; when p - centre is shorter than kCeTiny the
// direction is (1, 0, 0).
S_VECTOR4* SphereSurfacePoint(S_VECTOR4* out, const S_CE_SPHERE* sphere, const S_VECTOR4* p);
// Centre transformed by m; radius scaled by the length of m's first row
// (the matrices handed here scale uniformly).
S_CE_SPHERE* SphereIntoFrame(S_CE_SPHERE* out, const S_MATRIX44* m, const S_CE_SPHERE* sphere);

// --- 4. Cylinders and capsules (centre c, unit axis a, half height h, radius r) ---

// End 1: c + a h; end 0: c - a h.
S_VECTOR4* CapsuleEndPoint(S_VECTOR4* out, const S_CE_CYLINDER* shape, int32_t end);
S_CE_SPHERE* CapsuleEndSphere(S_CE_SPHERE* out, const S_CE_CYLINDER* shape, int32_t end);
// The plane through the end point with the outward normal (+a at end 1,
// -a at end 0).
S_VECTOR4* CapsuleEndPlane(S_VECTOR4* out, const S_CE_CYLINDER* shape, int32_t end);
// (c - a h, c + a h).
S_CE_SEGMENT* CapsuleSegment(S_CE_SEGMENT* out, const S_CE_CYLINDER* shape);
bool CylinderContainsPoint(const S_CE_CYLINDER* shape, const S_VECTOR4* p);
bool CapsuleContainsPoint(const S_CE_CYLINDER* shape, const S_VECTOR4* p);
// For a unit d. Along the axis (|a.d| within kCeTiny of 1) the end point on
// d's side; else the rim point. a.d = 0 takes the lower rim.
S_VECTOR4* CylinderSupport(S_VECTOR4* out, const S_CE_CYLINDER* shape, const S_VECTOR4* d);
// For a unit d: the end point on d's side (the lower end when a.d <= 0)
// plus r d.
S_VECTOR4* CapsuleSupport(S_VECTOR4* out, const S_CE_CYLINDER* shape, const S_VECTOR4* d);
// The nearest point of the cylinder's surface (cases in the source).
S_VECTOR4* CylinderClosestPoint(S_VECTOR4* out, const S_CE_CYLINDER* shape, const S_VECTOR4* p);
// The nearest point of the capsule's surface. A capsule of half height 0 is
// a sphere.
S_VECTOR4* CapsuleClosestPoint(S_VECTOR4* out, const S_CE_CYLINDER* shape, const S_VECTOR4* p);
S_CE_AABB* CylinderAabb(S_CE_AABB* out, const S_CE_CYLINDER* shape);
S_CE_AABB* CapsuleAabb(S_CE_AABB* out, const S_CE_CYLINDER* shape);
// *k = a.d. When |k| < r * 0.034899 / (2 h) (d nearly perpendicular to the
// axis): the side line on d's side as a 2-point feature, true; else false
// and the feature is not written.
bool CylinderSideFeature(S_CE_FEATURE* out, float* k, const S_CE_CYLINDER* shape,
                         const S_VECTOR4* d);
// The side segment when the side feature applies, else the support point of
// the end sphere on d's side (count 1).
S_CE_FEATURE* CapsuleFeature(S_CE_FEATURE* out, const S_CE_CYLINDER* shape, const S_VECTOR4* d);
// The second row of q's rotation matrix (the local y axis), w 0.
S_VECTOR4* CylinderAxisFromOrientation(S_VECTOR4* out, const S_VECTOR4* q);
// Centre and axis transformed, axis renormalised; r and h scaled by the
// length of m's first row.
S_CE_CYLINDER* CylinderIntoFrame(S_CE_CYLINDER* out, const S_MATRIX44* m,
                                 const S_CE_CYLINDER* shape);

// --- 5. Triangles (vertices v0, v1, v2; plane n, d) ---

S_VECTOR4* TriangleCentroid(S_VECTOR4* out, const S_PLANE_TRIANGLE* tri);
// Recomputes the plane from the vertices (the normal (v1 - v0) x (v2 - v0)
// normalised; collinear vertices give the zero plane).
S_PLANE_TRIANGLE* TriangleUpdatePlane(S_PLANE_TRIANGLE* tri);
// Moves the vertices so that their centroid is p, then the plane.
S_PLANE_TRIANGLE* TriangleSetCentroid(S_PLANE_TRIANGLE* tri, const S_VECTOR4* p);
// vertex = centroid + (vertex - centroid) * s per axis; the plane is left
// as it was.
S_PLANE_TRIANGLE* TriangleScale(S_PLANE_TRIANGLE* tri, const S_VECTOR4* s);
// Row 0 the unit vector from the centroid to v0, row 2 the plane normal,
// row 1 = row 2 x row 0, row 3 the centroid.
S_MATRIX44* TriangleFrame(S_MATRIX44* out, const S_PLANE_TRIANGLE* tri);
// The unit quaternion of TriangleFrame.
S_VECTOR4* TriangleOrientation(S_VECTOR4* out, const S_PLANE_TRIANGLE* tri);
// Rotates the vertices about the centroid from the triangle's current frame
// orientation to q, then the plane.
S_PLANE_TRIANGLE* TriangleRotate(S_PLANE_TRIANGLE* tri, const S_VECTOR4* q);
// Vertices += offset; d -= n.offset.
S_PLANE_TRIANGLE* TriangleTranslate(S_PLANE_TRIANGLE* tri, const S_VECTOR4* offset);
S_PLANE_TRIANGLE* TriangleIntoFrame(S_PLANE_TRIANGLE* out, const S_MATRIX44* m,
                                    const S_PLANE_TRIANGLE* tri);
// The vertex with the largest v.d: v1 beats v0 only when strictly larger;
// v2 wins unless the better of the other two is strictly larger.
int32_t TriangleSupportVertex(const S_PLANE_TRIANGLE* tri, const S_VECTOR4* d);
// (v_k, v_(k+1) mod 3), both w 0.
S_CE_SEGMENT* TriangleEdge(S_CE_SEGMENT* out, const S_PLANE_TRIANGLE* tri, int32_t k);
// Inside or on every edge, the corners counter-clockwise about n.
bool PointInTriangle(const S_PLANE_TRIANGLE* tri, const S_VECTOR4* p);
// Within kCeEpsilon of the plane and PointInTriangle.
bool PointOnTriangle(const S_PLANE_TRIANGLE* tri, const S_VECTOR4* p);
// p projected onto the plane when that lies inside, else the nearest edge
// point (the first edge wins a tie).
S_VECTOR4* TriangleClosestPoint(S_VECTOR4* out, const S_PLANE_TRIANGLE* tri, const S_VECTOR4* p);
S_CE_AABB* TriangleAabb(S_CE_AABB* out, const S_PLANE_TRIANGLE* tri);

// --- 6. Planes, segments, points and matrices ---

// n.p + d.
float PlaneDistance(const S_VECTOR4* plane, const S_VECTOR4* p);
// p - n (n.p + d); w of p kept.
S_VECTOR4* ProjectOntoPlane(S_VECTOR4* out, const S_VECTOR4* plane, const S_VECTOR4* p);
// (n, -n.p).
S_VECTOR4* PlaneFromNormalPoint(S_VECTOR4* out, const S_VECTOR4* n, const S_VECTOR4* p);
// d -= n.p.
S_VECTOR4* PlaneShift(S_VECTOR4* plane, const S_VECTOR4* p);
// All of x, y, z within +-kCeEpsilon (bounds included).
bool IsNearZero(const S_VECTOR4* v);
// The start for t < 0, the end for t > 1, else start + (end - start) t; w
// from the chosen end (the start's for an inner point).
S_VECTOR4* SegmentPointAt(S_VECTOR4* out, const S_CE_SEGMENT* segment, float t);
// The parameter of the segment's point nearest p, clamped to [0, 1]; 0 for
// a segment of zero length.
float SegmentClosestParam(const S_CE_SEGMENT* segment, const S_VECTOR4* p);
// (v.x, v.y, v.z, 1).
S_VECTOR4* MakePoint(S_VECTOR4* out, const S_VECTOR4* v);
// diag(v.x, v.y, v.z, 1).
S_MATRIX44* ScaleMatrix(S_MATRIX44* out, const S_VECTOR4* v);
// The fourth row as a direction (w 0).
S_VECTOR4* MatrixGetTranslation(S_VECTOR4* out, const S_MATRIX44* m);
// Fourth row = (v.x, v.y, v.z, 1).
S_MATRIX44* MatrixSetTranslation(S_MATRIX44* m, const S_VECTOR4* v);

}  // namespace hxgl
