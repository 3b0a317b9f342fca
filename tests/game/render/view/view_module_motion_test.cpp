// The motion camera: where it takes its motion from, the track's clock
// (the samples it asks for and the Apply that ends it), the pose placed at
// the anchor, the cut-offs over the ground, the closing turn, and the lens
// and adaptation put back on leaving.

#include "game/render/view/view_module_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/math/math_constants.h"
#include "engine/core/memory/program_heap.h"
#include "engine/scene/motion_data.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_slots.h"
#include "game/render/view/view_services.h"
#include "tests/game/actor/collision/stage_collision_world.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/a2g_writer.h"

namespace {

using hxgl::S_VECTOR4;

const hxgl::CMotionData2* g_motionTrack = nullptr;
int32_t g_motionSubKind = -1;
float g_motionEyeY = 100.0f;
std::vector<uint32_t> g_motionSamples;
bool g_motionAnswers39 = false;
bool g_motionAnswers1e = false;
S_VECTOR4 g_motionPosition{1000.0f, 0.0f, 2000.0f, 1.0f};
S_VECTOR4 g_motionRotation{};
S_VECTOR4 g_motionDemoPosition{0.0f, 50.0f, 0.0f, 1.0f};
float g_motionStep = 1.0f;
float g_motionDemoStep = 1.0f;
int32_t g_motionTechnique = 0;
int g_motionAdaptationResets = 0;

bool MotionTestSample(const hxgl::CMotionData2*, uint32_t frameTime16, ViewMotionSample* out) {
  g_motionSamples.push_back(frameTime16);
  const float frame = static_cast<float>(frameTime16) / 65536.0f;
  out->eye = S_VECTOR4{frame, g_motionEyeY, -500.0f, 1.0f};
  out->target = S_VECTOR4{frame, 100.0f, 0.0f, 1.0f};
  out->roll = 0.25f;
  out->fieldOfView = 0.5f;
  return true;
}

class MotionViewTest : public ::testing::Test {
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
    // A track of 2 seconds: 60 frames at 30 a second.
    datawriters::A2gFile file;
    file.frameRate = 30.0f;
    file.frameCount = 60;
    datawriters::A2gTrack track;
    track.curves.push_back({1, {0}, {datawriters::A2gConstantKey(0.0f, 0.0f, 0.0f)}});
    file.tracks.push_back(track);
    const std::vector<uint8_t> bytes = datawriters::BuildA2g(file);
    hxgl::CByteArrayInputStream stream;
    stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    track_ = hxgl::CMotionData2::CreateFromStream(&allocator_, &stream);
    ASSERT_NE(track_, nullptr);
    g_motionTrack = track_;
    g_motionSubKind = -1;
    g_motionEyeY = 100.0f;
    g_motionSamples.clear();
    g_motionAnswers39 = false;
    g_motionAnswers1e = false;
    g_motionPosition = S_VECTOR4{1000.0f, 0.0f, 2000.0f, 1.0f};
    g_motionRotation = S_VECTOR4{};
    g_motionDemoPosition = S_VECTOR4{0.0f, 50.0f, 0.0f, 1.0f};
    g_motionStep = 1.0f;
    g_motionDemoStep = 1.0f;
    g_motionTechnique = 0;
    g_motionAdaptationResets = 0;
    view_->takeBattleFxCameraMotion = [](int32_t, BattleFxCameraMotion* out) {
      if (g_motionSubKind < 0) return false;
      out->subKind = g_motionSubKind;
      out->track = g_motionTrack;
      out->timeStep = 1.0f;
      return true;
    };
    view_->battleFxMotionStep = [](int32_t) { return g_motionStep; };
    view_->boundActorPosition = [](int32_t) { return g_motionPosition; };
    view_->boundActorRotation = [](int32_t) { return g_motionRotation; };
    view_->actorActionAnswers = [](int32_t, int32_t code) {
      return (code == 0x39 && g_motionAnswers39) || (code == 0x1e && g_motionAnswers1e);
    };
    view_->sampleMotionTrack = &MotionTestSample;
    view_->motionReferenceDistance = [] { return 250.0f; };
    view_->postEffectsBuilt = [] { return true; };
    view_->viewActiveTechnique = [](int32_t) { return g_motionTechnique; };
    view_->setViewActiveTechnique = [](int32_t, int32_t t) { g_motionTechnique = t; };
    view_->resetViewAdaptation = [](int32_t) { ++g_motionAdaptationResets; };
    slots_ = CreateViewModuleSlots();
    ASSERT_NE(slots_, nullptr);
    slots_->AllocateStorage();
    ResetCamera(&camera_, nullptr);
    ResetCamera(&second_, nullptr);
  }
  void TearDown() override {
    DestroyViewModuleSlots();
    if (track_ != nullptr) track_->Release();
    g_motionTrack = nullptr;
  }
  void Step() {
    CView* const cameras[kViewModuleSlotCount] = {&camera_, &second_};
    UpdateViewModules(slots_, cameras, 1.0f);
  }
  CViewModuleMotion* Start(int32_t subKind) {
    g_motionSubKind = subKind;
    RequestViewModule(slots_, 0, 1, 1);
    Step();
    return static_cast<CViewModuleMotion*>(slots_->active[0]);
  }
  TestAllocator allocator_;
  hxgl::CMotionData2* track_ = nullptr;
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> frame_;
  ScopedServices<&GetViewServices, &InstallViewServices> view_;
  ViewModuleSlots* slots_ = nullptr;
  CView camera_;
  CView second_;
};

