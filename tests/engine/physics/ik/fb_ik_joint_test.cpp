// Full-body IK joints: construction and sizes, DOF axes, step and value
// motions, projections onto the constraint, the angle-limit distance, the
// ball's cone and twist blend, limit evaluation and clamping, twist.

#include "engine/physics/ik/fb_ik_joint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "engine/physics/ik/fb_ik_ball_joint.h"
#include "engine/physics/ik/fb_ik_free_joint.h"
#include "engine/physics/ik/fb_ik_hinge_joint.h"
#include "engine/physics/ik/fb_ik_joint_factory.h"
#include "engine/physics/ik/fb_ik_universal_joint.h"

namespace hxgl::test {
namespace {

// The axis need not be of unit length, as dividing the sine by its length normalises it. A zero
// axis would divide by zero.
S_VECTOR4 JointTestQuat(float ax, float ay, float az, float angle) {
  const float length = std::sqrt(ax * ax + ay * ay + az * az);
  const float s = std::sin(angle * 0.5f) / length;
  return {ax * s, ay * s, az * s, std::cos(angle * 0.5f)};
}

S_BONE_TRANSFORM JointTestFrame(const S_VECTOR4& rotation, S_VECTOR4 translation = {0, 0, 0, 0},
                                S_VECTOR4 scale = {1, 1, 1, 1}) {
  return {translation, rotation, scale};
}

const S_BONE_TRANSFORM kJointTestIdentity = JointTestFrame({0, 0, 0, 1});

// Row i of the rotation of a then b (row vectors: v * A * B).
S_VECTOR4 JointTestAxis(const S_VECTOR4& a, const S_VECTOR4& b, int32_t i) {
  // Gives the direction in which local axis i points after both rotations. An identity b yields
  // the plain rows of a, which the tests use for frames without a bone or parent rotation.
  S_MATRIX44 ma, mb, m;
  QuatToMatrix(&ma, &a);
  QuatToMatrix(&mb, &b);
  MatrixMultiply3x3(&m, &mb, &ma);  // ma * mb: a first
  return {m.m[i][0], m.m[i][1], m.m[i][2], 0.0f};
}

// Compares x, y and z only. Where the fourth component matters, as for quaternions, the tests
// check it separately.
void ExpectJointVecNear(const S_VECTOR4& a, const S_VECTOR4& b, float tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// A joint built in storage of its own.
struct JointTestStorage {
  // The joint is constructed inside this array and the pointer leads back into it, so a storage
  // object must not be copied or moved. The size test checks that each kind fits the 512 bytes.
  // For an unknown kind the pointer is null, and the destructor passes that null on.
  alignas(16) unsigned char bytes[512];
  CFbIkJoint* joint = nullptr;
  JointTestStorage(const FbIkJointDesc& desc, const S_BONE_TRANSFORM& bone,
                   const S_BONE_TRANSFORM& parent) {
    joint = ConstructFbIkJoint(bytes, &desc, &bone, &parent);
  }
  ~JointTestStorage() { DestroyFbIkJoint(joint); }
};

// Identity frames by default, so the joint's axes coincide with those of the bone and the parent.
// Limits are left for the caller to fill in.
FbIkJointDesc JointTestDesc(int32_t kind, S_VECTOR4 parentFrame = {0, 0, 0, 1},
                            S_VECTOR4 childFrame = {0, 0, 0, 1}) {
  FbIkJointDesc desc;
  desc.kind = kind;
  // The link index and weight are arbitrary but not zero, so the descriptor test can tell that
  // they were copied.
  desc.linkIndex = 4;
  desc.dofWeight = 0.75f;
  desc.parentFrame = parentFrame;
  desc.childFrame = childFrame;
  return desc;
}

// The rotation that swings X by sigma towards the direction at angle phi
// from +Y towards +Z.
S_VECTOR4 JointTestSwing(float sigma, float phi) {
  // The axis is perpendicular both to X and to the direction of the swing. At phi = 0 it is +Z,
  // which turns X towards +Y; at phi = pi/2 it is -Y, which turns X towards +Z. A rotation built
  // this way has no twist about X.
  return JointTestQuat(0.0f, -std::sin(phi), std::cos(phi), sigma);
}

// ------------------------------------------------ construction, axes ---

TEST(FbIkJointTest, KindsReportTheirSizesDofsAndDescriptorFields) {
  struct Case {
    int32_t kind;
    int32_t dofs;
    bool translation;
  };
  const Case cases[] = {{FB_IK_JOINT_HINGE, 1, false},
                        {FB_IK_JOINT_BALL, 3, false},
                        {FB_IK_JOINT_UNIVERSAL, 2, false},
                        {FB_IK_JOINT_FREE, 6, true}};
  for (const Case& c : cases) {
    FbIkJointDesc desc = JointTestDesc(c.kind);
    // Four different values, so a swapped pair shows. The hinge reads the first two as lower and
    // upper. The universal joint reads them as its bend range and the last two as its twist range.
    desc.limits[0] = -0.5f;
    desc.limits[1] = 0.7f;
    desc.limits[2] = -0.2f;
    desc.limits[3] = 0.3f;
    desc.anchor = {1, 2, 3, 99};
    JointTestStorage s(desc, kJointTestIdentity, kJointTestIdentity);
    ASSERT_NE(s.joint, nullptr) << c.kind;
    EXPECT_EQ(s.joint->kind, c.kind);
    EXPECT_EQ(s.joint->GetDofCount(), c.dofs);
    EXPECT_EQ(FbIkJointDofCount(c.kind), c.dofs);
    EXPECT_EQ(s.joint->GetSize(), FbIkJointStorageSize(c.kind));
    // A size that is a multiple of 16 keeps the alignment when joints are laid one after another
    // in a block.
    EXPECT_EQ(s.joint->GetSize() % 16, 0u);
    EXPECT_LE(s.joint->GetSize(), sizeof s.bytes);
    EXPECT_EQ(s.joint->HasTranslation(), c.translation);
    EXPECT_TRUE(s.joint->IsMovable());
    EXPECT_EQ(s.joint->linkIndex, 4);
    EXPECT_EQ(s.joint->dofWeight, 0.75f);
    EXPECT_EQ(s.joint->twistFlag, 0);
    EXPECT_EQ(s.joint->anchor.w, 0.0f);  // the fourth float is not read
    if (c.kind == FB_IK_JOINT_HINGE) {
      auto* hinge = static_cast<CFbIkHingeJoint*>(s.joint);
      EXPECT_EQ(hinge->lower, -0.5f);
      EXPECT_EQ(hinge->upper, 0.7f);
    }
    if (c.kind == FB_IK_JOINT_UNIVERSAL) {  // upper bound first
      auto* universal = static_cast<CFbIkUniversalJoint*>(s.joint);
      EXPECT_EQ(universal->bendRange[0], 0.7f);
      EXPECT_EQ(universal->bendRange[1], -0.5f);
      EXPECT_EQ(universal->twistRange[0], 0.3f);
      EXPECT_EQ(universal->twistRange[1], -0.2f);
    }
  }
  // An unknown kind is reported through null and zero, not through a failure: no joint, no storage
  // size and no degrees of freedom.
  FbIkJointDesc unknown = JointTestDesc(7);
  JointTestStorage s(unknown, kJointTestIdentity, kJointTestIdentity);
  EXPECT_EQ(s.joint, nullptr);
  EXPECT_EQ(FbIkJointStorageSize(7), 0u);
  EXPECT_EQ(FbIkJointDofCount(-1), 0);
}

// The frames and rotations are all different and turn about slanted axes, so a wrong order of
// multiplication or a mix-up of bone and parent changes the result.
TEST(FbIkJointTest, DofAxesFollowTheRotatedBoneAndParent) {
  const S_VECTOR4 pf = JointTestQuat(1, 2, 0, 0.6f);
  const S_VECTOR4 cf = JointTestQuat(0, 1, 1, -0.4f);
  const S_BONE_TRANSFORM bone = JointTestFrame(JointTestQuat(3, -1, 2, 1.1f), {4, 5, 6, 0});
  const S_BONE_TRANSFORM parent = JointTestFrame(JointTestQuat(-1, 0, 2, 0.7f));
  // Axes fixed to the child: the joint's child frame first, then the bone's rotation.
  const S_VECTOR4 child[3] = {JointTestAxis(cf, bone.rotation, 0), JointTestAxis(cf, bone.rotation, 1),
                              JointTestAxis(cf, bone.rotation, 2)};
  // The universal joint's second axis is fixed to the parent, so it turns with the parent and
  // ignores the bone.
  const S_VECTOR4 parentZ = JointTestAxis(pf, parent.rotation, 2);
  // GetWorldAxes receives no parent, so for that same axis it yields Z of the parent frame without
  // the parent's rotation. This is why the table lists two expected sets.
  const S_VECTOR4 framedZ = JointTestAxis(pf, {0, 0, 0, 1}, 2);
  struct Case {
    int32_t kind;
    std::vector<S_VECTOR4> dof;       // GetDofAxisVector
    std::vector<S_VECTOR4> world;     // GetWorldAxes of the bone frame
    std::vector<uint8_t> rotational;
  };
  const Case cases[] = {
      {FB_IK_JOINT_HINGE, {child[2]}, {child[2]}, {1}},
      {FB_IK_JOINT_BALL, {child[0], child[1], child[2]}, {child[0], child[1], child[2]}, {1, 1, 1}},
      {FB_IK_JOINT_UNIVERSAL, {child[0], parentZ}, {child[0], framedZ}, {1, 1}},
      {FB_IK_JOINT_FREE,
       {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, child[0], child[1], child[2]},
       {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, child[0], child[1], child[2]},
       {0, 0, 0, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    JointTestStorage s(JointTestDesc(c.kind, pf, cf), bone, parent);
    ASSERT_NE(s.joint, nullptr);
    S_VECTOR4 axes[6];
    uint8_t flags[6];
    // The return value is the number of axes written, so only that many entries of the arrays may
    // be read.
    ASSERT_EQ(s.joint->GetWorldAxes(&bone, axes, flags), static_cast<int32_t>(c.dof.size()));
    for (size_t k = 0; k < c.dof.size(); ++k) {
      SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " dof " << k);
      S_VECTOR4 axis;
      s.joint->GetDofAxisVector(&bone, &parent, static_cast<int32_t>(k), &axis);
      ExpectJointVecNear(axis, c.dof[k], 1e-5f, "dof axis");
      // Neither 0 nor 1, so a call that forgot to write the flag would fail.
      uint8_t rotational = 9;
      s.joint->GetDofAxis(&bone, &parent, static_cast<int32_t>(k), &rotational, &axis);
      ExpectJointVecNear(axis, c.dof[k], 1e-5f, "dof axis with flag");
      EXPECT_EQ(rotational, c.rotational[k]);
      ExpectJointVecNear(axes[k], c.world[k], 1e-5f, "world axis");
      EXPECT_EQ(flags[k], c.rotational[k]);
    }
  }
}

// Builds one joint from local frames and one from the same frames carried into model space by
// hand, and expects the constructor to bring the second back to the first.
TEST(FbIkJointTest, FramesInModelSpaceEqualTheSameFramesGivenLocally) {
  // The uneven scale matters for the anchor: the model-space point below includes it, so the
  // constructor has to undo scale as well as rotation and translation.
  const S_BONE_TRANSFORM bone = JointTestFrame(JointTestQuat(1, 1, 0, 0.9f), {1, -2, 3, 0}, {2, 0.5f, 1.5f, 1});
  const S_BONE_TRANSFORM parent = JointTestFrame(JointTestQuat(0, 1, 2, -0.3f), {0, 1, 0, 0});
  FbIkJointDesc local = JointTestDesc(FB_IK_JOINT_BALL, JointTestQuat(1, 0, 1, 0.4f), JointTestQuat(2, 1, 0, 1.3f));
  local.anchor = {0.3f, -0.2f, 0.5f, 0};
  FbIkJointDesc model = local;
  model.framesInModelSpace = 1;
  // A model-space frame is the owner's rotation times the local frame. The parent frame belongs to
  // the parent and the child frame to the bone.
  QuatMul(&model.parentFrame, &parent.rotation, &local.parentFrame);
  QuatMul(&model.childFrame, &bone.rotation, &local.childFrame);
  TransformPointTRS(&local.anchor, &bone, &model.anchor);

  JointTestStorage a(local, bone, parent);
  JointTestStorage b(model, bone, parent);
  ExpectJointVecNear(b.joint->anchor, a.joint->anchor, 1e-5f, "anchor");
  EXPECT_EQ(b.joint->anchor.w, 0.0f);
  ExpectJointVecNear(b.joint->parentFrame, a.joint->parentFrame, 1e-5f, "parent side");
  // The quaternion's w is compared too, so the sign has to agree and not just the rotation it
  // stands for.
  EXPECT_NEAR(b.joint->parentFrame.w, a.joint->parentFrame.w, 1e-5f);
  ExpectJointVecNear(b.joint->childFrame, a.joint->childFrame, 1e-5f, "child side");
  EXPECT_NEAR(b.joint->childFrame.w, a.joint->childFrame.w, 1e-5f);
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) {
      EXPECT_NEAR(b.joint->childFrameMatrix.m[r][c], a.joint->childFrameMatrix.m[r][c], 1e-5f);
    }
  }

  // The joint frames: the parent side in the world, and R = the child side
  // seen from it: child-side rows times B, times the inverse of the parent
  // side in the world.
  S_MATRIX44 parentWorld, relative;
  // The frames are computed from the bone and parent given here, not from those the joint was
  // built with; in this test both are the same.
  a.joint->ComputeJointFrames(&bone, &parent, &parentWorld, &relative);
  for (int32_t r = 0; r < 3; ++r) {
    const S_VECTOR4 expected = JointTestAxis(local.parentFrame, parent.rotation, r);
    EXPECT_NEAR(parentWorld.m[r][0], expected.x, 1e-5f);
    EXPECT_NEAR(parentWorld.m[r][1], expected.y, 1e-5f);
    EXPECT_NEAR(parentWorld.m[r][2], expected.z, 1e-5f);
    const S_VECTOR4 child = JointTestAxis(local.childFrame, bone.rotation, r);
    for (int32_t c = 0; c < 3; ++c) {
      const S_VECTOR4 axis = JointTestAxis(local.parentFrame, parent.rotation, c);
      // Entry (r, c) is the dot product of child axis r with parent axis c, which is the child's
      // rows times the transposed parent matrix. When both sides coincide, the result is the
      // identity.
      EXPECT_NEAR(relative.m[r][c], Vec3Dot(&child, &axis), 1e-5f) << r << " " << c;
    }
  }
}

// ---------------------------------------------------------- motions ---

TEST(FbIkJointTest, StepToMotionFlagsOnlyAboveTheThresholds) {
  const float at = kFbIkSmallLength;
  const float above = std::nextafter(at, 1.0f);
  // The squares must match exactly, or cases a single float step apart would not fall on the two
  // sides of the threshold.
  ASSERT_EQ(at * at, kFbIkSmallSquared);
  struct Case {
    int32_t kind;
    std::vector<float> values;
    uint8_t rotation;
    uint8_t translation;
  };
  // The free joint takes its three translations first and its three rotations after them. Its
  // translation flag is set even when all three translations are zero, as the last row shows.
  const Case cases[] = {
      {FB_IK_JOINT_HINGE, {at}, 0, 0},
      {FB_IK_JOINT_HINGE, {-above}, 1, 0},
      {FB_IK_JOINT_BALL, {0, at, 0}, 0, 0},
      {FB_IK_JOINT_BALL, {0, 0, above}, 1, 0},
      {FB_IK_JOINT_UNIVERSAL, {at, 0}, 0, 0},
      {FB_IK_JOINT_UNIVERSAL, {0, -above}, 1, 0},
      {FB_IK_JOINT_FREE, {5, 0, 0, 0, 0, at}, 0, 1},
      {FB_IK_JOINT_FREE, {0, 0, 0, above, 0, 0}, 1, 1},
  };
  for (const Case& c : cases) {
    JointTestStorage s(JointTestDesc(c.kind), kJointTestIdentity, kJointTestIdentity);
    S_VECTOR4 translation, rotation;
    // Starts both flags at a value no call should return, so an unwritten flag is noticed.
    uint8_t translationFlag = 9, rotationFlag = 9;
    s.joint->StepToMotion(&kJointTestIdentity, c.values.data(), &translation, &rotation,
                          &translationFlag, &rotationFlag);
    EXPECT_EQ(rotationFlag, c.rotation) << c.kind << " " << c.values[0];
    EXPECT_EQ(translationFlag, c.translation) << c.kind;
  }
}

// StepToMotion turns the values into a rotation vector along the joint's axes as the local
// rotation has placed them. ValuesToMotion leaves them in the joint's own frame, where no rotation
// is applied.
TEST(FbIkJointTest, MotionsAreExpressedInTheirFrames) {
  const S_VECTOR4 pf = JointTestQuat(0, 1, 1, 0.8f);
  const S_VECTOR4 cf = JointTestQuat(1, 0, 2, -0.5f);
  const S_BONE_TRANSFORM local = JointTestFrame(JointTestQuat(2, 1, -1, 0.6f));
  // The rotation vector for a step of v about one child axis: that axis, carried by the child
  // frame and the local rotation, times v.
  auto along = [&](int32_t axis, float v) {
    const S_VECTOR4 a = JointTestAxis(cf, local.rotation, axis);
    return S_VECTOR4{a.x * v, a.y * v, a.z * v, 0};
  };
  auto sum = [](S_VECTOR4 a, S_VECTOR4 b, S_VECTOR4 c = {0, 0, 0, 0}) {
    return S_VECTOR4{a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z, 0};
  };
  // The universal joint's bend axis sits on the parent side, so the local rotation does not move
  // it.
  const S_VECTOR4 bend = JointTestAxis(pf, {0, 0, 0, 1}, 2);
  struct Case {
    int32_t kind;
    std::vector<float> v;
    S_VECTOR4 step;    // rotation vector of StepToMotion
    S_VECTOR4 own;     // rotation of ValuesToMotion
    S_VECTOR4 moved;   // translation of both
    uint8_t translationFlag;
  };
  // The universal joint's two values land in x and z of its own rotation, with y left at 0,
  // because it twists about X and bends about Z.
  const Case cases[] = {
      {FB_IK_JOINT_HINGE, {0.3f}, along(2, 0.3f), {0, 0, 0.3f, 0}, {0, 0, 0, 0}, 0},
      {FB_IK_JOINT_BALL, {0.1f, -0.2f, 0.3f}, sum(along(0, 0.1f), along(1, -0.2f), along(2, 0.3f)),
       {0.1f, -0.2f, 0.3f, 0}, {0, 0, 0, 0}, 0},
      {FB_IK_JOINT_UNIVERSAL, {0.4f, -0.6f}, sum(along(0, 0.4f), {bend.x * -0.6f, bend.y * -0.6f, bend.z * -0.6f, 0}),
       {0.4f, 0, -0.6f, 0}, {0, 0, 0, 0}, 0},
      {FB_IK_JOINT_FREE, {1, 2, 3, 0.1f, 0.2f, -0.3f}, sum(along(0, 0.1f), along(1, 0.2f), along(2, -0.3f)),
       {0.1f, 0.2f, -0.3f, 0}, {1, 2, 3, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    JointTestStorage s(JointTestDesc(c.kind, pf, cf), kJointTestIdentity, kJointTestIdentity);
    S_VECTOR4 translation, rotation;
    uint8_t translationFlag, rotationFlag;
    s.joint->StepToMotion(&local, c.v.data(), &translation, &rotation, &translationFlag, &rotationFlag);
    ExpectJointVecNear(rotation, c.step, 1e-5f, "step rotation");
    // Zero tolerance: translations pass through unchanged, with no frame applied to them.
    ExpectJointVecNear(translation, c.moved, 0.0f, "step translation");
    EXPECT_EQ(translationFlag, c.translationFlag);
    s.joint->ValuesToMotion(c.v.data(), &translation, &rotation, &translationFlag, &rotationFlag);
    ExpectJointVecNear(rotation, c.own, 0.0f, "own rotation");
    ExpectJointVecNear(translation, c.moved, 0.0f, "own translation");
    EXPECT_EQ(rotationFlag, 1);
    EXPECT_EQ(translationFlag, c.translationFlag);
  }
}

// ------------------------------------------------------ projections ---

TEST(FbIkJointTest, ProjectionsRestoreTheHingeAndUniversalConstraints) {
  const S_VECTOR4 pf = JointTestQuat(1, 2, 3, 0.5f);
  const S_VECTOR4 cf = JointTestQuat(-2, 1, 0, 0.9f);
  const S_BONE_TRANSFORM parent = JointTestFrame(JointTestQuat(0, 1, 1, -0.7f));
  const S_BONE_TRANSFORM bone = JointTestFrame(JointTestQuat(1, -1, 2, 1.3f));
  // Row `row` of R for a bone rotation, from the frames by plain matrices.
  auto relativeRow = [&](const S_VECTOR4& boneRotation, const S_VECTOR4& parentRotation, int32_t row) {
    S_VECTOR4 qp, qc, r;
    QuatMul(&qp, &parentRotation, &pf);
    QuatMul(&qc, &boneRotation, &cf);
    const S_VECTOR4 conj = {-qp.x, -qp.y, -qp.z, qp.w};
    QuatMul(&r, &conj, &qc);
    return JointTestAxis(r, {0, 0, 0, 1}, row);
  };
  struct Case {
    int32_t kind;
    int32_t row;
    // The constraint on that row of R: hinge z' = Z, universal x'.z = 0.
    bool (*holds)(const S_VECTOR4&);
  };
  // The hinge allows only turns about Z, so the child's Z must match the parent's. The universal
  // joint twists about X and bends about the parent's Z, which keeps the child's X in the parent's
  // XY plane.
  const Case cases[] = {
      {FB_IK_JOINT_HINGE, 2, [](const S_VECTOR4& z) { return std::fabs(z.z - 1.0f) < 1e-5f; }},
      {FB_IK_JOINT_UNIVERSAL, 0, [](const S_VECTOR4& x) { return std::fabs(x.z) < 1e-5f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    JointTestStorage s(JointTestDesc(c.kind, pf, cf), bone, parent);
    // The starting pose has to break the constraint, or the projection would have nothing to
    // prove.
    ASSERT_FALSE(c.holds(relativeRow(bone.rotation, parent.rotation, c.row)));
    S_VECTOR4 correction;
    ASSERT_TRUE(s.joint->ProjectToLimits(&bone, &parent, &correction));
    S_VECTOR4 moved;
    // A correction goes on the left of the bone's rotation, which makes it a turn in the space
    // that rotation is expressed in. Multiplying the other way round would not restore the
    // constraint.
    QuatMul(&moved, &correction, &bone.rotation);
    EXPECT_TRUE(c.holds(relativeRow(moved, parent.rotation, c.row)));

    // The local form: the bone's local rotation under an identity parent.
    ASSERT_TRUE(s.joint->CorrectLocalRotation(&bone, &correction));
    QuatMul(&moved, &correction, &bone.rotation);
    EXPECT_TRUE(c.holds(relativeRow(moved, {0, 0, 0, 1}, c.row)));
  }

  // No axis to turn about: the hinge's Z turned onto -Z, the universal's X
  // onto Z, or a rotation too small to measure.
  const S_BONE_TRANSFORM flipped = JointTestFrame({1, 0, 0, 0});
  // Minus a quarter turn about Y takes X onto +Z. Its projection onto the XY plane is then zero
  // and gives no direction to turn towards.
  const S_BONE_TRANSFORM upright = JointTestFrame(JointTestQuat(0, 1, 0, -kHalfPi));
  const S_BONE_TRANSFORM tiny = JointTestFrame(JointTestQuat(1, 0, 0, 1e-6f));
  struct Refusal {
    int32_t kind;
    const S_BONE_TRANSFORM* bone;
  };
  // Refusal also covers a pose that already meets the constraint, like the universal joint at
  // identity. The ball and free joints have no constraint of this kind to restore.
  const Refusal refusals[] = {{FB_IK_JOINT_HINGE, &flipped}, {FB_IK_JOINT_UNIVERSAL, &upright},
                              {FB_IK_JOINT_HINGE, &tiny},    {FB_IK_JOINT_UNIVERSAL, &kJointTestIdentity},
                              {FB_IK_JOINT_BALL, &tiny},     {FB_IK_JOINT_FREE, &flipped}};
  for (const Refusal& r : refusals) {
    JointTestStorage s(JointTestDesc(r.kind), kJointTestIdentity, kJointTestIdentity);
    // A refusal must leave the output untouched, which the 7s make visible. Callers therefore have
    // to check the result before they use the correction.
    S_VECTOR4 correction = {7, 7, 7, 7};
    EXPECT_FALSE(s.joint->ProjectToLimits(r.bone, &kJointTestIdentity, &correction)) << r.kind;
    EXPECT_FALSE(s.joint->CorrectLocalRotation(r.bone, &correction)) << r.kind;
    EXPECT_EQ(correction.x, 7.0f) << r.kind;
  }
}

// --------------------------------------------------- limit distance ---

TEST(FbIkJointTest, AngleLimitDistanceReachesTheNearestLimit) {
  struct Case {
    float x, lower, upper;
    bool outside;
    float distance;  // NaN: not checked
  };
  // From -3 up to 2.5 is 5.5, which is longer than half a circle. Going backwards through -pi is
  // only 0.783, and shorter than the 2 to the lower limit at -1.
  const float wrapped = 5.5f - kTwoPi;  // -0.7831853
  // The two rows at pi and -pi lie equally far from both limits, so which limit is chosen, and
  // with it the sign, is left open.
  const Case cases[] = {
      {0.0f, -1.0f, 1.0f, false, -1.0f},  // halfway: the lower limit
      {0.5f, -1.0f, 1.0f, false, 0.5f},
      {-0.5f, -1.0f, 1.0f, false, -0.5f},
      {kPi, 3.0f, -3.0f, false, NAN},     // the arc through pi is allowed
      {-kPi, 3.0f, -3.0f, false, NAN},
      {0.0f, 3.0f, -3.0f, true, -3.0f},
      {3.0f, -1.0f, 1.0f, true, -2.0f},
      {-3.0f, -1.0f, 1.0f, true, 2.0f},
      {-3.0f, -1.0f, 2.5f, true, wrapped},  // the upper limit, backwards through -pi
      {3.0f, -2.5f, 1.0f, true, -wrapped},  // the lower limit, forwards through pi
  };
  for (const Case& c : cases) {
    // Larger than pi, so the last check of the loop also fails if the distance is never written.
    float d = 99.0f;
    EXPECT_EQ(CFbIkJoint::AngleLimitDistance(c.x, c.lower, c.upper, &d), c.outside)
        << c.x << " in " << c.lower << ".." << c.upper;
    if (!std::isnan(c.distance)) {
      EXPECT_NEAR(d, c.distance, 1e-6f) << c.x;
    }
    EXPECT_LE(std::fabs(d), kPi + 1e-6f);
  }
}

// ------------------------------------------------- ball cone, twist ---

class FbIkBallLimitTest : public ::testing::Test {
 protected:
  // The four swing limits and the five twist ranges are given in the same order of directions,
  // with the twist ranges preceded by that of the centre. Nearly all the ranges differ, so a wrong
  // index changes a result.
  FbIkBallLimitTest() {
    FbIkJointDesc desc = JointTestDesc(FB_IK_JOINT_BALL);
    // Swing +Z, -Z, -Y, +Y; twist centre, +Z, -Z, -Y, +Y.
    const float swing[4] = {0.8f, 0.3f, 0.5f, 0.8f};
    const float lower[5] = {-0.2f, -0.6f, -0.4f, -0.3f, -1.0f};
    const float upper[5] = {0.25f, 0.7f, 0.5f, 0.35f, 0.9f};
    std::copy(swing, swing + 4, desc.limits);
    std::copy(lower, lower + 5, desc.twistLower);
    std::copy(upper, upper + 5, desc.twistUpper);
    desc.twistBlend = 1;
    desc_ = desc;
  }
  // R for a swing of sigma towards phi and the test's result.
  S_FB_IK_BALL_LIMITS Test(const FbIkJointDesc& desc, float sigma, float phi, float* lo, float* hi) {
    // Bone, parent and joint frames are all identity, so the swing's own matrix can be passed as
    // R. The test reads the limits of the joint and not its stored pose.
    JointTestStorage s(desc, kJointTestIdentity, kJointTestIdentity);
    const S_MATRIX44 r = FbIkRotationRows(JointTestSwing(sigma, phi));
    S_FB_IK_BALL_LIMITS out;
    // The two range outputs are optional; the cone test below passes null for both.
    static_cast<CFbIkBallJoint*>(s.joint)->BallLimitTest(&r, &out, lo, hi);
    return out;
  }
  FbIkJointDesc desc_;
};

TEST_F(FbIkBallLimitTest, TwistRangeBlendsFromTheCentreToTheConeEdge) {
  // Halfway between +Y and +Z the directional range is the mean of theirs.
  const float directionLo = 0.5f * -1.0f + 0.5f * -0.6f;
  const float directionHi = 0.5f * 0.9f + 0.5f * 0.7f;
  float lo, hi;
  // Without swing there is no direction to blend towards, so the centre range must come out
  // exactly.
  S_FB_IK_BALL_LIMITS out = Test(desc_, 0.0f, 0.0f, &lo, &hi);
  EXPECT_EQ(lo, -0.2f);  // zero swing: exactly the centre range
  EXPECT_EQ(hi, 0.25f);
  EXPECT_EQ(out.swingFlag, 0);
  EXPECT_EQ(out.swingExcess, -0.3f);  // against the -Z limit

  // In this quarter both semi-axes are 0.8, so a swing of 0.4 is half the radius. The range is
  // then halfway between centre and edge: -0.1 - 0.4 = -0.5 and 0.125 + 0.4 = 0.525.
  out = Test(desc_, 0.4f, kPi / 4, &lo, &hi);  // halfway out
  EXPECT_NEAR(lo, 0.5f * -0.2f + 0.5f * directionLo, 1e-4f);
  EXPECT_NEAR(hi, 0.5f * 0.25f + 0.5f * directionHi, 1e-4f);
  EXPECT_EQ(out.swingFlag, 0);

  out = Test(desc_, 0.8f, kPi / 4, &lo, &hi);  // at the edge
  EXPECT_NEAR(lo, directionLo, 1e-4f);
  EXPECT_NEAR(hi, directionHi, 1e-4f);
  // The blend stops at the edge of the cone. The extra swing is reported as an excess of 0.9 - 0.8
  // = 0.1 and does not widen the twist range further.
  out = Test(desc_, 0.9f, kPi / 4, &lo, &hi);  // beyond it
  EXPECT_NEAR(lo, directionLo, 1e-5f);
  EXPECT_NEAR(hi, directionHi, 1e-5f);
  EXPECT_EQ(out.swingFlag, 1);
  EXPECT_NEAR(out.swingExcess, 0.1f, 1e-5f);
  EXPECT_EQ(out.twistFlag, 0);  // a pure swing has no twist

  FbIkJointDesc plain = desc_;
  // With blending off the centre range holds for any swing, even one outside the cone.
  plain.twistBlend = 0;
  Test(plain, 0.9f, kPi / 4, &lo, &hi);
  EXPECT_EQ(lo, -0.2f);
  EXPECT_EQ(hi, 0.25f);
}

// Each quarter of the cone is part of an ellipse between two neighbouring semi-axes, so the
// allowed swing depends on its direction.
TEST_F(FbIkBallLimitTest, ConeRadiusFollowsTheEllipseAndAClosedConeIsFinite) {
  struct Case {
    float sigma, phi;
    uint8_t swingFlag;
  };
  // Semi-axes: +Y 0.8, +Z 0.8, -Y 0.5, -Z 0.3.
  const Case cases[] = {
      {0.45f, kPi / 2 + 0.4f, 0},   // inside towards +Z / -Y
      {0.55f, kPi, 1},              // beyond -Y
      {0.35f, -kPi / 2, 1},         // beyond -Z
      {0.25f, -kPi / 2, 0},
      {0.75f, 0.1f, 0},             // near +Y
  };
  for (const Case& c : cases) {
    S_FB_IK_BALL_LIMITS out = Test(desc_, c.sigma, c.phi, nullptr, nullptr);
    EXPECT_EQ(out.swingFlag, c.swingFlag) << c.sigma << " " << c.phi;
  }
  FbIkJointDesc closed = desc_;
  // Closes the quarter between +Y and +Z. Its radius is 0, so the whole swing of 0.3 is excess,
  // and blending by swing over radius must not let an infinity or NaN through.
  closed.limits[FB_IK_SWING_POS_Y] = 0.0f;
  closed.limits[FB_IK_SWING_POS_Z] = 0.0f;
  float lo, hi;
  S_FB_IK_BALL_LIMITS out = Test(closed, 0.3f, kPi / 4, &lo, &hi);
  EXPECT_EQ(out.swingFlag, 1);
  EXPECT_NEAR(out.swingExcess, 0.3f, 1e-5f);
  EXPECT_TRUE(std::isfinite(lo) && std::isfinite(hi) && std::isfinite(out.twistDistance));
  FbIkJointDesc negative = desc_;
  negative.limits[FB_IK_SWING_NEG_Z] = -0.1f;  // violated even without swing
  // The excess is swing minus limit, here 0 - (-0.1) = 0.1, so the flag is set at rest.
  EXPECT_EQ(Test(negative, 0.0f, 0.0f, nullptr, nullptr).swingFlag, 1);
}

// ------------------------------------------------ limit evaluation ---

TEST(FbIkJointTest, EvaluateLimitsScalesOnlyWithTheClampFlag) {
  // The gain divided by the step multiplies each violation by 600, which lifts the violations in
  // these cases far above the speed limit.
  const float gain = 1.0f, step = 1.0f / 600.0f;
  FbIkJointDesc hinge = JointTestDesc(FB_IK_JOINT_HINGE);
  hinge.limits[0] = -0.1f;
  hinge.limits[1] = 0.1f;
  FbIkJointDesc ball = JointTestDesc(FB_IK_JOINT_BALL);
  const float swing[4] = {0.2f, 0.2f, 0.2f, 0.2f};
  std::copy(swing, swing + 4, ball.limits);
  ball.twistLower[0] = -0.1f;
  ball.twistUpper[0] = 0.1f;
  FbIkJointDesc universal = JointTestDesc(FB_IK_JOINT_UNIVERSAL);
  const float ranges[4] = {-0.1f, 0.1f, -0.1f, 0.1f};
  std::copy(ranges, ranges + 4, universal.limits);

  S_VECTOR4 twistedSwing;
  const S_VECTOR4 twist = JointTestQuat(1, 0, 0, 0.5f);
  const S_VECTOR4 swung = JointTestSwing(0.6f, 0.3f);
  // The right-hand rotation is applied first: twist about X, then swing. This keeps the 0.6 of
  // swing and the 0.5 of twist separate, and both exceed their limits.
  QuatMul(&twistedSwing, &swung, &twist);
  S_VECTOR4 bentTwisted;
  const S_VECTOR4 bend = JointTestQuat(0, 0, 1, 0.5f);
  QuatMul(&bentTwisted, &bend, &twist);
  struct Case {
    const FbIkJointDesc* desc;
    S_VECTOR4 rotation;
    int32_t count;  // what GetLimitState returns
    int32_t values;
  };
  // The returned count covers flagged entries only, while the arrays have one slot per degree of
  // freedom. The twist-only ball reports 1, yet all three slots have to be scanned to find the
  // flagged one.
  const Case cases[] = {
      {&hinge, JointTestQuat(0, 0, 1, 1.0f), 1, 1},
      {&ball, twistedSwing, 3, 3},
      {&ball, twist, 1, 3},
      {&universal, bentTwisted, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc->kind);
    const S_BONE_TRANSFORM bone = JointTestFrame(c.rotation);
    JointTestStorage s(*c.desc, kJointTestIdentity, kJointTestIdentity);
    float values[6];
    uint8_t flags[6];
    // True means that at least one limit is violated.
    ASSERT_TRUE(s.joint->EvaluateLimits(&bone, &kJointTestIdentity, gain, step, 0));
    EXPECT_EQ(s.joint->GetLimitState(values, flags), c.count);
    float free = 0.0f;
    // Unflagged entries hold a margin and not a speed, so they are left out of the length.
    for (int32_t i = 0; i < c.values; ++i) free += flags[i] != 0 ? values[i] * values[i] : 0.0f;
    // Each violated angle is at least 0.4 over its limit, and 0.4 * 600 = 240, well above 100.
    EXPECT_GT(std::sqrt(free), 100.0f);
    ASSERT_TRUE(s.joint->EvaluateLimits(&bone, &kJointTestIdentity, gain, step, 1));
    EXPECT_EQ(s.joint->GetLimitState(values, flags), c.count);
    float clamped = 0.0f;
    for (int32_t i = 0; i < c.values; ++i) clamped += flags[i] != 0 ? values[i] * values[i] : 0.0f;
    // The clamp acts on the length of the flagged values together, not on each alone. Clamping
    // them one by one would give a longer vector when several limits are violated.
    EXPECT_NEAR(std::sqrt(clamped), kFbIkMaxLimitSpeed, 1e-3f);
  }

  // The hinge's exact value, and inside its range the margin unflagged.
  JointTestStorage s(hinge, kJointTestIdentity, kJointTestIdentity);
  const S_BONE_TRANSFORM out = JointTestFrame(JointTestQuat(0, 0, 1, 1.0f));
  float value;
  uint8_t flag;
  // The speed points back towards the limit: (0.1 - 1.0) * 2 / 0.5 = -3.6.
  s.joint->EvaluateLimits(&out, &kJointTestIdentity, 2.0f, 0.5f, 0);
  s.joint->GetLimitState(&value, &flag);
  EXPECT_NEAR(value, (0.1f - 1.0f) * 2.0f / 0.5f, 1e-5f);
  const S_BONE_TRANSFORM in = JointTestFrame(JointTestQuat(0, 0, 1, 0.05f));
  EXPECT_FALSE(s.joint->EvaluateLimits(&in, &kJointTestIdentity, 2.0f, 0.5f, 1));
  EXPECT_EQ(s.joint->GetLimitState(&value, &flag), 0);
  EXPECT_EQ(flag, 0);
  // Inside the range the value is the plain distance to the nearer limit, 0.1 - 0.05 = 0.05,
  // without the factor of gain over step, which would make it 0.2.
  EXPECT_NEAR(value, 0.05f, 1e-5f);

  JointTestStorage f(JointTestDesc(FB_IK_JOINT_FREE), kJointTestIdentity, kJointTestIdentity);
  // The free joint has no limits, so a rotation that violates the hinge's range raises nothing
  // here, and all six values and flags are written as zero.
  EXPECT_FALSE(f.joint->EvaluateLimits(&out, &kJointTestIdentity, 1.0f, step, 1));
  float six[6];
  uint8_t sixFlags[6];
  EXPECT_EQ(f.joint->GetLimitState(six, sixFlags), 0);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(six[i] + sixFlags[i], 0.0f);
}

TEST(FbIkJointTest, ClampMagnitudeKeepsShortVectorsAndScalesLongOnes) {
  // A single value is cut to the limit and keeps its sign.
  float one[1] = {-100.0f};
  CFbIkJoint::ClampMagnitude1(one);
  EXPECT_FLOAT_EQ(one[0], -kFbIkMaxLimitSpeed);
  // The length is 50, below the limit, so the vector must come back unchanged.
  float two[2] = {30.0f, 40.0f};
  CFbIkJoint::ClampMagnitude2(two);
  EXPECT_EQ(two[0], 30.0f);
  // The length is about 141, so the vector is scaled as a whole. The two components stay equal and
  // opposite, which shows that the direction is kept.
  float three[3] = {100.0f, 0.0f, -100.0f};
  CFbIkJoint::ClampMagnitude3(three);
  EXPECT_NEAR(std::hypot(three[0], three[2]), kFbIkMaxLimitSpeed, 1e-4f);
  EXPECT_FLOAT_EQ(three[0], -three[2]);
}

// ------------------------------------------------------------ twist ---

TEST(FbIkJointTest, TwistIsZeroAtTheReferenceAndMeasuresTheWayBack) {
  // Exactly representable rotations, so the reference is met exactly.
  const S_BONE_TRANSFORM parent = JointTestFrame({0.5f, 0.5f, 0.5f, 0.5f});
  const S_BONE_TRANSFORM bone = JointTestFrame({0.5f, -0.5f, 0.5f, 0.5f});
  JointTestStorage s(JointTestDesc(FB_IK_JOINT_BALL), bone, parent);
  // Takes the parent first and the bone second, while GetTwist takes them the other way round.
  // Both are the same type, so the compiler would not notice a swap.
  s.joint->SetTwistReference(&parent, &bone);
  EXPECT_EQ(s.joint->twistFlag, 1);
  S_VECTOR4 axis;
  // A start value of -1 shows whether the angle was written at all.
  float angle = -1.0f;
  s.joint->GetTwist(&bone, &parent, &axis, &angle);
  EXPECT_EQ(angle, 0.0f);
  // At zero angle no axis can be measured, so a fixed one, +X, is returned and callers still get a
  // unit vector.
  EXPECT_EQ(axis.x, 1.0f);
  EXPECT_EQ(axis.y, 0.0f);
  EXPECT_EQ(axis.z, 0.0f);

  // Turned by 0.3 about world Z (the quaternion's sign flipped, which must
  // not matter): the way back is -0.3 about Z.
  S_VECTOR4 turned;
  const S_VECTOR4 turn = JointTestQuat(0, 0, 1, 0.3f);
  // Multiplying on the left turns the bone about the world's Z and not about its own.
  QuatMul(&turned, &turn, &bone.rotation);
  // A quaternion and its negative are the same rotation. If the sign were not handled, the angle
  // would come out as the long way round, 2 pi - 0.3.
  const S_BONE_TRANSFORM moved = JointTestFrame({-turned.x, -turned.y, -turned.z, -turned.w});
  s.joint->GetTwist(&moved, &parent, &axis, &angle);
  // The angle is positive and the direction lies in the axis, so the way back of -0.3 about Z is
  // returned as 0.3 about -Z.
  EXPECT_NEAR(angle, 0.3f, 1e-5f);
  ExpectJointVecNear(axis, {0, 0, -1, 0}, 1e-5f, "axis back");
}

}  // namespace
}  // namespace hxgl::test
