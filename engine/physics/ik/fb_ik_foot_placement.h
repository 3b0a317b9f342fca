#pragma once
// The foot ground placement: keeps the two feet of an animated model on
// uneven ground. Per leg, every frame, the owner's ground query is asked
// for the ground below the end of the foot and below the ankle; the
// placement derives a smoothed ground height and a normal, sets a goal for
// the end bone so that the foot keeps its animated height above the ground
// (instead of above the animation's reference level), fades the leg in or
// out and solves the leg's limb chain.
//
// Three spaces: model space (the pose's world transforms), world space
// (model space times the owner's matrix M, row vectors, translation in row
// 3) and heights measured along the world up direction U from the world
// origin.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/physics/ik/fb_ik_limb_chain.h"

namespace hxgl {

class CPose;

// A world-space ground query from `origin` along `direction` (the model's
// down direction, not normalised). On true it has written the hit position,
// the ground normal and a distance (which the placement does not read).
using FbIkGroundQuery = bool (*)(void* userData, const S_VECTOR4* origin,
                                 const S_VECTOR4* direction, float maxDistance,
                                 float* outDistance, S_VECTOR4* outPosition,
                                 S_VECTOR4* outNormal);

struct FbIkFootPlacementDesc {
  S_VECTOR4 up;       // model space
  S_VECTOR4 forward;  // model space
  FbIkLimbDesc legs[2];
};

struct FbIkFootPlacementSettings {
  // 0: one smoothing rate, legs always engaged; otherwise rising and
  // falling rates, and 1 also runs the release test.
  uint8_t mode;
  uint8_t snap;           // 1: take the measured height unsmoothed
  float referenceOffset;  // animation reference level above bone 0, along up
  float nearWeight;       // follow weight with the ankle below nearDistance
  float farWeight;        // follow weight with the ankle above farDistance
  float nearDistance;
  float farDistance;
  float blendRate;    // per-frame fraction a leg's blend moves to 1 or 0
  float risingRate;   // smoothing when the reference level did not fall
  float fallingRate;  // smoothing when it fell
  float rate;         // smoothing in mode 0
  FbIkGroundQuery groundQuery;
  float rayLength;
  void* userData;
};

// The smoothed height that means "no ground measured".
inline constexpr float kFbIkNoGroundHeight = 3.40282347e+38f;

// Default-initialised as the owner constructs it: no smoothed heights, empty
// chains.
struct FbIkFootPlacementState {
  S_VECTOR4 up = {};
  S_VECTOR4 forward = {};
  S_VECTOR4 side = {};  // normalise(forward x up)
  float smoothedHeight[2] = {kFbIkNoGroundHeight, kFbIkNoGroundHeight};
  float previousReferenceHeight = 0.0f;
  float blend[2] = {};
  uint8_t engaged[2] = {};
  FbIkLimbChain legs[2];
};

// Axes, chains, blends 1 and both legs engaged. False when an axis is not
// of unit length or the two are parallel; the state then keeps what was
// written so far.
bool FbIkFootPlacementInit(FbIkFootPlacementState* state, CPose* pose,
                           const FbIkFootPlacementDesc* desc);
// One frame; changes the pose. A leg without ground is left as animated.
void FbIkFootPlacementUpdate(FbIkFootPlacementState* state, const S_MATRIX44* m,
                             const FbIkFootPlacementSettings* settings, CPose* pose);

}  // namespace hxgl
