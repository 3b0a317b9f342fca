// The shared set-up, start, view preparation and end-of-frame step of the
// 3D scenes: SetupSceneCommon, CSceneMain::StartCommon,
// CSceneMain::PrepareViews, ReleaseModeSharedResources.

#include "game/app/scene_common.h"

#include "game/actor/collision/collision_world_context.h"
#include "game/actor/collision/physics_body_table.h"
#include "game/actor/core/actor_budgets.h"
#include "game/actor/core/actor_draw_lists.h"
#include "game/actor/core/actor_lead_links.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_shader_entries.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/chara_rsc_choosers.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/edit_picture_requests.h"
#include "game/app/edit_unit_models.h"
#include "game/app/mode_services.h"
#include "game/app/scene_main.h"
#include "game/app/scene_render_systems.h"
#include "game/app/effect_root_draws.h"
#include "game/app/stage_view_draws.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/appearance/counted_id_table.h"
#include "game/effect/player_effect_slots.h"
#include "game/effect/effect_root.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/frame/render_queue.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "game/render/view/view_module_slots.h"
#include "game/stage/stage_root.h"
#include "sound/managers/battle_sound_manager.h"

namespace {

// Cleared when a scene starts: the flag marks a scene still loading.
constexpr uint32_t kModeSceneLoading = 0x8000;
// Two players on one screen: the post effects are set up again for the
// two views.
constexpr uint32_t kModeTwoPlayers = 0x1;

}  // namespace

bool SetUpSceneActors() {
  // A scene left without its release still holds its actors; their pools
  // and loader go before the new manager replaces the pointer.
  if (GetActorManager() != nullptr) DestroyActorSystem();
  ActorManager* manager = CreateActorManager();
  if (manager == nullptr) return false;
  if (CreateCharaRscLoader() == nullptr) return false;
  SelectActorMode();
  if (!SetUpActorManager(manager)) return false;
  ApplyActorBudgets();
  return true;
}

bool SetupSceneCommon(CSceneMain* scene) {
  // The generic lists of the scene's windows take their items from the
  // scene's own elements until the scene is left (ReleaseCommon).
  if (scene != nullptr) SetListElementPool(scene->GetElements(), kSceneElements);
  SceneRenderSystems* systems = GetSceneRenderSystems();
  // The post effects in use are the record's member or, when it is null,
  // the process-wide manager: only then is the manager made here, so the
  // release frees what the passes drew with. Without room the scene runs
  // without post effects.
  if (systems->postEffects == nullptr) {
    if (CPostEffectManager* postEffects = CreatePostEffectManager()) PostEffectMgr::Setup(postEffects);
  }
  if (!SetUpSceneActors()) {
    // The release takes each system only when it exists: what this set-up
    // made goes, and nothing half built is left for the next scene.
    CSceneMain::ReleaseCommon();
    return false;
  }
  // The camera slots; without the object (or a slot's storage) no view
  // module is built, which the scene runs with.
  if (ViewModuleSlots* slots = CreateViewModuleSlots()) slots->AllocateStorage();
  // The collision world the stage and the cameras ask; without room for
  // its arena the scene runs with no world, and every ray meets nothing.
  CreateCollisionWorldContext();
  // The physics bodies beside it; without room for their arena (or without
  // a world) the scene runs with no physics, and no body can be made.
  CreatePhysicsBodyTable();
  // The stage root with every set built: a set costs little until a stage
  // loads into it, and the scenes load the sets they need (the battle one
  // or two, the residence three). Without room the scene runs without a
  // stage: its queries answer "no stage" and the cameras meet no wall.
  StageRoot::Create(kStageSetCount);
  // The scene reaches the stage through the record's member: the product's
  // stage side unless one is in place.
  if (systems->stage == nullptr) systems->stage = GetStageViewDraws();
  // The effects drawn in its passes: the effect root's, unless one is in
  // place.
  if (systems->effects == nullptr) systems->effects = GetEffectRootDraws();
  // Without a sound device (or room on it) the scene runs silent.
  CreateBattleSoundManager();
  // The HUD's screen effect slots; without room the HUD shows no slot
  // effects.
  Effect::CreatePlayerEffectSlots();
  // The effect root's scene memory, engine effect system and cameras; the
  // scene's load job starts it and loads its effects. Without room (or
  // without a root) the scene runs without effects.
  Effect::SetUpEffectRoot();
  // The demo objects stay from scene to scene until a release; a missing
  // one the heap has no room for leaves the demo queries neutral.
  GetModeServices().createDemoObjects();
  // The earlier lighting goes the way the release takes it (the record's
  // member, else the process-wide manager); the new one is the
  // process-wide manager, which the passes reach through the null member.
  // Without room the scene runs without deferred lighting.
  ReleaseSceneLighting(systems);
  CreateDeferredLightingMgr();
  return true;
}

