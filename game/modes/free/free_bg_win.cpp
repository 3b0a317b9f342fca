/*
 * Loads the background picture when the window opens, spreads it over the tiles, queues them for
 * drawing and lets the picture go on closing.
 */
#include "game/modes/free/free_bg_win.h"

#include "engine/gfx/dx9_tex_context.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/tiled_background.h"

CFreeBgWin::~CFreeBgWin() { hxgl::HoldTexContext(&picture, nullptr); }

void CFreeBgWin::Open(int32_t open, int32_t motion, int32_t immediate) {
  if (open != 0) {
    OpenPartWindow(this, motion, immediate != 0);
  } else {
    ClosePartWindow(this, motion, immediate != 0);
  }
}

void CFreeBgWin::OnOpen() {
  // The assignment below overwrites the pointer, so a picture still held is released first;
  // otherwise its reference would leak.
  hxgl::HoldTexContext(&picture, nullptr);
  // The loader hands over its one reference.
  picture = LoadTextureFromMemory(kFreeBgFile);
  SetTiledBackground(tiles, picture);
}

void CFreeBgWin::OnClose() {
  SetTiledBackground(tiles, nullptr);
  for (CPrimSprt& tile : tiles) tile.texture = nullptr;
  hxgl::HoldTexContext(&picture, nullptr);
}

void CFreeBgWin::Prepare() { PushDrawEntry(&tiles[0], &tiles[kTiledBackgroundTiles], kDrawLayerAll); }
