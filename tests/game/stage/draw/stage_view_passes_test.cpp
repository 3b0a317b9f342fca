// The stage's part of a view's picture on the recording device: a loaded
// synthetic stage (a blend-map terrain with its shader, the lit objects'
// pass, a sky dome) drawn through the view steps in the order the scene's
// passes call them reaches the device as terrain, then objects, then sky;
// without a loaded stage no step touches the device; the drawing thread
// reads the settings of the block it draws; the view's height fog comes
// from those settings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/light_param_set.h"
#include "game/render/frame/prim_draw_run.h"
#include "game/stage/draw/stage_draw_passes.h"
#include "game/stage/draw/stage_draw_runs.h"
#include "game/stage/draw/stage_view_passes.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_services.h"
#include "tests/game/stage/draw/stage_view_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

class StageViewPassesTest : public stage_draw_test::StageViewFixture {
 protected:
  // View 0's stage steps in the order a view's picture calls them.
  void DrawView() {
    DrawStageViewGeometry(0);
    DrawStageViewOpaque(0);
    DrawStageViewWaterAndFog(0);
    DrawStageViewObjects(0);
    DrawStageViewSky(0);
  }
};

TEST_F(StageViewPassesTest, ALoadedStageDrawsItsTerrainThenItsObjectsThenItsSky) {
  root_.sets[0].state[1] = 1;  // loaded
  InstallStageRoot(&root_);
  ASSERT_TRUE(HasStageToDraw());
  capture_.ClearCalls();
  DrawView();
  const std::vector<std::string> calls = Calls();
  const std::vector<size_t> draws = DrawPositions(calls);
  const size_t objects = Find(calls, kObjectsMarker);
  ASSERT_LT(objects, calls.size()) << "the lit objects' pass did not run";
  ASSERT_GE(draws.size(), 2u);
  // The terrain's strips first (geometry pass, then main geometry), all
  // before the objects; the sky's dome after them.
  EXPECT_LT(draws.front(), objects);
  EXPECT_GT(draws.back(), objects);
  EXPECT_EQ(calls[draws.front()].rfind("DrawIndexedPrimitive", 0), 0u);
  size_t afterObjects = 0;
  for (const size_t at : draws) afterObjects += at > objects ? 1 : 0;
  EXPECT_EQ(afterObjects, 1u);  // the dome's one strip

  // Without the sky record nothing is drawn after the objects.
  settings_.sky = nullptr;
  capture_.ClearCalls();
  DrawView();
  const std::vector<std::string> noSky = Calls();
  const size_t objectsAgain = Find(noSky, kObjectsMarker);
  ASSERT_LT(objectsAgain, noSky.size());
  for (const size_t at : DrawPositions(noSky)) EXPECT_LT(at, objectsAgain);
}

TEST_F(StageViewPassesTest, AViewWithoutALoadedStageDrawsNothing) {
  struct Case {
    const char* name;
    bool installRoot;
    uint8_t loaded;
  };
  const Case cases[] = {{"no root, no preview records", false, 0}, {"a root whose set has not loaded", true, 0}};
  for (const Case& c : cases) {
    root_.sets[0].state[1] = c.loaded;
    InstallStageRoot(c.installRoot ? &root_ : nullptr);
    EXPECT_FALSE(HasStageToDraw()) << c.name;
    capture_.ClearCalls();
    DrawView();
    EXPECT_FALSE(SetUpStageResidencePass(0)) << c.name;
    EXPECT_FALSE(SetUpStageResidencePass(1)) << c.name;
    EXPECT_TRUE(Calls().empty()) << c.name << ": " << (Calls().empty() ? "" : Calls().front());
  }
  // Out-of-range views and passes are refused even with a stage.
  root_.sets[0].state[1] = 1;
  InstallStageRoot(&root_);
  capture_.ClearCalls();
  EXPECT_FALSE(DrawStageViewGeometry(2));
  EXPECT_FALSE(DrawStageViewOpaque(-1));
  EXPECT_FALSE(DrawStageViewWaterAndFog(2));
  EXPECT_FALSE(DrawStageViewObjects(2));
  EXPECT_FALSE(DrawStageViewSky(7));
  EXPECT_FALSE(SetUpStageResidencePass(2));
  EXPECT_TRUE(Calls().empty());
}

