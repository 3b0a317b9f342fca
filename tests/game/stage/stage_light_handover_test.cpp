// The hand-over of a view's light set to the light manager: ambient, the
// three registered directional slots with their intensities, and the two
// view light records; nothing without a manager or for a third view.

#include "game/stage/stage_light_handover.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/light_param_set.h"
#include "game/render/light/light_manager.h"
#include "game/stage/stage_settings.h"
#include "tests/support/stage_layout_fixture.h"

namespace {

class StageLightHandoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stage_.Make(2, 2, 5));
    lights_ = CreateLightManager();
    ASSERT_NE(lights_, nullptr);
    lights_->InitDefaults();
    InitLightParamSet(&set_);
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
  for (uint32_t i = 0; i < 3; ++i) {
    const DirectionalSlot* slot = lights_->GetDirectionalSlot(1, i);
    ASSERT_NE(slot, nullptr);
    hxgl::S_VECTOR4 expected;
    hxgl::DirFromAnglesDeg(&expected, sources[i]->yaw, sources[i]->pitch);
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

TEST_F(StageLightHandoverTest, NothingForAThirdViewOrWithoutAManagerOrSettings) {
  ApplyLightSetToLightManager(set_, 2);
  ApplyLightSetToLightManager(set_, -1);
  EXPECT_FLOAT_EQ(lights_->GetAmbient(1)[0], 0.4f);
  ApplyViewLightSet(0);  // the fixture's root has no settings
  EXPECT_FLOAT_EQ(lights_->GetAmbient(0)[0], 0.4f);
  StageSettings settings;
  AssignLightParamSet(&settings.views[0].baseSet, set_);
  stage_.root.sets[0].settings = &settings;
  ApplyViewLightSet(0);
  EXPECT_FLOAT_EQ(lights_->GetAmbient(0)[0], 0.1f) << "the active settings' view 0 base set";
  stage_.root.sets[0].settings = nullptr;
  DestroyLightManager();
  ApplyLightSetToLightManager(set_, 0);
  lights_ = CreateLightManager();
}

}  // namespace
