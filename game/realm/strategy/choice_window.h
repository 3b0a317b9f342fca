#pragma once
// CChoiceWindow: the base of the small choice windows of the command
// steps: a cursor over `count` entries that up and down walk, wrapping
// only on a fresh press, a blink counter stepped each update, and decide
// and cancel taken as they come (a window refuses its own entries).
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/realm/strategy/choice_cursor.h"
#include "game/ui/dominy_window.h"

class CChoiceWindow : public CDominyWindowBase {
 public:
  CChoiceWindow() : CDominyWindowBase(false) {}

  void OnUpdate() override { ++blinkCounter; }
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  bool OnUp(bool fresh) override { return MoveChoiceCursor(&cursor, count, -1, fresh); }
  bool OnDown(bool fresh) override { return MoveChoiceCursor(&cursor, count, 1, fresh); }

  int32_t count = 0;
  int32_t cursor = 0;
  int32_t blinkCounter = 0;
};
