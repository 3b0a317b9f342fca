#include "game/render/light/light_manager.h"
#include "game/app/scene_main.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/memory/render_lock.h"
#include "engine/core/frame_timer.h"
#include "engine/core/threads/worker_thread.h"
#include "engine/gfx/accessory_support.h"
#include "engine/gfx/shader_state_manager.h"
#include "game/app/scene_render_systems.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/frame/render_queue.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/view/view_module_slots.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/app/quiet_stage.h"

namespace {

// A scene whose world-step hooks leave a trace.
class TraceScene : public CSceneMain {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
  void StepHook32() override { trace += "32 "; }
  void StepHook33() override { trace += "33 "; }
  void StepHook34() override { trace += "34 "; }
  void StepHook35() override { trace += "35 "; }
  void StepHook36() override { trace += "36 "; }
  void StepHook37() override { trace += "37 "; }
  void StepHook38() override { trace += "38 "; }
  void StepHook39() override { trace += "39 "; }
  bool StepHook56() override {
    trace += "56";
    return endStep;
  }
  std::string trace;
  bool endStep = false;
};

class SceneMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGameModeState();
    scene_ = std::make_unique<TraceScene>();
  }
  void TearDown() override {
    scene_.reset();
    if (GetRenderQueue() != nullptr) DestroyRenderQueue();
    InitGameModeState();
  }
  // One worker step: the world step opens a block, the scene closes it
  // with its number in the snapshot word.
  void Step(uint32_t number) {
    SceneWorldStep(scene_.get());
    ModeSnapshot snapshot{};
    snapshot.sceneWord = number;
    GetRenderQueue()->EndFrameBuffer(&snapshot);
  }

  // The system object first: the render lock is made from it.
  SystemArena system_;
  FrameWorld world_;
  std::unique_ptr<TraceScene> scene_;
};

TEST_F(SceneMainTest, ConstructionPublishesTheSceneAndTheBaseSlotsAnswerTheirDefaults) {
  EXPECT_EQ(GetCurrentScene(), scene_.get());
  EXPECT_EQ(scene_->GetClearFlags(), 63u);
  EXPECT_EQ(scene_->GetClearColor(), 0xFF000000u);
  EXPECT_EQ(scene_->GetClearDepth(), 1.0f);
  EXPECT_EQ(scene_->GetClearStencil(), 0u);
  EXPECT_EQ(scene_->GetSceneKind(), 13);
  EXPECT_EQ(scene_->Hook54(), 1);
  EXPECT_EQ(scene_->GetSecondStageNumber(), -1);
  scene_.reset();
  EXPECT_EQ(GetCurrentScene(), nullptr);
}

TEST_F(SceneMainTest, InitSceneClearsTheStartBytesAndTheChannelsAndMarksTheScenePending) {
  SceneControlBlock block{{7, 8, 9}};
  scene_->SetChannelSlot(2, 1, &block);
  scene_->FlipBuffer(3);
  scene_->resultCode.store(3);
  scene_->renderResourcesBuilt = 1;
  scene_->InitScene(&block);
  EXPECT_EQ(scene_->GetControlBlock(), &block);
  EXPECT_EQ(block.startBytes[0] | block.startBytes[1] | block.startBytes[2], 0);
  EXPECT_EQ(scene_->flags, 2u);
  EXPECT_EQ(scene_->resultCode.load(), 0);
  EXPECT_EQ(scene_->renderResourcesBuilt, 0);
  EXPECT_EQ(scene_->GetChannelSlot(2, 1), nullptr);
  EXPECT_EQ(scene_->GetBufferSide(3), 0);
  EXPECT_FALSE(IsSceneReady());
  EXPECT_TRUE(IsScenePending());
}

