#pragma once
// The base of the realm's four shop windows: a controller that its owner
// sets up (slot 14), attaches to the frame, gives its callback pair
// (CUIWindow::userData, callback) and opens; its close hands back to the
// callback pair once.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

#include "game/ui/window.h"

class CRealmShopWindow : public CCtrlWindow {
 public:
  // Slot 9: open with `show`, closed without; the callback pair is not run.
  void Open(int32_t show, int32_t, int32_t) override;
  // Closes and, when it was open, runs the owner's callback pair once (a
  // pair without an object or a function is not called).
  void Close();
  bool IsOpen() const { return opened != 0; }

  uint8_t opened = 0;
};
