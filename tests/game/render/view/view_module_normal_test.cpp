// The follow camera: its placement behind the character, its path over
// frames from a known state, and its steps one by one against hand-worked
// values (distance band, pitch return and the stick that holds it, the
// stick's yaw limit, following and fast following, hiding the character,
// the approach to an obstacle and the slide along two walls, the turn and
// swing behind the character, the scripted move and the blocked pitch aim).

#include "game/render/view/view_module_normal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/math/math_constants.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/pad_state_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_fly_through.h"
#include "game/render/view/view_module_motion.h"
#include "game/render/view/view_module_slots.h"
#include "game/render/view/view_services.h"
#include "game/stage/stage_wall_sweep.h"
#include "tests/game/actor/collision/stage_collision_world.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stage_layout_fixture.h"

namespace {

using hxgl::kDegToRad;
using hxgl::S_VECTOR4;

S_VECTOR4 g_normalActorPosition{0, 0, 0, 1};
float g_normalActorYaw = 0.0f;
uint32_t g_normalHiddenBits = 0;
int32_t g_normalCameraMode = 0;
S_VECTOR4 g_normalRequestA{};
S_VECTOR4 g_normalRequestB{};
class NormalViewTest : public ::testing::Test {
 protected:
  // Room for the collision world's arena.
  static constexpr uint32_t kHeapBytes = 8u << 20;
  void SetUp() override {
    alignas(16) static uint8_t arena[kHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kHeapBytes));
    InitGameModeState();
    frame_->renderSize = [](int32_t* w, int32_t* h) {
      *w = 1280;
      *h = 720;
    };
    g_normalActorPosition = S_VECTOR4{0, 0, 0, 1};
    g_normalActorYaw = 0.0f;
    g_normalHiddenBits = 0;
    g_normalCameraMode = 0;
    view_->boundActorPosition = [](int32_t) { return g_normalActorPosition; };
    view_->boundActorRotation = [](int32_t) { return S_VECTOR4{0.0f, g_normalActorYaw, 0.0f, 0.0f}; };
    view_->hideActor = [](int32_t, uint32_t bits) { g_normalHiddenBits |= bits; };
    view_->actionCameraRequest = [](int32_t, S_VECTOR4* a, S_VECTOR4* b) {
      *a = g_normalRequestA;
      *b = g_normalRequestB;
      return g_normalCameraMode;
    };
    slots_ = CreateViewModuleSlots();
    ASSERT_NE(slots_, nullptr);
    slots_->AllocateStorage();
    ResetCamera(&camera_, nullptr);
    ResetCamera(&second_, nullptr);
  }
  void TearDown() override {
    DestroyViewModuleSlots();
    DestroyPadStateBlock();
  }
  void Step() {
    CView* const cameras[kViewModuleSlotCount] = {&camera_, &second_};
    UpdateViewModules(slots_, cameras, 1.0f);
  }
  CViewModuleNormal* Enter(uint8_t keepCamera) {
    RequestViewModule(slots_, 0, 0, keepCamera);
    Step();
    return static_cast<CViewModuleNormal*>(slots_->active[0]);
  }
  // A module bound to the camera without stepping it, for the single steps.
  CViewModuleNormal* Bare(const S_VECTOR4& eye, const S_VECTOR4& target) {
    camera_.params.eye = eye;
    camera_.params.target = target;
    camera_.UpdateAnglesFromTarget();
    camera_.UpdateMatrices(0);
    CreateViewModule(0, slots_, 0, &camera_);
    auto* module = static_cast<CViewModuleNormal*>(slots_->active[0]);
    module->previousEye = eye;
    module->previousTarget = target;
    module->focusPoint = target;
    return module;
  }
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> frame_;
  ScopedServices<&GetViewServices, &InstallViewServices> view_;
  ViewModuleSlots* slots_ = nullptr;
  CView camera_;
  CView second_;
};

