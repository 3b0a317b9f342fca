#pragma once
// The pair registry's frame work: the removal requests of the five lanes,
// the steps of one level's pairs, and the requests actor code posts during
// a pass into the lane of its PassLane.

#include <cstdint>

class CActDataBase;
struct ActorManager;
struct ActorPairRegistry;
struct PairCreateRequest;

// Every removal request of lanes 0..4, in lane order, then the counts 0;
// requests that the releases post meanwhile are taken in the same call.
// While any request is processed, pairs whose first actor has left the
// actor table are dissolved too, whatever actor the request names.
void ProcessPairRemovalRequests(ActorManager* manager, ActorPairRegistry* registry);
// Removals, the registry's creation step, removals again; then each pair of
// the level steps (slot 15) and ends when its PostUpdate answers true
// (dissolved, the walk going on at the same place); removals once more.
void StepPairLevel(int32_t level, ActorPairRegistry* registry);
// Appends a creation request to a lane; dropped (false) when the lane holds
// 300 or the lane is not 0..4. The entry is reserved in one atomic step, so
// actors of several buckets may append to one lane at once.
bool AppendPairCreateRequest(ActorPairRegistry* registry, int32_t lane, const PairCreateRequest& request);
// A removal request {the actor's index, kind 0} in the lane of its PassLane.
void RequestActorPairRemoval(CActDataBase* actor);
// A creation request of kind 6, the partner riding the actor, posted by the
// partner in the lane of its own PassLane: the partner's handle as the
// owner's, the actor's index, and the actor's handle when that index is
// below 300 (else -1).
void RequestActorPairCreation(CActDataBase* actor, CActDataBase* partner);
