#include "game/actor/action/act_module_action_aad.h"

#include <cstring>

#include "game/actor/action/mot_node_records.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/status/act_module_status_object.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionAAD::~CActModuleActionAAD() = default;

void CActModuleActionAAD::Reset() {
  shotTable = nullptr;
  rowIndex = 0;
  parameterA = 0;
  parameterB = 0;
  spawnValue = 0.0f;
  followUpDepth = 0;
  spawnTag = -1;
  hitCount = 0;
  memset(hitSet, 0, sizeof hitSet);
  memset(rehitTimers, 0, sizeof rehitTimers);
  memset(previousHitSet, 0, sizeof previousHitSet);
  CActModuleActionBase::Reset();
}

const uint8_t* CActModuleActionAAD::CurrentRow() const {
  if (shotTable == nullptr || rowIndex < 0) return nullptr;
  return static_cast<const uint8_t* const*>(shotTable)[rowIndex];
}

namespace {

constexpr int32_t kRowHitByte = 9;

}  // namespace

void MarkCollideDamageHit(CActModuleActionAAD* shot, int32_t index) {
  if (shot == nullptr || index < 0 || index >= kShotHitSlots) return;
  const uint8_t* row = shot->CurrentRow();
  if (row == nullptr) return;
  shot->hitSet[index / 32] |= 1u << (index % 32);
  const uint8_t hitByte = row[kRowHitByte];
  shot->rehitTimers[index] = hitByte != 0 ? hitByte : kShotNoRehit;
  ++shot->hitCount;
  shot->actionFlags |= kShotFlagHitThisFrame;
  if ((EventRowFlags2(row) & kShotRowPassToPartner) == 0) return;
  auto* status = dynamic_cast<CActModuleStatusObject*>(shot->status);
  if (status == nullptr) return;
  ActorLink& target = status->carrier.link;
  if (!IsActorHandleAlive(target.handle) || static_cast<int32_t>(target.handle & 0xFFFFFFu) != index ||
      target.actor == nullptr) {
    return;
  }
  if (CActDataBase* partner = PickNearestPartnerActor(GetActorManager(), target.actor)) {
    MakeActorHandle(partner, &target);
  } else {
    shot->actionFlags |= kShotFlagPartnerLost;
  }
}
