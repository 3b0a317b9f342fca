#pragma once
// The countdown timer of the spirit and rush functions, in the unit the
// caller steps it with: running while its duration is above 0.

struct StatusCountdown {
  float duration = 0.0f;
  float remaining = 0.0f;

  void Start(float t) { duration = remaining = t; }
  void Clear() { duration = remaining = 0.0f; }
  bool IsActive() const { return duration > 0.0f; }
  // True when the timer is not running or ran out with this step (it then
  // stops at 0/0).
  bool Step(float dt) {
    if (duration <= 0.0f) return true;
    remaining -= dt;
    if (remaining > 0.0f) return false;
    Clear();
    return true;
  }
};
