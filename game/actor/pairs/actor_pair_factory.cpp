#include "game/actor/pairs/actor_pair_factory.h"

#include <algorithm>
#include <new>

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_pair_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_spawn.h"
#include "game/actor/core/spawn_request.h"
#include "game/actor/pairs/act_pair_attach.h"
#include "game/actor/pairs/act_pair_clone_unit.h"
#include "game/actor/pairs/act_pair_competition.h"
#include "game/actor/pairs/act_pair_human.h"
#include "game/actor/pairs/act_pair_leftovers.h"
#include "game/actor/pairs/act_pair_ride_unit.h"
#include "game/actor/pairs/act_pair_ss_attack.h"

namespace {

constexpr int32_t kSimpleAttackPairKind = 7;
constexpr int32_t kHandleCheckedIndexLimit = 299;  // partners below 300 are checked by handle
constexpr uint8_t kLastAttachSlot = 7;

bool IndexInRange(int32_t index, int32_t last) { return index >= 0 && index <= last; }

// The size of the kind's class; 0 for a kind without one.
uint32_t PairClassSize(int32_t kind) {
  switch (kind) {
    case kHumanPairKind: return sizeof(CActPairLv1PairHuman);
    case kRidePairKind: return sizeof(CActPairLv1RideUnit);
    case kAttachHumanPairKind: return sizeof(CActPairLv2AttachHuman);
    case kBlowObjectPairKind: return sizeof(CActPairLv1PairBlowObject);
    case kSSAttackPairKind: return sizeof(CActPairLv1SSAttack);
    case kSimpleSSAttackPairKind: return sizeof(CActPairLv1SimpleSSAttack);
    case kCompetitionPairKind: return sizeof(CActPairLv1Competition);
    case kDropWeaponPairKind: return sizeof(CActPairLv1DropWeapon);
    case kDeadUnitPairKind: return sizeof(CActPairLv1DeadUnit);
    case kAttachEventObjectPairKind: return sizeof(CActPairLv1AttachEventObjectActor);
    case kAttachWeaponPairKind: return sizeof(CActPairLv1AttachWeapon);
    case kAttachWeaponActorPairKind: return sizeof(CActPairLv1AttachWeaponActor);
    case kObjectPairKind: return sizeof(CActPairLv1PairObject);
    case kCloneUnitPairKind: return sizeof(CActPairLv1CloneUnit);
    case kCloneUnitTracePairKind: return sizeof(CActPairLv1CloneUnitTrace);
    case kCloneUnitTraceRecyclePairKind: return sizeof(CActPairLv1CloneUnitTraceRecycle);
    case kCloneUnitMirrorPairKind: return sizeof(CActPairLv1CloneUnitMirror);
    case kSummonUnitPairKind: return sizeof(CActPairLv1SummonUnit);
    default: return 0;
  }
}

CActPairBase* ConstructPairOfKind(int32_t kind, void* block) {
  switch (kind) {
    case kHumanPairKind: return new (block) CActPairLv1PairHuman();
    case kRidePairKind: return new (block) CActPairLv1RideUnit();
    case kAttachHumanPairKind: return new (block) CActPairLv2AttachHuman();
    case kBlowObjectPairKind: return new (block) CActPairLv1PairBlowObject();
    case kSSAttackPairKind: return new (block) CActPairLv1SSAttack();
    case kSimpleSSAttackPairKind: return new (block) CActPairLv1SimpleSSAttack();
    case kCompetitionPairKind: return new (block) CActPairLv1Competition();
    case kDropWeaponPairKind: return new (block) CActPairLv1DropWeapon();
    case kDeadUnitPairKind: return new (block) CActPairLv1DeadUnit();
    case kAttachEventObjectPairKind: return new (block) CActPairLv1AttachEventObjectActor();
    case kAttachWeaponPairKind: return new (block) CActPairLv1AttachWeapon();
    case kAttachWeaponActorPairKind: return new (block) CActPairLv1AttachWeaponActor();
    case kObjectPairKind: return new (block) CActPairLv1PairObject();
    case kCloneUnitPairKind: return new (block) CActPairLv1CloneUnit();
    case kCloneUnitTracePairKind: return new (block) CActPairLv1CloneUnitTrace();
    case kCloneUnitTraceRecyclePairKind: return new (block) CActPairLv1CloneUnitTraceRecycle();
    case kCloneUnitMirrorPairKind: return new (block) CActPairLv1CloneUnitMirror();
    case kSummonUnitPairKind: return new (block) CActPairLv1SummonUnit();
    default: return nullptr;
  }
}

CActDataBase* ActorAtIndex(ActorManager* manager, int32_t index) {
  return IndexInRange(index, kLastActorIndex) ? manager->actors[index] : nullptr;
}

// An index reserved for a partner nobody spawned goes back to its ring, or
// it would be lost for the whole battle. False when the request reserved none.
bool ReturnReservedIndex(ActorManager* manager, const PairCreateRequest& request) {
  if (!IndexInRange(request.spawnIndex, kLastActorIndex)) return false;
  ReturnRefusedIndex(manager, request.spawnKind, request.spawnIndex);
  return true;
}

// A request whose owner has gone: the index reserved for a partner goes
// back whatever the kind, or it would be lost for the whole battle; only a
// simple attack also deletes the object it already made.
void DropOwnerlessRequest(ActorManager* manager, const PairCreateRequest& request) {
  // Only an index no actor holds goes back: a spawned object keeps its own.
  if (ReturnReservedIndex(manager, request)) return;
  if (request.kind != kSimpleAttackPairKind) return;
  if (IndexInRange(request.partnerIndex, kHandleCheckedIndexLimit) && !IsActorHandleAlive(request.partnerHandle)) {
    return;
  }
  if (CActDataBase* partner = ActorAtIndex(manager, request.partnerIndex)) DeleteActor(partner, false, false);
}

// The partner the request names: spawned into its reserved index, or an
// existing actor (checked by handle below index 300). Null when none.
CActDataBase* RequestPartner(ActorManager* manager, const PairCreateRequest& request) {
  if (IndexInRange(request.spawnIndex, kLastActorIndex)) {
    ObjectSpawnRequest spawn{};
    InitObjectSpawnRequest(&spawn);
    InitActorRequestRecord(&spawn.base, request.spawnKind, request.spawnIndex);
    SpawnActorFromRequestB(spawn, manager);
    CActDataBase* spawned = ActorAtIndex(manager, request.spawnIndex);
    // A refused spawn leaves its reserved index unused: back to its ring.
    if (spawned == nullptr) ReturnReservedIndex(manager, request);
    return spawned;
  }
  if (IndexInRange(request.partnerIndex, kHandleCheckedIndexLimit) && !IsActorHandleAlive(request.partnerHandle)) {
    return nullptr;
  }
  return ActorAtIndex(manager, request.partnerIndex);
}

void PassParameters(CActPairBase* pair, const PairCreateRequest& request) {
  if (request.attachData != 0) {
    pair->SetAttachData(reinterpret_cast<const void*>(request.attachData), request.attachValue);
  }
  if (request.sourceData != 0) pair->SetSourceData(request.sourceData);
  if (request.definitionTable != nullptr) {
    pair->SetDefinition(request.definitionTable, request.definitionId);
    pair->SetSubDefinition(request.subDefinitionId);
  }
  if (request.linkValue >= 0) pair->SetLinkValue(request.linkValue);
  if (request.kind == kObjectPairKind && request.distance > 0) pair->SetDistance(static_cast<float>(request.distance));
  if (request.kind == kCloneUnitTracePairKind) {
    auto* trace = static_cast<CActPairLv1CloneUnitTrace*>(pair);
    trace->delay = static_cast<float>(request.traceA);
    trace->span = static_cast<float>(request.traceB);
  }
  // The byte after the spawn kind is the attach slot.
  if (request.parameter <= kLastAttachSlot) pair->SetAttachSlot(request.parameter);
  pair->Setup();
}

// True when CreateActorPair would take a block for the kind.
bool PoolHoldsKind(const ActorPairRegistry& registry, int32_t kind) {
  return registry.pairPool.head != nullptr && registry.pairPool.elementSize >= PairClassSize(kind);
}

// One request; false when CreateActorPair refused, which ends the lane.
bool DrainCreateRequest(ActorManager* manager, const PairCreateRequest& request) {
  if (!IsActorHandleAlive(request.ownerHandle)) {
    DropOwnerlessRequest(manager, request);
    return true;
  }
  // A pair that cannot be made spawns no partner: nothing would ever bind
  // or release that actor. A bad kind and a pool without room for the
  // kind still end the lane.
  const bool bound = request.kind >= 0 && request.kind < kPairKindCount;
  if (!IsPairKindBuilt(request.kind) || !PoolHoldsKind(manager->pairs, request.kind)) {
    ReturnReservedIndex(manager, request);
    // A kind whose class is still to come costs the requests behind it nothing.
    return bound && !IsPairKindBuilt(request.kind);
  }
  CActDataBase* owner = manager->actors[request.ownerHandle & 0xFFFFFFu];
  CActDataBase* partner = RequestPartner(manager, request);
  if (partner == nullptr) return true;
  CActPairBase* pair = CreateActorPair(manager, owner, partner, request.kind);
  if (pair == nullptr) return false;
  PassParameters(pair, request);
  return true;
}

}  // namespace

