#include "game/battle/scene/battle_actor_services.h"

#include "game/actor/core/actor_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/battle_player_block.h"

namespace {

ActorServices g_battleActorServices;
const ActorServices* g_actorServicesBefore = nullptr;

}  // namespace

void InstallBattleActorServices() {
  // A second installation would remember the battle's own set as the one
  // to put back, and the set before it would be lost for good.
  if (g_actorServicesBefore != nullptr) return;
  g_actorServicesBefore = &GetActorServices();
  g_battleActorServices = *g_actorServicesBefore;
  g_battleActorServices.battlePlayerRecord = &ReadActorBattlePlayerRecord;
  g_battleActorServices.sideHostileMask = &GetSideHostileMask;
  InstallActorServices(&g_battleActorServices);
}

void RestoreBattleActorServices() {
  if (g_actorServicesBefore == nullptr) return;
  if (&GetActorServices() == &g_battleActorServices) InstallActorServices(g_actorServicesBefore);
  g_actorServicesBefore = nullptr;
}
