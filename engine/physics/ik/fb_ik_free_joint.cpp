// Free joints.

#include "engine/physics/ik/fb_ik_free_joint.h"

#include <algorithm>

namespace hxgl {
namespace {

// Writes through a pointer to x, so i must be 0 to 2: i = 1 gives (0, 1, 0, 0).
S_VECTOR4 WorldAxis(int32_t i) {
  S_VECTOR4 axis = {0.0f, 0.0f, 0.0f, 0.0f};
  (&axis.x)[i] = 1.0f;
  return axis;
}

}  // namespace

int32_t CFbIkFreeJoint::GetWorldAxes(const S_BONE_TRANSFORM* frame, S_VECTOR4* axes,
                                     uint8_t* flags) const {
  // Entries 0 to 2 are translations and 3 to 5 rotations. GetDofAxisVector and the value arrays of
  // both motion conversions share this order, so a change here has to be made in all of them.
  for (int32_t i = 0; i < 3; ++i) {
    axes[i] = WorldAxis(i);
    flags[i] = 0;
    axes[i + 3] = ChildAxis(i, frame->rotation);
    flags[i + 3] = 1;
  }
  return 6;
}

void CFbIkFreeJoint::GetDofAxis(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent,
                                int32_t k, uint8_t* rotational, S_VECTOR4* axis) const {
  GetDofAxisVector(bone, parent, k, axis);
  *rotational = k > 2 ? 1 : 0;
}

void CFbIkFreeJoint::GetDofAxisVector(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM*,
                                      int32_t k, S_VECTOR4* axis) const {
  // An index outside the six DOFs falls back to the nearest one: 7 becomes 5 and gives the
  // child-side Z axis. GetDofAxis tests the unclamped k, which sorts such an index into the same
  // group.
  const int32_t dof = std::clamp(k, 0, 5);
  *axis = dof < 3 ? WorldAxis(dof) : ChildAxis(dof - 3, bone->rotation);
}

// The translation is flagged as moving even when its values are zero, whereas the rotation flag
// depends on the length of the rotational step.
void CFbIkFreeJoint::StepToMotion(const S_BONE_TRANSFORM* local, const float* values,
                                  S_VECTOR4* translation, S_VECTOR4* rotation,
                                  uint8_t* translationFlag, uint8_t* rotationFlag) const {
  *translation = {values[0], values[1], values[2], 0.0f};
  *translationFlag = 1;
  *rotationFlag = StepRotation3(local, values + 3, rotation);
}

// The rotation values stay in the joint's own axes here, while StepToMotion turns them by the step
// frame.
void CFbIkFreeJoint::ValuesToMotion(const float* values, S_VECTOR4* translation,
                                    S_VECTOR4* rotation, uint8_t* translationFlag,
                                    uint8_t* rotationFlag) const {
  *translation = {values[0], values[1], values[2], 0.0f};
  *rotation = {values[3], values[4], values[5], 0.0f};
  *translationFlag = 1;
  *rotationFlag = 1;
}

bool CFbIkFreeJoint::EvaluateLimits(const S_BONE_TRANSFORM*, const S_BONE_TRANSFORM*, float, float,
                                    uint8_t) {
  std::fill(limitFlags, limitFlags + 6, uint8_t{0});
  std::fill(limitValues, limitValues + 6, 0.0f);
  violatedCount = 0;
  return false;
}

int32_t CFbIkFreeJoint::GetLimitState(float* values, uint8_t* flags) const {
  return CopyLimitState(limitValues, limitFlags, 6, values, flags, violatedCount);
}

}  // namespace hxgl