// The scene states decide where RunFrame steps the scene.
TEST_F(SceneMainTest, TheSceneStatesKeepTheStepOnTheMainThreadOrSendItToTheWorker) {
  struct Case {
    int32_t state, workerState;
    bool sync, async, stepAsync;
  };
  const Case cases[] = {
      {2, 2, true, true, false},
      {5, 2, false, true, true},
      {5, 5, false, false, true},
      {0, 5, true, false, false},
  };
  for (const Case& c : cases) {
    scene_->SetSceneState(c.state);
    scene_->SetWorkerSceneState(c.workerState);
    EXPECT_EQ(scene_->CanStep(true), c.sync) << c.state;
    EXPECT_EQ(scene_->CanStep(false), c.async) << c.workerState;
    EXPECT_EQ(scene_->IsStepAsync(), c.stepAsync) << c.state;
  }
}

TEST_F(SceneMainTest, TheEndedFlagShowsOnlyAfterTheStepLoopEndedWithAResult) {
  ASSERT_TRUE(scene_->CreateSceneLock());
  scene_->resultCode.store(1);
  EXPECT_FALSE(scene_->IsEnded());  // set while the worker still steps
  scene_->resultCode.store(0);
  scene_->OnStepLoopEnd();
  EXPECT_FALSE(scene_->IsEnded());  // a loop left without a result
  scene_->resultCode.store(1);
  scene_->OnStepLoopEnd();
  EXPECT_TRUE(scene_->IsEnded());
}

TEST_F(SceneMainTest, ChannelsFlipBetweenTwoSidesAndClearTheSlotTheyFlipTo) {
  int a = 0, b = 0;
  EXPECT_EQ(scene_->GetBufferSide(1), 0);
  scene_->FlipBuffer(1);
  EXPECT_EQ(scene_->GetBufferSide(1), 1);
  scene_->SetChannelSlot(1, 1, &a);
  scene_->SetChannelSlot(1, 0, &b);
  scene_->FlipBuffer(1);
  EXPECT_EQ(scene_->GetBufferSide(1), 0);
  EXPECT_EQ(scene_->GetChannelSlot(1, 0), nullptr);
  EXPECT_EQ(scene_->GetChannelSlot(1, 1), &a);  // the other side is kept
  scene_->ClearBuffer(1);                        // the current side: 0
  EXPECT_EQ(scene_->GetChannelSlot(1, 1), &a);
  scene_->FlipBuffer(1);
  scene_->ClearBuffer(1);
  EXPECT_EQ(scene_->GetChannelSlot(1, 1), nullptr);
  EXPECT_EQ(scene_->GetBufferSide(0), 0);  // other channels untouched
}

TEST_F(SceneMainTest, FlippingOntoAnEmptySideTakesNoRenderLock) {
  // Another thread holds the render lock for the whole flip: a flip that
  // took it would never return.
  std::atomic<bool> held{false}, done{false};
  std::thread drawer([&] {
    LockRender();
    held = true;
    while (!done) std::this_thread::yield();
    UnlockRender();
  });
  while (!held) std::this_thread::yield();
  scene_->FlipBuffer(0);
  scene_->FlipBuffer(0);
  EXPECT_EQ(scene_->GetBufferSide(0), 0);
  done = true;
  drawer.join();
}

TEST_F(SceneMainTest, TheWorldStepRunsItsHooksInOrderAndAnswersTheLastHook) {
  EXPECT_FALSE(SceneWorldStep(scene_.get()));
  EXPECT_EQ(scene_->trace, "32 35 36 33 34 39 37 38 56");
  scene_->trace.clear();
  scene_->endStep = true;
  EXPECT_TRUE(SceneWorldStep(scene_.get()));
}

// The animated shaders' clock moves one frame period a world step, and a
// step without the shader manager leaves nothing to move.
TEST_F(SceneMainTest, TheWorldStepAdvancesTheShaderClockByOneFramePeriod) {
  SceneWorldStep(scene_.get());  // no manager yet
  hxgl::CShaderStateManager* shaders = hxgl::CShaderStateManager::GetOrCreate(nullptr, nullptr);
  ASSERT_NE(shaders, nullptr);
  const float period = 1.0f / GetCurrentFramesPerSecondF();
  SceneWorldStep(scene_.get());
  SceneWorldStep(scene_.get());
  float clock[4];
  hxgl::ReadRegisterVec4(shaders->Block(hxgl::SHADER_BLOCK_OBJECT), hxgl::SHADER_vTimer, clock);
  EXPECT_FLOAT_EQ(clock[0], period + period);
  EXPECT_EQ(clock[1], 0.0f) << "no wrap within the hour";
  EXPECT_EQ(clock[2], 3600.0f);
  EXPECT_FLOAT_EQ(clock[3], period);
  shaders->Release();
}

