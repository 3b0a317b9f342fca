#pragma once
// Window and display modes at run time: the window styles and letterbox
// geometry of windowed and full-screen mode, the operations the settings
// windows call to apply a new resolution, window mode, frame rate, post
// effect or detail level, the game viewport, and the helpers that draw 2D
// from the 1280 x 720 design space onto the screen.
//
// Sections: window modes, settings changes, the viewport, design-space
// drawing.

#include <cstdint>

#include "engine/gfx/dx9_graphics_device.h"

class CDeviceLostResolver;

namespace hxgl {
class CDX9Texture;
}

// ------------------------------------------------------------- window modes ---

// Applies the styles and geometry of the context's windowed flag. Windowed:
// a resolution larger than the desktop falls back to the largest
// available type that fits (10 down to 1; never 0), the window is sized to
// the picture and the offsets are 0. Full screen: popup style, client size
// = the screen, and the letterbox of the desktop's and the resolution's
// aspect classes. Returns 0.
int32_t SetWindowMode(CDeviceLostResolver* context);
// After a resolution change: window mode, device reset for it, a black
// first picture with the game viewport. False when the reset failed.
bool ApplyDisplayMode(CDeviceLostResolver* context);
// Switches between windowed and full screen with the device reset(s) that
// go with it; a second reset follows when going windowed had to lower the
// resolution. False when a reset failed.
bool ToggleWindowMode(CDeviceLostResolver* context);

// ---------------------------------------------------------- settings changes ---

// What a graphics settings window shows: the resolution type it last
// applied and the one before it (11 while there is none).
struct ResolutionChoice {
  int32_t current = 0;
  int32_t previous = 11;
};

// What a detail settings window shows.
struct DetailChoice {
  int32_t setting = 0;
  int32_t character = 0;
  int32_t fog = 0;
  int32_t lod = 0;
  int32_t texture = 0;
  int32_t shadow = 0;
  int32_t shader = 0;
  int32_t postEffect = 0;
};

// ToggleWindowMode, then the WindowMode setting := value whatever it gave.
void SetWindowModeSetting(int32_t value);
// A type below 11 that differs from the choice's current one becomes the
// Resolution setting and is applied; the choice remembers the old one.
void ChangeResolution(int32_t type, ResolutionChoice* choice);
// Vsync := value, the frame rate of it (2: 30 frames per second, else 60),
// then a device reset for the new interval; its result.
bool SetVsyncSetting(int32_t value);
// A new post-effect level; a switch between 0 and the others resets the
// device (level 0 renders to 16-bit float targets).
void SetPostEffectLevel(DetailChoice* choice, int32_t value);
// The level and every detail value that differs from the choice's, into
// the choice and the settings; then the post-effect level.
void ApplyDetailSettings(DetailChoice* choice, int32_t level, int32_t character, int32_t fog, int32_t lod,
                         int32_t texture, int32_t shadow, int32_t shader, int32_t postEffect);
// Preset 0..2 through ApplyDetailSettings; 3 only marks the choice custom.
void ApplyQualityPresetFromWindow(DetailChoice* choice, int32_t level);

// -------------------------------------------------------------- the viewport ---

// The device viewport := the game picture (viewport offsets, screen width x
// render height, depth 0..1).
void ApplyGameViewport();
// True when the texture's surface is screen-wide and as tall as the render
// height or the screen: a captured game picture.
bool RenderTargetMatchesScreen(const hxgl::CDX9Texture* texture);

// ---------------------------------------------------- design-space drawing ---

using DesignPoint = hxgl::CDX9GraphicsDevice::S_DX9_GD_POINT_F;

// Design space is 1280 x 720; x scales by GetScreenWidth / 1280 and y by
// GetRenderHeight / 720 unless the 2D layer draws in native coordinates.
// Every depth is clamped to 0.0..0.9999.
void DrawLine2DScaled(float x1, float y1, float x2, float y2, hxgl::S_DX9_GD_COLOR color, float depth);
void DrawTriangle2DScaled(const DesignPoint points[3], hxgl::S_DX9_GD_COLOR color, float depth);
// Corners top-left, top-right, bottom-left, bottom-right. Only a captured
// game picture (RenderTargetMatchesScreen) is scaled; other textures are
// drawn at the given coordinates.
void DrawTexturedQuadScaled(const DesignPoint corners[4], hxgl::CDX9Texture* texture, const DesignPoint texcoords[4],
                            const hxgl::S_DX9_GD_COLOR colors[4], float depth);
void DrawTexturedQuadOneColour(const DesignPoint corners[4], hxgl::CDX9Texture* texture,
                               const DesignPoint texcoords[4], hxgl::S_DX9_GD_COLOR color, float depth);
// Rectangles {left, top, right, bottom}.
void DrawTexturedRectScaled(const float rect[4], hxgl::CDX9Texture* texture, const float texRect[4],
                            hxgl::S_DX9_GD_COLOR color, float depth);
