/*
 * Turns an action event's bytes into spawn requests placed at the acting actor. The byte at offset
 * 2 selects the case, and the actor's status or further bytes settle kind and parameters. For each
 * object an actor index is taken, a request is built from the actor's position and rotation, and
 * the request is queued together with a link to its owner. Request and link go in under one hold
 * of the manager's lock, and an index whose request finds no room is given back.
 */
#include "game/actor/action/action_spawns.h"

#include <bit>

#include "engine/core/memory/dx9_critical_section.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_behavior_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_link_table.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/spawn_request.h"
#include "game/actor/core/status_kind_sets.h"

namespace {

// Byte offsets into the event record. The furthest read is byte 11, so an event passed in needs at
// least 12 readable bytes.
constexpr int32_t kEventKindByte = 2;
constexpr int32_t kEventB = 7;
constexpr int32_t kEventC = 9;
constexpr int32_t kEventD = 11;

constexpr int32_t kSummonW = 87;
constexpr int32_t kSummonX = 88;
constexpr int32_t kSummonY = 89;
constexpr int32_t kCarrierZ = 90;

bool IsSpecialThrower(int32_t kind) {
  return (kind >= 13 && kind <= 17) || kind == 34 || kind == 35 || kind == 40 || kind == 50 || kind == 51 ||
         kind == 58 || kind == 59 || (kind >= 82 && kind <= 86) || kind == 93 || kind == 127 || kind == 129;
}

SpawnRequest RequestAtActor(CActDataBase* actor, int32_t kind, int32_t index) {
  SpawnRequest request;
  InitActorRequestRecord(&request, kind, index);
  CActModulePositionBase* position = actor->GetPosition();
  const hxgl::S_VECTOR4& at = position->Position;
  request.position[0] = at.x;
  request.position[1] = at.y;
  request.position[2] = at.z;
  request.position[3] = at.w;
  const hxgl::S_VECTOR4* rotation = position->GetRotation();
  // The orientation words hold the floats' bit patterns. An ordinary conversion would cut 1.5 down
  // to 1, whereas the cast keeps it as 0x3FC00000.
  request.orientation[0] = std::bit_cast<uint32_t>(rotation->x);
  request.orientation[1] = std::bit_cast<uint32_t>(rotation->y);
  request.orientation[2] = std::bit_cast<uint32_t>(rotation->z);
  return request;
}

// Queues the request and links it to its owner, in one hold of the lock.
// A full queue gives the index back and links nothing: false.
bool QueueAndLink(ActorManager* manager, const SpawnRequest& request, CActDataBase* owner, uint8_t linkKind,
                  const uint8_t* event) {
  CActModuleStatusBase* status = owner->GetStatus();
  EnterLockOrGlobal(manager->lock);
  // Success is read from the growth of the count, so both reads must stay inside the same hold of
  // the lock; otherwise another thread's request could be taken for this one.
  const int32_t before = manager->spawnCount;
  AppendSpawnRequest(manager, request);
  const bool queued = manager->spawnCount != before;
  if (!queued) {
    ReturnActorIndex(manager, request.kind, request.actorIndex);
  } else {
    ActorLinkRecord link;
    InitLinkRecord(manager, &link, status->index, linkKind);
    // The link stores the pointer and not the bytes, so the event data must stay in place for as
    // long as the link is read.
    link.event = event;
    SetLinkSpawned(manager, &link, request.actorIndex);
    AppendLink(&manager->links, status->category, link);
  }
  LeaveLockOrGlobal(manager->lock);
  return queued;
}

// Runs only once the carrier's request is queued, so the mount target names an index that has a
// request behind it. It takes the lock anew, after QueueAndLink has released it.
void AnnounceCarrier(ActorManager* manager, CActDataBase* actor, int32_t carrier) {
  CActModuleStatusBase* status = actor->GetStatus();
  actor->GetBehavior()->SetMountTarget(carrier);
  ActorLinkRecord link;
  EnterLockOrGlobal(manager->lock);
  InitLinkRecord(manager, &link, status->index, kLinkAnnouncedCarrier);
  AppendLink(&manager->links, status->category, link);
  LeaveLockOrGlobal(manager->lock);
}

}  // namespace

