#include "game/app/scene_main.h"

#include "engine/core/frame_timer.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/render_lock.h"
#include "engine/core/pad_state_block.h"
#include "engine/core/shared_random.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/gfx/shader_time.h"
#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/collision/physics_body_table.h"
#include "game/app/edit_picture_requests.h"
#include "game/app/game_system.h"
#include "game/app/input_maps.h"
#include "game/app/loading_pictures.h"
#include "game/app/mode_services.h"
#include "game/app/scene_frame_submission.h"
#include "game/app/scene_render_systems.h"
#include "game/battle/mode/battle_mode_state.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/info_menu_shared.h"
#include "game/effect/battle_fx_shared.h"
#include "game/effect/effect_root.h"
#include "game/render/frame/render_queue.h"
#include "game/render/light/light_manager.h"
#include "game/render/manager/render_mgr.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_settings.h"
#include "pf/os/interlocked.h"
#include "game/ui/text_arena.h"
#include "game/ui/ui_state.h"
#include "sound/managers/battle_sound_manager.h"

namespace {

std::atomic<CSceneMain*> g_currentScene{nullptr};
std::atomic<uint8_t> g_sceneReady{0};
std::atomic<uint8_t> g_scenePending{0};

// The world step's main hook runs only while none of these game-mode
// flags is set.
constexpr uint32_t kWorldHookBlockA = 0x44180008u;
constexpr uint32_t kWorldHookBlockB = 0x800u;

// The residence's battle request and the game-mode flags its begin step
// sets: the residence scene is set up (0x1000), then it runs (0x100).
constexpr int16_t kResidenceRequestKind = 1;
constexpr int16_t kResidenceStage = 74;
constexpr uint32_t kResidenceSeedRange = 10000;
constexpr uint32_t kModeSceneRunning = 0x100u;

void SetModeFlags(uint32_t bits) {
  if (GameModeState* state = GetGameModeState()) state->flagsA.fetch_or(bits, std::memory_order_relaxed);
}

}  // namespace

// ----------------------------------------------------------------- the class ---

CSceneMain::CSceneMain() { g_currentScene.store(this, std::memory_order_release); }

CSceneMain::~CSceneMain() {
  CSceneMain* self = this;
  g_currentScene.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
  stageWorker.Stop();
  algorithmWorker.Stop();
  if (sceneLock_ != nullptr) {
    sceneLock_->Release();
    sceneLock_ = nullptr;
  }
  // A scene that goes without its release must not leave the lists a pool
  // inside a freed object.
  if (GetInfoMenuShared().pool == elements_) ResetInfoMenuShared();
}

void CSceneMain::FlipBuffer(int32_t channel) {
  const int32_t c = channel & 3;
  const int32_t side = (channelSides_[c] - 1) & 1;
  channelSides_[c] = side;
  if (channelSlots_[c][side] != nullptr) {
    LockRender();
    UnlockRender();
    channelSlots_[c][side] = nullptr;
  }
}

int32_t CSceneMain::GetBufferSide(int32_t channel) { return channelSides_[channel & 3]; }

void CSceneMain::ClearBuffer(int32_t channel) {
  const int32_t c = channel & 3;
  channelSlots_[c][channelSides_[c]] = nullptr;
}

void CSceneMain::ClearChannels() {
  for (int32_t c = 0; c < kSceneChannels; ++c) {
    channelSlots_[c][0] = channelSlots_[c][1] = nullptr;
    channelSides_[c] = 0;
  }
}

bool CSceneMain::CanStep(bool sync) {
  return sync ? GetSceneState() != kSceneStateWorker : GetWorkerSceneState() != kSceneStateWorker;
}

bool CSceneMain::IsEnded() {
  EnterLockOrGlobal(sceneLock_);
  const bool ended = ended_ != 0;
  LeaveLockOrGlobal(sceneLock_);
  return ended;
}

