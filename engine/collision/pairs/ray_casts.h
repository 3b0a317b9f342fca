#pragma once
// Ray casts against the primitive shapes: the box, sphere, cylinder,
// capsule and triangle entries of shape operation 8, and the box and
// bounds tests the mesh walk and the height-field cast stand on.
//
// Every cast writes the first surface point the ray reaches (w 1) and the
// unit outward normal there (w 0), and writes nothing on a miss. A ray that
// starts inside a solid reports where it leaves. Pure functions; no
// allocation.

#include <cstdint>

#include "engine/collision/pairs/geometry_records.h"
#include "engine/collision/shape_data.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

// Working record of the cylinder and capsule casts.
struct S_CE_ROUNDHIT {
  S_VECTOR4 point;
  S_VECTOR4 normal;
  uint8_t inside;  // the origin lies inside the shape
};

bool RayCastBox(S_VECTOR4* hit, S_VECTOR4* normal, const S_ORIENTED_BOX* box, const S_CE_RAY* ray);
bool RayCastSphere(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_SPHERE* sphere,
                   const S_CE_RAY* ray);
bool RayCastCylinder(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_CYLINDER* cylinder,
                     const S_CE_RAY* ray);
bool RayCastCapsule(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_CAPSULE* capsule,
                    const S_CE_RAY* ray);
// The normal is the triangle's plane normal whichever side the ray comes
// from.
bool RayCastTriangle(S_VECTOR4* hit, S_VECTOR4* normal, const S_PLANE_TRIANGLE* tri,
                     const S_CE_RAY* ray);
// Bounds given maximum corner first.
bool RayHitsAabb(const S_CE_AABB* bounds, const S_CE_RAY* ray);
bool RayCastAabb(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_AABB* bounds, const S_CE_RAY* ray);
bool RayHitsBox(const S_ORIENTED_BOX* box, const S_CE_RAY* ray);

}  // namespace hxgl
