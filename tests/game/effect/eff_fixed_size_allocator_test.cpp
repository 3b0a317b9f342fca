#include "game/effect/eff_fixed_size_allocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/effect/effect_object.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/support/test_allocator.h"

namespace Effect {
namespace {

class EffFixedSizeAllocatorTest : public ::testing::Test {
 protected:
  // The scene's arena: 4 MiB of blocks of 30,720 bytes.
  void SetUp() override {
    arena_.assign(CEffFixedSizeAllocator::kSceneArenaBytes / 16, {});
    blocks_.SetBlockSize(CEffFixedSizeAllocator::kSceneBlockSize);
    blocks_.SetArena(arena_.data(), CEffFixedSizeAllocator::kSceneArenaBytes);
  }
  uint8_t* Data(uint32_t i) const { return blocks_.BlockData(i); }

  struct alignas(16) Line {
    uint8_t bytes[16];
  };
  std::vector<Line> arena_;
  CEffFixedSizeAllocator blocks_;
};

TEST_F(EffFixedSizeAllocatorTest, TheSceneArenaHolds136BlocksAndNoMore) {
  EXPECT_EQ(blocks_.GetBlockCount(), 136u);
  EXPECT_EQ(blocks_.GetHeapSize(), CEffFixedSizeAllocator::kSceneArenaBytes);
  for (uint32_t i = 0; i < 136; ++i) {
    ASSERT_TRUE(blocks_.BeginBlock()) << i;
    EXPECT_EQ(blocks_.GetCurrentBlock(), i);
  }
  EXPECT_FALSE(blocks_.BeginBlock());
  EXPECT_EQ(blocks_.GetUsedBlocks(), 136u);
  EXPECT_EQ(blocks_.GetCurrentBlock(), 135u);
  // The first free block is taken again once one is freed.
  blocks_.Free(Data(7));
  EXPECT_TRUE(blocks_.BeginBlock());
  EXPECT_EQ(blocks_.GetCurrentBlock(), 7u);
}

// A block size set after the arena lays the blocks out again: none may
// reach past the arena's end, whatever the size.
TEST_F(EffFixedSizeAllocatorTest, ANewBlockSizeKeepsEveryBlockInsideTheArena) {
  const uint8_t* end = reinterpret_cast<const uint8_t*>(arena_.data()) + CEffFixedSizeAllocator::kSceneArenaBytes;
  struct Case {
    uint32_t blockSize;
    uint32_t blocks;
  };
  const Case cases[] = {{2 * CEffFixedSizeAllocator::kSceneBlockSize, 68},
                        {CEffFixedSizeAllocator::kSceneArenaBytes, 0},
                        {0xFFFFFFF0u, 0},
                        {0xFFFFFFFFu, 0},
                        {CEffFixedSizeAllocator::kSceneBlockSize, 136}};
  for (const Case& c : cases) {
    blocks_.SetBlockSize(c.blockSize);
    EXPECT_EQ(blocks_.GetBlockCount(), c.blocks) << c.blockSize;
    if (c.blocks != 0) {
      EXPECT_LE(Data(c.blocks - 1) + c.blockSize, end) << c.blockSize;
    }
    EXPECT_EQ(blocks_.GetUsedBlocks(), 0u);
  }
  // The arena set with a block size too large for it holds no block.
  blocks_.SetBlockSize(0xFFFFFFF0u);
  blocks_.SetArena(arena_.data(), CEffFixedSizeAllocator::kSceneArenaBytes);
  EXPECT_EQ(blocks_.GetBlockCount(), 0u);
  EXPECT_FALSE(blocks_.BeginBlock());
}

TEST_F(EffFixedSizeAllocatorTest, RequestsAreCarvedBackToBackIn16ByteSteps) {
  EXPECT_EQ(blocks_.Alloc(16, {}), nullptr);  // no block reserved yet
  ASSERT_TRUE(blocks_.BeginBlock());
  uint8_t* data = Data(0);
  EXPECT_EQ(blocks_.Alloc(1, {}), data);
  EXPECT_EQ(blocks_.Alloc(16, {}), data + 16);
  EXPECT_EQ(blocks_.Alloc(17, {}), data + 32);
  EXPECT_EQ(blocks_.BlockUsedBytes(0), 64u);
  EXPECT_EQ(blocks_.Alloc(0, {}), data + 64);
  EXPECT_EQ(blocks_.BlockUsedBytes(0), 64u);
  EXPECT_EQ(blocks_.AllocAligned(16, 16, {}), nullptr);
  EXPECT_EQ(blocks_.Realloc(data, 32, {}), nullptr);
  EXPECT_EQ(blocks_.ReallocAligned(data, 32, 16, {}), nullptr);
}

TEST_F(EffFixedSizeAllocatorTest, AnOversizedRequestSpoilsTheRestOfItsBlock) {
  ASSERT_TRUE(blocks_.BeginBlock());
  EXPECT_EQ(blocks_.Alloc(30721, {}), nullptr);
  EXPECT_EQ(blocks_.Alloc(16, {}), nullptr);
  // A request near 4 GiB does not wrap the used bytes into room again.
  ASSERT_TRUE(blocks_.BeginBlock());
  EXPECT_EQ(blocks_.Alloc(30720, {}), Data(1));
  EXPECT_EQ(blocks_.Alloc(0xFFFFFFF0u, {}), nullptr);
  EXPECT_EQ(blocks_.Alloc(16, {}), nullptr);
}

TEST_F(EffFixedSizeAllocatorTest, OnlyTheDataStartFreesAndZeroesTheBlock) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(blocks_.BeginBlock());
  EXPECT_EQ(blocks_.GetUsedSize(), 92160u);
  uint8_t* p = static_cast<uint8_t*>(blocks_.Alloc(64, {}));
  ASSERT_EQ(p, Data(2));
  p[20] = 0xAB;
  blocks_.Free(p + 16);
  blocks_.Free(nullptr);
  EXPECT_EQ(blocks_.GetUsedBlocks(), 3u);
  EXPECT_TRUE(blocks_.IsBlockReserved(2));
  blocks_.Free(p);
  EXPECT_EQ(blocks_.GetUsedBlocks(), 2u);
  EXPECT_FALSE(blocks_.IsBlockReserved(2));
  EXPECT_EQ(blocks_.BlockUsedBytes(2), 0u);
  EXPECT_EQ(p[20], 0);
  // A second free of the same block changes nothing.
  blocks_.Free(p);
  EXPECT_EQ(blocks_.GetUsedBlocks(), 2u);
}

TEST_F(EffFixedSizeAllocatorTest, EndBlockGivesTheBlockBackWithItsUsedBytes) {
  ASSERT_TRUE(blocks_.BeginBlock());
  ASSERT_NE(blocks_.Alloc(30000, {}), nullptr);
  blocks_.EndBlock();
  EXPECT_EQ(blocks_.GetUsedBlocks(), 0u);
  EXPECT_FALSE(blocks_.IsBlockReserved(0));
  EXPECT_EQ(blocks_.Alloc(16, {}), nullptr);
  ASSERT_TRUE(blocks_.BeginBlock());
  EXPECT_EQ(blocks_.GetCurrentBlock(), 0u);
  // Less room than a fresh block.
  EXPECT_EQ(blocks_.Alloc(1024, {}), nullptr);
  blocks_.Reset();
  EXPECT_EQ(blocks_.GetUsedBlocks(), 0u);
  ASSERT_TRUE(blocks_.BeginBlock());
  EXPECT_EQ(blocks_.Alloc(1024, {}), Data(0));
}

// An engine effect object is built inside one block and its destruction
// frees the whole block; a build that does not fit leaves the block free.
TEST_F(EffFixedSizeAllocatorTest, AnEngineObjectLivesAndDiesInOneBlock) {
  TestAllocator dataAllocator;
  hxgl::CEffectData* data = hxgl::test::LoadEffectFile(hxgl::test::EffectFileOf({2, 1}), &dataAllocator);
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE(blocks_.BeginBlock());
  hxgl::CEffectObject* object = hxgl::CEffectObject::Create(&blocks_, data, nullptr);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(static_cast<void*>(object), static_cast<void*>(Data(0)));
  EXPECT_GT(blocks_.BlockUsedBytes(0), 0u);
  EXPECT_EQ(object->GetGroupCount(), 2u);
  object->Release();
  EXPECT_EQ(blocks_.GetUsedBlocks(), 0u);
  EXPECT_EQ(blocks_.BlockUsedBytes(0), 0u);

  CEffFixedSizeAllocator tiny;
  std::vector<Line> small(2);
  tiny.SetBlockSize(16);
  tiny.SetArena(small.data(), 32);
  ASSERT_TRUE(tiny.BeginBlock());
  EXPECT_EQ(hxgl::CEffectObject::Create(&tiny, data, nullptr), nullptr);
  tiny.EndBlock();
  EXPECT_EQ(tiny.GetUsedBlocks(), 0u);
  data->Release();
  EXPECT_EQ(dataAllocator.LiveBlocks(), 0);
}

}  // namespace
}  // namespace Effect