TEST_F(MotionViewTest, WithoutAMotionTheFirstApplyAsksForTheFollowCamera) {
  CViewModuleMotion* module = Start(-1);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->kind, 1);
  EXPECT_EQ(module->GetSubKind(), -1);
  EXPECT_EQ(slots_->pendingKind[0], 0);
  EXPECT_TRUE(IsMotionViewActive(0));
  Step();
  EXPECT_EQ(slots_->active[0]->kind, 0);
}

// Step 1 at 60 ticks a second on a 2-second track: the Applies sample the
// times 0..120 ticks (frames 0..60 of the track) and the 121st asks for
// the follow camera; the pose is placed at the player's position.
TEST_F(MotionViewTest, TheTrackClockSamplesEveryTickAndEndsStrictlyAfterItsLength) {
  CViewModuleMotion* module = Start(1);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->GetSubKind(), 1);
  struct Case {
    int apply;
    float frame;  // of the track
  };
  const Case cases[] = {{1, 0.0f}, {2, 0.5f}, {61, 30.0f}, {120, 59.5f}};
  int applies = 1;
  for (const Case& c : cases) {
    while (applies < c.apply) {
      Step();
      ++applies;
    }
    EXPECT_EQ(g_motionSamples.back(), static_cast<uint32_t>(c.frame * 65536.0f)) << c.apply;
    EXPECT_NEAR(camera_.params.eye.x, 1000.0f + c.frame, 1e-3f) << c.apply;
    EXPECT_NEAR(camera_.params.eye.z, 1500.0f, 1e-3f) << c.apply;
    EXPECT_NEAR(camera_.params.target.z, 2000.0f, 1e-3f) << c.apply;
    EXPECT_EQ(slots_->pendingKind[0], -1) << c.apply;
  }
  Step();  // the 121st
  EXPECT_EQ(g_motionSamples.back(), 60u * 65536u);
  EXPECT_EQ(slots_->pendingKind[0], 0);
  EXPECT_NEAR(camera_.fieldOfViewDegrees, 0.5f * 57.29578f, 1e-3f);
  EXPECT_FLOAT_EQ(camera_.rollCopy, 0.25f);
  // Sub-kind 1 has no reference distance: the detail stays at 1.
  EXPECT_FLOAT_EQ(camera_.params.further, 1.0f);
}

