// The 3D scenes' world step runs the actors' frame phases between the
// scene's hooks: the action phase after the battle's systems (35, 36)
// and before the algorithm worker's kick (33); the model and pre-physics
// phases inside the kick-to-wait window (33 .. 34); the post-collision
// phase after the collision step; the finish phase before hooks 39, 37
// and 38; the effect root's update between the finish phase and hook 39.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/frame_timer.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/mode_services.h"
#include "game/app/scene_main.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_services.h"
#include "game/render/frame/render_queue.h"
#include "tests/game/actor/core/frame_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

class PhaseTraceScene : public CSceneMain {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
  void StepHook32() override { FrLog().Add("hook32"); }
  void StepHook33() override { FrLog().Add("hook33"); }
  void StepHook34() override { FrLog().Add("hook34"); }
  void StepHook35() override { FrLog().Add("hook35"); }
  void StepHook36() override { FrLog().Add("hook36"); }
  void StepHook37() override { FrLog().Add("hook37"); }
  void StepHook38() override { FrLog().Add("hook38"); }
  void StepHook39() override { FrLog().Add("hook39"); }
  bool StepHook56() override {
    FrLog().Add("hook56");
    return false;
  }
};

class SceneWorldStepPhasesTest : public ActorFrameTest {
 protected:
  void SetUp() override {
    ActorFrameTest::SetUp();
    InitGameModeState();
  }
  void TearDown() override {
    if (GetRenderQueue() != nullptr) DestroyRenderQueue();
    InitGameModeState();
    ActorFrameTest::TearDown();
  }
};

TEST_F(SceneWorldStepPhasesTest, TheActorsPhasesRunBetweenTheirHooks) {
  FrActor* actor = Place(1, 5);
  ASSERT_NE(actor, nullptr);
  const uint64_t framesBefore = GetActorSystemGlobals().frameCounter;
  FrLog().entries.clear();

  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  mode->updateDemoSystem = [] { FrLog().Add("demo"); };
  PhaseTraceScene scene;
  EXPECT_FALSE(SceneWorldStep(&scene));

  FrameLog& log = FrLog();
  const int32_t h36 = log.Find("hook36");
  const int32_t demo = log.Find("demo");
  const int32_t action = log.Find("5:A.BeginStep");
  const int32_t h33 = log.Find("hook33");
  const int32_t model = log.Find("5:M.Update");
  const int32_t h34 = log.Find("hook34");
  const int32_t post = log.Find("5:A.AfterCollision");
  const int32_t h39 = log.Find("hook39");
  ASSERT_GE(h36, 0);
  ASSERT_GE(action, 0);
  ASSERT_GE(model, 0);
  ASSERT_GE(post, 0);
  // The demo system steps once, before the actors act on what it set.
  EXPECT_LT(h36, demo);
  EXPECT_LT(demo, action);
  EXPECT_EQ(std::count(log.entries.begin(), log.entries.end(), "demo"), 1);
  EXPECT_LT(h36, action);
  EXPECT_LT(action, h33);
  EXPECT_LT(h33, model);
  EXPECT_LT(model, h34);
  EXPECT_LT(h34, post);
  EXPECT_LT(post, h39);
  EXPECT_EQ(log.Find("hook56"), static_cast<int32_t>(log.entries.size()) - 1);
  // One actor frame a step: the finish phase advanced the clock once.
  EXPECT_EQ(GetActorSystemGlobals().frameCounter, framesBefore + 1);
}

// The effects follow the models the actors' last phase placed, once a
// step; what the hooks after them ask waits for the next step's update.
// The update latches the frame's time step from the game's time scale
// exactly once, which the fake records.
TEST_F(SceneWorldStepPhasesTest, TheEffectsUpdateOnceAStepAfterTheActorsFinish) {
  ASSERT_NE(Place(1, 5), nullptr);
  Effect::SEffectRoot* root = Effect::CreateEffectRoot();
  ASSERT_NE(root, nullptr);
  ScopedServices<&Effect::GetEffectServices, &Effect::InstallEffectServices> effects;
  effects->gameTimeScale = [] {
    FrLog().Add("effects");
    return 0.5f;
  };
  PhaseTraceScene scene;
  for (int32_t step = 1; step <= 2; ++step) {
    FrLog().entries.clear();
    EXPECT_FALSE(SceneWorldStep(&scene));
    FrameLog& log = FrLog();
    const int32_t effectsAt = log.Find("effects");
    ASSERT_GE(effectsAt, 0);
    EXPECT_EQ(std::count(log.entries.begin(), log.entries.end(), "effects"), 1) << step;
    int32_t lastActor = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(log.entries.size()); ++i) {
      if (log.entries[i].rfind("5:", 0) == 0) lastActor = i;
    }
    EXPECT_LT(lastActor, effectsAt);
    EXPECT_LT(effectsAt, log.Find("hook39"));
    const int32_t ticks = GetCurrentTicksPerFrame();
    EXPECT_FLOAT_EQ(root->timeStep, 0.5f * static_cast<float>(ticks < 1 ? 1 : ticks));
    EXPECT_EQ(root->updatePhase, Effect::EUP_OUTSIDE);
  }
  Effect::DestroyEffectRoot();
}

TEST_F(SceneWorldStepPhasesTest, AStepWithoutActorsStillRunsEveryHook) {
  DestroyActorSystem();
  ResetActorSystem();
  PhaseTraceScene scene;
  EXPECT_FALSE(SceneWorldStep(&scene));
  for (const char* hook : {"hook32", "hook35", "hook36", "hook33", "hook34", "hook39", "hook37", "hook38", "hook56"}) {
    EXPECT_TRUE(FrLog().Has(hook)) << hook;
  }
}

// The world step is every 3D scene's step, so it hands the character
// loader's counted-down pass its job (the residence, the battle and the
// demo have no other place that does).
TEST_F(SceneWorldStepPhasesTest, TheStepArmsTheCharacterLoadersWantedJob) {
  CharaRscLoader* loader = CreateCharaRscLoader(CharaRscLoaderOps{});
  ASSERT_NE(loader, nullptr);
  loader->jobWanted = 1;
  loader->jobArmed = 0;
  PhaseTraceScene scene;
  SceneWorldStep(&scene);
  EXPECT_EQ(loader->jobArmed, 1) << "the job was asked of the reader";
  DestroyCharaRscLoader();
}

}  // namespace
