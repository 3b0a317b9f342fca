/*
 * Loads the background picture into its tiles on opening, queues them as one draw entry and drops
 * the picture on closing.
 */
#include "game/modes/dictionary/screens/dict_bg_win.h"

#include "engine/gfx/dx9_tex_context.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/sprite_sheet.h"

CDictBgWin::~CDictBgWin() { hxgl::HoldTexContext(&picture, nullptr); }

void CDictBgWin::OnOpen() { LoadMenuBackground(tiles, &picture, kDictBgFile); }

void CDictBgWin::OnClose() {
  SetTiledBackground(tiles, nullptr);
  // The tiles' texture pointers go before the hold on the picture does.
  for (CPrimSprt& tile : tiles) tile.texture = nullptr;
  hxgl::HoldTexContext(&picture, nullptr);
}

void CDictBgWin::QueueContents() {
  if (Is2DDrawListFull()) return;
  PushDrawEntry(&tiles[0], &tiles[kTiledBackgroundTiles], kDrawLayerAll);
}
