#pragma once
// CInfoComSelectStratagem: the info menu's stratagem selection (the stratagem list and its
// decisions join with their owner). This form opens and closes, and goes
// back on cancel or leaves the menu on the pause button.

#include <cstdint>

#include "game/modes/infomenu/im_sub_menu.h"

class CInfoComSelectStratagem : public CIMSubMenu {
 public:
  // Slot 1: the opening and closing run their ticks.
  void Update() override { StepOpenClose(); }
  // Slot 6, while open: cancel and the pause button.
  bool Run() override { return RunReturnInput(); }
  // Slot 9 (open, immediate, flag): the plain opening and closing.
  void Open(int32_t open, int32_t immediate, int32_t flag) override;
};
