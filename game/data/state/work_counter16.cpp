/*
 * Guards a 16-bit count by dropping out-of-range writes instead of clamping them.
 */
#include "game/data/state/work_counter16.h"

void SetWorkCounter16(WorkCounter16* counter, int32_t value) {
  // Checked before the narrowing cast, which would turn 65,536 into 0.
  if (counter == nullptr || value < 0 || value > kWorkCounter16Max) return;
  counter->value = static_cast<uint16_t>(value);
}

int32_t GetWorkCounter16(const WorkCounter16* counter) {
  return counter != nullptr ? counter->value : 0;
}
