#pragma once
// CFreeBgWin: the free menu's background, the picture of archive file
// 26388 laid out as three rows of five tiles over the screen. The menu
// frame restarts it from idle (which loads the picture), opens it with the
// menu and closes it with the menu; closing it to idle releases the
// picture.
//
// Threads: the thread that steps the free menu.

#include <cstdint>

#include "game/ui/prim_sprt.h"
#include "game/ui/tiled_background.h"
#include "game/ui/window.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

inline constexpr int32_t kFreeBgFile = 26388;

class CFreeBgWin : public CPartWindow {
 public:
  ~CFreeBgWin() override;

  // Slot 9: open (nothing while already opening) or close (nothing while
  // already closing) with the given motion.
  void Open(int32_t open, int32_t motion, int32_t immediate) override;
  // Slot 13: loads the picture and lays the tiles out; without the
  // picture the tiles stay hidden.
  void OnOpen() override;
  // Slot 14: releases the picture.
  void OnClose() override;
  // Slot 16: the fifteen tiles as one entry of the 2D draw list.
  void Prepare() override;

  hxgl::CDX9TexContext* picture = nullptr;
  CPrimSprt tiles[kTiledBackgroundTiles];
};
