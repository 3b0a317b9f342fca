/*
 * Passes an actor's index and its model's current draw object to the event effect service, through
 * a free function so that effect modules outside this class can share the step.
 */
#include "game/actor/effect/act_module_effect_event_object.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"

void PlayEventRequestsOnModel(const CActModuleEffectBase* module) {
  const CActModuleStatusBase* status = module->status;
  // Index 0 is valid; only a negative one is turned away, before the model is touched.
  if (status == nullptr || status->owner == nullptr || status->index < 0) return;
  CActModelObjectBase* drawObject = status->owner->GetModel()->GetDrawModelObject();
  // Nothing is kept between calls, so a missing draw object skips just this call and the next one
  // looks again.
  if (drawObject == nullptr) return;
  GetActorServices().playEventEffectsOnModel(status->index, drawObject);
}

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectEventObject::~CActModuleEffectEventObject() = default;

void CActModuleEffectEventObject::Update() { PlayEventRequestsOnModel(this); }
