#include "game/app/scene_menu_model.h"

#include <new>

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/collision/physics_body_table.h"
#include "game/actor/core/actor_draw_lists.h"
#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/core/actor_lead_links.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_work_memory.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/resource/actor_rsc_release.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/edit_picture_requests.h"
#include "game/app/mode_services.h"
#include "game/app/scene_render_passes.h"
#include "game/app/scene_render_systems.h"
#include "game/render/frame/frame_submission.h"
#include "game/render/frame/render_queue.h"
#include "game/render/light/light_manager.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/posteffect/hdr_params.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "game/render/view/view_module_gallery.h"
#include "game/render/view/view_module_slots.h"
#include "game/stage/stage_lighting.h"

namespace {

constexpr float kMenuStepSeconds = 1.0f / 60.0f;
constexpr float kMenuMiddleGrey = 0.18f;

CModelDispMgr* g_modelDispMgr = nullptr;

bool StageLoaded(const CModelDispMgr* record) { return record->stageState == kMenuStageLoaded; }

}  // namespace

CModelDispMgr* GetModelDispMgr() { return g_modelDispMgr; }

CModelDispMgr* CreateModelDispMgr() {
  bool made = false;
  if (g_modelDispMgr == nullptr) {
    if (void* block = GetProgramHeap().heap.AllocAligned(sizeof(CModelDispMgr), 16)) {
      g_modelDispMgr = new (block) CModelDispMgr();
      made = true;
    }
  }
  if (g_modelDispMgr == nullptr) return nullptr;
  // A queue left by a 3D scene has had its lock, scratch and frame memory
  // released with that scene: a new record sets it up again whether it
  // exists or not.
  RenderQueue* queue = GetRenderQueue();
  if (queue != nullptr && !made) return g_modelDispMgr;
  if (queue == nullptr) queue = CreateRenderQueue();
  if (queue != nullptr) {
    queue->Init();
    queue->AllocBuffers();
  }
  return g_modelDispMgr;
}

void UpdateMenuModelScene(CModelDispMgr* record, SceneRenderSystems* systems) {
  // The picture system steps for the block being written whether or not a
  // model is shown: the screens' portraits and emblems still come.
  if (const RenderQueue* queue = GetRenderQueue()) {
    const ModeServices& services = GetModeServices();
    services.stepPictureRequests(queue->GetWriteIndex());
    services.stepPortraitCamera(queue->GetWriteIndex());
  }
  if (record == nullptr || record->active == 0) return;
  IStageViewDraws* stage = systems != nullptr && StageLoaded(record) ? systems->stage : nullptr;
  UpdateActorsAction();
  // The camera's pending view and its step come before the block opens.
  SetViewModule();
  UpdateViewModulesFrame();
  RenderQueue* queue = GetRenderQueue();
  // No writable block: nothing of this step may land in block W, and no
  // picture is promised.
  if (queue != nullptr && !queue->BeginFrameBuffer()) return;
  UpdateLightManager();
  UpdateActorsModel();
  if (stage != nullptr) stage->Update(kMenuStepSeconds);
  UpdateActorsPrePhysics();
  // The collision world's released ids go and last frame's rays are
  // forgotten before the actors' collision phase, as in a scene's step.
  BeginCollisionWorldUpdate();
  UpdateActorsPostCollision();
  if (stage != nullptr) stage->UpdateObjects();
  UpdateActorsFinish();
  // A held camera, or a viewer (kind 4 or 12) whose hold the user toggled
  // on, freezes the model: the next actor frame takes this time scale (and
  // the next step asks for it again while the hold lasts).
  if (record->cameraMode == kMenuCameraHold || IsGalleryFixedDistance()) {
    GetActorSystemGlobals().requestedStepFactor = 0.0f;
  }
  record->picturePending = 1;
}

