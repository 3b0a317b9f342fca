#pragma once
// hxgl::S_BONE_TRANSFORM, the translation-rotation-scale record of a bone,
// and the operations that compose, invert and copy it.
//
//   1. The record.
//   2. Composition and inversion.
//   3. Forms of the vector and matrix operations that take the record.
//
// A point p is mapped as T + rotate(S * p, Q): scale, then rotation, then
// translation. Scale never leaks into a child's rotation, so a chain of
// transforms has no shear. The w members of T and S are carried through
// composition as plain numbers; nothing here gives them a meaning.

#include <cstddef>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

// --- 1. The record ---

struct S_BONE_TRANSFORM {
  S_VECTOR4 translation;
  S_VECTOR4 rotation;  // unit quaternion
  S_VECTOR4 scale;     // per axis
};
static_assert(sizeof(S_BONE_TRANSFORM) == 48);
static_assert(alignof(S_BONE_TRANSFORM) == 16);
static_assert(offsetof(S_BONE_TRANSFORM, rotation) == 16);
static_assert(offsetof(S_BONE_TRANSFORM, scale) == 32);

// --- 2. Composition and inversion ---

// The world transform of a child from its parent's world transform and its
// own local transform: T = P.T + rotate(P.S * C.T, P.Q) (w: P.T.w +
// P.S.w * C.T.w), Q = normalised P.Q * C.Q, S = P.S * C.S over all four.
// `out` may alias either input.
S_BONE_TRANSFORM* TransformConcat(S_BONE_TRANSFORM* out, const S_BONE_TRANSFORM* parent,
                                  const S_BONE_TRANSFORM* child);
// The inverse of TransformConcat: turns t, a child's world transform, into
// its transform relative to `parent`, in place. The parent's scale is
// inverted per axis, so a parent scale component of 0 gives non-finite
// results. `parent` may not alias `t`.
S_BONE_TRANSFORM* TransformLocalFromWorld(S_BONE_TRANSFORM* t, const S_BONE_TRANSFORM* parent);
S_BONE_TRANSFORM* TransformCopy(S_BONE_TRANSFORM* dst, const S_BONE_TRANSFORM* src);

// --- 3. Forms of the vector and matrix operations that take the record ---

// Sets the transform's rotation to q normalised; false, and the rotation
// left as it was, when q is too short to have a direction.
bool Vec4SafeNormalize(const S_VECTOR4* q, S_BONE_TRANSFORM* transform);
// transform.T + rotate(transform.S * p, transform.Q); w = 1.
S_VECTOR4* TransformPointTRS(const S_VECTOR4* p, const S_BONE_TRANSFORM* transform,
                             S_VECTOR4* out);
// Splits an affine matrix into translation (w 0), rotation and row lengths
// (w 1).
void MatrixDecomposeToTransform(S_BONE_TRANSFORM* transform, const S_MATRIX44* m);

}  // namespace hxgl
