// The stage texture pool: slots of four sizes made once, a texture placed
// in the largest free slot its mip chain reaches, the texture-quality
// divisor shrinking every slot's texture, and everything given back.

#include "game/stage/stage_texture_pool.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine_core_services.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_root.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/gt1g_writer.h"

namespace {

using datawriters::Gt1gTexture;
using datawriters::Gt1gWriter;

// A square block-compressed texture of edge 2^log2 and `levels` levels.
std::vector<uint8_t> PoolImage(uint32_t log2Width, uint32_t log2Height, uint32_t levels, uint32_t format = 6) {
  Gt1gTexture t;
  t.formatCode = format;
  t.log2Width = log2Width;
  t.log2Height = log2Height;
  t.levels = levels;
  return Gt1gWriter("0600").Add(t).Build();
}

class StageTexturePoolTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    SetQuality(0);
  }
  void TearDown() override {
    ReleaseStageTexturePool(&pool_);
    EXPECT_EQ(allocator_.GetUsedSize(), 0u);
    GfxDeviceTest::TearDown();
  }
  void SetQuality(int32_t setting) {
    static int32_t value;
    value = setting;
    core_->textureSetting = [] { return value; };
  }
  int32_t SlotIndex(const hxgl::CDX9TexContext* context) const {
    for (int32_t i = 0; i < pool_.slotCount; ++i) {
      if (pool_.slots[i].context == context) return i;
    }
    return -1;
  }

  ScopedServices<&GetEngineCoreServices, &InstallEngineCoreServices> core_;
  TestAllocator allocator_;
  StageTexturePool pool_;
};

// Off the large stages the pool has 184 slots: 8 of 256, 16 of 128, 32 of
// 64 and 128 of 32; the large stages' partition of 2,104 is checked by
// its ranges.
TEST_F(StageTexturePoolTest, ThePoolIsPartitionedBySize) {
  ASSERT_TRUE(CreateStageTexturePool(&pool_, &allocator_));
  ASSERT_EQ(pool_.slotCount, kStageTexturePoolSmallSlots);
  const int32_t firsts[] = {0, 8, 24, 56};
  const int32_t sizes[] = {256, 128, 64, 32};
  for (int32_t k = 0; k < 4; ++k) {
    const StageTexturePoolSlot& slot = pool_.slots[firsts[k]];
    EXPECT_EQ(slot.size, sizes[k]);
    ASSERT_NE(slot.texture, nullptr);
    EXPECT_EQ(slot.texture->slot.width, sizes[k]);
    // Eight levels where the edge has them: 32 has six, 64 seven.
    EXPECT_EQ(slot.texture->slot.LevelCount(), sizes[k] == 32 ? 6u : sizes[k] == 64 ? 7u : kStagePoolMipLevels);
    EXPECT_EQ(slot.context->GetSlot(0), &slot.texture->slot) << "the context's first entry is the texture";
    EXPECT_EQ(slot.inUse, 0);
  }
  EXPECT_EQ(pool_.slots[183].size, 32);
  ASSERT_NE(pool_.defaultTexture, nullptr);
  EXPECT_EQ(pool_.defaultTexture->slot.width, 4);
  EXPECT_EQ(pool_.defaultContext->GetSlot(0), &pool_.defaultTexture->slot);

  struct Range {
    int32_t sizeClass, first, end;
  };
  const Range large[] = {{3, 0, 16}, {2, 16, 48}, {1, 48, 304}, {0, 304, 2104}};
  for (const Range& r : large) {
    int32_t first = -1;
    int32_t end = -1;
    GetPoolSizeRange(kStageTexturePoolLargeSlots, r.sizeClass, &first, &end);
    EXPECT_EQ(first, r.first) << r.sizeClass;
    EXPECT_EQ(end, r.end) << r.sizeClass;
  }
}

