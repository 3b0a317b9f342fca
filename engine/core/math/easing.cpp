/*
 * Blends from a to b along a cosine; t = 0.5 covers about 0.293.
 */
#include "engine/core/math/easing.h"

#include <cmath>

#include "engine/core/math/math_constants.h"

float EaseOutFactor(float t) { return 1.0f - std::cos(t * hxgl::kHalfPi); }

float EaseOutLerp(float a, float b, float t) { return a + EaseOutFactor(t) * (b - a); }
