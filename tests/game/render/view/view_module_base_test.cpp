// The view module base's shared operations: the shake oscillators and the
// field-of-view pulse step by step, the shakes' start rules, the orbit's
// ground and ceiling limits, and the perpendicular axes.

#include "game/render/view/view_module_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_services.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr float kBaseDeg = 0.017453292f;

class PlainViewModule final : public CViewModuleBase {
 public:
  void Update() override {}
  void Apply() override {}
  void Commit() override {}
  void Enter(uint8_t) override {}
  void Leave() override {}
};

TEST(ViewShakeOscillatorTest, DecayingShakeAlternatesAndDiesOut) {
  ViewShakeOscillator yaw{0.8f, 0.1f * kBaseDeg, 0.0f, 0};
  std::vector<float> values;
  while (yaw.amplitude > 0.0f && values.size() < 100) values.push_back(StepShakeOscillator(&yaw, 1.0f));
  ASSERT_GT(values.size(), 3u);
  EXPECT_FLOAT_EQ(values[0], 0.1f * kBaseDeg);
  EXPECT_FLOAT_EQ(values[1], -0.1f * kBaseDeg * 0.8f);
  EXPECT_FLOAT_EQ(values[2], 0.1f * kBaseDeg * 0.64f);
  // It stops once the amplitude is within 1.1920929e-5 rad.
  EXPECT_EQ(values.size(), 23u);
  EXPECT_EQ(yaw.decay, 0.0f);
  EXPECT_EQ(yaw.sign, 0);
}

TEST(ViewShakeOscillatorTest, TimedShakeKeepsItsAmplitudeUntilItsTicksRunOut) {
  // Kind 5 with a = 30 and b = 2: 1 degree of constant amplitude.
  ViewShakeOscillator pitch{1.0f, 1.0f * kBaseDeg, 30.0f, 1};
  int32_t steps = 0;
  while (pitch.amplitude > 0.0f && steps < 100) {
    const float value = StepShakeOscillator(&pitch, 1.0f);
    EXPECT_FLOAT_EQ(std::fabs(value), 1.0f * kBaseDeg) << steps;
    EXPECT_EQ(value < 0.0f, steps % 2 == 0) << steps;
    ++steps;
  }
  EXPECT_EQ(steps, 31);  // the tick that makes the time negative still shakes
  // At 30 frames a second the same shake runs out in half the frames.
  ViewShakeOscillator slow{1.0f, 1.0f * kBaseDeg, 30.0f, 0};
  steps = 0;
  while (slow.amplitude > 0.0f && steps < 100) {
    StepShakeOscillator(&slow, 2.0f);
    ++steps;
  }
  EXPECT_EQ(steps, 16);
}

TEST(ViewShakeOscillatorTest, FovPulseRisesToItsAmplitudeAtHalfTimeAndEnds) {
  struct Case {
    float step;
    std::vector<float> values;
  };
  const Case cases[] = {
      {1.0f, {0.0f, 0.25f, 0.5f, 0.25f}},
      {2.0f, {0.0f, 0.5f}},
  };
  for (const Case& c : cases) {
    ViewFovPulse pulse{4.0f, 4.0f, 0.5f};
    std::vector<float> values;
    while (pulse.duration > 0.0f) values.push_back(StepFovPulse(&pulse, c.step));
    ASSERT_EQ(values.size(), c.values.size()) << c.step;
    for (size_t i = 0; i < values.size(); ++i) EXPECT_FLOAT_EQ(values[i], c.values[i]) << c.step << " " << i;
    EXPECT_EQ(pulse.ticksLeft, 0.0f);
  }
}

class ViewOrbitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_->renderSize = [](int32_t* w, int32_t* h) {
      *w = 1280;
      *h = 720;
    };
    ResetCamera(&view_, nullptr);
    module_.camera = &view_;
    module_.slot = 0;
  }
  void Place(const hxgl::S_VECTOR4& eye, const hxgl::S_VECTOR4& target) {
    view_.params.eye = eye;
    view_.params.target = target;
    view_.UpdateAnglesFromTarget();
    view_.UpdateMatrices(0);
  }
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> frame_;
  ScopedServices<&GetViewServices, &InstallViewServices> view_services_;
  CView view_;
  PlainViewModule module_;
};

