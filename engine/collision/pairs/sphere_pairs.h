#pragma once
// A sphere against every other convex shape, in closed form: the other
// shape's point nearest the sphere's centre against the radius.
//
// Each routine takes the other shape S first and the sphere P second. The
// push-out routines write S's point and P's deepest point (both w 1) and
// the unit normal (w 0) in which the sphere has to move to get clear of S;
// the normal may be null. Touching at exactly the radius is no overlap.

#include "engine/collision/pairs/geometry_records.h"
#include "engine/collision/shape_data.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

class S_CE_OBJECT;

bool OverlapBoxSphere(const S_ORIENTED_BOX* box, const S_CE_SPHERE* sphere);
bool PushOutBoxSphere(S_VECTOR4* outS, S_VECTOR4* outP, const S_ORIENTED_BOX* box,
                      const S_CE_SPHERE* sphere, S_VECTOR4* normal);
// S is the first sphere X: containment by X's radius, the rest by P's.
bool OverlapSphereSphere(const S_CE_SPHERE* x, const S_CE_SPHERE* sphere);
bool PushOutSphereSphere(S_VECTOR4* outS, S_VECTOR4* outP, const S_CE_SPHERE* x,
                         const S_CE_SPHERE* sphere, S_VECTOR4* normal);
bool OverlapCylinderSphere(const S_CE_CYLINDER* cylinder, const S_CE_SPHERE* sphere);
bool PushOutCylinderSphere(S_VECTOR4* outS, S_VECTOR4* outP, const S_CE_CYLINDER* cylinder,
                           const S_CE_SPHERE* sphere, S_VECTOR4* normal);
bool OverlapCapsuleSphere(const S_CE_CAPSULE* capsule, const S_CE_SPHERE* sphere);
bool PushOutCapsuleSphere(S_VECTOR4* outS, S_VECTOR4* outP, const S_CE_CAPSULE* capsule,
                          const S_CE_SPHERE* sphere, S_VECTOR4* normal);
bool OverlapTriangleSphere(const S_PLANE_TRIANGLE* triangle, const S_CE_SPHERE* sphere);
bool PushOutTriangleSphere(S_VECTOR4* outS, S_VECTOR4* outP, const S_PLANE_TRIANGLE* triangle,
                           const S_CE_SPHERE* sphere, S_VECTOR4* normal);
bool OverlapConvexSphere(const S_CE_CONVEX_DATA* convex, const S_CE_SPHERE* sphere);
bool PushOutConvexSphere(S_VECTOR4* outS, S_VECTOR4* outP, const S_CE_CONVEX_DATA* convex,
                         const S_CE_SPHERE* sphere, S_VECTOR4* normal);
bool OverlapAabbSphere(const S_CE_AABB* box, const S_CE_SPHERE* sphere);

// The mesh walk's triangle test in sphere-first order: the sphere's point
// first and the normal from the sphere towards the triangle.
bool PushOutSphereMeshTriangle(S_VECTOR4* outSphere, S_VECTOR4* outTriangle,
                               const S_CE_SPHERE* sphere, const S_PLANE_TRIANGLE* triangle,
                               S_VECTOR4* normal);

// The pair dispatch's entries: box + sphere and sphere + sphere straight,
// the sphere against a cylinder, capsule, triangle or hull turned round.
int32_t SpherePairOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second);
int32_t SpherePairPushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond,
                               const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                               S_VECTOR4* vector);

}  // namespace hxgl
