/*
 * Turns both eye nodes by one small yaw and pitch drawn at random. ChooseMovement sets direction
 * and amplitude bits and a timer; Apply runs the timer down, draws again after it ends, and turns
 * the bits into angles. The movement bits persist between frames, so the eyes keep their last
 * directions until a new draw.
 */
#include "game/actor/model/act_func_model_eye_line.h"

#include <algorithm>

#include "engine/core/frame_timer.h"
#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/shared_random.h"

namespace {

constexpr float kSideLookFrames = 30.0f;
constexpr float kStraightLookFrames = 90.0f;

// One axis of the movement: a held direction is dropped four times in
// five; with none held, each direction is taken on an even draw.
void ChooseAxis(uint32_t* flags, uint32_t one, uint32_t other) {
  // Only the first held direction is tried: with both bits set, dropping `one` leaves `other` in
  // place.
  if ((*flags & one) != 0) {
    if (RandomPercent(80)) *flags &= ~one;
  } else if ((*flags & other) != 0) {
    if (RandomPercent(80)) *flags &= ~other;
  } else {
    if (RandomPercent(50)) *flags |= one;
    if (RandomPercent(50)) *flags |= other;
  }
}

}  // namespace

void CActFuncModelEyeLine::ChooseMovement() {
  ChooseAxis(&movement, kLookRight, kLookLeft);
  ChooseAxis(&movement, kLookUp, kLookDown);
  if (RandomPercent(50)) {
    movement = (movement | kSmallAmplitude) & ~kLargeAmplitude;
  } else {
    movement = (movement | kLargeAmplitude) & ~kSmallAmplitude;
  }
  // Read after both axes are chosen: a sideways look lasts 30 ticks, a look with no side bit 90.
  timer = (movement & (kLookRight | kLookLeft)) != 0 ? kSideLookFrames : kStraightLookFrames;
}

void CActFuncModelEyeLine::Apply(CActModelObjectBase* object, int32_t) {
  if (enable == 0 && second == 0) return;
  if (enable != 0) {
    const float step = static_cast<float>(static_cast<uint32_t>(GetCurrentTicksPerFrame()));
    if (timer > 0.0f) timer = std::max(0.0f, timer - step);
    // An expired timer draws only on an even chance each frame, so a movement can outlast its
    // time.
    if (!(timer > 0.0f) && RandomPercent(50)) ChooseMovement();

    float amplitude = 0.0f;
    if ((movement & kSmallAmplitude) != 0) {
      amplitude = 1.5f;
    } else if ((movement & kLargeAmplitude) != 0) {
      amplitude = 3.0f;
    }
    float yaw = 0.0f;
    if ((movement & kLookRight) != 0) {
      yaw = amplitude;
    } else if ((movement & kLookLeft) != 0) {
      yaw = -RandomFloat(amplitude);
    }
    float pitch = 0.0f;
    if ((movement & kLookUp) != 0) {
      pitch = -amplitude;
    } else if ((movement & kLookDown) != 0) {
      pitch = amplitude;
    }
    yaw *= hxgl::kDegToRad;
    pitch *= hxgl::kDegToRad;
    for (int32_t node : kEyeNodes) {
      hxgl::S_MATRIX44* m = AdjustNodeMatrix(object, node);
      if (m == nullptr) continue;
      hxgl::S_MATRIX44 turned;
      // The yaw goes to a temporary, from which the pitch step writes the node itself.
      hxgl::MatrixPreRotateY(&turned, m, yaw);
      hxgl::MatrixPreRotateX(m, &turned, pitch);
    }
  }
  RebuildAdjustedPalette(object);
}
