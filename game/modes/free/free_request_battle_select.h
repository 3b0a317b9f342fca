#pragma once
// CUiFreeRequestBattleSelectWin: the request battle select window in the
// least form the free main menu needs: the request battle the player
// decided on, or -1 after backing out. Its list and explanation come with
// the free mode's select windows.
//
// Threads: the thread that steps the free menu.

#include <cstdint>

#include "game/ui/window.h"

class CUiFreeRequestBattleSelectWin : public CCtrlWindow {
 public:
  int32_t chosenScenario = -1;
};
