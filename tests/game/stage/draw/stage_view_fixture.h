#pragma once
// A loaded synthetic stage for the stage's view draws, over the recording
// device: a blend-map terrain with its shader and block R's terrain list
// of view 0, a sky dome in the settings' sky record, the render queue with
// block R's cameras, the render manager's scene and context, and a stage
// root whose set 0 is the set of block R (its loaded flag left to the
// test; the root is installed by the test). Helpers read the device trace:
// the draw calls' positions and the lit objects' pass (its alpha
// reference 100 is the only one a stage pass sets).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/camera.h"
#include "engine/scene/nature/sky_plane.h"
#include "engine/scene/terrain/terrain_display_list.h"
#include "game/render/frame/render_queue.h"
#include "game/render/manager/render_mgr.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_settings.h"
#include "game/stage/stage_sky_objects.h"
#include "game/stage/stage_terrain.h"
#include "tests/engine/core/memory/program_heap_fixture.h"
#include "tests/engine/scene/nature/nature_shader_test_support.h"
#include "tests/engine/scene/terrain/terrain_test_support.h"

namespace stage_draw_test {

class StageViewFixture : public hxgl::test::TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    ASSERT_NE(device_, nullptr);
    InstallStageRoot(nullptr);
    queue_ = CreateRenderQueue();
    ASSERT_NE(queue_, nullptr);
    queue_->Init();
    manager_ = CreateRenderMgr();
    ASSERT_NE(manager_, nullptr);
    CreatePassResources(manager_, 0);
    ASSERT_NE(manager_->scene, nullptr);
    ASSERT_NE(manager_->sceneContext, nullptr);

    // One patch of six strips whose base pass draws strips 1..3.
    datawriters::TerrainFile file = datawriters::QuadtreeTerrain(0, 8.0f, true);
    file.strips.assign(6, datawriters::TerrainStrip{});
    for (uint32_t s = 0; s < 6; ++s) file.strips[s].startIndex = 2 * s;
    file.patches[0].stripCount = 6;
    file.patches[0].markA = 1;
    file.patches[0].markB = 3;
    file.patches[0].markC = 4;
    file.patches[0].flags = 2;
    file.indexData.assign(48, 0);
    terrain_ = Load(file);
    ASSERT_NE(terrain_, nullptr);
    hxgl::CBlendMapTerrainShader* shader = MakeTerrainShader({0x10000000, 0x3000});
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(terrain_->SetShader(shader));
    terrainRecord_.terrain = terrain_;

    const std::vector<uint8_t> image = hxgl::test::NatureShaderLibrary({{0, 0}}, 8);
    skyDome_ = static_cast<hxgl::CSkyPlane*>(
        hxgl::CreateSkyPlane(image.data(), static_cast<uint32_t>(image.size()), device_, false));
    ASSERT_NE(skyDome_, nullptr);
    skyObjects_.skyShader = skyDome_;
    sky_.objects = &skyObjects_;
    settings_.sky = &sky_;

    // Block R carries the view's camera and the terrain's list of view 0.
    block_ = queue_->GetReadIndex();
    hxgl::CCamera camera;
    camera.Setup({4.0f, 30.0f, -40.0f, 1.0f}, {4.0f, 0.0f, 4.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 1.0f,
                 5000.0f, 1.5f, 1.0f);
    const hxgl::CCamera* cameras[kRenderQueueViews] = {&camera, &camera};
    queue_->CaptureCameras(block_, cameras);
    ASSERT_TRUE(queue_->CreateTerrainLists(terrain_, 1.0f));
    hxgl::CTerrainDisplayList* list = queue_->GetTerrainList(0, block_);
    ASSERT_NE(list, nullptr);
    list->count = 1;
    list->rootRange = 8.0f;
    list->morphStart = 0.5f;
    list->world = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    list->entries[0] = {terrain_->Root(), terrain_->patches, 0.0f, 30.0f};

    root_.sets[0].terrain = &terrainRecord_;
    root_.sets[0].settings = &settings_;
    root_.stageNumber[0] = 40;
    root_.activeSet[block_] = 0;
    ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  }
  void TearDown() override {
    device_->EndScene();
    InstallStageRoot(nullptr);
    settings_.sky = nullptr;
    terrainRecord_.terrain = nullptr;
    if (skyDome_ != nullptr) skyDome_->Release();
    ReleasePassResources(manager_);
    DestroyRenderMgr();
    DestroyRenderQueue();
    device_->ReleaseBoundObjects();
    if (terrain_ != nullptr) terrain_->Release();
    TerrainTest::TearDown();
  }

  // Trace positions of the draw calls.
  static std::vector<size_t> DrawPositions(const std::vector<std::string>& calls) {
    std::vector<size_t> at;
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].rfind("DrawPrimitive", 0) == 0 || calls[i].rfind("DrawIndexedPrimitive", 0) == 0) at.push_back(i);
    }
    return at;
  }
  // The lit objects' second pass: its alpha reference 100.
  static constexpr const char* kObjectsMarker = "SetRenderState 24 100";
  // Position of the first line equal to `line`; calls.size() when none.
  static size_t Find(const std::vector<std::string>& calls, const std::string& line) {
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i] == line) return i;
    }
    return calls.size();
  }

  // The device fixture already holds the system object.
  ProgramHeapArenas heap_;
  RenderQueue* queue_ = nullptr;
  RenderMgr* manager_ = nullptr;
  hxgl::CBlendMapTerrain* terrain_ = nullptr;
  hxgl::CSkyPlane* skyDome_ = nullptr;
  StageTerrain terrainRecord_;
  StageSkyObjects skyObjects_;
  StageSky sky_;
  StageSettings settings_;
  StageRoot root_;
  uint32_t block_ = 0;
};

}  // namespace stage_draw_test