// The stepping side has moved on to set 1 while the drawing side still
// draws a block of set 0: the sky drawn is set 0's.
TEST_F(StageViewPassesTest, TheSkyComesFromTheSettingsOfTheBlockBeingDrawn) {
  StageSettings other;
  root_.sets[1].settings = &other;
  root_.sets[0].state[1] = 1;
  root_.sets[1].state[1] = 1;
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  root_.activeSet[queue_->GetWriteIndex()] = 1;
  ASSERT_NE(queue_->GetWriteIndex(), block_);
  InstallStageRoot(&root_);
  const uint32_t phase = skyObjects_.cloudPhase;
  EXPECT_TRUE(DrawStageViewSky(0));
  EXPECT_NE(skyObjects_.cloudPhase, phase);  // view 0 flipped set 0's phase
  root_.sets[1].settings = nullptr;
}

// The fog pass of a view: a record that asks for no fog draws nothing, and
// neither does one without the stage's fog shader; a view outside 0..1 is
// refused.
TEST_F(StageViewPassesTest, AViewsFogWithoutARecordOrAFogShaderDrawsNothing) {
  root_.sets[0].state[1] = 1;
  InstallStageRoot(&root_);
  capture_.ClearCalls();
  EXPECT_FALSE(DrawStageHeightFogForView(0));  // all-zero record
  settings_.heightFog[1].colour[0] = 0.5f;
  settings_.heightFog[1].colour[3] = 1.0f;
  settings_.heightFog[1].fogEnd = 100.0f;
  EXPECT_FALSE(DrawStageHeightFogForView(1));  // no stage shader set
  EXPECT_FALSE(DrawStageHeightFogForView(2));
  EXPECT_TRUE(Calls().empty());
}

TEST(StageDrawRunsTest, TheStageContextCarriesTheStageRunsAndTheSlotTable) {
  const PrimDrawContext context = StageDrawContextFor(nullptr);
  EXPECT_EQ(context.stridedRun, &RunStagePrims);
  EXPECT_EQ(context.directRun, &RunStagePrimsDirect);
  EXPECT_NE(context.shaders, nullptr);
  // Without the table's scene a run draws nothing and does not fail.
  RunStagePrims(&context, nullptr, 0, 0);
  RunStagePrimsDirect(nullptr, nullptr, 0, 0);
}

std::vector<float>* g_sunRecords = nullptr;

// The terrain, object and grass passes run on the drawing thread: the sun
// record they hand the deferred lighting is the drawn block's, not the one
// the stepping thread is filling.
TEST_F(StageViewPassesTest, TheTerrainPassHandsOnTheDrawnBlocksSunRecord) {
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  ASSERT_EQ(queue_->GetReadIndex(), block_);
  ASSERT_NE(queue_->GetWriteIndex(), block_);
  LightParamSet& drawn = GetFrameLightBlock(block_)->lightParams[0];
  LightParamSet& filled = GetFrameLightBlock(queue_->GetWriteIndex())->lightParams[0];
  LightParamSet::Init(&drawn);
  LightParamSet::Init(&filled);
  drawn.snowCover[12] = 0.25f;
  filled.snowCover[12] = 0.75f;
  std::vector<float> wetness;
  g_sunRecords = &wetness;
  ScopedServices<&GetStageServices, &InstallStageServices> services;
  services->submitSunLight = [](const float* r) { g_sunRecords->push_back(r[kSunLightRecordFloats - 1]); };
  DrawStageTerrainPass(0, &terrainRecord_);
  g_sunRecords = nullptr;
  EXPECT_EQ(wetness, (std::vector<float>{0.25f}));
}

}  // namespace
