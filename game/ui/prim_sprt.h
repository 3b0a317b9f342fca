#pragma once
// CPrimSprt: the sprite primitive, a textured single-coloured rectangle
// with an optional drop shadow or outline; and the operations on runs of
// consecutive sprites.

#include <cstdint>
#include <new>

#include "game/ui/prim.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl
struct SpriteSheetRecord;

class CPrimSprt : public CPrim {
 public:
  // Kind 0, header 0x20300000: no texture, the whole texture, white,
  // shadow colour 0, an empty rectangle at depth 0.
  CPrimSprt() noexcept;

  IOverlayPrim* Draw(hxgl::CDX9GraphicsDevice* device, IOverlaySource* list) override;
  IOverlayPrim* Next() override { return this + 1; }
  uint32_t ByteSize() const override { return sizeof(CPrimSprt); }
  IOverlayPrim* CloneInto(void* memory) const override { return new (memory) CPrimSprt(*this); }

  // Texture and texture rectangle from `sheet` (sprite_sheet.h); the
  // rectangle (x, y) to (x + width, y + height): one layout unit per texel.
  void SetSprite(const hxgl::CDX9TexContext* context, const SpriteSheetRecord& sheet, float x, float y);

  // Builds one sprite in raw storage and returns it (null for null
  // storage): the entry list windows' construction tables hold for their
  // sprite members.
  static CPrimSprt* ConstructWrap(void* storage);

  // Null: the sprite draws with whatever texture the draw list bound last.
  const hxgl::S_DX9_GD_TEX_SLOT* texture = nullptr;
  float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
  PrimColor colour;
  PrimColor shadowColour;
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  float depth = 0.0f;
};

// Sets or clears the hidden bit of `n` sprites from `first`.
void HideSprites(CPrimSprt* first, uint32_t n);
void ShowSprites(CPrimSprt* first, uint32_t n);
// The alpha byte of the main colour of `n` sprites.
void SetSpriteAlpha(CPrimSprt* first, uint32_t n, uint8_t alpha);
void SetSpriteScaleMode(CPrimSprt* first, uint32_t n, uint32_t mode);
// The block sizes the window code works on.
inline constexpr uint32_t kSpriteColourBlock = 154;
inline constexpr uint32_t kSpriteScaleModeBlock = 30;
// The main colour of a block of 154 sprites.
void SetSpriteColourBlock(CPrimSprt* first, PrimColor colour);
// Scale mode 0 for a block of 30 sprites.
void ClearSpriteScaleMode30(CPrimSprt* first);

struct Point2D;
// The sprite's rectangle centred on `centre`, reaching extent * factor to
// each side: (x - ex * fx, y - ey * fy) .. (x + ex * fx, y + ey * fy). A
// negative product turns the rectangle over rather than being refused.
void SetSpriteRectAroundCentre(Point2D centre, Point2D extent, Point2D factor, CPrimSprt* sprite);
