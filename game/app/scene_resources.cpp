// The render resources a 3D scene builds when it starts and releases when
// it is left: CSceneMain::BuildRenderResources, ReleaseSceneBuffers,
// UnloadCommon and FlushCommon.

#include "game/actor/core/actor_draw_lists.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_work_memory.h"
#include "game/app/mode_services.h"
#include "game/app/scene_main.h"
#include "game/app/scene_render_systems.h"
#include "game/effect/effect_root.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/render_queue.h"
#include "game/render/manager/shadow_views.h"

void CSceneMain::BuildRenderResources() {
  if (renderResourcesBuilt != 0) return;
  if (RenderQueue* queue = GetRenderQueue()) queue->AllocBuffers();
  // The shadow-map targets, attached to the blocks' mappers; the unload
  // (or the draw manager's release) gives them back.
  RestoreShadowTargets();
  SceneRenderSystems* systems = GetSceneRenderSystems();
  if (systems->stage != nullptr) systems->stage->ResetObjects();
  if (ActorManager* manager = GetActorManager()) {
    StartActorWorkBuffers(manager);
    // The actor set-up makes the first command buffer itself; a scene
    // started again after its buffers were released makes it here.
    if (manager->drawSet.lists.commands.base == nullptr) CreateActorCommandBuffer(&manager->drawSet);
  }
  const ModeServices& services = GetModeServices();
  services.prepareBattleObjects();
  services.bindEffectShaderSources();
  renderResourcesBuilt = 1;
}

void CSceneMain::ReleaseSceneBuffers() {
  if (renderResourcesBuilt == 0) return;
  if (ActorManager* manager = GetActorManager()) {
    // The view buffers' release frees the command buffer with them.
    ReleaseActorViewBuffers(&manager->drawSet);
    StopActorWorkBuffers(manager);
  }
  SceneRenderSystems* systems = GetSceneRenderSystems();
  if (systems->stage != nullptr) systems->stage->ReleaseObjects();
  if (RenderQueue* queue = GetRenderQueue()) queue->FreeBuffers();
  renderResourcesBuilt = 0;
}

void CSceneMain::UnloadCommon() {
  ReleaseSceneBuffers();
  SceneRenderSystems* systems = GetSceneRenderSystems();
  SceneLightingOf(systems)->UnbindStageMaterials();
  // The post effects let go of the screen's scene target they borrowed;
  // the next set-up takes it again.
  ScenePostEffectsOf(systems)->ReleaseSceneTarget();
  // The next scene's first pictures are lit by the default lights, not by
  // what this scene's last steps left in the three blocks.
  ResetFrameLightBlocks();
  // Last, the shadow-map targets leave the blocks' mappers and go back;
  // nothing draws shadows between the unload and the next start.
  if (ISceneDrawMgr* drawMgr = SceneDrawMgrOf(systems)) drawMgr->ReleasePassTextures();
}

void CSceneMain::FlushCommon() {
  GetModeServices().flushDemoSystem();
  // The worker has stopped: no effect list is being written any more, but
  // one written last may still be drawn from; wait for it (under the
  // effect root's lock, as the root's own waits) before the actors that
  // own what it points at are flushed.
  if (Effect::g_pEffectRoot != nullptr) {
    Effect::g_pEffectRoot->WaitRenderIdle();
  } else if (RenderQueue* queue = GetRenderQueue()) {
    queue->WaitBuffersIdle();
  }
  if (GetActorManager() != nullptr) FlushActorSystem();
  SceneRenderSystems* systems = GetSceneRenderSystems();
  if (ISceneCameraViewSet* viewSet = systems->viewSet) viewSet->Reset();
  SceneLightingOf(systems)->ReleaseShaders();
}