void ExpectNormalNear(const S_VECTOR4& actual, const S_VECTOR4& expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST_F(NormalViewTest, EnteredAfreshItStandsBehindTheCharacterAtThePresetPitch) {
  struct Case {
    float yaw;
    S_VECTOR4 eye;
  };
  // Half the band (475) back, 14 degrees down, turned by the actor's yaw.
  const float back = 475.0f * std::cos(14.0f * kDegToRad);
  const float up = 130.0f + 475.0f * std::sin(14.0f * kDegToRad);
  const Case cases[] = {
      {0.0f, {0, up, -back, 1}},
      {hxgl::kHalfPi, {-back, up, 0, 1}},
  };
  for (const Case& c : cases) {
    g_normalActorYaw = c.yaw;
    g_normalActorPosition = S_VECTOR4{0, 0, 0, 1};
    CViewModuleNormal* module = Enter(0);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->kind, 0);
    ExpectNormalNear(camera_.params.target, S_VECTOR4{0, 130, 0, 1}, 0.5f, "target");
    ExpectNormalNear(camera_.params.eye, c.eye, 0.5f, "eye at yaw " + std::to_string(c.yaw));
    EXPECT_NEAR(camera_.orientation[0], -14.0f * kDegToRad, 1e-4f);
  }
}

// From that place, the character jumps 200 to the side: the target follows
// by u^2 of the gap (u = gap / 300) each frame; the eye stays, inside its
// band and near its pitch.
TEST_F(NormalViewTest, TheTargetCatchesUpWithTheCharacterFrameByFrame) {
  Enter(0);
  const S_VECTOR4 eye = camera_.params.eye;
  g_normalActorPosition = S_VECTOR4{200, 0, 0, 1};
  struct Case {
    int frame;
    float targetX;
  };
  const Case cases[] = {{1, 200.0f * (4.0f / 9.0f)}, {2, 104.1f}};
  int frame = 0;
  for (const Case& c : cases) {
    while (frame < c.frame) {
      Step();
      ++frame;
    }
    EXPECT_NEAR(camera_.params.target.x, c.targetX, 0.5f) << c.frame;
    EXPECT_NEAR(camera_.params.target.y, 130.0f, 0.5f) << c.frame;
    ExpectNormalNear(camera_.params.eye, eye, 0.01f, "eye at frame " + std::to_string(c.frame));
  }
  // The last of the gap lies inside the lateral dead zone of 15, where the
  // follow all but stops.
  for (int i = 0; i < 200; ++i) Step();
  EXPECT_NEAR(camera_.params.target.x, 200.0f, 15.0f);
  EXPECT_GT(camera_.params.target.x, 180.0f);
}

TEST_F(NormalViewTest, FollowingIsQuadraticAndFastAfterAScriptedMove) {
  struct Case {
    float gap;
    float timer;
    float moved;
  };
  const Case cases[] = {
      {150, 0, 150 * 0.25f},                    // u 0.5: u^2
      {150, 10, 150 * std::sqrt(0.5f) * 0.8f},  // fast: sqrt(u) x 0.8
      {600, 0, 600},                            // u clamps at 1
  };
  for (const Case& c : cases) {
    CViewModuleNormal* module = Bare({0, 130, -500, 1}, {0, 130, 0, 1});
    module->fastFollowTimer = c.timer;
    // Straight ahead (no lateral damping: the gap lies along the view).
    module->focusPoint = S_VECTOR4{0, 130, c.gap, 1};
    module->FollowFocus();
    EXPECT_NEAR(camera_.params.target.z, c.moved, 0.01f) << c.gap << " " << c.timer;
  }
  // Sideways inside the dead zone of 15: damped by (|x| / 15)^2.
  CViewModuleNormal* module = Bare({0, 130, -500, 1}, {0, 130, 0, 1});
  module->followSpan = 300.0f;
  module->focusPoint = S_VECTOR4{10, 130, 0, 1};
  module->FollowFocus();
  const float damped = 10.0f * (10.0f / 15.0f) * (10.0f / 15.0f);
  const float u = damped / 300.0f;
  EXPECT_NEAR(camera_.params.target.x, damped * u * u, 1e-4f);
  // A scripted move (mode 7) gives the next frames the wide span.
  g_normalCameraMode = 7;
  g_normalRequestA = S_VECTOR4{0, 130, 100, 1};
  g_normalRequestB = S_VECTOR4{0, 230, -400, 1};
  module = Enter(1);
  EXPECT_EQ(module->fastFollowTimer, 30.0f);
  g_normalCameraMode = 0;
  Step();
  EXPECT_EQ(module->followSpan, 2200.0f);
  EXPECT_EQ(module->fastFollowTimer, 29.0f);
}

