// The utility's draw record torn down by the system's release pass and by
// the drawing thread at once.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/figure.h"
#include "engine/gfx/hxgl_ut_draw_records.h"
#include "engine/gfx/hxgl_ut_draw_utility.h"
#include "tests/engine/gfx/figure_fixture.h"

namespace hxgl::test {
namespace {

// The system's release pass on one thread and the drawing thread's own
// tear-down (after adding to the pool) on another: the record goes once,
// every reference the pool took is dropped and no block is left.
class DrawRecordThreadTest : public FigureTest {};

TEST_F(DrawRecordThreadTest, ReleasePassAndDrawingThreadTearDownOnce) {
  IMemoryAllocator* a = device_->GetAllocator();
  const uint32_t callbacksBefore = system_.system()->GetCallBackCount();
  CFigurePlane* plane = CFigurePlane::Create(a, device_, 0xFF000000u, 1.0f, 1.0f);
  ASSERT_NE(plane, nullptr);
  const int32_t withPlane = a->GetUsedBlockCount();
  CDX9System* system = system_.system();
  for (int round = 0; round < 200; ++round) {
    ASSERT_NE(HxglUT::CreateDrawRecord(a), nullptr) << round;
    std::atomic<int> ready{0};
    std::thread release([&] {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      system->RunReleaseCallBacks();
    });
    ready.fetch_add(1);
    while (ready.load() < 2) {
    }
    for (uint32_t i = 0; i < 10; ++i) HxglUT::AddDrawPoolEntry(plane, i);
    HxglUT::DestroyDrawUtility();
    release.join();
    ASSERT_EQ(HxglUT::GetDrawRecord(), nullptr) << round;
    ASSERT_EQ(plane->GetRefCount(), 1) << round;
    ASSERT_EQ(system->GetCallBackCount(), callbacksBefore) << round;
    ASSERT_EQ(a->GetUsedBlockCount(), withPlane) << round;
  }
  plane->Release();
  EXPECT_EQ(a->GetUsedBlockCount(), blocksBefore_);
}

}  // namespace
}  // namespace hxgl::test
