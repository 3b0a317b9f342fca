// A model object's per-frame blocks: bone matrices with the root slot,
// palettes by skinning form, last frame's palette behind the new one, the
// extra buffer, and a full arena left as it was. Also the subtree reset of
// a model's node visibility.

#include "engine/scene/model_frame_blocks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "engine/scene/model_node_visibility.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/m1g_writer.h"

namespace hxgl::test {
namespace {

// A frame arena with the render queue's rules: the fill moves up to a
// multiple of 16 before each block.
struct BlockTestArena {
  explicit BlockTestArena(uint32_t bytes) : storage(bytes / 16 + 1), capacity(bytes) {
    base = reinterpret_cast<uint8_t*>(storage.data());
  }
  void* Alloc(uint32_t size) {
    const uint64_t aligned = (uint64_t{used} + 15) & ~uint64_t{15};
    if (aligned > capacity) return nullptr;
    used = static_cast<uint32_t>(aligned);
    if (aligned + size > capacity) return nullptr;
    used = static_cast<uint32_t>(aligned + size);
    return base + aligned;
  }
  bool HasRoomFor(uint32_t first, uint32_t second) const {
    const uint64_t a = (uint64_t{used} + 15) & ~uint64_t{15};
    const uint64_t b = (a + first + 15) & ~uint64_t{15};
    return a + first <= capacity && b + second <= capacity;
  }
  std::vector<S_VECTOR4> storage;
  uint8_t* base = nullptr;
  uint32_t used = 0;
  uint32_t capacity = 0;
};
static_assert(FrameArenaLike<BlockTestArena>);

// The sample model: two bones (192 bytes of matrices with the root slot),
// one group whose two parts share a palette of two entries.
constexpr uint32_t kSampleNodeBytes = 3 * 64;
constexpr uint32_t kSamplePaletteEntries = 2;

class ModelFrameBlocksTest : public GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    model_ = LoadTestModel(datawriters::SampleM1g(), device_, &allocator_);
    ASSERT_NE(model_, nullptr);
    object_.SetModelData(model_);
    model_->Release();
  }
  void TearDown() override {
    object_.ReleaseResources();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    GfxDeviceTest::TearDown();
  }

  TestAllocator allocator_;
  CModelData* model_ = nullptr;
  CModelObject object_;
};

TEST_F(ModelFrameBlocksTest, NodeMatricesKeepTheRootSlotInsideTheBlock) {
  BlockTestArena arena(1024);
  std::vector<float> stale(24);
  S_VECTOR4 staleWeights[3];
  object_.SetPaletteBuffer(stale);
  object_.stretchWeights = staleWeights;
  object_.paletteHistory = 1;
  object_.meshGroup = 7;

  ASSERT_TRUE(ArenaAllocNodeMatrices(0, &arena, &object_));
  EXPECT_EQ(object_.meshGroup, 0u);
  EXPECT_EQ(arena.used, kSampleNodeBytes);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(object_.GetRootMatrix()), arena.base);
  EXPECT_EQ(object_.GetBoneCount(), 2);
  // An unmapped node reads the root slot, the block's first matrix.
  EXPECT_EQ(object_.NodeMatrixAddress(2), object_.GetRootMatrix());
  EXPECT_EQ(object_.NodeMatrixAddress(1), object_.GetRootMatrix() + 2);
  EXPECT_EQ(object_.GetPaletteBuffer().data(), nullptr);
  EXPECT_EQ(object_.stretchWeights, nullptr);
  EXPECT_EQ(object_.paletteHistory, 0);

  // A group the model does not have: the root slot only.
  ASSERT_TRUE(ArenaAllocNodeMatrices(5, &arena, &object_));
  EXPECT_EQ(object_.meshGroup, 5u);
  EXPECT_EQ(arena.used, kSampleNodeBytes + 64);
  EXPECT_EQ(object_.GetBoneCount(), 0);
}

