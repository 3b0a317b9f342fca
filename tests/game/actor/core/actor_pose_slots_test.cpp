// The pose slots: the layout of the store, the first free slot of each
// range, a large request that finds only small slots refused, and a
// released slot coming back at rest.

#include "game/actor/core/actor_pose_slots.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ActorPoseSlots, SlotsLieBackToBackInTheStore) {
  const struct {
    int32_t slot, offset, address, entries;
  } cases[] = {{0, 0, 0, 111},          {1, 8, 3552 + 8, 111},       {9, 0, 9 * 3552, 111},
               {10, 0, 35520, 93},       {11, 4, 35520 + 2976 + 4, 93}, {74, 0, 35520 + 64 * 2976, 93},
               {75, 0, 5760 + 75 * 2976, 0}, {-1, 0, -3552, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(PoseSlotAddress(c.slot, c.offset), c.address) << c.slot;
    EXPECT_EQ(PoseSlotEntryCount(c.slot), c.entries) << c.slot;
  }
  // The last small slot ends where the store ends.
  EXPECT_EQ(PoseSlotAddress(74, 93 * 32), kPoseSlotEntries * 32);
}

TEST(ActorPoseSlots, EachRangeGivesItsFirstFreeSlotUntilEmpty) {
  auto slots = std::make_unique<ActorPoseSlots>();
  for (int32_t i = 0; i < kLargePoseSlots; ++i) ASSERT_EQ(TakePoseSlot(slots.get(), true), i);
  // Large slots gone: a person gets none even with small slots free.
  EXPECT_EQ(TakePoseSlot(slots.get(), true), -1);
  for (int32_t i = kLargePoseSlots; i < kPoseSlotCount; ++i) ASSERT_EQ(TakePoseSlot(slots.get(), false), i);
  EXPECT_EQ(TakePoseSlot(slots.get(), false), -1);
  ReleasePoseSlot(slots.get(), 40);
  ReleasePoseSlot(slots.get(), 3);
  EXPECT_EQ(TakePoseSlot(slots.get(), false), 40);
  EXPECT_EQ(TakePoseSlot(slots.get(), true), 3);
  EXPECT_EQ(TakePoseSlot(nullptr, true), -1);
}

TEST(ActorPoseSlots, AReleasedSlotIsAtRestAndLeavesItsNeighbours) {
  auto slots = std::make_unique<ActorPoseSlots>();
  const int32_t a = TakePoseSlot(slots.get(), false);
  const int32_t b = TakePoseSlot(slots.get(), false);
  PoseEntry* first = PoseSlotEntries(slots.get(), a);
  PoseEntry* second = PoseSlotEntries(slots.get(), b);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second - first, kSmallPoseEntries);
  for (int32_t i = 0; i < kSmallPoseEntries; ++i) {
    first[i].translation = {1, 2, 3, 1};
    first[i].rotation = {0.5f, 0.5f, 0.5f, 0.5f};
    second[i].translation = {4, 5, 6, 1};
  }
  ReleasePoseSlot(slots.get(), a);
  EXPECT_EQ(PoseSlotEntries(slots.get(), a), nullptr);
  for (int32_t i = 0; i < kSmallPoseEntries; ++i) {
    ASSERT_EQ(first[i].translation.x, 0.0f) << i;
    ASSERT_EQ(first[i].rotation.x, 0.0f) << i;
    ASSERT_EQ(first[i].rotation.w, 1.0f) << i;
    ASSERT_EQ(second[i].translation.x, 4.0f) << i;
  }
  // Slots outside the pool are nothing.
  ReleasePoseSlot(slots.get(), 75);
  ReleasePoseSlot(slots.get(), -1);
  ReleasePoseSlot(nullptr, 0);
  EXPECT_EQ(PoseSlotEntries(slots.get(), 75), nullptr);
  EXPECT_EQ(PoseSlotEntries(slots.get(), 0), nullptr);
}

}  // namespace