// The light lists of a step are built once, as the step's block opens.
TEST_F(SceneMainTest, TheWorldStepBuildsTheStepsLightLists) {
  LightManager* lights = CreateLightManager();
  ASSERT_NE(lights, nullptr);
  lights->InitDefaults();
  lights->colourPresets[2] = {0.5f, 0.25f, 1.0f};
  lights->attenuationPresets[1] = {100.0f, 2.0f, 3.0f};
  const float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  lights->AddDynamicLight(1, 2, -1, position);
  EXPECT_EQ(lights->state.out.point.count[0], 0u);
  SceneWorldStep(scene_.get());
  EXPECT_EQ(lights->state.out.point.count[0], 1u);
  DestroyLightManager();
}

// A view module that counts its steps and turns its camera a little each
// time; with a kind set it asks for that kind during its step.
int g_sceneMainModuleSteps = 0;
int g_sceneMainModuleEnters = 0;
int32_t g_sceneMainRequestKind = -1;
class SceneMainTurningModule final : public CViewModuleBase {
 public:
  void Enter(uint8_t) override { ++g_sceneMainModuleEnters; }
  void Leave() override {}
  void Update() override {
    ++g_sceneMainModuleSteps;
    if (g_sceneMainRequestKind >= 0) RequestViewModule(GetViewModuleSlots(), slot, g_sceneMainRequestKind, 1);
    g_sceneMainRequestKind = -1;
  }
  void Apply() override { camera->orientation[1] += 0.25f; }
  void Commit() override { camera->UpdateMatrices(1); }
};
static_assert(FitsViewModuleStorage<SceneMainTurningModule>());

// The cameras move once a step, before the lights are built; a request made
// during the modules' step is built in the same world step, and a camera's
// reset is left to the scene's hook, which runs before the modules.
TEST_F(SceneMainTest, TheWorldStepStepsTheViewModulesOverTheCameraSlots) {
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  SetSplitView(manager, 0);
  ViewModuleSlots* slots = CreateViewModuleSlots();
  ASSERT_NE(slots, nullptr);
  slots->AllocateStorage();
  slots->builder = [](int32_t, void* storage) -> CViewModuleBase* { return new (storage) SceneMainTurningModule(); };
  g_sceneMainModuleSteps = 0;
  g_sceneMainModuleEnters = 0;
  g_sceneMainRequestKind = -1;
  RequestViewModule(slots, 0, 0, 1);
  SceneWorldStep(scene_.get());
  SceneWorldStep(scene_.get());
  EXPECT_EQ(g_sceneMainModuleSteps, 2);
  EXPECT_EQ(g_sceneMainModuleEnters, 1);
  EXPECT_NEAR(manager->cameraSlots[0].orientation[1], 0.5f, 1e-6f);
  EXPECT_EQ(manager->cameraSlots[1].orientation[1], 0.0f) << "slot 1 has no module";

  g_sceneMainRequestKind = 3;
  SceneWorldStep(scene_.get());
  EXPECT_EQ(g_sceneMainModuleSteps, 3) << "the new module is not stepped in the step that built it";
  EXPECT_EQ(g_sceneMainModuleEnters, 2);
  ASSERT_NE(slots->active[0], nullptr);
  EXPECT_EQ(slots->active[0]->kind, 3);
  EXPECT_EQ(slots->pendingKind[0], -1);

  CameraLens lens = manager->cameraSlots[0].lens;
  lens.fovDegrees = 25.0f;
  manager->cameraSlots[0].SetLens(lens);
  SceneWorldStep(scene_.get());
  EXPECT_EQ(manager->cameraSlots[0].resetRequest, 1) << "the world step itself resets no camera";
  EXPECT_NEAR(manager->cameraSlots[0].orientation[1], 1.0f, 1e-6f);
  DestroyViewModuleSlots();
  DestroyRenderMgr();
}