TEST_F(NormalViewTest, TheEyeIsKeptInsideTheDistanceBand) {
  struct Case {
    float distance;
    float after;
  };
  const Case cases[] = {{520, 500}, {480, 480}, {400, 450}};
  for (const Case& c : cases) {
    CViewModuleNormal* module = Bare({0, 300, -c.distance, 1}, {0, 300, 0, 1});
    module->KeepDistance();
    EXPECT_NEAR(camera_.params.eye.z, -c.after, 1e-3f) << c.distance;
    EXPECT_NEAR(camera_.params.eye.y, 300.0f, 1e-3f) << c.distance;
  }
  // Pulled out to the minimum, the eye is also lifted 70 over the ground.
  view_->terrainHeightAt = [](const S_VECTOR4*) { return 100.0f; };
  CViewModuleNormal* module = Bare({0, 120, -300, 1}, {0, 120, 0, 1});
  module->KeepDistance();
  EXPECT_NEAR(camera_.params.eye.z, -450.0f, 1e-3f);
  EXPECT_NEAR(camera_.params.eye.y, 170.0f, 1e-3f);
}

TEST_F(NormalViewTest, AStickHeldJustShortOfItsDeadZoneHoldsThePitchAndBeyondItTurns) {
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  struct Case {
    int32_t offset;  // 127 - the pitch axis word
    bool returns;
  };
  pads->pads[0].logicalAxes[0] = 127;  // no yaw
  // The camera looks level; the preset wants 14 degrees down (diff > 0).
  const Case cases[] = {{66, false}, {64, false}, {67, false}, {63, true}, {0, true}, {-66, true}};
  for (const Case& c : cases) {
    pads->pads[0].logicalAxes[1] = 127 - c.offset;
    CViewModuleNormal* module = Bare({0, 130, -475, 1}, {0, 130, 0, 1});
    module->ReturnPitch();
    const float expected = c.returns ? -14.0f * kDegToRad / 30.0f : 0.0f;
    EXPECT_NEAR(camera_.orientation[0], expected, 1e-5f) << c.offset;
  }
  pads->pads[0].logicalAxes[1] = 127 - 70;
  CViewModuleNormal* module = Bare({0, 130, -475, 1}, {0, 130, 0, 1});
  EXPECT_TRUE(module->RotateByStick());
  pads->pads[0].logicalAxes[1] = 127 - 66;
  module = Bare({0, 130, -475, 1}, {0, 130, 0, 1});
  EXPECT_FALSE(module->RotateByStick());
}

TEST_F(NormalViewTest, RowOneOfTheRotationPresetsLimitsTheYawToEightyDegrees) {
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  pads->pads[0].logicalAxes[0] = 0;  // full right
  // The view already looks 79 degrees off the character's facing.
  const float g = 79.0f * kDegToRad;
  const S_VECTOR4 target{0, 130, 0, 1};
  CViewModuleNormal* module = Bare({-475 * std::sin(g), 130, -475 * std::cos(g), 1}, target);
  module->focusPoint = target;
  module->rotationPreset = 1;
  EXPECT_TRUE(module->RotateByStick());
  const S_VECTOR4& e = camera_.params.eye;
  EXPECT_NEAR(std::atan2(-e.x, -e.z), 80.0f * kDegToRad, 1e-4f);
  // Without the limit the same stick turns the full 4 degrees.
  module = Bare({-475 * std::sin(g), 130, -475 * std::cos(g), 1}, target);
  module->focusPoint = target;
  module->rotationPreset = 0;
  module->RotateByStick();
  EXPECT_NEAR(std::atan2(-e.x, -e.z), 83.0f * kDegToRad, 1e-4f);
}

TEST_F(NormalViewTest, TheCharacterHidesWithinOneHundredAndShowsOnlyBeyondTwoHundred) {
  struct Case {
    float distance;
    bool hiddenBefore;
    bool hidden;
  };
  const Case cases[] = {{99, false, true}, {150, false, false}, {150, true, true}, {201, true, false}};
  for (const Case& c : cases) {
    CViewModuleNormal* module = Bare({0, 130, -c.distance, 1}, {0, 130, 0, 1});
    g_normalHiddenBits = 0;
    module->cameraFlags = c.hiddenBefore ? static_cast<uint32_t>(kNormalViewHidden) : 0u;
    module->HideCharacterWhenClose();
    EXPECT_EQ((module->cameraFlags & kNormalViewHidden) != 0, c.hidden) << c.distance;
    EXPECT_EQ(g_normalHiddenBits, c.hidden ? 0x20000000u : 0u) << c.distance;
  }
}

