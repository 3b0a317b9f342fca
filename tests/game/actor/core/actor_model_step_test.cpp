/*
 * Runs the model step on placed actors and checks which of the two views cull them. The services
 * answer from g_msWorld, so a test sets the world there, calls Step and reads the result from the
 * actor's status bits. Bit 0x8 marks the step as done for the frame, 0x10 stands for view 0 and
 * 0x20 for view 1. A test that needs another frame has to clear 0x8 itself, since the step does
 * nothing while it is set.
 */
#include <gtest/gtest.h>

#include "game/actor/core/actor_model_step.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/game/actor/core/frame_fixture.h"

namespace {

// What the world answers, set per case.
struct MsWorld {
  bool outsideFrustum = false;  // the view's planes put every point outside
  bool hides = false;           // the event scene hides the actor
  bool inputLocked = false;     // the view module's slot 9
};
MsWorld g_msWorld;

class ActorModelStepTest : public ActorFrameTest {
 protected:
  void SetUp() override {
    ActorFrameTest::SetUp();
    g_msWorld = MsWorld{};
    services_->viewFrustumPlanes = [](int32_t, hxgl::S_VECTOR4 planes[6]) {
      // The plane normals are zero, so only w counts and the actor's position has no influence.
      // With 1e9 every point is outside, with -1e9 every point is inside.
      for (int32_t i = 0; i < 6; ++i) planes[i] = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, g_msWorld.outsideFrustum ? 1e9f : -1e9f};
      return true;
    };
    services_->eventHidesActor = [](int32_t) { return g_msWorld.hides; };
    services_->hasViewModule = [](int32_t) { return true; };
    services_->viewInputLocked = [](int32_t, const hxgl::S_VECTOR4*, float, float) { return g_msWorld.inputLocked; };
    GetActorSystemGlobals().viewActive[0] = 1;
    GetActorSystemGlobals().viewActive[1] = 1;
    GetActorSystemGlobals().frameFlags = 0;
    ClearGameMode();
  }
  void TearDown() override {
    ClearGameMode();
    ActorFrameTest::TearDown();
  }
  static void ClearGameMode() {
    RequestClearGameModeFlags(~0u, ~0u);
    CommitGameModeRequests();
  }
  static void Step(FrActor* actor) { ActorModelStep(&actor->position, &actor->model, &actor->status); }
  static uint32_t Culling(FrActor* actor) { return actor->status.FirstFlags() & 0x38u; }
};

struct CullCase {
  const char* name;
  int32_t kind;
  uint32_t statusFlags;
  uint32_t actorFlags;
  uint32_t gameMode;
  bool view1Off;
  bool outside;
  bool hides;
  float nearDistance;  // the model's view distances
  bool inputLocked;
  uint32_t expected;   // 0x8 | 0x10 (view 0) | 0x20 (view 1)
};

class ModelStepCullTest : public ActorModelStepTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(ModelStepCullTest, CullingBitsFollowTheRules) {
  const CullCase& c = GetParam();
  FrActor* actor = Place(c.kind, c.kind <= 46 ? 20 : -1);
  ASSERT_NE(actor, nullptr);
  actor->status.SetFlags(c.statusFlags, 0);
  actor->model.viewDistance[0] = actor->model.viewDistance[1] = c.nearDistance;
  GetActorSystemGlobals().frameFlags = c.actorFlags;
  GetActorSystemGlobals().viewActive[1] = c.view1Off ? 0 : 1;
  if (c.gameMode != 0) {
    SetGameFlags(c.gameMode, 0);
    CommitGameModeRequests();
  }
  g_msWorld.outsideFrustum = c.outside;
  g_msWorld.hides = c.hides;
  g_msWorld.inputLocked = c.inputLocked;
  Step(actor);
  EXPECT_EQ(Culling(actor), c.expected);
}