TEST_F(StageTexturePoolTest, FreeSlotsAreFoundBySizeClass) {
  ASSERT_TRUE(CreateStageTexturePool(&pool_, &allocator_));
  struct Case {
    int32_t size;
    int32_t slot;  // -1: none
  };
  // The class truncates: 100 asks for a 64 slot, 511 for a 256 one.
  const Case cases[] = {{16, -1}, {31, -1}, {32, 56}, {64, 24}, {100, 24}, {256, 0}, {257, -1}, {512, -1}};
  for (const Case& c : cases) {
    StageTexturePoolSlot* slot = FindFreePoolSlot(&pool_, c.size);
    EXPECT_EQ(slot == nullptr ? -1 : static_cast<int32_t>(slot - pool_.slots), c.slot) << c.size;
  }
  pool_.slots[24].inUse = 1;
  EXPECT_EQ(FindFreePoolSlot(&pool_, 64), &pool_.slots[25]);
}

// A 512 texture with 4 levels finds no 512 slot and lands at level 1 in a
// 256 one; with every 256 slot taken it goes on to 128 at level 2.
TEST_F(StageTexturePoolTest, ATextureLandsAtTheLargestLevelThatFindsASlot) {
  ASSERT_TRUE(CreateStageTexturePool(&pool_, &allocator_));
  const std::vector<uint8_t> image = PoolImage(9, 9, 4);
  const auto size = static_cast<uint32_t>(image.size());
  hxgl::CDX9TexContext* context = PlaceTextureInPool(image.data(), size, &pool_);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(SlotIndex(context), 0);
  EXPECT_EQ(pool_.slots[0].inUse, 1);
  for (int32_t i = 1; i < 8; ++i) pool_.slots[i].inUse = 1;
  context = PlaceTextureInPool(image.data(), size, &pool_);
  EXPECT_EQ(SlotIndex(context), 8) << "the first 128 slot";
  // Two levels reach no further than 256: with those taken it is not shown.
  const std::vector<uint8_t> shallow = PoolImage(9, 9, 2);
  EXPECT_EQ(PlaceTextureInPool(shallow.data(), static_cast<uint32_t>(shallow.size()), &pool_), nullptr);
}

TEST_F(StageTexturePoolTest, OnlySquareTexturesOfThePoolFormatWithTheLevelAreLoaded) {
  ASSERT_TRUE(CreateStageTexturePool(&pool_, &allocator_));
  StageTexturePoolSlot* slot = &pool_.slots[24];  // 64
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    uint32_t level;
    bool loads;
  };
  const Case cases[] = {
      {"64 x 32", PoolImage(6, 5, 3), 0, false},
      {"another format", PoolImage(6, 6, 3, 1), 0, false},
      {"level 0 of 64", PoolImage(6, 6, 3), 0, true},
      {"level 1 of 128", PoolImage(7, 7, 3), 1, true},
      {"level 1 of 64 is 32", PoolImage(6, 6, 3), 1, false},
      {"no such level", PoolImage(7, 7, 1), 1, false},
  };
  for (const Case& c : cases) {
    slot->inUse = 0;
    EXPECT_EQ(LoadPoolSlotLevel(slot, c.image.data(), static_cast<uint32_t>(c.image.size()), c.level, 0), c.loads)
        << c.name;
    EXPECT_EQ(slot->inUse, c.loads ? 1 : 0) << c.name;
  }
  const std::vector<uint8_t> cut = PoolImage(6, 6, 3);
  slot->inUse = 0;
  EXPECT_FALSE(LoadPoolSlotLevel(slot, cut.data(), static_cast<uint32_t>(cut.size()) - 40, 0, 0)) << "cut image";
  const std::vector<uint8_t> wide = PoolImage(7, 6, 3);
  EXPECT_EQ(PlaceTextureInPool(wide.data(), static_cast<uint32_t>(wide.size()), &pool_), nullptr)
      << "a 128 x 64 source is never placed";
}

