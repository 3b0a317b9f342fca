/*
 * Holds the state of a shot or object actor and passes questions about its body on to the action
 * of the actor that owns the module. The body getters share one pattern: fetch the action through
 * the owner, ask it, or fall back to the base record. The links to other actors are resolved at
 * each use.
 */
#include "game/actor/status/act_module_status_object.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleStatusObject::~CActModuleStatusObject() = default;

int32_t CActModuleStatusObject::Reset() {
  resourceId = -1;
  weaponId = -1;
  ownerLink.Forget();
  sideCode = -1;
  parameterD = -1;
  carrier.Forget();
  point[0] = point[1] = point[2] = 0.0f;
  point[3] = 1.0f;
  costumeId = 0;
  return CActModuleStatusBase::Reset();
}

namespace {

// Null covers both a module without an owner and an owner without an action, so the getters need a
// single test.
CActModuleActionBase* OwnAction(const CActModuleStatusObject* status) {
  return status->owner != nullptr ? status->owner->GetAction() : nullptr;
}

}  // namespace

int32_t CActModuleStatusObject::GetBodyClass() {
  CActModuleActionBase* action = OwnAction(this);
  // The fallback names the base class on purpose: an unqualified call would come back to this
  // override and never end.
  return action != nullptr ? action->GetObjectBodyClass() : CActModuleStatusBase::GetBodyClass();
}

float CActModuleStatusObject::GetBodyHeight() {
  CActModuleActionBase* action = OwnAction(this);
  return action != nullptr ? action->GetObjectBodyHeight() : CActModuleStatusBase::GetBodyHeight();
}

float CActModuleStatusObject::GetBodyRadius() {
  CActModuleActionBase* action = OwnAction(this);
  return action != nullptr ? action->GetObjectBodyRadius() : CActModuleStatusBase::GetBodyRadius();
}

float CActModuleStatusObject::GetBodySubRadius() {
  CActModuleActionBase* action = OwnAction(this);
  return action != nullptr ? action->GetObjectBodySubRadius() : CActModuleStatusBase::GetBodySubRadius();
}

int32_t CActModuleStatusObject::GetSizePercent() {
  CActModuleActionBase* action = OwnAction(this);
  return action != nullptr ? action->GetObjectSizePercent() : CActModuleStatusBase::GetSizePercent();
}

int32_t GetLinkedActorSide(const CActModuleStatusObject* status) {
  if (status == nullptr) return -1;
  CActDataBase* owner = status->ownerLink.Get();
  if (owner == nullptr) return -1;
  return owner->GetStatus()->PlayerSlotFromFlags();
}
