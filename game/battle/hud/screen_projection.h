#pragma once
// Battle positions onto the screen: the projection of a point through a
// view's matrix with its on-screen test, and the scale of a size from the
// 720-row layout to the screen's rows. In the HUD library so that the
// HUD's markers and the battle scene above it share one projection.

#include "engine/core/math/matrix44.h"

// A screen rectangle in the units of the projected x and y.
struct ScreenRect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
};

// A perspective w of exactly 0 is replaced by this, so a point in the
// camera's plane projects far off rather than dividing by 0.
inline constexpr float kProjectZeroW = 1.1920929e-05f;
// The rows of the layout space sizes are given in.
inline constexpr float kLayoutRows = 720.0f;

// `point` (its own w used) through `view` (row vectors), divided by w:
// (x, y, z, 1) into `out`. True only when left <= x <= right,
// top <= y <= bottom and 0 <= z <= 1.
bool ProjectToScreen(const hxgl::S_VECTOR4& point, hxgl::S_VECTOR4* out, const ScreenRect& rect,
                     const hxgl::S_MATRIX44& view);
// `size` times 720 / the screen's height when `scaled` is set (the
// configured window or full-screen height), else `size` itself; a screen
// height of 0 or less leaves it unscaled.
float ScaleToScreen(float size, bool scaled);
// The same against a given screen height.
float ScaleToScreenHeight(float size, bool scaled, int32_t screenHeight);
