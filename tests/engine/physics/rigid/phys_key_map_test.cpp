/*
 * Exercises the integer-keyed hash map through insert, find, erase and resize, with the test
 * allocator counting its blocks and refusing one on demand. Keys probe onward from key mod
 * capacity, so the tests pick capacities and keys that force collisions, wrap-around and a
 * completely full table. Insert needs a table from Reserve first, while InsertGrowing makes and
 * enlarges its own.
 */
#include "engine/physics/rigid/phys_key_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/physics/rigid/phys_array_fixture.h"

namespace {

class PhysKeyMapTest : public PhysArrayFixture {};

using hxgl::CPhysKeyMap;

TEST_F(PhysKeyMapTest, HoldsKeyZeroApartAndCountsIt) {
  CPhysKeyMap<int32_t> map;
  ASSERT_TRUE(map.Reserve(5));
  EXPECT_TRUE(map.Insert(0, 7));
  // A duplicate insert is refused and keeps the first value, so the lookup below still gives 7.
  EXPECT_FALSE(map.Insert(0, 8));
  EXPECT_TRUE(map.Insert(16, 9));  // 16 mod 16 = 0: the slot key 0 would have used
  int32_t value = 0;
  EXPECT_TRUE(map.Find(0, &value));
  EXPECT_EQ(value, 7);
  EXPECT_EQ(map.Size(), 2);
  EXPECT_TRUE(map.Erase(0));
  EXPECT_FALSE(map.Find(0, nullptr));
  EXPECT_TRUE(map.Find(16, &value));
  EXPECT_EQ(value, 9);
  EXPECT_EQ(map.Size(), 1);
}

TEST_F(PhysKeyMapTest, EraseInsideAProbeRunKeepsLaterKeysFindable) {
  CPhysKeyMap<int32_t> map;
  ASSERT_TRUE(map.Reserve(5));
  ASSERT_EQ(map.Capacity(), 16);
  // 3, 19 and 35 share home slot 3; 4 is pushed from its home to slot 6;
  // 7 sits at home right after them and must stay there; 15, 31 and 47
  // wrap round the end of the table.
  for (uint32_t key : {3u, 19u, 35u, 4u, 7u, 15u, 31u, 47u}) ASSERT_TRUE(map.Insert(key, static_cast<int32_t>(key)));
  // A lookup gives up at an empty slot, so merely clearing 19's slot 4 would hide 35 in slot 5 and
  // 4 in slot 6.
  for (uint32_t gone : {19u, 15u}) {
    ASSERT_TRUE(map.Erase(gone));
    EXPECT_FALSE(map.Find(gone, nullptr));
  }
  for (uint32_t key : {3u, 35u, 4u, 7u, 31u, 47u}) {
    int32_t value = -1;
    EXPECT_TRUE(map.Find(key, &value)) << key;
    EXPECT_EQ(value, static_cast<int32_t>(key));
  }
  EXPECT_EQ(map.Size(), 6);
}

TEST_F(PhysKeyMapTest, FullTableRefusesAndReserveAddsEleven) {
  CPhysKeyMap<uint8_t> map;
  EXPECT_FALSE(map.Insert(1, 1));  // no table yet
  ASSERT_TRUE(map.Reserve(1));
  EXPECT_EQ(map.Capacity(), 12);
  for (uint32_t key = 1; key <= 12; ++key) ASSERT_TRUE(map.Insert(key * 7, 1));
  EXPECT_FALSE(map.Insert(200, 1));
  // With all 12 slots taken no empty slot ends the probe, so a missing key must still terminate.
  EXPECT_FALSE(map.Find(200, nullptr));
  ASSERT_TRUE(map.Reserve(40));
  EXPECT_EQ(map.Capacity(), 51);
  for (uint32_t key = 1; key <= 12; ++key) EXPECT_TRUE(map.Find(key * 7, nullptr));
  EXPECT_TRUE(map.Reserve(0));
  EXPECT_EQ(map.Capacity(), 0);
  // The map is still in scope, so Reserve(0) itself released the table.
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
}

TEST_F(PhysKeyMapTest, GrowsAtCapacityLessOneToTwiceTheSize) {
  CPhysKeyMap<int32_t> map;
  ASSERT_TRUE(map.InsertGrowing(1, 1));
  EXPECT_EQ(map.Capacity(), 64 + 11);
  for (uint32_t key = 2; key <= 74; ++key) ASSERT_TRUE(map.InsertGrowing(key, 1));
  EXPECT_EQ(map.Size(), 74);
  EXPECT_EQ(map.Capacity(), 75);
  // Size 74 equals capacity 75 less one, so this insert grows the table first, to 159.
  ASSERT_TRUE(map.InsertGrowing(75, 1));
  EXPECT_EQ(map.Capacity(), 2 * 74 + 11);
  for (uint32_t key = 1; key <= 75; ++key) EXPECT_TRUE(map.Find(key, nullptr));

  // A refused growth leaves the map as it was.
  CPhysKeyMap<int32_t> refused;
  allocator_.RefuseAllocation(1);
  EXPECT_FALSE(refused.InsertGrowing(5, 1));
  EXPECT_EQ(refused.Size(), 0);
}

}  // namespace
