// The render queue's effect display lists: made per view, kind and block
// from the frame allocator, waited for by the drawing side, released with
// the work resources.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_render_context.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/render/frame/render_queue.h"
#include "pf/gfx.h"
#include "pf/wnd.h"
#include "platform/testkit/gfx_capture.h"
#include "platform/testkit/sandbox.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/render/frame/render_queue_fixture.h"

namespace render_frame_test {
namespace {

// Each test starts with a new device and an initialised queue. TearDown runs before the members
// are destroyed, so the queue and device go while sandbox_, world_ and capture_ still exist.
class RenderQueueEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = MakeRecordingTestDevice("RenderQueueEffectTest", 640, 480);
    ASSERT_NE(device_, nullptr);
    queue_ = CreateRenderQueue();
    ASSERT_NE(queue_, nullptr);
    queue_->Init();
  }
  // The queue goes first, while the device it made its lists on is still there. Release is
  // repeated until the global device pointer is null, so no leftover reference carries the device
  // into the next test.
  void TearDown() override {
    DestroyRenderQueue();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }
  // Counts the non-null slots over the full view, kind and block range, so views that were left
  // out add nothing.
  uint32_t ListCount() const {
    uint32_t n = 0;
    for (uint32_t v = 0; v < kRenderQueueViews; ++v) {
      for (uint32_t k = 0; k < kEffectBufferKinds; ++k) {
        for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) n += queue_->GetEffectBuffer(v, k, b) != nullptr ? 1 : 0;
      }
    }
    return n;
  }

  pf::testkit::Sandbox sandbox_;
  ProgramHeapWorld world_;
  pf::testkit::GfxCapture capture_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  RenderQueue* queue_ = nullptr;
};

TEST_F(RenderQueueEffectTest, ListsPerViewKindAndBlockFromTheFrameAllocator) {
  const uint32_t counts[kEffectBufferKinds] = {40, 10, 20};
  // Baseline for the check after the release, which must bring the allocator back to exactly this
  // size.
  const uint32_t frameUsed = queue_->GetFrameAllocator()->GetUsedSize();
  ASSERT_TRUE(queue_->CreateEffectBuffers(device_, counts, kModeFlagSingleView));
  // One view times 3 kinds times 3 blocks gives 9; without the single-view flag, the second view
  // doubles it to 18.
  EXPECT_EQ(ListCount(), 9u);
  EXPECT_EQ(queue_->GetEffectBuffer(1, 0, 0), nullptr);
  EXPECT_GT(queue_->GetFrameAllocator()->GetUsedSize(), frameUsed);
  hxgl::CDX9EffectDisplayList* list = queue_->GetEffectBuffer(0, 2, 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->itemCapacity, 20u);
  // Kind 2 has a capacity of 20, and the buffer holds four times that, 80 entries of 32 bytes, or
  // 2560 bytes.
  EXPECT_EQ(list->GetFrame(0)->vertexBufferBytes, 80u * 32);
  EXPECT_EQ(list->stencilOption, 0u);
  queue_->ReleaseEffectBuffers();
  EXPECT_EQ(ListCount(), 0u);
  EXPECT_EQ(queue_->GetFrameAllocator()->GetUsedSize(), frameUsed);
  ASSERT_TRUE(queue_->CreateEffectBuffers(device_, counts, 0));
  EXPECT_EQ(ListCount(), 18u);
  // The work resources' release takes the lists with it.
  queue_->ReleaseAll();
  EXPECT_EQ(ListCount(), 0u);
}

TEST_F(RenderQueueEffectTest, TheDrawingSideWaitsOnlyForWrittenLists) {
  const uint32_t counts[kEffectBufferKinds] = {8, 8, 8};
  ASSERT_TRUE(queue_->CreateEffectBuffers(device_, counts, 0));
  // Lists that were never written already count as synced, so the drawing side has nothing to wait
  // for.
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) EXPECT_TRUE(queue_->IsEffectBufferSynced(0, 0, b));
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  const uint32_t w = queue_->GetWriteIndex();
  hxgl::CDX9EffectDisplayList* list = queue_->GetWriteEffectBuffer(1, 2);
  ASSERT_NE(list, nullptr);
  hxgl::CCamera camera;
  camera.Setup({0, 0, 0, 1}, {0, 0, -1, 1}, {0, 1, 0, 0}, 0, 1.0f, 1.0f, 100.0f, 1.0f, 0);
  ASSERT_TRUE(list->BeginFrame(1, &camera.params));
  // From here until EndFrame the list at write index w counts as unsynced.
  queue_->MarkEffectBufferWritten(1, 2);
  EXPECT_FALSE(queue_->IsEffectBufferSynced(1, 2, w));
  // A list being filled is waited for, on the drawing thread, until its
  // collector ends the frame.
  std::atomic<bool> idle{false};
  // The thread captures locals by reference and must be joined before the test returns. A fatal
  // ASSERT before the join would destroy a joinable std::thread and terminate the program, hence
  // EXPECT below.
  std::thread drawer([&] {
    queue_->WaitBuffersIdle();
    idle.store(true);
  });
  // The yields give the drawer time to run, so a wait that returns too early can show up in idle.
  for (int32_t k = 0; k < 1000; ++k) std::this_thread::yield();
  EXPECT_FALSE(idle.load());
  hxgl::EffectRenderContext context;
  hxgl::EffectRenderContext::Init(&context, nullptr);
  list->EndFrame(&context);
  drawer.join();
  EXPECT_TRUE(idle.load());
  EXPECT_TRUE(queue_->IsEffectBufferSynced(1, 2, w));
  queue_->EndFrameBuffer();
}

}  // namespace
}  // namespace render_frame_test
