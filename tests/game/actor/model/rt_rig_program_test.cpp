#include "game/actor/model/rt_rig_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/math/matrix_product.h"
#include "engine/core/math/quaternion.h"

namespace {

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

// A saved pose of bone records (48 bytes each) written field by field.
struct RigTestBone {
  S_VECTOR4 scale;
  int32_t parent;
  S_VECTOR4 rotation;
  S_VECTOR4 translation;
};

std::vector<uint8_t> RigTestPose(const std::vector<RigTestBone>& bones) {
  std::vector<uint8_t> bytes(bones.size() * 48);
  for (size_t i = 0; i < bones.size(); ++i) {
    uint8_t* at = bytes.data() + i * 48;
    const float s[3] = {bones[i].scale.x, bones[i].scale.y, bones[i].scale.z};
    memcpy(at, s, sizeof s);
    memcpy(at + 12, &bones[i].parent, 4);
    memcpy(at + 16, &bones[i].rotation, 16);
    memcpy(at + 32, &bones[i].translation, 16);
  }
  return bytes;
}

S_VECTOR4 RigAxisQuat(float x, float y, float z, float angle) {
  S_VECTOR4 q;
  const float l = std::sqrt(x * x + y * y + z * z);
  const S_VECTOR4 axis = {x / l, y / l, z / l, 0.0f};
  hxgl::QuatFromAxisAngle(&q, &axis, angle);
  return q;
}

// 111 bones with turns about changing axes, uneven scales and offsets;
// parents form branches (each bone hangs from one three or one earlier),
// and bone 40 names a later bone, which makes it a root of its own.
std::vector<RigTestBone> RigTestSkeleton() {
  std::vector<RigTestBone> bones;
  for (int32_t i = 0; i < 111; ++i) {
    RigTestBone b;
    const float f = static_cast<float>(i);
    b.scale = {1.0f + 0.01f * static_cast<float>(i % 5), 1.0f - 0.02f * static_cast<float>(i % 3), 1.0f, 0.0f};
    b.parent = i == 0 ? -1 : (i % 2 == 0 ? i - 1 : (i >= 3 ? i - 3 : 0));
    if (i == 40) b.parent = 70;
    b.rotation = RigAxisQuat(1.0f + 0.1f * f, 0.5f - 0.05f * f, 0.3f, 0.05f * static_cast<float>(i % 7) - 0.1f);
    b.translation = {2.0f + 0.1f * f, 1.0f - 0.03f * f, 0.5f, 7.0f + f};
    bones.push_back(b);
  }
  return bones;
}

void ExpectMatrixNear(const S_MATRIX44& a, const S_MATRIX44& b, float tolerance, const char* what) {
  for (int32_t r = 0; r < 4; ++r) {
    for (int32_t c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << what << " " << r << c;
  }
}

S_MATRIX44 RigTurnX(float a) {
  S_MATRIX44 m;
  hxgl::MatrixRotationX(&m, a);
  return m;
}

S_MATRIX44 RigTranslation(float x, float y, float z) {
  S_MATRIX44 m;
  const S_VECTOR4 t = {x, y, z, 0.0f};
  hxgl::MatrixTranslation(&m, &t);
  return m;
}

TEST(RtRigPose, TheSelectionTablesMarkTheProgramsBones) {
  struct Case {
    int32_t bone;
    bool a;
    bool b;
  };
  const Case cases[] = {
      {0, true, true},    {6, true, true},     {7, false, false},  {8, false, false},  {9, true, true},
      {20, true, true},   {21, false, false},  {82, false, false}, {83, false, true},  {84, true, true},
      {109, true, true},  {110, true, false},  {111, false, false}, {-1, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RtRigSelectsBone(RtRigProgramKind::kA, c.bone), c.a) << c.bone;
    EXPECT_EQ(RtRigSelectsBone(RtRigProgramKind::kB, c.bone), c.b) << c.bone;
  }
}

TEST(RtRigPose, ScaleMultipliesDownTheChainAndScalesTheChildsOffset) {
  std::vector<RigTestBone> bones(111, RigTestBone{{1, 1, 1, 0}, 0, {0, 0, 0, 1}, {0, 0, 0, 0}});
  bones[0] = {{2.0f, 3.0f, 1.0f, 0.0f}, -1, {0, 0, 0, 1}, {10.0f, 0.0f, 0.0f, 0.0f}};
  // Bone 1 under the root: half a turn about Z of its own, offset (1, 1, 0).
  bones[1] = {{1.0f, 2.0f, 1.0f, 0.0f}, 0, RigAxisQuat(0, 0, 1, 1.5707964f), {1.0f, 1.0f, 0.0f, 0.0f}};
  // Bone 2 under bone 1, offset (1, 0, 0) in bone 1's turned frame.
  bones[2] = {{1.0f, 1.0f, 1.0f, 0.0f}, 1, {0, 0, 0, 1}, {1.0f, 0.0f, 0.0f, 0.0f}};
  bones[9].parent = 7;  // a selected bone under one that is not
  std::vector<uint8_t> target = RigTestPose(bones);
  RtRigPose pose;
  ASSERT_TRUE(BuildRtRigPose(RtRigProgramKind::kA, target.data(), 111, &pose));
  // Bone 1 sits at the root plus (1 x 2, 1 x 3): the root's scale, not its
  // own, stretches its offset.
  EXPECT_NEAR(pose.model[1].m[3][0], 12.0f, 1e-5f);
  EXPECT_NEAR(pose.model[1].m[3][1], 3.0f, 1e-5f);
  EXPECT_NEAR(pose.scale[1].y, 6.0f, 1e-5f);
  // Bone 2: bone 1's x axis points along +y after its turn, and bone 1's
  // accumulated x scale is 2.
  EXPECT_NEAR(pose.model[2].m[3][0], 12.0f, 1e-4f);
  EXPECT_NEAR(pose.model[2].m[3][1], 5.0f, 1e-4f);
  // Rows carry the accumulated scale: row 1 of bone 2 has length 6.
  const float row1 = std::sqrt(pose.model[2].m[1][0] * pose.model[2].m[1][0] +
                               pose.model[2].m[1][1] * pose.model[2].m[1][1]);
  EXPECT_NEAR(row1, 6.0f, 1e-4f);
  EXPECT_EQ(pose.built[7], 1) << "a parent of a selected bone is built too";
  EXPECT_EQ(pose.built[8], 0);
  EXPECT_EQ(pose.built[21], 0);
  EXPECT_FALSE(BuildRtRigPose(RtRigProgramKind::kA, target.data(), 110, &pose)) << "A needs 111 records";
  EXPECT_TRUE(BuildRtRigPose(RtRigProgramKind::kB, target.data(), 110, &pose));
  EXPECT_FALSE(BuildRtRigPose(RtRigProgramKind::kB, nullptr, 111, &pose));
}

TEST(RtRigPose, WritingBackTheBuiltMatricesGivesTheRecordsAgain) {
  for (RtRigProgramKind kind : {RtRigProgramKind::kA, RtRigProgramKind::kB}) {
    const std::vector<RigTestBone> bones = RigTestSkeleton();
    const std::vector<uint8_t> original = RigTestPose(bones);
    RtRigPose pose;
    ASSERT_TRUE(BuildRtRigPose(kind, original.data(), 111, &pose));
    const int32_t first = kRtRigFirstWrittenBone[kind == RtRigProgramKind::kA ? 0 : 1];
    std::vector<S_MATRIX44> matrices(pose.model + first, pose.model + first + kRtRigWrittenBoneCount);
    // The rig bones scrambled (parents and fourth floats kept) come back.
    std::vector<RigTestBone> scrambled = bones;
    for (int32_t b = first; b < first + kRtRigWrittenBoneCount; ++b) {
      scrambled[b].scale = {5, 5, 5, 0};
      scrambled[b].rotation = RigAxisQuat(0, 1, 0, 2.0f);
      scrambled[b].translation.x = -99.0f;
    }
    std::vector<uint8_t> target = RigTestPose(scrambled);
    ASSERT_TRUE(WriteBackRtRigBones(kind, matrices.data(), target.data(), 111));
    for (int32_t b = 0; b < 111; ++b) {
      float got[12];
      float want[12];
      memcpy(got, target.data() + b * 48, sizeof got);
      memcpy(want, original.data() + b * 48, sizeof want);
      int32_t gotParent = 0;
      int32_t wantParent = 0;
      memcpy(&gotParent, target.data() + b * 48 + 12, 4);
      memcpy(&wantParent, original.data() + b * 48 + 12, 4);
      EXPECT_EQ(gotParent, wantParent) << b;
      // A quaternion and its negation are one rotation.
      const float sign = got[4] * want[4] + got[5] * want[5] + got[6] * want[6] + got[7] * want[7] < 0 ? -1.0f : 1.0f;
      for (int32_t k = 0; k < 12; ++k) {
        if (k == 3) continue;  // the parent word
        const float g = k >= 4 && k < 8 ? sign * got[k] : got[k];
        EXPECT_NEAR(g, want[k], 2e-4f) << "bone " << b << " float " << k;
      }
    }
  }
  std::vector<uint8_t> small(110 * 48);
  S_MATRIX44 m[26] = {};
  EXPECT_FALSE(WriteBackRtRigBones(RtRigProgramKind::kA, m, small.data(), 110));
  EXPECT_FALSE(WriteBackRtRigBones(RtRigProgramKind::kB, nullptr, small.data(), 110));
}

TEST(RtRigSteps, ComposeUndoesDecomposeAndRepeatsAZeroStride) {
  S_MATRIX44 in[2];
  const S_VECTOR4 s0 = {2.0f, 1.0f, 0.5f, 1.0f};
  const S_VECTOR4 q0 = RigAxisQuat(1, 2, 3, 0.7f);
  const S_VECTOR4 t0 = {4.0f, -5.0f, 6.0f, 0.0f};
  const S_VECTOR4 q1 = RigAxisQuat(0, 1, 0, -1.2f);
  RtRigCompose(1, &s0, 0, &q0, 0, RtRigRotationForm::kQuaternion, &t0, 0, &in[0]);
  const S_VECTOR4 unit = {1, 1, 1, 1};
  RtRigCompose(1, &unit, 0, &q1, 0, RtRigRotationForm::kQuaternion, &t0, 0, &in[1]);
  S_VECTOR4 scale[2], rotation[2], translation[2];
  RtRigDecompose(in, 2, scale, rotation, translation);
  EXPECT_NEAR(scale[0].x, 2.0f, 1e-5f);
  EXPECT_NEAR(scale[0].z, 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(scale[0].w, 1.0f);
  EXPECT_FLOAT_EQ(translation[1].y, -5.0f);
  EXPECT_FLOAT_EQ(translation[1].w, 0.0f);
  S_MATRIX44 out[2];
  RtRigCompose(2, scale, 1, rotation, 1, RtRigRotationForm::kQuaternion, translation, 1, out);
  ExpectMatrixNear(out[0], in[0], 1e-5f, "first");
  ExpectMatrixNear(out[1], in[1], 1e-5f, "second");

  // Stride 0 repeats the first element: both matrices take unit scale.
  RtRigCompose(2, &unit, 0, rotation, 1, RtRigRotationForm::kQuaternion, translation, 1, out);
  ExpectMatrixNear(out[1], in[1], 1e-5f, "repeated scale");

  // Axis and angle: a half turn about Z; an axis too short gives none.
  const S_VECTOR4 axisAngle[2] = {{0.0f, 0.0f, 3.0f, 3.1415927f}, {0.001f, 0.0f, 0.0f, 1.0f}};
  const S_VECTOR4 zero = {0, 0, 0, 0};
  RtRigCompose(2, &unit, 0, axisAngle, 1, RtRigRotationForm::kAxisAngle, &zero, 0, out);
  EXPECT_NEAR(out[0].m[0][0], -1.0f, 1e-5f);
  EXPECT_NEAR(out[0].m[2][2], 1.0f, 1e-5f);
  ExpectMatrixNear(out[1], RigTranslation(0, 0, 0), 1e-6f, "short axis");
}

TEST(RtRigSteps, ComponentProductKeepsTheSecondW) {
  const S_VECTOR4 a[2] = {{1, 2, 3, 4}, {-1, 0.5f, 2, 9}};
  const S_VECTOR4 b[2] = {{2, 3, 4, 5}, {3, 4, -1, 7}};
  S_VECTOR4 out[2];
  RtRigComponentProduct(a, b, 2, out);
  EXPECT_FLOAT_EQ(out[0].x, 2.0f);
  EXPECT_FLOAT_EQ(out[0].z, 12.0f);
  EXPECT_FLOAT_EQ(out[0].w, 5.0f);
  EXPECT_FLOAT_EQ(out[1].y, 2.0f);
  EXPECT_FLOAT_EQ(out[1].w, 7.0f);
}

TEST(RtRigSteps, EulerGainScalesTheCorrectionAndOffsetsByDegrees) {
  const S_MATRIX44 p = RigTurnX(0.2f);
  const S_MATRIX44 q = RigTranslation(1, 2, 3);
  const S_MATRIX44 pq = hxgl::MatrixProductOf(p, q);
  // C is P x Q turned by a further 0.5 about X first.
  const S_MATRIX44 c = hxgl::MatrixProductOf(RigTurnX(0.5f), pq);
  const S_MATRIX44 d = RigTranslation(0, 0, 0);
  struct Case {
    S_VECTOR4 gain;
    float angle;  // of the correction applied
  };
  const Case cases[] = {{{1, 1, 1, 0}, 0.5f}, {{0, 0, 0, 0}, 0.0f}, {{0.5f, 1, 1, 0}, 0.25f}};
  for (const Case& k : cases) {
    S_MATRIX44 saved, out;
    RtRigEulerGain(1, &p, &q, &c, &d, &k.gain, nullptr, &saved, &out);
    ExpectMatrixNear(saved, pq, 1e-6f, "saved P x Q");
    ExpectMatrixNear(out, hxgl::MatrixProductOf(RigTurnX(k.angle), pq), 1e-5f, "corrected");
  }
  // The four-bone form adds the angles in degrees times the factors.
  const S_MATRIX44 none = RigTranslation(0, 0, 0);
  const S_MATRIX44 turned = RigTurnX(0.5f);
  const S_VECTOR4 gain = {1, 1, 1, 0};
  const S_VECTOR4 factors = {2.0f, 3.0f, 4.0f, 0.0f};
  S_MATRIX44 out;
  RtRigEulerGain(1, &none, &none, &turned, &none, &gain, &factors, nullptr, &out);
  EXPECT_NEAR(out.m[3][0], 0.5f * 180.0f / 3.1415927f * 2.0f, 1e-3f);
  EXPECT_NEAR(out.m[3][1], 0.0f, 1e-5f);
  EXPECT_NEAR(out.m[3][2], 0.0f, 1e-5f);
  ExpectMatrixNear(hxgl::S_MATRIX44{{{out.m[0][0], out.m[0][1], out.m[0][2], 0},
                                     {out.m[1][0], out.m[1][1], out.m[1][2], 0},
                                     {out.m[2][0], out.m[2][1], out.m[2][2], 0},
                                     {0, 0, 0, 1}}},
                   turned, 1e-5f, "the turn itself");
}

TEST(RtRigSteps, SwingsTurnOneDirectionOntoAnother) {
  const S_MATRIX44 swing = RtRigSwing({2, 0, 0, 0}, {0, 0, 5, 0});
  S_VECTOR4 turned;
  const S_VECTOR4 x = {1, 0, 0, 0};
  hxgl::Vec3TransformNormal(&turned, &swing, &x);
  EXPECT_NEAR(turned.z, 1.0f, 1e-5f);
  EXPECT_NEAR(turned.x, 0.0f, 1e-5f);
  const S_MATRIX44 identity = RigTranslation(0, 0, 0);
  ExpectMatrixNear(RtRigSwing({1, 0, 0, 0}, {3, 0, 0, 0}), identity, 1e-6f, "parallel");
  ExpectMatrixNear(RtRigSwing({0, 0, 0, 0}, {0, 1, 0, 0}), identity, 1e-6f, "no direction");

  // Blending no swing with a quarter turn about Z gives an eighth turn,
  // placed at the position.
  S_MATRIX44 blend;
  RtRigSwingBlend({1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {4, 5, 6, 1}, &blend);
  S_VECTOR4 half;
  hxgl::Vec3TransformNormal(&half, &blend, &x);
  EXPECT_NEAR(half.x, 0.70710678f, 1e-5f);
  EXPECT_NEAR(half.y, 0.70710678f, 1e-5f);
  EXPECT_FLOAT_EQ(blend.m[3][0], 4.0f);
  EXPECT_FLOAT_EQ(blend.m[3][2], 6.0f);
  EXPECT_FLOAT_EQ(blend.m[3][3], 1.0f);
}

TEST(RtRigSteps, AimCorrectionTurnsTheBoneByItsGainsChosenBySign) {
  // A bone along +x at (1, 2, 3) under an unturned parent; the target lies
  // along +y from the origin, a positive quarter turn about Z.
  const S_MATRIX44 bone = RigTranslation(1, 2, 3);
  const S_MATRIX44 parent = RigTranslation(0, 0, 0);
  const S_VECTOR4 origin = {0, 0, 0, 1};
  const S_VECTOR4 target = {0, 7, 0, 1};
  const S_VECTOR4 full = {1, 1, 1, 0};
  const S_VECTOR4 none = {0, 0, 0, 0};
  struct Case {
    S_VECTOR4 positive;
    S_VECTOR4 negative;
    bool mirrored;
    float turn;  // about Z
  };
  const Case cases[] = {
      {full, none, false, 1.5707964f},  // a positive deflection takes the positive gains
      {none, full, false, 0.0f},
      {full, none, true, 0.0f},         // mirrored: it counts as negative
      {none, full, true, 1.5707964f},
      {{0.5f, 0.5f, 0.5f, 0}, none, false, 0.78539819f},
  };
  for (const Case& c : cases) {
    S_MATRIX44 out;
    RtRigAimCorrection(bone, parent, origin, target, c.positive, c.negative, c.mirrored, &out);
    EXPECT_NEAR(out.m[0][0], std::cos(c.turn), 1e-5f) << c.turn << " " << c.mirrored;
    EXPECT_NEAR(out.m[0][1], std::sin(c.turn), 1e-5f) << c.turn << " " << c.mirrored;
    EXPECT_FLOAT_EQ(out.m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(out.m[3][2], 3.0f);
  }
  // Under a parent turned a quarter about X the same world swing is a
  // turn about the parent's own axis: the result still aims at the target.
  S_MATRIX44 turnedParent;
  hxgl::MatrixRotationX(&turnedParent, 1.5707964f);
  S_MATRIX44 out;
  RtRigAimCorrection(bone, turnedParent, origin, target, full, full, false, &out);
  EXPECT_NEAR(out.m[0][1], 1.0f, 1e-5f);
}

}  // namespace
