#pragma once
// CGalleryLoading: the gallery's wait cursor. It lies over a sub-screen
// that shows a model on the stage (the characters, the weapons) and shows
// while the model viewer is still building the model it was asked for.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/gallery/screens/gallery_sub_menu_win.h"
#include "game/ui/prim_sprt.h"

inline constexpr int32_t kGalleryLoadingSprites = 3;

class CGalleryLoading : public CGallerySubMenuWin {
 public:
  // While open the cursor is laid out at the counter's phase and the
  // counter advanced by the frame's ticks; in any other state the sprites
  // are hidden.
  void UpdateContents() override;
  // The sprites are queued only while the viewer shows a model that is
  // still loading; otherwise they are hidden.
  void DrawContents() override;

  CPrimSprt sprites[kGalleryLoadingSprites];
  int32_t counter = 0;
};
