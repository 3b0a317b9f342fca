/*
 * Appends entries to fixed-size per-bucket arrays, each bucket with its own count, and empties all
 * three lists with a single memset.
 */
#include "game/actor/core/actor_bucket_lists.h"

#include <cstring>

bool QueueBucketEntry(ActorBucketList* list, int32_t bucket, uint32_t entry) {
  if (list == nullptr || bucket < 0 || bucket >= kBucketListCount) return false;
  int32_t& count = list->counts[bucket];
  if (count < 0 || count >= kBucketListCapacity) return false;
  list->entries[bucket][count++] = entry;
  return true;
}

void ResetActorBucketLists(ActorBucketLists* lists) {
  if (lists != nullptr) std::memset(lists, 0, sizeof *lists);
}
