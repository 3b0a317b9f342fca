// Hinge joints.

#include "engine/physics/ik/fb_ik_hinge_joint.h"

#include <algorithm>
#include <cmath>

namespace hxgl {
namespace {

// The rotation that turns R's Z row back onto Z, about an axis given in
// `frame`; false when R's Z already lies on Z or exactly opposite it (no
// axis).
bool HingeCorrection(const S_VECTOR4& relative, const S_VECTOR4& frame, S_VECTOR4* correction) {
  const S_MATRIX44 r = FbIkRotationRows(relative);
  const float* z = r.m[2];
  // Row 2 is the child's Z axis in the parent frame, so its third component is the cosine of the
  // tilt. Rounding can push it just past 1, where acos would return NaN, hence the clamp.
  const float angle = std::acos(std::clamp(z[2], -1.0f, 1.0f));
  if (angle < kFbIkSmallLength) return false;
  // z' x Z.
  S_VECTOR4 axis = {z[1], -z[0], 0.0f, 0.0f};
  // The length is the sine of the tilt, which also vanishes at half a turn, where the angle test
  // above does not catch it. For a Z row of (1, 0, 0) the angle is pi/2 and the axis (0, -1, 0),
  // which turns X onto Z.
  const float length = Vec3Length(&axis);
  if (length < kFbIkSmallLength) return false;
  axis = {axis.x / length, axis.y / length, 0.0f, 0.0f};
  *correction = FbIkCorrection(axis, angle, frame);
  return true;
}

}  // namespace

CFbIkHingeJoint::CFbIkHingeJoint(const FbIkJointDesc* desc, const S_BONE_TRANSFORM* bone,
                                 const S_BONE_TRANSFORM* parent)
    : CFbIkJoint(FB_IK_JOINT_HINGE, desc, bone, parent), lower(desc->limits[0]), upper(desc->limits[1]) {}

int32_t CFbIkHingeJoint::GetWorldAxes(const S_BONE_TRANSFORM* frame, S_VECTOR4* axes,
                                      uint8_t* flags) const {
  axes[0] = ChildAxis(2, frame->rotation);
  flags[0] = 1;
  return 1;
}

void CFbIkHingeJoint::GetDofAxis(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent,
                                 int32_t k, uint8_t* rotational, S_VECTOR4* axis) const {
  GetDofAxisVector(bone, parent, k, axis);
  *rotational = 1;
}

// The joint has a single DOF, so the index is ignored.
void CFbIkHingeJoint::GetDofAxisVector(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM*,
                                       int32_t, S_VECTOR4* axis) const {
  *axis = ChildAxis(2, bone->rotation);
}

// The rotation vector is written even when the step is too small to count; the flag is what tells
// the caller to skip it.
void CFbIkHingeJoint::StepToMotion(const S_BONE_TRANSFORM* local, const float* values,
                                   S_VECTOR4* translation, S_VECTOR4* rotation,
                                   uint8_t* translationFlag, uint8_t* rotationFlag) const {
  *rotation = FbIkRotate(StepFrame(local), {0.0f, 0.0f, values[0], 0.0f});
  *rotationFlag = std::fabs(values[0]) > kFbIkSmallLength ? 1 : 0;
  *translation = {0.0f, 0.0f, 0.0f, 0.0f};
  *translationFlag = 0;
}

void CFbIkHingeJoint::ValuesToMotion(const float* values, S_VECTOR4* translation,
                                     S_VECTOR4* rotation, uint8_t* translationFlag,
                                     uint8_t* rotationFlag) const {
  *rotation = {0.0f, 0.0f, values[0], 0.0f};
  *rotationFlag = 1;
  *translation = {0.0f, 0.0f, 0.0f, 0.0f};
  *translationFlag = 0;
}

bool CFbIkHingeJoint::ProjectToLimits(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent,
                                      S_VECTOR4* correction) const {
  // Only the tilt of the hinge axis is removed; the angle about it is left to EvaluateLimits. The
  // correction is applied in world space, so its axis is taken through the parent-side world
  // frame.
  return HingeCorrection(RelativeRotation(bone, parent),
                         FbIkQuatMul(parent->rotation, parentFrame), correction);
}

bool CFbIkHingeJoint::CorrectLocalRotation(const S_BONE_TRANSFORM* local,
                                           S_VECTOR4* correction) const {
  // A local transform is already relative to the parent bone, so the parent-side frame alone takes
  // the axis to the right space.
  return HingeCorrection(LocalRelativeRotation(local), parentFrame, correction);
}

bool CFbIkHingeJoint::EvaluateLimits(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent,
                                     float gain, float timeStep, uint8_t clamp) {
  const S_MATRIX44 r = FbIkRotationRows(RelativeRotation(bone, parent));
  // Row 0 is the child's X axis in the parent frame, and its direction in the XY plane is the
  // hinge angle: (0, 1, 0) gives pi/2. With a tilted hinge axis this is the angle of the projected
  // X axis.
  const float theta = std::atan2(r.m[0][1], r.m[0][0]);
  float d = 0.0f;
  if (!AngleLimitDistance(theta, lower, upper, &d)) {
    // Within the range the stored value is the signed margin in radians, not a speed, so readers
    // must check the flag first.
    limitValue = d;
    limitFlag = 0;
    return false;
  }
  // The time step must not be zero here. With a range of -1 to 1.5, an angle of 2 gives d = -0.5;
  // a gain of 0.2 and a step of 0.02 s make that -5 radians per second.
  limitValue = d * gain / timeStep;
  if (clamp != 0) ClampMagnitude1(&limitValue);
  limitFlag = 1;
  return true;
}

int32_t CFbIkHingeJoint::GetLimitState(float* values, uint8_t* flags) const {
  return CopyLimitState(&limitValue, &limitFlag, 1, values, flags, limitFlag);
}

}  // namespace hxgl