void CSceneMain::StartCommon() {
  if (GameModeState* state = GetGameModeState()) {
    state->flagsA.fetch_and(~kModeSceneLoading, std::memory_order_relaxed);
  }
  if (TestGameModeFlags(kModeTwoPlayers, 0)) {
    // The render queue's textures would be refreshed here too; the queue
    // has no texture of its own to refresh yet (its blocks' shadow-map
    // targets are attached by BuildRenderResources).
    if (CPostEffectManager* postEffects = GetPostEffectManager()) PostEffectMgr::Setup(postEffects);
  }
  SceneRenderSystems* systems = GetSceneRenderSystems();
  if (systems->stage != nullptr) systems->stage->RefreshSharedTextures();
  if (ActorManager* manager = GetActorManager()) UpdateActorShaderParams(&manager->drawSet);
  // Only asked: a set still loading is finished by the loader's steps.
  (void)IsActorRscSetLoaded(GetActorRscSet());
  if (systems->stage != nullptr) systems->stage->AddModelsToScene();
  SceneLightingOf(systems)->BindStageMaterials();
  PreloadEditUnitModels(GetCountedIdTable());
  UpdateCollisionWorld();
}

void CSceneMain::PrepareViews() {
  // The stage worker kicked this step fills the stage's lists of block W,
  // which the views' shadow casters read.
  stageWorker.WaitIdle();
  SceneRenderSystems* systems = GetSceneRenderSystems();
  RenderQueue* queue = GetRenderQueue();
  const uint32_t block = queue != nullptr ? queue->GetWriteIndex() : 0;
  // The record's draw manager, else the process-wide one the set-up made:
  // its view steps prepare the view's shadow casters.
  ISceneDrawMgr* drawMgr = SceneDrawMgrOf(systems);
  const int32_t views = drawMgr != nullptr && drawMgr->IsSecondViewPrepared() ? 2 : 1;
  ActorManager* manager = GetActorManager();
  const ModeServices& services = GetModeServices();
  for (int32_t view = 0; view < views; ++view) {
    if (systems->stage != nullptr) systems->stage->PrepareView(view, block);
    services.stepBattleFxView(view);
    services.updateEventSceneView(view);
    if (drawMgr != nullptr) drawMgr->PrepareView(view);
    // The sorted lists reach the render queue's block with the frame's
    // submission at the step's end (EndFrameBlock); their nodes may go back
    // to the command buffer now, the sorted entries stay in the lists.
    if (manager != nullptr) DrawActorsForView(manager, view);
    services.queueEffectRootView(view);
    if (drawMgr != nullptr) drawMgr->FinishView(view);
  }
  ScheduleEmblemTextures(GetPictureRequests(), block);
  QueueEmblemLabel(GetPictureRequests(), block);
}

void ReleaseModeSharedResources() {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr) return;
  BeginActorDrawFrame(manager);
  UpdateActorFollowEntries(manager);
}
