#include "game/app/effect_services_shell.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/frame_timer.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_effect_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/effect/effect_entry_kinds.h"
#include "game/app/mode_services.h"
#include "game/app/scene_release.h"
#include "game/effect/action_effect_manager.h"
#include "game/effect/battle_fx_per_side.h"
#include "game/effect/battle_fx_shared.h"
#include "game/effect/effect_handles.h"
#include "game/effect/effect_id_remap.h"
#include "game/effect/effect_operations.h"
#include "game/effect/effect_play.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_scene_resources.h"
#include "game/effect/effect_services.h"
#include "game/effect/weather_effect_manager.h"
#include "game/render/light/light_manager.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/posteffect/hdr_params.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "game/render/view/view_module_motion.h"
#include "game/render/view/view_module_slots.h"
#include "game/render/view/view_services.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_services.h"
#include "sound/managers/battle_sound_manager.h"
#include "sound/managers/se_manager.h"

// Sections: the effects' cameras, the stage effects' objects, lights and
// sounds, the actors' action effects, the stage's weather, the battle
// presentation, the effect root's scene releases.

namespace {

const CView* Slot(uint32_t view) {
  const RenderMgr* manager = GetRenderMgr();
  return manager != nullptr && view < static_cast<uint32_t>(kCameraSlotCount) ? &manager->cameraSlots[view]
                                                                                : nullptr;
}

float DistanceToEye(const CView& view, const hxgl::S_VECTOR4& p) {
  const hxgl::S_VECTOR4& eye = view.params.eye;
  const float dx = p.x - eye.x;
  const float dy = p.y - eye.y;
  const float dz = p.z - eye.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Effect::CActionEffectManager* Manager() {
  return Effect::g_pEffectRoot != nullptr ? &Effect::g_pEffectRoot->actionManager : nullptr;
}

// The actors' request as the manager takes it: a draw object to attach to
// unless the request is free standing, and the player side as variant.
Effect::ActionEffectRequest ToEffectRequest(const ActionEffectRequest& r) {
  Effect::ActionEffectRequest out;
  out.ownerKey = r.ownerKey;
  out.matrix = r.placement;
  out.scale = r.scale;
  out.model = r.attach != 0 ? r.drawObject : nullptr;
  out.variant = r.side < 2 ? r.side : -1;
  return out;
}

// The handle cells are the effect root's own writable words; the actors'
// services name them without const.
uint32_t* Writable(const uint32_t* ref) { return const_cast<uint32_t*>(ref); }

// The actors keep effect handles with 0 for none; the effect root's cells
// read -1 once their object is gone.
uint32_t HandleOf(const uint32_t* ref) {
  return ref != nullptr && *ref != Effect::kNoEffectHandle ? *ref : 0u;
}

// The light manager's point lights, as the stage effects and the actors'
// follow lights register them: attenuation preset, colour preset, class.
uint32_t AddLight(uint32_t attenuation, uint32_t colour, int32_t lightClass, const hxgl::S_VECTOR4& p) {
  LightManager* lights = GetLightManager();
  const float position[4] = {p.x, p.y, p.z, p.w};
  return lights != nullptr ? lights->AddDynamicLight(attenuation, colour, lightClass, position) : kPointLightNone;
}

// The light and the point its animation jitters about move together.
void MoveLight(uint32_t index, const hxgl::S_VECTOR4& p) {
  LightManager* lights = GetLightManager();
  PointLight* light = lights != nullptr ? lights->GetPointLight(index) : nullptr;
  if (light == nullptr || light->active == 0) return;
  const float to[3] = {p.x, p.y, p.z};
  for (int c = 0; c < 3; ++c) {
    light->position[c] = to[c];
    light->basePosition[c] = to[c];
    light->previousPosition[c] = to[c];
  }
}

// Freed at once: a released light is not faded out.
void ReleaseLight(uint32_t index) {
  if (LightManager* lights = GetLightManager()) lights->RemovePointLight(0, index);
}

}  // namespace

// ------------------------------------------------------ the effects' cameras ---

void FillShellEffectServices(Effect::EffectServices* services) {
  services->viewCamera = [](uint32_t view, hxgl::S_CAMERA* out) {
    const CView* slot = Slot(view);
    if (slot == nullptr) return false;
    *out = slot->params;
    return true;
  };
  // The second slot counts only while split view shows it.
  services->nearestViewDistance = [](const hxgl::S_VECTOR4& p) {
    float nearest = std::numeric_limits<float>::infinity();
    if (const CView* first = Slot(0)) nearest = DistanceToEye(*first, p);
    const CView* second = Slot(1);
    if (second != nullptr && IsSplitViewActive(1)) nearest = std::min(nearest, DistanceToEye(*second, p));
    return nearest;
  };
  // A camera slot's hide byte is its full-height byte: set on slot 0, the
  // second view is not drawn. Without the manager no view is hidden.
  services->viewHidden = [](uint32_t view) {
    const CView* slot = Slot(view);
    return slot != nullptr && slot->fullHeight != 0;
  };
  // The weather stays around the player actor of its view.
  services->boundActorPosition = [](int32_t player) {
    const hxgl::S_VECTOR4* position = GetBoundActorPosition(player);
    return position != nullptr ? *position : hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  };
}

// ------------------------------------- the stage effects' objects, lights, sounds ---

void FillStageEffectServices(Effect::EffectServices* services) {
  services->stageObjectMatrix = [](int32_t n, hxgl::S_MATRIX44* out) {
    const StageObjectEntry* entry = GetStageObjectEntry(n);
    if (entry == nullptr) return false;
    *out = entry->worldMatrix;
    return true;
  };
  services->splitViewActive = [] { return IsSplitViewActive(1); };
  services->addDynamicLight = &AddLight;
  services->moveDynamicLight = &MoveLight;
  services->releaseDynamicLight = &ReleaseLight;
  services->playPositionalSe = [](int32_t sound, const hxgl::S_VECTOR4& p, uint32_t* handle) {
    int32_t h = 0;
    if (!PlayBattleSeAt(&h, sound, hxsl::Vec4{p.x, p.y, p.z, p.w}, 1.0f, 0.0f) || h == 0) return false;
    *handle = static_cast<uint32_t>(h);
    return true;
  };
  services->isSePlaying = [](uint32_t handle) { return IsSePlaying(static_cast<int32_t>(handle)); };
  services->stopSe = [](uint32_t handle) { StopSe(static_cast<int32_t>(handle)); };
}

// ---------------------------------------------------- the actors' action effects ---

void FillActorEffectServices(ActorServices* services) {
  services->isEffectRootLoaded = [](int32_t id) {
    const Effect::SEffectRoot* root = Effect::g_pEffectRoot;
    return root != nullptr && id >= 0 && id <= Effect::kMaxEffectId && root->resources.EffectDataTable[id] != nullptr;
  };
  services->requestActionEffect = [](const ActionEffectRequest* request, int32_t id, int32_t bone) -> uint32_t* {
    Effect::CActionEffectManager* manager = Manager();
    if (manager == nullptr || request == nullptr) return nullptr;
    return Writable(manager->Request(ToEffectRequest(*request), id, bone < 0 ? 0u : static_cast<uint32_t>(bone)));
  };
  services->stopActionEffectsOfKey = [](int32_t key) {
    if (Effect::CActionEffectManager* manager = Manager()) manager->StopByKey(key);
  };
  services->stopActionEffectOfKey = [](int32_t key, int32_t id, int32_t fade) -> int32_t {
    Effect::CActionEffectManager* manager = Manager();
    return manager != nullptr && manager->StopEffectOfKey(id, key, fade != 0) ? 1 : 0;
  };
  services->moveActionEffectOfKey = [](int32_t key, int32_t id, const hxgl::S_MATRIX44* placement) {
    Effect::CActionEffectManager* manager = Manager();
    if (manager != nullptr && placement != nullptr) manager->MoveEffectOfKey(key, id, *placement);
  };
  services->stopActionEffectOfHandle = [](uint32_t* handle, int32_t fade) {
    Effect::CActionEffectManager* manager = Manager();
    if (manager != nullptr && handle != nullptr) manager->StopEntryOfHandle(*handle, fade != 0);
  };
  services->requestActionEffectKind = [](int32_t kind, const ActionEffectRequest* request, int32_t) -> uint32_t* {
    Effect::CActionEffectManager* manager = Manager();
    if (manager == nullptr || request == nullptr) return nullptr;
    Effect::ActionEffectEntry* entry = manager->RequestKindEntry(kind, ToEffectRequest(*request));
    return entry != nullptr ? Writable(entry->handleRefs[0]) : nullptr;
  };
  services->stopActionEffectKindOfKey = [](int32_t key, int32_t kind, int32_t fade) {
    Effect::CActionEffectManager* manager = Manager();
    if (manager != nullptr && kind >= 0) manager->StopKindOfKey(static_cast<uint32_t>(kind), key, fade != 0);
  };
  services->moveActionEffectKindOfKey = [](int32_t key, int32_t kind, const hxgl::S_MATRIX44* placement) {
    Effect::CActionEffectManager* manager = Manager();
    if (manager != nullptr && kind >= 0 && placement != nullptr) {
      manager->MoveEntry(static_cast<uint32_t>(kind), key, *placement);
    }
  };
  services->hasActionEffectOfKey = [](int32_t key, int32_t id) {
    Effect::CActionEffectManager* manager = Manager();
    return manager != nullptr && manager->HasOwnerEffect(key, id);
  };
  services->startActionEffect = [](int32_t kind, int32_t actorIndex) {
    Effect::CActionEffectManager* manager = Manager();
    CActDataBase* actor = ActorAt(actorIndex);
    if (manager == nullptr || actor == nullptr) return;
    manager->RequestKind(kind, ToEffectRequest(ActorEffectRequest(actor->GetEffect())));
  };
  // The link and outline effects by handle: stopped and ended at once, as
  // their holders forget the handle with the call.
  services->stopEffect = [](uint32_t handle) { Effect::StopEffectByHandle(handle, false); };
  services->endEffect = [](uint32_t handle) { Effect::EndEffectByHandle(handle, false); };
  services->createEffect = [](int32_t id, const hxgl::S_MATRIX44* transform) -> uint32_t {
    return transform != nullptr ? HandleOf(Effect::CreateAndPlayAt(id, *transform, 1.0f)) : 0u;
  };
  services->placeEffect = [](uint32_t handle, const hxgl::S_MATRIX44* transform) {
    Effect::CNormalEffectObject* object = Effect::FindEffectObject(handle);
    if (object == nullptr) return false;
    if (transform != nullptr) Effect::SetEffectObjectMatrix(object, *transform);
    return true;
  };
  services->playEffectOnModelAtOffset = [](const hxgl::S_VECTOR4* offset, int32_t effect,
                                           CActModelObjectBase* drawObject, int32_t node, float scale) -> uint32_t {
    Effect::SEffectRoot* root = Effect::g_pEffectRoot;
    if (root == nullptr || drawObject == nullptr || node < 0) return 0u;
    return HandleOf(root->CreateAttachedAtPosition(offset, effect, drawObject, static_cast<uint32_t>(node), scale));
  };
  // A model object given up takes the effects bound to it along: they end,
  // and the queued attach operations and action effects forget it.
  services->detachModelEffects = [](CActModelObjectBase* object) {
    Effect::SEffectRoot* root = Effect::g_pEffectRoot;
    if (root != nullptr && object != nullptr) root->DetachEffectsFromModel(object);
  };
  // A one-shot play keeps no handle: the single-instance object restarted,
  // else a new object that ends by itself.
  services->playEffectOnce = [](int32_t id, const hxgl::S_MATRIX44* transform) {
    if (transform == nullptr || Effect::PlayEffectAt(id, *transform)) return;
    Effect::CreateAndPlayAt(id, *transform, 1.0f);
  };
  // The motion events' effect numbers and footsteps: a footstep effect is
  // the action manager's surface hit of its type on the ground material.
  services->remapEffectId = &Effect::RemapEffectId;
  // The element pair is the trail pair of the element's type: its second
  // trail is the effect, its first (none for some types) the second effect.
  services->elementEffectPair = [](int32_t type, int32_t* effect, int32_t* secondEffect) {
    int32_t first = *secondEffect;
    int32_t second = *effect;
    if (!Effect::GetTrailEffectPair(type, *effect, &first, &second)) return;
    *effect = second;
    *secondEffect = first;
  };
  services->footstepTypeOfEffect = &Effect::GetSurfaceHitType;
  services->requestFootstep = [](int32_t type, int32_t material, const ActionEffectRequest* request) {
    Effect::CActionEffectManager* manager = Manager();
    if (manager != nullptr && request != nullptr) manager->RequestSurfaceHit(material, ToEffectRequest(*request), type);
  };
  // A weapon type's effect set is the effect root's shared pack of that
  // number.
  services->loadWeaponTypeEffect = &Effect::LoadSharedEffectPack;
  services->releaseSharedEffect = [](int32_t key) { Effect::ReleaseSharedEffectPack(key); };
  // Float parameters 8..11 of an effect object are its colour.
  services->setEffectParams = [](uint32_t* handle, const hxgl::S_VECTOR4* params) {
    Effect::CNormalEffectObject* object = params != nullptr ? Effect::FindEffectObject(HandleOf(handle)) : nullptr;
    if (object != nullptr) Effect::SetEffectObjectColor(object, params->x, params->y, params->z, params->w);
  };
  // The actors' follow lights are the light manager's point lights; a full
  // pool is no light (-1), so the entry asks again next frame.
  services->addDynamicLight = [](const hxgl::S_VECTOR4* position, int32_t kind, int32_t colourSet,
                                 int32_t lightClass) -> int32_t {
    if (position == nullptr) return -1;
    const uint32_t index =
        AddLight(static_cast<uint32_t>(kind), static_cast<uint32_t>(colourSet), lightClass, *position);
    return index < kPointLightNone ? static_cast<int32_t>(index) : -1;
  };
  services->moveDynamicLight = [](int32_t index, const hxgl::S_VECTOR4* position) {
    if (index >= 0 && position != nullptr) MoveLight(static_cast<uint32_t>(index), *position);
  };
  services->releaseDynamicLight = [](int32_t index) {
    if (index >= 0) ReleaseLight(static_cast<uint32_t>(index));
  };
  // A hit marker shows for its display kind's light class period.
  services->hitMarkerTime = [](int32_t kind) {
    const LightManager* lights = GetLightManager();
    return lights != nullptr ? lights->ClassPeriod(kind) : 0.0f;
  };
}

// ------------------------------------------------------------ the stage's weather ---

void FillStageWeatherServices(StageServices* services) {
  // A view's ambient effects are the weather records of its group, one per
  // ambient kind.
  services->startAmbientEffect = [](int32_t view, int32_t kind) { Effect::StartWeather(kind, view); };
  services->stopAmbientEffects = [](int32_t view, int32_t kind) {
    if (kind >= 0) {
      Effect::StopWeatherRecord(kind, view);
      return;
    }
    for (int32_t k = 0; k < Effect::CWeatherEffectManager::kKindCount; ++k) Effect::StopWeatherRecord(k, view);
  };
  services->hasAmbientEffect = [](int32_t view, int32_t kind) { return Effect::IsWeatherSlotStarted(view, kind); };
}

// ------------------------------------------------------ the battle presentation ---

namespace {

void CopyLight(const DirectionalLight& from, BattleFxLight* to) {
  to->direction = hxgl::S_VECTOR4{from.direction[0], from.direction[1], from.direction[2], from.direction[3]};
  to->colour = hxgl::S_VECTOR4{from.colour[0], from.colour[1], from.colour[2], from.colour[3]};
}

void StoreLight(const BattleFxLight& from, DirectionalLight* to) {
  const float d[4] = {from.direction.x, from.direction.y, from.direction.z, from.direction.w};
  const float c[4] = {from.colour.x, from.colour.y, from.colour.z, from.colour.w};
  for (int k = 0; k < 4; ++k) {
    to->direction[k] = d[k];
    to->colour[k] = c[k];
  }
}

}  // namespace

void FillBattleFxEffectServices(Effect::EffectServices* services) {
  services->requestMotionView = [](int32_t view) { RequestViewModule(GetViewModuleSlots(), view, 1, 1); };
  services->motionViewActive = &IsMotionViewActive;
  services->dropMotionViewMotion = [](int32_t view) { DropBattleFxCameraMotion(GetViewModuleSlots(), view); };
  // The key and fill lights are the first two directional lights of the
  // view's row; the view direction comes from its camera's yaw and pitch.
  services->readBattleFxLights = [](int32_t view, BattleFxViewLights* out) {
    LightManager* lights = GetLightManager();
    const auto v = static_cast<uint32_t>(view);
    const DirectionalSlot* key = lights != nullptr ? lights->GetDirectionalSlot(v, 0) : nullptr;
    const DirectionalSlot* fill = lights != nullptr ? lights->GetDirectionalSlot(v, 1) : nullptr;
    const float* ambient = lights != nullptr ? lights->GetAmbient(v) : nullptr;
    const CView* slot = Slot(v);
    if (key == nullptr || fill == nullptr || ambient == nullptr || slot == nullptr) return false;
    CopyLight(key->light, &out->key);
    CopyLight(fill->light, &out->fill);
    out->ambient = hxgl::S_VECTOR4{ambient[0], ambient[1], ambient[2], ambient[3]};
    out->cameraAngles[0] = slot->orientation[1];
    out->cameraAngles[1] = slot->orientation[0];
    return true;
  };
  services->writeBattleFxLights = [](int32_t view, const BattleFxViewLights& in) {
    LightManager* lights = GetLightManager();
    const auto v = static_cast<uint32_t>(view);
    DirectionalSlot* key = lights != nullptr ? lights->GetDirectionalSlot(v, 0) : nullptr;
    DirectionalSlot* fill = lights != nullptr ? lights->GetDirectionalSlot(v, 1) : nullptr;
    float* ambient = lights != nullptr ? lights->GetAmbient(v) : nullptr;
    if (key == nullptr || fill == nullptr || ambient == nullptr) return;
    StoreLight(in.key, &key->light);
    StoreLight(in.fill, &fill->light);
    ambient[0] = in.ambient.x;
    ambient[1] = in.ambient.y;
    ambient[2] = in.ambient.z;
  };
  services->takeSpotLight = [](const float* desc) -> uint32_t {
    LightManager* lights = GetLightManager();
    return lights != nullptr ? lights->AddSpotLightFromRecord(desc) : kBattleFxSpotPoolNone;
  };
  services->setSpotLight = [](uint32_t index, const float* desc) {
    LightManager* lights = GetLightManager();
    SpotLight* spot = lights != nullptr ? lights->GetSpotLight(index) : nullptr;
    if (spot == nullptr || spot->active == 0) return;
    for (uint32_t k = 0; k < kBattleFxSpotFloats; ++k) spot->constants[k] = desc[k];
  };
  services->freeSpotLight = [](uint32_t index) {
    if (LightManager* lights = GetLightManager()) lights->FreeSpotLight(index);
  };
  services->setViewBlurWeight = &SetViewBlurWeight;
  // The selection is the first HDR technique's variant, which the post
  // effects' build sets from the same table entry the presentation's
  // restore names.
  services->selectViewPostQuality = [](int32_t view, int32_t item) {
    CPostEffectManager* manager = GetPostEffectManager();
    if (manager == nullptr || view < 0 || view >= static_cast<int32_t>(kPostEffectViews)) return;
    manager->pfx.techniqueVariant[view][0] = static_cast<uint32_t>(GetQualityTableValue(0, item));
  };
  // A motion's footfall sounds take the ground under the character: the
  // layout cell's material, no stage object asked.
  services->groundMaterialAt = [](const hxgl::S_VECTOR4& p) { return GetGroundMaterial(-1, &p); };
  // Both kinds of motion sound are the action table's: fire and forget, or
  // kept by their handle so that the motion can stop them.
  services->playBattleActionSe = [](int32_t n, const hxgl::S_VECTOR4& p, int32_t unit, float volume,
                                    bool positional) -> uint32_t {
    int32_t handle = 0;
    const hxsl::Vec4 point{p.x, p.y, p.z, p.w};
    if (!PlayActionSe(point, n, unit, positional ? nullptr : &handle, volume)) return 0;
    return static_cast<uint32_t>(handle);
  };
  services->playUnitVoice = [](int32_t voice, int32_t unit, float volume) { PlayUnitVoice(voice, unit, volume); };
}

void FillBattleFxViewServices(ViewServices* services) {
  // The player's Motion camera takes the director's motion once: its
  // source is the camera's sub-kind and is cleared as it is read.
  services->takeBattleFxCameraMotion = [](int32_t player, BattleFxCameraMotion* out) {
    BattleFxShared* shared = GetBattleFxShared();
    if (shared == nullptr || shared->GetCameraMotionSource(player) < 0 || shared->GetCameraMotion(player) == nullptr) {
      return false;
    }
    out->subKind = shared->GetCameraMotionSource(player);
    out->track = shared->GetCameraMotion(player);
    out->timeStep = shared->GetMotionStep(player);
    shared->ClearCameraMotionSource(player);
    return true;
  };
  services->battleFxMotionStep = [](int32_t player) {
    const BattleFxShared* shared = GetBattleFxShared();
    return shared != nullptr ? shared->GetMotionStep(player) : static_cast<float>(GetCurrentTicksPerFrame());
  };
}

void FillBattleFxModeServices(ModeServices* services) {
  services->destroyBattleFxObjects = &DestroyBattleFxObjects;
  services->releaseBattleFxWorld = &ReleaseBattleFxWorld;
  services->stepBattleFxView = &BlendBattleFxLights;
  services->setUpMenuBattleFx = [] {
    CreateBattleEffectObjects();
    SetupBattleFxObjects();
  };
}

// ------------------------------------------------ the effect root's releases

void FillEffectRootModeServices(ModeServices* services) {
  services->clearEffectStageOwnedFlags = &Effect::ClearWorkChannelFlags;
  services->resetEffectRoot = &Effect::ReleaseSceneEffects;
  services->releaseEffectRootSceneResources = &Effect::ReleaseEffectEngine;
}