TEST_F(MotionViewTest, APoseTooNearTheGroundEndsTheMotion) {
  struct Case {
    int32_t subKind;
    float eyeY;
    bool ends;
  };
  const Case cases[] = {
      {2, 20.0f, true}, {2, 30.0f, false}, {0, 20.0f, false}, {0, -1.0f, true}, {1, -1.0f, true},
  };
  for (const Case& c : cases) {
    g_motionEyeY = c.eyeY;
    Start(c.subKind);
    EXPECT_EQ(slots_->pendingKind[0] == 0, c.ends) << c.subKind << " " << c.eyeY;
    RequestViewModule(slots_, 0, 2, 1);  // leave, so the next case enters afresh
    Step();
  }
}

TEST_F(MotionViewTest, ABlockedMotionThatTurnsAfterwardsTurnsBehindTheCharacterFirst) {
  g_motionAnswers39 = true;
  g_motionEyeY = 10.0f;  // blocked at once
  camera_.fieldOfViewDegrees = 33.0f;
  CViewModuleMotion* module = Start(2);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->turning, 1);
  EXPECT_EQ(slots_->pendingKind[0], -1);
  EXPECT_FLOAT_EQ(camera_.fieldOfViewDegrees, 33.0f);  // the lens is back
  int applies = 0;
  while (slots_->pendingKind[0] == -1 && applies < 100) {
    Step();
    ++applies;
  }
  // 24 ticks of turning; the Apply after them finds the turn done and asks
  // for the follow camera.
  EXPECT_EQ(applies, 25);
  EXPECT_NEAR(camera_.orientation[0], 0.0f, 1e-3f);
}

// A wall met while turning behind stops the eye 50 units in front of it,
// on the target's side (not behind the wall).
TEST_F(MotionViewTest, TheClosingTurnStopsTheEyeInFrontOfAWall) {
  g_motionAnswers39 = true;
  g_motionEyeY = 10.0f;  // blocked at once: the turn starts
  CViewModuleMotion* module = Start(2);
  ASSERT_NE(module, nullptr);
  ASSERT_EQ(module->turning, 1);
  // The sampled pose had the eye at (1000, 10, 1500) and the target at
  // (1000, 100, 2000); the turn keeps that distance. A camera-blocking
  // sphere around the target, half that distance across, meets the turned
  // eye's line halfway along it whichever way the eye has swung.
  const float full = std::sqrt(90.0f * 90.0f + 500.0f * 500.0f);
  StageCollisionWorld walls;
  ASSERT_TRUE(walls.Ready());
  ASSERT_GE(walls.AddCameraSphere(camera_.params.target, full / 2.0f), 0);
  StageCollisionWorld::Step();
  Step();
  ASSERT_EQ(slots_->pendingKind[0], -1);
  // The eye now stands 50 units short of the hit.
  const S_VECTOR4& e = camera_.params.eye;
  const S_VECTOR4& t = camera_.params.target;
  const float distance = std::sqrt((e.x - t.x) * (e.x - t.x) + (e.y - t.y) * (e.y - t.y) + (e.z - t.z) * (e.z - t.z));
  EXPECT_NEAR(distance, full / 2.0f - 50.0f, 0.05f);
}

TEST_F(MotionViewTest, LeavingPutsTheLensAndTheAdaptationBack) {
  camera_.fieldOfViewDegrees = 35.0f;
  camera_.params.nearPlane = 50.0f;
  camera_.params.farPlane = 9000.0f;
  CViewModuleMotion* module = Start(0);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(g_motionTechnique, 1);
  EXPECT_EQ(module->referenceDistance, 250.0f);
  EXPECT_NE(camera_.fieldOfViewDegrees, 35.0f);
  // The detail scale is the eye-target distance over the reference.
  EXPECT_NEAR(camera_.params.further, 500.0f / 250.0f, 1e-4f);
  ReturnToNormalView(slots_, 0);
  Step();
  EXPECT_EQ(g_motionAdaptationResets, 1);
  EXPECT_EQ(g_motionTechnique, 0);
  EXPECT_FLOAT_EQ(camera_.params.nearPlane, 50.0f);
  EXPECT_FLOAT_EQ(camera_.params.farPlane, 9000.0f);
  EXPECT_FLOAT_EQ(camera_.rollCopy, 0.0f);
}

