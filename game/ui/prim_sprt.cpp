#include "game/ui/prim_sprt.h"

#include "game/ui/emit_2d.h"

namespace {

struct Offset {
  float x, y;
};

// The drop shadow, the thin outline's eight points and the thick
// outline's ring of radius 5 with its centre, in drawing order.
constexpr Offset kShadowOffset = {1.5f, 1.5f};
constexpr Offset kThinOutline[8] = {{-1.5f, -1.5f}, {0.0f, -1.5f}, {1.5f, -1.5f}, {-1.5f, 0.0f},
                                    {1.5f, 0.0f},   {-1.5f, 1.5f}, {0.0f, 1.5f},  {1.5f, 1.5f}};
constexpr Offset kThickOutline[13] = {{0, -5}, {-3, -4}, {3, -4}, {-4, -3}, {4, -3}, {-5, 0}, {5, 0},
                                      {-4, 3}, {4, 3},   {-3, 4}, {3, 4},   {0, 5},  {0, 0}};
constexpr uint8_t kThickOutlineAlpha = 40;

}  // namespace

CPrimSprt::CPrimSprt() : CPrim(PRIM_SPRITE), colour(ToLinearColor(255, 255, 255, 255)) {}

IOverlayPrim* CPrimSprt::Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) {
  if (IsHidden()) return Next();
  ApplyDrawStates(device, CacheOf(list), texture);
  const float texRect[4] = {u0, v0, u1, v1};
  const auto pass = [&](Offset at, PrimColor c) {
    const float rect[4] = {x0 + at.x, y0 + at.y, x1 + at.x, y1 + at.y};
    Emit2DRect(texRect, rect, device, c, depth);
  };
  switch (PrimOutlineStyle(header)) {
    case 1:
      pass(kShadowOffset, shadowColour);
      break;
    case 2:
      for (const Offset& o : kThinOutline) pass(o, shadowColour);
      break;
    case 3: {
      PrimColor faint = shadowColour;
      faint.a = kThickOutlineAlpha;
      for (const Offset& o : kThickOutline) pass(o, faint);
      for (const Offset& o : kThinOutline) pass(o, shadowColour);
      break;
    }
    default:
      break;
  }
  pass(Offset{0.0f, 0.0f}, colour);
  return Next();
}

void HideSprites(CPrimSprt* first, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) first[i].SetHidden(true);
}

void ShowSprites(CPrimSprt* first, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) first[i].SetHidden(false);
}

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
