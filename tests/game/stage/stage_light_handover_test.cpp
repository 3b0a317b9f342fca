// The hand-over of a view's light set to the light manager: ambient, the
// three registered directional slots with their intensities, and the two
// view light records; nothing without a manager or for a third view.

#include "game/stage/stage_light_handover.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/math/vector4.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/light_param_set.h"
#include "game/render/frame/render_queue.h"
#include "game/render/light/light_manager.h"
#include "game/stage/stage_lighting.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_settings.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/support/stage_layout_fixture.h"

namespace {

class StageLightHandoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stage_.Make(2, 2, 5));
    lights_ = CreateLightManager();
    ASSERT_NE(lights_, nullptr);
    lights_->InitDefaults();
    LightParamSet::Init(&set_);
    for (int32_t c = 0; c < 4; ++c) set_.ambient[c] = 0.1f * static_cast<float>(c + 1);
    set_.light0 = {{1.0f, 0.5f, 0.25f, 1.0f}, 30.0f, 90.0f};
    set_.light1 = {{0.2f, 0.2f, 0.2f, 1.0f}, 0.0f, 0.0f};
    set_.light2 = {{0.3f, 0.3f, 0.3f, 1.0f}, 45.0f, -90.0f};
    for (int32_t i = 0; i < 6; ++i) set_.viewRecord0[i] = 10.0f + static_cast<float>(i);
    for (int32_t i = 0; i < 24; ++i) set_.sky[i] = 100.0f + static_cast<float>(i);
  }
  void TearDown() override { DestroyLightManager(); }

  StageLayoutFixture stage_;
  LightManager* lights_ = nullptr;
  LightParamSet set_;
};

TEST_F(StageLightHandoverTest, TheViewsAmbientSlotsAndRecordsTakeTheSet) {
  ApplyLightSetToLightManager(set_, 1);
  const float* ambient = lights_->GetAmbient(1);
  EXPECT_FLOAT_EQ(ambient[2], 0.3f);
  EXPECT_FLOAT_EQ(lights_->GetAmbient(0)[0], 0.4f) << "view 0 keeps the default";
  const float intensities[3] = {1.0f, 0.4f, 0.2f};
  const LightParamDirectional* sources[3] = {&set_.light0, &set_.light1, &set_.light2};
  // Without a camera the secondary lights stand as behind a camera at rest.
  const float yaws[3] = {90.0f, 180.0f, 90.0f};
  for (uint32_t i = 0; i < 3; ++i) {
    const DirectionalSlot* slot = lights_->GetDirectionalSlot(1, i);
    ASSERT_NE(slot, nullptr);
    hxgl::S_VECTOR4 expected;
    hxgl::DirFromAnglesDeg(&expected, yaws[i], sources[i]->pitch);
    EXPECT_FLOAT_EQ(slot->light.direction[0], expected.x) << i;
    EXPECT_FLOAT_EQ(slot->light.direction[1], expected.y) << i;
    EXPECT_FLOAT_EQ(slot->light.direction[2], expected.z) << i;
    EXPECT_FLOAT_EQ(slot->light.colour[0], sources[i]->colour[0]) << i;
    EXPECT_FLOAT_EQ(slot->base.colour[0], sources[i]->colour[0]) << i;
    EXPECT_FLOAT_EQ(slot->intensity, intensities[i]) << i;
  }
  EXPECT_EQ(lights_->GetDirectionalSlot(1, 3)->active, 0) << "an unregistered slot stays free";
  const ViewLightRecord* first = lights_->GetViewLightRecord(1, 0);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(first->words[i], std::bit_cast<uint32_t>(set_.viewRecord0[i])) << i;
  EXPECT_EQ(first->words[4], kViewRecordSetKind);
  EXPECT_FLOAT_EQ(first->values[0], 14.0f);
  EXPECT_FLOAT_EQ(first->values[1], 15.0f);
  const ViewLightRecord* sky = lights_->GetViewLightRecord(1, 2);
  EXPECT_EQ(sky->words[4], kViewRecordSkyKind);
  const float expected[11] = {122.0f, 123.0f, 0.0f, 104.0f, 105.0f, 106.0f, 120.0f, 108.0f, 109.0f, 110.0f, 121.0f};
  for (int32_t i = 0; i < 11; ++i) EXPECT_FLOAT_EQ(sky->values[i], expected[i]) << i;
}

