#include "game/modes/dictionary/screens/dict_bg_win.h"

#include "engine/gfx/dx9_tex_context.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/sprite_sheet.h"

namespace {

constexpr uint32_t kBlendBits = 0x00F00000u;
constexpr uint32_t kBlendMode3 = 0x00300000u;

}  // namespace

CDictBgWin::~CDictBgWin() { hxgl::HoldTexContext(&picture, nullptr); }

void CDictBgWin::OnOpen() {
  hxgl::HoldTexContext(&picture, nullptr);
  // The loader hands over its one reference.
  picture = LoadTextureFromMemory(kDictBgFile);
  SetTiledBackground(tiles, picture);
  for (CPrimSprt& tile : tiles) tile.header = (tile.header & ~kBlendBits) | kBlendMode3;
}

void CDictBgWin::OnClose() {
  SetTiledBackground(tiles, nullptr);
  for (CPrimSprt& tile : tiles) tile.texture = nullptr;
  hxgl::HoldTexContext(&picture, nullptr);
}

void CDictBgWin::QueueContents() {
  if (Is2DDrawListFull()) return;
  PushDrawEntry(&tiles[0], &tiles[kTiledBackgroundTiles], kDrawLayerAll);
}
