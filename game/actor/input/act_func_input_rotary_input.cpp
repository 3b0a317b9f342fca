/*
 * Counts full stick turns by marking visited quarters in the low four flag bits. The second
 * quarter fixes the sense of turning, and later samples either fill the mask or start it over. The
 * count survives such restarts and a centred stick; disabling or resetting clears it.
 */
#include "game/actor/input/act_func_input_rotary_input.h"

int32_t CActFuncInputRotaryInput::RotarySector(int32_t x, int32_t y) {
  // The signs of x + y and x - y pick the side of each diagonal: (100, 20) gives 1, (20, 100)
  // gives 2, (-20, -100) gives 0 and (-100, -20) gives 3.
  const int32_t s = x + y;
  if (s > 0) return x >= y ? 1 : 2;
  return x >= y ? 0 : 3;
}

void CActFuncInputRotaryInput::RestartRotary(uint8_t current) {
  rotationSense = kSenseNone;
  rotaryFlags = static_cast<uint8_t>((rotaryFlags & kRotaryEnabled) | current);
}

void CActFuncInputRotaryInput::StepRotary(int32_t x, int32_t y) {
  if (!IsRotaryEnabled()) return;
  if (x == 0 && y == 0) {
    rotationSense = kSenseNone;
    rotaryFlags = static_cast<uint8_t>(rotaryFlags & kRotaryEnabled);
    return;
  }
  const int32_t c = RotarySector(x, y);
  const uint8_t m = static_cast<uint8_t>(1u << c);
  const uint8_t next = static_cast<uint8_t>(1u << ((c + 1) & 3));
  // Adding 3 modulo 4 steps back by one without going negative: quarter 0 gives 3.
  const uint8_t prev = static_cast<uint8_t>(1u << ((c + 3) & 3));
  const uint8_t visited = rotaryFlags & kRotaryVisitedMask;

  if (rotationSense == kSenseNone) {
    if (visited == 0) {
      rotaryFlags |= m;
    } else if ((visited & m) != 0) {
      // Still in the quarter already marked.
    } else if ((visited & (prev | next)) != 0) {
      rotationSense = (visited & next) != 0 ? kSenseDecreasing : kSenseIncreasing;
      rotaryFlags |= m;
    } else {
      RestartRotary(m);  // jumped across the centre
    }
    return;
  }
  // With kSenseUnbound no quarter is marked until a centred sample or other code sets the sense to
  // none.
  if (rotationSense != kSenseIncreasing && rotationSense != kSenseDecreasing) return;

  rotaryFlags |= m;
  if ((rotaryFlags & kRotaryVisitedMask) == kRotaryVisitedMask) {
    if (rotationCount < kMaxRotations) ++rotationCount;
    // The closing quarter stays marked, so after 0, 1, 2, 3 a further turn needs just 0, 1, 2.
    RestartRotary(m);
    return;
  }
  // The quarter the opposite sense would reach next already visited: the
  // stick turned back.
  const uint8_t behind = rotationSense == kSenseIncreasing ? next : prev;
  if ((visited & behind) != 0) RestartRotary(m);
}

void CActFuncInputRotaryInput::DisableRotary() {
  if (!IsRotaryEnabled()) return;
  rotationCount = 0;
  rotaryFlags = 0;
  rotationSense = kSenseNone;
}

void CActFuncInputRotaryInput::ResetRotary() {
  rotationCount = 0;
  rotaryFlags = 0;
  rotationSense = kSenseUnbound;
}