TEST_F(ViewOrbitTest, PitchStopsAtTheGroundMarginAndUnderTheCeiling) {
  const hxgl::S_VECTOR4 point{0.0f, 100.0f, 0.0f, 1.0f};
  struct Case {
    const char* name;
    float roof;        // collision top above eye and point
    float pitchDelta;  // positive lowers the eye
    float limitPitch;  // the pitch the orbit stops at
    float eyeY;        // where the eye ends
  };
  // The eye starts 500 units away horizontally, 100 above the point.
  const Case cases[] = {
      {"down to the ground", 30000.0f, 1.0f, std::atan2(100.0f - 70.0f, 500.0f), 69.46f},
      {"up to the roof", 400.0f, -1.0f, std::atan2(100.0f - 350.0f, 500.0f), 328.0f},
      {"a small turn inside", 30000.0f, 0.05f, std::atan2(-100.0f, 500.0f) + 0.05f, 174.9f},
  };
  for (const Case& c : cases) {
    view_services_->topCollisionHeightAt = c.roof > 1000.0f ? +[](const hxgl::S_VECTOR4*) { return 30000.0f; }
                                                           : +[](const hxgl::S_VECTOR4*) { return 400.0f; };
    Place({0.0f, 200.0f, -500.0f, 1.0f}, point);
    const float distance = view_.GetTargetDistance();
    OrbitCamera(&module_, point, 0.0f, c.pitchDelta);
    EXPECT_NEAR(view_.orientation[0], c.limitPitch, 1e-5f) << c.name;
    EXPECT_NEAR(view_.params.eye.y, c.eyeY, 0.1f) << c.name;
    EXPECT_NEAR(view_.GetTargetDistance(), distance, 1e-2f) << c.name;
    EXPECT_EQ(view_.viewDirty, 1) << c.name;
    EXPECT_EQ(view_.params.target.y, point.y) << c.name;
  }
}

TEST_F(ViewOrbitTest, TheHeightGridRaisesTheGroundAndYawTurnsAboutTheVertical) {
  view_services_->stageGridHeightAt = [](const hxgl::S_VECTOR4*, float* out) {
    *out = 150.0f;
    return true;
  };
  const hxgl::S_VECTOR4 point{0.0f, 300.0f, 0.0f, 1.0f};
  Place({0.0f, 400.0f, -500.0f, 1.0f}, point);
  OrbitCamera(&module_, point, kViewPi / 2.0f, 2.0f);
  EXPECT_NEAR(view_.orientation[0], std::atan2(300.0f - 220.0f, 500.0f), 1e-5f);
  EXPECT_NEAR(HorizontalDistance(view_.params.eye, point), std::sqrt(500.0f * 500.0f + 100.0f * 100.0f) *
                                                               std::cos(std::atan2(80.0f, 500.0f)),
              0.05f);
  // A quarter turn carries the eye from -z to -x of the point.
  EXPECT_NEAR(view_.params.eye.z, 0.0f, 0.05f);
  EXPECT_LT(view_.params.eye.x, -400.0f);
}