TEST_F(SceneMainTest, GameModeFlagsHoldBackTheWorldStepsMainHook) {
  struct Case {
    uint32_t a, b;
    bool runs;
  };
  const Case cases[] = {{0, 0, true}, {8, 0, false}, {0x40000000, 0, false}, {0, 0x800, false},
                        {0x10, 0x400, true}};
  for (const Case& c : cases) {
    GameModeState* state = InitGameModeState();
    state->flagsA.store(c.a);
    state->flagsB.store(c.b);
    scene_->trace.clear();
    SceneWorldStep(scene_.get());
    EXPECT_EQ(scene_->trace.rfind("32 ", 0) == 0, c.runs) << std::hex << c.a << " " << c.b;
  }
}

TEST_F(SceneMainTest, TheWorldStepOpensARenderQueueBlock) {
  ASSERT_NE(CreateRenderQueue(), nullptr);
  SceneWorldStep(scene_.get());
  EXPECT_EQ(GetRenderQueue()->GetIndices().frameOpen, 1);
}

// ------------------------------------------------------------- hand-over ---

TEST_F(SceneMainTest, NoPictureIsReadyWhileTheOnlyNewBlockIsStillBeingWritten) {
  ASSERT_NE(CreateRenderQueue(), nullptr);
  SceneWorldStep(scene_.get());  // the last main-thread step's block, still open
  scene_->OnSyncEnd();
  EXPECT_FALSE(scene_->IsPictureReady());
  EXPECT_FALSE(scene_->WantsExtraPass());
}

// The queue publishes a block once the writer has moved past it; the
// drawer takes the newest published block, each at most once.
TEST_F(SceneMainTest, TheDrawerTakesOnlyTheNewestPublishedPictureAndNoneTwice) {
  ASSERT_NE(CreateRenderQueue(), nullptr);
  Step(1);
  scene_->OnSyncEnd();
  for (uint32_t i = 2; i <= 5; ++i) Step(i);
  ASSERT_TRUE(scene_->IsPictureReady());
  const uint32_t first = GetRenderQueue()->GetReadModeSnapshot().sceneWord;
  EXPECT_EQ(GetRenderQueue()->GetIndices().latest, GetRenderQueue()->GetReadIndex());
  scene_->OnPictureShown();
  // A fast drawer: nothing published since, so nothing ready.
  EXPECT_FALSE(scene_->IsPictureReady());
  for (uint32_t i = 6; i <= 9; ++i) Step(i);
  ASSERT_TRUE(scene_->IsPictureReady());
  const uint32_t second = GetRenderQueue()->GetReadModeSnapshot().sceneWord;
  // Intermediate pictures are skipped: the one taken is the newest the
  // writer has left behind (step 5); steps 6..9 went into the block next
  // to the one just shown, which the writer keeps rewriting until the
  // drawer moves on.
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 5u);
  // A poll while the picture is held keeps it.
  Step(10);
  EXPECT_TRUE(scene_->IsPictureReady());
  EXPECT_EQ(GetRenderQueue()->GetReadModeSnapshot().sceneWord, second);
}

// A step that opened no block: closing it must not write or publish the
// block before, which may already be published or drawn.
TEST_F(SceneMainTest, EndingAStepThatOpenedNoBlockLeavesTheQueueAlone) {
  ASSERT_NE(CreateRenderQueue(), nullptr);
  Step(1);
  scene_->OnSyncEnd();
  Step(2);
  ASSERT_TRUE(scene_->IsPictureReady());
  Step(3);
  // The writer put back onto the drawer's block: ending there would hand
  // the held block back to the writer.
  GetRenderQueue()->RewindWriter();
  const RenderQueueIndices before = GetRenderQueue()->GetIndices();
  ASSERT_EQ(before.frameOpen, 0);
  scene_->extraPassRequest = 1;
  scene_->EndFrameBlock();
  const RenderQueueIndices after = GetRenderQueue()->GetIndices();
  EXPECT_EQ(after.write, before.write);
  EXPECT_EQ(after.latest, before.latest);
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) EXPECT_EQ(after.busy[b], before.busy[b]) << b;
  EXPECT_EQ(scene_->extraPassRequest, 1) << "the request waits for the next block";
  EXPECT_EQ(after.busy[after.read], 1) << "the drawer's block stays its own";
}

