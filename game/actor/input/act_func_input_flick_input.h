#pragma once
// CActFuncInputFlickInput: recognises a quick flick of the movement stick
// to the left, the right or down. The stick must leave the centre circle
// (radius 30), reach the rim (radius 125) within 10 frames and be back in
// the centre circle within 14 frames of reaching it. A flick begun with
// the stick already beyond radius 50 is ignored until it comes back. A
// completed flick stays until the recognition is disabled. A base of the
// pad module, without virtual operations.

#include <cstdint>

class CActFuncInputFlickInput {
 public:
  static constexpr uint8_t kFlickArmed = 0x01;     // the stick left the centre
  static constexpr uint8_t kFlickLeft = 0x02;
  static constexpr uint8_t kFlickRight = 0x04;
  static constexpr uint8_t kFlickDown = 0x08;
  static constexpr uint8_t kFlickDirections = kFlickLeft | kFlickRight | kFlickDown;
  static constexpr uint8_t kFlickComplete = 0x10;
  static constexpr uint8_t kFlickEnabled = 0x20;
  static constexpr uint8_t kFlickPrimed = 0x40;    // first sample taken
  static constexpr uint8_t kFlickWaitNeutral = 0x80;

  static constexpr int32_t kNeutralLimitSq = 2500;  // 50 squared
  static constexpr int32_t kCentreSq = 900;         // 30 squared
  static constexpr int32_t kRimSq = 15625;          // 125 squared
  static constexpr float kReachFrames = 10.0f;
  static constexpr float kReturnFrames = 14.0f;

  // One sample of the raw stick; `frameStep` is the frames this sample
  // stands for (ticks per frame times the actor step factor). Nothing
  // while disabled.
  void StepFlick(int32_t x, int32_t y, float frameStep);
  void EnableFlick() { flickFlags |= kFlickEnabled; }
  // Flags and timer cleared; nothing when not enabled.
  void DisableFlick();
  // Construction values.
  void ResetFlick();

  bool IsFlickEnabled() const { return (flickFlags & kFlickEnabled) != 0; }
  // A complete flick in `direction` (kFlickLeft, kFlickRight or kFlickDown).
  bool HasFlick(uint8_t direction) const {
    const uint8_t want = static_cast<uint8_t>(kFlickComplete | direction);
    return (flickFlags & want) == want;
  }

  float flickTimer = 0.0f;
  uint8_t flickFlags = 0;
};
