/*
 * Keeps each registered pair in an all-pairs list and, when its level is valid, in that level's
 * list, with per-lane request queues beside them. RegisterPair enters a pair; DissolvePair undoes
 * that and returns the block to the pool, so a pair must not be used after it.
 */
#include "game/actor/core/actor_pair_registry.h"

#include <cstring>

#include "game/actor/core/act_pair_base.h"
#include "game/actor/core/actor_list.h"

void ResetPairCreateRequest(PairCreateRequest* request) {
  *request = PairCreateRequest{0, 0, nullptr, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, -1, -1, -1, 0, -1, -1, -1, 255, 0, 0, 0};
}

void ClearPairRequests(ActorPairRegistry* registry) {
  for (int32_t lane = 0; lane < kPairLaneCount; ++lane) {
    for (PairCreateRequest& request : registry->createRequests[lane]) ResetPairCreateRequest(&request);
    for (PairRemovalRequest& request : registry->removalRequests[lane]) request = PairRemovalRequest{-1, 255, 0};
    registry->createCounts[lane] = 0;
    registry->removalCounts[lane] = 0;
  }
}

void DissolvePair(ActorPairRegistry* registry, CActPairBase* pair) {
  pair->Release();
  RemoveFromNullTerminatedList(registry->allPairs, kPairCapacity, pair);
  if (pair->group >= 0 && pair->group < kPairLevelCount) {
    RemoveFromNullTerminatedList(registry->levelLists[pair->group], kPairCapacity, pair);
  }
  // The kind is saved before ResetToFree overwrites it, since the destructor test needs the old
  // value; the group is used above for the same reason.
  const int32_t kind = pair->kind;
  pair->ResetToFree();
  if (kind >= 0 && kind < kPairKindCount) pair->~CActPairBase();
  PushFree(&registry->pairPool, pair);
}

// Each removal closes the list up, so entry 0 is the next pair until the list is empty.
void ClearAllPairs(ActorPairRegistry* registry) {
  while (CActPairBase* pair = registry->allPairs[0]) DissolvePair(registry, pair);
  ClearPairRequests(registry);
}

bool RegisterPair(ActorPairRegistry* registry, CActPairBase* pair) {
  if (!AddToNullTerminatedList(registry->allPairs, kPairCapacity, pair)) return false;
  if (pair->group >= 0 && pair->group < kPairLevelCount) {
    AddToNullTerminatedList(registry->levelLists[pair->group], kPairCapacity, pair);
  }
  return true;
}

void AppendPairRemovalRequest(ActorPairRegistry* registry, int32_t lane, int16_t actorIndex, uint8_t kind) {
  if (lane < 0 || lane >= kPairLaneCount) return;
  uint32_t& count = registry->removalCounts[lane];
  if (count >= kPairRequestsPerLane) return;
  registry->removalRequests[lane][count++] = PairRemovalRequest{actorIndex, kind, 0};
}

void ResetPairRegistry(ActorPairRegistry* registry) {
  ClearPairRequests(registry);
  // The lists are zeroed here without a Release or destructor call on pairs still in them;
  // ClearAllPairs is the function that makes those calls.
  memset(registry->allPairs, 0, sizeof registry->allPairs);
  memset(registry->levelLists, 0, sizeof registry->levelLists);
  ReleaseActorPool(&registry->pairPool);
  registry->flag = 0;
}
