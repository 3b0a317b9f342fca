#pragma once
// CBattlePurposeWin: the info menu's battle purposes command (the own and candidate purpose
// lists and the detail window join with their owner). States 0 closed, 3
// open: it never moves. This form opens and closes, and goes back on
// cancel or leaves the menu on the pause button.

#include <cstdint>

#include "game/modes/infomenu/im_sub_menu.h"

class CBattlePurposeWin : public CIMPlainSubMenu {
 public:
  // Slot 9 (open, immediate, flag): open and closed at once whatever is asked.
  void Open(int32_t open, int32_t, int32_t) override { OpenOrClose(open, 1); }
  // Slot 16, what the menu calls instead of SetUp when it opens the
  // command: the purpose windows chained and the purpose under the cursor
  // shown; with no windows yet it only forgets the chain.
  virtual void ChainPurposeWindows() { next = nullptr; }
};
