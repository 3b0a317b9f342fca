#pragma once
// What the two region windows share: their fixed place beside the
// land-selection maps, no own opening or update, and decide and cancel
// always consumed (the listener told when set).
//
// Threads: the thread that steps the owning screen.

#include "game/ui/dominy_window.h"

class CDominyRegionWindowBase : public CDominyWindowBase {
 public:
  CDominyRegionWindowBase(float atX, float atY);
  ~CDominyRegionWindowBase() override = default;

  void OnOpen() override {}
  void OnUpdate() override {}
  bool OnDecide() override;
  bool OnCancel() override;

  WindowHandler decideListener;
  WindowHandler cancelListener;
};
