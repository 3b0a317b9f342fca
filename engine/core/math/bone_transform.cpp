/*
 * Combines bone transforms along a parent-child chain, turns a world transform back into one
 * relative to its parent, and applies the same record to points and matrices. Concatenation
 * scales, rotates and then shifts the child's offset; the way back undoes those steps in reverse
 * order. The functions at the end hand the record's members to the overloads that do the work.
 */
#include "engine/core/math/bone_transform.h"

#include "engine/core/math/quaternion.h"

namespace hxgl {

S_BONE_TRANSFORM* TransformConcat(S_BONE_TRANSFORM* out, const S_BONE_TRANSFORM* parent,
                                  const S_BONE_TRANSFORM* child) {
  const S_BONE_TRANSFORM& p = *parent;
  const S_BONE_TRANSFORM& c = *child;
  const S_VECTOR4 scaled = {p.scale.x * c.translation.x, p.scale.y * c.translation.y,
                            p.scale.z * c.translation.z, 0.0f};
  S_VECTOR4 offset;
  QuatRotateVec3(&offset, &scaled, &p.rotation);

  S_BONE_TRANSFORM r;
  r.translation = {p.translation.x + offset.x, p.translation.y + offset.y,
                   p.translation.z + offset.z, p.translation.w + p.scale.w * c.translation.w};
  S_VECTOR4 q;
  QuatMul(&q, &p.rotation, &c.rotation);
  // Normalising at each link stops rounding error from building up in the rotation along a long
  // chain.
  Vec4Normalize(&r.rotation, &q);
  Vec4MulComponents(&r.scale, &p.scale, &c.scale);
  *out = r;
  return out;
}

S_BONE_TRANSFORM* TransformLocalFromWorld(S_BONE_TRANSFORM* t, const S_BONE_TRANSFORM* parent) {
  const S_BONE_TRANSFORM& p = *parent;
  const S_VECTOR4 conjugate = {-p.rotation.x, -p.rotation.y, -p.rotation.z, p.rotation.w};

  S_VECTOR4 q;
  // The conjugate inverts a unit quaternion only; placed on the left it cancels the parent,
  // conj(P) * (P * C) = C.
  QuatMul(&q, &conjugate, &t->rotation);
  Vec4Normalize(&t->rotation, &q);

  // One rounded reciprocal per axis, used for both scale and offset.
  const float rx = 1.0f / p.scale.x;
  const float ry = 1.0f / p.scale.y;
  const float rz = 1.0f / p.scale.z;
  t->scale.x = t->scale.x * rx;
  t->scale.y = t->scale.y * ry;
  t->scale.z = t->scale.z * rz;

  const S_VECTOR4 d = {t->translation.x - p.translation.x, t->translation.y - p.translation.y,
                       t->translation.z - p.translation.z, 0.0f};
  S_VECTOR4 rotated;
  // Rotation is undone before scale because concatenation scales first. With no rotation, parent x
  // 10, parent scale 2 and world x 16 give (16 - 10) * 0.5 = 3, and 10 + 2 * 3 is 16 again.
  QuatRotateVec3(&rotated, &d, &conjugate);
  t->translation = {rotated.x * rx, rotated.y * ry, rotated.z * rz,
                    t->translation.w - p.translation.w};
  return t;
}

S_BONE_TRANSFORM* TransformCopy(S_BONE_TRANSFORM* dst, const S_BONE_TRANSFORM* src) {
  *dst = *src;
  return dst;
}

bool Vec4SafeNormalize(const S_VECTOR4* q, S_BONE_TRANSFORM* transform) {
  return Vec4SafeNormalize(q, &transform->rotation);
}

S_VECTOR4* TransformPointTRS(const S_VECTOR4* p, const S_BONE_TRANSFORM* transform,
                             S_VECTOR4* out) {
  return TransformPointTRS(p, &transform->translation, &transform->rotation, &transform->scale,
                           out);
}

void MatrixDecomposeToTransform(S_BONE_TRANSFORM* transform, const S_MATRIX44* m) {
  MatrixDecomposeToTransform(&transform->translation, &transform->rotation, &transform->scale, m);
}

}  // namespace hxgl
