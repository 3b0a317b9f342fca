#pragma once
// The options' special-contents and special-point shop choices. No options
// screen opens them; each window is only the holder of its menu, built and
// released with it.
//
// Threads: the thread that steps the screen.

#include "game/ui/command_menus.h"
#include "game/ui/window.h"

class COptionSpecialContentsWin : public CUIWindow {
 public:
  COptionScMenu menu;
};

class COptionSpPointShopSelectWin : public CUIWindow {
 public:
  COptionSpPointMenu menu;
};
