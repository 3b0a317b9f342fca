// Universal joints.

#include "engine/physics/ik/fb_ik_universal_joint.h"

#include <algorithm>
#include <cmath>

namespace hxgl {
namespace {

// The rotation that turns R's X row back into the parent-side XY plane,
// about an axis given in `frame`; false when it lies there already or
// along Z, where no direction in the plane is nearest.
bool UniversalCorrection(const S_VECTOR4& relative, const S_VECTOR4& frame, S_VECTOR4* correction) {
  // Row 0 of the matrix is the child-side X axis seen from the parent side. The correction is
  // found by dropping its z part, normalising the rest and turning the axis onto that. For x =
  // (0.6, 0, 0.8), p becomes (1, 0, 0), the angle is acos(0.6) = 0.927 and the axis is (0, 1, 0).
  const S_MATRIX44 r = FbIkRotationRows(relative);
  const S_VECTOR4 x = {r.m[0][0], r.m[0][1], r.m[0][2], 0.0f};
  S_VECTOR4 p = {x.x, x.y, 0.0f, 0.0f};  // x' - Z (Z . x')
  const float planar = Vec3Length(&p);
  if (planar < kFbIkSmallLength) return false;
  p = {p.x / planar, p.y / planar, 0.0f, 0.0f};
  // Rounding can push the dot product of two unit vectors just past 1, where acos would give NaN,
  // hence the clamp.
  const float angle = std::acos(std::clamp(Vec3Dot(&p, &x), -1.0f, 1.0f));
  if (angle < kFbIkSmallLength) return false;
  S_VECTOR4 axis;
  Vec3Cross(&axis, &x, &p);
  const float length = Vec3Length(&axis);
  if (length < kFbIkSmallLength) return false;
  axis = {axis.x / length, axis.y / length, axis.z / length, 0.0f};
  *correction = FbIkCorrection(axis, angle, frame);
  return true;
}

}  // namespace

// The descriptor holds the bend limits first, then the twist limits, each as lower, upper; both
// pairs are swapped here. Limits of {-0.5, 1.0, -0.2, 0.3} give bendRange {1.0, -0.5} and
// twistRange {0.3, -0.2}.
CFbIkUniversalJoint::CFbIkUniversalJoint(const FbIkJointDesc* desc, const S_BONE_TRANSFORM* bone,
                                         const S_BONE_TRANSFORM* parent)
    : CFbIkJoint(FB_IK_JOINT_UNIVERSAL, desc, bone, parent),
      bendRange{desc->limits[1], desc->limits[0]},
      twistRange{desc->limits[3], desc->limits[2]} {}

int32_t CFbIkUniversalJoint::GetWorldAxes(const S_BONE_TRANSFORM* frame, S_VECTOR4* axes,
                                          uint8_t* flags) const {
  axes[0] = ChildAxis(0, frame->rotation);
  // The bend axis depends on parentFrame alone and does not follow `frame`; GetDofAxisVector is
  // the method that also applies the parent bone's rotation.
  axes[1] = FbIkRotate(parentFrame, {0.0f, 0.0f, 1.0f, 0.0f});
  flags[0] = flags[1] = 1;
  return 2;
}

void CFbIkUniversalJoint::GetDofAxis(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent,
                                     int32_t k, uint8_t* rotational, S_VECTOR4* axis) const {
  GetDofAxisVector(bone, parent, k, axis);
  *rotational = 1;
}

void CFbIkUniversalJoint::GetDofAxisVector(const S_BONE_TRANSFORM* bone,
                                           const S_BONE_TRANSFORM* parent, int32_t k,
                                           S_VECTOR4* axis) const {
  // Index 0 is the twist and any other index the bend, the same order as in the value and limit
  // arrays.
  if (k == 0) {
    *axis = ChildAxis(0, bone->rotation);
  } else {
    *axis = FbIkRotate(FbIkQuatMul(parent->rotation, parentFrame), {0.0f, 0.0f, 1.0f, 0.0f});
  }
}

void CFbIkUniversalJoint::StepToMotion(const S_BONE_TRANSFORM* local, const float* values,
                                       S_VECTOR4* translation, S_VECTOR4* rotation,
                                       uint8_t* translationFlag, uint8_t* rotationFlag) const {
  // The two angles turn about axes of different frames, so each is rotated into a common space
  // before they are summed as one rotation vector. The sum stands for the combined turn only while
  // the steps are small.
  const S_VECTOR4 twist = FbIkRotate(StepFrame(local), {values[0], 0.0f, 0.0f, 0.0f});
  const S_VECTOR4 bend = FbIkRotate(parentFrame, {0.0f, 0.0f, values[1], 0.0f});
  *rotation = {twist.x + bend.x, twist.y + bend.y, twist.z + bend.z, 0.0f};
  *rotationFlag = values[0] * values[0] + values[1] * values[1] > kFbIkSmallSquared ? 1 : 0;
  *translation = {0.0f, 0.0f, 0.0f, 0.0f};
  *translationFlag = 0;
}

void CFbIkUniversalJoint::ValuesToMotion(const float* values, S_VECTOR4* translation,
                                         S_VECTOR4* rotation, uint8_t* translationFlag,
                                         uint8_t* rotationFlag) const {
  *rotation = {values[0], 0.0f, values[1], 0.0f};
  *rotationFlag = 1;
  *translation = {0.0f, 0.0f, 0.0f, 0.0f};
  *translationFlag = 0;
}

bool CFbIkUniversalJoint::ProjectToLimits(const S_BONE_TRANSFORM* bone,
                                          const S_BONE_TRANSFORM* parent,
                                          S_VECTOR4* correction) const {
  // Only the X axis is brought back into the plane; bendRange and twistRange are not consulted.
  // The frame includes the parent's rotation, whereas CorrectLocalRotation passes parentFrame
  // alone and so gets its axis relative to the parent.
  return UniversalCorrection(RelativeRotation(bone, parent),
                             FbIkQuatMul(parent->rotation, parentFrame), correction);
}

bool CFbIkUniversalJoint::CorrectLocalRotation(const S_BONE_TRANSFORM* local,
                                               S_VECTOR4* correction) const {
  return UniversalCorrection(LocalRelativeRotation(local), parentFrame, correction);
}

bool CFbIkUniversalJoint::UniversalLimitTest(const S_MATRIX44* relative,
                                             S_FB_IK_UNIVERSAL_LIMITS* out) const {
  const float* r0 = relative->m[0];
  // acos yields only 0 to pi, so the y component supplies the sign. An X row of (0.5, 0.866, 0) is
  // a bend of +1.047. This reads as a pure bend only while the row lies in the XY plane, which is
  // what UniversalCorrection restores.
  float alpha = std::acos(std::clamp(r0[0], -1.0f, 1.0f));
  if (r0[1] < 0.0f) alpha = -alpha;
  out->bendFlag = AngleLimitDistance(alpha, bendRange[1], bendRange[0], &out->bendDistance) ? 1 : 0;
  // The bend undone about Z leaves the twist about X.
  const S_VECTOR4 r1 = {relative->m[1][0], relative->m[1][1], relative->m[1][2], 0.0f};
  // A quaternion about Z by -alpha, hence the half angles. With the 1.047 bend and no twist, row 1
  // is (-0.866, 0.5, 0) and turns back to (0, 1, 0), so beta is 0; a twist t leaves (0, cos t, sin
  // t).
  const S_VECTOR4 unbend = {0.0f, 0.0f, std::sin(-alpha * 0.5f), std::cos(-alpha * 0.5f)};
  const S_VECTOR4 y = FbIkRotate(unbend, r1);
  float beta = std::acos(std::clamp(y.y, -1.0f, 1.0f));
  if (y.z < 0.0f) beta = -beta;
  out->twistFlag =
      AngleLimitDistance(beta, twistRange[1], twistRange[0], &out->twistDistance) ? 1 : 0;
  return out->bendFlag != 0 || out->twistFlag != 0;
}

bool CFbIkUniversalJoint::EvaluateLimits(const S_BONE_TRANSFORM* bone,
                                         const S_BONE_TRANSFORM* parent, float gain,
                                         float timeStep, uint8_t clamp) {
  const S_MATRIX44 r = FbIkRotationRows(RelativeRotation(bone, parent));
  S_FB_IK_UNIVERSAL_LIMITS test;
  UniversalLimitTest(&r, &test);
  // A violated distance becomes a correcting speed: 0.1 with gain 0.2 and a step of 0.02 gives
  // 1.0. A limit that holds keeps its plain distance, so limitFlags must be read to know which of
  // the two a value is.
  limitValues[0] = test.twistFlag != 0 ? test.twistDistance * gain / timeStep : test.twistDistance;
  limitValues[1] = test.bendFlag != 0 ? test.bendDistance * gain / timeStep : test.bendDistance;
  limitFlags[0] = test.twistFlag;
  limitFlags[1] = test.bendFlag;
  violatedCount = (test.twistFlag != 0 ? 1 : 0) + (test.bendFlag != 0 ? 1 : 0);
  if (clamp != 0) {
    // Two violated values are clamped as a pair. With one violated, the other entry is still a
    // distance, not a speed, and is left alone.
    if (violatedCount == 2) {
      ClampMagnitude2(limitValues);
    } else if (test.twistFlag != 0) {
      ClampMagnitude1(&limitValues[0]);
    } else if (test.bendFlag != 0) {
      ClampMagnitude1(&limitValues[1]);
    }
  }
  return violatedCount != 0;
}

int32_t CFbIkUniversalJoint::GetLimitState(float* values, uint8_t* flags) const {
  // Reports what the last EvaluateLimits stored; before the first call these are the zeros of the
  // member initialisers.
  return CopyLimitState(limitValues, limitFlags, 2, values, flags, violatedCount);
}

}  // namespace hxgl
