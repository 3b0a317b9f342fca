#include "game/actor/core/act_module_action_base.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"

namespace {

CActModuleActionBase* ActionAt(int32_t index) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || index < 0 || index > kLastActorIndex) return nullptr;
  CActDataBase* actor = manager->actors[index];
  return actor != nullptr ? actor->GetAction() : nullptr;
}

}  // namespace

void StartActorActionB(int32_t index) {
  if (CActModuleActionBase* action = ActionAt(index)) action->StartB();
}

void StartActorActionC(int32_t index) {
  if (CActModuleActionBase* action = ActionAt(index)) action->StartC();
}
