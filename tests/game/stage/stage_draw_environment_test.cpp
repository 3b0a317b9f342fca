// The drawing side's hand-over of the stage environment: the read block's
// light set of the drawn view into the colours, the sky record, the water
// record, the deferred sun light and the post effects, with their clamps.

#include "game/stage/stage_draw_environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/render/accessory/lighting_accessories.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/light_param_set.h"
#include "game/render/frame/render_queue.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "game/stage/stage_env_ctrl.h"
#include "game/stage/stage_env_requests.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_settings.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stage_layout_fixture.h"

namespace {

using ScopedStageServices = ScopedServices<&GetStageServices, &InstallStageServices>;

// The hook installed in SetUp captures nothing, so it reaches the running test's vector through
// this pointer. It is valid only between SetUp and TearDown.
std::vector<float>* g_sun = nullptr;

// Builds a one-set stage whose settings point at the fixture's own sky and water records, plus a
// render queue whose read block the tests fill by hand. Each test writes a light set through
// ReadSet, applies it, then reads the results from those records, the colour getters, the captured
// sun record or the post effect manager.
class StageDrawEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stage_.Make(1, 1, 5));
    ASSERT_NE(CreateRenderQueue(), nullptr);
    stage_.root.sets[0].settings = &settings_;
    settings_.sky = &sky_;
    settings_.envResources = &water_;
    g_sun = &sun_;
    // Copies the floats during the call, so the record can be checked later without relying on the
    // caller's buffer. Each submission replaces the last, and an empty vector means none arrived
    // since it was cleared.
    services_->submitSunLight = [](const float* r) { g_sun->assign(r, r + kSunLightRecordFloats); };
    // Both views start from initialised sets, so a test only has to write the values it checks.
    for (uint32_t v = 0; v < 2; ++v) LightParamSet::Init(&ReadSet(v));
  }
  void TearDown() override {
    DestroyPostEffectManager();
    DestroyRenderQueue();
    g_sun = nullptr;
    // The stage and light map colours live outside the fixture, so they are put back to white
    // here; otherwise one test's colours would carry over into the next.
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    SetStageColourA(white);
    SetStageColourB(white);
    std::memcpy(GetLightMapColourA(), white, sizeof(white));
    std::memcpy(GetLightMapColourB(), white, sizeof(white));
  }

  // Looks the read index up on each call, so the render queue must already exist. The reference
  // points into that block's own storage, and writes through it are what the hand-over reads.
  static LightParamSet& ReadSet(uint32_t view) {
    return GetFrameLightBlock(GetRenderQueue()->GetReadIndex())->lightParams[view];
  }
  void SetWater(uint16_t on) { std::memcpy(stage_.layout.header + kLayoutWaterWord, &on, 2); }
  // A manager whose path is on, without techniques: the setters keep their
  // values in the per-view blocks.
  static CHXGLPfxManager* EnabledPostEffects() {
    CPostEffectManager* manager = CreatePostEffectManager();
    if (manager == nullptr) return nullptr;
    manager->pfx.enabled = 1;
    return &manager->pfx;
  }

  StageLayoutFixture stage_;
  StageSettings settings_;
  StageSky sky_;
  StageEnvResources water_;
  std::vector<float> sun_;
  ScopedStageServices services_;
};

