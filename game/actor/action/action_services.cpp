#include "game/actor/action/action_services.h"

#include "game/actor/action/act_act_seq.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/action/effect_record.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"

namespace {

CActModuleActionMotNode* MotNodeOf(CActModuleActionBase* action) {
  return dynamic_cast<CActModuleActionMotNode*>(action);
}

// The battle snapshot's added states of a player (kinds 0..2): the held
// state's triple (value, elapsed, total) as its slot 21 gives it, and a
// pooled timeline state started again from a saved triple. Slot 22 takes
// the remaining time, so the elapsed share is turned back into it and the
// state resumes where it stood.
bool SavePlayerAddedState(CActModuleActionBase* action, int32_t kind, float out[3]) {
  CActModuleActionMotNode* node = MotNodeOf(action);
  if (node == nullptr || out == nullptr || kind < 0 || kind > 2) return false;
  CActAddStateBase* state = FindAddState(node, kind);
  if (state == nullptr) return false;
  state->GetTimes(&out[0], &out[1], &out[2]);
  return true;
}

void RestorePlayerAddedState(CActModuleActionBase* action, int32_t kind, const float in[3]) {
  CActModuleActionMotNode* node = MotNodeOf(action);
  if (node == nullptr || in == nullptr || kind < 0 || kind > 2 || !(in[2] > 0.0f)) return;
  CActAddStateBase* state = CreateAddedState(kind, GetActorManager());
  if (state == nullptr) return;
  const float elapsed = in[1] > 0.0f && in[1] < in[2] ? in[1] : 0.0f;
  state->InitFull(kind, in[0], in[2] - elapsed, in[2]);
  CountAddStateKind(node, state);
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
  services->actionSequenceSize = &ActionSequenceObjectSize;
  services->constructActionSequence = &ConstructActionSequence;
  services->savePlayerAddedState = &SavePlayerAddedState;
  services->restorePlayerAddedState = &RestorePlayerAddedState;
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
