/*
 * Draws a single-coloured textured rectangle and edits runs of such rectangles in place. A draw
 * applies states and texture once, then emits the rectangle for each outline pass and last in its
 * main colour. The run functions index forward from `first`, which must point at that many
 * consecutive sprites.
 */
#include "game/ui/prim_sprt.h"

#include "game/ui/emit_2d.h"
#include "game/ui/prim_outline.h"

CPrimSprt::CPrimSprt() noexcept : CPrim(PRIM_SPRITE), colour(ToLinearColor(255, 255, 255, 255)) {}

CPrimSprt* CPrimSprt::ConstructWrap(void* storage) {
  return storage != nullptr ? new (storage) CPrimSprt() : nullptr;
}

IOverlayPrim* CPrimSprt::Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) {
  if (IsHidden()) return Next();
  ApplyDrawStates(device, CacheOf(list), texture);
  const float texRect[4] = {u0, v0, u1, v1};
  const auto pass = [&](PrimOffset at, PrimColor c) {
    const float rect[4] = {x0 + at.x, y0 + at.y, x1 + at.x, y1 + at.y};
    Emit2DRect(texRect, rect, device, c, depth);
  };
  // The shadow colour serves as the outline colour too, so style 3 emits 13 faint and 8 full
  // copies in it before the sprite itself.
  DrawOutlinePasses(PrimOutlineStyle(header), shadowColour, shadowColour, pass);
  pass(PrimOffset{0.0f, 0.0f}, colour);
  return Next();
}

void HideSprites(CPrimSprt* first, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) first[i].SetHidden(true);
}

void ShowSprites(CPrimSprt* first, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) first[i].SetHidden(false);
}

// The shadow colour keeps its own alpha, so an outline does not fade along with its sprite.
void SetSpriteAlpha(CPrimSprt* first, uint32_t n, uint8_t alpha) {
  for (uint32_t i = 0; i < n; ++i) first[i].colour.a = alpha;
}

void SetSpriteScaleMode(CPrimSprt* first, uint32_t n, uint32_t mode) {
  for (uint32_t i = 0; i < n; ++i) first[i].header = WithScaleMode(first[i].header, mode);
}

void SetSpriteColourBlock(CPrimSprt* first, PrimColor colour) {
  for (uint32_t i = 0; i < kSpriteColourBlock; ++i) first[i].colour = colour;
}

void ClearSpriteScaleMode30(CPrimSprt* first) { SetSpriteScaleMode(first, kSpriteScaleModeBlock, 0); }

void SetSpriteRectAroundCentre(Point2D centre, Point2D extent, Point2D factor, CPrimSprt* sprite) {
  if (sprite == nullptr) return;
  // The extent is measured from the centre: centre x 100, extent 20 and factor 0.5 give 90 to 110.
  const float halfWidth = extent.x * factor.x;
  const float halfHeight = extent.y * factor.y;
  sprite->x0 = centre.x - halfWidth;
  sprite->y0 = centre.y - halfHeight;
  sprite->x1 = centre.x + halfWidth;
  sprite->y1 = centre.y + halfHeight;
}
