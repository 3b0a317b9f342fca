/*
 * Runs the inherited node machine for a clone and removes the clone once its keep-alive test
 * fails. Start raises a pending mark that lets a clone without a transition live; AfterTime ends
 * that mark, and from then on the transition's flag decides.
 */
#include "game/actor/action/act_module_action_mot_node_clone.h"

#include "game/actor/action/mot_node_records.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_removal.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionMotNodeClone::~CActModuleActionMotNodeClone() = default;

void CActModuleActionMotNodeClone::Setup() {
  CActModuleActionMotNode::Setup();
  previousStep = frameStep;
  frameStep = ActorFrameStep();
}

void CActModuleActionMotNodeClone::Start() {
  startPending = true;
  CActModuleActionMotNode::Start();
}

bool CActModuleActionMotNodeClone::BeginStep() {
  const ActorManager* manager = GetActorManager();
  if (manager == nullptr || status == nullptr || status->index < 0 || status->index > kLastActorIndex) return true;
  return manager->holdFlags[status->index] == 0;
}

bool CActModuleActionMotNodeClone::KeepsAlive() const {
  if (startPending && transition == nullptr) return true;
  return transition != nullptr && (transition->transitionFlags & kCloneKeepAliveTransition) != 0;
}

void CActModuleActionMotNodeClone::AfterTime() {
  // Deferred: group slots, its pairs asked to end, the deletion queue.
  if (!KeepsAlive() && status != nullptr && status->owner != nullptr) DeleteActor(status->owner, false, false);
  // Cleared after the test above: cleared before it, a clone that has just started and has no
  // transition yet would be deleted in its first frame.
  startPending = false;
}

void CActModuleActionMotNodeClone::SyncPlayerStatus() {
  if (!KeepsAlive() && status != nullptr) status->SetFlags(kCloneVanishing, 0);
}
