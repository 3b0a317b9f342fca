/*
 * Turns layout-space quads, rectangles and lines into calls on the graphics device. Emit2DRect
 * expands its two rectangles into corners and goes through Emit2DQuad, while lines take their own
 * path. Both paths choose a scale from the native-coordinates flag and the current screen size,
 * then clamp the depth. A quad's scale also depends on the colour target on top of the stack at
 * the time of the call, so the target has to be pushed first.
 */
#include "game/ui/emit_2d.h"

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_services.h"

namespace {

constexpr float kLayoutWidth = 1280.0f;
constexpr float kLayoutHeight = 720.0f;
constexpr float kMaxDepth = 0.9999f;

// True when the colour target on top of the stack is the back buffer's
// size; the scale factors are then written.
bool TargetIsScreenSized(hxgl::CDX9GraphicsDevice* device, float* scaleX, float* scaleY) {
  hxgl::S_DX9_GD_TARGET_SET* top = device->GetTopTargets();
  const hxgl::CDX9Surface* surface = top != nullptr && top->colorCount > 0 ? top->Color(0) : nullptr;
  if (surface == nullptr) return false;
  const UiScreenSize screen = GetUiServices().screenSize();
  const auto width = static_cast<int32_t>(surface->width);
  const auto height = static_cast<int32_t>(surface->height);
  // The width must match exactly, while the height may match either screen height; the vertical
  // scale uses renderHeight in both cases. On a 1920 x 1080 screen both factors are 1.5, so layout
  // x 640 lands on pixel 960. Rejecting a width of 0 keeps an unknown screen size from collapsing
  // quads horizontally.
  if (screen.width <= 0 || width != screen.width || (height != screen.renderHeight && height != screen.height)) {
    return false;
  }
  *scaleX = static_cast<float>(screen.width) / kLayoutWidth;
  *scaleY = static_cast<float>(screen.renderHeight) / kLayoutHeight;
  return true;
}

float ClampDepth(float depth) { return depth < 0.0f ? 0.0f : (depth > kMaxDepth ? kMaxDepth : depth); }

}  // namespace

void Emit2DQuad(const Point2D positions[4], hxgl::CDX9GraphicsDevice* device, const Point2D texcoords[4],
                const PrimColor colours[4], float depth) {
  if (device == nullptr) return;
  const float z = ClampDepth(depth);
  float sx = 1.0f;
  float sy = 1.0f;
  // Native coordinates skip the target query altogether, so both factors stay 1.
  if (!Is2DNativeCoordinates() && !TargetIsScreenSized(device, &sx, &sy)) {
    sx = 1.0f;
    sy = 1.0f;
  }
  hxgl::CDX9GraphicsDevice::S_DX9_GD_POINT_F corners[4];
  hxgl::CDX9GraphicsDevice::S_DX9_GD_POINT_F tex[4];
  hxgl::S_DX9_GD_COLOR colors[4];
  for (int i = 0; i < 4; ++i) {
    corners[i] = {positions[i].x * sx, positions[i].y * sy};
    // Texture coordinates pass through unscaled; only positions depend on the screen size.
    tex[i] = {texcoords[i].x, texcoords[i].y};
    colors[i] = hxgl::S_DX9_GD_COLOR{colours[i].r, colours[i].g, colours[i].b, colours[i].a};
  }
  device->DrawQuad(corners, tex, colors, z);
}

void Emit2DRect(const float texRect[4], const float rect[4], hxgl::CDX9GraphicsDevice* device, PrimColor colour,
                float depth) {
  // Corners run top pair then bottom pair, not around the outline. The texture corners below
  // follow the same order, otherwise the image would be twisted.
  const Point2D positions[4] = {{rect[0], rect[1]}, {rect[2], rect[1]}, {rect[0], rect[3]}, {rect[2], rect[3]}};
  const Point2D tex[4] = {{texRect[0], texRect[1]}, {texRect[2], texRect[1]}, {texRect[0], texRect[3]},
                          {texRect[2], texRect[3]}};
  const PrimColor colours[4] = {colour, colour, colour, colour};
  Emit2DQuad(positions, device, tex, colours, depth);
}

void Emit2DLine(hxgl::CDX9GraphicsDevice* device, float x0, float y0, float x1, float y1, PrimColor colour,
                float depth) {
  if (device == nullptr) return;
  float sx = 1.0f;
  float sy = 1.0f;
  if (!Is2DNativeCoordinates()) {
    // Lines scale to the screen without asking which target they go to. A
    // screen size not known yet leaves them unscaled rather than folding
    // them onto the origin.
    const UiScreenSize screen = GetUiServices().screenSize();
    if (screen.width > 0 && screen.renderHeight > 0) {
      sx = static_cast<float>(screen.width) / kLayoutWidth;
      sy = static_cast<float>(screen.renderHeight) / kLayoutHeight;
    }
  }
  device->AddLine(x0 * sx, y0 * sy, x1 * sx, y1 * sy, hxgl::S_DX9_GD_COLOR{colour.r, colour.g, colour.b, colour.a},
                  ClampDepth(depth));
}