TEST_F(ModelFrameBlocksTest, PaletteSizeFollowsTheSkinningForm) {
  struct Case {
    const char* name;
    uint8_t mode;
    uint8_t scale;
    uint32_t entryBytes;
  };
  const Case cases[] = {
      {"matrices", SKINNING_MODE_MATRICES, 0, 48},
      {"matrices ignore the scale flag", SKINNING_MODE_MATRICES, 1, 48},
      {"dual quaternions", SKINNING_MODE_DUAL_QUATERNIONS, 0, 48},
      {"dual quaternions with scale", SKINNING_MODE_DUAL_QUATERNIONS, 1, 96},
      {"the mode is the low four bits", 0x11, 1, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockTestArena arena(4096);
    object_.SetPaletteBuffer({});
    object_.SetSkinning(c.mode, c.scale);
    ASSERT_TRUE(ArenaAllocSkinPalette(0, &arena, &object_));
    const uint32_t paletteBytes = c.entryBytes * kSamplePaletteEntries;
    EXPECT_EQ(arena.used, kSampleNodeBytes + paletteBytes);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(object_.GetPaletteBuffer().data()), arena.base + kSampleNodeBytes);
    EXPECT_EQ(object_.GetPaletteBuffer().size_bytes(), paletteBytes);
    EXPECT_EQ(object_.paletteHistory, 0);
  }
}

TEST_F(ModelFrameBlocksTest, HistoryCopiesLastFramesPaletteBehindTheNewOne) {
  BlockTestArena frame1(4096);
  BlockTestArena frame2(4096);
  BlockTestArena frame3(4096);
  object_.SetSkinning(SKINNING_MODE_DUAL_QUATERNIONS, 1);
  object_.keepLastPalette = 1;
  // No palette yet: nothing to keep.
  ASSERT_TRUE(ArenaAllocSkinPalette(0, &frame1, &object_));
  EXPECT_EQ(object_.paletteHistory, 0);
  const uint32_t p = 96 * kSamplePaletteEntries;
  EXPECT_EQ(frame1.used, kSampleNodeBytes + p);
  std::span<float> last = object_.GetPaletteBuffer();
  for (size_t i = 0; i < last.size(); ++i) last[i] = static_cast<float>(i) + 0.5f;

  ASSERT_TRUE(ArenaAllocSkinPalette(0, &frame2, &object_));
  EXPECT_EQ(object_.paletteHistory, 1);
  EXPECT_EQ(frame2.used, kSampleNodeBytes + 2 * p);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(object_.GetPaletteBuffer().data()), frame2.base + kSampleNodeBytes);
  EXPECT_EQ(std::memcmp(frame2.base + kSampleNodeBytes + p, last.data(), p), 0);
  EXPECT_EQ(PaletteEntryCount(object_), kSamplePaletteEntries);

  // A palette of another form is no history of this one.
  object_.SetSkinning(SKINNING_MODE_MATRICES, 0);
  ASSERT_TRUE(ArenaAllocSkinPalette(0, &frame3, &object_));
  EXPECT_EQ(object_.paletteHistory, 0);
  EXPECT_EQ(frame3.used, kSampleNodeBytes + 48 * kSamplePaletteEntries);

  // Without the request last frame's palette is not kept.
  BlockTestArena frame4(4096);
  object_.keepLastPalette = 0;
  ASSERT_TRUE(ArenaAllocSkinPalette(0, &frame4, &object_));
  EXPECT_EQ(object_.paletteHistory, 0);
  EXPECT_EQ(frame4.used, kSampleNodeBytes + 48 * kSamplePaletteEntries);
}

