#pragma once
// CInfoComBaseEdit: the info menu's base edit command of the preparation phase (the edits
// and power-ups join with their owner). This form opens and closes, and
// goes back on cancel or on the pause button (it is offered only in the
// preparation phase, where that button goes back too).

#include <cstdint>

#include "game/modes/infomenu/im_sub_menu.h"

class CInfoComBaseEdit : public CIMSubMenu {
 public:
  // Slot 1: the opening and closing run their ticks.
  void Update() override { StepOpenClose(); }
  // Slot 6, while open: cancel and the pause button.
  bool Run() override { return RunReturnInput(); }
  // Slot 9 (open, immediate, flag): the plain opening and closing.
  void Open(int32_t open, int32_t immediate, int32_t flag) override;
  // Both set to the deciding pad before an opening (SetBaseEditPad).
  int32_t padWords[2] = {0, 0};
};

// Both pad words of the command become `pad`; nothing for a null command.
void SetBaseEditPad(CInfoComBaseEdit* command, int32_t pad);
