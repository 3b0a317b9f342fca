// The demo resource registry: which timed items become due, the hand-over
// to the load job, counted finds and releases, and Clear.

#include "game/event/demo/demo_resource_registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/scene/motion_data.h"
#include "game/actor/resource/act_rsc_list.h"
#include "tests/game/event/demo/demo_motion_fixture.h"
#include "tests/support/scoped_program_heap.h"

namespace {

std::vector<int32_t> Ids(const DemoIdList<kDemoListASlots>& list) {
  return std::vector<int32_t>(list.ids, list.ids + list.count);
}

class DemoRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(heap_.ok()); }

  // Motion `id` made in `list` as the load job makes it.
  void Load(DemoMotionList* list, int32_t id) {
    if (list->capacity == 0) InitRscEntryList(list, 16);
    std::vector<uint8_t> file = DemoMotionFile(10);
    list->loadAllocator = &holder_.motions;
    ASSERT_TRUE(AddRscEntry(list, static_cast<uint32_t>(file.size()), file.data(), id));
    ASSERT_TRUE(RequestRscEntryLoads(list));
  }

  ScopedProgramHeap heap_{4u << 20};
  DemoRegistryHolder holder_;
  DemoResourceRegistry& r = *holder_.registry;
};

TEST_F(DemoRegistryTest, ItemsBecomeDueInTheHalfOpenStepOnlyWithAnId) {
  const DemoTimedItem items[] = {DemoItem(0.0f, 1), DemoItem(1.0f, 2), DemoItem(2.0f, 3), DemoItem(0.5f, -1), DemoItem(3.0f, 4)};
  const uint32_t count = 5;
  r.endTime = 3.0f;
  ASSERT_EQ(AddDemoTimedListA(&r, items, &count), 0);

  TickDemoResources(&r, 1.0f);  // [0, 1): the item at the clock, not the one at clock + s
  EXPECT_EQ(Ids(r.dueA), (std::vector<int32_t>{1}));
  TickDemoResources(&r, 2.0f);  // [1, 3)
  EXPECT_EQ(Ids(r.dueA), (std::vector<int32_t>{1, 2, 3}));
  // The clock has reached the end: the item at 3 never comes.
  TickDemoResources(&r, 1.0f);
  EXPECT_EQ(Ids(r.dueA), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_FLOAT_EQ(r.clock, 3.0f);
}

TEST_F(DemoRegistryTest, ListBIsTickedAndHandedOverOnlyWhenEnabled) {
  const DemoTimedItem items[] = {DemoItem(0.0f, 215, 216)};
  const uint32_t count = 1;
  r.endTime = 100.0f;
  ASSERT_EQ(AddDemoTimedListB(&r, items, &count), 0);
  TickDemoResources(&r, 1.0f);
  EXPECT_EQ(r.dueB1.count, 0u);
  EXPECT_FALSE(HandOverDemoResources(&r));

  r.listBEnabled = 1;
  r.clock = 0.0f;
  TickDemoResources(&r, 1.0f);
  ASSERT_EQ(r.dueB1.count, 1u);
  EXPECT_EQ(r.dueB1.ids[0], 215);
  EXPECT_EQ(r.dueB2.ids[0], 216);
  // A running list-B pass keeps the due ids with the scene step.
  r.passBRunning = 1;
  EXPECT_FALSE(HandOverDemoResources(&r));
  EXPECT_EQ(r.dueB1.count, 1u);
  r.passBRunning = 0;
  EXPECT_TRUE(HandOverDemoResources(&r));
  EXPECT_EQ(r.handedB1.count, 1u);
  EXPECT_EQ(r.handedB2.count, 1u);
  EXPECT_EQ(r.dueB1.count, 0u);
}

TEST_F(DemoRegistryTest, ListBItemsGiveOnlyTheIdsTheyHave) {
  const DemoTimedItem items[] = {DemoItem(0.0f, -1, 216), DemoItem(0.0f, 215, -1), DemoItem(0.0f, -1, -1)};
  const uint32_t count = 3;
  r.endTime = 100.0f;
  r.listBEnabled = 1;
  ASSERT_EQ(AddDemoTimedListB(&r, items, &count), 0);
  TickDemoResources(&r, 1.0f);
  ASSERT_EQ(r.dueB1.count, 1u);
  EXPECT_EQ(r.dueB1.ids[0], 215);
  ASSERT_EQ(r.dueB2.count, 1u);
  EXPECT_EQ(r.dueB2.ids[0], 216);

  // An item without ids gives the job nothing to do.
  const DemoTimedItem none[] = {DemoItem(5.0f, -1, -1)};
  const uint32_t noneCount = 1;
  ClearDemoResourceRegistry(&r);
  r.listBEnabled = 1;
  ASSERT_EQ(AddDemoTimedListB(&r, none, &noneCount), 0);
  r.clock = 5.0f;
  TickDemoResources(&r, 1.0f);
  EXPECT_FALSE(HandOverDemoResources(&r));
}

TEST_F(DemoRegistryTest, HandOverWaitsForARunningPassAndReportsWorkStillHandedOver) {
  const DemoTimedItem items[] = {DemoItem(0.0f, 7)};
  const uint32_t count = 1;
  r.endTime = 10.0f;
  AddDemoTimedListA(&r, items, &count);
  TickDemoResources(&r, 1.0f);
  r.passARunning = 1;
  EXPECT_FALSE(HandOverDemoResources(&r));
  EXPECT_EQ(r.handedA.count, 0u);
  r.passARunning = 0;
  EXPECT_TRUE(HandOverDemoResources(&r));
  EXPECT_EQ(Ids(r.handedA), (std::vector<int32_t>{7}));
  // Nothing new is due, but the job has not taken the ids yet.
  EXPECT_TRUE(HandOverDemoResources(&r));
  EXPECT_EQ(r.handedA.count, 1u);
}

TEST_F(DemoRegistryTest, AMotionFoundTwiceGoesOnlyAfterTheSecondRelease) {
  Load(&r.listA, 5);
  hxgl::CMotionData2* first = FindDemoMotionA(&r, 5);
  hxgl::CMotionData2* second = FindDemoMotionA(&r, 5);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(FindDemoMotionA(&r, 6), nullptr);
  r.endTime = 10.0f;

  QueueDemoMotionReleaseA(&r, 5);
  RunDemoReleasePass(&r);  // still on the pending ring: the tick moves it
  EXPECT_EQ(first->GetRefCount(), 3);
  TickDemoResources(&r, 1.0f);
  RunDemoReleasePass(&r);
  EXPECT_EQ(first->GetRefCount(), 2);
  EXPECT_NE(FindCreatedRscEntry(&r.listA, 5), nullptr);

  QueueDemoMotionReleaseA(&r, 5);
  TickDemoResources(&r, 1.0f);
  RunDemoReleasePass(&r);
  EXPECT_EQ(FindCreatedRscEntry(&r.listA, 5), nullptr);
  EXPECT_EQ(holder_.motions.LiveBlocks(), 0);
}

// A held motion given back drops its find's reference only: releasing it
// once too often never takes the list's own, so the entry stays usable.
TEST_F(DemoRegistryTest, AHeldMotionGivenBackKeepsTheListsOwnReference) {
  Load(&r.listA, 5);
  hxgl::CMotionData2* held = FindDemoMotionA(&r, 5);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->GetRefCount(), 2);
  ReleaseDemoMotion(&r, held);
  EXPECT_EQ(held->GetRefCount(), 1);
  ReleaseDemoMotion(&r, held);
  EXPECT_EQ(held->GetRefCount(), 1);
  EXPECT_EQ(FindCreatedRscEntry(&r.listA, 5), held);
  ReleaseDemoMotion(&r, nullptr);
  ReleaseDemoMotion(nullptr, held);
  EXPECT_EQ(held->GetRefCount(), 1);
}

