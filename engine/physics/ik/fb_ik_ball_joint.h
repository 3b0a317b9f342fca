#pragma once
// hxgl::CFbIkBallJoint: three rotational DOF about the child-side axes,
// limited by an elliptic swing cone of the child X axis around the
// parent-side X axis and a twist range about it that may blend towards
// the swing direction's own range.

#include "engine/physics/ik/fb_ik_joint.h"

namespace hxgl {

// What BallLimitTest finds for one relative rotation.
struct S_FB_IK_BALL_LIMITS {
  uint8_t swingFlag;
  uint8_t twistFlag;
  float swingExcess;    // swing angle minus the cone radius
  float twistDistance;  // AngleLimitDistance of the twist
  S_VECTOR4 swingAxis;  // in the parent-side frame
};

class CFbIkBallJoint final : public CFbIkJoint {
 public:
  CFbIkBallJoint(const FbIkJointDesc* desc, const S_BONE_TRANSFORM* bone,
                 const S_BONE_TRANSFORM* parent);

  uint32_t GetSize() const override { return FbIkRecordSize<CFbIkBallJoint>(); }
  bool IsMovable() const override { return true; }
  bool HasTranslation() const override { return false; }
  int32_t GetDofCount() const override { return 3; }
  int32_t GetWorldAxes(const S_BONE_TRANSFORM* frame, S_VECTOR4* axes,
                       uint8_t* flags) const override;
  void GetDofAxis(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent, int32_t k,
                  uint8_t* rotational, S_VECTOR4* axis) const override;
  void GetDofAxisVector(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent, int32_t k,
                        S_VECTOR4* axis) const override;
  void StepToMotion(const S_BONE_TRANSFORM* local, const float* values, S_VECTOR4* translation,
                    S_VECTOR4* rotation, uint8_t* translationFlag,
                    uint8_t* rotationFlag) const override;
  void ValuesToMotion(const float* values, S_VECTOR4* translation, S_VECTOR4* rotation,
                      uint8_t* translationFlag, uint8_t* rotationFlag) const override;
  bool ProjectToLimits(const S_BONE_TRANSFORM*, const S_BONE_TRANSFORM*,
                       S_VECTOR4*) const override {
    return false;
  }
  bool CorrectLocalRotation(const S_BONE_TRANSFORM*, S_VECTOR4*) const override { return false; }
  bool EvaluateLimits(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent, float gain,
                      float timeStep, uint8_t clamp) override;
  int32_t GetLimitState(float* values, uint8_t* flags) const override;

  // Tests the relative rotation's matrix against the cone and the twist
  // range; true when either is violated. `twistLow` and `twistHigh` (may
  // be null) receive the twist range used.
  bool BallLimitTest(const S_MATRIX44* relative, S_FB_IK_BALL_LIMITS* out, float* twistLow = nullptr,
                     float* twistHigh = nullptr) const;

  float swingLimits[4];  // FB_IK_BALL_SWING_ID order
  float twistLower[5];   // FB_IK_BALL_TWIST_ID order
  float twistUpper[5];
  uint8_t twistBlend;
  uint8_t limitFlags[3] = {};
  float limitValues[3] = {};
  int32_t violatedCount = 0;
};

}  // namespace hxgl
