#pragma once
// Rotations of vectors about the coordinate axes and about an arbitrary unit
// axis. They agree with the row-vector matrices MatrixRotationX/Y/Z
// (matrix44.h): a positive angle turns Y towards Z about X, Z towards X
// about Y, X towards Y about Z. Angles in radians, sines and cosines from
// hxgl::SinCos; w of the input is copied; outputs may alias inputs.

#include "engine/core/math/vector4.h"

namespace hxgl {

S_VECTOR4* Vec3RotateX(S_VECTOR4* out, const S_VECTOR4* v, float a);
S_VECTOR4* Vec3RotateZ(S_VECTOR4* out, const S_VECTOR4* v, float a);

}  // namespace hxgl

hxgl::S_VECTOR4* RotateVectorAboutY(hxgl::S_VECTOR4* out, const hxgl::S_VECTOR4* v, float a);
// Rodrigues' rotation about the unit axis k:
// v c + (k x v) s + k (k . v)(1 - c).
hxgl::S_VECTOR4* RotateVectorAxisAngle(hxgl::S_VECTOR4* out, const hxgl::S_VECTOR4* v,
                                       const hxgl::S_VECTOR4* axis, float a);