// The view's camera angles (radians) the fake services answer.
float g_cameraPitch = 0.0f;
float g_cameraYaw = 0.0f;

TEST_F(StageLightHandoverTest, TheSecondaryLightsTurnWithTheViewsCameraAndTheMainLightDoesNot) {
  StageServices services;
  services.viewCameraAngles = [](int32_t view, float* pitch, float* yaw) {
    if (view != 0) return false;
    *pitch = g_cameraPitch;
    *yaw = g_cameraYaw;
    return true;
  };
  InstallStageServices(&services);
  constexpr float kDeg = 3.14159265f / 180.0f;
  struct Case {
    float cameraPitch, cameraYaw;  // degrees
    float lightPitch, lightYaw;
    float pitch, yaw;              // the slot's angles
  };
  const Case cases[] = {
      {0.0f, 0.0f, 10.0f, 20.0f, 10.0f, -160.0f},      // 20 + 180 wraps
      {0.0f, -180.0f, 10.0f, 20.0f, 10.0f, 20.0f},     // the camera's half turn cancels
      {0.0f, 170.0f, 0.0f, 30.0f, 0.0f, 20.0f},        // 30 + 350 wraps
      {0.0f, -90.0f, 0.0f, 0.0f, 0.0f, 90.0f},
      {30.0f, 0.0f, -80.0f, 0.0f, -90.0f, 180.0f},     // the pitch is clamped; 180 stays 180
      {-50.0f, 0.0f, 60.0f, -180.0f, 90.0f, 0.0f},     // and clamped upwards
      {20.0f, 45.0f, 25.0f, 100.0f, 5.0f, -35.0f},     // the camera's pitch is taken from the light's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "camera " << c.cameraPitch << "/" << c.cameraYaw << " light " << c.lightPitch
                                    << "/" << c.lightYaw);
    g_cameraPitch = c.cameraPitch * kDeg;
    g_cameraYaw = c.cameraYaw * kDeg;
    set_.light0.pitch = set_.light1.pitch = set_.light2.pitch = c.lightPitch;
    set_.light0.yaw = set_.light1.yaw = set_.light2.yaw = c.lightYaw;
    ApplyLightSetToLightManager(set_, 0);
    hxgl::S_VECTOR4 world;
    hxgl::S_VECTOR4 turned;
    hxgl::DirFromAnglesDeg(&world, c.lightYaw, c.lightPitch);
    hxgl::DirFromAnglesDeg(&turned, c.yaw, c.pitch);
    for (uint32_t i = 0; i < 3; ++i) {
      const hxgl::S_VECTOR4& want = i == 0 ? world : turned;
      const float* got = lights_->GetDirectionalSlot(0, i)->light.direction;
      EXPECT_NEAR(got[0], want.x, 1e-4f) << i;
      EXPECT_NEAR(got[1], want.y, 1e-4f) << i;
      EXPECT_NEAR(got[2], want.z, 1e-4f) << i;
    }
  }
  InstallStageServices(nullptr);
}

