/*
 * Settles what becomes of a dropped weapon and a defeated unit's body: the weapon is deleted on
 * release in a realm battle, and the body is given its look, started and placed during Setup.
 */
#include "game/actor/pairs/act_pair_leftovers.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/status_kind_sets.h"
#include "game/actor/status/act_func_status_model_base.h"
#include "game/actor/status/act_module_status_fade_tmpl.h"

namespace {

constexpr uint32_t kRealmBattle = 0x1;
constexpr int32_t kEditSoldierBodyKind = 93;

}  // namespace

// The deferred deletion: group slots, a release request for every pair of
// the weapon, the deletion queue.
void CActPairLv1DropWeapon::Release() {
  if (partner != nullptr && TestActorFlags(kRealmBattle)) DeleteActor(partner, false, false);
}

bool CopyLeftoverStatus(CActModuleStatusBase* to, CActModuleStatusBase* from) {
  // A null target also fails the cast and returns false.
  auto* fade = dynamic_cast<CActModuleStatusFadeCommon*>(to);
  if (fade == nullptr || from == nullptr) return false;
  if (IsStatusKindInMainSet(fade)) {
    for (int32_t part = 0; part < kStatusModelParts; ++part) fade->SetFadePartId(part, from->GetModelPartId(part));
    if (fade->kind == kEditSoldierBodyKind) {
      fade->SetFlags(0, kStatusSecondEditData);
      fade->editSlot = from->GetSpawnParam();
    }
  } else {
    fade->SetFadeModelId(from->GetModelId());
  }
  fade->costumeId = from->GetCostumeId();
  return true;
}

void CActPairLv1DeadUnit::Setup() {
  CActDataBase* unit = owner;
  CActDataBase* body = partner;
  if (unit == nullptr || body == nullptr) return;
  // The copy precedes the start, so the model ids are already set when the modules start. Its
  // result is not used: a body without a fading status is still started and placed.
  CopyLeftoverStatus(body->GetStatus(), unit->GetStatus());
  StartActorModules(body);
  body->GetPosition()->SetPositionFromVector(&unit->GetPosition()->Position);
}
