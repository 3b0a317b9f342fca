#pragma once
// Goals of a full-body IK solve: effectors (points or frames fixed to one
// link's bone) and the selection of the components a goal constrains.

#include <cstdint>

#include "engine/core/math/vector4.h"

namespace hxgl {

// Which components of a goal become rows: bit k of the mask selects world
// component k, or the component along axes[k] when useAxes is set. Rows
// follow the bit order.
struct FbIkAxisSelection {
  S_VECTOR4 axes[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};  // world directions
  uint8_t mask = 7;
  uint8_t useAxes = 0;
};

enum FB_IK_EFFECTOR_KIND_ID : int32_t {
  FB_IK_EFFECTOR_POSITION = 1,          // goal: world position
  FB_IK_EFFECTOR_ORIENTATION = 2,       // goal: world quaternion
  FB_IK_EFFECTOR_LINEAR_VELOCITY = 3,   // goal: world units per second
  FB_IK_EFFECTOR_ANGULAR_VELOCITY = 4,  // goal: radians per second, world axes
};

struct FbIkEffector {
  S_VECTOR4 localPoint = {0, 0, 0, 0};     // in the bone's space; w ignored
  S_VECTOR4 localRotation = {0, 0, 0, 1};  // the effector frame relative to the bone
  int32_t link = 0;                        // index into the tree's link table
  S_VECTOR4 goal = {0, 0, 0, 0};
  FbIkAxisSelection selection;
  int32_t kind = FB_IK_EFFECTOR_POSITION;  // FB_IK_EFFECTOR_KIND_ID
  float weight = 1.0f;
  // Position and orientation goals: the fraction of the remaining error to
  // remove per time step.
  float rate = 1.0f;
};

// The number of rows a selection contributes (set bits 0..2 of its mask).
int32_t FbIkSelectedCount(const FbIkAxisSelection& selection);

}  // namespace hxgl
