#include "game/app/render_systems.h"

#include <new>

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/render_lock.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/chara_rsc_release.h"
#include "game/app/mode_services.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/frame/render_queue.h"
#include "game/render/frame/shader_slot_table.h"
#include "game/render/light/light_manager.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/manager/scene_draw_mgr.h"
#include "game/render/posteffect/post_effect_manager.h"

struct IdleAllocatorRecord {
  hxgl::CMemoryAllocator allocator;
  uint32_t counters[4] = {};
  int32_t index = -1;
};

namespace {

IdleAllocatorRecord* g_idleAllocator = nullptr;

void CreateIdleAllocatorRecord() {
  if (g_idleAllocator != nullptr) return;
  if (void* block = GetProgramHeap().heap.AllocObject(static_cast<uint32_t>(sizeof(IdleAllocatorRecord)))) {
    g_idleAllocator = new (block) IdleAllocatorRecord();
  }
}

void ReleaseIdleAllocatorRecord() {
  if (g_idleAllocator == nullptr) return;
  g_idleAllocator->~IdleAllocatorRecord();
  GetProgramHeap().heap.Free(g_idleAllocator);
  g_idleAllocator = nullptr;
}

void CreateDrawManager() {
  SceneDrawMgr* manager = CreateSceneDrawMgr();
  SceneDrawMgrOps::CreateDrawResources(manager);
  LoadRenderShaderFile(manager);
}

// The steps both teardowns share after their first one.
void ReleaseCommonRenderSystems(bool freeFrameMemory) {
  DestroySceneDrawMgr();
  ClearLightManager();
  DestroyLightManager();
  GetShaderSlotTable().Clear();
  // The shadow pass leaves block R's mapper bound in the render scene: it
  // goes before the queue frees the mappers.
  DropRenderSceneShadowMapper();
  if (RenderQueue* queue = GetRenderQueue()) {
    if (freeFrameMemory) queue->FreeBuffers();
    DestroyRenderQueue();
  }
  ReleasePassResources(GetRenderMgr());
}

}  // namespace

IdleAllocatorRecord* GetIdleAllocatorRecord() { return g_idleAllocator; }

void CreateSceneRenderSystems(uint8_t splitView) {
  // The two files are read before the render lock is taken: the thread
  // that presents meanwhile waits only for the objects' creation.
  const WholeLinkDataFile lightParams(kLightParamsFile);
  const WholeLinkDataFile renderShaders(kRenderShaderFile);
  LockRender();
  CreatePassResources(CreateRenderMgr(), splitView);
  // A new queue is published set up; one left in place is set up again.
  if (RenderQueue* queue = GetRenderQueue()) {
    queue->Init();
  } else {
    CreateRenderQueue();
  }
  GetShaderSlotTable().Init(RenderScene());
  // Without the parameter file the lights keep their defaults.
  if (LightManager* lights = CreateLightManager()) {
    lights->InitDefaults();
    lights->LoadParamsFromBytes(lightParams.data(), lightParams.size());
  }
  SceneDrawMgr* manager = CreateSceneDrawMgr();
  SceneDrawMgrOps::CreateDrawResources(manager);
  if (manager != nullptr && renderShaders.data() != nullptr) {
    LoadRenderShaderFrom(manager, renderShaders.data(), renderShaders.size());
  }
  CreateIdleAllocatorRecord();
  UnlockRender();
}

void ReleaseSceneRenderSystems() {
  ReleaseIdleAllocatorRecord();
  ReleaseCommonRenderSystems(false);
}

void CreateModelSceneRenderSystems() {
  CreatePassResources(CreateRenderMgr(), 0);
  GetShaderSlotTable().Init(RenderScene());
  if (RenderQueue* queue = CreateRenderQueue()) {
    queue->Init();
    queue->AllocBuffers();
  }
  if (LightManager* lights = CreateLightManager()) lights->InitDefaults();
  GetShaderSlotTable().Init(RenderScene());
  CreateDrawManager();
  PostEffectMgr::Setup(CreatePostEffectManager());
  CreateAndSetupDeferredLightingMgr();
}

void ReleaseModelSceneRenderSystems() {
  DestroyPostEffectManager();
  ReleaseCommonRenderSystems(true);
  DestroyRenderMgr();
}

void ReleaseWorldEffects() {
  const ModeServices& services = GetModeServices();
  // The effects go before the demo: the demo's effect objects live in the
  // effect root, and its release drops its handles on them. The root's
  // own resources follow the demo so nothing the demo held is left
  // referenced when they go.
  services.clearEffectStageOwnedFlags();
  services.releaseBattleFxWorld();
  services.releaseDemoSystem();
  services.resetEffectRoot();
}

void ReleaseWorldActors() {
  // The actors' resources of the scene, then the actors themselves: the
  // loader's slots still name resources the actors hold.
  FlushCharaRscLoader();
  ResetActorSystem();
}

void ReleaseWorldSystems() {
  ReleaseWorldEffects();
  GetModeServices().releaseBattleExtraSystem();
  ReleaseWorldActors();
}
