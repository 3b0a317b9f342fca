#include "game/ui/command_menu_window.h"

#include <algorithm>
#include <limits>

#include "game/ui/ui_state.h"

bool StepIndexUp(int32_t* index, int32_t count, bool wrap) {
  if (index == nullptr) return false;
  const int32_t before = *index;
  // The lowest index has no index below it, and a count under 1 has no last
  // index to wrap to: both stay rather than overflow or leave the range.
  if (*index != 0) {
    if (*index != std::numeric_limits<int32_t>::min()) *index -= 1;
  } else if (wrap && count >= 1) {
    *index = count - 1;
  }
  return *index != before;
}

bool WrapIndexToFirst(int32_t* index, bool wrap, int32_t previous) {
  if (index == nullptr) return false;
  if (wrap) *index = 0;
  return *index != previous;
}

bool StepIndexUpCycle8(int32_t* index) {
  if (index == nullptr) return false;
  const int32_t before = *index;
  *index = *index > 0 ? *index - 1 : 7;
  return *index != before;
}

bool StepCommandCursorUp(int32_t* cursor, int32_t visibleCount, bool wrap, bool locked) {
  if (cursor == nullptr || locked) return false;
  const int32_t before = *cursor;
  if (*cursor > 0) {
    *cursor -= 1;
  } else if (wrap && visibleCount > 0) {
    *cursor = visibleCount - 1;
  }
  return *cursor != before;
}

bool StepCommandCursorDown(int32_t* cursor, int32_t visibleCount, bool wrap, bool locked) {
  if (cursor == nullptr || locked) return false;
  const int32_t before = *cursor;
  if (*cursor < visibleCount - 1) {
    *cursor += 1;
  } else if (wrap) {
    *cursor = 0;
  }
  return *cursor != before;
}

void StepCommandMenuCounters(int32_t* cycle, int32_t* open, int32_t* blink) {
  const int32_t ticks = GetStepTicks();
  *cycle = StepPhase(*cycle, kCommandMenuCycleTicks);
  *open = std::min(*open + ticks, kCommandMenuOpenTicks);
  *blink = StepPhase(*blink, kCommandMenuBlinkTicks);
}
