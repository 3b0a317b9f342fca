/*
 * Checks how grass grows from resources, elements and cell seeds, first in plain memory and then
 * in vertex buffers. A test adds a resource with its elements to the scene, makes a block for a
 * cell with that resource's id, builds the block and reads its blades. The same cell has to give
 * the same blades whatever was built before, so several tests follow the random sequence step by
 * step. Blocks are released before their scene, and the allocator must then be empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/scene/nature/grass_blade_random.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/nature/grass_test_support.h"

namespace hxgl::grass {
namespace {

using test::AddResource;
using test::BladeType;

// A shared 10 x 10 scene from a test allocator, and blocks made by hand.
class GrassBladesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_ = test::MakeScene(&allocator_, test::GridParams(80, 1));
    ASSERT_NE(scene_, nullptr);
  }
  // Blocks go first, while the scene they were made for still exists. The count at the end makes
  // every test here a leak test too.
  void TearDown() override {
    for (CBlock* b : blocks_) b->Release();
    if (scene_ != nullptr) scene_->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }

  // The defaults leave edge fading off. The fixture keeps the block and releases it, so a test
  // must not.
  CBlock* MakeBlock(uint8_t id, uint32_t cell, uint32_t mask = 0, float edgeWidth = 0.0f, uint8_t edgeFading = 0) {
    S_GRASS_BLOCK_PARAMS p = test::CellBlockParams(*scene_, id, cell);
    p.neighbourMask = mask;
    p.edgeFadeWidth = edgeWidth;
    p.edgeFading = edgeFading;
    blocks_.push_back(test::NewBlock(&allocator_, p));
    return blocks_.back();
  }

  TestAllocator allocator_;
  CScene* scene_ = nullptr;
  std::vector<CBlock*> blocks_;
};

TEST_F(GrassBladesTest, ResourceIdsCountDownFromThirtyOneAndAFullTableAddsNothing) {
  // Slots fill upwards while ids count down: the first resource gets 31 and the 32nd gets 0, so
  // slot i holds id 31 - i.
  for (uint32_t k = 1; k <= 32; ++k) {
    EXPECT_EQ(CGrassResource::Create(scene_, 1, 1), 32 - k) << "resource " << k;
  }
  ASSERT_NE(scene_->resources[31], nullptr);
  EXPECT_EQ(scene_->resources[31]->id, 0);
  const int32_t live = allocator_.LiveBlocks();
  // A full table also returns 0, the same as the id of the last resource. The return value alone
  // cannot tell the two apart, so the block count is compared as well.
  EXPECT_EQ(CGrassResource::Create(scene_, 1, 1), 0);
  EXPECT_EQ(allocator_.LiveBlocks(), live);
  // Id 0 is no grass: the 32nd resource is never drawn.
  EXPECT_EQ(scene_->ResourceOfKind(0), nullptr);
}

TEST_F(GrassBladesTest, AFailedResourceAllocationLeavesTheSlotEmpty) {
  allocator_.RefuseAllocation(1);
  EXPECT_EQ(CGrassResource::Create(scene_, 1, 1), 0);
  EXPECT_EQ(scene_->resources[0], nullptr);
  // The slot left empty by the failure is used again, so the next resource still gets the first
  // id.
  EXPECT_EQ(CGrassResource::Create(scene_, 1, 1), 31);
}

TEST_F(GrassBladesTest, ElementsRaiseTheTallestBladeAndAThirtyThirdIsRefused) {
  const uint8_t id = AddResource(scene_, {});
  CGrassResource* r = scene_->ResourceOfKind(id);
  ASSERT_NE(r, nullptr);
  for (uint32_t k = 0; k < 32; ++k) {
    S_GRASS_ELEMENT_PARAMS p = BladeType(1.0f);
    p.heightMin = static_cast<float>(k);
    // The tallest blade is the largest sum of minimum and range: element 5 reaches 5 + 100 = 105.
    // The last element reaches only 31 + 1 = 32 and must not replace it.
    p.heightRange = k == 5 ? 100.0f : 1.0f;
    ASSERT_TRUE(CGrassResource::AddElement(&p, r)) << k;
  }
  EXPECT_FLOAT_EQ(r->tallest, 105.0f);
  const S_GRASS_ELEMENT_PARAMS extra = BladeType(1.0f);
  EXPECT_FALSE(CGrassResource::AddElement(&extra, r));
  EXPECT_EQ(r->elementCount, 32u);
  EXPECT_EQ(r->elements[31]->index, 31u);
}

TEST_F(GrassBladesTest, BlockSeedsFollowTheCellIndex) {
  // The seeds are fixed numbers because blade positions follow from them; another formula would
  // regrow every cell differently.
  struct Case {
    uint32_t cell, seed;
  } cases[] = {{0, 0}, {1, 36243604}, {7, 53705240}, {1000, 43606568}, {65535, 24609376}};
  for (const Case& c : cases) EXPECT_EQ(GrassBlockSeed(0, c.cell), c.seed) << c.cell;
  // With the same cell, a first argument of 5 gives 36243604 + 5.
  EXPECT_EQ(GrassBlockSeed(5, 1), 36243609u);
}

TEST_F(GrassBladesTest, QuadIndexPattern) {
  std::vector<uint16_t> indices(kGrassMaxQuads * 6);
  BuildGrassQuadIndices(indices.data());
  // The first two quads show the step of four vertices. Quad 1023 is the last, and its highest
  // vertex, 4095, still fits a 16-bit index.
  for (uint32_t q : {0u, 1u, 1023u}) {
    const uint16_t v = static_cast<uint16_t>(4 * q);
    // Both triangles share the edge from v to v + 3. Quad 1, for example, gives 4, 6, 7, 7, 5, 4.
    const uint16_t expected[6] = {v, static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3),
                                  static_cast<uint16_t>(v + 3), static_cast<uint16_t>(v + 1), v};
    EXPECT_EQ(std::memcmp(&indices[6 * q], expected, sizeof expected), 0) << q;
  }
}

TEST_F(GrassBladesTest, AnElementWithoutBladesStillTakesItsSeedStep) {
  // 100 x 100 cell: density 5 gives 5 blades.
  const uint8_t id = AddResource(scene_, {BladeType(0.0f), BladeType(5.0f)});
  CBlock* b = MakeBlock(id, 23);
  CBlock::BuildShared(b, nullptr, nullptr, kGrassMaxQuads);
  ASSERT_EQ(b->quadCount, 5u);
  EXPECT_EQ(b->elementBlades[0], 0u);
  // The second element's seed is the second step from the block's seed.
  uint32_t x = GrassBlockSeed(0, 23);
  // One step belongs to each element, even to the first, which has no blades. Without it the
  // second element would grow from the wrong seed. The products wrap at 32 bits, which is part of
  // the sequence.
  x = x * 69069u + 1u;
  x = x * 69069u + 1u;
  // The upper 16 bits of the stepped value become the element's own seed, and its blades draw from
  // there.
  x >>= 16;
  x = x * 69069u + 1u;
  // The upper 16 bits run from 0 to 65535, so the quotient covers 0 to 1 with both ends included.
  const float rx = static_cast<float>(x >> 16) / 65535.0f;
  x = x * 69069u + 1u;
  const float rz = static_cast<float>(x >> 16) / 65535.0f;
  EXPECT_FLOAT_EQ(b->bladePositions[0].x, b->corner.x + rx * 100.0f);
  EXPECT_FLOAT_EQ(b->bladePositions[0].z, b->corner.z + rz * 100.0f);
  EXPECT_FLOAT_EQ(b->bladePositions[0].w, 1.0f);
}

TEST_F(GrassBladesTest, ABlockTakesAtMostTheIndexStreamsQuads) {
  const uint8_t id = AddResource(scene_, {BladeType(2000.0f), BladeType(1000.0f)});
  CBlock* b = MakeBlock(id, 0);
  CBlock::BuildShared(b, nullptr, nullptr, kGrassMaxQuads);
  EXPECT_EQ(b->quadCount, 1024u);
  // Room is given out in element order and not shared: the first element wants 2000 blades and
  // takes all 1024, so nothing is left for the second.
  EXPECT_EQ(b->elementBlades[0], 1024u);
  EXPECT_EQ(b->elementBlades[1], 0u);
}

// Blades kept and their scales for one edge set-up.
struct EdgeResult {
  uint32_t kept = 0;
  uint32_t resized = 0;
};

TEST_F(GrassBladesTest, EdgeWidthDecidesBetweenThinningAndResizing) {
  const uint8_t id = AddResource(scene_, {BladeType(400.0f, 3.0f, 2.0f)});
  // Mask: every neighbour empty (thin everywhere) but other kinds all
  // round (resize everywhere).
  const uint32_t mask = GRASS_OTHER_NORTH | GRASS_OTHER_SOUTH | GRASS_OTHER_WEST | GRASS_OTHER_EAST;
  // A width of zero or less turns fading off although edgeFading is set. Below 1 blades are both
  // thinned and resized, and from 1 on they are only resized.
  struct Case {
    float width;
    bool thins, resizes;
  } cases[] = {{0.0f, false, false}, {-1.0f, false, false}, {0.5f, true, true}, {1.0f, false, true},
               {2.0f, false, true}};
  for (const Case& c : cases) {
    CBlock* b = MakeBlock(id, 44, mask, c.width, 1);
    CBlock::BuildShared(b, nullptr, nullptr, kGrassMaxQuads);
    EdgeResult r;
    r.kept = b->quadCount;
    for (uint32_t i = 0; i < b->quadCount; ++i) {
      // A blade counts as resized if either of its scales has left 1.
      if (b->bladeWidthScales[i] != 1.0f || b->bladeHeightScales[i] != 1.0f) ++r.resized;
    }
    EXPECT_EQ(r.kept < 400u, c.thins) << c.width << " kept " << r.kept;
    EXPECT_EQ(r.resized > 0u, c.resizes) << c.width;
  }
}

TEST_F(GrassBladesTest, EdgesWithGrassOfTheSameKindChangeNothing) {
  // The thinning draw is taken only past the distance test: with grass on
  // every side the blades are those of a block without edge fading.
  const uint8_t id = AddResource(scene_, {BladeType(300.0f), BladeType(200.0f)});
  // Every side has grass and no other-kind flag is set, so neither thinning nor resizing has a
  // reason to act.
  const uint32_t mask = GRASS_NEIGHBOUR_NORTH | GRASS_NEIGHBOUR_SOUTH | GRASS_NEIGHBOUR_WEST | GRASS_NEIGHBOUR_EAST;
  CBlock* plain = MakeBlock(id, 17);
  CBlock* fading = MakeBlock(id, 17, mask, 0.6f, 1);
  CBlock::BuildShared(plain, nullptr, nullptr, kGrassMaxQuads);
  CBlock::BuildShared(fading, nullptr, nullptr, kGrassMaxQuads);
  ASSERT_EQ(plain->quadCount, 500u);
  ASSERT_EQ(fading->quadCount, 500u);
  // One draw too many would shift the random sequence for the blades after it, so equal bytes show
  // that no extra draw was taken.
  EXPECT_EQ(std::memcmp(plain->bladePositions, fading->bladePositions, 500 * sizeof(S_VECTOR4)), 0);
}

TEST_F(GrassBladesTest, TheFirstCandidateOfEachElementIsNeverThinned) {
  // 32 elements of one blade each under the strongest thinning.
  std::vector<S_GRASS_ELEMENT_PARAMS> types(32, BladeType(1.0f));
  // With one blade in each element, every blade is its element's first candidate, so all 32 have
  // to stay.
  const uint8_t id = AddResource(scene_, types);
  for (uint32_t cell : {3u, 58u, 91u}) {
    // No neighbour bit is set, so all four sides thin, and 0.999 lies just below the width of 1 at
    // which thinning ends.
    CBlock* b = MakeBlock(id, cell, 0, 0.999f, 1);
    CBlock::BuildShared(b, nullptr, nullptr, kGrassMaxQuads);
    EXPECT_EQ(b->quadCount, 32u) << cell;
  }
}

TEST_F(GrassBladesTest, RootsTakeTheGroundHeight) {
  const uint8_t id = AddResource(scene_, {BladeType(3.0f)});
  CBlock* b = MakeBlock(id, 5);
  // The height depends on both x and z, so swapped or cell-relative coordinates would give a wrong
  // y.
  auto ground = [](float x, float z, void*) { return x * 0.5f + z; };
  CBlock::BuildShared(b, ground, nullptr, kGrassMaxQuads);
  ASSERT_EQ(b->quadCount, 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    const S_VECTOR4& p = b->bladePositions[i];
    EXPECT_FLOAT_EQ(p.y, p.x * 0.5f + p.z);
    // Cell 5 lies in the first row of cells 100 wide, so x runs from 500 to 600. Both ends can
    // occur because the random factor includes 0 and 1.
    EXPECT_GE(p.x, 500.0f);
    EXPECT_LE(p.x, 600.0f);
  }
}

// Blocks built into vertex buffers over the recording device.
class GrassVertexBlocksTest : public hxgl::test::GfxDeviceTest {
 protected:
  // The device has to exist before the scene, which is given it on creation.
  void SetUp() override {
    GfxDeviceTest::SetUp();
    MakeDevice();
    scene_ = test::MakeScene(&allocator_, test::GridParams(4, 0), device_);
    ASSERT_NE(scene_, nullptr);
  }
  void TearDown() override {
    for (CBlock* b : blocks_) b->Release();
    if (scene_ != nullptr) scene_->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    GfxDeviceTest::TearDown();
  }

  CBlock* MakeBlock(uint8_t id, uint32_t cell, uint32_t templateKind = 1) {
    S_GRASS_BLOCK_PARAMS p = test::CellBlockParams(*scene_, id, cell);
    // Unlike the blocks of the plain-memory tests, these get the scene's pool, from which their
    // vertex buffers come.
    p.pool = &scene_->pool;
    p.templateKind = templateKind;
    blocks_.push_back(test::NewBlock(&allocator_, p));
    return blocks_.back();
  }

  void Build(CBlock* b) {
    // The 8000 comes back as the fade distance in each vertex, and the scene's own byte counter is
    // passed along.
    CBlock::Build(b, nullptr, nullptr, scene_->levels, 8000.0f, kGrassMaxQuads, -1, &scene_->bytesInUse);
  }

  // Copies a block's vertices out of its buffer, because the locked pointer must not be used after
  // Unlock. A block without a stream, or a failed lock, gives an empty vector, so callers check
  // the size before they use the bytes.
  static std::vector<uint8_t> Bytes(CBlock* b) {
    std::vector<uint8_t> out;
    if (b->poolRecord == nullptr || b->poolRecord->stream == nullptr) return out;
    void* p = nullptr;
    b->poolRecord->stream->Lock(&p);
    if (p == nullptr) return out;
    // A quad is four vertices of 64 bytes, 256 bytes in all.
    out.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + 64 * 4 * b->quadCount);
    b->poolRecord->stream->Unlock();
    return out;
  }

  TestAllocator allocator_;
  CScene* scene_ = nullptr;
  std::vector<CBlock*> blocks_;
};

TEST_F(GrassVertexBlocksTest, TheSameCellGrowsTheSameBytesAfterAnotherCell) {
  const uint8_t id = AddResource(scene_, {BladeType(20.0f), BladeType(7.0f)});
  CBlock* a = MakeBlock(id, 12);
  Build(a);
  ASSERT_EQ(a->built, 1);
  ASSERT_EQ(a->quadCount, 27u);
  const std::vector<uint8_t> first = Bytes(a);
  ASSERT_EQ(first.size(), 27u * 256u);
  // Another cell is built in between on purpose: anything carried over from one build to the next
  // would change the third block's bytes.
  CBlock* b = MakeBlock(id, 13);
  Build(b);
  EXPECT_NE(Bytes(b), first);
  CBlock* again = MakeBlock(id, 12);
  Build(again);
  EXPECT_EQ(Bytes(again), first);
}

TEST_F(GrassVertexBlocksTest, QuadsCarryCornersAtlasCellAndTemplate) {
  std::vector<S_GRASS_ELEMENT_PARAMS> types = {BladeType(1.0f)};
  types[0].atlasRow = 1;
  types[0].atlasColumn = 0;
  types[0].widthMin = 2.0f;
  const uint8_t id = AddResource(scene_, types);
  // normal0 belongs to the even vertices, on the left edge, and normal1 to the odd ones on the
  // right. Kind 1 turns them 60 degrees outwards, with a sine of 0.866025; kind 7 tilts both by 45
  // degrees.
  struct Case {
    uint32_t kind;
    float normal0[3], normal1[3];
  } cases[] = {{0, {0, 1, 0}, {0, 1, 0}},
               {1, {-0.866025f, 0, 0.5f}, {0.866025f, 0, 0.5f}},
               {7, {0, 0.707107f, 0.707107f}, {0, 0.707107f, 0.707107f}}};
  for (const Case& c : cases) {
    CBlock* b = MakeBlock(id, 0, c.kind);
    Build(b);
    const std::vector<uint8_t> bytes = Bytes(b);
    ASSERT_EQ(bytes.size(), 256u);
    S_GRASS_VERTEX v[4];
    std::memcpy(v, bytes.data(), sizeof v);
    // Width 2 x blade scale 100: half width 100; height 10 x 100.
    const float corners[4][2] = {{-100, 0}, {100, 0}, {-100, 1000}, {100, 1000}};
    // Row 1, column 0 covers u from 0 to 0.5 and v from 0.5 to 1. The lower corners take the
    // larger v, so v falls as the blade rises.
    const float uv[4][2] = {{0, 1}, {0.5f, 1}, {0, 0.5f}, {0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(v[i].corner[0], corners[i][0]);
      EXPECT_FLOAT_EQ(v[i].corner[1], corners[i][1]);
      EXPECT_FLOAT_EQ(v[i].uv[0], uv[i][0]);
      EXPECT_FLOAT_EQ(v[i].uv[1], uv[i][1]);
      EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
      EXPECT_FLOAT_EQ(v[i].fadeDistance, 8000.0f);
      EXPECT_FLOAT_EQ(v[i].tangent[1], 1.0f);
      // All four vertices carry the same root position of three floats, 12 bytes; only the corner
      // offsets set them apart.
      EXPECT_EQ(std::memcmp(v[i].position, v[0].position, 12), 0);
      EXPECT_FLOAT_EQ(v[i].normal[0], (i % 2 == 0 ? c.normal0 : c.normal1)[0]) << c.kind;
      EXPECT_FLOAT_EQ(v[i].normal[2], (i % 2 == 0 ? c.normal0 : c.normal1)[2]) << c.kind;
    }
  }
}

TEST_F(GrassVertexBlocksTest, ThreeThousandQuadsGiveTheIndexStreamsThousandTwentyFour) {
  const uint8_t id = AddResource(scene_, {BladeType(3000.0f)});
  CBlock* b = MakeBlock(id, 0);
  Build(b);
  EXPECT_EQ(b->quadCount, 1024u);
  ASSERT_NE(b->poolRecord, nullptr);
  // The buffer is sized for the 1024 quads kept and not for the 3000 asked for: 262144 bytes.
  EXPECT_EQ(b->poolRecord->bytes, 1024u * 256u);
  EXPECT_EQ(b->poolRecord->vertexCount, 4096u);
}

TEST_F(GrassVertexBlocksTest, ReleasedGeometryWaitsOneUpdate) {
  const uint8_t id = AddResource(scene_, {BladeType(5.0f)});
  CBlock* b = MakeBlock(id, 0);
  Build(b);
  // The record is fetched before the release because the test follows it afterwards, when the
  // block no longer counts as built.
  S_GRASS_POOL_RECORD* record = b->poolRecord;
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->state, GRASS_POOL_IN_USE);
  b->ReleaseGeometry();
  EXPECT_EQ(b->built, 0);
  EXPECT_EQ(record->state, GRASS_POOL_WAITING);
  EXPECT_EQ(record->countdown, 1);
  // The countdown stands at 1, so a single update has to free the record; until then its buffer
  // cannot be handed to another block.
  scene_->Update();
  EXPECT_EQ(record->state, GRASS_POOL_FREE);
}

}  // namespace
}  // namespace hxgl::grass
