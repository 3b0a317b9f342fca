/*
 * Holds one reference to the backdrop texture from opening to closing and draws it as tiles.
 */
#include "game/ui/save_load/save_load_bg_win.h"

#include "engine/gfx/dx9_tex_context.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/sprite_sheet.h"

CSaveLoadBgWin::~CSaveLoadBgWin() { hxgl::HoldTexContext(&picture, nullptr); }

void CSaveLoadBgWin::Open(int32_t open, int32_t, int32_t) {
  if (open != 0) {
    OpenPartWindow(this, kSaveLoadBgMotion, false);
  } else {
    ClosePartWindow(this, kSaveLoadBgMotion, false);
  }
}

void CSaveLoadBgWin::OnOpen() {
  // Dropped first because the plain assignment below would overwrite a held pointer without
  // releasing it.
  hxgl::HoldTexContext(&picture, nullptr);
  // The loader hands over its one reference.
  picture = LoadTextureFromMemory(kSaveLoadBgFile);
  SetTiledBackground(tiles, picture);
}

void CSaveLoadBgWin::OnClose() {
  // The tiles let go of the picture before its reference is dropped, so none keeps a stale
  // pointer.
  SetTiledBackground(tiles, nullptr);
  for (CPrimSprt& tile : tiles) tile.texture = nullptr;
  hxgl::HoldTexContext(&picture, nullptr);
}

void CSaveLoadBgWin::Prepare() {
  if (!Is2DDrawListFull()) PushDrawEntry(&tiles[0], &tiles[kTiledBackgroundTiles], kDrawLayerAll);
}
