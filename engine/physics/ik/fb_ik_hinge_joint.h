/*
 * Reduces a link's motion to one angle: a single step value becomes a rotation vector, and
 * translations come out as zero. Two independent checks hold the bone to the hinge.
 * ProjectToLimits and CorrectLocalRotation swing a tilted child Z axis back onto the parent
 * side's, and EvaluateLimits compares the angle about that axis with the range and stores the
 * outcome for GetLimitState.
 */
#pragma once
// hxgl::CFbIkHingeJoint: one rotational DOF about the child-side Z axis,
// with a range of the rotation about it.

#include "engine/physics/ik/fb_ik_joint.h"

namespace hxgl {

class CFbIkHingeJoint final : public CFbIkJoint {
 public:
  CFbIkHingeJoint(const FbIkJointDesc* desc, const S_BONE_TRANSFORM* bone,
                  const S_BONE_TRANSFORM* parent);

  uint32_t GetSize() const override { return FbIkRecordSize<CFbIkHingeJoint>(); }
  bool IsMovable() const override { return true; }
  bool HasTranslation() const override { return false; }
  int32_t GetDofCount() const override { return 1; }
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

  // Radians, compared with an atan2 angle. A lower limit above the upper one means a range through
  // +-pi: 3.0 to -3.0 allows the 0.28 radians around pi.
  float lower;
  float upper;
  uint8_t limitFlag = 0;
  // A speed when limitFlag is 1, otherwise the margin to the nearer limit as an angle.
  float limitValue = 0.0f;
};

}  // namespace hxgl