TEST_F(NormalViewTest, ASuddenObstacleIsApproachedOverSeveralFrames) {
  // A wall 100 in front of the target towards an eye 500 away.
  auto walls = std::make_unique<StageCollisionWorld>();
  ASSERT_TRUE(walls->Ready());
  walls->AddCameraWall({-1000, 0, -110, 1}, {1000, 1000, -100, 1});
  StageCollisionWorld::Step();
  CViewModuleNormal* module = Bare({0, 130, -500, 1}, {0, 130, 0, 1});
  module->AvoidObstacles();
  // Hit at 100, one unit in front: c = 99, p = 500, r = 99 / 501.
  const float c = 99.0f;
  const float r = c / 501.0f;
  EXPECT_NEAR(camera_.params.eye.z, -(500.0f * (1.0f - r) + c * r), 0.01f);
  EXPECT_NE(module->cameraFlags & kNormalViewEyeCorrected, 0u);
  // Without obstacles the eye moves back out by at most a fifth a frame.
  walls.reset();
  module = Bare({0, 130, -100, 1}, {0, 130, 0, 1});
  module->previousEye = S_VECTOR4{0, 130, -50, 1};
  module->AvoidObstacles();
  EXPECT_NEAR(camera_.params.eye.z, -60.0f, 0.01f);
}

// Run frame by frame, the follow camera placed behind the character with a
// wall between them closes in on the wall and stays on the character's
// side of it.
TEST_F(NormalViewTest, TheFollowCameraStopsInFrontOfAWallBehindTheCharacter) {
  StageCollisionWorld walls;
  ASSERT_TRUE(walls.Ready());
  walls.AddCameraWall({-1000, 0, -260, 1}, {1000, 2000, -250, 1});
  StageCollisionWorld::Step();
  ASSERT_NE(Enter(0), nullptr);
  float lastZ = camera_.params.eye.z;
  for (int32_t frame = 0; frame < 60; ++frame) {
    StageCollisionWorld::Step();  // the collision step forgets last frame's rays
    Step();
    const float z = camera_.params.eye.z;
    EXPECT_GE(z, lastZ - 1e-3f) << "frame " << frame << ": never moves back towards the wall";
    lastZ = z;
  }
  EXPECT_GT(camera_.params.eye.z, -250.0f) << "in front of the wall";
  EXPECT_LT(camera_.params.eye.z, -240.0f) << "closed in on it";
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  EXPECT_FALSE(CastCameraRay(&camera_.params.target, &camera_.params.eye, &hit, &normal, 0.0f));
}

// The eye's own move into a wall takes it back to last frame's distance
// plus a margin, before the line to the target is looked at.
TEST_F(NormalViewTest, AnEyeMovedThroughAWallGoesBackToLastFramesDistance) {
  StageCollisionWorld walls;
  ASSERT_TRUE(walls.Ready());
  // Between last frame's eye (z -300) and this frame's (z -500), beside
  // the line to the target.
  walls.AddCameraWall({-1000, 0, -410, 1}, {-50, 1000, -400, 1});
  StageCollisionWorld::Step();
  CViewModuleNormal* module = Bare({-100, 130, -500, 1}, {0, 130, 0, 1});
  module->previousEye = S_VECTOR4{-100, 130, -300, 1};
  module->previousTarget = S_VECTOR4{0, 130, 0, 1};
  module->AvoidObstacles();
  const S_VECTOR4& e = camera_.params.eye;
  const float previous = std::sqrt(100.0f * 100.0f + 300.0f * 300.0f);
  EXPECT_NEAR(std::sqrt(e.x * e.x + e.z * e.z), previous + 12.0f, 0.05f);
}

