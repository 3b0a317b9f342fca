#include "game/actor/core/actor_pair_steps.h"

#include <atomic>

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_pair_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_services.h"

namespace {

constexpr uint8_t kRemovalAnyKindAbove = 17;

int32_t ActorIndexOf(CActDataBase* actor) { return actor == nullptr ? -1 : actor->GetStatus()->index; }

// The released actors are unlinked from their pairs (ReleaseActorSlot), so
// a pair whose first actor has gone holds null there.
bool FirstActorGone(const ActorManager* manager, CActPairBase* pair) {
  CActDataBase* first = pair->owner;
  if (first == nullptr) return true;
  const int32_t index = ActorIndexOf(first);
  return index < 0 || index > kLastActorIndex || manager->actors[index] != first;
}

bool MatchesRequest(CActPairBase* pair, CActDataBase* requested, int32_t requestedIndex, uint8_t kind) {
  if (kind <= kRemovalAnyKindAbove && pair->kind != kind) return false;
  if (requested != nullptr && pair->IsPartner(requested)) return true;
  return requestedIndex >= 0 && ActorIndexOf(pair->partner) == requestedIndex;
}

void ProcessOneRequest(ActorManager* manager, ActorPairRegistry* registry, const PairRemovalRequest& request) {
  const int32_t index = request.actorIndex;
  CActDataBase* requested = index >= 0 && index <= kLastActorIndex ? manager->actors[index] : nullptr;
  int32_t position = 0;
  while (position < kPairCapacity) {
    CActPairBase* pair = registry->allPairs[position];
    if (pair == nullptr) break;
    if (FirstActorGone(manager, pair) || MatchesRequest(pair, requested, index, request.kind)) {
      DissolvePair(registry, pair);  // the next pair has moved here
      continue;
    }
    ++position;
  }
}

}  // namespace

void ProcessPairRemovalRequests(ActorManager* manager, ActorPairRegistry* registry) {
  // A pair's release may delete its object, which posts that object's
  // request into the lane in work or one already walked; such a request
  // is taken in this walk too, or the object's other pairs would outlive
  // it once the deletions run.
  bool pending = true;
  while (pending) {
    for (int32_t lane = 0; lane < kPairLaneCount; ++lane) {
      for (uint32_t i = 0; i < registry->removalCounts[lane] && i < static_cast<uint32_t>(kPairRequestsPerLane);
           ++i) {
        ProcessOneRequest(manager, registry, registry->removalRequests[lane][i]);
      }
      registry->removalCounts[lane] = 0;
    }
    pending = false;
    for (int32_t lane = 0; lane < kPairLaneCount; ++lane) pending = pending || registry->removalCounts[lane] != 0;
  }
}

void StepPairLevel(int32_t level, ActorPairRegistry* registry) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || level < 0 || level >= kPairLevelCount) return;
  ProcessPairRemovalRequests(manager, registry);
  GetActorServices().stepPairRegistry(registry);
  ProcessPairRemovalRequests(manager, registry);
  CActPairBase** list = registry->levelLists[level];
  int32_t position = 0;
  while (position < kPairCapacity) {
    CActPairBase* pair = list[position];
    if (pair == nullptr) break;
    pair->StepAction();
    if (pair->PostUpdate()) {
      DissolvePair(registry, pair);
      continue;
    }
    ++position;
  }
  ProcessPairRemovalRequests(manager, registry);
}

bool AppendPairCreateRequest(ActorPairRegistry* registry, int32_t lane, const PairCreateRequest& request) {
  if (lane < 0 || lane >= kPairLaneCount) return false;
  // Attack emission appends into another bucket's lane during the
  // parallel pass: the entry is reserved and the count raised in one step.
  std::atomic_ref<uint32_t> count(registry->createCounts[lane]);
  uint32_t taken = count.load(std::memory_order_relaxed);
  do {
    if (taken >= static_cast<uint32_t>(kPairRequestsPerLane)) return false;
  } while (!count.compare_exchange_weak(taken, taken + 1, std::memory_order_relaxed));
  registry->createRequests[lane][taken] = request;
  return true;
}

void RequestActorPairRemoval(CActDataBase* actor) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || actor == nullptr) return;
  CActModuleStatusBase* status = actor->GetStatus();
  AppendPairRemovalRequest(&manager->pairs, status->passLane, static_cast<int16_t>(status->index), 0);
}

void RequestActorPairCreation(CActDataBase* actor, CActDataBase* partner) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || actor == nullptr || partner == nullptr) return;
  const int32_t index = actor->GetStatus()->index;
  PairCreateRequest request;
  ResetPairCreateRequest(&request);
  // The requesting partner (the rider) owns the pair; the actor (the mount)
  // is its second actor, found by index. The drain checks a handle only
  // below index 300, so only there is one taken.
  request.ownerHandle = MakeActorHandle(partner);
  request.partnerHandle = index >= 0 && index < 300 ? MakeActorHandle(actor) : kNoActorHandle;
  request.partnerIndex = static_cast<int16_t>(index);
  request.kind = 6;
  AppendPairCreateRequest(&manager->pairs, partner->GetStatus()->passLane, request);
}
