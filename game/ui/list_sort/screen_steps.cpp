/*
 * Steps a caller's option value in place by one, wrapping between the ends of 0..4 or 0..8.
 */
#include "game/ui/list_sort/screen_steps.h"

bool StepDownWrap5(int32_t& value) {
  value = value > 0 ? value - 1 : 4;
  return true;
}

bool StepUpWrap5(int32_t& value) {
  value = value < 4 ? value + 1 : 0;
  return true;
}

bool StepDownWrap9(int32_t& value, bool wrap) {
  if (value > 0) {
    --value;
    return true;
  }
  if (!wrap) return false;
  value = 8;
  return true;
}
