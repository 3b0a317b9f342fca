#pragma once
// The effect id groups that decide where an id's effect data come from,
// and the 16-bit keys by which the resident table and the effect packs name
// the ids of their effect files.
//
// Shared-pack ids: 0..521, 2044..2093, 2441..2449 (581 ids).
// Actor-pack ids: 522..1393, 2294..2440, 2450..2644 (1,214 ids).
// The owner tables of the packs index an id by its position inside its
// group, the ranges taken in the order given.

#include <cstdint>

namespace Effect {

enum EffectIdGroup : int32_t {
  kSharedPackGroup = 0,
  kActorPackGroup = 1,
};

inline constexpr int32_t kSharedGroupIdCount = 581;
inline constexpr int32_t kActorGroupIdCount = 1214;

// The position of `id` inside its group, or -1 when it is not in it.
int32_t SharedGroupIndex(int32_t id);
int32_t ActorGroupIndex(int32_t id);
// The id at a position of a group, or -1 past the group.
int32_t SharedGroupId(int32_t index);
int32_t ActorGroupId(int32_t index);

// Key bits: 15 the group's second range, else 13 its third range, else its
// first; 14 forces the actor-pack group whatever the default; the rest is
// the id's offset from the range base.
inline constexpr uint16_t kKeySecondRange = 0x8000;
inline constexpr uint16_t kKeyActorGroup = 0x4000;
inline constexpr uint16_t kKeyThirdRange = 0x2000;

// The id a key names in `defaultGroup`, or -1 when its offset lies past
// the end of the range it selects (a damaged key).
int32_t DecodeEffectKey(uint16_t key, EffectIdGroup defaultGroup);
// The key DecodeEffectKey turns into `id` with `defaultGroup` (bit 14 set
// only for an actor-pack id under the shared default); -1 for an id
// outside both groups. The writers of the pack files use it.
int32_t EncodeEffectKey(int32_t id, EffectIdGroup defaultGroup);

}  // namespace Effect
