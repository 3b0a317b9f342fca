// The stage's scene coordinators: depth keys, reservations, a frame's
// scratch words given back once the list is sorted, and the alpha states
// of the two ranges their draw runs.

#include "game/stage/stage_coordinators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "platform/testkit/sandbox.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/support/test_allocator.h"

namespace {

TEST(StageCoordinatorTest, DepthFactorAndBucketKeys) {
  TestAllocator allocator;
  CStageObjectCoordinator list;
  EXPECT_FLOAT_EQ(list.depthFactor, 1.0f);
  CStageClothCoordinator cloth;
  EXPECT_FLOAT_EQ(cloth.depthFactor, 0.0f);
  ASSERT_TRUE(list.InitList(64, &allocator, 1024, 8));
  EXPECT_FLOAT_EQ(list.bucketScale, 1023.0f);
  SetCoordinatorDepthFactor(&list, 0.00001f);  // too small: taken as 1
  EXPECT_FLOAT_EQ(list.depthFactor, 1.0f);
  SetCoordinatorDepthFactor(&list, 1000.0f);
  struct Case {
    float depth;
    float key;
  };
  const Case cases[] = {
      {0.0f, 0.0f},
      {500.0f, 511.5f},
      {1000.0f, 1023.0f},
      {5000.0f, 1023.0f},  // past the far distance: the last bucket
      {-20.0f, 0.0f},
      {std::numeric_limits<float>::infinity(), 1023.0f},
      {std::numeric_limits<float>::quiet_NaN(), 1023.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(DepthToBucket(&list, c.depth), c.key) << c.depth;
}

TEST(StageCoordinatorTest, ReservationsStopOneBelowTheLimit) {
  CStageObjectCoordinator list;
  list.reservationLimit = 3;
  EXPECT_TRUE(ReserveCoordinatorSlot(&list));
  EXPECT_TRUE(ReserveCoordinatorSlot(&list));
  EXPECT_FALSE(ReserveCoordinatorSlot(&list));
  EXPECT_EQ(list.reservationCount, 2u);
  list.reservationLimit = 0;
  list.reservationCount = 0;
  EXPECT_FALSE(ReserveCoordinatorSlot(&list));
}

TEST(StageCoordinatorTest, AFrameGivesItsScratchWordsBackWhenSorted) {
  TestAllocator allocator;
  std::vector<uint32_t> words(4096);
  DrawScratchStack stack;
  stack.base = words.data();
  stack.capacity = static_cast<uint32_t>(words.size());
  stack.used = 10;  // words another list holds

  CStageObjectCoordinator list;
  // No block: nothing opens.
  EXPECT_FALSE(BeginDisplayListFrame(&list, &stack));
  EXPECT_EQ(stack.used, 10u);
  ASSERT_TRUE(list.InitList(64, &allocator, 1024, 8));
  list.reservationLimit = 8;
  list.reservationCount = 5;
  ASSERT_TRUE(BeginDisplayListFrame(&list, &stack));
  EXPECT_EQ(list.reservationCount, 0u);
  EXPECT_EQ(list.frameMark, 10);
  EXPECT_TRUE(list.IsOpen());

  static const PrimMesh meshes[2] = {{0, 0, 0, 0, nullptr}, {1, 0, 0, 0, nullptr}};
  PrimSetNode* node = list.TakeNode();
  ASSERT_NE(node, nullptr);
  node->meshes = meshes;
  node->meshCount = 2;
  node->opaqueCount = 1;
  ASSERT_TRUE(list.AddNode(node, static_cast<uint32_t>(DepthToBucket(&list, 0.5f))));
  EXPECT_GT(stack.used, 13u);

  SortAndTrimDisplayList(&list);
  EXPECT_FALSE(list.IsOpen());
  EXPECT_EQ(stack.used, 10u);
  EXPECT_EQ(list.OpaqueWindow(), 1u);
  EXPECT_EQ(list.TranslucentWindow(), 1u);
  // Sorting again emits nothing and gives back nothing more.
  SortAndTrimDisplayList(&list);
  EXPECT_EQ(stack.used, 10u);

  // A full stack leaves the list closed.
  DrawScratchStack full;
  full.base = words.data();
  full.capacity = 2;
  EXPECT_FALSE(BeginDisplayListFrame(&list, &full));
  EXPECT_FALSE(list.IsOpen());

  ASSERT_TRUE(BeginDisplayListFrame(&list, &stack));
  ReleaseCoordinatorBuffers(&list);
  EXPECT_EQ(stack.used, 10u);
  EXPECT_FALSE(list.HasBlock());
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

// A frame that never closed its list: the next frame starts from an empty
// list, and the owners of the dropped nodes keep no record of it.
TEST(StageCoordinatorTest, AFrameLeftOpenIsDroppedByTheNextOne) {
  TestAllocator allocator;
  std::vector<uint32_t> words(4096);
  DrawScratchStack stack;
  stack.base = words.data();
  stack.capacity = static_cast<uint32_t>(words.size());
  CStageObjectCoordinator list;
  ASSERT_TRUE(list.InitList(64, &allocator, 1024, 8));
  static const PrimMesh meshes[2] = {{0, 0, 0, 0, nullptr}, {1, 0, 0, 0, nullptr}};
  PrimCounterOwner owner;

  ASSERT_TRUE(BeginDisplayListFrame(&list, &stack));
  PrimSetNode* node = list.TakeNode();
  ASSERT_NE(node, nullptr);
  node->meshes = meshes;
  node->meshCount = 2;
  node->opaqueCount = 1;
  node->counterOwner = &owner;
  ASSERT_TRUE(list.AddNode(node, 7));
  ASSERT_NE(owner.chain, nullptr);

  // The stage stepped no further: the frame opens again over it.
  stack.used = 0;
  ASSERT_TRUE(BeginDisplayListFrame(&list, &stack));
  EXPECT_EQ(owner.chain, nullptr) << "the dropped node's owner record is gone";
  EXPECT_EQ(list.buckets[7], nullptr);
  SortAndTrimDisplayList(&list);
  EXPECT_EQ(list.OpaqueWindow(), 0u);
  EXPECT_EQ(list.TranslucentWindow(), 0u);
  EXPECT_EQ(list.recordCount, 0u) << "nothing of the dropped frame is emitted";
  EXPECT_EQ(list.entries[0].mesh, nullptr);

  // Released while open: the owner forgets the list as well.
  ASSERT_TRUE(BeginDisplayListFrame(&list, &stack));
  node = list.TakeNode();
  ASSERT_NE(node, nullptr);
  node->meshes = meshes;
  node->meshCount = 1;
  node->counterOwner = &owner;
  ASSERT_TRUE(list.AddNode(node, 0));
  ASSERT_NE(owner.chain, nullptr);
  ReleaseCoordinatorBuffers(&list);
  EXPECT_EQ(owner.chain, nullptr);
  EXPECT_EQ(stack.used, 0u);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

class StageCoordinatorDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = MakeRecordingTestDevice("StageCoordinatorDrawTest", 64, 64);
    ASSERT_NE(device_, nullptr);
    ASSERT_TRUE(list_.InitList(16, &allocator_, 4, 4));
  }
  void TearDown() override {
    list_.Release();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }
  // Entries with no record draw nothing: only the ranges' states remain.
  void Fill(uint32_t opaque, uint32_t translucent) {
    for (uint32_t i = 0; i < opaque + translucent; ++i) list_.entries[i] = PrimSetEntry{&mesh_, nullptr};
    list_.opaqueTotal = opaque;
    list_.translucentTotal = translucent;
  }

  pf::testkit::Sandbox sandbox_;
  SystemArena system_;
  TestAllocator allocator_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  CStageObjectCoordinator list_;
  PrimMesh mesh_;
};

TEST_F(StageCoordinatorDrawTest, OpaqueRangeDrawsWithoutAlphaAndTheTranslucentOneWithIt) {
  device_->SetAlphaTestCached(true);
  device_->SetAlphaBlendEnable(0, true);
  Fill(2, 0);
  list_.DrawSets(nullptr, device_);
  EXPECT_FALSE(device_->IsAlphaTestOrBlendEnabled());
  EXPECT_EQ(device_->GetCachedZEnable(), 1);

  Fill(0, 2);
  list_.DrawSets(nullptr, device_);
  EXPECT_TRUE(device_->IsAlphaTestOrBlendEnabled());

  // Empty ranges set no state.
  device_->SetAlphaTestCached(false);
  device_->SetAlphaBlendEnable(0, false);
  Fill(0, 0);
  list_.DrawSets(nullptr, device_);
  EXPECT_FALSE(device_->IsAlphaTestOrBlendEnabled());
}

}  // namespace
