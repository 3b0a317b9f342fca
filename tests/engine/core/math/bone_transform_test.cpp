// Bone transforms: composition, its inverse, and the record forms of the
// vector and matrix operations.

#include "engine/core/math/bone_transform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/quaternion.h"
#include "tests/engine/core/math/math_test_util.h"

namespace {

using hxgl::S_BONE_TRANSFORM;
using hxgl::S_VECTOR4;
using math_test::ExpectVecNear;
using math_test::V;

constexpr float kHalfRoot2 = 0.70710678f;
// A quarter turn about +Y: +Z goes to +X, +X to -Z.
const S_VECTOR4 kQuarterY = {0.0f, kHalfRoot2, 0.0f, kHalfRoot2};
const S_VECTOR4 kIdentityQ = {0.0f, 0.0f, 0.0f, 1.0f};

// Arguments follow the member order of the record: translation, rotation, scale.
S_BONE_TRANSFORM Make(S_VECTOR4 t, S_VECTOR4 q, S_VECTOR4 s) { return {t, q, s}; }

struct ConcatCase {
  // This becomes the suffix of the generated test's name, so it must be unique and hold only
  // letters, digits or underscores.
  const char* name;
  S_BONE_TRANSFORM parent;
  S_BONE_TRANSFORM child;
  S_BONE_TRANSFORM expected;
};

class TransformConcatTest : public testing::TestWithParam<ConcatCase> {};

// The child's offset is scaled by the parent, then rotated, then moved. In
// ScaleThenRotateThenTranslate, (0, 0, 1) scales to (0, 0, 3), the quarter turn takes it to (3, 0,
// 0), and the parent's translation makes it (4, 0, 0).
TEST_P(TransformConcatTest, ComposesParentAndChild) {
  const ConcatCase& c = GetParam();
  S_BONE_TRANSFORM out;
  hxgl::TransformConcat(&out, &c.parent, &c.child);
  ExpectVecNear(c.expected.translation, out.translation, 1e-5f);
  // Components are compared directly, so a result of -q would fail here even though it is the same
  // rotation.
  ExpectVecNear(c.expected.rotation, out.rotation, 1e-5f);
  ExpectVecNear(c.expected.scale, out.scale, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransformConcatTest,
    testing::Values(
        ConcatCase{"IdentityParent",
                   Make(V(0, 0, 0, 0), kIdentityQ, V(1, 1, 1, 1)),
                   Make(V(1, 2, 3, 0), kQuarterY, V(2, 3, 4, 1)),
                   Make(V(1, 2, 3, 0), kQuarterY, V(2, 3, 4, 1))},
        // Scale reaches the child's offset and scale, never its rotation.
        ConcatCase{"ParentScaleDoublesOffset",
                   Make(V(5, 0, 0, 0), kIdentityQ, V(2, 2, 2, 1)),
                   Make(V(0, 1, 0, 0), kQuarterY, V(1, 1, 1, 1)),
                   Make(V(5, 2, 0, 0), kQuarterY, V(2, 2, 2, 1))},
        // Per-axis scale applies before the parent's rotation.
        ConcatCase{"ScaleThenRotateThenTranslate",
                   Make(V(1, 0, 0, 0), kQuarterY, V(1, 1, 3, 1)),
                   Make(V(0, 0, 1, 0), kIdentityQ, V(1, 1, 1, 1)),
                   Make(V(4, 0, 0, 0), kQuarterY, V(1, 1, 3, 1))},
        // w of the translation: P.T.w + P.S.w * C.T.w; w of scale multiplies.
        ConcatCase{"CarriesW",
                   Make(V(0, 0, 0, 2), kIdentityQ, V(1, 1, 1, 3)),
                   Make(V(0, 0, 0, 5), kIdentityQ, V(1, 1, 1, 7)),
                   Make(V(0, 0, 0, 17), kIdentityQ, V(1, 1, 1, 21))}),
    [](const testing::TestParamInfo<ConcatCase>& info) { return info.param.name; });

TEST(TransformConcat, OutputMayAliasEitherInput) {
  const S_BONE_TRANSFORM parent = Make(V(1, 2, 3, 0), kQuarterY, V(2, 1, 1, 1));
  const S_BONE_TRANSFORM child = Make(V(0, 0, 1, 0), kQuarterY, V(1, 2, 1, 1));
  S_BONE_TRANSFORM expected;
  hxgl::TransformConcat(&expected, &parent, &child);

  // The output is one of the inputs, so writing a member before its last read would change the
  // result. The zero tolerance demands the same values as the call with a separate output.
  S_BONE_TRANSFORM intoChild = child;
  hxgl::TransformConcat(&intoChild, &parent, &intoChild);
  S_BONE_TRANSFORM intoParent = parent;
  hxgl::TransformConcat(&intoParent, &intoParent, &child);
  for (const S_BONE_TRANSFORM* got : {&intoChild, &intoParent}) {
    ExpectVecNear(expected.translation, got->translation, 0.0f);
    ExpectVecNear(expected.rotation, got->rotation, 0.0f);
    ExpectVecNear(expected.scale, got->scale, 0.0f);
  }
}

TEST(TransformLocalFromWorld, UndoesConcatWithRotationAndUnevenScale) {
  S_VECTOR4 tilt;
  // The axis has unit length: 0.2304 + 0.36 + 0.4096 = 1.
  const S_VECTOR4 axis = V(0.48f, 0.6f, 0.64f);
  hxgl::QuatFromAxisAngle(&tilt, &axis, 1.1f);
  const S_BONE_TRANSFORM parents[] = {
      Make(V(0, 0, 0, 0), kIdentityQ, V(1, 1, 1, 1)),
      Make(V(3, -1, 2, 1), kQuarterY, V(2, 0.5f, 4, 1)),
      Make(V(-7, 4, 0.5f, 0), tilt, V(1.5f, 1.5f, 1.5f, 1)),
  };
  const S_BONE_TRANSFORM child = Make(V(1, -2, 0.25f, 1), tilt, V(0.5f, 2, 1, 1));
  for (const S_BONE_TRANSFORM& parent : parents) {
    S_BONE_TRANSFORM t;
    hxgl::TransformConcat(&t, &parent, &child);
    // Works in place: t enters holding the world transform and leaves holding the one relative to
    // the parent. The child comes back even under uneven scale because scales combine per axis,
    // apart from the rotation.
    hxgl::TransformLocalFromWorld(&t, &parent);
    ExpectVecNear(child.translation, t.translation, 1e-4f);
    ExpectVecNear(child.rotation, t.rotation, 1e-5f);
    ExpectVecNear(child.scale, t.scale, 1e-5f);
  }
}

// Only x, y and z of the scale are divided: 4 / 2 = 2, while w stays 6 despite the parent's 9.
// TransformConcat does multiply w, so a round trip restores it only when the parent's scale w is
// 1, as in the test above.
TEST(TransformLocalFromWorld, KeepsScaleW) {
  const S_BONE_TRANSFORM parent = Make(V(0, 0, 0, 0), kIdentityQ, V(2, 2, 2, 9));
  S_BONE_TRANSFORM t = Make(V(0, 0, 0, 0), kIdentityQ, V(4, 4, 4, 6));
  hxgl::TransformLocalFromWorld(&t, &parent);
  ExpectVecNear(V(2, 2, 2, 6), t.scale, 0.0f);
}

TEST(BoneTransformForms, ForwardToTheComponentOperations) {
  S_BONE_TRANSFORM t = Make(V(1, 2, 3, 0), kQuarterY, V(2, 2, 2, 1));

  const S_VECTOR4 p = V(0, 0, 1, 1);
  S_VECTOR4 viaRecord;
  S_VECTOR4 viaMembers;
  hxgl::TransformPointTRS(&p, &t, &viaRecord);
  hxgl::TransformPointTRS(&p, &t.translation, &t.rotation, &t.scale, &viaMembers);
  ExpectVecNear(viaMembers, viaRecord, 0.0f);
  // (0, 0, 1) scales to (0, 0, 2), turns to (2, 0, 0) and moves by (1, 2, 3) to (3, 2, 3).
  ExpectVecNear(V(3, 2, 3, 1), viaRecord, 1e-5f);

  const S_VECTOR4 tiny = V(1e-6f, 0, 0, 0);
  // A vector too short to normalise returns false and must leave the rotation as it was, so a
  // caller can ignore the result and keep the old value.
  EXPECT_FALSE(hxgl::Vec4SafeNormalize(&tiny, &t));
  ExpectVecNear(kQuarterY, t.rotation, 0.0f);
  const S_VECTOR4 doubled = V(0, 0, 0, 2);
  EXPECT_TRUE(hxgl::Vec4SafeNormalize(&doubled, &t));
  ExpectVecNear(kIdentityQ, t.rotation, 0.0f);
  // Only the rotation member is written; the translation still has its first value.
  ExpectVecNear(V(1, 2, 3, 0), t.translation, 0.0f);

  hxgl::S_MATRIX44 m;
  const S_VECTOR4 scale = V(2, 3, 4, 1);
  const S_VECTOR4 move = V(5, 6, 7, 1);
  hxgl::MatrixFromScaleQuatTrans(&m, &scale, &kQuarterY, &move);
  S_BONE_TRANSFORM back;
  hxgl::MatrixDecomposeToTransform(&back, &m);
  // The translation went in with w = 1 but comes back with w = 0, so the two are not
  // interchangeable where w counts.
  ExpectVecNear(V(5, 6, 7, 0), back.translation, 1e-5f);
  ExpectVecNear(V(2, 3, 4, 1), back.scale, 1e-5f);
  // q and -q are the same rotation.
  const float sign = back.rotation.w < 0 ? -1.0f : 1.0f;
  ExpectVecNear(kQuarterY, V(sign * back.rotation.x, sign * back.rotation.y,
                             sign * back.rotation.z, sign * back.rotation.w),
                1e-5f);
}

}  // namespace