TEST_F(NormalViewTest, TwoWallsAtACornerStartAFourFrameSlideAlongTheFirst) {
  // From the target's side the line to the eye meets a wall facing -x;
  // from the eye's side one facing -z (a corner between them).
  StageCollisionWorld walls;
  ASSERT_TRUE(walls.Ready());
  walls.AddCameraWall({150, 0, -300, 1}, {400, 1000, -100, 1});
  walls.AddCameraWall({200, 0, -350, 1}, {300, 1000, -330, 1});
  StageCollisionWorld::Step();
  CViewModuleNormal* module = Bare({300, 130, -400, 1}, {0, 130, 0, 1});
  module->previousEye = camera_.params.eye;
  module->AvoidObstacles();
  EXPECT_EQ(module->slideCount, 4);
  EXPECT_NE(module->cameraFlags & kNormalViewSliding, 0u);
  // S = N1 turned a quarter about the vertical, on the side facing N.
  EXPECT_NEAR(module->slideDirection.x, 0.0f, 1e-6f);
  EXPECT_NEAR(module->slideDirection.z, -1.0f, 1e-6f);
  // A slide that opposes the running one ends it.
  module->slideDirection = S_VECTOR4{0, 0, 1, 0};
  module->AvoidObstacles();
  EXPECT_EQ(module->slideCount, 0);
}

// The same through the stage's own walls (the layout's wall grid, no
// collision object): a row of solid cells lies between the character and
// the place the camera would take.
TEST_F(NormalViewTest, TheFollowCameraStopsInFrontOfAStageWallBehindTheCharacter) {
  view_->traceCameraWalls = &TraceActiveStageCameraWalls;  // the shell's answers
  view_->sweepCameraSphere = &SweepActiveStageCameraSphere;
  StageLayoutFixture stage;
  ASSERT_TRUE(stage.Make(20, 20));
  stage.FillKinds(0, 1);
  for (int32_t x = 0; x < 20; ++x) stage.SetLowerKind(x, 8, 1);  // z 4000..4500; the wall z = 4500 faces +z
  stage.BuildWalls();
  g_normalActorPosition = S_VECTOR4{5000, 0, 4700, 1};
  ASSERT_NE(Enter(0), nullptr);
  for (int32_t frame = 0; frame < 60; ++frame) Step();
  EXPECT_GT(camera_.params.eye.z, 4500.0f) << "in front of the wall";
  EXPECT_LT(camera_.params.eye.z, 4520.0f) << "closed in on it";
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  EXPECT_FALSE(TraceCameraWalls(&camera_.params.target, &camera_.params.eye, &hit, &normal, 0.0f));
}

// The target's follow step sweeps a sphere of 50 through the stage walls:
// a follow across the wall stops 50 short of it; without a stage it does
// not stop.
TEST_F(NormalViewTest, TheTargetsFollowStopsARadiusShortOfAStageWall) {
  view_->traceCameraWalls = &TraceActiveStageCameraWalls;  // the shell's answers
  view_->sweepCameraSphere = &SweepActiveStageCameraSphere;
  for (const bool withStage : {true, false}) {
    StageLayoutFixture stage;
    if (withStage) {
      ASSERT_TRUE(stage.Make(20, 20));
      stage.FillKinds(0, 1);
      for (int32_t x = 0; x < 20; ++x) stage.SetLowerKind(x, 8, 1);
      stage.BuildWalls();
    }
    CViewModuleNormal* module = Bare({5000, 130, 5200, 1}, {5000, 130, 4700, 1});
    module->focusPoint = S_VECTOR4{5000, 130, 4300, 1};
    module->FollowFocus();
    EXPECT_NEAR(camera_.params.target.z, withStage ? 4550.0f : 4300.0f, 0.01f) << withStage;
    DestroyViewModuleSlots();
    slots_ = CreateViewModuleSlots();
    ASSERT_NE(slots_, nullptr);
    slots_->AllocateStorage();
  }
}

TEST_F(NormalViewTest, ACutPlacesTheCameraAndHeldCameraModeFreezesTheFrame) {
  g_normalCameraMode = 6;
  g_normalRequestA = S_VECTOR4{100, 200, 300, 1};
  g_normalRequestB = S_VECTOR4{100, 300, -100, 1};
  CViewModuleNormal* module = Enter(1);
  ASSERT_NE(module, nullptr);
  // Placed by the cut; the cut bit is cleared again by the frame's commit.
  EXPECT_EQ(module->cameraFlags & kNormalViewCut, 0u);
  g_normalCameraMode = 0;
  SetGameFlags(0x1000u, 0);
  CommitGameModeRequests();
  const S_VECTOR4 eye = camera_.params.eye;
  g_normalActorPosition = S_VECTOR4{5000, 0, 0, 1};
  for (int i = 0; i < 3; ++i) Step();
  ExpectNormalNear(camera_.params.eye, eye, 0.0f, "held");
}

}  // namespace

