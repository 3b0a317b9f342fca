// The render queue's terrain display lists: one per view and block from
// the frame allocator, sized for the terrain's leaf nodes with the morph
// start clamped, dropped on their own and with the work resources.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/scene/terrain/blend_map_terrain.h"
#include "engine/scene/terrain/terrain_display_list.h"
#include "game/render/frame/render_queue.h"
#include "platform/testkit/gfx_capture.h"
#include "platform/testkit/sandbox.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/render/frame/render_queue_fixture.h"
#include "tools/data_writers/terrain_file_writer.h"

namespace render_frame_test {
namespace {

// Builds six display lists for a small generated terrain on a recording device and checks their
// count, contents and memory, then that they go away. SetUp makes the device, then the queue, then
// the terrain, which is read from bytes in memory and needs the device. The test compares the
// frame allocator's used size before and after, so a list that is not given back shows up as a
// difference.
class RenderQueueTerrainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = MakeRecordingTestDevice("RenderQueueTerrainTest", 640, 480);
    ASSERT_NE(device_, nullptr);
    queue_ = CreateRenderQueue();
    ASSERT_NE(queue_, nullptr);
    queue_->Init();
    const std::vector<uint8_t> file = datawriters::BuildTerrainFile(datawriters::QuadtreeTerrain(1, 16.0f, false));
    hxgl::CByteArrayInputStream stream;
    stream.Open(file.data(), static_cast<uint32_t>(file.size()));
    terrain_ = hxgl::CBlendMapTerrain::CreateFromStream(&stream, device_, nullptr);
    ASSERT_NE(terrain_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs when an assertion stops SetUp early, so the terrain may still be null
    // here.
    if (terrain_ != nullptr) terrain_->Release();
    // Done here because the destructor of world_ would destroy the queue only after the device is
    // gone.
    DestroyRenderQueue();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }
  uint32_t ListCount() const {
    uint32_t n = 0;
    for (uint32_t v = 0; v < kRenderQueueViews; ++v) {
      for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) n += queue_->GetTerrainList(v, b) != nullptr ? 1 : 0;
    }
    return n;
  }

  pf::testkit::Sandbox sandbox_;
  ProgramHeapWorld world_;
  pf::testkit::GfxCapture capture_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  RenderQueue* queue_ = nullptr;
  hxgl::CBlendMapTerrain* terrain_ = nullptr;
};

TEST_F(RenderQueueTerrainTest, SixListsFromTheFrameAllocatorWithTheMorphStartClamped) {
  // Taken after Init, so it covers whatever the queue already holds there.
  const uint32_t frameUsed = queue_->GetFrameAllocator()->GetUsedSize();
  ASSERT_TRUE(queue_->CreateTerrainLists(terrain_, 10.0f));
  // Two views times three blocks; view 2 has no list, as checked below.
  EXPECT_EQ(ListCount(), 6u);
  const hxgl::CTerrainDisplayList* list = queue_->GetTerrainList(1, 2);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->capacity, terrain_->counts.leafNodes);
  // 10.0 is clamped to 1.0, and further down -1.0 to 0.0.
  EXPECT_EQ(list->morphStart, 1.0f);
  EXPECT_EQ(queue_->GetTerrainList(2, 0), nullptr);
  EXPECT_GT(queue_->GetFrameAllocator()->GetUsedSize(), frameUsed);

  // Made again for another terrain: the old ones are dropped first.
  ASSERT_TRUE(queue_->CreateTerrainLists(terrain_, -1.0f));
  EXPECT_EQ(queue_->GetTerrainList(0, 0)->morphStart, 0.0f);
  queue_->ReleaseTerrainLists();
  EXPECT_EQ(ListCount(), 0u);
  EXPECT_EQ(queue_->GetFrameAllocator()->GetUsedSize(), frameUsed);

  EXPECT_FALSE(queue_->CreateTerrainLists(nullptr, 0.5f));
  // Lists must exist again here, or the count of zero after ReleaseAll would prove nothing.
  ASSERT_TRUE(queue_->CreateTerrainLists(terrain_, 0.5f));
  queue_->ReleaseAll();  // the work resources' release takes them with it
  EXPECT_EQ(ListCount(), 0u);
}

}  // namespace
}  // namespace render_frame_test
