/*
 * Puts items and dropped weapons on the field. Every spawn goes through SpawnObjectActor, which
 * reserves an actor index, picks the kind from the object type's words, and then creates the actor
 * at once or queues the request; the other spawn functions only prepare its arguments. A reserved
 * index must end up in an actor or a queued request, or go back to its ring. The manager's lock is
 * taken separately for the queue, the index return and the link, not held across a whole spawn.
 */
#include "game/actor/core/actor_spawn_objects.h"

#include "engine/core/memory/dx9_critical_section.h"
#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_link_table.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_snapshot.h"
#include "game/actor/core/actor_spawn.h"
#include "game/actor/core/spawn_request.h"
#include "game/data/state/weapon_record.h"

namespace {

constexpr int32_t kObjectTypes = 83;
constexpr int32_t kItemKind = 122;
constexpr int32_t kWeaponObjectWord = 4;  // above 23: a weapon
constexpr int32_t kWeaponRecordWord = 6;

// The dropped weapon's weapon type has a class of 7 or less: it is shown
// by a second, variant actor.
bool WeaponTypeHasVariant(int32_t weaponRecord) {
  if (weaponRecord < 0 || weaponRecord > 4943) return false;
  const WeaponRecord* record = GetWeaponRecord(GetWeaponTable(), weaponRecord);
  if (record == nullptr || record->type < 0 || record->type > 124) return false;
  int8_t weaponClass = 0;
  // The class is compared only when the lookup succeeds. Class 7 gets a variant and class 8 does
  // not; a bad record or type number means no variant.
  return GetActorServices().weaponTypeClass(record->type, &weaponClass) && weaponClass <= 7;
}

void FillObjectRequest(ObjectSpawnRequest* request, int32_t kind, int32_t index, int32_t type,
                       const hxgl::S_VECTOR4* position, float value, int32_t extra) {
  // The request is initialised again on each call because SpawnObjectActor fills the same one
  // twice, first for the weapon and then for its variant.
  InitObjectSpawnRequest(request);
  request->base.kind = kind;
  request->base.actorIndex = index;
  request->base.position[0] = position->x;
  request->base.position[1] = position->y;
  request->base.position[2] = position->z;
  request->base.position[3] = position->w;
  request->itemValue = type;
  request->itemFloat = value;
  request->itemValueB = extra;
}

// For a failed immediate spawn only. QueueObjectRequest already returns the index of a request it
// drops, so calling this after it would give the index back twice.
void GiveIndexBack(ActorManager* manager, int32_t kind, int32_t index) {
  EnterLockOrGlobal(manager->lock);
  ReturnRefusedIndex(manager, kind, index);
  LeaveLockOrGlobal(manager->lock);
}

// The variant is found from its weapon through a link in group 0.
void LinkVariant(ActorManager* manager, int32_t weaponIndex, int32_t variantIndex) {
  ActorLinkRecord link;
  EnterLockOrGlobal(manager->lock);
  InitLinkRecord(manager, &link, weaponIndex, kLinkObjectActor);
  SetLinkSpawned(manager, &link, variantIndex);
  AppendLink(&manager->links, 0, link);
  LeaveLockOrGlobal(manager->lock);
}

}  // namespace

int32_t QueueObjectRequest(ActorManager* manager, const ObjectSpawnRequest& request) {
  EnterLockOrGlobal(manager->lock);
  // An unchanged count is how a full queue shows: 5 before and 6 after answers 6, while no change
  // answers 0. Both readings need the same hold of the lock, or another thread's append could hide
  // a refusal.
  const int32_t before = manager->objectSpawnCount;
  AppendObjectSpawnRequest(manager, request);
  int32_t count = manager->objectSpawnCount;
  if (count == before) {
    ReturnActorIndex(manager, request.base.kind, request.base.actorIndex);
    count = 0;
  }
  LeaveLockOrGlobal(manager->lock);
  return count;
}

