#include "game/actor/core/actor_removal.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_pair_base.h"
#include "game/actor/core/actor_kind_choice.h"
#include "game/actor/core/status_kind_sets.h"
#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_list.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_steps.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_spawn.h"
#include "game/data/state/character_record.h"

// Sections: slots and pairs, deletion, despawn and fade, entry points.

namespace {

constexpr uint8_t kEveryPairKind = 255;
constexpr int32_t kItemFirstIndex = 1702;
constexpr int32_t kItemLastIndex = 1801;
constexpr int32_t kFadePool = 6;
constexpr int16_t kMountedClassCode = 183;

ActorManager* Manager() { return GetActorManager(); }

CActDataBase* ActorAt(ActorManager* manager, int32_t index) { return ActorAtIndex(manager, index); }

// A released actor must not be read through a pair that outlives it: the
// pair keeps null in its place, which the removal step takes for "gone".
void UnlinkFromPairs(ActorPairRegistry* registry, CActDataBase* actor) {
  for (int32_t i = 0; i < kPairCapacity && registry->allPairs[i] != nullptr; ++i) {
    CActPairBase* pair = registry->allPairs[i];
    if (pair->owner == actor) pair->owner = nullptr;
    if (pair->partner == actor) pair->partner = nullptr;
  }
}

}  // namespace

// ----------------------------------------------------------- slots and pairs

void ShutdownActorModules(CActDataBase* actor) {
  actor->GetBehavior()->Reset();
  actor->GetEffect()->Stop();
  actor->GetMotion()->Reset();
  actor->GetInput()->Reset();
  actor->GetCollision()->Reset();
  actor->GetModel()->Shutdown();
  actor->GetAction()->Reset();
  actor->GetPosition()->Reset();
  actor->GetStatus()->Reset();
}

void ReleaseActorSlot(int32_t category, ActorManager* manager, CActDataBase* actor, int32_t kind, int32_t index) {
  UnregisterActor(category, actor, manager);
  // A queued actor released at once leaves no entry behind for the drain.
  RemoveFromNullTerminatedList(manager->deferredDeletions, kActorSlotCount, actor);
  const bool validIndex = index >= 0 && index <= kLastActorIndex;
  if (validIndex) manager->holdFlags[index] = 0;
  ReturnActorIndex(manager, kind, index);
  if (validIndex) {
    manager->generations[index] = static_cast<uint8_t>((manager->generations[index] + 1) % 255);
    ClearShotTableEntries(manager, index);
    if (manager->actors[index] == actor) manager->actors[index] = nullptr;
  }
  UnlinkFromPairs(&manager->pairs, actor);
  // The watch list keeps no entry for an actor going back to its pool.
  RemoveActorFromWatchList(&manager->watchList, actor);
  // Nor do the enclosure outlines, which the next frame's marker update
  // still walks; and a released unit owns none of them (its deletion freed
  // its slots, but it may have placed an object since), or the next actor
  // at its index would.
  ForgetGroupMember(&manager->unitGroups, actor);
  ClearActorGroupSlot(&manager->unitGroups, index);
  if (kind >= 0 && kind < kActorKindCount) {
    actor->~CActDataBase();
    PushFree(&manager->pools[PoolForKind(kind)], actor);
  }
}

void RemoveActorFromLists(ActorPairRegistry* registry, CActDataBase* actor) {
  const int32_t index = actor->GetStatus()->index;
  int32_t position = 0;
  while (position < kPairCapacity) {
    CActPairBase* pair = registry->allPairs[position];
    if (pair == nullptr) break;
    const bool second = pair->partner != nullptr && pair->partner->GetStatus()->index == index;
    if (pair->IsPartner(actor) || second) {
      DissolvePair(registry, pair);  // the next pair has moved here
      continue;
    }
    ++position;
  }
}

int32_t FindSideListActorType6(ActorPairRegistry* registry, CActDataBase* actor) {
  if (registry == nullptr || actor == nullptr) return -1;
  const int32_t level = actor->GetStatus()->category;
  if (level < 0 || level >= kPairLevelCount) return -1;
  CActPairBase* const* list = registry->levelLists[level];
  for (int32_t i = 0; i < kPairCapacity && list[i] != nullptr; ++i) {
    CActPairBase* pair = list[i];
    if (pair->kind != 6 || !pair->IsPartner(actor)) continue;
    return pair->PartnerIndex();
  }
  return -1;
}

// ------------------------------------------------------------------ deletion

void ClearActorGroupSlot(CActDataBase* actor) {
  ActorManager* manager = Manager();
  if (manager == nullptr || actor == nullptr) return;
  ClearActorGroupSlot(&manager->unitGroups, actor->GetStatus()->index);
}

void DeleteActor(CActDataBase* actor, bool immediate, bool unlocked) {
  ActorManager* manager = Manager();
  if (manager == nullptr || actor == nullptr) return;
  ClearActorGroupSlot(actor);
  if (immediate) {
    RemoveActorFromLists(&manager->pairs, actor);
    DestroyActorNow(actor, manager);
    return;
  }
  CActModuleStatusBase* status = actor->GetStatus();
  AppendPairRemovalRequest(&manager->pairs, status->passLane, static_cast<int16_t>(status->index), kEveryPairKind);
  if (unlocked) {
    QueueActorDeletionUnlocked(actor, manager);
  } else {
    QueueActorDeletion(actor, manager);
  }
}