namespace {

TEST_F(NormalViewTest, TheKindBuilderBuildsTheFollowMotionAndFlyThroughClasses) {
  alignas(16) static uint8_t storage[kViewModuleStorageBytes];
  CViewModuleBase* module = BuildViewModuleOfKind(0, storage);
  EXPECT_NE(dynamic_cast<CViewModuleNormal*>(module), nullptr);
  module->~CViewModuleBase();
  module = BuildViewModuleOfKind(1, storage);
  EXPECT_NE(dynamic_cast<CViewModuleMotion*>(module), nullptr);
  module->~CViewModuleBase();
  module = BuildViewModuleOfKind(2, storage);
  EXPECT_NE(dynamic_cast<CViewModuleFlyThrough*>(module), nullptr);
  module->~CViewModuleBase();
  EXPECT_EQ(BuildViewModuleOfKind(0, nullptr), nullptr);
  EXPECT_EQ(BuildViewModuleOfKind(14, storage), nullptr);
  EXPECT_EQ(BuildViewModuleOfKind(-1, storage), nullptr);
}

TEST_F(NormalViewTest, SubKindsAndShakesReachTheSlotsModules) {
  EXPECT_EQ(GetViewModuleSubKind(0), -1);
  EXPECT_FALSE(IsViewModuleSubKind2(0));
  EXPECT_FALSE(IsViewModuleInputLocked(0, nullptr, 0, 150));
  StartViewModuleShake(0, 0, 0, 0);  // idle: nothing
  CViewModuleNormal* module = Enter(0);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetViewModuleSubKind(0), -1);
  StartViewModuleShake(0, 2, 0, 0);
  EXPECT_GT(module->shakeB.amplitude, 0.0f);
  EXPECT_FALSE(IsViewModuleInputLocked(0, nullptr, 0, 150));
  SetGameFlags(0x100000u, 0);  // a demo scene holds the follow camera's input
  CommitGameModeRequests();
  EXPECT_TRUE(IsViewModuleInputLocked(0, nullptr, 0, 150));
  EXPECT_FALSE(IsViewModuleNearTarget(0, nullptr, 0, -1));
  EXPECT_EQ(GetViewModuleSubKind(3), -1);
}

}  // namespace

namespace {

uint64_t g_normalCodes = 0;  // bit c: the action answers code c
uint32_t g_normalInput = 0;

TEST_F(NormalViewTest, TheActionStateChoosesThePresetsAndTheTurnBehind) {
  view_->actorActionAnswers = [](int32_t, int32_t code) { return code < 64 && ((g_normalCodes >> code) & 1u) != 0; };
  view_->actorInputState = [](int32_t) { return g_normalInput; };
  struct Case {
    const char* name;
    uint64_t codes;
    uint32_t input;
    bool modeTwo;
    uint32_t bits;
    int32_t distance, rotation;
  };
  const uint64_t c4 = 1ull << 4, c10 = 1ull << 0x10, c9 = 1ull << 9, c3 = 1ull << 3, cA = 1ull << 0xa;
  const Case cases[] = {
      {"code 4", c4, 0, false, 0x8, 1, 2},
      {"code 0x10 with the input bit", c10, 0x10000000u, false, 0x1 | 0x8, 1, 2},
      {"code 0x10 alone", c10, 0, false, 0x1, 0, 0},
      {"code 4 in game mode 2", c4, 0, true, 0x0, 0, 0},
      {"camera reset", 0, 0x20, false, 0x40, 0, 0},
      {"camera reset under code 9", c9, 0x20, false, 0x20, 0, 0},
      {"camera reset under codes 3 and 0xa", c3 | cA, 0x20, false, 0x4 | 0x10, 0, 0},
      {"camera reset in game mode 2", 0, 0x20, true, 0x0, 0, 0},
  };
  for (const Case& c : cases) {
    InitGameModeState();
    if (c.modeTwo) {
      SetGameFlags(0x2u, 0);
      CommitGameModeRequests();
    }
    g_normalCodes = 0;
    g_normalInput = 0;
    CViewModuleNormal* module = Enter(1);
    ASSERT_NE(module, nullptr);
    g_normalCodes = c.codes;
    g_normalInput = c.input;
    Step();
    EXPECT_EQ(module->actionStateBits, c.bits) << c.name;
    EXPECT_EQ(module->distancePreset, c.distance) << c.name;
    EXPECT_EQ(module->rotationPreset, c.rotation) << c.name;
  }
}

}  // namespace

