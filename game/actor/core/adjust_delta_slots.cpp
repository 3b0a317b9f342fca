/*
 * Lends out the pose-difference slots by flipping bits in the free mask: taking clears a slot's
 * bit, giving back sets it and clears the rotations, so the next taker starts from cleared ones.
 */
#include "game/actor/core/adjust_delta_slots.h"

#include <bit>

namespace {

bool IsSlot(int32_t slot) { return slot >= 0 && slot < kAdjustDeltaSlotCount; }

}  // namespace

int32_t TakeAdjustDeltaSlot(AdjustDeltaSlots* slots) {
  if (slots == nullptr) return -1;
  const uint32_t free = slots->freeMask & kAdjustDeltaAllFree;
  if (free == 0) return -1;
  // The lowest set bit is the slot: a mask of 0x3FC gives slot 2 and leaves 0x3F8.
  const int32_t slot = std::countr_zero(free);
  slots->freeMask &= ~(1u << slot);
  return slot;
}

void GiveBackAdjustDeltaSlot(AdjustDeltaSlots* slots, int32_t slot) {
  if (slots == nullptr || !IsSlot(slot)) return;
  slots->freeMask |= 1u << slot;
  for (hxgl::S_VECTOR4& q : slots->rotations[slot]) q = hxgl::S_VECTOR4{};
}

hxgl::S_VECTOR4* AdjustDeltaRotations(AdjustDeltaSlots* slots, int32_t slot) {
  return slots != nullptr && IsSlot(slot) ? slots->rotations[slot] : nullptr;
}

void ResetAdjustDeltaSlots(AdjustDeltaSlots* slots) {
  for (int32_t slot = 0; slot < kAdjustDeltaSlotCount; ++slot) GiveBackAdjustDeltaSlot(slots, slot);
}
