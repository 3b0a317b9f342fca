#include "game/app/scene_render_systems.h"

#include "engine/gfx/dx9_graphics_device.h"
#include "game/actor/core/actor_draw_lists.h"
#include "game/actor/core/actor_manager.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/posteffect/post_effect_manager.h"

namespace {

// The actor system's lists of the global manager, drawn with the pass word
// set around each call; nothing while no manager exists.
class ActorManagerViewDraws final : public IActorViewDraws {
 public:
  void DrawOffsetList(int32_t view, int32_t phase) override {
    if (ActorManager* m = GetActorManager()) {
      DrawActorViewOffsetListWrapped(&m->drawSet, view, hxgl::GetGraphicsDevice(), phase != 0 ? 1 : 0);
    }
  }
  void DrawSubList(int32_t view) override {
    if (ActorManager* m = GetActorManager()) DrawActorViewSubListWrapped(&m->drawSet, view, hxgl::GetGraphicsDevice());
  }
  void DrawMainList(int32_t view) override {
    if (ActorManager* m = GetActorManager()) {
      DrawActorViewMainListWrapped(&m->drawSet, view, hxgl::GetGraphicsDevice());
    }
  }
  void DrawDeferredList(int32_t view) override {
    if (ActorManager* m = GetActorManager()) {
      DrawActorViewDeferredListWrapped(&m->drawSet, view, hxgl::GetGraphicsDevice());
    }
  }
};

}  // namespace

IActorViewDraws* SceneRenderSystems::GetDefaultActorViewDraws() {
  static ActorManagerViewDraws draws;
  return &draws;
}

SceneRenderSystems* GetSceneRenderSystems() {
  static SceneRenderSystems systems;
  return &systems;
}

void ReleaseSceneLighting(SceneRenderSystems* systems) {
  if (systems->lighting != nullptr) {
    systems->lighting->Release();
    systems->lighting = nullptr;
  } else {
    DestroyDeferredLightingMgr();
  }
}

void ReleaseScenePostEffects(SceneRenderSystems* systems) {
  if (systems->postEffects != nullptr) {
    systems->postEffects->Release();
    systems->postEffects = nullptr;
  } else {
    DestroyPostEffectManager();
  }
}
