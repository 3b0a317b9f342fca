/*
 * Runs one actor's action effects through the shared actor services, with the actor's index as the
 * key that ties them to it. Spawning and moving build the same kind of placement matrix from a
 * position and Euler angles; moving and stopping then name an effect by that key and its effect
 * id. No handle is kept here, so a caller that needs the new effect later holds on to the returned
 * pointer itself.
 */
#include "game/actor/core/act_module_effect_base.h"

#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"

namespace {

// The placement of an effect: the Euler rotation of `angles` with the
// translation at `position`.
hxgl::S_MATRIX44 EffectPlacement(const hxgl::S_VECTOR4* position, const hxgl::S_VECTOR4* angles) {
  hxgl::S_MATRIX44 placement;
  // The matrix carries rotation and translation without scale; SpawnEffect sends the scale as its
  // own request field.
  hxgl::MatrixFromEulerPosUnscaled(&placement, position, angles);
  return placement;
}

}  // namespace

int32_t CActModuleEffectBase::OwnerKey() const { return status != nullptr ? status->index : -1; }

bool CActModuleEffectBase::StopEndsOwnEffects() const {
  return !TestActorFlags(kActorModeGallery) && OwnerKey() >= 0;
}

void CActModuleEffectBase::Stop() {
  // An actor with no owner keys nothing: key -1 would match no entry but
  // is not sent either.
  if (StopEndsOwnEffects()) GetActorServices().stopActionEffectsOfKey(OwnerKey());
  // The marks are cleared even when no stop was sent, so in the gallery the effects play on with
  // nothing marked here.
  effectFlags = 0;
  effectFlags2 = 0;
}

uint32_t* CActModuleEffectBase::SpawnEffect(int32_t effectId, const hxgl::S_VECTOR4* position,
                                            const hxgl::S_VECTOR4* angles, CActModuleModelBase* model,
                                            int32_t bone, float scale) {
  ActionEffectRequest request;
  request.placement = EffectPlacement(position, angles);
  request.ownerKey = OwnerKey();
  request.scale = scale;
  request.attach = 1;
  request.drawObject = model != nullptr ? model->GetDrawModelObject() : nullptr;
  // A bone needs a draw object to belong to, so bone 5 with a null model is sent as -1.
  if (request.drawObject == nullptr) bone = -1;
  return GetActorServices().requestActionEffect(&request, effectId, bone);
}

void CActModuleEffectBase::MoveEffect(int32_t effectId, const hxgl::S_VECTOR4* position,
                                      const hxgl::S_VECTOR4* angles) {
  const hxgl::S_MATRIX44 placement = EffectPlacement(position, angles);
  GetActorServices().moveActionEffectOfKey(OwnerKey(), effectId, &placement);
}

int32_t CActModuleEffectBase::StopEffect(int32_t effectId, int32_t fade) {
  return GetActorServices().stopActionEffectOfKey(OwnerKey(), effectId, fade);
}
