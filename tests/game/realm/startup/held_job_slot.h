#pragma once
// Reader 0's slot that holds a job, for tests that drive the slot by hand
// (the readers' threads are not started).

#include "game/data/archive/back_readers.h"

inline BackReadSlot* HeldJobSlot(BackReadJob job) {
  for (BackReadSlot& slot : GetBackReader(0).slots) {
    if (slot.job.load() == job) return &slot;
  }
  return nullptr;
}

// The slot given back as if the request had never been made.
inline void ClearHeldJobSlot(BackReadJob job) {
  if (BackReadSlot* slot = HeldJobSlot(job)) {
    slot->state.store(kBackReadFree);
    slot->job.store(nullptr);
  }
}
