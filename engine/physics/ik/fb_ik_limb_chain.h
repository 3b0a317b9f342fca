#pragma once
// hxgl::FbIkLimbChain: one leg of a posed model driven towards a foot goal.
// Bones 0, 1 and 2 (hip, knee, ankle) are solved as a two-segment limb;
// bone 3 (the end of the foot) is where the goal lies. Before the limb is
// solved the foot turns to follow a ground normal, which decides both where
// the ankle must go and the ankle's final rotation. Everything is in the
// pose's model space (its world transforms).

#include <cstdint>

#include "engine/core/math/bone_transform.h"
#include "engine/physics/ik/limb_ik_solver.h"

namespace hxgl {

class CPose;

// Filled by the caller.
struct FbIkLimbDesc {
  // A direction in the end bone's local space; all zero selects the free
  // turn (the foot turns along the shortest arc onto the normal).
  S_VECTOR4 referenceAxis;
  S_VECTOR4 turnAxis;    // in the end bone's local space
  S_VECTOR4 restNormal;  // model-space direction the sole faces unturned
  S_VECTOR4 kneeHingeAxis;  // in the knee's local space
  float kneeLowerLimit;
  float kneeUpperLimit;
  uint8_t kneeFlag;  // 1: the knee bends within its limits
  int32_t bones[4];
};

struct FbIkLimbChain {
  S_VECTOR4 referenceAxis = {};
  S_VECTOR4 turnAxis = {};
  S_VECTOR4 restNormal = {};
  // The limb solve's output frames for bones 0, 1, 2.
  S_BONE_TRANSFORM solved[3] = {
      {{}, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
      {{}, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
      {{}, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
  };
  LimbIkGoal goal = {};
  LimbIkChain chain = {};
  int32_t bones[4] = {};
};

// An empty chain: vectors 0, solved transforms identity.
void ConstructLimbChain(FbIkLimbChain* chain);
// Copies the descriptor and sets up the limb entries from the current pose.
void FbIkLimbChainInit(FbIkLimbChain* chain, const FbIkLimbDesc* desc, CPose* pose);
// One solve: the foot turned towards the unit model-space `normal`, bone 3
// towards `target`, blended by `weight`. False, with the pose unchanged,
// only when the hinged turn finds the turned reference axis parallel to the
// turn axis (or a chain bone lies outside the pose).
bool FbIkLimbChainSolve(const S_VECTOR4* normal, CPose* pose, FbIkLimbChain* chain,
                        const S_VECTOR4* target, float weight);
// The rotation about `axis` by the angle from a to d, both measured in the
// plane of c (first axis) and b (second axis). False when a or d has no
// extent in that plane or the two are (anti)parallel.
bool FbIkPlaneTurn(const S_VECTOR4* a, const S_VECTOR4* b, const S_VECTOR4* c,
                   const S_VECTOR4* axis, const S_VECTOR4* d, S_VECTOR4* out);

}  // namespace hxgl
