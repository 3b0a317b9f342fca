// The joint base: construction, frames, twist and the limit helpers.

#include "engine/physics/ik/fb_ik_joint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"

namespace hxgl {
namespace {

const S_VECTOR4 kUnitScale = {1.0f, 1.0f, 1.0f, 1.0f};

// |x| folded onto the circle: the shorter way round, in [0, pi].
float FoldedDistance(float x) {
  // One fold is enough for differences of up to a full turn, which two angles within +-pi cannot
  // exceed: 3.0 - (-3.0) = 6.0 folds to 0.28.
  const float d = std::fabs(x);
  return d > kPi ? kTwoPi - d : d;
}

void ClampMagnitude(float* values, int32_t n) {
  float sum = 0.0f;
  for (int32_t i = 0; i < n; ++i) sum += values[i] * values[i];
  const float length = std::sqrt(sum);
  // Values that are short enough, including all zeros, are left alone, so the division below never
  // sees a zero length. One common scale keeps the direction: (80, 60) has length 100 and becomes
  // about (50.3, 37.7).
  if (!(length > kFbIkMaxLimitSpeed)) return;
  const float scale = kFbIkMaxLimitSpeed / length;
  for (int32_t i = 0; i < n; ++i) values[i] *= scale;
}

}  // namespace

S_MATRIX44 FbIkRotationRows(const S_VECTOR4& q) {
  S_MATRIX44 m;
  QuatToMatrix(&m, &q);
  return m;
}

// The axis must have unit length, otherwise the result is not a unit quaternion.
S_VECTOR4 FbIkCorrection(const S_VECTOR4& axis, float angle, const S_VECTOR4& frame) {
  const S_VECTOR4 world = FbIkRotate(frame, axis);
  const float s = std::sin(angle * 0.5f);
  return {world.x * s, world.y * s, world.z * s, std::cos(angle * 0.5f)};
}

CFbIkJoint::CFbIkJoint(int32_t jointKind, const FbIkJointDesc* desc, const S_BONE_TRANSFORM* bone,
                       const S_BONE_TRANSFORM* parent)
    : kind(jointKind),
      linkIndex(desc->linkIndex),
      anchor{desc->anchor.x, desc->anchor.y, desc->anchor.z, 0.0f},
      childFrame(desc->childFrame),
      parentFrame(desc->parentFrame),
      dofWeight(desc->dofWeight) {
  if (desc->framesInModelSpace != 0) {
    S_BONE_TRANSFORM parentSide = {anchor, parentFrame, kUnitScale};
    TransformLocalFromWorld(&parentSide, parent);
    // Only the rotation is kept from the parent side; the anchor is stored relative to the bone
    // alone.
    parentFrame = parentSide.rotation;
    S_BONE_TRANSFORM childSide = {anchor, childFrame, kUnitScale};
    TransformLocalFromWorld(&childSide, bone);
    anchor = {childSide.translation.x, childSide.translation.y, childSide.translation.z, 0.0f};
    childFrame = childSide.rotation;
  }
  // Has to come after the conversion above, because it caches the final child frame. ChildAxis
  // reads this matrix while the step and relative rotations read the quaternion, so the two must
  // stay in agreement.
  childFrameMatrix = FbIkRotationRows(childFrame);
}

S_VECTOR4 CFbIkJoint::ChildAxis(int32_t i, const S_VECTOR4& rotation) const {
  const float* row = childFrameMatrix.m[i];
  return FbIkRotate(rotation, {row[0], row[1], row[2], 0.0f});
}

S_VECTOR4 CFbIkJoint::StepFrame(const S_BONE_TRANSFORM* local) const {
  return FbIkQuatMul(local->rotation, childFrame);
}

S_VECTOR4 CFbIkJoint::LocalRelativeRotation(const S_BONE_TRANSFORM* local) const {
  return FbIkQuatMul(FbIkConjugate(parentFrame), StepFrame(local));
}

uint8_t CFbIkJoint::StepRotation3(const S_BONE_TRANSFORM* local, const float* values,
                                  S_VECTOR4* rotation) const {
  *rotation = FbIkRotate(StepFrame(local), {values[0], values[1], values[2], 0.0f});
  // Turning a vector does not change its length, so the raw values can be tested instead of the
  // rotated result.
  const float squared = values[0] * values[0] + values[1] * values[1] + values[2] * values[2];
  return squared > kFbIkSmallSquared ? 1 : 0;
}

int32_t CFbIkJoint::CopyLimitState(const float* ownValues, const uint8_t* ownFlags, int32_t n,
                                   float* values, uint8_t* flags, int32_t result) {
  for (int32_t i = 0; i < n; ++i) {
    values[i] = ownValues[i];
    flags[i] = ownFlags[i];
  }
  return result;
}

S_VECTOR4 CFbIkJoint::RelativeRotation(const S_BONE_TRANSFORM* bone,
                                       const S_BONE_TRANSFORM* parent) const {
  const S_VECTOR4 qp = FbIkQuatMul(parent->rotation, parentFrame);
  const S_VECTOR4 qc = FbIkQuatMul(bone->rotation, childFrame);
  return FbIkQuatMul(FbIkConjugate(qp), qc);
}

void CFbIkJoint::ComputeJointFrames(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent,
                                    S_MATRIX44* parentWorld, S_MATRIX44* relative) const {
  *parentWorld = FbIkRotationRows(FbIkQuatMul(parent->rotation, parentFrame));
  *relative = FbIkRotationRows(RelativeRotation(bone, parent));
}

void CFbIkJoint::SetTwistReference(const S_BONE_TRANSFORM* first, const S_BONE_TRANSFORM* second) {
  // Unit quaternions are assumed, so that the conjugate is the inverse. GetTwist multiplies the
  // parent's rotation by this to recover the reference orientation in the world.
  twistReference = FbIkQuatMul(FbIkConjugate(first->rotation), second->rotation);
  twistFlag = 1;
}

void CFbIkJoint::GetTwist(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent,
                          S_VECTOR4* axis, float* angle) const {
  const S_VECTOR4& b = bone->rotation;
  S_VECTOR4 t = FbIkQuatMul(parent->rotation, twistReference);
  const S_VECTOR4 sum = {b.x + t.x, b.y + t.y, b.z + t.z, b.w + t.w};
  const S_VECTOR4 difference = {b.x - t.x, b.y - t.y, b.z - t.z, b.w - t.w};
  // q and -q are the same rotation. If the sum is shorter than the difference, the target lies in
  // the opposite half of quaternion space, and without the sign change the twist would go the long
  // way round.
  if (Vec4Dot(&sum, &sum) < Vec4Dot(&difference, &difference)) t = {-t.x, -t.y, -t.z, -t.w};
  // d * b gives t, so d is the world rotation still missing. Its vector part has the length of the
  // sine of half the angle.
  const S_VECTOR4 d = FbIkQuatMul(t, FbIkConjugate(b));
  const float s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (s < 1e-14f) {
    *axis = {1.0f, 0.0f, 0.0f, 0.0f};
    *angle = 0.0f;
    return;
  }
  *axis = {d.x / s, d.y / s, d.z / s, 0.0f};
  // Rounding can lift s above 1, where asin would return NaN. asin alone cannot tell a half angle
  // from its supplement, so the sign of w decides between them.
  const float half = std::asin(std::min(s, 1.0f));
  *angle = d.w < 0.0f ? 2.0f * (kPi - half) : 2.0f * half;
}

bool CFbIkJoint::AngleLimitDistance(float x, float lower, float upper, float* distance) {
  // A range that wraps through +-pi is tested on the unrolled circle.
  float u = upper;
  float y = x;
  // For the range 3.0 to -2.0, u becomes 4.28. An angle of -2.5 moves to 3.78, which lies inside
  // with a margin of 0.5 to the upper limit.
  if (lower > upper) {
    u = upper + kTwoPi;
    if (x < lower) y = x + kTwoPi;
  }
  // The sign gives the direction: positive towards the upper limit, negative towards the lower
  // one.
  if (y >= lower && y <= u) {
    *distance = (u - y < y - lower) ? u - y : lower - y;
    return false;
  }
  // The nearer limit is chosen on the circle, since a plain difference misjudges angles on either
  // side of +-pi. A tie goes to the upper limit here, unlike inside the range.
  const float toLower = FoldedDistance(x - lower);
  const float toUpper = FoldedDistance(x - upper);
  if (toUpper <= toLower) {
    float d = upper - x;
    // The upper limit is approached by turning in the negative direction. With limits -1.0 and
    // 2.9, an angle of -3.1 gives 6.0, which becomes -0.28, the short way through -pi.
    if (d > 0.0f) d -= kTwoPi;
    *distance = d;
  } else {
    float d = lower - x;
    // The mirror case: with limits -3.0 and 0, an angle of 3.0 gives -6.0, which becomes +0.28.
    if (d < 0.0f) d += kTwoPi;
    *distance = d;
  }
  return true;
}

void CFbIkJoint::ClampMagnitude1(float* values) { ClampMagnitude(values, 1); }
void CFbIkJoint::ClampMagnitude2(float* values) { ClampMagnitude(values, 2); }
void CFbIkJoint::ClampMagnitude3(float* values) { ClampMagnitude(values, 3); }

}  // namespace hxgl