TEST_F(StageDrawEnvironmentTest, TheDrawnViewsSetReachesColoursSkyWaterSunAndPostEffects) {
  CHXGLPfxManager* pfx = EnabledPostEffects();
  ASSERT_NE(pfx, nullptr);
  SetWater(1);
  LightParamSet& set = ReadSet(1);
  // Gives 0.1 to 0.8: the first four are expected in the B colours and the last four in the A
  // colours.
  for (int32_t i = 0; i < 8; ++i) set.lightMapColours[i] = 0.1f * static_cast<float>(i + 1);
  // Each entry holds its own index, so an expected value such as 17 names the sky entry it came
  // from.
  for (int32_t i = 0; i < 24; ++i) set.sky[i] = static_cast<float>(i);
  set.sky[12] = 3.0f;  // the cover keeps within 0..1
  for (int32_t i = 0; i < 8; ++i) set.planeValues[i] = 40.0f + static_cast<float>(i);
  for (int32_t i = 0; i < 16; ++i) set.water.colours[i] = 0.5f + static_cast<float>(i);
  set.water.values[0] = 0.05f;  // the second height: at least 0.1
  set.water.values[1] = 250.0f;
  set.water.values[2] = -1.0f;  // the scroll stays above 0
  // Entry 8 becomes the middle grey (0.3), entry 12 the threshold (0.75), and the negative entry
  // 13 tests the bloom weight's lower bound.
  const float hdr[14] = {0.9f, 0.8f, 0.7f, 0, 0.6f, 0.5f, 0.4f, 0, 0.3f, 2.0f, 0.5f, 0.0f, 0.75f, -2.0f};
  std::memcpy(set.hdr, hdr, sizeof(hdr));
  set.snowCover[12] = 0.25f;

  ApplyStageEnvironmentToView(1, &settings_);

  float colour[4];
  GetStageColourB(colour);
  EXPECT_EQ(std::vector<float>(colour, colour + 4), std::vector<float>(set.lightMapColours, set.lightMapColours + 4));
  GetStageColourA(colour);
  EXPECT_EQ(std::vector<float>(colour, colour + 4), std::vector<float>(set.lightMapColours + 4, set.lightMapColours + 8));
  EXPECT_FLOAT_EQ(GetLightMapColourB()[0], 0.1f);
  EXPECT_FLOAT_EQ(GetLightMapColourA()[3], 0.8f);

  // Each view owns two neighbouring vectors, starting at twice its index: view 1 fills 2 and 3,
  // view 0 would fill 0 and 1.
  EXPECT_EQ(std::vector<float>(sky_.vectors[2], sky_.vectors[2] + 4), (std::vector<float>{0, 1, 2, 3}));
  EXPECT_EQ(std::vector<float>(sky_.vectors[3], sky_.vectors[3] + 4), (std::vector<float>{17, 18, 0, 0}));
  // Element 1 is compared because sky entry 0 is itself 0; a stray write to view 0 would show here
  // as 1.
  EXPECT_EQ(sky_.vectors[0][1], 0.0f) << "view 0's entries are not this view's";
  EXPECT_EQ(sky_.cover[1], 1.0f);
  EXPECT_EQ(sky_.further[1][0], 15.0f);
  EXPECT_EQ(sky_.further[1][1], 16.0f);
  EXPECT_EQ(std::vector<float>(settings_.viewRecords[1], settings_.viewRecords[1] + 8),
            std::vector<float>(set.planeValues, set.planeValues + 8));
  EXPECT_EQ(settings_.viewRecords[0][0], 0.0f) << "view 0's record is not this view's";
  // Filled with -1 so that a call which wrote nothing could not pass. The record read back equals
  // the view's first sky vector.
  float sun[4] = {-1, -1, -1, -1};
  ASSERT_TRUE(GetStageSunRecord(1, sun));
  EXPECT_EQ(std::vector<float>(sun, sun + 4), (std::vector<float>{0, 1, 2, 3}));

  EXPECT_FLOAT_EQ(water_.colour[0], 0.5f);
  EXPECT_FLOAT_EQ(water_.colour[3], 3.5f);
  // The heights arrive in swapped order: value 1 (250) is height A, and value 0 (0.05, raised to
  // 0.1) is height B.
  EXPECT_FLOAT_EQ(water_.heightA, 250.0f);
  EXPECT_FLOAT_EQ(water_.heightB, 0.1f);
  EXPECT_FLOAT_EQ(water_.scroll, 0.00001f);

  ASSERT_EQ(sun_.size(), static_cast<size_t>(kSunLightRecordFloats));
  EXPECT_FLOAT_EQ(sun_.back(), 0.25f) << "the drawn view's own wetness";

  const PfxViewParams& p = pfx->viewParams[1];
  EXPECT_FLOAT_EQ(p.gamma, 1.0f) << "a gamma of 0 is taken as 2.2";
  EXPECT_FLOAT_EQ(p.bloomWeight, 0.0f) << "a negative bloom weight is 0";
  EXPECT_FLOAT_EQ(p.threshold, 0.75f);
  EXPECT_FLOAT_EQ(p.middleGrey, 0.3f);
  EXPECT_FLOAT_EQ(p.exposureMin, 0.1f);
  EXPECT_FLOAT_EQ(p.exposureMax, 4.0f);
  // View 0 keeps its starting 0.18 while view 1 took 0.3, so the setters wrote to the drawn view
  // only.
  EXPECT_FLOAT_EQ(pfx->viewParams[0].middleGrey, 0.18f);
}

