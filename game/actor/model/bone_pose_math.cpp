/*
 * Reads and changes the translation and axis rows of a bone matrix separately, so a bone can be
 * moved without turning or turned without moving.
 */
#include "game/actor/model/bone_pose_math.h"

#include "engine/core/math/quaternion.h"

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

S_VECTOR4 BonePosition(const S_MATRIX44& m) { return S_VECTOR4{m.m[3][0], m.m[3][1], m.m[3][2], m.m[3][3]}; }

void SetBonePosition(S_MATRIX44* m, const S_VECTOR4& p) {
  m->m[3][0] = p.x;
  m->m[3][1] = p.y;
  m->m[3][2] = p.z;
}

S_VECTOR4 Vec3Sub(const S_VECTOR4& a, const S_VECTOR4& b) { return S_VECTOR4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }

S_VECTOR4 Vec3AddScaled(const S_VECTOR4& a, const S_VECTOR4& d, float s) {
  return S_VECTOR4{a.x + d.x * s, a.y + d.y * s, a.z + d.z * s, a.w};
}

S_VECTOR4 UnitOr(const S_VECTOR4& v, const S_VECTOR4& fallback) {
  const float length = hxgl::Vec3Length(&v);
  // Written as a negated comparison because a NaN length fails every comparison and so takes the
  // fallback too.
  if (!(length >= kBoneShortVector)) return fallback;
  return S_VECTOR4{v.x / length, v.y / length, v.z / length, 0.0f};
}

// The rows are not normalised again here, so any scale they carry goes through the rotation with
// them.
void TurnBoneAxes(S_MATRIX44* m, const S_VECTOR4& q) {
  for (int32_t row = 0; row < 3; ++row) {
    const S_VECTOR4 axis{m->m[row][0], m->m[row][1], m->m[row][2], 0.0f};
    S_VECTOR4 turned;
    hxgl::QuatRotateVec3(&turned, &axis, &q);
    m->m[row][0] = turned.x;
    m->m[row][1] = turned.y;
    m->m[row][2] = turned.z;
  }
}
