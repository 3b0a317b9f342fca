#pragma once
// The per-bucket lists the actions fill during the parallel action pass and
// the battle reads after it: the actors parked for want of resources, the
// actors frozen for an event, and the pair events (an actor's partner in a
// pair of kind 4 that took an action request). Each bucket (0..4, the pass
// lane written into the actor's Status module) is written only by the
// actors stepped in it, so no entry needs a lock.

#include <cstdint>

inline constexpr int32_t kBucketListCount = 5;
inline constexpr int32_t kBucketListCapacity = 300;
// The code of a parked or frozen entry: the 16-bit actor index followed by
// the 16-bit value 255.
inline constexpr uint32_t kBucketEntryActorCode = 0x00FF0000u;
// The flag of a pair-event entry beside the partner's 16-bit index.
inline constexpr uint32_t kBucketEntryPairEvent = 0x40000u;

struct ActorBucketList {
  uint32_t entries[kBucketListCount][kBucketListCapacity];
  int32_t counts[kBucketListCount];
};

struct ActorBucketLists {
  ActorBucketList parked;
  ActorBucketList frozen;
  ActorBucketList pairEvents;
};

// Appends the entry to the bucket's list; false (nothing kept) for a full
// list, a bucket outside 0..4 or no list.
bool QueueBucketEntry(ActorBucketList* list, int32_t bucket, uint32_t entry);
// The parked or frozen entry of an actor index.
inline uint32_t ActorBucketEntry(int32_t index) {
  return (static_cast<uint32_t>(index) & 0xFFFFu) | kBucketEntryActorCode;
}
// Every list of every bucket emptied.
void ResetActorBucketLists(ActorBucketLists* lists);
