/*
 * Moves a camera over a 10 x 10 grid of grass cells and checks which cells get blocks, in what
 * order, and whether the blocks are built. The first fixture uses a shared scene without a device
 * for ranking, visibility, kinds and heights; the second gives the scene a device for the pool
 * records and the byte budget. A test makes the scene, sets cell kinds, then looks from a point,
 * which sets the camera and runs one update. Both fixtures release the scene before they expect
 * their allocator to be empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/nature/grass_test_support.h"

namespace hxgl::grass {
namespace {

using test::AddResource;
using test::BladeType;
using test::BlockCells;
using test::TopDownCamera;

// A shared 10 x 10 scene with one kind of grass everywhere.
class GrassStreamingTest : public ::testing::Test {
 protected:
  void Make(uint32_t maxBlocks, uint8_t keepNearest) {
    scene_ = test::MakeScene(&allocator_, test::GridParams(maxBlocks, 1));
    ASSERT_NE(scene_, nullptr);
    scene_->keepNearest = keepNearest;
    id_ = AddResource(scene_, {BladeType(2.0f)});
    test::FillKinds(scene_, id_);
  }
  void TearDown() override {
    if (scene_ != nullptr) scene_->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }
  // At the default height the 90 degree view reaches 2000 units to each side, so from above the
  // grid it takes in all 100 cells.
  void Look(float x, float z, float height = 2000.0f) { test::LookDown(scene_, x, z, height); }

  TestAllocator allocator_;
  CScene* scene_ = nullptr;
  uint8_t id_ = 0;
};

TEST_F(GrassStreamingTest, KeepNearestKeepsTheNearestBlocksSorted) {
  Make(80, 1);
  const float ex = 512.0f, ez = 537.0f;
  Look(ex, ez);
  ASSERT_EQ(scene_->blockCount, 80u);
  std::vector<std::pair<float, uint32_t>> all;
  for (uint32_t cell = 0; cell < 100; ++cell) {
    // Column gives x and row gives z, at the cell's centre: cell 55 is (550, 550), 38 and 13 from
    // the eye, so about 40 away. The eye is placed so that no two centres are equally far, which
    // leaves one right order.
    const float dx = (cell % 10) * 100.0f + 50.0f - ex, dz = (cell / 10) * 100.0f + 50.0f - ez;
    all.push_back({std::sqrt(dx * dx + dz * dz), cell});
  }
  std::sort(all.begin(), all.end());
  std::vector<uint32_t> nearest;
  for (uint32_t i = 0; i < 80; ++i) nearest.push_back(all[i].second);
  EXPECT_EQ(BlockCells(*scene_), nearest);
  for (uint32_t i = 0; i < 80; ++i) EXPECT_EQ(scene_->blocks[i]->built, 1) << i;
}

TEST_F(GrassStreamingTest, KeepNearestWithoutScratchKeepsTheSameBlocks) {
  // Ranking first and making only the kept blocks must leave what making
  // every block and releasing the farthest leaves.
  Make(12, 1);
  CScene* plain = test::MakeScene(&allocator_, test::GridParams(12, 1));
  ASSERT_NE(plain, nullptr);
  plain->keepNearest = 1;
  allocator_.Free(plain->picks);
  plain->picks = nullptr;
  const uint8_t id = AddResource(plain, {BladeType(2.0f)});
  test::FillKinds(plain, id);
  // The path crosses this emptied cell, with the eye over (440, 470) at step 17, so both scenes
  // must pass over the nearest cell alike.
  plain->SetCellKind(4, 4, 0);
  scene_->SetCellKind(4, 4, 0);
  for (int step = 0; step < 40; ++step) {
    // From 300 up, step 0 sees x to 400 and z from 0 to 600, at least 24 cells for twelve blocks,
    // so ranking decides the result.
    const float x = 100.0f + 20.0f * step, z = 300.0f + 10.0f * step;
    const CCamera camera = TopDownCamera(x, z, 300.0f);
    scene_->SetCamera(&camera);
    scene_->Update();
    plain->SetCamera(&camera);
    plain->Update();
    ASSERT_EQ(BlockCells(*scene_), BlockCells(*plain)) << step;
  }
  plain->Release();
}

TEST_F(GrassStreamingTest, WithoutKeepNearestBlocksFollowCandidateOrder) {
  Make(5, 0);
  // All cells are in view and the eye is over cell 99, so picking by distance would give quite
  // different cells.
  Look(950.0f, 950.0f);
  std::vector<uint32_t> cells = BlockCells(*scene_);
  // Sorted by distance, but made from the first five visible cells.
  std::vector<uint32_t> sorted = cells;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(cells.front(), 4u);
}

TEST_F(GrassStreamingTest, AFrustumOverNoCellReleasesEveryBlock) {
  Make(80, 1);
  Look(500.0f, 500.0f);
  ASSERT_GT(scene_->blockCount, 0u);
  Look(50000.0f, 50000.0f);
  EXPECT_EQ(scene_->blockCount, 0u);
}

TEST_F(GrassStreamingTest, BlocksOfCellsStillInViewAreKept) {
  Make(80, 1);
  Look(500.0f, 500.0f);
  std::vector<CBlock*> before(scene_->blocks, scene_->blocks + scene_->blockCount);
  // The same 80 cells stay nearest: the farthest of them is now about 502 away, the nearest one
  // left out about 506. Comparing pointers shows that the blocks were kept and not made anew.
  Look(510.0f, 500.0f);
  for (uint32_t i = 0; i < scene_->blockCount; ++i) {
    EXPECT_NE(std::find(before.begin(), before.end(), scene_->blocks[i]), before.end());
  }
}

TEST_F(GrassStreamingTest, OnlyADirtyUpdateStreams) {
  Make(80, 1);
  Look(500.0f, 500.0f);
  const uint32_t blocks = scene_->blockCount;
  scene_->SetCellKind(0, 0, 0);
  scene_->Update();
  EXPECT_EQ(scene_->blockCount, blocks);
  EXPECT_EQ(scene_->dirty, 0);
}

TEST_F(GrassStreamingTest, CellsWithoutAResourceGrowNothing) {
  Make(80, 1);
  test::FillKinds(scene_, 0);
  struct Case {
    uint8_t kind;
  } cases[] = {{0}, {5}, {32}, {200}};  // none, an empty slot, above 31
  for (const Case& c : cases) {
    scene_->SetCellKind(3, 3, c.kind);
    Look(500.0f, 500.0f);
    EXPECT_EQ(scene_->blockCount, 0u) << int(c.kind);
    EXPECT_EQ(scene_->ResourceOfKind(c.kind), nullptr);
  }
  // The same cell and view with a real kind grow one block, in cell 3 * 10 + 3, so the zeros above
  // came from the kind alone.
  scene_->SetCellKind(3, 3, id_);
  Look(500.0f, 500.0f);
  EXPECT_EQ(BlockCells(*scene_), std::vector<uint32_t>{33});
  EXPECT_FALSE(scene_->SetCellKind(10, 0, id_));
  EXPECT_FALSE(scene_->SetCellKind(0, 10, id_));
}

TEST_F(GrassStreamingTest, ViewDistanceShortensTheFarPlaneOnly) {
  // The view distance counts only when it is above zero and shorter than the camera's far plane of
  // 10000.
  struct Case {
    float viewDistance, far;
  } cases[] = {{0.0f, 10000.0f}, {5000.0f, 5000.0f}, {20000.0f, 10000.0f}, {-1.0f, 10000.0f}};
  for (const Case& c : cases) {
    S_GRASS_SCENE_PARAMS p = test::GridParams(8, 1);
    p.viewDistance = c.viewDistance;
    CScene* scene = test::MakeScene(&allocator_, p);
    ASSERT_NE(scene, nullptr);
    const CCamera camera = TopDownCamera(500.0f, 500.0f);
    scene->SetCamera(&camera);
    EXPECT_FLOAT_EQ(scene->camera.params.farPlane, c.far) << c.viewDistance;
    EXPECT_FLOAT_EQ(scene->camera.params.eye.x, 500.0f);
    scene->Release();
  }
}

TEST_F(GrassStreamingTest, ACornerExactlyOnAPlaneIsNotVisible) {
  Make(100, 1);
  const CCamera camera = TopDownCamera(500.0f, 500.0f);
  scene_->SetCamera(&camera);
  // The near plane faces up: the cell corner it tests is the ground (y 0).
  ASSERT_EQ(scene_->frustum.signs[FRUSTUM_NEAR][1], 0);
  struct Case {
    float d;
    uint32_t blocks;
  } cases[] = {{0.0f, 0}, {-0.01f, 100}};
  for (const Case& c : cases) {
    // For a ground corner with y 0 the plane gives just d: at 0 the corner is on the plane and the
    // cell is out, at -0.01 it is on the inner, negative side. Plane and dirty are set by hand
    // because Look would set the camera again and replace the plane.
    scene_->frustum.planes[FRUSTUM_NEAR] = {0.0f, 1.0f, 0.0f, c.d};
    scene_->dirty = 1;
    scene_->Update();
    EXPECT_EQ(scene_->blockCount, c.blocks) << c.d;
  }
}

TEST_F(GrassStreamingTest, EdgeFadingMarksNeighbours) {
  Make(100, 1);
  scene_->edgeFading = 1;
  scene_->edgeFadeWidth = 0.2f;
  const uint8_t other = AddResource(scene_, {BladeType(1.0f)});
  test::FillKinds(scene_, 0);
  scene_->SetCellKind(0, 0, id_);  // corner cell: north and west are outside
  scene_->SetCellKind(0, 1, other);
  scene_->SetCellKind(1, 0, id_);
  Look(500.0f, 500.0f);
  ASSERT_EQ(scene_->blockCount, 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    const CBlock* b = scene_->blocks[i];
    if (b->row != 0 || b->column != 0) continue;
    // North and west lie outside the grid and still count as neighbours. South holds the same
    // resource and sets one bit; east holds another and sets its OTHER bit as well.
    EXPECT_EQ(b->neighbourMask, GRASS_NEIGHBOUR_NORTH | GRASS_NEIGHBOUR_WEST | GRASS_NEIGHBOUR_EAST |
                                    GRASS_NEIGHBOUR_SOUTH | GRASS_OTHER_EAST);
  }
}

TEST_F(GrassStreamingTest, SetupFailsWithoutKindOrVisitedMap) {
  struct Case {
    int32_t refuse;
    bool ok, heights;
  } cases[] = {{1, false, false}, {2, false, false}, {3, true, false}, {0, true, true}};
  for (const Case& c : cases) {
    void* memory = allocator_.AllocAligned(sizeof(CScene), alignof(CScene), kNatureAllocTag);
    auto* scene = new (memory) CScene(test::GridParams(8, 1));
    scene->allocator = scene->bufferAllocator = &allocator_;
    // Armed after the scene's own memory is taken, so the number counts allocations inside Setup:
    // losing the first or second fails it, losing the third only leaves no height map.
    allocator_.RefuseAllocation(c.refuse);
    EXPECT_EQ(scene->Setup(nullptr), c.ok) << c.refuse;
    EXPECT_EQ(scene->heightMap != nullptr, c.heights) << c.refuse;
    allocator_.RefuseAllocation(0);
    // Release must also free what a failed Setup had already got, or the count in TearDown is not
    // zero.
    scene->Release();
  }
}

TEST_F(GrassStreamingTest, HeightsSampledAtCellCentresRaiseTheCellBox) {
  Make(100, 1);
  scene_->heightCallback = [](float x, float z, void*) { return x * 10.0f + z; };
  scene_->SampleHeights();
  // Cell (2, 3): centre (350, 250): 3750 / 100.
  EXPECT_EQ(scene_->heightMap[23], 37);
  scene_->heightCallback = nullptr;
  scene_->SampleHeights();
  EXPECT_EQ(scene_->heightMap[23], 0);
  // Ground at 10000: in view from 15000, above a camera at 2000.
  for (uint32_t i = 0; i < 100; ++i) scene_->heightMap[i] = 100;
  // The ground is 5000 below the eye, within the far plane of 10000; ground at 0 would be beyond
  // it.
  Look(500.0f, 500.0f, 15000.0f);
  EXPECT_EQ(scene_->blockCount, 100u);
  Look(500.0f, 500.0f, 2000.0f);
  EXPECT_EQ(scene_->blockCount, 0u);
}

// An unshared scene over the recording device: pool records and the budget.
class GrassPoolTest : public hxgl::test::GfxDeviceTest {
 protected:
  void Make(uint32_t maxBlocks, uint32_t budget) {
    MakeDevice();
    scene_ = test::MakeScene(&allocator_, test::GridParams(maxBlocks, 0, budget), device_);
    ASSERT_NE(scene_, nullptr);
    id_ = AddResource(scene_, {BladeType(4.0f)});  // 4 quads: 1024 bytes a block
  }
  void TearDown() override {
    if (scene_ != nullptr) scene_->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    GfxDeviceTest::TearDown();
  }
  void Step() { test::LookDown(scene_, 500.0f, 500.0f); }

  TestAllocator allocator_;
  CScene* scene_ = nullptr;
  uint8_t id_ = 0;
};

TEST_F(GrassPoolTest, SetupCountsTheIndexStreamAgainstTheBudget) {
  Make(2, 1u << 20);
  EXPECT_EQ(scene_->bytesInUse, static_cast<int32_t>(kGrassIndexBytes));
  ASSERT_NE(scene_->declaration, nullptr);
  ASSERT_NE(scene_->indices, nullptr);
  EXPECT_EQ(scene_->pool.count, 2u);
  EXPECT_EQ(scene_->poolRecords[1].state, GRASS_POOL_FREE);
}

TEST_F(GrassPoolTest, AReleasedRecordIsReusableOneUpdateLater) {
  Make(1, 1u << 20);
  scene_->SetCellKind(0, 0, id_);
  Step();
  ASSERT_EQ(scene_->blockCount, 1u);
  ASSERT_EQ(scene_->blocks[0]->built, 1);
  S_GRASS_POOL_RECORD* record = scene_->blocks[0]->poolRecord;
  scene_->SetCellKind(0, 0, 0);
  scene_->SetCellKind(5, 5, id_);
  Step();
  ASSERT_EQ(BlockCells(*scene_), std::vector<uint32_t>{55});
  // The only record was given up in this same update and is still waiting, so the new block exists
  // unbuilt until the next one.
  EXPECT_EQ(scene_->blocks[0]->built, 0);
  EXPECT_EQ(record->state, GRASS_POOL_WAITING);
  Step();
  EXPECT_EQ(scene_->blocks[0]->built, 1);
  EXPECT_EQ(scene_->blocks[0]->poolRecord, record);
  // One block's bytes, not two: those of the released block were given back.
  EXPECT_EQ(scene_->bytesInUse, static_cast<int32_t>(kGrassIndexBytes + 1024));
}

TEST_F(GrassPoolTest, ABlockOverTheBudgetWaitsForRoom) {
  // One byte short of the 1024 a block needs, so the block is made but stays unbuilt. With that
  // byte added it fits, as the budget may be filled exactly.
  Make(4, kGrassIndexBytes + 1023);
  scene_->SetCellKind(0, 0, id_);
  Step();
  ASSERT_EQ(scene_->blockCount, 1u);
  EXPECT_EQ(scene_->blocks[0]->built, 0);
  scene_->budget = static_cast<int32_t>(kGrassIndexBytes + 1024);
  scene_->Update();  // not dirty: nothing is tried
  EXPECT_EQ(scene_->blocks[0]->built, 0);
  Step();
  EXPECT_EQ(scene_->blocks[0]->built, 1);
  EXPECT_EQ(scene_->bytesInUse, scene_->budget);
}

}  // namespace
}  // namespace hxgl::grass
