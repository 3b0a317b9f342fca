#pragma once
// The 2D layer's emission into the device's screen-space batch: quads,
// rectangles and lines in the 1280 x 720 layout space, scaled to the back
// buffer.
//
// A quad drawn into a target of the back buffer's size (width equal to the
// screen width, height equal to the render or the screen height) is scaled
// by screen width / 1280 and render height / 720, unless the draw list's
// native-coordinates byte is set; into any other target it is drawn as
// given. A line is scaled whatever the target (unless the coordinates are
// native). Depths are clamped to 0.0..0.9999. The screen sizes come from the
// shell through UiServices.

#include "game/ui/prim.h"

namespace hxgl {
class CDX9GraphicsDevice;
}  // namespace hxgl

struct Point2D {
  float x, y;
};

// Corners top-left, top-right, bottom-left, bottom-right.
void Emit2DQuad(const Point2D positions[4], hxgl::CDX9GraphicsDevice* device, const Point2D texcoords[4],
                const PrimColor colours[4], float depth);
// One single-coloured quad: texture rectangle (u0, v0, u1, v1), position
// rectangle (x0, y0, x1, y1).
void Emit2DRect(const float texRect[4], const float rect[4], hxgl::CDX9GraphicsDevice* device, PrimColor colour,
                float depth);
// One line from (x0, y0) to (x1, y1), untextured.
void Emit2DLine(hxgl::CDX9GraphicsDevice* device, float x0, float y0, float x1, float y1, PrimColor colour,
                float depth);
