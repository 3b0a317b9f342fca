// Pools, index rings, kind tables and spawn request records.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "game/actor/core/actor_pool.h"
#include "game/actor/core/spawn_request.h"
#include "tests/game/actor/core/actor_fixture.h"

namespace {

TEST(ActorPoolTest, KindsMapToPoolsAndCategories) {
  struct Case {
    // The cases are mostly the first and last kind of a range, such as 46 in pool 0 and 47 in pool
    // 1. Kinds outside 0..130 fall back to pool 10 and category 3.
    int32_t kind, pool, category;
  } const cases[] = {
      {0, 0, 0},    {46, 0, 0},  {47, 1, 2},   {48, 1, 2},    {49, 2, 0},   {66, 2, 0},
      {67, 3, 1},   {86, 3, 1},  {87, 4, 1},   {89, 4, 1},    {90, 5, 2},   {91, 6, 3},
      {94, 7, 3},   {107, 8, 3}, {122, 9, 3},  {126, 9, 3},   {127, 10, 3}, {130, 10, 3},
      {-1, 10, 3},  {131, 10, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PoolForKind(c.kind), c.pool) << c.kind;
    EXPECT_EQ(CategoryForKind(c.kind), c.category) << c.kind;
  }
  uint32_t blocks = 0;
  for (const ActorPoolRow& row : kActorPoolRows) blocks += row.blocks;
  // The blocks of the pools add up to the 1803 slots of the actor table.
  EXPECT_EQ(blocks, 1803u);
}

TEST(ActorPoolTest, RingTakesInOrderWrapsAndIgnoresPushesWhenFull) {
  uint16_t entries[3];
  ActorIndexRing ring{entries, 3, 0, 0, 0};
  EXPECT_EQ(ring.Take(), -1);
  ring.Push(10);
  ring.Push(11);
  ring.Push(12);
  ring.Push(13);  // full: ignored
  EXPECT_EQ(ring.Take(), 10);
  // Taking 10 freed one place, so 14 goes in behind 12. The 13 pushed while the ring was full is
  // gone for good.
  ring.Push(14);
  EXPECT_EQ(ring.Take(), 11);
  EXPECT_EQ(ring.Take(), 12);
  EXPECT_EQ(ring.Take(), 14);
  EXPECT_EQ(ring.Take(), -1);
}

TEST(ActorPoolTest, SpawnRequestsStartEmpty) {
  SpawnRequest request;
  // The record is filled with a pattern first, so a field that the initialisation leaves out does
  // not pass as zero by luck.
  memset(&request, 0x5A, sizeof request);
  InitActorRequestRecord(&request, 49, 300);
  EXPECT_EQ(request.position[3], 1.0f);
  EXPECT_EQ(request.kind, 49);
  EXPECT_EQ(request.actorIndex, 300);
  const int32_t parameters[8] = {-1, -1, -1, 0, 0, -1, -1, -1};
  EXPECT_EQ(memcmp(request.parameter, parameters, sizeof parameters), 0);
  EXPECT_EQ(request.flags, 0u);

  ObjectSpawnRequest object;
  memset(&object, 0x5A, sizeof object);
  InitObjectSpawnRequest(&object);
  EXPECT_EQ(object.base.kind, -1);
  EXPECT_EQ(object.ownerHandle, 0xFFFFFFFFu);
  EXPECT_EQ(object.actionValueA, 0x5A5A5A5A);  // kept
  EXPECT_EQ(object.itemFloat, 6.2831855f);
  // This is the bit pattern of 1.0f, compared as an integer.
  EXPECT_EQ(object.statusBlock[3], 0x3F800000u);
  EXPECT_EQ(object.actionShortA, -1);
  EXPECT_EQ(object.bytes[1], 0);
}

using ActorPoolSetUpTest = ActorCoreTest;

TEST_F(ActorPoolSetUpTest, PoolsAndRingsFollowTheTable) {
  for (int32_t p = 0; p < kActorPoolCount; ++p) {
    EXPECT_EQ(manager_->pools[p].count, kActorPoolRows[p].blocks) << p;
    // A block must hold a whole test actor, and its size stays a multiple of 16.
    EXPECT_GE(manager_->pools[p].elementSize, sizeof(FakeActor)) << p;
    EXPECT_EQ(manager_->pools[p].elementSize % 16, 0u) << p;
  }
  EXPECT_EQ(manager_->indexRings[0].count, 146);
  EXPECT_EQ(manager_->indexRings[0].Take(), 154);
  EXPECT_EQ(manager_->indexRings[9].count, 1);
  // Pool 10 holds one still actor.
  ASSERT_NE(PlaceTestActor(manager_, 127), nullptr);
  // Kinds 127 and 128 share pool 10, whose one block is taken, so giving an index of its own does
  // not help.
  EXPECT_EQ(PlaceTestActor(manager_, 128, 1802), nullptr);
}

TEST_F(ActorPoolSetUpTest, KindsOfSizeZeroGetNoPool) {
  // Element sizes are taken when the manager is set up, so the fixture's system goes first and a
  // new one is built with the changed size service.
  DestroyActorSystem();
  services_->kindSize = [](int32_t kind) -> uint32_t { return kind < 47 ? 64u : 0u; };
  ActorManager* manager = CreateActorManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(SetUpActorManager(manager));
  EXPECT_NE(manager->pools[0].buffer, nullptr);
  EXPECT_EQ(manager->pools[0].elementSize, 64u);
  // Pool 2 starts at kind 49, which has size 0 here. It gets no buffer, and placing such an actor
  // answers null.
  EXPECT_EQ(manager->pools[2].buffer, nullptr);
  EXPECT_EQ(PlaceTestActor(manager, 49), nullptr);
}

}  // namespace