TEST_F(SceneMainTest, TheExtraPassIsTheDrawnBlocksOneShotByte) {
  for (const uint8_t oneShot : {uint8_t{1}, uint8_t{0}}) {
    ASSERT_NE(CreateRenderQueue(), nullptr);
    for (int i = 0; i < 4; ++i) {
      if (i == 1) scene_->OnSyncEnd();
      SceneWorldStep(scene_.get());
      ModeSnapshot snapshot{};
      snapshot.oneShot = oneShot;
      GetRenderQueue()->EndFrameBuffer(&snapshot);
    }
    ASSERT_TRUE(scene_->IsPictureReady());
    EXPECT_EQ(GetRenderQueue()->GetReadOneShot(), oneShot);
    EXPECT_EQ(scene_->WantsExtraPass(), oneShot != 0);
    DestroyRenderQueue();
  }
}

// Two threads: every picture drawn is newer than the one before it: none
// twice, none older, none the writer still fills.
TEST_F(SceneMainTest, StepperAndDrawerOnTwoThreadsNeverShareOrRepeatAPicture) {
  ASSERT_NE(CreateRenderQueue(), nullptr);
  GetRenderQueue()->Init();
  scene_->OnSyncEnd();
  constexpr uint32_t kSteps = 2000;
  std::atomic<bool> stepperDone{false};
  std::thread stepper([&] {
    for (uint32_t i = 1; i <= kSteps; ++i) Step(i);
    stepperDone = true;
  });
  std::vector<uint32_t> drawn;
  for (;;) {
    const bool finished = stepperDone.load();
    if (scene_->IsPictureReady()) {
      drawn.push_back(GetRenderQueue()->GetReadModeSnapshot().sceneWord);
      scene_->OnPictureShown();
      continue;
    }
    if (finished) break;
    std::this_thread::yield();
  }
  stepper.join();
  ASSERT_FALSE(drawn.empty());
  for (size_t i = 1; i < drawn.size(); ++i) EXPECT_LT(drawn[i - 1], drawn[i]) << i;
  EXPECT_LE(drawn.back(), kSteps);
}

// ------------------------------------------------------- the stage worker ---

// A stage whose registration round holds on, for a bounded number of
// yields, until the stepping thread reaches the point the round must have
// ended before: a step that does not wait for the worker there meets the
// round unfinished (or not yet begun), and the round sees it reached.
class SlowRegistration final : public QuietStage, public ISceneCameraViewSet {
 public:
  static constexpr int32_t kPatience = 20000;
  std::atomic<int32_t> rounds{0};
  std::atomic<int32_t> reached{0};
  std::atomic<int32_t> overtaken{0};
  // The rounds ended when view 0 was prepared, per step.
  std::vector<int32_t> roundsAtViews;

  void RegisterVisibleObjects(int32_t, const SceneViewRecord*) override {
    for (int32_t i = 0; i < kPatience && reached.load() == 0; ++i) std::this_thread::yield();
    if (reached.load() != 0) overtaken.fetch_add(1);
    rounds.fetch_add(1);
  }
  void PrepareView(int32_t view, uint32_t) override {
    if (view != 0) return;
    roundsAtViews.push_back(rounds.load());
    reached.store(1);
  }
  bool HasViewSet() override { return false; }
  int32_t GetBlockCameraIndex(uint32_t) override { return -1; }
  int32_t GetCurrentCameraIndex() override { return -1; }
  const hxgl::CCamera* GetCamera(int32_t) override { return nullptr; }
  const SceneViewRecord* GetView(int32_t) override { return nullptr; }
  int32_t GetCameraCount() override { return 0; }
  int32_t GetAngleField() override { return -1; }
  void SelectCamera(int32_t) override {}
  void Reset() override {}
};

