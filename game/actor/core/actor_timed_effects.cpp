#include "game/actor/core/actor_timed_effects.h"

#include "game/actor/core/actor_services.h"

void ResetTimedAreaEffect(TimedAreaEffect* record) {
  if (record->soundHandle != 0) {
    const ActorServices& services = GetActorServices();
    if (services.stopLoopingSound(record->soundHandle) == 0) services.releaseLoopingSound(record->soundHandle);
  }
  record->start = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  record->end = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  record->direction = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  record->type = -1;
  record->sideMode = -1;
  record->remaining = 0.0f;
  record->total = 0.0f;
  record->hitTimer = 0.0f;
  record->spawnTimer = 0.0f;
  record->soundHandle = 0;
}

void ResetEffectEmitter(TimedEffectEmitter* emitter) {
  *emitter = TimedEffectEmitter{};
  emitter->effectEntry = -1;
  emitter->spawnType = -1;
  emitter->armyIndex = -1;
  emitter->baseIndex = -1;
  emitter->sideMode = -1;
}

void ResetTimedEffects(ActorTimedEffects* effects) {
  for (int32_t i = 0; i < kTimedEffectCount; ++i) {
    if (effects->areas[i].remaining > 0.0f) ResetTimedAreaEffect(&effects->areas[i]);
    if (effects->emitters[i].remaining > 0.0f) ResetEffectEmitter(&effects->emitters[i]);
  }
}
