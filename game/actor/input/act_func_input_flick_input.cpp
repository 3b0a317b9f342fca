/*
 * Turns stick samples into one latched flick, using a flag byte and a timer. Samples pass a
 * neutral check, arming, a direction at the rim and completion on return, each stage gated by
 * flags set earlier. Distances stay squared to match the squared limits.
 */
#include "game/actor/input/act_func_input_flick_input.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr float kSideFlickMaxAngle = 1.0471976f;  // pi / 3

}  // namespace

void CActFuncInputFlickInput::StepFlick(int32_t x, int32_t y, float frameStep) {
  if (!IsFlickEnabled()) return;
  const int32_t g = x * x + y * y;
  if ((flickFlags & kFlickPrimed) == 0) {
    flickFlags |= kFlickPrimed;
    if (g > kNeutralLimitSq) flickFlags |= kFlickWaitNeutral;
  }
  if ((flickFlags & kFlickWaitNeutral) != 0) {
    if (g > kNeutralLimitSq) return;
    flickFlags = static_cast<uint8_t>(flickFlags & ~kFlickWaitNeutral);
  }
  if ((flickFlags & kFlickComplete) != 0) return;

  flickTimer += frameStep;
  const bool hasDirection = (flickFlags & kFlickDirections) != 0;
  if (x == 0 && y == 0 && !hasDirection) return;
  if ((flickFlags & kFlickArmed) == 0) {
    if (g <= kCentreSq) return;
    flickFlags |= kFlickArmed;
    // There is no return here: a sample that jumps from the centre straight to the rim is tested
    // at once with the timer at 0.
    flickTimer = 0.0f;
  }
  if (!hasDirection && g >= kRimSq && flickTimer <= kReachFrames) {
    // Absolute values fold the four quadrants into 0..pi/2: (-100, 100) gives pi/4, which is
    // within pi/3, so it counts as left.
    const float a = std::atan2(static_cast<float>(std::abs(y)), static_cast<float>(std::abs(x)));
    if (a <= kSideFlickMaxAngle) {
      flickFlags |= x < 0 ? kFlickLeft : kFlickRight;
    } else if (y >= 0) {
      flickFlags |= kFlickDown;  // Y positive is down; upward flicks are not recognised
    }
    flickTimer = 0.0f;
    return;
  }
  // The timer has run since the rim was reached and keeps running, so after a late return the
  // flick cannot complete until the flags are cleared.
  if (hasDirection && g <= kCentreSq && flickTimer <= kReturnFrames) flickFlags |= kFlickComplete;
}

void CActFuncInputFlickInput::DisableFlick() {
  if (!IsFlickEnabled()) return;
  flickFlags = 0;
  flickTimer = 0.0f;
}

void CActFuncInputFlickInput::ResetFlick() {
  flickFlags = 0;
  flickTimer = 0.0f;
}
