/*
 * Bounds a small counter: a value outside 0..9,998 is dropped, not clamped, so setting 9,999 keeps
 * the old count.
 */
#include "game/data/state/four_digit_counter.h"

void SetFourDigitCounter(FourDigitCounter* counter, int32_t value) {
  if (counter == nullptr || value < 0 || value > kFourDigitCounterMax) return;
  counter->value = static_cast<uint16_t>(value);
}

int32_t GetFourDigitCounter(const FourDigitCounter* counter) {
  return counter != nullptr ? counter->value : 0;
}
