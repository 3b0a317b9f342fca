#pragma once
// COnlineJoinNetWaitingWin: the online lobby's network waiting window,
// which the realm's online battle window opens while it waits for the
// other side. Built so far in the form the realm's online window drives
// (opened and closed with Activate and Deactivate); its picture comes with
// the online lobby, and until then it draws nothing.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/prim_quad.h"

class COnlineJoinNetWaitingWin : public CDominyWindowBase {
 public:
  COnlineJoinNetWaitingWin() : CDominyWindowBase(false) { quad.SetHidden(true); }

  CPrimQuad quad;
  int32_t value = 0;
};