TEST_F(MotionViewTest, ADemoEventCameraComesFirstAndHoldsTheInputUnderItsFlag) {
  view_->demoEventCamera = [](DemoEventCamera* out) {
    out->track = g_motionTrack;
    out->timeStep = 2.0f;
    out->anchorPosition = S_VECTOR4{0, 50, 0, 1};
    return true;
  };
  view_->demoEventAnchor = [](S_VECTOR4* position, S_VECTOR4* rotation) {
    *position = S_VECTOR4{0, 50, 0, 1};
    *rotation = S_VECTOR4{0, 0, 0, 1};
  };
  view_->demoEventHeightOffset = [] { return 7.0f; };
  view_->demoEventNear = [] { return 10.0f; };
  g_motionEyeY = -1000.0f;  // never checked against the ground
  CViewModuleMotion* module = Start(1);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->GetSubKind(), 3);
  EXPECT_EQ(slots_->pendingKind[0], -1);
  EXPECT_NEAR(camera_.params.eye.y, -1000.0f + 7.0f + 50.0f, 1e-3f);
  EXPECT_FLOAT_EQ(camera_.params.nearPlane, 10.0f);
  EXPECT_FALSE(module->IsInputLocked(nullptr, 0, 0));
  SetGameFlags(0x80000u, 0);
  CommitGameModeRequests();
  EXPECT_TRUE(module->IsInputLocked(nullptr, 0, 0));
  EXPECT_TRUE(module->IsNearTarget(nullptr, 0, -1));
}

// The battle effects free their motions while the slots live on: a
// battle effect motion is let go at once and the follow camera asked for;
// a demo event's camera, another kind and an idle slot are left alone.
TEST_F(MotionViewTest, DroppingTheBattleFxMotionEndsOnlyABattleEffectCamera) {
  for (int32_t subKind : {0, 1, 2}) {
    CViewModuleMotion* module = Start(subKind);
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module->GetSubKind(), subKind);
    ASSERT_EQ(module->motion, track_);
    DropBattleFxCameraMotion(slots_, 0);
    EXPECT_EQ(module->motion, nullptr) << subKind;
    EXPECT_EQ(slots_->pendingKind[0], 0) << subKind;
    Step();
    EXPECT_EQ(slots_->active[0]->kind, 0) << subKind;
  }
  DropBattleFxCameraMotion(slots_, 0);
  EXPECT_EQ(slots_->pendingKind[0], -1) << "the follow camera";
  DropBattleFxCameraMotion(slots_, 1);
  DropBattleFxCameraMotion(nullptr, 0);

  view_->demoEventCamera = [](DemoEventCamera* out) {
    out->track = g_motionTrack;
    out->timeStep = 1.0f;
    return true;
  };
  g_motionEyeY = -1000.0f;  // never checked against the ground
  CViewModuleMotion* demo = Start(1);
  ASSERT_NE(demo, nullptr);
  ASSERT_EQ(demo->GetSubKind(), 3);
  DropBattleFxCameraMotion(slots_, 0);
  EXPECT_EQ(demo->motion, track_);
  EXPECT_EQ(slots_->pendingKind[0], -1);
}

