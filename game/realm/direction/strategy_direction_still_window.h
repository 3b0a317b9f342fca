#pragma once
// CStrategyDirectionStillWindow: the still picture of a direction scene.
// It holds its picture sprite for the scene's owner and draws nothing of
// its own; opening it is what marks the scene's picture step, whose
// answer leads to the name entry.

#include "game/ui/dominy_window.h"
#include "game/ui/prim_sprt.h"

class CStrategyDirectionStillWindow : public CDominyWindowBase {
 public:
  CStrategyDirectionStillWindow() : CDominyWindowBase(false) {}
  void DrawContents() override {}

  CPrimSprt picture;
};