// SetWater is not called here, so the 250 placed in the set must not replace the default height,
// and the 0.5 must not reach the middle grey.
TEST_F(StageDrawEnvironmentTest, WithoutWaterOrPostEffectsThoseRecordsStayAsTheyWere) {
  LightParamSet& set = ReadSet(0);
  set.water.values[1] = 250.0f;
  set.hdr[8] = 0.5f;
  // No manager, then a manager whose path is off.
  ApplyStageEnvironmentToView(0, &settings_);
  CHXGLPfxManager* pfx = EnabledPostEffects();
  ASSERT_NE(pfx, nullptr);
  pfx->enabled = 0;
  ApplyStageEnvironmentToView(0, &settings_);
  EXPECT_FLOAT_EQ(pfx->viewParams[0].middleGrey, 0.18f);
  EXPECT_FLOAT_EQ(water_.heightA, kStageEnvWaterHeight);
  // Another view, or no settings: nothing at all.
  sun_.clear();
  // The sun vector was emptied just before, so any submission from these two refused calls would
  // leave it non-empty.
  ApplyStageEnvironmentToView(2, &settings_);
  ApplyStageEnvironmentToView(0, nullptr);
  EXPECT_TRUE(sun_.empty());
}

TEST_F(StageDrawEnvironmentTest, TheDrawnFramesSettingsArePickedByTheReadBlock) {
  StageSettings other;
  StageSky otherSky;
  other.sky = &otherSky;
  stage_.root.sets[1].settings = &other;
  stage_.root.setCount = 2;
  const uint32_t read = GetRenderQueue()->GetReadIndex();
  // Only the read block's entry selects set 1 and the others select set 0, so picking by any other
  // block would return the fixture's settings.
  for (uint32_t b = 0; b < kStageFrameBuffers; ++b) stage_.root.activeSet[b] = b == read ? 1 : 0;
  EXPECT_EQ(GetDrawStageSetSlot4(), &other);
  ReadSet(0).sky[1] = 7.0f;
  ApplyDrawStageEnvironment(0);
  EXPECT_EQ(otherSky.vectors[0][1], 0.0f) << "set 1 is still loading";
  // This entry is all that changes between the two calls: the same 7 is held back before it and
  // reaches the sky after it.
  stage_.root.sets[1].state[1] = 1;
  ApplyDrawStageEnvironment(0);
  EXPECT_EQ(otherSky.vectors[0][1], 7.0f);
  // Index 9 lies beyond the two sets, so the lookup falls back to set 0's settings.
  stage_.root.activeSet[read] = 9;  // no set: the default one
  EXPECT_EQ(GetDrawStageSetSlot4(), &settings_);
}

TEST_F(StageDrawEnvironmentTest, SkyVectorsAndSunRecordsRefuseWhatIsOutOfRange) {
  const float v[4] = {1, 2, 3, 4};
  // One past the last index, then a negative index, then a null record. The loop below finds every
  // vector's first element still 0, where a write would have left 1.
  SetEnvRecordVector(kStageSkyVectors, v, &sky_);
  SetEnvRecordVector(-1, v, &sky_);
  SetEnvRecordVector(0, v, nullptr);
  for (const auto& entry : sky_.vectors) EXPECT_EQ(entry[0], 0.0f);
  // The highest valid index is accepted, which pins the upper bound exactly.
  SetEnvRecordVector(kStageSkyVectors - 1, v, &sky_);
  EXPECT_EQ(sky_.vectors[kStageSkyVectors - 1][3], 4.0f);
  // The 9s show that a refused read leaves the caller's buffer as it was, both for view 2 and for
  // settings without a sky.
  float out[4] = {9, 9, 9, 9};
  EXPECT_FALSE(GetStageSunRecord(2, out));
  settings_.sky = nullptr;
  EXPECT_FALSE(GetStageSunRecord(0, out));
  EXPECT_EQ(out[0], 9.0f);
}

}  // namespace
