/*
 * Checks the cache that hands out tables of per-node scales for a percent and a mode, all drawn
 * from one shared storage. A request reuses a table of the same percent and mode if it has enough
 * nodes; otherwise it adds one, which raises tableCount and used. The tests follow these two
 * counters to tell a reused table from a new or refused one.
 */
#include "game/actor/core/actor_scale_cache.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Compares w apart from x, y and z because a hidden node has w cleared too. Exact comparison works
// as 0, 0.5, 1 and 1.5 have exact float forms.
bool SameScale(const hxgl::S_VECTOR4& v, float x, float w) {
  return v.x == x && v.y == x && v.z == x && v.w == w;
}

class ActorScaleCacheTest : public ::testing::Test {
 protected:
  std::unique_ptr<ActorScaleCache> cache_ = std::make_unique<ActorScaleCache>();
};

TEST_F(ActorScaleCacheTest, RequestsOfOnePercentAndModeShareATableWithEnoughNodes) {
  const hxgl::S_VECTOR4* first = GetHierarchyScaleTable(cache_.get(), 100, 60, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetHierarchyScaleTable(cache_.get(), 100, 40, 0), first);
  const hxgl::S_VECTOR4* wider = GetHierarchyScaleTable(cache_.get(), 100, 80, 0);
  ASSERT_NE(wider, nullptr);
  EXPECT_NE(wider, first);
  EXPECT_EQ(cache_->tableCount, 2);
  // 60 + 80: the 40-node request fitted the first table and took no storage.
  EXPECT_EQ(cache_->used, 140);
  // Another mode or percent is another table.
  EXPECT_NE(GetHierarchyScaleTable(cache_.get(), 100, 40, 3), first);
  EXPECT_NE(GetHierarchyScaleTable(cache_.get(), 50, 40, 0), first);
  EXPECT_EQ(cache_->tableCount, 4);
  ResetScaleCache(cache_.get());
  EXPECT_EQ(cache_->tableCount, 0);
  EXPECT_EQ(cache_->used, 0);
}

TEST_F(ActorScaleCacheTest, AModeOutsideZeroToThreeTakesNoTable) {
  for (const int32_t mode : {-1, 4, 99}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(GetHierarchyScaleTable(cache_.get(), 50, 10, mode), nullptr);
  }
  EXPECT_EQ(cache_->tableCount, 0);
  EXPECT_EQ(cache_->used, 0);
}

TEST_F(ActorScaleCacheTest, EachModeWritesItsEntries) {
  // Mode 0 leaves the first two nodes unscaled and gives the rest percent / 100, here 0.5; mode 3
  // below scales every node.
  const hxgl::S_VECTOR4* t0 = GetHierarchyScaleTable(cache_.get(), 50, 4, 0);
  ASSERT_NE(t0, nullptr);
  EXPECT_TRUE(SameScale(t0[0], 1.0f, 1.0f));
  EXPECT_TRUE(SameScale(t0[1], 1.0f, 1.0f));
  EXPECT_TRUE(SameScale(t0[2], 0.5f, 1.0f));
  EXPECT_TRUE(SameScale(t0[3], 0.5f, 1.0f));
  const hxgl::S_VECTOR4* t3 = GetHierarchyScaleTable(cache_.get(), 150, 3, 3);
  ASSERT_NE(t3, nullptr);
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(SameScale(t3[i], 1.5f, 1.0f)) << i;
  // Modes 1 and 2 ignore the scale; nodes past the six stay unscaled.
  const hxgl::S_VECTOR4* t1 = GetHierarchyScaleTable(cache_.get(), 100, 8, 1);
  ASSERT_NE(t1, nullptr);
  for (int32_t i = 0; i < 8; ++i) EXPECT_TRUE(SameScale(t1[i], i == 3 ? 0.0f : 1.0f, i == 3 ? 0.0f : 1.0f)) << i;
  // A table of fewer nodes than the six still gets its six entries.
  const int32_t usedBefore = cache_->used;
  const hxgl::S_VECTOR4* t2 = GetHierarchyScaleTable(cache_.get(), 100, 2, 2);
  ASSERT_NE(t2, nullptr);
  EXPECT_EQ(cache_->used, usedBefore + 6);
  EXPECT_TRUE(SameScale(t2[3], 0.0f, 0.0f));
  EXPECT_TRUE(SameScale(t2[4], 0.0f, 0.0f));
  EXPECT_TRUE(SameScale(t2[5], 1.0f, 1.0f));
}

TEST_F(ActorScaleCacheTest, FullStorageOrTablesGiveNullAndKeepNoHalfBuiltTable) {
  // 1,150 entries: 1,149 can be handed out.
  for (int32_t i = 0; i < 4; ++i) ASSERT_NE(GetHierarchyScaleTable(cache_.get(), 10 + i, 255, 0), nullptr);
  EXPECT_EQ(cache_->used, 1020);
  // 1020 + 130 would reach 1,150 exactly and is refused, while 1020 + 129 = 1,149 still fits.
  EXPECT_EQ(GetHierarchyScaleTable(cache_.get(), 90, 130, 0), nullptr);
  EXPECT_EQ(cache_->tableCount, 4);  // the refused table is not kept
  ASSERT_NE(GetHierarchyScaleTable(cache_.get(), 90, 129, 0), nullptr);
  // Zero nodes is refused even though a table for 90 percent now exists, so a match on percent and
  // mode alone is not enough.
  EXPECT_EQ(GetHierarchyScaleTable(cache_.get(), 90, 0, 0), nullptr);
  EXPECT_EQ(GetHierarchyScaleTable(cache_.get(), 90, 256, 0), nullptr);

  // Emptied first so that the next loop runs out of tables, not storage: each percent is new and
  // needs its own one-node table.
  ResetScaleCache(cache_.get());
  for (int32_t i = 0; i < kScaleCacheTables; ++i) ASSERT_NE(GetHierarchyScaleTable(cache_.get(), i, 1, 0), nullptr);
  EXPECT_EQ(GetHierarchyScaleTable(cache_.get(), 99, 1, 0), nullptr);
  EXPECT_NE(GetHierarchyScaleTable(cache_.get(), 5, 1, 0), nullptr);  // an existing table is still found
}

}  // namespace
