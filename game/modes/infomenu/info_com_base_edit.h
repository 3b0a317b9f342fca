#pragma once
// CInfoComBaseEdit: the info menu's base edit command of the preparation phase (the edits
// and power-ups join with their owner). This form opens and closes, and
// goes back on cancel or on the pause button (it is offered only in the
// preparation phase, where that button goes back too).

#include <cstdint>

#include "game/modes/infomenu/im_sub_menu.h"

class CInfoComBaseEdit : public CIMPlainSubMenu {
 public:
  // Both set to the deciding pad before an opening (SetBaseEditPad).
  int32_t padWords[2] = {0, 0};
};

// Both pad words of the command become `pad`; nothing for a null command.
void SetBaseEditPad(CInfoComBaseEdit* command, int32_t pad);