// --------------------------------------------------------- despawn and fade

namespace {

bool TakesFadePath(ActorManager* manager, CActDataBase* actor) {
  CActModuleStatusBase* status = actor->GetStatus();
  const int32_t kind = status->kind;
  const bool fadingKind = (kind >= 0 && kind <= 42) || (kind >= 49 && kind <= 66);
  if (!fadingKind || IsStatusKindInSubSet(status)) return false;
  const int32_t model = status->GetModelId();
  if (model >= 0 && model <= 99) return false;
  if ((status->FirstFlags() & kStatusDead) == 0) return false;
  if (!actor->GetModel()->IsLoaded()) return false;
  return manager->unitListFreeze != 0 && manager->indexRings[kFadePool - 1].count > 0;
}

}  // namespace

void DespawnActor(int32_t index) {
  ActorManager* manager = Manager();
  GetActorServices().bindCharaRscSlotToActor(index, false);
  CActDataBase* actor = ActorAt(manager, index);
  if (actor == nullptr) return;
  CActModuleStatusBase* status = actor->GetStatus();

  int32_t mount = -1;
  const CharacterRecord row = ReadCharacterRow(ResolveActorSlotId(index));
  if (row.typeCode == kMountedClassCode && (status->FirstFlags() & kStatusDead) == 0) {
    mount = FindSideListActorType6(&manager->pairs, actor);
  }
  RemoveFromUnitList(actor);

  ClearActorGroupSlot(actor);
  if (TakesFadePath(manager, actor)) {
    AppendPairRemovalRequest(&manager->pairs, status->passLane, static_cast<int16_t>(index), kEveryPairKind);
    QueueActorDeletionUnlocked(actor, manager);
    RequestFadeActor(actor);
  } else {
    RemoveActorFromLists(&manager->pairs, actor);
    DestroyActorNow(actor, manager);
  }
  if (mount >= 150 && mount <= 299) {
    if (CActDataBase* ridden = ActorAt(manager, mount)) DeleteActor(ridden, true, false);
  }
}

namespace {

// A request the actor's full lane turns away gives the index it took back
// to its ring: no spawn will ever use it.
void AppendDependentRequest(CActDataBase* actor, int32_t newIndex, int8_t pairKind, int8_t newKind,
                            uint8_t parameter) {
  ActorManager* manager = Manager();
  PairCreateRequest request;
  ResetPairCreateRequest(&request);  // words 0-2 and 5 zero, word 4 and 7 -1
  request.ownerHandle = MakeActorHandle(actor);
  request.spawnIndex = static_cast<int16_t>(newIndex);
  request.kind = pairKind;
  request.spawnKind = newKind;
  request.parameter = parameter;
  if (!AppendPairCreateRequest(&manager->pairs, actor->GetStatus()->passLane, request) && newIndex >= 0) {
    ReturnActorIndex(manager, newKind, newIndex);
  }
}

}  // namespace

void RequestFadeActor(CActDataBase* actor) {
  ActorManager* manager = Manager();
  if (manager == nullptr || actor == nullptr) return;
  CActModuleStatusBase* status = actor->GetStatus();
  int8_t fadeKind = IsStatusKindInMainSet(status) ? 92 : 91;
  if ((status->FirstFlags() & kStatusOfficer) != 0 && (status->SecondFlags() & kStatusSecondEditData) != 0) {
    fadeKind = 93;
  }
  const int32_t index = TakeActorIndexForKind(manager, fadeKind);
  // A request without an index would spawn nothing and keep the owner's
  // fade from ever finishing; it is not posted.
  if (index < 0) return;
  AppendDependentRequest(actor, index, 15, fadeKind, 0xFF);
}

void RequestWeaponActor(CActDataBase* actor, int32_t parameter) {
  ActorManager* manager = Manager();
  if (manager == nullptr || actor == nullptr) return;
  const int32_t index = TakeActorIndexForKind(manager, 94);
  AppendDependentRequest(actor, index, 1, 94, static_cast<uint8_t>(parameter));
}

// ------------------------------------------------------------- entry points

void DestroyActorAt(int32_t index) {
  ActorManager* manager = Manager();
  CActDataBase* actor = ActorAt(manager, index);
  if (actor == nullptr) return;
  ClearActorGroupSlot(actor);
  RemoveActorFromLists(&manager->pairs, actor);
  DestroyActorNow(actor, manager);
}

void DeleteActorAt(int32_t index, bool immediate) {
  if (CActDataBase* actor = ActorAt(Manager(), index)) DeleteActor(actor, immediate, false);
}

void DeleteActorNowAt(int32_t index) { DeleteActorAt(index, true); }

ActorManager* DestroyItemActors() {
  ActorManager* manager = Manager();
  for (int32_t index = kItemFirstIndex; index <= kItemLastIndex; ++index) DestroyActorAt(index);
  return manager;
}

int32_t DeleteLeadActor(bool immediate) {
  CActDataBase* actor = ActorAt(Manager(), 0);
  if (actor == nullptr) return 0;
  DeleteActor(actor, immediate, false);
  return 1;
}
