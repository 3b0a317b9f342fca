// Ball joints: axes, motion and the swing-cone and twist limits.

#include "engine/physics/ik/fb_ik_ball_joint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/math_constants.h"

namespace hxgl {

CFbIkBallJoint::CFbIkBallJoint(const FbIkJointDesc* desc, const S_BONE_TRANSFORM* bone,
                               const S_BONE_TRANSFORM* parent)
    : CFbIkJoint(FB_IK_JOINT_BALL, desc, bone, parent), twistBlend(desc->twistBlend) {
  // The sizes come from the member arrays, so the descriptor must supply at least four swing
  // floats and five floats for each twist bound.
  std::memcpy(swingLimits, desc->limits, sizeof swingLimits);
  std::memcpy(twistLower, desc->twistLower, sizeof twistLower);
  std::memcpy(twistUpper, desc->twistUpper, sizeof twistUpper);
}

int32_t CFbIkBallJoint::GetWorldAxes(const S_BONE_TRANSFORM* frame, S_VECTOR4* axes,
                                     uint8_t* flags) const {
  for (int32_t i = 0; i < 3; ++i) {
    axes[i] = ChildAxis(i, frame->rotation);
    flags[i] = 1;
  }
  return 3;
}

void CFbIkBallJoint::GetDofAxis(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent,
                                int32_t k, uint8_t* rotational, S_VECTOR4* axis) const {
  GetDofAxisVector(bone, parent, k, axis);
  *rotational = 1;
}

// An index outside 0..2 is clamped to the nearest axis rather than refused, so k = 5 yields the
// child's Z axis. The parent frame plays no part.
void CFbIkBallJoint::GetDofAxisVector(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM*,
                                      int32_t k, S_VECTOR4* axis) const {
  *axis = ChildAxis(std::clamp(k, 0, 2), bone->rotation);
}

// The values go through StepRotation3 with the current local transform, and its result decides the
// rotation flag. ValuesToMotion differs: it copies the three values straight into the rotation
// vector and always sets the flag. Both report no translation.
void CFbIkBallJoint::StepToMotion(const S_BONE_TRANSFORM* local, const float* values,
                                  S_VECTOR4* translation, S_VECTOR4* rotation,
                                  uint8_t* translationFlag, uint8_t* rotationFlag) const {
  *rotationFlag = StepRotation3(local, values, rotation);
  *translation = {0.0f, 0.0f, 0.0f, 0.0f};
  *translationFlag = 0;
}

void CFbIkBallJoint::ValuesToMotion(const float* values, S_VECTOR4* translation,
                                    S_VECTOR4* rotation, uint8_t* translationFlag,
                                    uint8_t* rotationFlag) const {
  *rotation = {values[0], values[1], values[2], 0.0f};
  *rotationFlag = 1;
  *translation = {0.0f, 0.0f, 0.0f, 0.0f};
  *translationFlag = 0;
}

// Splits the relative rotation into swing and twist. Row 0 is the child X axis in the parent-side
// frame: its angle from X is the swing, and its Y and Z parts give the swing direction. Undoing
// that swing on row 1 leaves a vector whose angle in the YZ plane is the twist.
bool CFbIkBallJoint::BallLimitTest(const S_MATRIX44* relative, S_FB_IK_BALL_LIMITS* out,
                                   float* twistLow, float* twistHigh) const {
  const float* r0 = relative->m[0];
  const S_VECTOR4 r1 = {relative->m[1][0], relative->m[1][1], relative->m[1][2], 0.0f};

  // Quadrant of the swing direction: the ellipse's semi-axes there and the
  // two directional twist entries the blend runs between.
  const float o = std::atan2(r0[2], r0[1]) / kHalfPi;
  float ly, lz, f;
  int32_t i, j;
  if (o >= 0.0f && o < 1.0f) {
    ly = swingLimits[FB_IK_SWING_POS_Y], lz = swingLimits[FB_IK_SWING_POS_Z], f = o;
    i = FB_IK_TWIST_POS_Y, j = FB_IK_TWIST_POS_Z;
  } else if (o >= 1.0f && o <= 2.0f) {
    ly = swingLimits[FB_IK_SWING_NEG_Y], lz = swingLimits[FB_IK_SWING_POS_Z], f = o - 1.0f;
    i = FB_IK_TWIST_POS_Z, j = FB_IK_TWIST_NEG_Y;
  } else if (o >= -2.0f && o < -1.0f) {
    ly = swingLimits[FB_IK_SWING_NEG_Y], lz = swingLimits[FB_IK_SWING_NEG_Z], f = o + 2.0f;
    i = FB_IK_TWIST_NEG_Y, j = FB_IK_TWIST_NEG_Z;
  } else {
    ly = swingLimits[FB_IK_SWING_POS_Y], lz = swingLimits[FB_IK_SWING_NEG_Z];
    f = std::clamp(o + 1.0f, 0.0f, 1.0f);
    i = FB_IK_TWIST_NEG_Z, j = FB_IK_TWIST_POS_Y;
  }

  const float yy = r0[1] * r0[1];
  const float zz = r0[2] * r0[2];
  float sigma, rho;
  S_VECTOR4 axis, unswungY;
  // Without a usable Y or Z part there is no swing direction to normalise, so the swing is taken
  // as 0 and row 1 is used as it stands.
  if (yy < kFbIkSmallSquared && zz < kFbIkSmallSquared) {
    sigma = 0.0f;
    rho = swingLimits[FB_IK_SWING_NEG_Z];
    axis = r1;
    unswungY = r1;
  } else {
    const float ly2 = ly * ly;
    const float lz2 = lz * lz;
    const float numerator = ly2 * lz2;
    // This is the squared-radius form of an ellipse, with yy / (yy + zz) as the squared cosine of
    // the direction. For ly = 0.5, lz = 1 and a direction halfway between the axes: 0.25 / (0.25 +
    // 0.5 x 0.75) = 0.4, so rho is about 0.63.
    const float denominator = ly2 + (yy / (yy + zz)) * (lz2 - ly2);
    // A cone closed along an axis has radius 0 there rather than 0 / 0.
    rho = numerator == 0.0f || !(denominator > 0.0f) ? 0.0f : std::sqrt(numerator / denominator);
    // This axis is the cross product of row 0 and X, so turning by sigma about it carries the
    // child X axis back onto the parent's.
    axis = {0.0f, r0[2], -r0[1], 0.0f};
    Vec3NormalizeInPlace(&axis);
    sigma = std::acos(std::clamp(r0[0], -1.0f, 1.0f));
    const float s = std::sin(sigma * 0.5f);
    unswungY = FbIkRotate({axis.x * s, axis.y * s, axis.z * s, std::cos(sigma * 0.5f)}, r1);
  }
  out->swingFlag = rho < sigma ? 1 : 0;
  // Negative inside the cone, where it tells how much room is left.
  out->swingExcess = sigma - rho;
  out->swingAxis = axis;

  const float tau = std::atan2(unswungY.z, unswungY.y);
  float lo = twistLower[FB_IK_TWIST_CENTRE];
  float hi = twistUpper[FB_IK_TWIST_CENTRE];
  // With blending on, the range slides from the centre entry to the direction's own entry as the
  // swing nears the edge. A centre bound of -0.2 and a direction bound of -0.6 give -0.4 halfway
  // out.
  if (twistBlend != 0) {
    const float loDirection = (1.0f - f) * twistLower[i] + f * twistLower[j];
    const float hiDirection = (1.0f - f) * twistUpper[i] + f * twistUpper[j];
    // How far out in the cone: 0 at its centre, 1 at and beyond its edge.
    // Decided without dividing, so a cone of radius 0 needs no 0 / 0.
    const float k = !(sigma > 0.0f) ? 0.0f : (sigma >= rho ? 1.0f : sigma / rho);
    lo = std::clamp((1.0f - k) * lo + k * loDirection, -kPi, kPi);
    hi = std::clamp((1.0f - k) * hi + k * hiDirection, -kPi, kPi);
  }
  if (twistLow != nullptr) *twistLow = lo;
  if (twistHigh != nullptr) *twistHigh = hi;
  out->twistFlag = AngleLimitDistance(tau, lo, hi, &out->twistDistance) ? 1 : 0;
  return out->swingFlag != 0 || out->twistFlag != 0;
}

bool CFbIkBallJoint::EvaluateLimits(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent,
                                    float gain, float timeStep, uint8_t clamp) {
  const S_MATRIX44 r = FbIkRotationRows(RelativeRotation(bone, parent));
  S_FB_IK_BALL_LIMITS test;
  BallLimitTest(&r, &test);
  limitValues[0] = test.twistFlag != 0 ? test.twistDistance * gain / timeStep : test.twistDistance;
  if (test.swingFlag != 0) {
    const float speed = gain * test.swingExcess / timeStep;
    const S_VECTOR4 w = {test.swingAxis.x * speed, test.swingAxis.y * speed,
                         test.swingAxis.z * speed, 0.0f};
    const S_VECTOR4 r1 = {r.m[1][0], r.m[1][1], r.m[1][2], 0.0f};
    const S_VECTOR4 r2 = {r.m[2][0], r.m[2][1], r.m[2][2], 0.0f};
    // Rows 1 and 2 are the child's Y and Z axes, so the dot products turn the parent-side swing
    // velocity into DOF values. Nothing is lost along X, because the swing axis is perpendicular
    // to row 0.
    limitValues[1] = Vec3Dot(&r1, &w);
    limitValues[2] = Vec3Dot(&r2, &w);
  } else {
    limitValues[1] = limitValues[2] = test.swingExcess;
  }
  const uint8_t twist = test.twistFlag;
  const uint8_t swing = test.swingFlag;
  limitFlags[0] = twist;
  limitFlags[1] = limitFlags[2] = swing;
  // Counts DOF values, not limits: a swing violation takes two, so the result is 0, 1, 2 or 3.
  violatedCount = (twist != 0 ? 1 : 0) + (swing != 0 ? 2 : 0);
  if (clamp != 0 && violatedCount != 0) {
    // Only violated values are clamped, together as one vector, so that a plain distance in the
    // other slots does not affect the magnitude.
    if (twist != 0 && swing != 0) {
      ClampMagnitude3(limitValues);
    } else if (twist != 0) {
      ClampMagnitude1(limitValues);
    } else {
      ClampMagnitude2(limitValues + 1);
    }
  }
  return violatedCount != 0;
}

int32_t CFbIkBallJoint::GetLimitState(float* values, uint8_t* flags) const {
  return CopyLimitState(limitValues, limitFlags, 3, values, flags, violatedCount);
}

}  // namespace hxgl
