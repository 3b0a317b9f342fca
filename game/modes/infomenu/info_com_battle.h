#pragma once
// CInfoComBattle: the info menu's battle information command (its pages, the history and
// the purposes join with their owner). This form opens and closes, and
// goes back on cancel or leaves the menu on the pause button.

#include <cstdint>

#include "game/modes/infomenu/im_sub_menu.h"

class CInfoComBattle : public CIMPlainSubMenu {
 public:
  // Written by SetWindowModeWords before an opening: 0 from the command
  // list, 1 from the 0x100000 shortcut; the two pad words follow.
  uint8_t windowMode = 0;
  int32_t padWords[2] = {0, 0};
};