void SpawnEventObjects(CActDataBase* actor, const uint8_t* event) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || actor == nullptr || event == nullptr) return;
  CActModuleStatusBase* status = actor->GetStatus();
  const bool special = IsSpecialThrower(status->kind);
  const bool flag2 = (status->SecondFlags() & 0x1u) != 0;
  // Adding 5 selects a second set of kinds: 72, 73 and 76 become 77, 78 and 81. It has no effect
  // when special or flag2 has already chosen the kind.
  const int32_t extra = IsStatusKindInMainSet(status) ? 5 : 0;

  int32_t kind = 0;
  int32_t count = 1;
  uint8_t linkKind = kLinkEventObject;
  int32_t parameter = event[kEventB] > 12 ? 0 : event[kEventB];
  switch (event[kEventKindByte]) {
    case 5:
      // The character constants are plain kind numbers: 'V' is 86 and 'G' is 71, and the cases
      // below use 'R' 82, 'C' 67, 'S' 83 and 'D' 68.
      kind = special ? 'V' : flag2 ? 'G' : 76 + extra;
      // The event gives the number of objects here, and a count of 0 spawns nothing.
      count = event[kEventC];
      linkKind = kLinkEventObjects;
      break;
    case 8:
      kind = special ? 'R' : flag2 ? 'C' : 72 + extra;
      break;
    case 9:
      kind = special ? 'S' : flag2 ? 'D' : 73 + extra;
      break;
    default:
      return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t index = TakeEventActorIndex(manager, kind);
    if (index < 0) return;  // the ring is spent: the rest would be refused too
    SpawnRequest request = RequestAtActor(actor, kind, index);
    // Objects of a group carry their place in it, so a count of 3 gives 0, 1 and 2; a single
    // object carries the event's own parameter.
    request.parameter[3] = linkKind == kLinkEventObjects ? i : parameter;
    // A full queue ends the loop, but objects queued in earlier rounds stay.
    if (!QueueAndLink(manager, request, actor, linkKind, event)) return;
  }
}

void SpawnEventSummons(CActDataBase* actor, const uint8_t* event) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || actor == nullptr || event == nullptr) return;
  int32_t mainKind = -1;
  int32_t carrierKind = -1;
  int32_t mode = -1;
  int32_t value = -1;
  bool announce = false;
  switch (event[kEventKindByte]) {
    case 23:
      mainKind = kSummonW;
      mode = 1;
      break;
    case 24:
      mainKind = kSummonY;
      carrierKind = kCarrierZ;
      mode = 4;
      announce = event[kEventD] == 1;
      break;
    case 33: {
      // Values 0..3 give kSummonW and 5..8 give kSummonX, both with modes 0..3; 4 and 9 give
      // kSummonY with a carrier, and 10 or more give nothing. For example, 7 becomes sub 2, so
      // kSummonX with mode 2.
      const int32_t x = event[kEventD];
      mainKind = x <= 4 ? kSummonW : kSummonX;
      const int32_t sub = x < 5 ? x : x - 5;
      value = event[kEventC];
      if (sub <= 3) {
        mode = sub;
      } else if (sub == 4) {
        mode = 4;
        mainKind = kSummonY;
        carrierKind = kCarrierZ;
      } else {
        mainKind = -1;  // nothing to summon
      }
      break;
    }
    default:
      return;
  }

  // The carrier goes first because the main request has to name its index. If it cannot be queued,
  // carrier stays -1 and the main summon still goes ahead without one.
  int32_t carrier = -1;
  if (carrierKind >= 0) {
    const int32_t index = TakeEventActorIndex(manager, carrierKind);
    if (index >= 0 && QueueAndLink(manager, RequestAtActor(actor, carrierKind, index), actor, kLinkSummon, event)) {
      carrier = index;
      if (announce) AnnounceCarrier(manager, actor, carrier);
    }
  }
  if (mainKind < 0) return;
  const int32_t index = TakeEventActorIndex(manager, mainKind);
  if (index < 0) return;
  SpawnRequest request = RequestAtActor(actor, mainKind, index);
  // Values of 29 and above are replaced by -1, the same as for events that set no value.
  request.parameter[4] = value < 29 ? value : -1;
  request.parameter[5] = mode;
  if (carrier >= 0) request.parameter[6] = carrier;
  // The result can be ignored: nothing follows, and QueueAndLink has already given the index back
  // if the queue was full. A carrier queued before stays queued.
  QueueAndLink(manager, request, actor, kLinkSummon, event);
}
