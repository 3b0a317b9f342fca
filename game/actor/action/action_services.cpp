#include "game/actor/action/action_services.h"

#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/action/effect_record.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/core/actor_services.h"

namespace {

CActModuleActionMotNode* MotNodeOf(CActModuleActionBase* action) {
  return dynamic_cast<CActModuleActionMotNode*>(action);
}

}  // namespace

void InstallActorActionServices(ActorServices* services) {
  if (services == nullptr) return;
  services->applyItemToActor = [](CActDataBase* actor, CActModuleActionBase* action, int32_t item) {
    if (CActModuleActionMotNode* node = MotNodeOf(action)) ApplyItemEffectState(actor, node, item);
  };
  services->startActorAddedState = [](CActModuleActionBase* action, int32_t kind, float duration, float value) {
    if (CActModuleActionMotNode* node = MotNodeOf(action)) ApplyAddStateHigh(node, kind, duration, value);
  };
  services->applyEffectRecord = &ApplyEffectRecord;
  services->emitAttackDirected = &EmitAttackDirected;
  services->isItemEffectActive = [](CActModuleActionBase* action, int32_t item) {
    const CActModuleActionMotNode* node = MotNodeOf(action);
    return node != nullptr && IsItemEffectActive(node, item);
  };
  services->postFatalDamageRequest = [](CActModuleActionBase* action) {
    CActModuleActionMotNode* node = MotNodeOf(action);
    if (node == nullptr) return;
    // The request record's fields in order: the kind, its float, then the
    // height, requester and object, none of which a hit wrote.
    MotNodeActionRequest& request = node->actionRequest;
    request.requestKind = 14;
    request.requestDirection = 60.0f;
    request.requestHeight = 0.0f;
    request.requestTarget = 0;
    request.requestObject = nullptr;
    request.requestRow = nullptr;
    node->actionFlags |= kActRequestPending;
  };
}
