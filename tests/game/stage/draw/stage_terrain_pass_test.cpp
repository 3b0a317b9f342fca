// The terrain of a view handed to the render queue's list of the view and
// block: built for the block's camera with the terrain record's far
// value, nothing without a terrain or a list, and the draw refused
// without the render manager's scene; the patches the active layout's
// occluder of the view hides leave the list once it was built.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/scene/camera.h"
#include "engine/scene/occluder.h"
#include "engine/scene/terrain/blend_map_terrain.h"
#include "engine/scene/terrain/terrain_display_list.h"
#include "game/render/frame/render_queue.h"
#include "game/stage/draw/stage_draw_passes.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_terrain.h"
#include "platform/testkit/gfx_capture.h"
#include "platform/testkit/sandbox.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/render/frame/render_queue_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/occluder_file_writer.h"
#include "tools/data_writers/terrain_file_writer.h"

namespace {

class StageTerrainPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallStageRoot(nullptr);
    device_ = MakeRecordingTestDevice("StageTerrainPassTest", 640, 480);
    ASSERT_NE(device_, nullptr);
    queue_ = CreateRenderQueue();
    ASSERT_NE(queue_, nullptr);
    queue_->Init();
    const std::vector<uint8_t> file = datawriters::BuildTerrainFile(datawriters::QuadtreeTerrain(1, 16.0f, false));
    hxgl::CByteArrayInputStream stream;
    stream.Open(file.data(), static_cast<uint32_t>(file.size()));
    terrain_ = hxgl::CBlendMapTerrain::CreateFromStream(&stream, device_, nullptr);
    ASSERT_NE(terrain_, nullptr);
    record_.terrain = terrain_;
    record_.farValue = 1234.0f;
    hxgl::CCamera camera;
    camera.Setup({8.0f, 30.0f, -40.0f, 1.0f}, {8.0f, 0.0f, 8.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 1.0f,
                 5000.0f, 1.5f, 1.0f);
    const hxgl::CCamera* cameras[kRenderQueueViews] = {&camera, &camera};
    queue_->CaptureCameras(1, cameras);
  }
  void TearDown() override {
    record_.terrain = nullptr;
    if (terrain_ != nullptr) terrain_->Release();
    DestroyRenderQueue();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }

  pf::testkit::Sandbox sandbox_;
  render_frame_test::ProgramHeapWorld world_;
  pf::testkit::GfxCapture capture_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  RenderQueue* queue_ = nullptr;
  hxgl::CBlendMapTerrain* terrain_ = nullptr;
  StageTerrain record_;
};

TEST_F(StageTerrainPassTest, TheViewsListIsBuiltForTheBlocksCameraWithTheRecordsFarValue) {
  EXPECT_FALSE(SubmitStageTerrainForView(&record_, 0, 1));  // no lists yet
  ASSERT_TRUE(queue_->CreateTerrainLists(terrain_, 1.0f));
  ASSERT_TRUE(SubmitStageTerrainForView(&record_, 1, 1));
  const hxgl::CTerrainDisplayList* list = queue_->GetTerrainList(1, 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->camera.farPlane, 1234.0f);
  EXPECT_EQ(list->camera.eye.z, -40.0f);
  EXPECT_GT(list->count, 0u);
  EXPECT_EQ(queue_->GetTerrainList(0, 1)->count, 0u);  // another view untouched

  StageTerrain empty;
  EXPECT_FALSE(SubmitStageTerrainForView(&empty, 0, 1));
  EXPECT_FALSE(SubmitStageTerrainForView(&record_, 2, 1));
  EXPECT_FALSE(SubmitStageTerrainForView(nullptr, 0, 1));
  // No render manager and scene: nothing is drawn.
  EXPECT_FALSE(DrawStageTerrainPass(1, &record_));
  EXPECT_FALSE(DrawStageTerrainView(0));
}

TEST_F(StageTerrainPassTest, TheLayoutsOccluderOfTheViewRemovesWhatItHidesOnceBuilt) {
  ASSERT_TRUE(queue_->CreateTerrainLists(terrain_, 1.0f));
  // A wall across the whole view between the eye (z -40) and the ground,
  // in view 1's occluder only.
  TestAllocator allocator;
  StageOccluderPair pair;
  ASSERT_TRUE(CreateLayoutOccluders(&pair, &allocator));
  const std::vector<uint8_t> wall = datawriters::BuildOccluderFile(
      {{{{-1000, -1000, -30}, {1000, -1000, -30}, {1000, 1000, -30}, {-1000, 1000, -30}}}});
  hxgl::CByteArrayInputStream stream;
  stream.Open(wall.data(), static_cast<uint32_t>(wall.size()));
  ASSERT_GE(hxgl::COccluder::Load(&stream, pair.occluders[1]), 0);
  // The layout only lends the pair: it must not free it from its arena.
  struct LentLayout {
    StageLayout layout;
    ~LentLayout() {
      InstallPreviewStageLayout(nullptr);
      layout.occluders = nullptr;
    }
  } lent;
  lent.layout.occluders = &pair;
  InstallPreviewStageLayout(&lent.layout);

  // Not built for a view yet: it hides nothing.
  ASSERT_TRUE(SubmitStageTerrainForView(&record_, 1, 1));
  const uint32_t whole = queue_->GetTerrainList(1, 1)->count;
  EXPECT_GT(whole, 0u);

  hxgl::COccluder::Update(pair.occluders[1], &queue_->GetCamera(1, 1).params);
  ASSERT_TRUE(pair.occluders[1]->IsBuilt());
  ASSERT_TRUE(SubmitStageTerrainForView(&record_, 1, 1));
  EXPECT_EQ(queue_->GetTerrainList(1, 1)->count, 0u) << "every patch lies behind the wall";
  // View 0's occluder is empty: its list keeps every patch.
  hxgl::COccluder::Update(pair.occluders[0], &queue_->GetCamera(1, 0).params);
  ASSERT_TRUE(SubmitStageTerrainForView(&record_, 0, 1));
  EXPECT_EQ(queue_->GetTerrainList(0, 1)->count, whole);

  ReleaseLayoutOccluders(&pair);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

}  // namespace
