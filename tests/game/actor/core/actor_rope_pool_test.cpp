/*
 * Checks the fixed pool of rope work blocks: how a key is packed, how blocks are taken and given
 * back, and what a reset leaves. A block's place in blocks, its bit in inUse and its entry in keys
 * share one index, so the tests read those fields after each call.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/actor/core/actor_rope_pool.h"

namespace {

TEST(ActorRopePoolTest, KeysNameRopeHolderAndSlotOrMinusOneOutsideTheirRanges) {
  struct Case {
    int32_t owner;
    int32_t slot;
    int32_t rope;
    int32_t key;
  };
  // With 150 owners of 8 slots each, a rope spans 150 * 8 = 1200 keys, so valid triples never
  // collide: {3, 2, 5} gives 6000 + 24 + 2 = 6026.
  const Case cases[] = {
      {3, 2, 5, 5 * 1200 + 3 * 8 + 2}, {149, 7, 3599, 3599 * 1200 + 149 * 8 + 7}, {0, 0, 0, 0},
      {150, 0, 1, -1},                  {0, 8, 1, -1},                            {0, 0, 3600, -1},
      {-1, 0, 1, -1},                   {0, -1, 1, -1},                           {0, 0, -1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(RopeBlockKey(c.owner, c.slot, c.rope), c.key) << c.owner << " " << c.slot;
}

TEST(ActorRopePoolTest, TwentyBlocksThenNoneAndAReleasedBlockIsTakenAgain) {
  auto pool = std::make_unique<ActorRopePool>();
  RopeWorkBlock* taken[kRopeBlockCount] = {};
  for (int32_t i = 0; i < kRopeBlockCount; ++i) {
    taken[i] = AcquireRopeBlock(i, 0, pool.get(), i == 5 ? 9999 : 1);
    ASSERT_EQ(taken[i], &pool->blocks[i]) << "the first free block";
  }
  EXPECT_EQ(pool->inUse, (1u << kRopeBlockCount) - 1);
  EXPECT_EQ(pool->keys[3], 1200 + 3 * 8);
  EXPECT_EQ(pool->keys[5], -1) << "a key outside its range is stored as -1, the block still taken";
  EXPECT_EQ(AcquireRopeBlock(0, 0, pool.get(), 1), nullptr) << "the 21st rope gets none";

  ReleaseRopeBlock(pool.get(), taken[7]);
  EXPECT_EQ(pool->inUse & (1u << 7), 0u);
  EXPECT_EQ(pool->keys[7], -1);
  RopeWorkBlock foreign;
  ReleaseRopeBlock(pool.get(), &foreign);
  ReleaseRopeBlock(pool.get(), nullptr);
  EXPECT_EQ(pool->inUse, ((1u << kRopeBlockCount) - 1) & ~(1u << 7)) << "a block not of the pool changes nothing";
  // Block 7 is the only free one, so it must be handed out whatever the new key is.
  EXPECT_EQ(AcquireRopeBlock(2, 1, pool.get(), 4), taken[7]);
  EXPECT_EQ(AcquireRopeBlock(0, 0, nullptr, 1), nullptr);

  ResetActorRopePool(pool.get());
  EXPECT_EQ(pool->inUse, 0u);
  EXPECT_EQ(pool->keys[7], -1);
}

TEST(ActorRopePoolTest, AResetBlockHoldsZeroRotationsAndUnitTranslations) {
  RopeWorkBlock block;
  // Non-zero values everywhere, so the zeros checked below can only come from the reset.
  for (RopeNode& node : block.nodes) node = RopeNode{{1, 2, 3, 4}, {5, 6, 7, 8}};
  ResetRopeBlock(&block);
  for (const RopeNode& node : block.nodes) {
    EXPECT_EQ(node.rotation[3], 0.0f);
    EXPECT_EQ(node.translation[0], 0.0f);
    EXPECT_EQ(node.translation[3], 1.0f);
  }
}

}  // namespace
