/*
 * Shapes animation progress into values between two endpoints. The frame-based forms first get a
 * fraction from StepFraction; the others take it directly.
 */
#include "game/ui/easing.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi / 2.0f;

}  // namespace

float StepFraction(int32_t frame, int32_t frames) {
  // Not clamped: frame 15 of 10 gives 1.5, which brings EaseInFactor back down to about 0.71.
  return frames > 0 ? static_cast<float>(frame) / static_cast<float>(frames) : 1.0f;
}

float EaseInFactor(float t) { return sinf(t * kHalfPi); }

float LerpF(float a, float b, float t) { return a + (b - a) * t; }

float EaseInOutLerp(float a, float b, float t) { return a + (1.0f - cosf(t * kPi)) * (b - a) * 0.5f; }

float EaseInOutLerpReversed(float a, float b, float t) {
  // At t = 0 the cosine is -1, so the result is b; at t = 1 it is a.
  return a + (1.0f - cosf(t * kPi + kPi)) * (b - a) * 0.5f;
}

float EaseOutSin(int32_t a, int32_t b, int32_t frame, int32_t frames) {
  const auto fa = static_cast<float>(a);
  return fa + EaseOutFactor(StepFraction(frame, frames)) * (static_cast<float>(b) - fa);
}

float EaseInSin(int32_t a, int32_t b, int32_t frame, int32_t frames) {
  const auto fa = static_cast<float>(a);
  return fa + (static_cast<float>(b) - fa) * EaseInFactor(StepFraction(frame, frames));
}

float EaseInSinF(float a, float b, float t) { return a + (b - a) * EaseInFactor(t); }
