#pragma once
// A sphere moved along a straight line against one shape: the earliest
// distance at which it touches the shape, the point it touches and the
// surface normal there.
//
// The sphere, the box (rounded by the radius: its faces pushed out, its
// edges and corners turned into capsules), the capsule and the triangle
// are solved in closed form; the cylinder and the convex hull by
// conservative advancement over their nearest-point routines; the mesh and
// the height field by the triangle cast over the triangles the swept
// volume reaches.
//
// Every routine answers the same way. A sphere that already overlaps the
// shape where it starts gives distance 0, `startOverlap` set, the shape's
// nearest point and the direction in which the sphere has to move to get
// clear. Otherwise the hit is the first touch: `point` the shape's point
// it touches, `normal` the unit vector from that point towards the
// sphere's centre. Touching at exactly the radius where the sphere starts
// is no overlap. Nothing is written without a hit.

#include <cstdint>

#include "engine/collision/pairs/geometry_records.h"
#include "engine/collision/shape_data.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

class S_CE_OBJECT;

struct S_CE_SPHERE_CAST {
  S_VECTOR4 origin;  // the centre at distance 0
  S_VECTOR4 dir;     // unit; not read for a length of 0
  float length;      // the greatest distance looked at (>= 0)
  float radius;      // >= 0; 0 makes the cast a ray
  // Non-zero: an overlap at the start from which the motion leads out
  // (the way out and the direction within kCeEpsilon of perpendicular,
  // or pointing the same way) does not count. Meshes and height fields
  // judge each triangle alone.
  uint8_t skipLeaving;
};

struct S_CE_SPHERE_HIT {
  S_VECTOR4 point;   // w 1
  S_VECTOR4 normal;  // unit, w 0
  float distance;    // along dir, 0..length
  uint8_t startOverlap;
};

bool SphereCastSphere(S_CE_SPHERE_HIT* hit, const S_CE_SPHERE* sphere, const S_CE_SPHERE_CAST* cast);
bool SphereCastBox(S_CE_SPHERE_HIT* hit, const S_ORIENTED_BOX* box, const S_CE_SPHERE_CAST* cast);
bool SphereCastCylinder(S_CE_SPHERE_HIT* hit, const S_CE_CYLINDER* cylinder, const S_CE_SPHERE_CAST* cast);
bool SphereCastCapsule(S_CE_SPHERE_HIT* hit, const S_CE_CAPSULE* capsule, const S_CE_SPHERE_CAST* cast);
// Either side of the triangle.
bool SphereCastTriangle(S_CE_SPHERE_HIT* hit, const S_PLANE_TRIANGLE* triangle, const S_CE_SPHERE_CAST* cast);
bool SphereCastHull(S_CE_SPHERE_HIT* hit, const S_CE_CONVEX_DATA* hull, const S_CE_SPHERE_CAST* cast);
// The nearest hit over the mesh's triangles (false for a matrix that
// cannot be inverted).
bool SphereCastMesh(S_CE_SPHERE_HIT* hit, const S_CE_MESH_DATA* mesh, const S_CE_SPHERE_CAST* cast);
bool SphereCastHeightField(S_CE_SPHERE_HIT* hit, const CHeightFieldResource* field, const S_CE_SPHERE_CAST* cast);

// By the object's shape type, without its lock (the world query's callers
// hold the lock that keeps the objects still).
bool ShapeSphereCast(S_CE_SPHERE_HIT* hit, const S_CE_OBJECT* object, const S_CE_SPHERE_CAST* cast);

// Narrows [*enter, *leave] to the part of the line o + s u (one axis) that
// lies within [lo, hi], bounds included; false when nothing is left. With
// u == 0 the line lies within for every s or for none.
inline bool ClipToSlab(float o, float u, float lo, float hi, float* enter, float* leave) {
  if (u == 0.0f) return !(o < lo || o > hi);
  float t0 = (lo - o) / u;
  float t1 = (hi - o) / u;
  if (t0 > t1) {
    const float swap = t0;
    t0 = t1;
    t1 = swap;
  }
  // A bound that is not a number narrows nothing (as fmax and fmin).
  if (t0 > *enter) *enter = t0;
  if (t1 < *leave) *leave = t1;
  return !(*enter > *leave);
}

}  // namespace hxgl