// Far enough to keep a model out of the near rule, which the rows with 999 do reach.
constexpr float kFar = 15000.0f;
// A view that is switched off culls even a point inside the frustum: 0x28 is 0x8 with view 1 only.
// For near models the frustum is ignored and the input lock decides, and for kinds 50 and 120 the
// event scene does the hiding.
INSTANTIATE_TEST_SUITE_P(
    Table, ModelStepCullTest,
    ::testing::Values(
        CullCase{"InsideShown", 100, 0, 0, 0, false, false, false, kFar, false, 0x8},
        CullCase{"OutsideCulled", 100, 0, 0, 0, false, true, false, kFar, false, 0x38},
        CullCase{"ViewOneOffCullsAnywhere", 100, 0, 0, 0, true, false, false, kFar, false, 0x28},
        CullCase{"StillKindNeverCulled", 128, 0, 0, 0, true, true, false, kFar, false, 0x8},
        CullCase{"ArmsWithoutResponseNeverCulled", 43, 0x1000, 0, 0, true, true, false, kFar, false, 0x8},
        CullCase{"ActorFlag4NeverCulled", 100, 0, 0x4, 0, false, true, false, kFar, false, 0x8},
        CullCase{"ActorFlag8NeverCulled", 100, 0, 0x8, 0, false, true, false, kFar, false, 0x8},
        CullCase{"ActorFlag2UnderMode60NeverCulled", 100, 0, 0x2, 0x20, false, true, false, kFar, false, 0x8},
        CullCase{"ActorFlag2AloneCulls", 100, 0, 0x2, 0, false, true, false, kFar, false, 0x38},
        CullCase{"NearModelShown", 100, 0, 0, 0, false, true, false, 999.0f, false, 0x8},
        CullCase{"NearModelLockedCulled", 100, 0, 0, 0, false, false, false, 999.0f, true, 0x38},
        CullCase{"EventActorHidden", 50, 0, 0, 0, false, false, true, kFar, false, 0x38},
        CullCase{"EventActorShownOutside", 50, 0, 0, 0, false, true, false, kFar, false, 0x8},
        CullCase{"EventObjectHidden", 120, 0, 0, 0, false, false, true, kFar, false, 0x38},
        CullCase{"PlayerSideShownOutside", 5, 0x1, 0, 0, false, true, false, kFar, false, 0x8},
        CullCase{"PlayerSideHiddenInMode", 5, 0x2, 0, 0x100000, false, false, false, kFar, false, 0x38}),
    [](const ::testing::TestParamInfo<CullCase>& info) { return std::string(info.param.name); });

TEST_F(ActorModelStepTest, StepRunsOncePerFrame) {
  FrActor* actor = Place(100);
  Step(actor);
  // The actor is now outside, but 0x8 is still set from the first step, so the second one must
  // leave the view bits as they are.
  g_msWorld.outsideFrustum = true;
  Step(actor);
  EXPECT_EQ(Culling(actor), 0x8u) << "0x8 ends the frame's model step";
}

TEST_F(ActorModelStepTest, HiddenUntilCulledEndsWhenViewZeroCulls) {
  FrActor* actor = Place(100);
  actor->status.SetFlags(0, kStatusHighHiddenUntilCulled);
  Step(actor);
  // Both views cull the actor although it is inside the frustum, because the hidden state
  // overrides the planes.
  EXPECT_EQ(Culling(actor), 0x38u);
  EXPECT_FLOAT_EQ(actor->model.hideTimer[1], kHiddenUntilCulledTicks);
  EXPECT_FLOAT_EQ(actor->model.hideTimer[0], kHiddenUntilCulledTicks - 1.0f) << "view 1 took its tick";
  // Stands in for the start of a new frame; without it the next step would return early.
  actor->status.ClearFlags(0x8, 0);
  g_msWorld.outsideFrustum = true;
  // View 0 now culls the actor by its planes, which ends the hidden state and zeroes the timer.
  // Back inside the frustum, the actor is shown again.
  Step(actor);
  EXPECT_EQ(actor->status.SecondFlags() & kStatusHighHiddenUntilCulled, 0u);
  EXPECT_FLOAT_EQ(actor->model.hideTimer[0], 0.0f);
  actor->status.ClearFlags(0x8, 0);
  g_msWorld.outsideFrustum = false;
  Step(actor);
  EXPECT_EQ(Culling(actor), 0x8u);
}

TEST_F(ActorModelStepTest, HiddenUntilCulledEndsWithItsTimer) {
  FrActor* actor = Place(100);
  actor->status.SetFlags(0, kStatusHighHiddenUntilCulled);
  int32_t frames = 0;
  // The limit of 1000 frames keeps the test from hanging if the state never ends.
  while ((actor->status.SecondFlags() & kStatusHighHiddenUntilCulled) != 0 && frames < 1000) {
    actor->status.ClearFlags(0x8, 0);
    Step(actor);
    ++frames;
  }
  // 180 ticks, taken once per view: the state ends in the 91st frame.
  EXPECT_EQ(frames, 91);
  actor->status.ClearFlags(0x8, 0);
  Step(actor);
  EXPECT_EQ(Culling(actor), 0x8u);
}

TEST_F(ActorModelStepTest, EndRequestClearsTheHiddenState) {
  FrActor* actor = Place(100);
  // With both flags set, the end request wins: the step clears both and shows the actor in the
  // same frame.
  actor->status.SetFlags(0, kStatusHighHiddenUntilCulled | kStatusHighEndHidden);
  Step(actor);
  EXPECT_EQ(actor->status.SecondFlags(), 0u);
  EXPECT_EQ(Culling(actor), 0x8u);
}

TEST_F(ActorModelStepTest, ViewOneDisabledCullsEverywhere) {
  GetActorSystemGlobals().viewActive[1] = 0;
  const hxgl::S_VECTOR4 centre{0.0f, 0.0f, 0.0f, 1.0f};
  // Same point and same size for views 1 and 0, so the different answers come only from view 1
  // being switched off.
  EXPECT_TRUE(IsActorCulledForView(1, &centre, 1e9f));
  EXPECT_FALSE(IsActorCulledForView(0, &centre, 1e9f));
  EXPECT_TRUE(IsActorCulledForView(2, &centre, 1.0f)) << "no third view";
}

}  // namespace
