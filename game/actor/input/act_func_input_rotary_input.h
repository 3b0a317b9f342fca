#pragma once
// CActFuncInputRotaryInput: recognises full turns of the movement stick.
// The stick's quarter (split along the diagonals) is tracked; four
// neighbouring quarters visited in one sense count one rotation, and a
// reversal or a jump across the centre starts over from the quarter the
// stick is in. A base of the pad module, without virtual operations.

#include <cstdint>

class CActFuncInputRotaryInput {
 public:
  static constexpr uint8_t kRotaryEnabled = 0x10;
  static constexpr uint8_t kRotaryVisitedMask = 0x0F;  // one bit per quarter
  static constexpr uint8_t kSenseNone = 0;
  static constexpr uint8_t kSenseIncreasing = 1;  // up, right, down, left
  static constexpr uint8_t kSenseDecreasing = 2;
  static constexpr uint8_t kSenseUnbound = 255;   // before the pad starts
  static constexpr uint16_t kMaxRotations = 65535;

  // The quarter of a raw stick: 0 up, 1 right, 2 down, 3 left (Y positive
  // is down). Ties on a diagonal go to the quarter of the larger X.
  static int32_t RotarySector(int32_t x, int32_t y);

  // One sample of the raw stick; nothing while disabled.
  void StepRotary(int32_t x, int32_t y);
  void EnableRotary() { rotaryFlags |= kRotaryEnabled; }
  // Count, quarters and sense cleared; nothing when not enabled.
  void DisableRotary();
  // Construction values.
  void ResetRotary();

  bool IsRotaryEnabled() const { return (rotaryFlags & kRotaryEnabled) != 0; }
  // Enabled with one rotation counted at least (the tilt test kind 9).
  bool HasRotation() const { return IsRotaryEnabled() && rotationCount >= 1; }

  uint16_t rotationCount = 0;
  uint8_t rotaryFlags = 0;
  uint8_t rotationSense = kSenseUnbound;

 private:
  // Only the current quarter stays marked, sense none.
  void RestartRotary(uint8_t current);
};
