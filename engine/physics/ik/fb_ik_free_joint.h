/*
 * Lets a link move and turn without restriction, using one fixed order of six values that the axis
 * queries and both motion conversions share. A caller reads the axes, then turns values in that
 * order into a translation and a rotation vector. Nothing has to be corrected afterwards: the two
 * correction calls return false, and evaluating the limits only zeroes the stored state that
 * GetLimitState copies out.
 */
#pragma once
// hxgl::CFbIkFreeJoint: the root joint of every link tree, three
// translational DOF along the world axes and three rotational DOF about the
// child-side axes, without limits.

#include "engine/physics/ik/fb_ik_joint.h"

namespace hxgl {

class CFbIkFreeJoint final : public CFbIkJoint {
 public:
  CFbIkFreeJoint(const FbIkJointDesc* desc, const S_BONE_TRANSFORM* bone,
                 const S_BONE_TRANSFORM* parent)
      : CFbIkJoint(FB_IK_JOINT_FREE, desc, bone, parent) {}

  uint32_t GetSize() const override { return FbIkRecordSize<CFbIkFreeJoint>(); }
  bool IsMovable() const override { return true; }
  bool HasTranslation() const override { return true; }
  int32_t GetDofCount() const override { return 6; }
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
  // The correction is left unwritten, here and in CorrectLocalRotation, so a caller may read it
  // only after a true result.
  bool ProjectToLimits(const S_BONE_TRANSFORM*, const S_BONE_TRANSFORM*,
                       S_VECTOR4*) const override {
    return false;
  }
  bool CorrectLocalRotation(const S_BONE_TRANSFORM*, S_VECTOR4*) const override { return false; }
  // Clears the state; a free joint is never violated.
  bool EvaluateLimits(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent, float gain,
                      float timeStep, uint8_t clamp) override;
  int32_t GetLimitState(float* values, uint8_t* flags) const override;

  // Both arrays are indexed by DOF, translations first. The zero initialisers let GetLimitState be
  // called before EvaluateLimits.
  uint8_t limitFlags[6] = {};
  float limitValues[6] = {};
  int32_t violatedCount = 0;
};

}  // namespace hxgl
