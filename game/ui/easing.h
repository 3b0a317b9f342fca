#pragma once
// Easing curves of the 2D layer's animations (transforms, windows sliding
// and fading). `t` is a fraction 0..1; frame counts are integers. The
// ease-out curve (EaseOutFactor, EaseOutLerp) lives with the core math.

#include <cstdint>

#include "engine/core/math/easing.h"

// frame / frames; an animation of no frames (or a negative count) is
// already at its end.
float StepFraction(int32_t frame, int32_t frames);
// sin(t pi/2): starts quickly.
float EaseInFactor(float t);
// a + (b - a) t
float LerpF(float a, float b, float t);
// a + (1 - cos(t pi)) (b - a) / 2: slow at both ends.
float EaseInOutLerp(float a, float b, float t);
// a + (1 - cos(t pi + pi)) (b - a) / 2: the same curve run from b to a.
float EaseInOutLerpReversed(float a, float b, float t);
// a + (1 - cos(frame / frames pi/2)) (b - a).
float EaseOutSin(int32_t a, int32_t b, int32_t frame, int32_t frames);
// a + (b - a) sin(frame / frames pi/2): starts quickly.
float EaseInSin(int32_t a, int32_t b, int32_t frame, int32_t frames);
// a + (b - a) sin(t pi/2).
float EaseInSinF(float a, float b, float t);
