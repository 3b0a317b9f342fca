// Stopping and freeing a demo scene entry: the registry is cleared only
// once it has loaded, every block goes back, and the frame rate after a
// demo follows the "Vsync" setting.

#include "game/event/demo/demo_entry_release.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/actor/resource/act_rsc_list.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_resource_registry.h"
#include "tests/game/event/demo/demo_entry_fixture.h"
#include "tests/game/event/demo/demo_motion_fixture.h"
#include "tests/support/scoped_program_heap.h"

namespace {

class DemoEntryReleaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(entry_.Read(datawriters::DemoSceneSpec{}));
    DemoResourceRegistry& r = *registry_.registry;
    InitRscEntryList(&r.listA, 4);
    std::vector<uint8_t> file = DemoMotionFile(8);
    r.listA.loadAllocator = &registry_.motions;
    ASSERT_TRUE(AddRscEntry(&r.listA, static_cast<uint32_t>(file.size()), file.data(), 3));
    ASSERT_TRUE(RequestRscEntryLoads(&r.listA));
    gDemoResourceRegistry = &r;
  }
  void TearDown() override {
    gDemoResourceRegistry = nullptr;
    DemoResourcesRequested.store(0);
  }

  ScopedProgramHeap heap_{4u << 20};
  DemoEntryHolder entry_;
  DemoRegistryHolder registry_;
};

TEST_F(DemoEntryReleaseTest, FreeingTheDataClearsTheRegistryOnlyOnceItHasLoaded) {
  DemoResourcesRequested.store(6);
  FreeDemoEntryData(&entry_.entry);
  EXPECT_EQ(DemoResourcesRequested.load(), -1);
  EXPECT_EQ(entry_.allocator.LiveBlocks(), 0);
  EXPECT_EQ(entry_.entry.cameraMotions, nullptr);
  EXPECT_EQ(registry_.motions.LiveBlocks(), 1);  // not loaded yet: kept

  ASSERT_TRUE(entry_.Read(datawriters::DemoSceneSpec{}));
  registry_.registry->loaded = 1;
  FreeDemoEntryData(&entry_.entry);
  EXPECT_EQ(registry_.motions.LiveBlocks(), 0);
  EXPECT_EQ(registry_.registry->loaded, 0);
}

TEST_F(DemoEntryReleaseTest, ReleasingTheResourcesClearsTheRegistryWhateverItsState) {
  DemoResourcesRequested.store(6);
  ReleaseDemoEntryResources();
  EXPECT_EQ(DemoResourcesRequested.load(), 0);
  EXPECT_EQ(registry_.motions.LiveBlocks(), 0);
  gDemoResourceRegistry = nullptr;
  ReleaseDemoEntryResources();  // without a registry
  EXPECT_EQ(DemoResourcesRequested.load(), 0);
}

TEST_F(DemoEntryReleaseTest, StoppingRewindsTheCameraMotionAndKeepsTheEntry) {
  ASSERT_EQ(entry_.entry.cameraMotionCount, 1u);
  entry_.entry.cameraMotions[0].currentKey = 3;
  entry_.entry.cameraMotions[0].currentMotionId = 12;
  StopDemoEntry(&entry_.entry);
  EXPECT_EQ(entry_.entry.cameraMotions[0].currentKey, 0);
  EXPECT_EQ(entry_.entry.cameraMotions[0].currentMotionId, -1);
  EXPECT_NE(entry_.entry.cameraMotions, nullptr);
  StopDemoEntry(nullptr);
}

TEST(DemoFrameRateAfter, AVsyncOfTwoKeepsThirtyFramesASecond) {
  EXPECT_EQ(DemoFrameTicksAfter(2), 2);
  EXPECT_EQ(DemoFrameTicksAfter(1), 1);
  EXPECT_EQ(DemoFrameTicksAfter(0), 1);
  const int32_t before = GetBaseTicksPerFrame();
  RestoreDemoFrameRate(2);
  EXPECT_EQ(GetCurrentTicksPerFrame(), 2);
  EXPECT_EQ(GetCurrentFramesPerSecond(), 30);
  RestoreDemoFrameRate(1);
  EXPECT_EQ(GetCurrentFramesPerSecond(), 60);
  if (before > 0) SetFrameRate(before);
}

}  // namespace
