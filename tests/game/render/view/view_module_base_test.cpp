// The view module base's shared operations: the shake oscillators and the
// field-of-view pulse as sequences, the camera stick's dead zone and scale,
// the orbit between ground and ceiling, and the timed turn.

#include "game/render/view/view_module_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/pad_state_block.h"
#include "engine/core/shared_random.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_services.h"
#include "tests/game/actor/collision/stage_collision_world.h"
#include "tests/support/scoped_services.h"

namespace {

using hxgl::kDegToRad;
using hxgl::S_VECTOR4;

class BaseProbeModule final : public CViewModuleBase {
 public:
  void Enter(uint8_t) override {}
  void Leave() override {}
  void Update() override {}
  void Apply() override {}
  void Commit() override {}
};

class ViewModuleBaseTest : public ::testing::Test {
 protected:
  // Room for the collision world's arena.
  static constexpr uint32_t kHeapBytes = 8u << 20;
  void SetUp() override {
    alignas(16) static uint8_t arena[kHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kHeapBytes));
    frame_->renderSize = [](int32_t* w, int32_t* h) {
      *w = 1280;
      *h = 720;
    };
    ResetCamera(&camera_, nullptr);
    module_.camera = &camera_;
    module_.slot = 0;
    module_.kind = 0;
  }
  void Place(const S_VECTOR4& eye, const S_VECTOR4& target) {
    camera_.params.eye = eye;
    camera_.params.target = target;
    camera_.UpdateAnglesFromTarget();
    camera_.UpdateMatrices(0);
  }
  // The pitch of the eye seen from the target (positive: above it).
  float EyeElevation() const {
    const S_VECTOR4& e = camera_.params.eye;
    const S_VECTOR4& t = camera_.params.target;
    return std::atan2(e.y - t.y, HorizontalDistance(&e, &t));
  }
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> frame_;
  ScopedServices<&GetViewServices, &InstallViewServices> view_;
  CView camera_;
  BaseProbeModule module_;
};