void PrepareMenuModelSceneDraw(CModelDispMgr* record, SceneRenderSystems* systems) {
  // Only a block this step opened takes the labels: block W is otherwise
  // the one before, maybe the drawer's.
  if (RenderQueue* queue = GetRenderQueue(); queue != nullptr && queue->GetIndices().frameOpen != 0) {
    QueueEmblemLabel(GetPictureRequests(), queue->GetWriteIndex());
  }
  if (record == nullptr || record->active == 0) return;
  ActorManager* manager = GetActorManager();
  RenderQueue* queue = GetRenderQueue();
  // A step whose update found no writable block has none open: block W is
  // then the one before (maybe the drawer's), which nothing may write or
  // close.
  const bool open = queue != nullptr && queue->GetIndices().frameOpen != 0;
  if (manager != nullptr) {
    BeginActorDrawFrame(manager);
    UpdateActorFollowEntries(manager);
    DrawActorsForView(manager, 0);
    if (open) SubmitActorViewDrawLists(0, &manager->drawSet);
  }
  if (open) {
    // The light manager's sets under the stage's, as in a scene's frame.
    CaptureLightsIntoWriteBlock();
    if (systems != nullptr && StageLoaded(record)) {
      ApplyStageLighting(GetStageRecordLightSet(systems->stageSets, 0), 0, queue);
    }
    if (systems != nullptr && systems->drawMgr != nullptr) {
      float rect[4] = {};
      systems->drawMgr->GetViewportRect(rect);
      queue->AppendViewport(0, rect[0], rect[1], rect[2], rect[3], 0.0f, 1.0f);
    }
    FrameCameraSlots slots;
    ISceneCameraSlots* cameras = SceneCameraSlotsOf(systems);
    if (cameras != nullptr) cameras->ReadCameraSlots(&slots);
    PublishFrameBlockWithCameras(queue, cameras != nullptr ? &slots : nullptr, false, ModeSnapshot{});
  }
  // The release queue is dated with the screen's frame count and what has
  // aged goes; the actors' own frame count is not the queue's.
  if (manager != nullptr) {
    StepActorRscRelease(&manager->releaseQueue);
  } else if (CharaRscLoader* loader = GetCharaRscLoader()) {
    UpdateCharaRscLoader(loader);
  }
}

void DrawMenuModelScene(CModelDispMgr* record, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* systems) {
  if (record == nullptr || record->picturePending == 0) return;
  RenderQueue* queue = GetRenderQueue();
  if (queue != nullptr && TakeNewestPicture(queue)) {
    FlushRenderQueueItems(queue, systems);
    // A model shown on a menu keeps a fixed exposure: no eye adaptation
    // between the screens' pictures.
    SetViewExposureRange(0, 1.0f, 1.0f);
    SetViewMiddleGray(0, kMenuMiddleGrey);
    RenderSingleView(queue->GetReadIndex(), device, systems, StageLoaded(record));
    queue->ReleasePicture();
  }
  record->picturePending = 0;
}

void RefreshMenuModelScene(CModelDispMgr* record, SceneRenderSystems* systems) {
  if (record == nullptr) return;
  const ModeServices& services = GetModeServices();
  IStageViewDraws* stage = systems != nullptr && StageLoaded(record) ? systems->stage : nullptr;
  services.refreshViewerModel(record);
  // The shown state reset: no picture request of the old models is served,
  // and the stage's display models start again.
  ClearPictureRequests(GetPictureRequests());
  if (stage != nullptr) stage->ResetDisplayModels();
  if (stage != nullptr) {
    stage->ReapplyShownObject();
    stage->AddModelsToScene();
  }
  services.updateModelDisplay(record);
  // A viewer (kind 4 or 12) goes back to its preset angles and distance,
  // with its hold off, so the changed model is seen from the start.
  UpdateGalleryAngles(true, false);
}

void ReleaseMenuModelScene(SceneRenderSystems* systems) {
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->ReleaseBoundObjects();
  const ModeServices& services = GetModeServices();
  services.destroyBattleFxObjects();
  // The physics bodies are bound to the collision world's scene and go
  // first; then the world and the camera slots.
  DestroyPhysicsBodyTable();
  DestroyCollisionWorldContext();
  DestroyViewModuleSlots();
  if (GetActorManager() != nullptr) {
    // The manager's own destruction gives back its view buffers and stops
    // its work buffers.
    FlushActorSystem();
    ResetActorSystem();
    DestroyActorSystem();
  }
  if (systems != nullptr) {
    if (systems->stage != nullptr) {
      // The stage objects' per-scene render resources go before the stage.
      systems->stage->ReleaseObjects();
      systems->stage->Destroy();
      systems->stage = nullptr;
    }
  }
  services.releaseMenuBattleWork();
  if (systems != nullptr) {
    ReleaseSceneLighting(systems);
    ReleaseScenePostEffects(systems);
    if (ISceneDrawMgr* drawMgr = SceneDrawMgrOf(systems)) drawMgr->Release();
    systems->drawMgr = nullptr;
  }
  if (GetRenderQueue() != nullptr) DestroyRenderQueue();
  if (g_modelDispMgr != nullptr) {
    g_modelDispMgr->~CModelDispMgr();
    GetProgramHeap().heap.Free(g_modelDispMgr);
    g_modelDispMgr = nullptr;
  }
}