TEST_F(ViewOrbitTest, ShakesStartByKindAndAPulseIsNotRestarted) {
  SetRandomSeed(1);
  module_.StartShake(0, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(module_.shakeYaw.amplitude, 0.1f * kBaseDeg);
  EXPECT_FLOAT_EQ(module_.shakePitch.amplitude, 2.0f * kBaseDeg);
  EXPECT_FLOAT_EQ(module_.shakePitch.decay, 0.8f);

  PlainViewModule pulsed;
  pulsed.StartShake(3, 0.0f, 0.0f);
  EXPECT_EQ(pulsed.shakeYaw.amplitude, 0.0f) << "kind 3 leaves the yaw alone";
  EXPECT_FLOAT_EQ(pulsed.fovPulse.duration, 4.0f);
  const uint32_t seed = GetRandomSeed();
  pulsed.shakePitch.amplitude = 0.5f;
  pulsed.StartShake(3, 0.0f, 0.0f);
  EXPECT_EQ(pulsed.shakePitch.amplitude, 0.5f);
  EXPECT_EQ(GetRandomSeed(), seed) << "no sign drawn while the pulse runs";

  pulsed.StartShake(5, 30.0f, 2.0f);
  EXPECT_FLOAT_EQ(pulsed.shakePitch.amplitude, 1.0f * kBaseDeg);
  EXPECT_EQ(pulsed.shakePitch.time, 30.0f);
  pulsed.StartShake(4, 0.0f, 3.0f);
  EXPECT_FLOAT_EQ(pulsed.shakePitch.amplitude, 6.0f * kBaseDeg);
  const uint32_t before = GetRandomSeed();
  pulsed.StartShake(9, 0.0f, 0.0f);  // not a shake kind
  EXPECT_EQ(GetRandomSeed(), before);
}

TEST_F(ViewOrbitTest, UpdateShakeOrbitsAboutThePointAndAddsThePulse) {
  const hxgl::S_VECTOR4 point{0.0f, 100.0f, 0.0f, 1.0f};
  Place({0.0f, 200.0f, -500.0f, 1.0f}, point);
  EXPECT_FALSE(module_.UpdateShake(point)) << "nothing running";
  module_.shakeYaw = {0.8f, 0.1f, 0.0f, 0};
  module_.fovPulse = {4.0f, 2.0f, 0.5f};
  const float fov = view_.fieldOfViewDegrees;
  EXPECT_TRUE(module_.UpdateShake(point));
  EXPECT_FLOAT_EQ(view_.fieldOfViewDegrees, fov + 0.5f);
  // A yaw of 0.1 rad about the point.
  EXPECT_NEAR(std::atan2(view_.params.eye.x, -view_.params.eye.z), -0.1f, 1e-4f);
}

TEST(ViewGeometryTest, PerpendicularAxesAreUnitAndOrthogonal) {
  const hxgl::S_VECTOR4 cases[] = {
      {0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
      {1.0f, 2.0f, 3.0f, 0.0f}, {-3.0f, 0.5f, 1.0f, 0.0f}, {0.2f, -5.0f, 0.1f, 0.0f},
  };
  const auto dot = [](const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
  };
  for (const hxgl::S_VECTOR4& v : cases) {
    hxgl::S_VECTOR4 a;
    hxgl::S_VECTOR4 b;
    BuildPerpendicularAxes(v, &a, &b);
    EXPECT_NEAR(dot(a, a), 1.0f, 1e-5f) << v.x << " " << v.y << " " << v.z;
    EXPECT_NEAR(dot(b, b), 1.0f, 1e-5f);
    EXPECT_NEAR(dot(a, v), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(b, v), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(a, b), 0.0f, 1e-5f);
    EXPECT_EQ(a.w, 0.0f);
    EXPECT_EQ(b.w, 0.0f);
  }
}

TEST(ViewGeometryTest, PresetRowsOutsideTheTablesReadRowZero) {
  EXPECT_EQ(GetViewDistancePreset(4).minDistance, 200.0f);
  EXPECT_EQ(GetViewDistancePreset(4).focusHeight, 600.0f);
  EXPECT_EQ(GetViewDistancePreset(-1).minDistance, 450.0f);
  EXPECT_EQ(GetViewDistancePreset(7).maxDistance, 500.0f);
  EXPECT_EQ(GetViewRotationPreset(2).yawLimited, 1);
  EXPECT_FLOAT_EQ(GetViewRotationPreset(3).minPitch, -70.0f * kBaseDeg);
  EXPECT_EQ(GetViewRotationPreset(5).yawLimited, 0);
}

}  // namespace