// The light manager's secondary slots and the frame block's camera-relative
// light entries turn a light's yaw with the camera alike, but not its
// pitch: the slots take the camera's pitch away, the entries add it. A
// slot's light of pitch p stands as an entry's light of pitch p - 2 x the
// camera's pitch (no clamp reached in these cases).
TEST_F(StageLightHandoverTest, ASecondaryLightTurnsItsYawAsTheFrameBlocksEntryAndItsPitchTheOtherWay) {
  SystemArena system;
  ResetFrameLightBlocks();
  RenderQueue queue;
  ASSERT_TRUE(queue.BeginFrameBuffer());
  StageServices services;
  services.viewCameraAngles = [](int32_t view, float* pitch, float* yaw) {
    if (view != 0) return false;
    *pitch = g_cameraPitch;
    *yaw = g_cameraYaw;
    return true;
  };
  InstallStageServices(&services);
  constexpr float kDeg = 3.14159265f / 180.0f;
  const struct {
    float cameraPitch, cameraYaw, lightPitch, lightYaw;  // degrees
  } cases[] = {{25.0f, 40.0f, 10.0f, -30.0f}, {-35.0f, -120.0f, 20.0f, 15.0f}, {0.0f, 60.0f, 50.0f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "camera " << c.cameraPitch << "/" << c.cameraYaw);
    g_cameraPitch = c.cameraPitch * kDeg;
    g_cameraYaw = c.cameraYaw * kDeg;
    set_.light1.pitch = c.lightPitch;
    set_.light1.yaw = c.lightYaw;
    ApplyLightSetToLightManager(set_, 0);
    LightParamDirectional entryLight = set_.light1;
    entryLight.pitch = c.lightPitch - 2.0f * c.cameraPitch;
    SetLightDirectionEntry(0, &entryLight, 1, true, 0.4f, &queue);
    const float* entry = GetFrameLightBlock(queue.GetWriteIndex())->directional.lights[0][1].direction;
    const float* slot = lights_->GetDirectionalSlot(0, 1)->light.direction;
    for (int32_t k = 0; k < 3; ++k) EXPECT_NEAR(slot[k], entry[k], 1e-4f) << k;
  }
  g_cameraPitch = g_cameraYaw = 0.0f;
  InstallStageServices(nullptr);
  ResetFrameLightBlocks();
}

// A camera whose angles are no numbers lights the view as a camera at
// rest does, rather than handing NaN directions to the light manager.
TEST_F(StageLightHandoverTest, ACameraWhoseAnglesAreNoNumbersLightsAsOneAtRest) {
  StageServices services;
  services.viewCameraAngles = [](int32_t, float* pitch, float* yaw) {
    *pitch = g_cameraPitch;
    *yaw = g_cameraYaw;
    return true;
  };
  InstallStageServices(&services);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float angles[][2] = {{nan, 0.0f}, {0.0f, nan}, {inf, 0.0f}, {0.0f, -inf}};
  set_.light1.pitch = set_.light2.pitch = 10.0f;
  set_.light1.yaw = set_.light2.yaw = 20.0f;
  hxgl::S_VECTOR4 rest;
  hxgl::DirFromAnglesDeg(&rest, -160.0f, 10.0f);
  for (const auto& a : angles) {
    SCOPED_TRACE(testing::Message() << "camera " << a[0] << "/" << a[1]);
    g_cameraPitch = a[0];
    g_cameraYaw = a[1];
    ApplyLightSetToLightManager(set_, 0);
    for (uint32_t i = 1; i < 3; ++i) {
      const float* got = lights_->GetDirectionalSlot(0, i)->light.direction;
      EXPECT_NEAR(got[0], rest.x, 1e-4f) << i;
      EXPECT_NEAR(got[1], rest.y, 1e-4f) << i;
      EXPECT_NEAR(got[2], rest.z, 1e-4f) << i;
    }
  }
  g_cameraPitch = g_cameraYaw = 0.0f;
  InstallStageServices(nullptr);
}

TEST_F(StageLightHandoverTest, NothingForAThirdViewOrWithoutAManagerOrSettings) {
  ApplyLightSetToLightManager(set_, 2);
  ApplyLightSetToLightManager(set_, -1);
  EXPECT_FLOAT_EQ(lights_->GetAmbient(1)[0], 0.4f);
  ApplyViewLightSet(0);  // the fixture's root has no settings
  EXPECT_FLOAT_EQ(lights_->GetAmbient(0)[0], 0.4f);
  StageSettings settings;
  LightParamSet::Assign(&settings.views[0].baseSet, set_);
  stage_.root.sets[0].settings = &settings;
  ApplyViewLightSet(0);
  EXPECT_FLOAT_EQ(lights_->GetAmbient(0)[0], 0.1f) << "the active settings' view 0 base set";
  stage_.root.sets[0].settings = nullptr;
  DestroyLightManager();
  ApplyLightSetToLightManager(set_, 0);
  lights_ = CreateLightManager();
}

}  // namespace