TEST_F(DemoRegistryTest, AReleaseNobodyFoundDropsTheEntryOnce) {
  Load(&r.listA, 5);
  r.endTime = 10.0f;
  QueueDemoMotionReleaseA(&r, 5);
  QueueDemoMotionReleaseA(&r, 5);
  TickDemoResources(&r, 1.0f);
  RunDemoReleasePass(&r);
  EXPECT_EQ(FindCreatedRscEntry(&r.listA, 5), nullptr);
  EXPECT_EQ(holder_.motions.LiveBlocks(), 0);
}

TEST_F(DemoRegistryTest, AFullReleaseRingDropsFurtherIdsUntilClear) {
  Load(&r.listA, 5);
  hxgl::CMotionData2* motion = FindDemoMotionA(&r, 5);
  ASSERT_NE(motion, nullptr);
  for (uint32_t i = 0; i < kDemoListASlots; ++i) QueueDemoMotionReleaseA(&r, 99);
  QueueDemoMotionReleaseA(&r, 5);  // the ring is full
  r.endTime = 10.0f;
  TickDemoResources(&r, 1.0f);
  RunDemoReleasePass(&r);
  EXPECT_EQ(motion->GetRefCount(), 2);
  motion->Release();

  ClearDemoResourceRegistry(&r);
  EXPECT_EQ(holder_.motions.LiveBlocks(), 0);
  EXPECT_EQ(r.listA.capacity, 0u);
  EXPECT_EQ(r.releaseA.count, 0u);
  EXPECT_EQ(r.timedA[0], nullptr);
}

