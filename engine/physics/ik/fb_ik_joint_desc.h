#pragma once
// FbIkJointDesc: what the link tree's user says about one joint of a
// full-body IK link tree. The tree builds every joint from one of these.

#include <cstdint>

#include "engine/core/math/vector4.h"

namespace hxgl {

enum FB_IK_JOINT_KIND_ID : int32_t {
  FB_IK_JOINT_HINGE = 0,
  FB_IK_JOINT_BALL = 1,
  FB_IK_JOINT_UNIVERSAL = 2,
  FB_IK_JOINT_FREE = 3,
};

// Indices into the ball's swing limits and twist tables.
enum FB_IK_BALL_SWING_ID : int32_t {
  FB_IK_SWING_POS_Z = 0,
  FB_IK_SWING_NEG_Z = 1,
  FB_IK_SWING_NEG_Y = 2,
  FB_IK_SWING_POS_Y = 3,
};
enum FB_IK_BALL_TWIST_ID : int32_t {
  FB_IK_TWIST_CENTRE = 0,
  FB_IK_TWIST_POS_Z = 1,
  FB_IK_TWIST_NEG_Z = 2,
  FB_IK_TWIST_NEG_Y = 3,
  FB_IK_TWIST_POS_Y = 4,
};

struct FbIkJointDesc {
  int32_t kind = FB_IK_JOINT_FREE;  // FB_IK_JOINT_KIND_ID
  int32_t linkIndex = 0;
  S_VECTOR4 anchor = {0, 0, 0, 0};       // x, y, z; w is not read
  S_VECTOR4 parentFrame = {0, 0, 0, 1};  // quaternion
  S_VECTOR4 childFrame = {0, 0, 0, 1};   // quaternion
  float dofWeight = 1.0f;
  // The anchor and both frames are in model space rather than relative to
  // the parent bone (parent-side frame) and the bone (anchor, child side).
  uint8_t framesInModelSpace = 0;
  // Hinge: lower, upper. Ball: swing limits +Z, -Z, -Y, +Y. Universal:
  // bend lower, bend upper, twist lower, twist upper. Radians.
  float limits[4] = {};
  // Ball only, FB_IK_BALL_TWIST_ID order.
  float twistLower[5] = {};
  float twistUpper[5] = {};
  uint8_t twistBlend = 0;  // ball only
};

}  // namespace hxgl