void CSceneMain::OnStepLoopEnd() {
  if (resultCode.load() == kFrameRunning) return;
  EnterLockOrGlobal(sceneLock_);
  ended_ = 1;
  LeaveLockOrGlobal(sceneLock_);
}

bool CSceneMain::IsPictureReady() {
  RenderQueue* queue = GetRenderQueue();
  return queue != nullptr && queue->TryAcquirePicture();
}

void CSceneMain::OnPictureShown() {
  if (RenderQueue* queue = GetRenderQueue()) queue->ReleasePicture();
}

void CSceneMain::OnSyncResume() {
  // Under the effect root's lock, which its update and release take for
  // the same wait; without a root no effect list is written.
  if (Effect::g_pEffectRoot != nullptr) {
    Effect::g_pEffectRoot->WaitRenderIdle();
  } else if (RenderQueue* queue = GetRenderQueue()) {
    queue->WaitBuffersIdle();
  }
}

void CSceneMain::OnSyncEnd() {
  if (RenderQueue* queue = GetRenderQueue()) queue->ResyncForWorker();
}

bool CSceneMain::WantsExtraPass() {
  const RenderQueue* queue = GetRenderQueue();
  return queue != nullptr && queue->GetReadOneShot() != 0;
}

void CSceneMain::InitScene(SceneControlBlock* block) {
  controlBlock_ = block;
  if (block != nullptr) {
    for (uint8_t& b : block->startBytes) b = 0;
  }
  flags = kSceneFrameFlags;
  resultCode.store(kFrameRunning);
  ResetMessageState(true);
  renderResourcesBuilt = 0;
  // The lock of an earlier run is dropped, not reused: the begin step makes
  // a new one.
  if (sceneLock_ != nullptr) {
    sceneLock_->Release();
    sceneLock_ = nullptr;
  }
  ClearChannels();
  g_sceneReady.store(0, std::memory_order_relaxed);
  g_scenePending.store(1, std::memory_order_relaxed);
}

bool CSceneMain::CreateSceneLock() {
  const bool made = EnsureLock(&sceneLock_);
  EnterLockOrGlobal(sceneLock_);
  ended_ = 0;
  LeaveLockOrGlobal(sceneLock_);
  return made;
}

void CSceneMain::BeginResidenceScene(SceneControlBlock* block) {
  BattleRequest* request = GetBattleRequest();
  request->requestKind = kResidenceRequestKind;
  request->playerCount = 1;
  request->battleId = -1;
  request->stageId = kResidenceStage;
  request->pendingFlag = 0;
  request->seed = static_cast<int32_t>(RandomInt(kResidenceSeedRange));
  SetModeFlags(kModeRequestKind1);
  InitScene(block);
  const ModeServices& services = GetModeServices();
  services.allocFrontWorkArea();
  // The loading screen stays up while the set-up loads on the main thread.
  if (LoadingRecord* record = GetLoadingRecord()) DrawLoadingScreen(record);
  SceneSetUp();
  // Quitting: no lock and no worker; the first step ends the scene.
  if (const GameSystem* system = GetGameSystem(); system != nullptr && system->IsQuitting()) return;
  CreateSceneLock();
  stageWorker.Start(&ThreadRegisterStg, kStageWorkerPriority, kStageWorkerStack, kStageWorkerName);
  ClearChannels();
  // The scene's pads read the right stick as direction buttons again; when
  // that changes, both pads' devices are marked for a new set-up (the pad
  // devices decide what that takes).
  SetStickAsButtons(GetPadStateBlock(), 1);
  SetSceneState(kSceneStateLoading);
  SetWorkerSceneState(kSceneStateLoading);
  SetModeFlags(kModeSceneRunning);
  services.resetBattleNotices();
  // The maps are made on first use; the scene's input reads them.
  (void)GetInputMap(0);
}

void CSceneMain::EndFrameBlock() { SubmitSceneFrameFor(this); }

