/*
 * Hands out ranges of one shared entry store, using a bit set to record which are taken. Taking a
 * slot only sets its bit; releasing clears the bit and resets the entries, so the next taker
 * starts from the rest pose.
 */
#include "game/actor/core/actor_pose_slots.h"

namespace {

constexpr int32_t kLargeSlotBytes = kLargePoseEntries * static_cast<int32_t>(sizeof(PoseEntry));
constexpr int32_t kSmallSlotBytes = kSmallPoseEntries * static_cast<int32_t>(sizeof(PoseEntry));
// Where the small slots would start were slot 0 small: 10 large slots less
// 10 small ones.
constexpr int32_t kSmallSlotBase = kLargePoseSlots * (kLargeSlotBytes - kSmallSlotBytes);

bool IsPoseSlot(int32_t slot) { return slot >= 0 && slot < kPoseSlotCount; }

bool IsUsed(const ActorPoseSlots* slots, int32_t slot) { return (slots->used[slot / 32] >> (slot % 32) & 1u) != 0; }

}  // namespace

// Slot 12 starts at 5,760 + 12 x 2,976 = 41,472 bytes, which is entry 1,296: ten slots of 111 and
// two of 93 lie before it.
int32_t PoseSlotAddress(int32_t slot, int32_t byteOffset) {
  return slot < kLargePoseSlots ? byteOffset + slot * kLargeSlotBytes
                                : byteOffset + kSmallSlotBase + slot * kSmallSlotBytes;
}

int32_t PoseSlotEntryCount(int32_t slot) {
  if (!IsPoseSlot(slot)) return 0;
  return slot < kLargePoseSlots ? kLargePoseEntries : kSmallPoseEntries;
}

int32_t TakePoseSlot(ActorPoseSlots* slots, bool large) {
  if (slots == nullptr) return -1;
  const int32_t first = large ? 0 : kLargePoseSlots;
  const int32_t end = large ? kLargePoseSlots : kPoseSlotCount;
  for (int32_t slot = first; slot < end; ++slot) {
    if (IsUsed(slots, slot)) continue;
    // Slot 40 is bit 8 of word 1.
    slots->used[slot / 32] |= 1u << (slot % 32);
    return slot;
  }
  return -1;
}

void ReleasePoseSlot(ActorPoseSlots* slots, int32_t slot) {
  if (slots == nullptr || !IsPoseSlot(slot)) return;
  slots->used[slot / 32] &= ~(1u << (slot % 32));
  // The address is in bytes, while the store is indexed by entry.
  PoseEntry* entries = &slots->entries[PoseSlotAddress(slot, 0) / static_cast<int32_t>(sizeof(PoseEntry))];
  for (int32_t i = 0; i < PoseSlotEntryCount(slot); ++i) entries[i] = PoseEntry{};
}

PoseEntry* PoseSlotEntries(ActorPoseSlots* slots, int32_t slot) {
  // A slot must be taken before its entries can be reached, so a released number gives null until
  // it is taken again.
  if (slots == nullptr || !IsPoseSlot(slot) || !IsUsed(slots, slot)) return nullptr;
  return &slots->entries[PoseSlotAddress(slot, 0) / static_cast<int32_t>(sizeof(PoseEntry))];
}
