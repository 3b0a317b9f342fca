#include "game/ui/prim_quad.h"

namespace {

// The drop shadow's offset and the thin outline's eight points, in drawing
// order (the same as the sprite's).
constexpr Point2D kQuadShadowOffset = {1.5f, 1.5f};
constexpr Point2D kQuadThinOutline[8] = {{-1.5f, -1.5f}, {0.0f, -1.5f}, {1.5f, -1.5f}, {-1.5f, 0.0f},
                                         {1.5f, 0.0f},   {-1.5f, 1.5f}, {0.0f, 1.5f},  {1.5f, 1.5f}};

}  // namespace

CPrimQuad::CPrimQuad() : CPrim(PRIM_QUAD) {
  header |= kPrimCentred;
  SetColour(ToLinearColor(255, 255, 255, 255));
}

void CPrimQuad::SetRect(float x0, float y0, float x1, float y1) {
  positions[0] = {x0, y0};
  positions[1] = {x1, y0};
  positions[2] = {x0, y1};
  positions[3] = {x1, y1};
}

IOverlayPrim* CPrimQuad::Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) {
  if (IsHidden()) return Next();
  ApplyDrawStates(device, CacheOf(list), texture);
  const auto pass = [&](Point2D at, const PrimColor* c) {
    Point2D moved[kCorners];
    for (int i = 0; i < kCorners; ++i) moved[i] = {positions[i].x + at.x, positions[i].y + at.y};
    Emit2DQuad(moved, device, texcoords, c, depth);
  };
  // Style 3 (the sprites' thick outline) draws only the quad itself.
  switch (PrimOutlineStyle(header)) {
    case 1:
      pass(kQuadShadowOffset, shadowColours);
      break;
    case 2:
      for (const Point2D& o : kQuadThinOutline) pass(o, shadowColours);
      break;
    default:
      break;
  }
  pass(Point2D{0.0f, 0.0f}, colours);
  return Next();
}
