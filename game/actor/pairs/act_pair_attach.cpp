#include "game/actor/pairs/act_pair_attach.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/pairs/actor_pair_queries.h"

void CActPairAttachBase::FollowStepTime() {
  if (owner == nullptr || partner == nullptr) return;
  CActModuleActionBase* held = partner->GetAction();
  held->previousStep = held->frameStep;
  held->frameStep = owner->GetAction()->frameStep;
}

void CActPairAttachBase::ShareVisibility() {
  if (owner == nullptr || partner == nullptr) return;
  CopyStatusDisplayFlags(partner->GetStatus(), owner->GetStatus());
  owner->GetModel()->CopyViewDistancesTo(partner->GetModel());
}

void CActPairAttachBase::BindModelAtNode(int32_t node) {
  if (owner == nullptr || partner == nullptr) return;
  CActModuleModelBase* holder = owner->GetModel();
  CActModuleModelBase* held = partner->GetModel();
  const bool hang = IsBound() ? holder->IsSkeletonPending() && held->IsLoaded() : holder->IsLoaded();
  if (hang) {
    held->AttachModelTo(holder, node);
    held->master = holder;
    held->masterNode = node;
    hungOn = holder;
    flags |= kAttachPairBound;
  } else if (IsBound() && !holder->IsSkeletonPending() && !holder->IsLoaded()) {
    flags &= ~kAttachPairBound;
  }
}

void CActPairAttachBase::Unbind() {
  flags &= ~kAttachPairBound;
  CActModuleModelBase* const from = hungOn;
  hungOn = nullptr;
  // The holder may already be gone (its slot released before the pair is
  // dissolved, leaving null here): the model the pair hung the object on is
  // remembered, and only compared, never read.
  if (partner == nullptr || from == nullptr) return;
  CActModuleModelBase* held = partner->GetModel();
  if (held->master != from) return;
  held->AttachModelTo(nullptr, -1);
  held->master = nullptr;
  held->masterNode = -1;
}

void CActPairLv1AttachEventObjectActor::Setup() {
  node = kEventObjectNode;
  FollowStepTime();
}