// A scene that marks, when asked, its step's first hooks (32 and 35 come
// before the cameras move) as the point the last round must have ended
// before; hook 34, before the kick, starts the next round's watch.
class RegisteringScene : public CSceneMain {
 public:
  explicit RegisteringScene(SlowRegistration* stage) : stage_(stage) {}
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
  void StepHook32() override { Reach(); }
  void StepHook35() override { Reach(); }
  void StepHook34() override {
    if (watchNextStep) stage_->reached.store(0);
  }
  bool watchNextStep = false;

 private:
  void Reach() {
    if (watchNextStep) stage_->reached.store(1);
  }
  SlowRegistration* stage_;
};

class SceneStageWorkerTest : public SceneMainTest {
 protected:
  void SetUp() override {
    SceneMainTest::SetUp();
    *GetSceneRenderSystems() = SceneRenderSystems{};
    ASSERT_NE(CreateRenderQueue(), nullptr);
  }
  void TearDown() override {
    *GetSceneRenderSystems() = SceneRenderSystems{};
    SceneMainTest::TearDown();
  }
  static void StartWorker(CSceneMain* scene) {
    ASSERT_TRUE(
        scene->stageWorker.Start(&ThreadRegisterStg, kStageWorkerPriority, kStageWorkerStack, kStageWorkerName));
  }
  static constexpr int32_t kSteps = 24;
};

// The round kicked by a step has ended before that step's views are
// prepared (they read the stage's lists of the block the round filled);
// without a worker, or with one never kicked, neither the step nor the
// views wait.
TEST_F(SceneStageWorkerTest, TheViewsArePreparedOnlyAfterTheStepsRegistrationRound) {
  SlowRegistration stage;
  RegisteringScene scene(&stage);
  SceneRenderSystems* systems = GetSceneRenderSystems();
  systems->stage = &stage;
  systems->viewSet = &stage;
  SceneWorldStep(&scene);
  scene.PrepareViews();
  GetRenderQueue()->EndFrameBuffer();
  StartWorker(&scene);
  scene.PrepareViews();
  EXPECT_EQ(stage.roundsAtViews, (std::vector<int32_t>{0, 0}));
  stage.roundsAtViews.clear();
  for (int32_t step = 1; step <= kSteps; ++step) {
    stage.reached.store(0);
    SceneWorldStep(&scene);
    scene.PrepareViews();
    GetRenderQueue()->EndFrameBuffer();
  }
  scene.stageWorker.Stop();
  ASSERT_EQ(stage.roundsAtViews.size(), static_cast<size_t>(kSteps));
  for (int32_t step = 1; step <= kSteps; ++step) EXPECT_EQ(stage.roundsAtViews[step - 1], step) << step;
  EXPECT_EQ(stage.overtaken.load(), 0);
}

// Steps that prepare no views: the next step waits for the last round
// before its first hook, so the cameras and the block the round reads do
// not move under it, and every kick gets its round.
TEST_F(SceneStageWorkerTest, TheNextStepWaitsForTheLastRoundBeforeItMovesAnything) {
  SlowRegistration stage;
  RegisteringScene scene(&stage);
  scene.watchNextStep = true;
  SceneRenderSystems* systems = GetSceneRenderSystems();
  systems->stage = &stage;
  systems->viewSet = &stage;
  StartWorker(&scene);
  for (int32_t step = 1; step <= kSteps; ++step) {
    SceneWorldStep(&scene);
    GetRenderQueue()->EndFrameBuffer();
  }
  scene.stageWorker.Stop();
  EXPECT_EQ(stage.rounds.load(), kSteps);
  EXPECT_EQ(stage.overtaken.load(), 0);
}

}  // namespace
