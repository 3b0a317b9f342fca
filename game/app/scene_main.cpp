#include "game/app/scene_main.h"

#include "engine/core/frame_timer.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/render_lock.h"
#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/collision/physics_body_table.h"
#include "game/app/scene_frame_submission.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_request.h"
#include "game/render/frame/render_queue.h"
#include "game/render/light/light_manager.h"
#include "game/render/manager/render_mgr.h"
#include "game/stage/stage_root.h"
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

void CSceneMain::EndFrameBlock() { SubmitSceneFrameFor(this); }

void CSceneMain::LoadStage() {
  // A stage that fails to load leaves the scene running on what loaded:
  // the set stays active and its queries answer from it.
  if (StageRoot* root = GetStageRoot()) (void)root->LoadSet(GetBattleRequest()->stageId, 0);
}

void ThreadRegisterStg() {}

// ------------------------------------------------------- the current scene ---

CSceneMain* GetCurrentScene() { return g_currentScene.load(std::memory_order_acquire); }
bool IsSceneReady() { return g_sceneReady.load(std::memory_order_relaxed) != 0; }
bool IsScenePending() { return g_scenePending.load(std::memory_order_relaxed) != 0; }

// --------------------------------------------------------- the world step ---

bool SceneWorldStep(CSceneMain* scene) {
  const float dt = 1.0f / GetCurrentFramesPerSecondF();
  if (!TestGameModeFlags(kWorldHookBlockA, kWorldHookBlockB)) scene->StepHook32();
  scene->StepHook35();
  scene->StepHook36();
  // The actors act on what the battle's systems and the units' binding
  // left this step, before the cameras follow them.
  UpdateActorsAction();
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
  scene->StepHook39();
  scene->StepHook37();
  scene->StepHook38();
  // The battle's sound follows the step's actors and cameras: the
  // listener, then the battle sound manager's update.
  UpdateBattleSound();
  return scene->StepHook56();
}