namespace {

// The angle between two horizontal directions, in degrees.
float NormalViewAngleBetween(const S_VECTOR4& a, const S_VECTOR4& b) {
  const float dot = a.x * b.x + a.z * b.z;
  const float cross = a.x * b.z - a.z * b.x;
  return std::fabs(std::atan2(cross, dot)) / kDegToRad;
}

// A scripted move (mode 7) whose view faces away from the wanted one turns
// towards it 8 degrees a frame, then glides the eye onto B and the target
// onto A; the pair never drifts apart.
TEST_F(NormalViewTest, AScriptedMoveTurnsTowardsTheScriptedViewAndSettlesOnIt) {
  const float angles[] = {100.0f, 135.0f, 170.0f, -135.0f, -100.0f};
  for (const float angle : angles) {
    const S_VECTOR4 eye{0, 130, -500, 1};
    const S_VECTOR4 target{0, 130, 0, 1};
    CViewModuleNormal* module = Bare(eye, target);
    module->cameraFlags = kNormalViewNoRequestLast;
    const float s = std::sin(angle * kDegToRad) * 250.0f;
    const float c = std::cos(angle * kDegToRad) * 250.0f;
    g_normalRequestA = S_VECTOR4{s, 130, -250 + c, 1};
    g_normalRequestB = S_VECTOR4{-s, 130, -250 - c, 1};
    g_normalCameraMode = 7;
    const S_VECTOR4 wanted{2 * s, 0, 2 * c, 0};
    // 8 degrees a frame until the views are less than 90 degrees apart.
    const int turnFrames = static_cast<int>(std::ceil((std::fabs(angle) - 90.0f) / 8.0f));
    int firstAhead = -1;
    for (int frame = 1; frame <= 60; ++frame) {
      Step();
      const S_VECTOR4 view{camera_.params.target.x - camera_.params.eye.x, 0,
                           camera_.params.target.z - camera_.params.eye.z, 0};
      if (firstAhead < 0 && NormalViewAngleBetween(view, wanted) < 90.0f) firstAhead = frame;
    }
    EXPECT_GE(firstAhead, 1) << angle;
    EXPECT_LE(firstAhead, turnFrames + 1) << angle;
    const S_VECTOR4 view{camera_.params.target.x - camera_.params.eye.x, 0,
                         camera_.params.target.z - camera_.params.eye.z, 0};
    EXPECT_LT(NormalViewAngleBetween(view, wanted), 1.0f) << angle;
    ExpectNormalNear(camera_.params.eye, g_normalRequestB, 1.0f, "eye on B at " + std::to_string(angle));
    ExpectNormalNear(camera_.params.target, g_normalRequestA, 2.0f, "target on A at " + std::to_string(angle));
  }
  g_normalCameraMode = 0;
}

// A pitch aim (mode 3) whose orbit is blocked by the ground raises the
// target instead: by the tangent of the grown aim step over the horizontal
// eye distance. Near the vertical the target stops climbing instead of
// leaping to the tangent's pole.
TEST_F(NormalViewTest, ABlockedPitchAimRaisesTheTargetButNeverPastTheSteepestAim) {
  struct Case {
    const char* name;
    S_VECTOR4 eye;
    S_VECTOR4 target;
    int32_t stuckBefore;
    bool rises;
  };
  const Case cases[] = {
      {"level view, aim 45 degrees up", {0, 130, -475, 1}, {0, 130, 0, 1}, 0, true},
      {"level view, long stuck", {0, 130, -475, 1}, {0, 130, 0, 1}, 6, true},
      {"steep view, aim straight up", {0, 660, -20, 1}, {0, 1130, 0, 1}, 10, false},
  };
  for (const Case& c : cases) {
    g_normalActorPosition = S_VECTOR4{c.target.x, c.target.y - 130.0f, c.target.z, 1};
    // The ground under the eye sits 70 below it: the orbit cannot raise the
    // view.
    static float groundUnderEye;
    groundUnderEye = c.eye.y - 70.0f;
    view_->terrainHeightAt = [](const S_VECTOR4*) { return groundUnderEye; };
    CViewModuleNormal* module = Bare(c.eye, c.target);
    module->cameraFlags = kNormalViewNoRequestLast;
    module->stuckCount = c.stuckBefore;
    const float pitch = camera_.orientation[0];
    const bool straightUp = !c.rises;
    g_normalRequestB = c.target;
    g_normalRequestA = straightUp ? S_VECTOR4{c.target.x, c.target.y + 1000.0f, c.target.z, 1}
                                  : S_VECTOR4{c.target.x, c.target.y + 1000.0f, c.target.z + 1000.0f, 1};
    g_normalCameraMode = 3;
    Step();
    EXPECT_EQ(module->stuckCount, c.stuckBefore + 1) << c.name;
    ASSERT_TRUE(std::isfinite(camera_.params.target.y)) << c.name;
    const float s = 2.0f * kDegToRad * 0.5f;
    if (c.rises) {
      const float v = std::min(static_cast<float>(module->stuckCount) * s / 2.0f, camera_.params.fieldOfView / 2.0f);
      const float rise = (std::tan(pitch + v) - std::tan(pitch)) * HorizontalDistance(&c.eye, &c.target);
      EXPECT_GT(rise, 0.0f) << c.name;
      EXPECT_NEAR(camera_.params.target.y, c.target.y + rise, 0.01f) << c.name;
    } else {
      EXPECT_NEAR(camera_.params.target.y, c.target.y, 0.01f) << c.name;
    }
  }
  g_normalCameraMode = 0;
}

// The camera-reset input turns the camera behind the character in 12
// ticks; an action that swings behind does it by a twelfth a frame.
TEST_F(NormalViewTest, TheResetInputTurnsTheCameraBehindTheCharacter) {
  view_->actorInputState = [](int32_t) { return g_normalInput; };
  g_normalCodes = 0;
  g_normalInput = 0;
  CViewModuleNormal* module = Enter(0);
  ASSERT_NE(module, nullptr);
  g_normalActorYaw = 90.0f * kDegToRad;
  g_normalInput = 0x20;
  Step();
  EXPECT_EQ(module->cameraFlags & (kViewFlagYawTurn | kViewFlagPitchTurn), kViewFlagYawTurn | kViewFlagPitchTurn);
  EXPECT_FLOAT_EQ(module->yawTurn.goal, g_normalActorYaw);
  EXPECT_FLOAT_EQ(module->pitchTurn.goal, -14.0f * kDegToRad);
  EXPECT_EQ(module->yawTurn.ticks, 12.0f);
  g_normalInput = 0;
  for (int i = 0; i < 13; ++i) Step();
  EXPECT_EQ(module->cameraFlags & (kViewFlagYawTurn | kViewFlagPitchTurn), 0u);
  const S_VECTOR4& e = camera_.params.eye;
  const S_VECTOR4& t = camera_.params.target;
  EXPECT_NEAR(std::atan2(t.x - e.x, t.z - e.z), g_normalActorYaw, 1e-3f);
  EXPECT_NEAR(camera_.orientation[0], -14.0f * kDegToRad, 1e-3f);
}

TEST_F(NormalViewTest, SwingingBehindConvergesBehindTheCharacterAtItsDistance) {
  const float yaws[] = {90.0f, -90.0f, 170.0f, 180.0f};
  for (const float yaw : yaws) {
    CViewModuleNormal* module = Bare({0, 130, -500, 1}, {0, 130, 0, 1});
    module->actorRotation = S_VECTOR4{0.0f, yaw * kDegToRad, 0.0f, 0.0f};
    for (int i = 0; i < 150; ++i) module->SwingBehind(1.0f / 12.0f);
    const S_VECTOR4& e = camera_.params.eye;
    const S_VECTOR4& t = camera_.params.target;
    EXPECT_NEAR(WrapViewAngle(std::atan2(t.x - e.x, t.z - e.z) - yaw * kDegToRad), 0.0f, 1e-3f) << yaw;
    EXPECT_NEAR(HorizontalDistance(&e, &t), 500.0f, 0.01f) << yaw;
    EXPECT_NEAR(e.y, 130.0f, 1e-3f) << yaw;
  }
}

}  // namespace