void CSceneMain::LoadStage() {
  // Cameras without a current one, whose angle field names a stage
  // (0..179), start from camera 0 with the stage's camera record reset.
  SceneRenderSystems* systems = GetSceneRenderSystems();
  if (ISceneCameraViewSet* viewSet = systems->viewSet; viewSet != nullptr && viewSet->HasViewSet()) {
    const int32_t current = viewSet->GetCurrentCameraIndex();
    const int32_t angle = viewSet->GetAngleField();
    if (viewSet->GetCameraCount() > 0 && (current < 0 || current > 3) && angle >= 0 && angle < kStageNumberCount) {
      if (systems->stage != nullptr) systems->stage->ResetCameraRecord();
      viewSet->SelectCamera(0);
    }
  }
  // A stage that fails to load leaves the scene running on what loaded:
  // the set stays active and its queries answer from it.
  if (StageRoot* root = GetStageRoot()) (void)root->LoadSet(GetBattleRequest()->stageId, 0);
}

namespace {

// The camera view set's entry the stage registers for: the camera recorded
// for the block being written when it is one of the four, else the set's
// current camera; -1 (the stand-alone camera and view) without a set.
int32_t ChooseRegistrationEntry(ISceneCameraViewSet* viewSet, uint32_t block) {
  if (!viewSet->HasViewSet()) return -1;
  const int32_t recorded = viewSet->GetBlockCameraIndex(block);
  return recorded >= 0 && recorded <= 3 ? recorded : viewSet->GetCurrentCameraIndex();
}

// A settings writer with work pending holds the record's lock (or the
// global one) while it hands it over; taking it once lets it finish, so
// the registration does not overtake it.
void WaitForStageSettingsWriter() {
  StageSettings* settings = GetCurStageSetSlot4();
  if (settings == nullptr || pf::os::Load(settings->requestFlags) == 0) return;
  EnterLockOrGlobal(settings->envLock);
  LeaveLockOrGlobal(settings->envLock);
}

}  // namespace

void ThreadRegisterStg() {
  SceneRenderSystems* systems = GetSceneRenderSystems();
  ISceneDrawMgr* drawMgr = SceneDrawMgrOf(systems);
  const int32_t passes = drawMgr != nullptr && drawMgr->IsSecondViewPrepared() ? 2 : 1;
  // Read without the queue's lock: it only picks a camera, and a block
  // that moves on meanwhile picks the same or the next step's camera.
  const RenderQueue* queue = GetRenderQueue();
  const uint32_t block = queue != nullptr ? queue->GetWriteIndex() : 0;
  for (int32_t pass = 0; pass < passes; ++pass) {
    IStageViewDraws* stage = systems->stage;
    ISceneCameraViewSet* viewSet = systems->viewSet;
    if (stage != nullptr && viewSet != nullptr) {
      const int32_t entry = ChooseRegistrationEntry(viewSet, block);
      if (const hxgl::CCamera* camera = viewSet->GetCamera(entry)) stage->SetCullingCamera(camera);
      stage->RegisterVisibleObjects(pass, viewSet->GetView(entry));
    }
    WaitForStageSettingsWriter();
  }
}

// ------------------------------------------------------- the current scene ---

CSceneMain* GetCurrentScene() { return g_currentScene.load(std::memory_order_acquire); }
bool IsSceneReady() { return g_sceneReady.load(std::memory_order_relaxed) != 0; }
bool IsScenePending() { return g_scenePending.load(std::memory_order_relaxed) != 0; }

// --------------------------------------------------------- the world step ---

