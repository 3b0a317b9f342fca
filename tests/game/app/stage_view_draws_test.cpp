// The product's stage view draws under the scene's picture passes: a view
// of a loaded synthetic stage reaches the recording device with the
// terrain, then the objects, then the sky; a view without a loaded stage
// draws nothing.

#include "game/app/stage_view_draws.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/app/scene_render_passes.h"
#include "game/app/scene_render_systems.h"
#include "game/render/accessory/lighting_accessories.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/light_param_set.h"
#include "game/stage/stage_env_requests.h"
#include "tests/game/stage/draw/stage_view_fixture.h"

namespace {

class StageViewDrawsTest : public stage_draw_test::StageViewFixture {
 protected:
  // The scene's passes of view 0 with only the stage's draws installed
  // (no actors, effects, draw manager or post effects).
  std::vector<std::string> DrawSceneView() {
    SceneRenderSystems systems;
    systems.stage = GetStageViewDraws();
    systems.actors = nullptr;
    capture_.ClearCalls();
    RenderView(0, block_, device_, &systems);
    return Calls();
  }
};

TEST_F(StageViewDrawsTest, ASceneViewDrawsTheStagesTerrainThenObjectsThenSky) {
  root_.sets[0].state[1] = 1;
  InstallStageRoot(&root_);
  const std::vector<std::string> calls = DrawSceneView();
  const std::vector<size_t> draws = DrawPositions(calls);
  const size_t objects = Find(calls, kObjectsMarker);
  ASSERT_LT(objects, calls.size()) << "the stage's objects were not drawn";
  ASSERT_GE(draws.size(), 2u);
  EXPECT_EQ(calls[draws.front()].rfind("DrawIndexedPrimitive", 0), 0u);  // the terrain's strips
  EXPECT_LT(draws.front(), objects);
  size_t afterObjects = 0;
  for (const size_t at : draws) afterObjects += at > objects ? 1 : 0;
  EXPECT_EQ(afterObjects, 1u);  // the sky dome's one strip
}

TEST_F(StageViewDrawsTest, ASceneViewWithoutALoadedStageDrawsNothing) {
  struct Case {
    const char* name;
    bool installRoot;
  };
  const Case cases[] = {{"no stage root", false}, {"a set that has not loaded", true}};
  for (const Case& c : cases) {
    root_.sets[0].state[1] = 0;
    InstallStageRoot(c.installRoot ? &root_ : nullptr);
    const std::vector<std::string> calls = DrawSceneView();
    EXPECT_TRUE(DrawPositions(calls).empty()) << c.name;
    EXPECT_EQ(Find(calls, kObjectsMarker), calls.size()) << c.name;
    // The residence's single view asks the stage's two pass set-ups.
    IStageViewDraws* stage = GetStageViewDraws();
    capture_.ClearCalls();
    stage->SetUpPass(0);
    stage->SetUpPass(1);
    stage->DrawSkyObjects(1);
    EXPECT_TRUE(Calls().empty()) << c.name;
  }
}

// The view's preparation, the first stage step of a picture, hands the
// drawn block's light set on: here its stage colours and the sky's sun
// entry; a set still loading is left to the loader.
TEST_F(StageViewDrawsTest, PreparingAViewAppliesTheDrawnBlocksEnvironmentOnceTheSetHasLoaded) {
  LightParamSet& set = GetFrameLightBlock(block_)->lightParams[0];
  LightParamSet::Init(&set);
  for (int32_t i = 0; i < 8; ++i) set.lightMapColours[i] = 0.1f * static_cast<float>(i + 1);
  for (int32_t i = 0; i < 4; ++i) set.sky[i] = static_cast<float>(i + 5);
  InstallStageRoot(&root_);
  root_.sets[0].state[1] = 0;
  DrawSceneView();
  EXPECT_EQ(sky_.vectors[0][0], 0.0f) << "a set that has not loaded";
  root_.sets[0].state[1] = 1;
  DrawSceneView();
  EXPECT_EQ(std::vector<float>(sky_.vectors[0], sky_.vectors[0] + 4), (std::vector<float>{5, 6, 7, 8}));
  float colour[4];
  GetStageColourA(colour);
  EXPECT_FLOAT_EQ(colour[0], 0.5f);
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  SetStageColourA(white);
  SetStageColourB(white);
  std::memcpy(GetLightMapColourA(), white, sizeof(white));
  std::memcpy(GetLightMapColourB(), white, sizeof(white));
}

}  // namespace
