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
#include "engine/scene/skin_palette.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/engine/scene/sample_skeleton_fixture.h"
#include "tests/support/test_allocator.h"

namespace hxgl::test {
namespace {

// A frame arena with the render queue's rules: the fill moves up to a
// multiple of 16 before each block.
struct BlockTestArena {
  // `fill`: what earlier frames left in the memory.
  explicit BlockTestArena(uint32_t bytes, uint8_t fill = 0) : storage(bytes / 16 + 1), capacity(bytes) {
    base = reinterpret_cast<uint8_t*>(storage.data());
    std::memset(base, fill, storage.size() * sizeof(S_VECTOR4));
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
static_assert(!StampedFrameArenaLike<BlockTestArena>);
using StampedBlockArena = CStampedFrameArena<BlockTestArena>;
static_assert(StampedFrameArenaLike<StampedBlockArena>);

constexpr uint8_t kStaleByte = 0xCD;

bool HoldsOnlyStaleBytes(const void* p, size_t bytes) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < bytes; ++i) {
    if (b[i] != kStaleByte) return false;
  }
  return true;
}

bool SameMatrix(const S_MATRIX44& a, const S_MATRIX44& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The sample model: two bones (192 bytes of matrices with the root slot),
// one group whose two parts share a palette of two entries.
constexpr uint32_t kSampleNodeBytes = 3 * 64;
constexpr uint32_t kSamplePaletteEntries = 2;

class ModelFrameBlocksTest : public SampleModelTest {};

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
      {"high bits over matrices", 0x20, 1, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockTestArena arena(4096);
    object_.SetPaletteBuffer({});
    object_.SetSkinning(c.mode, c.scale);
    ASSERT_TRUE(ArenaAllocSkinPalette(0, &arena, &object_));
    // The builders dispatch on the mode the block was sized for.
    EXPECT_EQ(object_.GetSkinningMode(), c.mode & 0x0F);
    const uint32_t paletteBytes = c.entryBytes * kSamplePaletteEntries;
    EXPECT_EQ(arena.used, kSampleNodeBytes + paletteBytes);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(object_.GetPaletteBuffer().data()), arena.base + kSampleNodeBytes);
    EXPECT_EQ(object_.GetPaletteBuffer().size_bytes(), paletteBytes);
    EXPECT_EQ(object_.paletteHistory, 0);
  }
}

TEST_F(ModelFrameBlocksTest, HistoryCopiesLastFramesPaletteBehindTheNewOne) {
  BlockTestArena block1(4096);
  BlockTestArena block2(4096);
  BlockTestArena block3(4096);
  StampedBlockArena frame1(&block1, 1);
  StampedBlockArena frame2(&block2, 2);
  StampedBlockArena frame3(&block3, 3);
  object_.SetSkinning(SKINNING_MODE_DUAL_QUATERNIONS, 1);
  object_.keepLastPalette = 1;
  // No palette yet: nothing to keep.
  ASSERT_TRUE(ArenaAllocSkinPalette(0, &frame1, &object_));
  EXPECT_EQ(object_.paletteHistory, 0);
  const uint32_t p = 96 * kSamplePaletteEntries;
  EXPECT_EQ(block1.used, kSampleNodeBytes + p);
  std::span<float> last = object_.GetPaletteBuffer();
  for (size_t i = 0; i < last.size(); ++i) last[i] = static_cast<float>(i) + 0.5f;

  ASSERT_TRUE(ArenaAllocSkinPalette(0, &frame2, &object_));
  EXPECT_EQ(object_.paletteHistory, 1);
  EXPECT_EQ(block2.used, kSampleNodeBytes + 2 * p);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(object_.GetPaletteBuffer().data()), block2.base + kSampleNodeBytes);
  EXPECT_EQ(std::memcmp(block2.base + kSampleNodeBytes + p, last.data(), p), 0);
  EXPECT_EQ(PaletteEntryCount(object_), kSamplePaletteEntries);

  // Without the request last frame's palette is not kept.
  object_.keepLastPalette = 0;
  ASSERT_TRUE(ArenaAllocSkinPalette(0, &frame3, &object_));
  EXPECT_EQ(object_.paletteHistory, 0);
  EXPECT_EQ(block3.used, kSampleNodeBytes + p);
}

