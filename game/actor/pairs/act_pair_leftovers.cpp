#include "game/actor/pairs/act_pair_leftovers.h"

#include <algorithm>

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_removal.h"

namespace {

constexpr uint32_t kRealmBattle = 0x1;
constexpr uint8_t kEveryPairKind = 255;

}  // namespace

void CActPairLv1DropWeapon::Release() {
  CActDataBase* weapon = partner;
  if (weapon == nullptr || !TestActorFlags(kRealmBattle)) return;
  ActorManager* manager = GetActorManager();
  if (manager == nullptr) return;
  CActModuleStatusBase* status = weapon->GetStatus();
  ClearActorGroupSlot(weapon);
  const int32_t lane = std::clamp(status->passLane, 0, kPairLaneCount - 1);
  AppendPairRemovalRequest(&manager->pairs, lane, static_cast<int16_t>(status->index), kEveryPairKind);
  QueueActorDeletion(weapon, manager);
}

void CActPairLv1DeadUnit::Setup() {
  CActDataBase* unit = owner;
  CActDataBase* body = partner;
  if (unit == nullptr || body == nullptr) return;
  StartActorModules(body);
  body->GetPosition()->SetPositionFromVector(&unit->GetPosition()->Position);
}
