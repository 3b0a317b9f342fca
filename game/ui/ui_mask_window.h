#pragma once
// CUiMaskWindow: the residence's first window, with no contents of its
// own. What it shows is what the window base draws for any window: the
// dimming sprite while its dimming byte is on, inside the open and close
// animation. It keeps one sprite that nothing sets up or draws.
//
// Threads: the thread that steps the residence.

#include "game/ui/dominy_window.h"
#include "game/ui/prim_sprt.h"

class CUiMaskWindow : public CDominyWindowBase {
 public:
  CUiMaskWindow() : CDominyWindowBase(false) {}
  void DrawContents() override {}

  CPrimSprt sprite;
};