bool SceneWorldStep(CSceneMain* scene) {
  // A loading pass the loader counted down last step gets its job on the
  // reader now; without this the loader would wait in its job state for
  // ever and every wait on an idle loader with it.
  UpdateCharaRscLoaderJob(GetCharaRscLoader());
  // The stage worker kicked last step reads the cameras and the block index
  // this step moves and writes block W's stage items. The views'
  // preparation waits for it; a step after which no views were prepared
  // waits here, before anything it reads changes. An idle worker, or a
  // scene without one, does not hold the step.
  scene->stageWorker.WaitIdle();
  // A picture load the last step's request step prepared is posted on
  // reader 0 (the request step itself runs with the views' preparation).
  (void)TakePictureRequestFlag(GetPictureRequests());
  const float dt = 1.0f / GetCurrentFramesPerSecondF();
  if (!TestGameModeFlags(kWorldHookBlockA, kWorldHookBlockB)) scene->StepHook32();
  scene->StepHook35();
  scene->StepHook36();
  GetModeServices().updateDemoSystem();
  // The animated shaders' clock moves by one frame period of the current
  // rate (1/60 s, or 1/30 s at frame step 2). The drawing side writes and
  // uploads the same block under the render lock, and a frame-step worker
  // may run this step while the main thread draws.
  static_assert(hxgl::SHADER_vTimer == hxgl::kShaderTimeSlot, "the shader clock is the object block's vTimer");
  if (hxgl::CShaderStateManager* shaders = hxgl::CShaderStateManager::Current()) {
    RenderLockScope lock;
    hxgl::AdvanceShaderTime(shaders->Block(hxgl::SHADER_BLOCK_OBJECT), dt);
  }
  // The actors act on what the battle's systems and the units' binding
  // left this step, before the cameras follow them.
  UpdateActorsAction();
  // The battle presentation takes the requests the actors posted this
  // step; its camera requests are built by the view modules below.
  ProcessBattleFxRequests();
  // The view modules move the cameras before the block opens and before
  // the lights are built from the views; the requests made during their
  // step build their modules now, for the next step. The cameras' reset
  // requests are the scenes' hook 35's to apply, before the modules (the
  // battle's systems update does it first).
  UpdateViewModulesFrame();
  SetViewModule();
  scene->StepHook33();
  // The drawer may hold every block the writer could move to; the step
  // waits for one rather than overwrite a picture being drawn.
  if (RenderQueue* queue = GetRenderQueue()) {
    while (!queue->BeginFrameBuffer()) SleepYield();
    BeginTextArenaBlock(queue->GetWriteIndex());
  }
  // Once a step, as the block opens and before the game's updates: the
  // lights' animation and each view's lists, which the frame's submission
  // copies into the block with the cameras.
  UpdateLightManager();
  // The model and pre-physics phases run while the battle's algorithm
  // worker, kicked by hook 33, steps beside them; hook 34 waits for it
  // before the collision step. Nothing these phases call may write what
  // the worker reads (the route tables, the simulation block's AI records).
  UpdateActorsModel();
  StageRoot::Update(dt);
  UpdateActorsPrePhysics();
  scene->StepHook34();
  // The collision step between the actors' phases: released collision ids
  // go and the rays asked last frame are forgotten; then the physics step
  // over one frame period (nothing without a physics scene).
  BeginCollisionWorldUpdate();
  SimulatePhysics(dt);
  UpdateActorsPostCollision();
  // The stage's second step: the occluders follow the cameras and the
  // objects' level of detail follows the players.
  StageRoot::UpdateObjects();
  scene->stageWorker.Kick();
  AdvanceBattleTimerOfState(static_cast<uint32_t>(GetStepTicks()));
  UpdateActorsFinish();
  // The effects once the actors' final phase has placed the models they
  // follow; what the hooks below ask of them waits in the deferred queue
  // for the next step's update, and the views' preparation hands this
  // step's lists to the block.
  Effect::UpdateEffects();
  scene->StepHook39();
  scene->StepHook37();
  scene->StepHook38();
  // The battle's sound follows the step's actors and cameras: the
  // listener, then the battle sound manager's update.
  UpdateBattleSound();
  return scene->StepHook56();
}
