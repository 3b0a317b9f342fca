#pragma once
// hxgl::CFbIkJoint: how the bone of one link of a full-body IK link tree
// may move relative to its parent bone, as the solver sees it.
//
//   1. Shared constants and the quaternion helpers of the joints.
//   2. The joint base: fields, virtual operations in slot order.
//   3. Frames, twist and the limit helpers every kind uses.
//
// Frames: B is the bone's world frame, P its parent bone's, L the bone's
// local transform; only their rotations are read. Every joint keeps a
// parent-side frame (in the parent bone's space) and a child-side frame
// (in the bone's space); R, the relative rotation, is the child-side world
// frame seen from the parent-side world frame, conj(P.rot * parent-side) *
// (B.rot * child-side), and its matrix rows r0, r1, r2 are the child
// frame's X, Y and Z axes in the parent frame.
//
// Joints are constructed in place inside the tree's joint block (see
// fb_ik_joint_factory.h) and destroyed in place, never freed one by one.

#include <cstdint>

#include "engine/core/math/bone_transform.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/quaternion.h"
#include "engine/physics/ik/fb_ik_joint_desc.h"

namespace hxgl {

// --- 1. Shared constants and the quaternion helpers of the joints ---

// Lengths and angles below this count as zero.
inline constexpr float kFbIkSmallLength = 1.1920929e-5f;
// Squared lengths below or at this count as zero (the square of the above).
inline constexpr float kFbIkSmallSquared = 1.4210855e-10f;
// The largest limit correction, in radians per second (20 pi).
inline constexpr float kFbIkMaxLimitSpeed = 62.831856f;

inline S_VECTOR4 FbIkConjugate(const S_VECTOR4& q) { return {-q.x, -q.y, -q.z, q.w}; }
inline S_VECTOR4 FbIkQuatMul(const S_VECTOR4& a, const S_VECTOR4& b) {
  S_VECTOR4 out;
  QuatMul(&out, &a, &b);
  return out;
}
// v.xyz rotated by q, w = 0.
inline S_VECTOR4 FbIkRotate(const S_VECTOR4& q, const S_VECTOR4& v) {
  const S_VECTOR4 direction = {v.x, v.y, v.z, 0.0f};
  S_VECTOR4 out;
  QuatRotateVec3(&out, &direction, &q);
  return out;
}
// Three-component arithmetic with w = 0, for the solvers' directions.
inline S_VECTOR4 FbIkSub3(const S_VECTOR4& a, const S_VECTOR4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
inline S_VECTOR4 FbIkAdd3(const S_VECTOR4& a, const S_VECTOR4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
inline S_VECTOR4 FbIkScale3(const S_VECTOR4& v, float s) { return {v.x * s, v.y * s, v.z * s, 0.0f}; }
inline S_VECTOR4 FbIkCross3(const S_VECTOR4& a, const S_VECTOR4& b) {
  S_VECTOR4 out;
  Vec3Cross(&out, &a, &b);
  return out;
}
inline float FbIkDot3(const S_VECTOR4& a, const S_VECTOR4& b) { return Vec3Dot(&a, &b); }
// From `from` (t = 0) towards `to` (t = 1), normalised.
inline S_VECTOR4 FbIkSlerp(const S_VECTOR4& from, const S_VECTOR4& to, float t) {
  S_VECTOR4 out;
  QuatSlerp(&to, &from, &out, t);
  Vec4Normalize(&out, &out);
  return out;
}

// --- 2. The joint base ---

class CFbIkJoint {
 public:
  // Slot 0. Joints own nothing; the tree releases their block whole.
  virtual ~CFbIkJoint() = default;
  // Slot 1: bytes the joint takes in the joint block (a multiple of 16).
  virtual uint32_t GetSize() const = 0;
  virtual bool IsMovable() const = 0;       // 2
  virtual bool HasTranslation() const = 0;  // 3
  virtual int32_t GetDofCount() const = 0;  // 4
  // Slot 5: the DOF axes of frame F in world space with their rotational
  // flags (1 rotation, 0 translation); returns the DOF count. `axes` and
  // `flags` hold GetDofCount() entries.
  virtual int32_t GetWorldAxes(const S_BONE_TRANSFORM* frame, S_VECTOR4* axes,
                               uint8_t* flags) const = 0;
  // Slot 6: DOF k's world axis and whether it rotates.
  virtual void GetDofAxis(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent, int32_t k,
                          uint8_t* rotational, S_VECTOR4* axis) const = 0;
  // Slot 7: DOF k's world axis.
  virtual void GetDofAxisVector(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent,
                                int32_t k, S_VECTOR4* axis) const = 0;
  // Slot 8: a step of DOF values as a translation and a rotation vector in
  // the parent bone's space, each with a flag saying whether it moves
  // anything.
  virtual void StepToMotion(const S_BONE_TRANSFORM* local, const float* values,
                            S_VECTOR4* translation, S_VECTOR4* rotation,
                            uint8_t* translationFlag, uint8_t* rotationFlag) const = 0;
  // Slot 9: DOF values as a translation and a rotation vector in the
  // joint's own axes.
  virtual void ValuesToMotion(const float* values, S_VECTOR4* translation, S_VECTOR4* rotation,
                              uint8_t* translationFlag, uint8_t* rotationFlag) const = 0;
  // Slot 10: the world rotation c that, multiplied onto the bone's world
  // rotation (c * B.rot), restores the joint's constraint; false when none
  // is needed or none can be found.
  virtual bool ProjectToLimits(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent,
                               S_VECTOR4* correction) const = 0;
  // Slot 11: the same for a local transform, as a rotation in the parent
  // bone's space.
  virtual bool CorrectLocalRotation(const S_BONE_TRANSFORM* local,
                                    S_VECTOR4* correction) const = 0;
  // Slot 12: measures how far the pose lies outside the limits and keeps
  // the per-DOF corrections for GetLimitState; a violated DOF's value is a
  // speed (distance * gain / time step), capped at kFbIkMaxLimitSpeed
  // when `clamp` is set. True when some DOF is violated.
  virtual bool EvaluateLimits(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent,
                              float gain, float timeStep, uint8_t clamp) = 0;
  // Slot 13: copies the values and flags of the last EvaluateLimits (one
  // per DOF); returns the hinge's flag or the other kinds' violated count.
  virtual int32_t GetLimitState(float* values, uint8_t* flags) const = 0;

  // --- 3. Frames, twist and the limit helpers ---

  // The parent-side world frame as a matrix and R's matrix.
  void ComputeJointFrames(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent,
                          S_MATRIX44* parentWorld, S_MATRIX44* relative) const;
  // R's quaternion.
  S_VECTOR4 RelativeRotation(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent) const;
  // Remembers the rotation from `first` to `second` (conj(first.rot) *
  // second.rot) as the twist reference.
  void SetTwistReference(const S_BONE_TRANSFORM* first, const S_BONE_TRANSFORM* second);
  // The world rotation (unit axis, angle in [0, 2 pi]) that brings the bone
  // back to its reference orientation relative to its parent; axis X and
  // angle 0 at the reference.
  void GetTwist(const S_BONE_TRANSFORM* bone, const S_BONE_TRANSFORM* parent, S_VECTOR4* axis,
                float* angle) const;

  // The signed rotation d from angle x to the nearest limit of [lower,
  // upper] (which wraps through +-pi when lower > upper): inside, the
  // margin to the nearer limit (a tie goes to the lower one); outside, the
  // correction, the shorter way round the circle. Returns outside.
  static bool AngleLimitDistance(float x, float lower, float upper, float* distance);
  // Scale 1, 2 or 3 consecutive values down to length kFbIkMaxLimitSpeed
  // when they are longer.
  static void ClampMagnitude1(float* values);
  static void ClampMagnitude2(float* values);
  static void ClampMagnitude3(float* values);

  int32_t kind;
  int32_t linkIndex;
  S_VECTOR4 anchor;       // in the bone's space
  S_VECTOR4 childFrame;   // quaternion, in the bone's space
  S_VECTOR4 parentFrame;  // quaternion, in the parent bone's space
  S_VECTOR4 twistReference = {0, 0, 0, 1};  // valid when twistFlag is set
  float dofWeight;
  // Rows 0..2: the child-side X, Y and Z axes in the bone's space.
  S_MATRIX44 childFrameMatrix;
  uint8_t twistFlag = 0;

 protected:
  // Takes the descriptor's frames, re-expressing model-space ones relative
  // to the bone (anchor, child side) and the parent bone (parent side).
  CFbIkJoint(int32_t kind, const FbIkJointDesc* desc, const S_BONE_TRANSFORM* bone,
             const S_BONE_TRANSFORM* parent);
  CFbIkJoint(const CFbIkJoint&) = delete;
  CFbIkJoint& operator=(const CFbIkJoint&) = delete;

  // Child-side axis i (0 X, 1 Y, 2 Z) rotated by `rotation`.
  S_VECTOR4 ChildAxis(int32_t i, const S_VECTOR4& rotation) const;
  // L.rot * child-side frame: the frame step vectors are expressed in.
  S_VECTOR4 StepFrame(const S_BONE_TRANSFORM* local) const;
  // R for a local transform: conj(parent-side) * (L.rot * child-side).
  S_VECTOR4 LocalRelativeRotation(const S_BONE_TRANSFORM* local) const;
  // The rotation vector of three rotational step values about the
  // child-side axes of the step frame, and whether it turns at all.
  uint8_t StepRotation3(const S_BONE_TRANSFORM* local, const float* values,
                        S_VECTOR4* rotation) const;
  // GetLimitState's copy of n values and flags; returns `result`.
  static int32_t CopyLimitState(const float* ownValues, const uint8_t* ownFlags, int32_t n,
                                float* values, uint8_t* flags, int32_t result);
};

// The record size a joint kind reports: sizeof rounded up to 16.
template <typename T>
constexpr uint32_t FbIkRecordSize() {
  return static_cast<uint32_t>((sizeof(T) + 15) & ~size_t{15});
}

// The rotation (axis sin(angle / 2), cos(angle / 2)) about `axis` rotated
// by `frame`, for an axis given in that frame.
S_VECTOR4 FbIkCorrection(const S_VECTOR4& axis, float angle, const S_VECTOR4& frame);
// The rows of a quaternion's rotation matrix.
S_MATRIX44 FbIkRotationRows(const S_VECTOR4& q);

}  // namespace hxgl
