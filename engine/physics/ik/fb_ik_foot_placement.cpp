// The foot ground placement.
//
//   1. Helpers.
//   2. Set-up.
//   3. The frame: ground per leg, blends and solves, release test.

#include "engine/physics/ik/fb_ik_foot_placement.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/pose.h"
#include "engine/core/math/quaternion.h"
#include "engine/physics/ik/fb_ik_joint.h"

namespace hxgl {
namespace {

// --- 1. Helpers ---

// Unit-length test of the axes: |v|^2 - 1 strictly inside this.
constexpr float kFootUnitTolerance = 0.0011920929f;
// A blend above this counts as fully in.
constexpr float kFootBlendFull = 0.9999881f;
// Share of the leg's foot length taken off the release height.
constexpr float kFootReleaseLengthShare = 0.075f;

S_VECTOR4 FootPoint(const S_MATRIX44& m, const S_VECTOR4& p) {
  S_VECTOR4 out;
  TransformPoint(&m, &p, &out);
  return out;
}
S_VECTOR4 FootDirection(const S_MATRIX44& m, const S_VECTOR4& v) {
  // Clearing w keeps translation out. The matrix's scale stays in the result, so a caller that
  // needs a unit vector has to normalise it.
  const S_VECTOR4 direction = {v.x, v.y, v.z, 0.0f};
  S_VECTOR4 out;
  Vec3TransformNormal(&out, &m, &direction);
  return out;
}

// What one leg measured this frame.
struct FootLegFrame {
  // Stays false when a bone frame is missing or no usable ground was found; the later loops then
  // leave the leg's pose, blend and engaged flag alone. Target and normal are in model space.
  bool hit = false;
  S_VECTOR4 target = {};
  S_VECTOR4 normal = {};
};

}  // namespace

// --- 2. Set-up ---

bool FbIkFootPlacementInit(FbIkFootPlacementState* state, CPose* pose,
                           const FbIkFootPlacementDesc* desc) {
  if (state == nullptr || pose == nullptr || desc == nullptr) return false;
  state->up = {desc->up.x, desc->up.y, desc->up.z, 0.0f};
  state->forward = {desc->forward.x, desc->forward.y, desc->forward.z, 0.0f};
  const float upError = FbIkDot3(state->up, state->up) - 1.0f;
  const float forwardError = FbIkDot3(state->forward, state->forward) - 1.0f;
  // The tests are written negated so that a NaN axis fails as well. A squared length is compared:
  // length 1.0005 is off by about 0.0010 and passes, 1.001 is off by 0.0020 and fails. The state's
  // axes are already overwritten when this returns false.
  if (!(-kFootUnitTolerance < upError && upError < kFootUnitTolerance)) return false;
  if (!(-kFootUnitTolerance < forwardError && forwardError < kFootUnitTolerance)) return false;
  S_VECTOR4 side;
  Vec3Cross(&side, &state->forward, &state->up);
  const float length = Vec3Length(&side);
  // Parallel up and forward axes span no plane, so no side axis can be formed.
  if (length < kSmallLength) return false;
  state->side = FbIkScale3(side, 1.0f / length);
  for (int32_t leg = 0; leg < 2; ++leg) {
    FbIkLimbChainInit(&state->legs[leg], &desc->legs[leg], pose);
    // Both legs start fully blended in, so the first update applies the whole placement instead of
    // fading it in.
    state->blend[leg] = 1.0f;
    state->engaged[leg] = 1;
  }
  return true;
}

// --- 3. The frame ---

void FbIkFootPlacementUpdate(FbIkFootPlacementState* state, const S_MATRIX44* m,
                             const FbIkFootPlacementSettings* settings, CPose* pose) {
  if (state == nullptr || m == nullptr || settings == nullptr || pose == nullptr) return;
  S_MATRIX44 inverse;
  // A singular model matrix has no model space to come back to.
  if (MatrixInverseAffine(m, &inverse) == nullptr) return;
  const S_BONE_TRANSFORM* rootFrame = pose->GetWorldTransform(0);
  if (rootFrame == nullptr) return;
  const S_VECTOR4& up = state->up;
  // Model-space heights below are measured along up from this point, which moves with the root
  // bone.
  const S_VECTOR4 reference = FbIkAdd3(rootFrame->translation, FbIkScale3(up, settings->referenceOffset));
  S_VECTOR4 worldUp = FootDirection(*m, up);
  Vec3NormalizeW(&worldUp, &worldUp);
  worldUp.w = 0.0f;
  // The world height of the reference point. Compared with the previous update's value, it tells
  // whether the body rises or sinks.
  const float h0 = FbIkDot3(worldUp, FootPoint(*m, reference));
  const S_VECTOR4 down = FootDirection(*m, {-up.x, -up.y, -up.z, 0.0f});

  FootLegFrame legs[2];
  float footLength = 0.0f;
  for (int32_t c = 0; c < 2; ++c) {
    const FbIkLimbChain& chain = state->legs[c];
    const S_BONE_TRANSFORM* endFrame = pose->GetWorldTransform(chain.bones[3]);
    const S_BONE_TRANSFORM* ankleFrame = pose->GetWorldTransform(chain.bones[2]);
    if (endFrame == nullptr || ankleFrame == nullptr) continue;
    const S_VECTOR4 endModel = endFrame->translation;
    const S_VECTOR4 ankleModel = ankleFrame->translation;
    const S_VECTOR4 endWorld = FootPoint(*m, endModel);
    const S_VECTOR4 ankleWorld = FootPoint(*m, ankleModel);
    if (c == 0) footLength = Vec3Distance(&endWorld, &ankleWorld);
    // The end point with its height removed, so adding worldUp times a height gives the point at
    // that height in line with the end. With up (0,1,0), an end at (3,5,2) gives (3,0,2).
    S_VECTOR4 below = FbIkSub3(endWorld, FbIkScale3(worldUp, FbIkDot3(endWorld, worldUp)));
    below.w = 1.0f;

    float distance = 0.0f;
    S_VECTOR4 endHit = {}, endNormal = {}, ankleHit = {}, ankleNormal = {};
    // Without a query callback both hits are false, and the leg is treated as having no ground.
    const bool hitEnd = settings->groundQuery != nullptr &&
                        settings->groundQuery(settings->userData, &endWorld, &down,
                                              settings->rayLength, &distance, &endHit, &endNormal);
    bool hitAnkle = settings->groundQuery != nullptr &&
                    settings->groundQuery(settings->userData, &ankleWorld, &down,
                                          settings->rayLength, &distance, &ankleHit, &ankleNormal);
    // A wall-like normal under the ankle gives no plane height above the
    // end's ground point; the ankle's ground is then not used.
    const float ankleRise = FbIkDot3(ankleNormal, worldUp);
    if (hitAnkle && !(std::fabs(ankleRise) >= kSmallLength)) hitAnkle = false;
    if (!hitEnd && !hitAnkle) {
      // The marker makes the next hit start at its own height instead of easing from a level that
      // no longer applies.
      state->smoothedHeight[c] = kFbIkNoGroundHeight;
      continue;
    }
    bool useAnkle = hitAnkle;
    if (hitEnd && hitAnkle && FbIkDot3(FbIkSub3(ankleHit, endHit), endNormal) < kSmallLength) {
      useAnkle = false;  // the ankle's ground is not above the end's plane
    }
    float height = 0.0f;
    S_VECTOR4 groundNormal;
    if (useAnkle) {
      // Extends the ankle's ground plane to the vertical through the end. With up (0,1,0), hit
      // (0,1,0), normal (0.6,0.8,0) and below (-1,0,0) the height is (0.6 + 0.8) / 0.8 = 1.75.
      height = FbIkDot3(FbIkSub3(ankleHit, below), ankleNormal) / ankleRise;
      groundNormal = ankleNormal;
    } else {
      height = FbIkDot3(endHit, worldUp);
      groundNormal = endNormal;
    }
    legs[c].hit = true;
    S_VECTOR4 modelNormal = FootDirection(inverse, groundNormal);

    const float ankleHeight = FbIkDot3(FbIkSub3(ankleModel, reference), up);
    // How strongly the leg follows the ground, from the ankle's height in the incoming pose. With
    // near 0.1, far 0.3 and weights 1 and 0, an ankle at 0.15 gives f = 0.75 and follow 0.75. The
    // ramp needs farDistance greater than nearDistance.
    float follow = 0.0f;
    if (ankleHeight < settings->nearDistance) {
      follow = settings->nearWeight;
    } else if (ankleHeight > settings->farDistance) {
      follow = settings->farWeight;
    } else {
      const float f = (settings->farDistance - ankleHeight) /
                      (settings->farDistance - settings->nearDistance);
      follow = f * settings->nearWeight + (1.0f - f) * settings->farWeight;
    }

    const float previous = state->smoothedHeight[c];
    // Starting at the measured height makes the difference below zero, so a snap or a first
    // contact takes the ground height at once.
    const float start =
        settings->snap != 0 || previous == kFbIkNoGroundHeight ? height : previous;
    float rate = settings->rate;
    if (settings->mode != 0) {
      rate = state->previousReferenceHeight > h0 ? settings->fallingRate : settings->risingRate;
    }
    // One easing step per call, not scaled by elapsed time: from 0 towards 0.2 with follow 0.5 and
    // rate 0.4 the height moves to 0.04.
    const float smoothed = start + follow * rate * (height - start);
    state->smoothedHeight[c] = smoothed;

    S_VECTOR4 ground = FbIkAdd3(below, FbIkScale3(worldUp, smoothed));
    ground.w = 1.0f;
    const float endHeight = FbIkDot3(FbIkSub3(endModel, reference), up);
    // The end's own height above the reference is added back, so a foot lifted by the animation
    // stays lifted by that much above the smoothed ground.
    legs[c].target = FbIkAdd3(FootPoint(inverse, ground), FbIkScale3(up, endHeight));

    // With w at zero the quaternion blend works on plain directions; the result is normalised and
    // its w cleared again.
    modelNormal.w = 0.0f;
    QuatSlerp(&modelNormal, &chain.restNormal, &legs[c].normal, follow);
    Vec3NormalizeW(&legs[c].normal, &legs[c].normal);
    legs[c].normal.w = 0.0f;
  }

  // Solving waits until both legs are measured, so the second leg is not read from a pose the
  // first solve has changed.
  for (int32_t c = 0; c < 2; ++c) {
    if (!legs[c].hit) continue;
    float& blend = state->blend[c];
    if (state->engaged[c] != 0) {
      // Each call covers a fixed share of the remaining way: rate 0.5 takes 0 to 0.5 and then
      // 0.75. Such steps only approach the end value, so both directions snap once they are close.
      blend += (1.0f - blend) * settings->blendRate;
      if (blend > kFootBlendFull) blend = 1.0f;
    } else {
      blend -= blend * settings->blendRate;
      if (blend < kSmallLength) blend = 0.0f;
    }
    FbIkLimbChainSolve(&legs[c].normal, pose, &state->legs[c], &legs[c].target, blend);
  }

  for (int32_t c = 0; c < 2; ++c) {
    if (!legs[c].hit) continue;
    // Only mode 1 with a risen reference can release a leg; otherwise it engages again. The blends
    // were already stepped above, so a change here first shows in the next call.
    if (settings->mode != 1 || !(h0 > state->previousReferenceHeight)) {
      state->engaged[c] = 1;
      continue;
    }
    // The reference level rose: a leg whose ankle stays below the height
    // its ground slope calls for lets go until it is clear.
    const S_VECTOR4& n = legs[c].normal;
    // Removing the side component leaves the slope along the up and forward plane, so a sideways
    // tilt does not affect the release height.
    S_VECTOR4 flat = FbIkSub3(n, FbIkScale3(state->side, FbIkDot3(n, state->side)));
    const float length = Vec3Length(&flat);
    // A normal that points along the side axis gives no such slope, and the leg keeps its present
    // state.
    if (length < kSmallLength) continue;
    flat = FbIkScale3(flat, 1.0f / length);
    // Read again because the solve may have moved the ankle. No null test is needed, as hit is set
    // only after this bone's frame was found.
    const S_BONE_TRANSFORM* ankleFrame = pose->GetWorldTransform(state->legs[c].bones[2]);
    const float ankleHeight = FbIkDot3(FbIkSub3(ankleFrame->translation, reference), up);
    // A steeper slope raises the threshold. With nearDistance 0.12, a dot product of 0.5 and foot
    // length 0.2 it is 0.24 - 0.015 = 0.225, so an ankle at 0.2 lets go.
    const float release =
        settings->nearDistance / FbIkDot3(flat, up) - kFootReleaseLengthShare * footLength;
    state->engaged[c] = release > ankleHeight ? 0 : 1;
  }
  // Stored last, because the rate choice and the release test both compare h0 with the previous
  // call's value.
  state->previousReferenceHeight = h0;
}

}  // namespace hxgl
