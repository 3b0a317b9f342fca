#include "game/modes/free/free_bg_win.h"

#include "engine/gfx/dx9_tex_context.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/sprite_sheet.h"

CFreeBgWin::~CFreeBgWin() { hxgl::HoldTexContext(&picture, nullptr); }

void CFreeBgWin::Open(int32_t open, int32_t motion, int32_t immediate) {
  if (open != 0) {
    OpenPartWindow(this, motion, immediate != 0);
  } else {
    ClosePartWindow(this, motion, immediate != 0);
  }
}

void CFreeBgWin::OnOpen() {
  hxgl::HoldTexContext(&picture, nullptr);
  // The loader hands over its one reference.
  picture = LoadTextureFromMemory(kFreeBgFile);
  const uint32_t textures = picture != nullptr ? picture->GetSlotCount() : 0;
  for (int32_t i = 0; i < kFreeBgTiles; ++i) {
    CPrimSprt& tile = tiles[i];
    tile.texture = static_cast<uint32_t>(i) < textures ? picture->GetSlot(static_cast<uint32_t>(i)) : nullptr;
    tile.u0 = tile.v0 = 0.0f;
    tile.u1 = tile.v1 = 1.0f;
    tile.x0 = static_cast<float>(i % kFreeBgColumns) * kFreeBgTileSize;
    tile.y0 = static_cast<float>(i / kFreeBgColumns) * kFreeBgTileSize;
    tile.x1 = tile.x0 + kFreeBgTileSize;
    tile.y1 = tile.y0 + kFreeBgTileSize;
  }
}

void CFreeBgWin::OnClose() {
  for (CPrimSprt& tile : tiles) tile.texture = nullptr;
  hxgl::HoldTexContext(&picture, nullptr);
}

void CFreeBgWin::Prepare() { PushDrawEntry(&tiles[0], &tiles[kFreeBgTiles], kDrawLayerAll); }
