#pragma once
// CSaveLoadBgWin: the picture behind the save and load lists, with its own
// enter (12 ticks) and leave (8 ticks) slide. It rests idle between uses:
// the lists' set-up restarts it from idle, which loads the picture; their
// tear-down returns it to idle, which releases it.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/prim_sprt.h"
#include "game/ui/tiled_background.h"
#include "game/ui/window.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

// The menus' backdrop picture, shared by the save screens.
inline constexpr int32_t kSaveLoadBgFile = 26388;
// The slide the picture enters and leaves with.
inline constexpr int32_t kSaveLoadBgMotion = 3;

class CSaveLoadBgWin : public CPartWindow {
 public:
  ~CSaveLoadBgWin() override;

  // Slot 9: enter (nothing while entering already) or leave.
  void Open(int32_t open, int32_t pad, int32_t withMessage) override;
  // Slot 13: loads the picture and lays the tiles out; without the picture
  // the tiles stay hidden.
  void OnOpen() override;
  // Slot 14: releases the picture.
  void OnClose() override;
  // Slot 16: the tiles as one entry of the 2D draw list, while it has room.
  void Prepare() override;

  hxgl::CDX9TexContext* picture = nullptr;
  CPrimSprt tiles[kTiledBackgroundTiles];
};
