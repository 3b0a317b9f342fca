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

#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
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

// The terrain's depth into a target of its own: with a depth texture the
// colour and the depth are cleared (depth 1), without one the colour
// alone; the terrain is drawn after the clear with less-or-equal depth
// testing, and the frame's states and target come back afterwards.
TEST_F(StageViewPassesTest, TheDepthPassClearsItsTargetAsTheDepthTextureAllowsAndDrawsTheTerrain) {
  hxgl::CDX9Texture* colour = device_->CreateSurfaceTexture(64, 64, 1, hxgl::kTexFormatA8R8G8B8, 0, 0);
  hxgl::CDX9Texture* depth = device_->CreateSurfaceTexture(64, 64, 1, hxgl::kTexFormatD24S8, 0, 0);
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(depth, nullptr);
  struct Case {
    const char* name;
    bool withDepth;
    const char* clear;  // no rectangles; D3D flags, colour, depth, stencil
  };
  const Case cases[] = {{"a depth texture", true, "Clear 0 - 3 0 1 0"},
                        {"no depth texture", false, "Clear 0 - 1 0 0 0"}};
  for (const Case& c : cases) {
    const StageDepthTarget target{colour->LevelSurface(0), c.withDepth ? depth->LevelSurface(0) : nullptr};
    device_->SetCullMode(1);
    device_->SetDepthFunc(hxgl::COMPARE_ALWAYS);
    capture_.ClearCalls();
    ASSERT_TRUE(DrawStageDepthPass(0, &terrainRecord_, target)) << c.name;
    const std::vector<std::string> calls = Calls();
    size_t clear = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].rfind("Clear", 0) == 0) {
        clear = i;
        break;
      }
    }
    ASSERT_LT(clear, calls.size()) << c.name;
    EXPECT_EQ(calls[clear], c.clear) << c.name;
    const std::vector<size_t> draws = DrawPositions(calls);
    ASSERT_FALSE(draws.empty()) << c.name;
    EXPECT_GT(draws.front(), clear) << c.name;
    EXPECT_LT(Find(calls, "SetRenderState 23 4"), draws.front()) << c.name << ": less-or-equal before the draw";
    EXPECT_EQ(device_->GetCachedCullMode(), 1u) << c.name << ": the states come back";
  }
  // Nothing to draw into, no terrain, or a view outside 0..1: nothing
  // reaches the device.
  capture_.ClearCalls();
  EXPECT_FALSE(DrawStageDepthPass(0, &terrainRecord_, StageDepthTarget{}));
  EXPECT_FALSE(DrawStageDepthPass(0, nullptr, StageDepthTarget{colour->LevelSurface(0), nullptr}));
  EXPECT_FALSE(DrawStageDepthPass(2, &terrainRecord_, StageDepthTarget{colour->LevelSurface(0), nullptr}));
  EXPECT_TRUE(Calls().empty());
  device_->ReleaseBoundObjects();
  colour->Release();
  depth->Release();
}

TEST(StageHeightSourceTest, TheSourcesOperationAnswersAndNoneGivesZero) {
  float seen[2] = {};
  const StageHeightSource source{[](float x, float z, void* user) {
                                   auto* out = static_cast<float*>(user);
                                   out[0] = x;
                                   out[1] = z;
                                   return x + 2.0f * z;
                                 },
                                 seen};
  EXPECT_EQ(SampleStageHeight(&source, 3.0f, 5.0f), 13.0f);
  EXPECT_EQ(seen[0], 3.0f);
  EXPECT_EQ(seen[1], 5.0f);
  const StageHeightSource none{};
  EXPECT_EQ(SampleStageHeight(&none, 3.0f, 5.0f), 0.0f);
  EXPECT_EQ(SampleStageHeight(nullptr, 3.0f, 5.0f), 0.0f);
}

}  // namespace
