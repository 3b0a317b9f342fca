#include "game/actor/pairs/act_pair_leftovers.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_removal.h"

namespace {

constexpr uint32_t kRealmBattle = 0x1;

}  // namespace

// The deferred deletion: group slots, a release request for every pair of
// the weapon, the deletion queue.
void CActPairLv1DropWeapon::Release() {
  if (partner != nullptr && TestActorFlags(kRealmBattle)) DeleteActor(partner, false, false);
}

void CActPairLv1DeadUnit::Setup() {
  CActDataBase* unit = owner;
  CActDataBase* body = partner;
  if (unit == nullptr || body == nullptr) return;
  StartActorModules(body);
  body->GetPosition()->SetPositionFromVector(&unit->GetPosition()->Position);
}