TEST_F(DemoRegistryTest, ListBKeysCountTheGroupsBeforeAndFindsNeedTheListEnabled) {
  r.groupSizes[0] = 4;
  r.groupSizes[1] = 3;
  r.groupFirst[0] = 10;
  r.groupFirst[1] = 2;
  r.packGroups = 2;
  EXPECT_EQ(DemoListBKey(&r, 0, 10), 0);
  EXPECT_EQ(DemoListBKey(&r, 1, 4), 6);
  EXPECT_EQ(DemoListBKey(&r, 0, 9), -1);  // below the group's first number
  EXPECT_EQ(DemoListBKey(&r, 9, 0), -1);
  // A group past the pack's groups counts the pack's groups before it.
  r.groupFirst[3] = 0;
  EXPECT_EQ(DemoListBKey(&r, 3, 1), 8);

  Load(&r.listB, 6);
  EXPECT_EQ(FindDemoMotionB(&r, 4, 1), nullptr);
  r.listBEnabled = 1;
  hxgl::CMotionData2* motion = FindDemoMotionB(&r, 4, 1);
  ASSERT_NE(motion, nullptr);
  QueueDemoMotionReleaseB(&r, 211 + 4);
  r.endTime = 10.0f;
  TickDemoResources(&r, 1.0f);
  RunDemoReleasePass(&r);
  EXPECT_EQ(FindCreatedRscEntry(&r.listB, 6), nullptr);
}

// The scene's one registry lives on the program heap: a second create finds
// it, a free hands everything back, and a second free finds nothing.
TEST_F(DemoRegistryTest, TheGlobalRegistryIsMadeOnceAndFreedOnce) {
  ASSERT_EQ(gDemoResourceRegistry, nullptr);
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();
  DemoResourceRegistry* made = CreateDemoResourceRegistry(&holder_.motions);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made, gDemoResourceRegistry);
  EXPECT_LT(GetProgramHeap().heap.GetFreeBytes(), before);
  EXPECT_EQ(CreateDemoResourceRegistry(&holder_.motions), made);

  made->clock = 4.0f;
  made->groupCount = 3;
  made->listBEnabled = 0;
  PrepareDemoResourceRegistry(made, &holder_.motions);
  EXPECT_EQ(made->allocator, &holder_.motions);
  EXPECT_EQ(made->clock, 0.0f);
  EXPECT_EQ(made->groupCount, 0);
  EXPECT_EQ(made->listBEnabled, 1);

  made->loadAllocator = &holder_.motions;
  Load(&made->listA, 7);
  FreeDemoResourceRegistry();
  EXPECT_EQ(gDemoResourceRegistry, nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);
  FreeDemoResourceRegistry();
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);
}

}  // namespace
