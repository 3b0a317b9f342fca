/*
 * Draws a four-cornered sprite: states and texture are applied once, then the same corners go out
 * up to nine times, the shifted shadow copies first and the unshifted quad in its main colours
 * last.
 */
#include "game/ui/prim_quad.h"

#include "game/ui/prim_outline.h"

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
  // Moves a copy of the corners, so `positions` stays as set and the next pass starts from the
  // unshifted quad again.
  const auto pass = [&](PrimOffset at, const PrimColor* c) {
    Point2D moved[kCorners];
    for (int i = 0; i < kCorners; ++i) moved[i] = {positions[i].x + at.x, positions[i].y + at.y};
    Emit2DQuad(moved, device, texcoords, c, depth);
  };
  // The sprites' offsets, with a colour per corner; style 3 (the sprites'
  // thick outline) draws only the quad itself.
  switch (PrimOutlineStyle(header)) {
    case 1:
      pass(kPrimShadowOffset, shadowColours);
      break;
    case 2:
      for (const PrimOffset& o : kPrimThinOutline) pass(o, shadowColours);
      break;
    default:
      break;
  }
  pass(PrimOffset{0.0f, 0.0f}, colours);
  return Next();
}