// Divisor 4: a 256 slot's texture is 64 texels wide, a 64 slot's 32 (never
// below 32); a texture still goes by its nominal size and is uploaded from
// the level that matches the smaller texture.
TEST_F(StageTexturePoolTest, TheQualityDivisorShrinksTheSlotTextures) {
  SetQuality(2);
  ASSERT_TRUE(CreateStageTexturePool(&pool_, &allocator_));
  EXPECT_EQ(pool_.slots[0].texture->slot.width, 64);
  EXPECT_EQ(pool_.slots[8].texture->slot.width, 32);
  EXPECT_EQ(pool_.slots[24].texture->slot.width, 32);
  EXPECT_EQ(pool_.slots[56].texture->slot.width, 32);
  const std::vector<uint8_t> image = PoolImage(8, 8, 5);
  ASSERT_EQ(SlotIndex(PlaceTextureInPool(image.data(), static_cast<uint32_t>(image.size()), &pool_)), 0);
}

// Clearing lets every texture go but keeps the slot array; a pool built
// again over it takes a fresh array.
TEST_F(StageTexturePoolTest, ClearingReleasesTheTexturesAndKeepsTheSlots) {
  ASSERT_TRUE(CreateStageTexturePool(&pool_, &allocator_));
  pool_.slots[3].inUse = 1;
  ClearStageTexturePool(&pool_);
  ASSERT_NE(pool_.slots, nullptr);
  EXPECT_EQ(pool_.slotCount, kStageTexturePoolSmallSlots);
  EXPECT_EQ(pool_.defaultTexture, nullptr);
  for (int32_t i : {0, 3, 183}) {
    EXPECT_EQ(pool_.slots[i].texture, nullptr) << i;
    EXPECT_EQ(pool_.slots[i].context, nullptr) << i;
    EXPECT_EQ(pool_.slots[i].size, 0) << i;
    EXPECT_EQ(pool_.slots[i].inUse, 0) << i;
  }
  EXPECT_EQ(FindFreePoolSlot(&pool_, 64), nullptr) << "no slot has a texture";
  ASSERT_TRUE(CreateStageTexturePool(&pool_, &allocator_));
  EXPECT_NE(FindFreePoolSlot(&pool_, 64), nullptr);
}

// The reset clears only the default context's entry: the default texture
// stays held (and is given back with the pool), the slots keep theirs.
TEST_F(StageTexturePoolTest, TheDefaultWordResetClearsTheDefaultEntryOnly) {
  StageModelSet set;
  ASSERT_TRUE(CreateStageTexturePool(&set.texturePool, &allocator_));
  hxgl::CDX9Texture* texture = set.texturePool.defaultTexture;
  ASSERT_NE(set.texturePool.defaultContext->GetSlot(0), nullptr);
  ResetPoolDefaultWord(&set);
  EXPECT_EQ(set.texturePool.defaultContext->GetSlot(0), nullptr);
  EXPECT_EQ(set.texturePool.defaultTexture, texture);
  EXPECT_NE(set.texturePool.slots[0].context->GetSlot(0), nullptr);

  StageTexturePool& pool = set.texturePool;
  pool.defaultContext->SetSlot(0, &pool.defaultTexture->slot);
  StageSet stageSet;
  stageSet.modelSet = &set;
  ResetPoolDefaultWord(&stageSet);
  EXPECT_EQ(pool.defaultContext->GetSlot(0), nullptr) << "the stage set form reaches its model set";
  ReleaseStageTexturePool(&pool);
  EXPECT_EQ(pool.defaultContext, nullptr);

  // A set without a pool, a stage set without a model set, and null.
  StageModelSet bare;
  ResetPoolDefaultWord(&bare);
  StageSet empty;
  ResetPoolDefaultWord(&empty);
  ResetPoolDefaultWord(static_cast<StageModelSet*>(nullptr));
  ResetPoolDefaultWord(static_cast<StageSet*>(nullptr));
  EXPECT_EQ(bare.texturePool.defaultContext, nullptr);
}

TEST_F(StageTexturePoolTest, WithoutADeviceNoPoolIsMade) {
  while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  EXPECT_FALSE(CreateStageTexturePool(&pool_, &allocator_));
  EXPECT_EQ(pool_.slots, nullptr);
  EXPECT_EQ(pool_.slotCount, 0);
}

}  // namespace