TEST_F(MotionViewTest, NearTheTargetMeansInsideTheCircleOverThePlayerAndTheEye) {
  CViewModuleMotion* module = Start(2);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetViewModuleSubKind(0), 2);
  EXPECT_TRUE(IsViewModuleSubKind2(0));
  camera_.params.eye = S_VECTOR4{1000, 300, 1000, 1};  // 1000 from the player at (1000, 2000)
  struct Case {
    S_VECTOR4 point;
    bool near;
  };
  const Case cases[] = {
      {{1000, 0, 1500, 1}, true},   // the middle: 500 from the player
      {{1000, 0, 1850, 1}, false},  // within 200 of the player
      {{1450, 0, 1500, 1}, true},
      {{1600, 0, 1500, 1}, false},  // outside the circle
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsViewModuleNearTarget(0, &c.point, 0, -1), c.near) << c.point.x << " " << c.point.z;
  }
  g_motionAnswers39 = false;
  module->subKind = 0;
  EXPECT_FALSE(module->IsNearTarget(&cases[0].point, 0, -1));
}

// A request that names no sub-kind of the motion view leaves it without a
// motion; the closing turn belongs to sub-kind 2 alone, and only when the
// character answers 0x39.
TEST_F(MotionViewTest, OnlySubKindTwoTurnsBehindTheCharacterAfterABlockedPose) {
  CViewModuleMotion* module = Start(4);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->GetSubKind(), -1);
  EXPECT_EQ(module->motion, nullptr);
  EXPECT_EQ(slots_->pendingKind[0], 0);
  Step();

  g_motionAnswers39 = true;
  g_motionEyeY = -1.0f;  // blocked at once
  struct Case {
    int32_t subKind;
    uint8_t turns;
  };
  const Case cases[] = {{0, 0}, {1, 0}, {2, 1}};
  for (const Case& c : cases) {
    module = Start(c.subKind);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->turnAfterMotion, c.turns) << c.subKind;
    EXPECT_EQ(module->turning, c.turns) << c.subKind;
    EXPECT_EQ(slots_->pendingKind[0], c.turns != 0 ? -1 : 0) << c.subKind;
    RequestViewModule(slots_, 0, 2, 1);
    Step();
  }
}

// Sub-kind 0 moves with the player only when the player turns; sub-kind 2
// follows the player's height alone; sub-kind 3 takes the demo event's
// anchor every frame.
TEST_F(MotionViewTest, EachSubKindFollowsItsOwnAnchor) {
  CViewModuleMotion* module = Start(0);
  ASSERT_NE(module, nullptr);
  EXPECT_FLOAT_EQ(module->anchorPosition.x, 1000.0f);
  g_motionPosition = S_VECTOR4{3000.0f, 40.0f, 0.0f, 1.0f};
  Step();
  EXPECT_FLOAT_EQ(module->anchorPosition.x, 1000.0f) << "the player walked without turning";
  g_motionRotation = S_VECTOR4{0.0f, 0.5f, 0.0f, 0.0f};
  Step();
  EXPECT_FLOAT_EQ(module->anchorPosition.x, 3000.0f);
  EXPECT_FLOAT_EQ(module->anchorRotation.y, 0.5f);
  RequestViewModule(slots_, 0, 2, 1);
  Step();

  g_motionPosition = S_VECTOR4{1000.0f, 0.0f, 2000.0f, 1.0f};
  module = Start(2);
  ASSERT_NE(module, nullptr);
  g_motionPosition = S_VECTOR4{3000.0f, 40.0f, 0.0f, 1.0f};
  Step();
  EXPECT_FLOAT_EQ(module->anchorPosition.x, 1000.0f);
  EXPECT_FLOAT_EQ(module->anchorPosition.y, 40.0f);
  EXPECT_FLOAT_EQ(module->anchorPosition.z, 2000.0f);
  RequestViewModule(slots_, 0, 2, 1);
  Step();

  view_->demoEventCamera = [](DemoEventCamera* out) {
    out->track = g_motionTrack;
    out->timeStep = 1.0f;
    return true;
  };
  view_->demoEventAnchor = [](S_VECTOR4* position, S_VECTOR4*) { *position = g_motionDemoPosition; };
  module = Start(1);
  ASSERT_NE(module, nullptr);
  ASSERT_EQ(module->GetSubKind(), 3);
  g_motionDemoPosition = S_VECTOR4{-70.0f, 5.0f, 80.0f, 1.0f};
  Step();
  EXPECT_FLOAT_EQ(module->anchorPosition.x, -70.0f);
  EXPECT_FLOAT_EQ(module->anchorPosition.z, 80.0f);
}

