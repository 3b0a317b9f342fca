#include "game/actor/kinds/act_kind_spawn_words.h"

#include <cstring>

#include "game/actor/action/act_module_action_aad.h"
#include "game/actor/behaviour/act_module_behavior_vehicle_funnel.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/spawn_request.h"
#include "game/actor/status/act_module_status_clone_unit.h"
#include "game/actor/status/act_module_status_item.h"
#include "game/actor/status/act_module_status_object.h"
#include "game/actor/status/act_module_status_parts_unit_zako_summon.h"
#include "game/actor/status/act_module_status_vehicle.h"

// Each cast below follows the kind table: the kind code fixes the module
// classes of its actor, so a kind's status (or action, or behaviour) is
// that class and no other.

namespace {

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// The actor a handle names while it is alive; null for a stale handle, -1
// or an index outside the table.
CActDataBase* LiveActor(uint32_t handle) {
  if (!IsActorHandleAlive(handle)) return nullptr;
  return ActorAtIndex(GetActorManager(), static_cast<int32_t>(handle & 0xFFFFFFu));
}

// The shot's row (word 21) of the table word 20 names; no table for a row
// outside it.
void BindShotRow(CActModuleActionBase* action, const ObjectSpawnRequest& request) {
  int32_t rows = 0;
  const void* table = GetActorServices().shotTable(request.actionPair[0], &rows);
  const int32_t row = request.actionPair[1];
  if (table == nullptr || row < 0 || row >= rows) {
    action->BindParamRecord(nullptr, 0);
    return;
  }
  action->BindParamRecord(table, row);
}

void WriteObjectWords(CActDataBase* actor, const ObjectSpawnRequest& request) {
  auto* action = static_cast<CActModuleActionAAD*>(actor->GetAction());
  // The shot's row first, then its two opaque values, as the shot's own
  // follow-up spawns hand them on.
  BindShotRow(action, request);
  action->SetParamA(static_cast<uint32_t>(request.actionValueB));
  action->SetParamB(static_cast<uint32_t>(request.actionValueA));
  action->followUpDepth = static_cast<int16_t>(request.bytes[0]);
  action->spawnTag = request.actionShortA;
  action->spawnValue = request.actionFloat;

  auto* status = static_cast<CActModuleStatusObject*>(actor->GetStatus());
  status->ownerLink.Remember(LiveActor(request.sourceHandle));
  status->parameterD = request.statusValueB;
  status->sideCode = request.statusValueC;
  status->costumeId = request.statusValueD;
  // A stale carrier handle leaves the carrier as it was (none after the
  // spawn's reset).
  if (CActDataBase* carrier = LiveActor(request.ownerHandle)) status->carrier.Remember(carrier);
  // The block is a word image: the point's w is the bits of 1.0.
  std::memcpy(status->point, request.statusBlock, sizeof status->point);
  if (InRange(request.objectRecord, 0, 3599)) status->resourceId = request.objectRecord;
  if (InRange(request.weaponRecord, 0, 4943)) status->weaponId = request.weaponRecord;
}

void WriteItemWords(CActDataBase* actor, const ObjectSpawnRequest& request) {
  // Kind 122's status is the item's, 123-126's the dropped weapon's, which
  // is an item.
  auto* status = static_cast<CActModuleStatusItem*>(actor->GetStatus());
  status->itemId = request.itemValue;
  status->thirdId = request.itemValueB;
  actor->GetPosition()->MoveDirection = request.itemFloat;
}

}  // namespace

void WriteKindSpawnWords(CActDataBase* actor, const SpawnRequest& request) {
  const int32_t kind = request.kind;
  if (InRange(kind, 46, 48)) {
    auto* status = static_cast<CActModuleStatusVehicle*>(actor->GetStatus());
    if (InRange(request.parameter[2], 0, 89)) status->vehicleSlot = request.parameter[2];
    // Readers index the vehicle records and the two players' tables by
    // these, so only values in range are kept. The unit mount puts a unit
    // number (0..149) into parameter 0, which names no player here.
    if (InRange(request.parameter[1], 0, 279)) status->vehicleNumber = request.parameter[1];
    if (kind == 48 && InRange(request.parameter[0], 0, 1)) {
      static_cast<CActModuleBehaviorVehicleFunnel*>(actor->GetBehavior())->followedPlayer = request.parameter[0];
    }
  } else if (InRange(kind, 67, 86)) {
    auto* status = static_cast<CActModuleStatusCloneUnit*>(actor->GetStatus());
    status->requestWords[0] = request.parameter[3];
    status->requestWords[1] = request.parameter[5];
  } else if (InRange(kind, 87, 89)) {
    auto* status = static_cast<CActModuleStatusPartsUnitZakoSummon*>(actor->GetStatus());
    status->requestWords[0] = request.parameter[4];
    status->requestWords[1] = request.parameter[5];
    status->requestWords[2] = request.parameter[6];
  }
}

void WriteKindObjectSpawnWords(CActDataBase* actor, const ObjectSpawnRequest& request) {
  const int32_t kind = request.base.kind;
  if (InRange(kind, 107, 119)) {
    WriteObjectWords(actor, request);
  } else if (InRange(kind, 122, 126)) {
    WriteItemWords(actor, request);
  }
}
