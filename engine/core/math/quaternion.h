#pragma once
// Quaternion operations on hxgl::S_VECTOR4 (x, y, z, w; w the scalar part;
// identity (0, 0, 0, 1)).
//
// Hamilton products: rotating v by q is q * (v, 0) * conj(q), and rotating
// by a * b rotates by b first, then by a. QuatToMatrix (matrix44.h) gives
// the row-vector matrix of the same rotation. Only the operations that say
// so normalise; callers normalise (Vec4Normalize) where they need to.
// Outputs may alias inputs everywhere.

#include "engine/core/math/vector4.h"

namespace hxgl {

// a * b.
S_VECTOR4* QuatMul(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b);
// v.xyz rotated by q; w = v.w.
S_VECTOR4* QuatRotateVec3(S_VECTOR4* out, const S_VECTOR4* v, const S_VECTOR4* q);
// The same, quaternion first.
S_VECTOR4* QuatRotateVec3Copy(S_VECTOR4* out, const S_VECTOR4* q, const S_VECTOR4* v);
// (axis * sin(a/2), cos(a/2)) for a unit axis.
S_VECTOR4* QuatFromAxisAngle(S_VECTOR4* out, const S_VECTOR4* axis, float a);
S_VECTOR4* QuatFromAxisAngleCopy(const S_VECTOR4* axis, S_VECTOR4* out, float a);
// The rotation of MakeEulerRotationMatrix(angles): qz * qy * qx.
S_VECTOR4* QuatFromEuler(S_VECTOR4* out, const S_VECTOR4* angles);
// Shortest-arc rotation carrying the unit vector `from` onto the unit vector
// `to`; opposite vectors give a half turn about an axis perpendicular to
// `from`.
S_VECTOR4* QuatFromTwoVectors(const S_VECTOR4* to, const S_VECTOR4* from, S_VECTOR4* out);
// q0 * conj(q1) after taking the sign of q0 nearer to q1: the rotation that
// takes q1 to q0.
S_VECTOR4* QuatDifference(const S_VECTOR4* q1, const S_VECTOR4* q0, S_VECTOR4* out);
// Unit axis (w = 0) and angle in [0, 2pi]; a rotation too small to have an
// axis gives (1, 0, 0) and 0.
void QuatToAxisAngle(S_VECTOR4* axis_out, const S_VECTOR4* q, float* angle_out);
// Axis in x, y, z and the angle in w; (0, 0, 1, 0) when too small to have an
// axis.
S_VECTOR4* QuatToAxisAngleW(const S_VECTOR4* q, S_VECTOR4* out);
// Approximate spherical interpolation, `from` at t = 0 and `to` (or -`to`,
// whichever is nearer) at t = 1. Quaternions closer than |cos| 0.9 are
// blended linearly; the result is not normalised.
S_VECTOR4* QuatSlerp(const S_VECTOR4* to, const S_VECTOR4* from, S_VECTOR4* out, float t);
S_VECTOR4* QuatSlerpCopy(const S_VECTOR4* to, const S_VECTOR4* from, S_VECTOR4* out, float t);

}  // namespace hxgl
