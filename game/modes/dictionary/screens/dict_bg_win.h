#pragma once
// CDictBgWin: the dictionary's background, the picture of archive file
// 26390 laid out as three rows of five tiles of 256 x 256. The screen
// restarts it from idle (which loads the picture), opens it with the menu
// and closes it when the menu is cancelled; closing it to idle drops the
// picture.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/prim_sprt.h"
#include "game/ui/tiled_background.h"
#include "game/ui/window.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

inline constexpr int32_t kDictBgFile = 26390;

class CDictBgWin : public CPartWindow {
 public:
  ~CDictBgWin() override;

  // Slot 13: loads the picture and lays the tiles out (blend bits 3, scale
  // 1.0); without the picture the tiles stay hidden.
  void OnOpen() override;
  // Slot 14: drops the picture.
  void OnClose() override;
  // Slot 17: the fifteen tiles as one entry of the 2D draw list, unless the
  // list is full.
  void QueueContents() override;

  hxgl::CDX9TexContext* picture = nullptr;
  CPrimSprt tiles[kTiledBackgroundTiles];
};
