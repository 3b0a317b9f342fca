#include "game/actor/core/battle_forwards.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"

void NotifyUnitLeft(CActDataBase* actor) {
  if (actor == nullptr) return;
  CActModuleStatusBase* status = actor->GetStatus();
  if (status == nullptr || status->index < 0) return;
  GetActorServices().unitNotice(status->index);
}

void ForwardBattleNotice(int32_t value) { GetActorServices().battleNotice(value); }

void BeginSideRequest(int32_t side) {
  if (side < 0 || side >= kBattleSceneSides) return;
  GetActorServices().sideSceneRequest(side, kSideSceneRequest, true);
}

void EndSideRequest(int32_t side) {
  if (side < 0 || side >= kBattleSceneSides) return;
  GetActorServices().sideSceneRequest(side, kSideSceneRequest, false);
}
