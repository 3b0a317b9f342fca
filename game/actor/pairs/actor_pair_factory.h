#pragma once
// The pair factory and the creation drain: the class of a pair kind built in
// a block of the registry's pool, and the requests of the five creation
// lanes turned into live, set-up pairs. Runs on the thread that steps the
// actor manager, between the parallel passes.
//
// Every kind 0..17 has its class: 0, 1 and 16 (the held weapons and the
// event object), 2 and 17 (the grab pairs), 3, 4, 5 and 7 (the object and
// attack pairs), 6 (the ride pair), 8 to 11 and 13 (the clone and summon
// pairs), 12 (the contest), 14 (the dropped weapon), 15 (the leftover
// body). No partner is spawned for a request that cannot become a pair (a
// bad kind, a pool empty or too small for the kind): its reserved index
// goes back instead, as does that of a request whose owner has gone.

#include <cstdint>

class CActDataBase;
class CActPairBase;
struct ActorManager;
struct ActorPairRegistry;
struct ActorServices;

// True for a kind whose class this library builds.
bool IsPairKindBuilt(int32_t kind);
// The block every built pair class fits in.
uint32_t LargestPairSize();
// Takes the first free pool block and builds the kind's class in it:
// partner, kind, owner and group (the owner's update group) set, appended
// to its group list and the all-pairs list. Setup is not called. Null,
// with nothing taken, for an empty pool, a kind without a class, a pool
// whose blocks are too small for it, or a missing owner or partner.
CActPairBase* CreateActorPair(ActorManager* manager, CActDataBase* owner, CActDataBase* partner, int32_t kind);
// The creation drain over lanes 0..4 in order; every request is reset and
// every count is 0 afterwards. A request refused for a kind outside
// 0..17, for a pool without a block for its kind, or by CreateActorPair
// discards the rest of that lane (their reserved indices go back).
void ProcessPairCreateRequests(ActorManager* manager);
// The registry step the frame phases reach through ActorServices: the
// drain of the manager that owns the registry.
void StepPairRegistry(ActorPairRegistry* registry);
// This library's ActorServices members: the pair pool's block size and
// the registry step.
void InstallActorPairServices(ActorServices* services);
