#include "game/actor/effect/act_module_effect_actor.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/effect/act_module_effect_event_object.h"
#include "game/actor/effect/weather_effects.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectActor::~CActModuleEffectActor() = default;

void CActModuleEffectActor::Update() {
  PlayEventRequestsOnModel(this);
  if (status == nullptr || status->owner == nullptr || !status->owner->GetModel()->IsDrawRequested()) return;
  PlayWeatherEffects(status);
}