int32_t SpawnObjectActor(int32_t type, const hxgl::S_VECTOR4* position, float value, int32_t extra,
                         int32_t force) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || position == nullptr || type < 0 || type >= kObjectTypes) return 0;
  // The index is taken as an item's before the real kind is known, yet it is returned under the
  // final kind. This relies on 122, 123 and 125 sharing one ring.
  const int32_t index = TakeActorIndexForKind(manager, kItemKind);
  if (index < 0) return 0;

  int32_t kind = kItemKind;
  int32_t variant = -1;
  int16_t words[10] = {};
  if (GetActorServices().objectTypeWords(type, words) && words[kWeaponObjectWord] > 23) {
    // Flag 0x4 moves the pair from 123 and 124 to 125 and 126; the variant is the weapon's kind
    // plus one.
    const bool modeFour = (GetActorSystemGlobals().frameFlags.load(std::memory_order_relaxed) & 0x4) != 0;
    kind = modeFour ? 125 : 123;
    if (WeaponTypeHasVariant(words[kWeaponRecordWord])) variant = kind + 1;
  }

  ObjectSpawnRequest request;
  FillObjectRequest(&request, kind, index, type, position, value, extra);
  int32_t result = 0;
  // Creating an actor takes a block off the pool's free list without the
  // manager lock, so a parallel pass's step only ever queues.
  const bool inPass = manager->passRunning.load(std::memory_order_acquire) != 0;
  // A weapon with a variant is created at once even without force, ahead of its queued variant.
  // During a pass both are queued, weapon first.
  if (!inPass && (force != 0 || variant >= 0)) {
    result = SpawnActorFromRequestB(request, manager);
    if (result == 0) GiveIndexBack(manager, kind, index);  // no block in the pool
  } else {
    result = QueueObjectRequest(manager, request);
  }

  // No variant without the weapon it shows.
  if (variant >= 0 && result != 0) {
    const int32_t second = TakeActorIndexForKind(manager, variant);
    if (second >= 0) {
      // The variant keeps the first's placement, type and value; no side.
      FillObjectRequest(&request, variant, second, type, position, value, -1);
      // The link is made only once the variant is queued; after a refusal its index is back in the
      // ring and could go to another actor. The weapon stays, and the result still speaks for it
      // alone.
      if (QueueObjectRequest(manager, request) != 0) LinkVariant(manager, index, second);
    }
  }
  return result;
}

int32_t SpawnDroppedItem(int32_t item, const hxgl::S_VECTOR4* position, float angle, int32_t owner,
                         int32_t force) {
  return SpawnObjectActor(item, position, angle, owner, force);
}

void SpawnStageObjectActors(const ActorSnapshotStageObject* entries, int32_t count) {
  if (entries == nullptr) return;
  if (count > kSnapshotStageObjects) count = kSnapshotStageObjects;
  for (int32_t i = 0; i < count; ++i) {
    const ActorSnapshotStageObject& entry = entries[i];
    // Masking off the side bits turns 0x8000000B into type 11 on side 0. An empty entry of all
    // ones becomes 0x3FFFFFFF and fails the range test, so it needs no check of its own.
    const uint32_t type = entry.typeWord & 0x3FFFFFFFu;
    if (type >= static_cast<uint32_t>(kObjectTypes)) continue;
    int32_t side = -1;
    // Bit 31 is tested first, so it wins when both side bits are set.
    if ((entry.typeWord & 0x80000000u) != 0) {
      side = 0;
    } else if ((entry.typeWord & 0x40000000u) != 0) {
      side = 1;
    }
    const hxgl::S_VECTOR4 position{entry.x, entry.y, entry.z, 1.0f};
    SpawnObjectActor(static_cast<int32_t>(type), &position, kFullCircleRange, side, 0);
  }
}

// Type 11 gets no special path: its words choose the kind as for other types, and 0 means no stand
// was made or queued.
int32_t SpawnWeaponStandObject() {
  const hxgl::S_VECTOR4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  return SpawnObjectActor(11, &origin, kFullCircleRange, -1, 0);
}
