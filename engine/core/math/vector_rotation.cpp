// Vector rotations about the coordinate axes and about a unit axis.

#include "engine/core/math/vector_rotation.h"

#include "engine/core/math/fast_trig.h"

namespace hxgl {

// Rotates the x, y, z of a vector by an angle. The coordinate-axis forms mix the two components
// off their axis using one sine and cosine pair, while the axis-angle form combines a scaled copy,
// a cross product and a term along the axis.
S_VECTOR4* Vec3RotateX(S_VECTOR4* out, const S_VECTOR4* v, float a) {
  float s = 0.0f, c = 0.0f;
  SinCos(a, &s, &c);
  *out = {v->x, v->y * c - v->z * s, v->y * s + v->z * c, v->w};
  return out;
}

S_VECTOR4* Vec3RotateZ(S_VECTOR4* out, const S_VECTOR4* v, float a) {
  float s = 0.0f, c = 0.0f;
  SinCos(a, &s, &c);
  *out = {v->x * c - v->y * s, v->x * s + v->y * c, v->z, v->w};
  return out;
}

}  // namespace hxgl

using hxgl::S_VECTOR4;

S_VECTOR4* RotateVectorAboutY(S_VECTOR4* out, const S_VECTOR4* v, float a) {
  float s = 0.0f, c = 0.0f;
  hxgl::SinCos(a, &s, &c);
  *out = {v->x * c + v->z * s, v->y, v->z * c - v->x * s, v->w};
  return out;
}

S_VECTOR4* RotateVectorAxisAngle(S_VECTOR4* out, const S_VECTOR4* v, const S_VECTOR4* axis,
                                 float a) {
  float s = 0.0f, c = 0.0f;
  hxgl::SinCos(a, &s, &c);
  S_VECTOR4 kxv;
  hxgl::Vec3Cross(&kxv, axis, v);
  // Restores the part along the axis that v * c shrinks: for v parallel to a unit axis the terms
  // add up to v * c + v * (1 - c) = v.
  const float along = hxgl::Vec3Dot(axis, v) * (1.0f - c);
  *out = {v->x * c + kxv.x * s + axis->x * along, v->y * c + kxv.y * s + axis->y * along,
          v->z * c + kxv.z * s + axis->z * along, v->w};
  return out;
}
