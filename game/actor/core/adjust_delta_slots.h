#pragma once
// The pose-difference slots of the actor manager: ten slots of 59 bone
// rotations that the pose adjusters capture from two motions and turn the
// saved pose by, with a mask of the free ones (bit set = free). Taken and
// given back in the actor model phase on the thread that steps the actors.

#include <cstdint>

#include "engine/core/math/vector4.h"

inline constexpr int32_t kAdjustDeltaSlotCount = 10;
inline constexpr int32_t kAdjustDeltaBones = 59;
inline constexpr uint32_t kAdjustDeltaAllFree = (1u << kAdjustDeltaSlotCount) - 1u;

struct AdjustDeltaSlots {
  hxgl::S_VECTOR4 rotations[kAdjustDeltaSlotCount][kAdjustDeltaBones] = {};
  uint32_t freeMask = kAdjustDeltaAllFree;
};

// The lowest free slot, now taken; -1 when none is free or without slots.
int32_t TakeAdjustDeltaSlot(AdjustDeltaSlots* slots);
// Marks the slot free and clears its rotations; a slot outside 0..9
// changes nothing.
void GiveBackAdjustDeltaSlot(AdjustDeltaSlots* slots, int32_t slot);
// The slot's 59 rotations; null for a slot outside 0..9 or without slots.
hxgl::S_VECTOR4* AdjustDeltaRotations(AdjustDeltaSlots* slots, int32_t slot);
// Every slot free and cleared.
void ResetAdjustDeltaSlots(AdjustDeltaSlots* slots);