TEST_F(ModelFrameBlocksTest, AFullArenaIsLeftAsItWasAndTheObjectWithoutBlocks) {
  struct Case {
    const char* name;
    bool skinned;
    uint32_t capacity;
    uint32_t used;
  };
  const Case cases[] = {
      {"node matrices one byte short", false, kSampleNodeBytes - 1, 0},
      {"palette one byte short", true, kSampleNodeBytes + 96 - 1, 0},
      // The fill would have to move up to 16 first: it stays where it was.
      {"unaligned fill", false, kSampleNodeBytes + 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockTestArena good(4096);
    ASSERT_TRUE(ArenaAllocSkinPalette(0, &good, &object_));
    BlockTestArena arena(c.capacity);
    arena.used = c.used;
    EXPECT_FALSE(ArenaAllocInstanceBuffers(0, &arena, &object_, c.skinned, true));
    EXPECT_EQ(arena.used, c.used);
    EXPECT_EQ(object_.GetRootMatrix(), nullptr);
    EXPECT_EQ(object_.GetPaletteBuffer().data(), nullptr);
    EXPECT_EQ(object_.stretchWeights, nullptr);
  }
  BlockTestArena none(0);
  EXPECT_FALSE(ArenaAllocNodeMatrices(0, static_cast<BlockTestArena*>(nullptr), &object_));
  EXPECT_FALSE(ArenaAllocNodeMatrices(0, &none, static_cast<CModelObject*>(nullptr)));
}

TEST_F(ModelFrameBlocksTest, ExtraBufferHoldsOneEntryPerExtraNodeOr48Bytes) {
  // The sample has no extra nodes: 48 bytes.
  BlockTestArena arena(4096);
  ASSERT_TRUE(ArenaAllocInstanceBuffers(0, &arena, &object_, false, true));
  ASSERT_NE(object_.stretchWeights, nullptr);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(object_.stretchWeights), arena.base + kSampleNodeBytes);
  EXPECT_EQ(arena.used, kSampleNodeBytes + 48);

  // Without the extra request last frame's buffer is dropped.
  ASSERT_TRUE(ArenaAllocInstanceBuffers(0, &arena, &object_, true, false));
  EXPECT_EQ(object_.stretchWeights, nullptr);

  // An extra buffer that does not fit is left null; the pose blocks stand.
  BlockTestArena tight(kSampleNodeBytes + 32);
  EXPECT_TRUE(ArenaAllocInstanceBuffers(0, &tight, &object_, false, true));
  EXPECT_NE(object_.GetRootMatrix(), nullptr);
  EXPECT_EQ(object_.stretchWeights, nullptr);
  EXPECT_EQ(tight.used, kSampleNodeBytes);

  // One extra node record: 16 bytes.
  datawriters::M1gFile file = datawriters::SampleM1g();
  std::array<int32_t, 12> record{};
  file.extraNodes = {{1, {record}}};
  CModelData* withExtra = LoadTestModel(file, device_, &allocator_);
  ASSERT_NE(withExtra, nullptr);
  object_.SetModelData(withExtra);
  withExtra->Release();
  BlockTestArena second(4096);
  ASSERT_TRUE(ArenaAllocInstanceBuffers(0, &second, &object_, false, true));
  EXPECT_EQ(second.used, kSampleNodeBytes + 16);
  EXPECT_EQ(ExtraBufferBytes(object_), 16u);
}

// ----------------------------------------------------- node visibility ---

TEST(ModelNodeVisibilityTest, ResetClearsTheSubtreeAndCountsTheFlagsItCleared) {
  // 0 -> 1 -> 2 -> 4, 0 -> 3 -> 5; node 6 names itself (a broken word).
  const int32_t parents[] = {-1, 0, 1, 0, 2, 3, 6};
  struct Case {
    const char* name;
    uint32_t start;
    std::vector<uint8_t> visited;
    uint32_t cleared;  // element flags that were set inside the subtree
  };
  const std::vector<uint8_t> flags = {1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 1};
  const Case cases[] = {
      {"inner node", 1, {0, 1, 1, 0, 1, 0, 0}, 5},
      {"the root: every well-linked node", 0, {1, 1, 1, 1, 1, 1, 0}, 7},
      {"a leaf", 4, {0, 0, 0, 0, 1, 0, 0}, 2},
      {"past the nodes: nothing", 7, {0, 0, 0, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> visited(7, 0);
    std::vector<uint8_t> elements = flags;
    S_MODEL_NODE_VISIBILITY model;
    model.nodeCount = 7;
    model.elementsPerNode = 2;
    model.parents = parents;
    model.visited = visited.data();
    model.elementFlags = elements.data();
    model.setFlagCount = 10;
    ResetSubtreeVisibility(&model, c.start);
    EXPECT_EQ(visited, c.visited);
    EXPECT_EQ(model.setFlagCount, 10 - c.cleared);
    for (uint32_t n = 0; n < 7; ++n) {
      for (uint32_t e = 0; e < 2; ++e) {
        const uint8_t want = c.visited[n] != 0 ? 0 : flags[n * 2 + e];
        EXPECT_EQ(elements[n * 2 + e], want) << "node " << n << " element " << e;
      }
    }
  }
}

}  // namespace
}  // namespace hxgl::test