// Last frame's palette is taken only when it is exactly last frame's, in
// the layout this frame's palette has. The render queue cycles through three
// blocks: an object skipped for a while would otherwise copy whatever the
// block now holds (another object's bytes) as its history.
TEST_F(ModelFrameBlocksTest, HistoryOnlyFromTheFrameJustBeforeInTheSameLayout) {
  // Two groups with the same palette total.
  datawriters::M1gFile file = datawriters::SampleM1g();
  file.geometry->groups.push_back(file.geometry->groups[0]);
  CModelData* twoGroups = LoadTestModel(file, device_, &allocator_);
  ASSERT_NE(twoGroups, nullptr);
  object_.SetModelData(twoGroups);
  twoGroups->Release();
  ASSERT_EQ(twoGroups->meshGroups->groups[1].paletteTotal, kSamplePaletteEntries);

  struct Placement {
    uint32_t block;  // 0-2
    uint32_t frame;
    uint32_t group;
    uint8_t mode;
    bool counted = true;  // false: an arena that does not count frames
  };
  struct Case {
    const char* name;
    Placement first;
    Placement second;
    bool history;
  };
  constexpr uint8_t kMat = SKINNING_MODE_MATRICES;
  constexpr uint8_t kDq = SKINNING_MODE_DUAL_QUATERNIONS;
  const Case cases[] = {
      {"the next frame in the next block", {0, 7, 0, kMat}, {1, 8, 0, kMat}, true},
      {"the frame count wraps", {2, 0xFFFFFFFFu, 0, kMat}, {0, 0, 0, kMat}, true},
      {"a frame skipped", {0, 7, 0, kMat}, {2, 9, 0, kMat}, false},
      {"skipped until its block came round again", {0, 7, 0, kMat}, {0, 10, 0, kMat}, false},
      {"the queue rewrote its block (a dropped frame)", {1, 7, 0, kMat}, {1, 8, 0, kMat}, false},
      {"an earlier frame number", {0, 8, 0, kMat}, {1, 7, 0, kMat}, false},
      {"another group of the same size", {0, 7, 0, kMat}, {1, 8, 1, kMat}, false},
      {"another form of the same size", {0, 7, 0, kMat}, {1, 8, 0, kDq}, false},
      {"frames not counted", {0, 7, 0, kMat, false}, {1, 8, 0, kMat, false}, false},
  };
  const uint32_t p = 48 * kSamplePaletteEntries;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockTestArena blocks[3] = {BlockTestArena(4096), BlockTestArena(4096), BlockTestArena(4096)};
    auto place = [&](const Placement& at) {
      // A block seen again was emptied for its new frame; another object
      // took its first bytes.
      blocks[at.block].used = 0;
      std::memset(blocks[at.block].Alloc(64), 0x5A, 64);
      object_.SetSkinning(at.mode, 0);
      if (!at.counted) return ArenaAllocSkinPalette(at.group, &blocks[at.block], &object_);
      StampedBlockArena arena(&blocks[at.block], at.frame);
      return ArenaAllocSkinPalette(at.group, &arena, &object_);
    };
    object_.SetPaletteBuffer({});
    object_.keepLastPalette = 1;
    ASSERT_TRUE(place(c.first));
    std::span<float> first = object_.GetPaletteBuffer();
    ASSERT_EQ(first.size_bytes(), p);
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<float>(i) + 0.25f;
    std::vector<float> kept(first.begin(), first.end());

    ASSERT_TRUE(place(c.second));
    const BlockTestArena& now = blocks[c.second.block];
    EXPECT_EQ(object_.paletteHistory, c.history ? 1 : 0);
    EXPECT_EQ(now.used, 64 + kSampleNodeBytes + (c.history ? 2 : 1) * p);
    if (c.history) {
      EXPECT_EQ(std::memcmp(object_.GetPaletteBuffer().data() + first.size(), kept.data(), p), 0);
    }
  }
  // A palette handed in by hand is nobody's last frame.
  BlockTestArena a(4096), b(4096);
  StampedBlockArena frame1(&a, 1), frame2(&b, 2);
  ASSERT_TRUE(ArenaAllocSkinPalette(0, &frame1, &object_));
  std::vector<float> byHand(object_.GetPaletteBuffer().size());
  object_.SetPaletteBuffer(byHand);
  ASSERT_TRUE(ArenaAllocSkinPalette(0, &frame2, &object_));
  EXPECT_EQ(object_.paletteHistory, 0);
}

