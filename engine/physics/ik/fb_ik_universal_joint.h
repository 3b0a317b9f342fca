#pragma once
// hxgl::CFbIkUniversalJoint: two rotational DOF, a twist about the
// child-side X axis and a bend about the parent-side Z axis, each with a
// range.

#include "engine/physics/ik/fb_ik_joint.h"

namespace hxgl {

// What UniversalLimitTest finds for one relative rotation.
struct S_FB_IK_UNIVERSAL_LIMITS {
  uint8_t bendFlag;
  uint8_t twistFlag;
  float bendDistance;
  float twistDistance;
};

class CFbIkUniversalJoint final : public CFbIkJoint {
 public:
  CFbIkUniversalJoint(const FbIkJointDesc* desc, const S_BONE_TRANSFORM* bone,
                      const S_BONE_TRANSFORM* parent);

  uint32_t GetSize() const override { return FbIkRecordSize<CFbIkUniversalJoint>(); }
  bool IsMovable() const override { return true; }
  bool HasTranslation() const override { return false; }
  int32_t GetDofCount() const override { return 2; }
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
  bool ProjectToLimits(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent,
                       S_VECTOR4* correction) const override;
  bool CorrectLocalRotation(const S_BONE_TRANSFORM* local, S_VECTOR4* correction) const override;
  bool EvaluateLimits(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent, float gain,
                      float timeStep, uint8_t clamp) override;
  int32_t GetLimitState(float* values, uint8_t* flags) const override;

  // True when the bend or the twist of the relative rotation's matrix lies
  // outside its range.
  bool UniversalLimitTest(const S_MATRIX44* relative, S_FB_IK_UNIVERSAL_LIMITS* out) const;

  // Upper bound first (the descriptor gives lower, upper).
  float bendRange[2];
  float twistRange[2];
  uint8_t limitFlags[2] = {};
  float limitValues[2] = {};
  int32_t violatedCount = 0;
};

}  // namespace hxgl
