#pragma once
// CDictBaseWindow: the base of every dictionary window. Its owner and back
// callback are the CUIWindow pair (userData, callback): an entry window
// calls its owner's callback when the user cancels in it. The chain to the
// next window is CWindow::next.
//
// Slots as the dictionary windows use them: 13 (OnOpen) set-up, 14
// (OnClose) tear-down, 15 update hook, 16 and 17 draw hooks before and
// after the frame primitives, 18 open or close, 19 spare.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/window.h"

class CDictBaseWindow : public CPartWindow {
 public:
  using CUIWindow::Open;

  // Slot 18. Open: at rest at once when immediate, else opening over 12
  // ticks (nothing while opening already). Close: closed at once when
  // immediate, else closing over 8 ticks (nothing while closing already).
  virtual void OpenClose(bool open, bool immediate);
  // Slot 19: spare.
  virtual void Spare() {}

  // Calls the owner's back callback with the owner.
  void GoBack() { CallWindowCallback(this); }

  uint8_t busy = 0;
};