TEST_F(ModelFrameBlocksTest, TheRootSlotIsWrittenWhenTheBlockIsTaken) {
  // The arena's memory holds what earlier frames wrote.
  const S_MATRIX44 identity = TestTranslation(0, 0, 0);
  S_MATRIX44 root = TestTranslation(3, 4, 5);
  struct Case {
    const char* name;
    bool skinned;
    S_MATRIX44* rootMatrix;
    uint32_t group;
  };
  const Case cases[] = {
      {"node matrices, no root matrix", false, nullptr, 0},
      {"palette, no root matrix", true, nullptr, 0},
      {"node matrices under the object's root", false, &root, 0},
      {"palette under the object's root", true, &root, 0},
      {"a group without a skeleton: the slot alone", false, nullptr, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockTestArena arena(4096, kStaleByte);
    object_.rootMatrix = c.rootMatrix;
    ASSERT_TRUE(ArenaAllocInstanceBuffers(c.group, &arena, &object_, c.skinned, false));
    const S_MATRIX44& want = c.rootMatrix != nullptr ? *c.rootMatrix : identity;
    EXPECT_TRUE(SameMatrix(*object_.GetRootMatrix(), want));
    // Unmapped nodes and nodes past the map read it.
    S_MATRIX44 read{};
    object_.GetNodeMatrix(2, &read);
    EXPECT_TRUE(SameMatrix(read, want));
    object_.GetNodeMatrix(99, &read);
    EXPECT_TRUE(SameMatrix(read, want));
    // The bones themselves are the skeleton pass's to write.
    if (object_.GetBoneCount() > 0) {
      EXPECT_TRUE(HoldsOnlyStaleBytes(object_.GetBoneMatrices(), sizeof(S_MATRIX44)));
    }
  }
  object_.rootMatrix = nullptr;
}

TEST_F(ModelFrameBlocksTest, EveryReservationDropsLastFramesStretchWeights) {
  // Last frame's extra buffer lies in a block the queue hands out again;
  // the stretch weights pass would write into it.
  struct Case {
    const char* name;
    bool skinned;
    uint32_t capacity;
    bool placed;
  };
  const Case cases[] = {
      {"palette placed", true, 4096, true},
      {"palette refused", true, kSampleNodeBytes, false},
      {"node matrices placed", false, 4096, true},
      {"node matrices refused", false, kSampleNodeBytes - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    S_VECTOR4 lastFrames[3];
    object_.stretchWeights = lastFrames;
    BlockTestArena arena(c.capacity);
    const bool placed = c.skinned ? ArenaAllocSkinPalette(0, &arena, &object_)
                                  : ArenaAllocNodeMatrices(0, &arena, &object_);
    EXPECT_EQ(placed, c.placed);
    EXPECT_EQ(object_.stretchWeights, nullptr);
  }
}

TEST_F(ModelFrameBlocksTest, AMaskedModeBuildsThePaletteItWasSizedFor) {
  // Mode 0x11 with the scale flag sized 96-byte entries; the builder must
  // fill them rather than leave the arena's old bytes to be drawn.
  BlockTestArena arena(4096, kStaleByte);
  object_.SetSkinning(0x11, 1);
  ASSERT_TRUE(ArenaAllocSkinPalette(0, &arena, &object_));
  for (int32_t b = -1; b < object_.GetBoneCount(); ++b) object_.GetBoneMatrices()[b] = TestTranslation(0, 0, 0);
  ASSERT_TRUE(BuildSkinPalette(&object_));
  const std::span<float> palette = object_.GetPaletteBuffer();
  ASSERT_EQ(palette.size_bytes(), 96u * kSamplePaletteEntries);
  for (size_t entry = 0; entry < kSamplePaletteEntries; ++entry) {
    EXPECT_FALSE(HoldsOnlyStaleBytes(palette.data() + entry * 24, sizeof(float))) << "entry " << entry;
  }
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

  // A record count whose size passes 32 bits is not cut down to a small
  // block the stretch weights would run past.
  S_MODEL_EXTRA_NODES* extra = withExtra->extraNodes;
  ASSERT_NE(extra, nullptr);
  const uint32_t count = extra->recordCount;
  extra->recordCount = 0x10000001u;
  EXPECT_EQ(ExtraBufferBytes(object_), 0x100000010ull);
  BlockTestArena third(4096);
  EXPECT_TRUE(ArenaAllocInstanceBuffers(0, &third, &object_, false, true));
  EXPECT_EQ(object_.stretchWeights, nullptr);
  EXPECT_EQ(third.used, kSampleNodeBytes);
  extra->recordCount = count;
}

// ----------------------------------------------------- node visibility ---

TEST(ModelNodeVisibilityTest, ResetClearsTheSubtreeAndCountsTheFlagsItCleared) {
  // 0 -> 1 -> 2 -> 4, 0 -> 3 -> 5; node 6 names itself and node 7 a later
  // node (broken words: roots of their own); node 8 hangs under node 7.
  const int32_t parents[] = {-1, 0, 1, 0, 2, 3, 6, 8, 7};
  constexpr uint32_t kNodes = 9;
  struct Case {
    const char* name;
    uint32_t start;
    std::vector<uint8_t> visited;
    uint32_t cleared;  // element flags that were set inside the subtree
    bool withParents = true;
    uint32_t elementsPerNode = 2;
  };
  const std::vector<uint8_t> flags = {1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 1};
  const Case cases[] = {
      {"inner node", 1, {0, 1, 1, 0, 1, 0, 0, 0, 0}, 5},
      {"the root: every well-linked node", 0, {1, 1, 1, 1, 1, 1, 0, 0, 0}, 7},
      {"a leaf", 4, {0, 0, 0, 0, 1, 0, 0, 0, 0}, 2},
      {"a node naming itself: itself only", 6, {0, 0, 0, 0, 0, 0, 1, 0, 0}, 2},
      {"a node naming a later one: itself and its children", 7, {0, 0, 0, 0, 0, 0, 0, 1, 1}, 3},
      {"past the nodes: nothing", kNodes, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"no parent words: the start only", 1, {0, 1, 0, 0, 0, 0, 0, 0, 0}, 2, false},
      {"no element flags: visited only", 1, {0, 1, 1, 0, 1, 0, 0, 0, 0}, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> visited(kNodes, 0);
    std::vector<uint8_t> elements = flags;
    S_MODEL_NODE_VISIBILITY model;
    model.nodeCount = kNodes;
    model.elementsPerNode = c.elementsPerNode;
    model.parents = c.withParents ? parents : nullptr;
    model.visited = visited.data();
    model.elementFlags = c.elementsPerNode == 0 ? nullptr : elements.data();
    model.setFlagCount = 12;
    ResetSubtreeVisibility(&model, c.start);
    EXPECT_EQ(visited, c.visited);
    EXPECT_EQ(model.setFlagCount, 12 - c.cleared);
    for (uint32_t n = 0; n < kNodes; ++n) {
      for (uint32_t e = 0; e < 2; ++e) {
        const bool reset = c.visited[n] != 0 && e < c.elementsPerNode;
        const uint8_t want = reset ? 0 : flags[n * 2 + e];
        EXPECT_EQ(elements[n * 2 + e], want) << "node " << n << " element " << e;
      }
    }
  }
}

TEST(ModelNodeVisibilityTest, ALargeModelIsResetInOnePassWithTheSameResult) {
  // Two interleaved chains, evens under 0 and odds under 1, long enough to
  // pass any fixed mark buffer; node 15,001 breaks its odd chain (it names
  // itself), so the odd nodes after it fall outside.
  constexpr uint32_t kNodes = 20000;
  constexpr uint32_t kBroken = 15001;
  std::vector<int32_t> parents(kNodes);
  parents[0] = -1;
  parents[1] = 0;
  for (uint32_t i = 2; i < kNodes; ++i) parents[i] = static_cast<int32_t>(i - 2);
  parents[kBroken] = static_cast<int32_t>(kBroken);
  std::vector<uint8_t> visited(kNodes, 0);
  std::vector<uint8_t> elements(kNodes, 1);
  S_MODEL_NODE_VISIBILITY model;
  model.nodeCount = kNodes;
  model.elementsPerNode = 1;
  model.parents = parents.data();
  model.visited = visited.data();
  model.elementFlags = elements.data();
  model.setFlagCount = kNodes;
  ResetSubtreeVisibility(&model, 1);
  uint32_t reset = 0;
  for (uint32_t n = 0; n < kNodes; ++n) {
    const bool inside = n % 2 == 1 && n < kBroken;
    ASSERT_EQ(visited[n], inside ? 1 : 0) << "node " << n;
    ASSERT_EQ(elements[n], inside ? 0 : 1) << "node " << n;
    reset += inside ? 1 : 0;
  }
  EXPECT_EQ(model.setFlagCount, kNodes - reset);
}

}  // namespace
}  // namespace hxgl::test
