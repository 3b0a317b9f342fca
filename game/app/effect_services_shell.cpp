#include "game/app/effect_services_shell.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/actor/core/act_module_effect_base.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/app/mode_services.h"
#include "game/effect/action_effect_manager.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_services.h"
#include "game/render/light/light_manager.h"
#include "game/render/manager/render_mgr.h"
#include "game/stage/stage_object_set.h"
#include "sound/managers/battle_sound_manager.h"
#include "sound/managers/se_manager.h"

// Sections: the effects' cameras, the stage effects' objects, lights and
// sounds, the actors' action effects, the effect root's scene releases.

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
  services->addDynamicLight = [](uint32_t a, uint32_t b, int32_t c, const hxgl::S_VECTOR4& p) -> uint32_t {
    LightManager* lights = GetLightManager();
    const float position[4] = {p.x, p.y, p.z, p.w};
    return lights != nullptr ? lights->AddDynamicLight(a, b, c, position) : kPointLightNone;
  };
  // The light and the point its animation jitters about move together.
  services->moveDynamicLight = [](uint32_t index, const hxgl::S_VECTOR4& p) {
    LightManager* lights = GetLightManager();
    PointLight* light = lights != nullptr ? lights->GetPointLight(index) : nullptr;
    if (light == nullptr || light->active == 0) return;
    const float to[3] = {p.x, p.y, p.z};
    for (int c = 0; c < 3; ++c) {
      light->position[c] = to[c];
      light->basePosition[c] = to[c];
      light->previousPosition[c] = to[c];
    }
  };
  services->releaseDynamicLight = [](uint32_t index) {
    if (LightManager* lights = GetLightManager()) lights->RemovePointLight(0, index);
  };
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
}

// ------------------------------------------------ the effect root's releases

void FillEffectRootModeServices(ModeServices* services) {
  services->clearEffectStageOwnedFlags = &Effect::ClearWorkChannelFlags;
  services->resetEffectRoot = &Effect::ReleaseSceneEffects;
  services->releaseEffectRootSceneResources = &Effect::ReleaseEffectEngine;
}
