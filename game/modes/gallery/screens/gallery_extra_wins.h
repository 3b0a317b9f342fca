#pragma once
// The gallery's note and treasure-house windows. The gallery's main menu
// leads to neither; each window is only the holder of its menu, built and
// released with it.
//
// Threads: the thread that steps the screen.

#include "game/ui/command_menus.h"
#include "game/ui/window.h"

class CGalleryNoteWin : public CUIWindow {
 public:
  CGalleryNoteMenu menu;
};

class CGalleryTreasureHouseWin : public CUIWindow {
 public:
  CGalleryTreasureHouseMenu menu;
};
