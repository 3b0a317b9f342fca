/*
 * Projects battle points through a view matrix and tests them against a rectangle, and rescales
 * sizes by the screen's height.
 */
#include "game/battle/hud/screen_projection.h"

#include "game/app/display_modes.h"

bool ProjectToScreen(const hxgl::S_VECTOR4& point, hxgl::S_VECTOR4* out, const ScreenRect& rect,
                     const hxgl::S_MATRIX44& view) {
  if (out == nullptr) return false;
  hxgl::S_VECTOR4 clip;
  hxgl::Vec4Transform(&clip, &view, &point);
  // The divided point is written even when the test fails, so a caller can still use an off-screen
  // position.
  const float w = clip.w == 0.0f ? kProjectZeroW : clip.w;
  *out = hxgl::S_VECTOR4{clip.x / w, clip.y / w, clip.z / w, 1.0f};
  // Written as inclusive tests, so a NaN coordinate is off the screen.
  return out->x >= rect.left && out->x <= rect.right && out->y >= rect.top && out->y <= rect.bottom &&
         out->z >= 0.0f && out->z <= 1.0f;
}

float ScaleToScreenHeight(float size, bool scaled, int32_t screenHeight) {
  if (!scaled || screenHeight <= 0) return size;
  // On a screen of 1,080 rows a size of 30 becomes 20.
  return size * (kLayoutRows / static_cast<float>(screenHeight));
}

float ScaleToScreen(float size, bool scaled) { return ScaleToScreenHeight(size, scaled, scaled ? GetScreenHeight() : 0); }