bool IsPairKindBuilt(int32_t kind) { return PairClassSize(kind) != 0; }

uint32_t LargestPairSize() {
  uint32_t largest = 0;
  for (int32_t kind = 0; kind < kPairKindCount; ++kind) largest = std::max(largest, PairClassSize(kind));
  return largest;
}

CActPairBase* CreateActorPair(ActorManager* manager, CActDataBase* owner, CActDataBase* partner, int32_t kind) {
  if (manager == nullptr || owner == nullptr || partner == nullptr) return nullptr;
  ActorPairRegistry* registry = &manager->pairs;
  const uint32_t size = PairClassSize(kind);
  if (size == 0 || registry->pairPool.elementSize < size) return nullptr;
  void* block = PopFree(&registry->pairPool);
  if (block == nullptr) return nullptr;
  CActPairBase* pair = ConstructPairOfKind(kind, block);
  pair->partner = partner;
  pair->kind = kind;
  pair->owner = owner;
  pair->group = owner->GetStatus()->category;
  if (!RegisterPair(registry, pair)) {
    pair->~CActPairBase();
    PushFree(&registry->pairPool, block);
    return nullptr;
  }
  return pair;
}

void ProcessPairCreateRequests(ActorManager* manager) {
  if (manager == nullptr) return;
  ActorPairRegistry* registry = &manager->pairs;
  for (int32_t lane = 0; lane < kPairLaneCount; ++lane) {
    const uint32_t count = std::min(registry->createCounts[lane], static_cast<uint32_t>(kPairRequestsPerLane));
    PairCreateRequest* requests = registry->createRequests[lane];
    uint32_t i = 0;
    for (; i < count; ++i) {
      const bool goOn = DrainCreateRequest(manager, requests[i]);
      ResetPairCreateRequest(&requests[i]);
      if (!goOn) break;
    }
    // The discarded rest gives back the indices it reserved.
    for (++i; i < count; ++i) {
      ReturnReservedIndex(manager, requests[i]);
      ResetPairCreateRequest(&requests[i]);
    }
    registry->createCounts[lane] = 0;
  }
}

void StepPairRegistry(ActorPairRegistry* registry) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || registry != &manager->pairs) return;
  ProcessPairCreateRequests(manager);
}

void InstallActorPairServices(ActorServices* services) {
  if (services == nullptr) return;
  services->largestPairSize = &LargestPairSize;
  services->stepPairRegistry = &StepPairRegistry;
}