TEST_F(ViewModuleBaseTest, ShakeOscillatorsAlternateAndDecayUntilTheyClear) {
  struct Case {
    const char* name;
    ViewShakeOscillator start;
    float step;
    std::vector<float> values;  // degrees
  };
  const Case cases[] = {
      // Kind 0's yaw: +0.1, -0.08, +0.064 ... down to the cut-off.
      {"decaying", {0.8f, 0.1f * kDegToRad, 0.0f, 0}, 1.0f, {0.1f, -0.08f, 0.064f, -0.0512f}},
      // A step of 2 decays by the square and still flips once.
      {"step 2", {0.8f, 0.1f * kDegToRad, 0.0f, 1}, 2.0f, {-0.1f, 0.064f, -0.04096f}},
      // Decay 1 with a time: constant until the time runs out.
      {"timed", {1.0f, 1.0f * kDegToRad, 2.0f, 0}, 1.0f, {1.0f, -1.0f, 1.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    ViewShakeOscillator o = c.start;
    for (size_t i = 0; i < c.values.size(); ++i) {
      EXPECT_NEAR(StepShakeOscillator(&o, c.step) / kDegToRad, c.values[i], 1e-5f) << c.name << " " << i;
    }
  }
  // Kind 0 runs out when the amplitude falls to 1.1920929e-5.
  ViewShakeOscillator o{0.8f, 0.1f * kDegToRad, 0.0f, 0};
  int steps = 0;
  while (o.amplitude > 0.0f && steps < 1000) {
    StepShakeOscillator(&o, 1.0f);
    ++steps;
  }
  const int expected = static_cast<int>(std::ceil(std::log(hxgl::kSmallLength / (0.1f * kDegToRad)) / std::log(0.8f)));
  EXPECT_NEAR(steps, expected, 1);
  EXPECT_EQ(o.decay, 0.0f);
}

TEST_F(ViewModuleBaseTest, StartShakeSetsItsKindsAndDrawsTheSignsInOrder) {
  struct Case {
    int32_t kind;
    float a, b;
    float decayB, amplitudeBDeg, timeB;
    bool touchesA;
    float amplitudeADeg;
    int draws;
  };
  const Case cases[] = {
      {0, 0, 0, 0.8f, 2.0f, 0, true, 0.1f, 2},  {1, 0, 0, 0.95f, 1.0f, 0, true, 0.0f, 2},
      {2, 0, 0, 0.82f, 5.0f, 0, true, 1.0f, 2}, {3, 0, 0, 0.9f, 0.3f, 0, false, 0.0f, 1},
      {4, 0, 3, 0.8f, 6.0f, 0, false, 0.0f, 1}, {5, 30, 2, 1.0f, 1.0f, 30, false, 0.0f, 1},
  };
  for (const Case& c : cases) {
    module_.shakeA = ViewShakeOscillator{0.5f, 0.25f, 0.0f, 0};
    module_.fovPulse = ViewFovPulse{};
    SetRandomSeed(1234);
    module_.StartShake(c.kind, c.a, c.b);
    uint32_t seed = 1234;
    for (int i = 0; i < c.draws; ++i) seed = seed * 1103515245u + 12345u;
    EXPECT_EQ(GetRandomSeed(), seed) << c.kind;
    EXPECT_FLOAT_EQ(module_.shakeB.decay, c.decayB) << c.kind;
    EXPECT_NEAR(module_.shakeB.amplitude, c.amplitudeBDeg * kDegToRad, 1e-7f) << c.kind;
    EXPECT_FLOAT_EQ(module_.shakeB.time, c.timeB) << c.kind;
    if (c.touchesA) {
      EXPECT_NEAR(module_.shakeA.amplitude, c.amplitudeADeg * kDegToRad, 1e-7f) << c.kind;
    } else {
      EXPECT_FLOAT_EQ(module_.shakeA.amplitude, 0.25f) << c.kind;
    }
  }
  // B's sign comes from the first draw.
  SetRandomSeed(1234);
  const uint8_t first = (NextRandom() % 100u) < 50u ? 1 : 0;
  SetRandomSeed(1234);
  module_.StartShake(0, 0, 0);
  EXPECT_EQ(module_.shakeB.sign, first);
}

TEST_F(ViewModuleBaseTest, APulseRisesAndFallsAndASecondKindThreeShakeWaitsForIt) {
  module_.fovPulse = ViewFovPulse{};
  module_.StartShake(3, 0, 0);
  EXPECT_FLOAT_EQ(module_.fovPulse.duration, 4.0f);
  module_.shakeB = ViewShakeOscillator{};
  module_.StartShake(3, 0, 0);  // the pulse still runs: nothing changes
  EXPECT_EQ(module_.shakeB.amplitude, 0.0f);
  const float expected[] = {0.0f, 0.25f, 0.5f, 0.25f};
  for (float e : expected) EXPECT_FLOAT_EQ(StepFovPulse(&module_.fovPulse, 1.0f), e);
  EXPECT_EQ(module_.fovPulse.duration, 0.0f);
  // UpdateShake adds the pulse to the field of view in degrees.
  Place({0, 100, -500, 1}, {0, 100, 0, 1});
  module_.fovPulse = ViewFovPulse{4.0f, 2.0f, 0.5f};
  const float before = camera_.fieldOfViewDegrees;
  EXPECT_TRUE(module_.UpdateShake(&camera_.params.target));
  EXPECT_FLOAT_EQ(camera_.fieldOfViewDegrees, before + 0.5f);
  EXPECT_FALSE(BaseProbeModule().UpdateShake(&camera_.params.target));
}

TEST_F(ViewModuleBaseTest, TheCameraStickHasADeadZoneAndAFullScale) {
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  struct Case {
    int32_t axis;
    float expected;
  };
  const Case cases[] = {
      {127, 0.0f},  {60, 0.0f},  {59, 0.0f},           {30, 29.0f / 59.0f * 2.0f}, {0, 2.0f},
      {255, -2.0f}, {195, 0.0f}, {196, -2.0f / 59.0f}, {58, 2.0f / 59.0f},
  };
  for (const Case& c : cases) {
    pads->pads[0].logicalAxes[0] = c.axis;
    pads->pads[0].logicalAxes[1] = c.axis;
    EXPECT_NEAR(ReadCameraStickYaw(&module_, 2.0f), c.expected, 1e-6f) << c.axis;
    EXPECT_NEAR(ReadCameraStickPitch(&module_, 2.0f), c.expected, 1e-6f) << c.axis;
  }
  // Slot 1 reads pad 1.
  pads->pads[0].logicalAxes[0] = 0;
  pads->pads[1].logicalAxes[0] = 127;
  module_.slot = 1;
  EXPECT_EQ(ReadCameraStickYaw(&module_, 2.0f), 0.0f);
  DestroyPadStateBlock();
  EXPECT_EQ(ReadCameraStickYaw(&module_, 2.0f), 0.0f);
}

TEST_F(ViewModuleBaseTest, AnOrbitStaysBetweenTheGroundAndTheCeiling) {
  view_->topCollisionHeightAt = [](const S_VECTOR4*) { return 900.0f; };
  const S_VECTOR4 target{0, 300, 0, 1};
  struct Case {
    const char* name;
    float eyeY;
    float pitchDelta;
    float elevationAfter;  // of the eye seen from the target
  };
  const float level = 0.0f;
  const Case cases[] = {
      // Already 70 above the ground: looking further up (the eye lower) is refused.
      {"at the ground", 70, 0.5f, std::atan2(70.0f - 300.0f, 500.0f)},
      // Already 50 under the collision top: looking further down is refused.
      {"at the roof", 850, -0.5f, std::atan2(850.0f - 300.0f, 500.0f)},
      // From level the limits are the angles to those heights at the
      // eye's horizontal distance before the turn.
      {"down to the ground", 300, 1.2f, -std::atan2(230.0f, 500.0f)},
      {"up to the roof", 300, -1.2f, std::atan2(550.0f, 500.0f)},
      {"free", 300, 0.1f, level - 0.1f},
  };
  for (const Case& c : cases) {
    Place({0, c.eyeY, -500, 1}, target);
    const float distance = camera_.GetTargetDistance();
    OrbitCamera(&module_, &target, 0.0f, c.pitchDelta);
    EXPECT_NEAR(camera_.GetTargetDistance(), distance, 0.01f) << c.name;
    EXPECT_NEAR(EyeElevation(), c.elevationAfter, 1e-4f) << c.name;
    EXPECT_FLOAT_EQ(camera_.params.eye.w, 1.0f) << c.name;
    EXPECT_EQ(camera_.viewDirty, 1) << c.name;
  }
  // A yaw delta turns atan2(x, z) of the view direction by that much.
  Place({0, 300, -500, 1}, target);
  OrbitCamera(&module_, &target, 0.5f, 0.0f);
  const S_VECTOR4& e = camera_.params.eye;
  EXPECT_NEAR(std::atan2(target.x - e.x, target.z - e.z), 0.5f, 1e-5f);
  EXPECT_NEAR(e.y, 300.0f, 1e-3f);
}

TEST_F(ViewModuleBaseTest, ATurnClosesItsAngleExactlyWhenItsTicksRunOut) {
  ViewTurnPart part{1.0f, 4.0f};
  EXPECT_FLOAT_EQ(StepByFraction(&part, 1.0f, 0.8f), 0.2f);
  EXPECT_FLOAT_EQ(part.ticks, 3.0f);
  part = ViewTurnPart{1.0f, 1.5f};
  EXPECT_FLOAT_EQ(StepByFraction(&part, 2.0f, 0.3f), 0.3f);  // c = min(ticks, step)
  EXPECT_EQ(part.goal, 0.0f);
  EXPECT_EQ(part.ticks, 0.0f);

  Place({0, 300, -500, 1}, {0, 300, 0, 1});
  camera_.UpdateMatrices(0);
  module_.StartTurn(1.0f, 12.0f, -14.0f * kDegToRad, 12.0f);
  for (int i = 0; i < 12; ++i) {
    EXPECT_TRUE(module_.StepTurn()) << i;
    camera_.UpdateMatrices(0);
  }
  const S_VECTOR4& e = camera_.params.eye;
  const S_VECTOR4& t = camera_.params.target;
  EXPECT_NEAR(std::atan2(t.x - e.x, t.z - e.z), 1.0f, 1e-3f);
  EXPECT_NEAR(camera_.orientation[0], -14.0f * kDegToRad, 1e-3f);
  EXPECT_FALSE(module_.StepTurn());
  EXPECT_EQ(module_.cameraFlags & 3u, 0u);
}

TEST_F(ViewModuleBaseTest, PerpendicularAxesAreUnitAndOrthogonalForEveryLeaning) {
  const S_VECTOR4 cases[] = {{0.1f, 1.0f, 0.5f, 0},
                             {1.0f, 0.1f, 0.5f, 0},
                             {0.5f, 0.5f, 0.1f, 0},
                             {0.0f, 0.0f, 1.0f, 0},
                             {-3.0f, 2.0f, 1.0f, 0}};
  for (const S_VECTOR4& v : cases) {
    S_VECTOR4 a{};
    S_VECTOR4 b{};
    BuildPerpendicularAxes(v, &a, &b);
    const auto dot = [](const S_VECTOR4& p, const S_VECTOR4& q) { return p.x * q.x + p.y * q.y + p.z * q.z; };
    EXPECT_NEAR(dot(a, a), 1.0f, 1e-5f) << v.x << " " << v.y << " " << v.z;
    EXPECT_NEAR(dot(b, b), 1.0f, 1e-5f) << v.x << " " << v.y << " " << v.z;
    EXPECT_NEAR(dot(a, v), 0.0f, 1e-5f) << v.x << " " << v.y << " " << v.z;
    EXPECT_NEAR(dot(b, v), 0.0f, 1e-5f) << v.x << " " << v.y << " " << v.z;
    EXPECT_NEAR(dot(a, b), 0.0f, 1e-5f) << v.x << " " << v.y << " " << v.z;
    EXPECT_EQ(a.w, 0.0f);
  }
}

TEST_F(ViewModuleBaseTest, DirectionAndDistanceGoFromTheSecondPointToTheFirst) {
  struct Case {
    S_VECTOR4 a, b, direction;
    float distance;
  };
  const Case cases[] = {
      {{3, 4, 0, 1}, {0, 0, 0, 1}, {0.6f, 0.8f, 0, 0}, 5.0f},
      {{10, 0, -2, 1}, {10, 0, 10, 1}, {0, 0, -1, 0}, 12.0f},
      {{7, 7, 7, 1}, {7, 7, 7, 1}, {0, 0, 0, 0}, 0.0f},  // no length: a zero direction, no NaN
  };
  for (const Case& c : cases) {
    S_VECTOR4 out{9, 9, 9, 9};
    EXPECT_FLOAT_EQ(DirectionAndDistance(&c.a, &c.b, &out), c.distance) << c.distance;
    EXPECT_NEAR(out.x, c.direction.x, 1e-6f) << c.distance;
    EXPECT_NEAR(out.y, c.direction.y, 1e-6f) << c.distance;
    EXPECT_NEAR(out.z, c.direction.z, 1e-6f) << c.distance;
    EXPECT_EQ(out.w, 0.0f) << c.distance;
  }
}

TEST_F(ViewModuleBaseTest, PadButtonsReadTheSlotsPadExceptInTheGalleryKindTwelve) {
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  pads->pads[1].pressed = (1u << 23) | (1u << 3);
  EXPECT_FALSE(IsPadButtonA(&module_));
  module_.slot = 1;
  EXPECT_TRUE(IsPadButtonA(&module_));
  EXPECT_TRUE(IsPadButtonB(&module_));
  module_.kind = 12;
  EXPECT_FALSE(IsPadButtonA(&module_));
  EXPECT_FALSE(IsPadButtonB(&module_));
  DestroyPadStateBlock();
}

}  // namespace

namespace {

// The wall grid's hit at this distance along +z from the origin (none when
// negative), with an upward normal to tell it from the ray's.
float g_baseWallHitZ = -1.0f;

TEST_F(ViewModuleBaseTest, ABlockIsTheNearerOfTheRayAndTheWallGridHitWithItsNormal) {
  view_->traceCameraWalls = [](const S_VECTOR4*, const S_VECTOR4*, S_VECTOR4* hit, S_VECTOR4* normal) {
    if (g_baseWallHitZ < 0.0f) return false;
    *hit = S_VECTOR4{0, 0, g_baseWallHitZ, 1};
    *normal = S_VECTOR4{0, 1, 0, 0};
    return true;
  };
  struct Case {
    float ray, wall;  // the collision world's wall box starts at z = ray
    bool blocked;
    float z;
    bool fromRay;  // the ray's normal (-z) rather than the wall grid's
  };
  const Case cases[] = {
      {300, 200, true, 200, false}, {200, 300, true, 200, true}, {300, -1, true, 300, true},
      {-1, 250, true, 250, false},  {-1, -1, false, 0, false},
  };
  const S_VECTOR4 from{0, 0, 0, 1};
  const S_VECTOR4 to{0, 0, 500, 1};
  for (const Case& c : cases) {
    StageCollisionWorld world;
    ASSERT_TRUE(world.Ready());
    if (c.ray >= 0.0f) world.AddCameraWall({-100, -100, c.ray, 1}, {100, 100, c.ray + 10, 1});
    StageCollisionWorld::Step();
    g_baseWallHitZ = c.wall;
    S_VECTOR4 hit{};
    S_VECTOR4 normal{};
    EXPECT_EQ(FindCameraBlock(&from, &to, &hit, &normal), c.blocked) << c.ray << " " << c.wall;
    if (!c.blocked) continue;
    EXPECT_NEAR(hit.z, c.z, 1e-3f) << c.ray << " " << c.wall;
    EXPECT_NEAR(normal.z, c.fromRay ? -1.0f : 0.0f, 1e-6f) << c.ray << " " << c.wall;
    EXPECT_EQ(normal.y, c.fromRay ? 0.0f : 1.0f) << c.ray << " " << c.wall;
  }
}

// The camera ray goes through the collision world: it stops at a stage
// object that blocks the camera, pushed back towards its start when asked,
// and passes a stage object that does not, and every other kind.
TEST_F(ViewModuleBaseTest, TheCameraRayStopsOnlyAtStageObjectsThatBlockTheCamera) {
  StageCollisionWorld world;
  ASSERT_TRUE(world.Ready());
  world.AddCameraWall({-100, 0, 300, 1}, {100, 200, 310, 1});
  StageObjectParameters seeThrough;
  seeThrough.characterBlock = 1;
  world.AddBox({-100, 0, 100, 1}, {100, 200, 110, 1}, seeThrough);
  StageCollisionWorld::AddCollisionBox(StageCollisionWorld::Box({-100, 0, 200, 1}, {100, 200, 210, 1}), 0);
  StageCollisionWorld::Step();
  const S_VECTOR4 from{0, 100, 0, 1};
  const S_VECTOR4 to{0, 100, 500, 1};
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  ASSERT_TRUE(CastCameraRay(&from, &to, &hit, &normal, 0.0f));
  EXPECT_NEAR(hit.z, 300.0f, 1e-3f);
  EXPECT_NEAR(normal.z, -1.0f, 1e-6f);
  ASSERT_TRUE(CastCameraRay(&from, &to, &hit, &normal, 40.0f));
  EXPECT_NEAR(hit.z, 260.0f, 1e-3f) << "pushed back towards the start";
  const S_VECTOR4 shortTo{0, 100, 250, 1};
  EXPECT_FALSE(CastCameraRay(&from, &shortTo, &hit, &normal, 0.0f));
  // The eye test raises an eye just under the terrain margin, then asks
  // the same ray.
  S_VECTOR4 eye{0, 50, 500, 1};
  EXPECT_FALSE(IsEyeClear(&eye, &from));
  EXPECT_FLOAT_EQ(eye.y, 100.0f);
  S_VECTOR4 nearEye{0, 100, 250, 1};
  EXPECT_TRUE(IsEyeClear(&nearEye, &from));
}

}  // namespace
