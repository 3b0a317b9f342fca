#pragma once
// The actor manager's pose slots: stored poses of the copy actors (clones
// show the pose their source had). 75 slots marked in a bit set; slots
// 0..9 hold 111 entries for people, slots 10..74 hold 93 for the rest,
// laid back to back in one store.
//
// Taken and given back on the stepping thread (a copy model's Setup and
// Shutdown); not locked.

#include <cstdint>

#include "engine/core/math/vector4.h"

inline constexpr int32_t kPoseSlotCount = 75;
inline constexpr int32_t kLargePoseSlots = 10;  // slots 0..9
inline constexpr int32_t kLargePoseEntries = 111;
inline constexpr int32_t kSmallPoseEntries = 93;

// One stored bone: translation, then rotation quaternion (x, y, z, w).
struct PoseEntry {
  hxgl::S_VECTOR4 translation{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 rotation{0.0f, 0.0f, 0.0f, 1.0f};
};
static_assert(sizeof(PoseEntry) == 32);

inline constexpr int32_t kPoseSlotEntries = kLargePoseSlots * kLargePoseEntries +
                                            (kPoseSlotCount - kLargePoseSlots) * kSmallPoseEntries;

struct ActorPoseSlots {
  uint32_t used[(kPoseSlotCount + 31) / 32] = {};
  PoseEntry entries[kPoseSlotEntries];
};

// Byte offset `b` into slot `a`'s entries within the store: b + a x 3,552
// for a large slot, b + 5,760 + a x 2,976 for a small one (the same as
// 35,520 + (a - 10) x 2,976).
int32_t PoseSlotAddress(int32_t slot, int32_t byteOffset);
// How many entries the slot holds: 111, 93, or 0 for no slot.
int32_t PoseSlotEntryCount(int32_t slot);

// The first free slot of 0..9 (`large`) or 10..74, marked used; -1 when
// that range has none (a large request never takes a small slot).
int32_t TakePoseSlot(ActorPoseSlots* slots, bool large);
// Frees the slot and puts its entries back to rest (no translation, no
// turn); nothing for a slot outside 0..74.
void ReleasePoseSlot(ActorPoseSlots* slots, int32_t slot);
// The slot's first entry (PoseSlotEntryCount of them follow); null for a
// slot outside 0..74 or one not taken.
PoseEntry* PoseSlotEntries(ActorPoseSlots* slots, int32_t slot);