// The track is turned by the anchor's angles before it is moved to the
// anchor: after a quarter turn of yaw the eye, 500 behind the target on
// the track, is 500 behind it along the turned heading.
TEST_F(MotionViewTest, TheAnchorRotationTurnsTheTrackAboutItsOrigin) {
  g_motionRotation = S_VECTOR4{0.0f, hxgl::kPi / 2.0f, 0.0f, 0.0f};
  CViewModuleMotion* module = Start(1);
  ASSERT_NE(module, nullptr);
  EXPECT_NEAR(camera_.params.target.x, 1000.0f, 1e-3f);
  EXPECT_NEAR(camera_.params.target.z, 2000.0f, 1e-3f);
  // Facing +x (yaw atan2(x, z) = pi / 2), the track's eye behind the
  // target stays behind it.
  EXPECT_NEAR(camera_.params.eye.x, 500.0f, 1e-2f);
  EXPECT_NEAR(camera_.params.eye.z, 2000.0f, 1e-2f);
  EXPECT_NEAR(camera_.params.eye.y, 100.0f, 1e-3f);
}

// Sub-kind 2 scales the track's heights by the character's, runs at the
// battle effects' step of the moment and draws at a detail of 0.3.
TEST_F(MotionViewTest, AHeightFollowingMotionScalesItsHeightsAndTakesTheLiveStep) {
  view_->actorHeightScale = [](int32_t) { return 1.5f; };
  g_motionEyeY = 40.0f;
  CViewModuleMotion* module = Start(2);
  ASSERT_NE(module, nullptr);
  EXPECT_NEAR(camera_.params.eye.y, 60.0f, 1e-3f);
  EXPECT_NEAR(camera_.params.target.y, 150.0f, 1e-3f);
  EXPECT_FLOAT_EQ(camera_.params.further, 0.3f);
  g_motionStep = 3.0f;
  Step();
  // Time 1 (the step of the first Apply) is sampled, then the new step is
  // taken: 1 + 3.
  EXPECT_EQ(g_motionSamples.back(), static_cast<uint32_t>(1.0f / 60.0f * 30.0f * 65536.0f));
  EXPECT_FLOAT_EQ(module->time, 4.0f);
  Step();
  EXPECT_EQ(g_motionSamples.back(), static_cast<uint32_t>(4.0f / 60.0f * 30.0f * 65536.0f));
}

// A demo scene's camera runs at 30 ticks a second of track, takes its step,
// planes and detail from the event every frame, and is never cut short by
// the ground.
TEST_F(MotionViewTest, ADemoSceneCameraRunsOnTheEventsClockAndLens) {
  view_->demoEventCamera = [](DemoEventCamera* out) {
    out->track = g_motionTrack;
    out->timeStep = g_motionDemoStep;
    out->anchorPosition = g_motionDemoPosition;
    return true;
  };
  view_->demoEventAnchor = [](S_VECTOR4* position, S_VECTOR4*) { *position = g_motionDemoPosition; };
  view_->demoEventType6Or7 = [] { return true; };
  view_->demoEventFar = [] { return 12345.0f; };
  view_->demoEventScale = [] { return 0.5f; };
  g_motionEyeY = -1000.0f;
  CViewModuleMotion* module = Start(1);
  ASSERT_NE(module, nullptr);
  ASSERT_EQ(module->GetSubKind(), 3);
  EXPECT_EQ(g_motionSamples.back(), 0u);
  EXPECT_FLOAT_EQ(camera_.params.farPlane, 12345.0f);
  EXPECT_FLOAT_EQ(camera_.params.further, 0.5f);
  g_motionDemoStep = 2.0f;
  Step();
  // Time 1 at 30 ticks a second is frame 1 of a 30-frame-a-second track.
  EXPECT_EQ(g_motionSamples.back(), 65536u);
  Step();
  EXPECT_EQ(g_motionSamples.back(), 3u * 65536u);
  // 60 frames at 30 ticks a second: the end comes after 60 ticks, not 120.
  while (slots_->pendingKind[0] == -1 && module->time <= 60.0f) Step();
  EXPECT_EQ(slots_->pendingKind[0], 0);
  EXPECT_GT(module->time, 60.0f);
  EXPECT_LE(module->time, 62.0f);
}

