/*
 * Lays a picture cut into tiles over a fixed grid of sprites. LoadMenuBackground swaps the held
 * context and passes it to SetTiledBackground, where a failed load arrives as null and hides the
 * tiles.
 */
#include "game/ui/tiled_background.h"

#include "engine/gfx/dx9_tex_context.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/sprite_sheet.h"

namespace {

constexpr uint32_t kBlendBits = 0x00F00000u;
constexpr uint32_t kBlendMode3 = 0x00300000u;

}  // namespace

void SetTiledBackground(CPrimSprt* sprites, const hxgl::CDX9TexContext* context) {
  if (context == nullptr) {
    HideSprites(sprites, kTiledBackgroundTiles);
    return;
  }
  for (uint32_t i = 0; i < kTiledBackgroundTiles; ++i) {
    CPrimSprt& s = sprites[i];
    s.texture = context->GetSlot(i);
    s.u0 = 0.0f;
    s.v0 = 0.0f;
    s.u1 = 1.0f;
    s.v1 = 1.0f;
    // Tiles run row by row: tile 7 is column 2, row 1, so it spans x 512 to 768 and y 256 to 512.
    s.x0 = static_cast<float>(i % kTiledBackgroundColumns) * kTiledBackgroundTileSide;
    s.y0 = static_cast<float>(i / kTiledBackgroundColumns) * kTiledBackgroundTileSide;
    s.x1 = s.x0 + kTiledBackgroundTileSide;
    s.y1 = s.y0 + kTiledBackgroundTileSide;
    s.header = WithScaleMode(s.header, 0);
    s.SetHidden(false);
  }
}

void LoadMenuBackground(CPrimSprt* tiles, hxgl::CDX9TexContext** held, int32_t file) {
  // The old reference must go before the assignment below overwrites the only pointer to it held
  // here.
  hxgl::HoldTexContext(held, nullptr);
  // The loader hands over its one reference.
  *held = LoadTextureFromMemory(file);
  SetTiledBackground(tiles, *held);
  // Clearing the whole field first keeps bits of an earlier mode from mixing with mode 3.
  for (uint32_t i = 0; i < kTiledBackgroundTiles; ++i) tiles[i].header = (tiles[i].header & ~kBlendBits) | kBlendMode3;
}