// A motion the battle effects aim anchors on the character's anchor point
// rather than its position.
TEST_F(MotionViewTest, AnAimedMotionAnchorsOnTheCharactersAnchorPoint) {
  view_->actorAnchorPoint = [](int32_t) { return S_VECTOR4{-200.0f, 30.0f, 400.0f, 1.0f}; };
  EXPECT_FLOAT_EQ(GetMotionAnchor(0).x, 1000.0f);
  view_->motionAnchorOnCharacter = [](int32_t) { return true; };
  EXPECT_FLOAT_EQ(GetMotionAnchor(0).x, -200.0f);
  CViewModuleMotion* module = Start(0);
  ASSERT_NE(module, nullptr);
  EXPECT_FLOAT_EQ(module->anchorPosition.x, -200.0f);
  EXPECT_FLOAT_EQ(module->anchorPosition.z, 400.0f);
}

// The adaptation technique is the player-anchored motions' own, and only
// while the post effects are built; without a reference distance the
// detail stays at the camera's 1.
TEST_F(MotionViewTest, TheAdaptationTechniqueIsTouchedOnlyByPlayerMotionsWithPostEffects) {
  view_->motionReferenceDistance = ViewServices{}.motionReferenceDistance;
  struct Case {
    int32_t subKind;
    bool built;
    int32_t techniqueAtLeave;  // what the view holds when the motion ends
    int32_t techniqueEntered;
    int32_t techniqueLeft;
    int resets;
  };
  const Case cases[] = {
      {0, true, 1, 1, 0, 1},  {2, true, 1, 1, 0, 1},  {0, true, 2, 1, 0, 0},
      {1, true, 5, 5, 5, 0},  {0, false, 5, 5, 5, 0},
  };
  static bool built = false;
  view_->postEffectsBuilt = [] { return built; };
  for (const Case& c : cases) {
    built = c.built;
    g_motionTechnique = 5;
    g_motionAdaptationResets = 0;
    CViewModuleMotion* module = Start(c.subKind);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(g_motionTechnique, c.techniqueEntered) << c.subKind << " " << c.built;
    if (c.subKind == 0) {
      EXPECT_FLOAT_EQ(camera_.params.further, 1.0f);
    }
    g_motionTechnique = c.techniqueAtLeave;
    RequestViewModule(slots_, 0, 2, 1);
    Step();
    EXPECT_EQ(g_motionTechnique, c.techniqueLeft) << c.subKind << " " << c.built;
    EXPECT_EQ(g_motionAdaptationResets, c.resets) << c.subKind << " " << c.built;
  }
}

// Within 200 of the player a point is near only when the character answers
// 0x1e.
TEST_F(MotionViewTest, NearThePlayerCountsOnlyWhenTheCharacterAnswers0x1e) {
  CViewModuleMotion* module = Start(2);
  ASSERT_NE(module, nullptr);
  camera_.params.eye = S_VECTOR4{1000, 300, 1000, 1};
  const S_VECTOR4 close{1000, 0, 1850, 1};
  const S_VECTOR4 outside{1600, 0, 1500, 1};
  EXPECT_FALSE(module->IsNearTarget(&close, 0, -1));
  g_motionAnswers1e = true;
  EXPECT_TRUE(module->IsNearTarget(&close, 0, -1));
  EXPECT_FALSE(module->IsNearTarget(&outside, 0, -1));
}

}  // namespace
