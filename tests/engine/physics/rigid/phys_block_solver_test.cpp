// The parallel block solver: partitions into waves and blocks, the block
// jobs, whole threaded steps against the sequential island path, and
// refused memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "engine/physics/rigid/phys_block_solver.h"
#include "engine/physics/rigid/phys_island.h"
#include "engine/physics/rigid/phys_lcp_block.h"
#include "tests/engine/physics/rigid/phys_scene_builder.h"

namespace {

using hxgl::CPhysLcpBlock;
using hxgl::PhysGraphEdge;
using hxgl::PhysIslandSolver;
using hxgl::S_VECTOR4;

constexpr int32_t kBlockPileBoxes = 63;

hxgl::PhysIslandSolver& BlockSolverOf(physbuild::PhysTestWorld& world) { return world.Scene()->graph->solver; }

// The block of every dynamic body of every wave: no body in two blocks of
// one wave; every block within the row limit, and every block of a wave
// but its last past the new-block threshold.
void ExpectSoundBlocks(PhysIslandSolver& solver) {
  std::vector<std::set<const void*>> taken(static_cast<size_t>(solver.waveCount));
  std::vector<int32_t> lastOfWave(static_cast<size_t>(solver.waveCount), -1);
  for (int32_t k = 0; k < solver.blocks.count; ++k) lastOfWave[static_cast<size_t>(solver.blocks.items[k]->wave)] = k;
  for (int32_t k = 0; k < solver.blocks.count; ++k) {
    const CPhysLcpBlock* block = solver.blocks.items[k];
    ASSERT_GE(block->wave, 0);
    ASSERT_LT(block->wave, solver.waveCount);
    EXPECT_LE(block->rowCount, hxgl::kPhysBlockRowLimit);
    if (lastOfWave[static_cast<size_t>(block->wave)] != k) {
      EXPECT_GT(block->rowCount, hxgl::kPhysNewBlockRows);
    }
    EXPECT_GT(block->nodes.count, 0);
    for (int32_t i = 0; i < block->nodes.count; ++i) {
      if (block->nodes.items[i]->dynamic == 0) continue;
      EXPECT_TRUE(taken[static_cast<size_t>(block->wave)].insert(block->nodes.items[i]).second)
          << "a dynamic body in two blocks of wave " << block->wave;
    }
  }
}

struct BlockPileRun {
  uint64_t hash = 0;
  float fastest = 0.0f;  // largest speed over the last frame
  int32_t waves = 0;
  int32_t blocks = 0;
  int32_t widestWave = 0;  // most blocks in one wave over the run
};

// The 63-box pile on the grid floor, `frames` frames, with `workers` per
// pool. One worker runs the jobs one at a time in queue order.
BlockPileRun RunBlockPile(int32_t workers, uint8_t regions, int32_t frames = 300) {
  BlockPileRun out;
  physbuild::PhysTestWorld world(false, workers);
  EXPECT_TRUE(world.Ok());
  if (!world.Ok()) return out;
  world.Scene()->kernelOption = regions;
  // The pile spreads past the 160-unit floor's edges: twice as wide.
  EXPECT_NE(world.AddGridFloor(16, 20.0f), nullptr);
  std::vector<hxgl::CPhysEntity*> boxes;
  for (int k = 0; k < kBlockPileBoxes; ++k) {
    boxes.push_back(world.AddBox(physbuild::PileBoxPlace(k), 10.0f, 10.0f, 0.0f));
    EXPECT_NE(boxes.back(), nullptr);
    if (boxes.back() == nullptr) return out;
  }
  for (int step = 1; step <= frames; ++step) {
    EXPECT_TRUE(world.Frame()) << step;
    if (workers == 0) continue;
    if (step == 1 || step == frames) ExpectSoundBlocks(BlockSolverOf(world));
    const PhysIslandSolver& solver = BlockSolverOf(world);
    for (int32_t k = 0; k < solver.blocks.count; ++k) {
      out.widestWave = std::max(out.widestWave, solver.blocks.items[k]->indexInWave + 1);
    }
  }
  for (const hxgl::CPhysEntity* box : boxes) {
    const S_VECTOR4& v = box->linearVelocity;
    out.fastest = std::max(out.fastest, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
  }
  out.hash = physbuild::PhysStateHash(world.Scene());
  out.waves = BlockSolverOf(world).waveCount;
  out.blocks = BlockSolverOf(world).blocks.count;
  return out;
}

TEST(PhysBlockSolver, PileGivesTheSameBitsWithFourWorkersAsWithOneUnderBothPartitionersAndRests) {
  struct Case {
    uint8_t regions;
    uint64_t expected;
  };
  // Pinned so that any change to the parallel step's arithmetic shows;
  // update only with the reason for the change.
  const Case cases[] = {{1, 0xfadfc76f76ba78baull}, {0, 0x64fc545ed342316cull}};
  for (const Case& c : cases) {
    const BlockPileRun one = RunBlockPile(1, c.regions);
    const BlockPileRun four = RunBlockPile(4, c.regions);
    EXPECT_EQ(one.hash, four.hash) << int{c.regions};
    EXPECT_EQ(one.hash, c.expected) << int{c.regions} << " " << std::hex << one.hash;
    EXPECT_GT(one.blocks, 1);
    EXPECT_GE(one.waves, 1);
    // At rest on the floor.
    EXPECT_LT(one.fastest, 1.0f) << int{c.regions};
  }
  // The island path is another algorithm: it rests too, with its own bits.
  const BlockPileRun islands = RunBlockPile(0, 1);
  EXPECT_LT(islands.fastest, 1.0f);
  EXPECT_NE(islands.hash, 0ull);
}

// The small scenes: the 3-box stack on the height field and a box dropped
// on the grid floor, 300 frames with `workers` per pool.
uint64_t RunBlockSmallScene(bool stack, int32_t workers, uint8_t regions) {
  physbuild::PhysTestWorld world(false, workers);
  EXPECT_TRUE(world.Ok());
  if (!world.Ok()) return 0;
  world.Scene()->kernelOption = regions;
  if (stack) {
    EXPECT_NE(world.AddHeightFieldPlane(), nullptr);
    for (int k = 0; k < 3; ++k) EXPECT_NE(world.AddBox({0.0f, 10.0f + 20.0f * k, 0.0f, 1.0f}, 10.0f, 10.0f, 0.0f), nullptr);
  } else {
    EXPECT_NE(world.AddGridFloor(), nullptr);
    EXPECT_NE(world.AddBox({0.0f, 20.0f, 0.0f, 1.0f}, 10.0f, 10.0f, 0.0f), nullptr);
  }
  for (int step = 1; step <= 300; ++step) EXPECT_TRUE(world.Frame()) << step;
  return physbuild::PhysStateHash(world.Scene());
}

TEST(PhysBlockSolver, SmallScenesGiveTheSameBitsWithFourWorkersAsWithOne) {
  struct Case {
    bool stack;
    uint8_t regions;
    uint64_t expected;
  };
  // Pinned like the pile's. A single pair partitions alike either way.
  const Case cases[] = {
      {true, 1, 0xa46bae6ff261a019ull}, {true, 0, 0x14baa90e79b94f43ull}, {false, 1, 0xe7ab0c7ce31be1a9ull}};
  for (const Case& c : cases) {
    const uint64_t one = RunBlockSmallScene(c.stack, 1, c.regions);
    EXPECT_EQ(one, RunBlockSmallScene(c.stack, 4, c.regions)) << c.stack << int{c.regions};
    EXPECT_EQ(one, c.expected) << c.stack << int{c.regions} << std::hex << " 0x" << one;
  }
}

// Short enough for the threaded sanitizer run: the pile's first contacts,
// with several blocks of one wave relaxed at the same time.
TEST(PhysBlockSolver, LandingPileRelaxesSeveralBlocksOfAWaveAtOnce) {
  for (const uint8_t regions : {uint8_t{1}, uint8_t{0}}) {
    const BlockPileRun run = RunBlockPile(4, regions, 40);
    EXPECT_GT(run.widestWave, 1) << int{regions};
  }
}

// Three boxes stacked on a static height field, settled with the threaded
// option.
class PhysBlockStackTest : public testing::Test {
 protected:
  void Build(uint8_t regions, int32_t frames = 30) {
    ASSERT_TRUE(world_.Ok());
    world_.Scene()->kernelOption = regions;
    ASSERT_NE(world_.AddHeightFieldPlane(), nullptr);
    for (int k = 0; k < 3; ++k) {
      boxes_[k] = world_.AddBox({0.0f, 10.0f + 20.0f * k, 0.0f, 1.0f}, 10.0f, 10.0f, 0.0f);
      ASSERT_NE(boxes_[k], nullptr);
    }
    for (int k = 0; k < frames; ++k) ASSERT_TRUE(world_.Frame());
  }
  PhysIslandSolver& Solver() { return BlockSolverOf(world_); }

  physbuild::PhysTestWorld world_{false, 2};
  hxgl::CPhysEntity* boxes_[3] = {};
};

TEST_F(PhysBlockStackTest, RegionsPutTheWholeStackInOneBlockOfWaveZero) {
  Build(1);
  ASSERT_EQ(Solver().blocks.count, 1);
  const CPhysLcpBlock* block = Solver().blocks.items[0];
  EXPECT_EQ(block->wave, 0);
  EXPECT_EQ(Solver().waveCount, 1);
  // Three pairs: ground-box, box-box, box-box.
  EXPECT_EQ(block->pairs.count, 3);
  EXPECT_EQ(block->nodes.count, 4);
}

TEST_F(PhysBlockStackTest, ColouringNeverPutsTwoPairsSharingABoxInOneWave) {
  Build(0);
  ExpectSoundBlocks(Solver());
  std::vector<std::set<const void*>> boxesOfWave(static_cast<size_t>(Solver().waveCount));
  int32_t pairs = 0;
  for (int32_t k = 0; k < Solver().blocks.count; ++k) {
    const CPhysLcpBlock* block = Solver().blocks.items[k];
    for (int32_t p = 0; p < block->pairs.count; ++p) {
      const PhysGraphEdge* pair = block->pairs.items[p];
      ++pairs;
      for (const hxgl::PhysGraphNode* end : {pair->nodeA, pair->nodeB}) {
        if (end->dynamic == 0) continue;
        EXPECT_TRUE(boxesOfWave[static_cast<size_t>(block->wave)].insert(end).second) << "wave " << block->wave;
      }
    }
  }
  EXPECT_EQ(pairs, 3);
  EXPECT_GE(Solver().waveCount, 2);
}

TEST_F(PhysBlockStackTest, APairOfTwoBodiesAtRestNeverEntersABlock) {
  Build(1);
  // The bottom box asleep: the ground pair has no dynamic body left; the
  // pair with the middle box still has one.
  boxes_[0]->SetSleeping(true);
  ASSERT_TRUE(world_.Frame());
  for (int32_t k = 0; k < Solver().blocks.count; ++k) {
    const CPhysLcpBlock* block = Solver().blocks.items[k];
    for (int32_t p = 0; p < block->pairs.count; ++p) {
      const PhysGraphEdge* pair = block->pairs.items[p];
      EXPECT_TRUE(pair->nodeA->dynamic != 0 || pair->nodeB->dynamic != 0);
    }
  }
  EXPECT_EQ(Solver().unassignedPairCount, 0);
}

TEST_F(PhysBlockStackTest, WithoutWarmStartTheBiasedPassStartsFromZero) {
  Build(1);
  PhysIslandSolver& solver = Solver();
  ASSERT_GT(solver.blocks.count, 0);
  for (int32_t k = 0; k < solver.blocks.count; ++k) {
    CPhysLcpBlock* block = solver.blocks.items[k];
    ASSERT_NE(block->buffer, nullptr);
    ASSERT_GT(block->rowCount, 0);
    std::fill(block->impulses, block->impulses + block->rowCount, 7.0f);
    std::fill(block->biasedVelocities, block->biasedVelocities + 8 * block->bodyCount, 7.0f);
    std::fill(solver.BiasedVelocities(), solver.BiasedVelocities() + 8 * solver.bodyCount, 7.0f);
    block->warmStart = 0;
    block->biasedPass = 1;
    block->jobCode = hxgl::PHYS_JOB_START_BIASED;
    hxgl::RunBlockJob(block);
    for (int32_t r = 0; r < block->rowCount; ++r) EXPECT_EQ(block->impulses[r], 0.0f);
    for (int32_t i = 0; i < block->bodyCount; ++i) {
      for (int32_t f = 0; f < 6; ++f) EXPECT_EQ(block->BiasedVelocity(i)[f], 0.0f);
      // Scattered to the scene-wide array for its dynamic bodies only.
      const float* global = solver.BiasedVelocities() + 8 * block->globalIndices.items[i];
      EXPECT_EQ(global[0], block->nodes.items[i]->dynamic != 0 ? 0.0f : 7.0f);
    }
  }
}

TEST(PhysBlockSolver, APairPastTheRowLimitTakesAnEmptyBlockOfItsOwn) {
  PhysIslandSolver solver(nullptr, nullptr);
  TestAllocator arrays;
  hxgl::SetPhysArrayAllocator(&arrays);
  {
    // Static entities: a block only reads their global indices.
    hxgl::S_PHYS_ENTITY_DESC desc{};
    desc.staticFlag = 1;
    hxgl::CPhysEntity entities[4] = {hxgl::CPhysEntity(desc), hxgl::CPhysEntity(desc), hxgl::CPhysEntity(desc),
                                     hxgl::CPhysEntity(desc)};
    hxgl::PhysGraphNode nodes[4] = {};
    for (int k = 0; k < 4; ++k) {
      nodes[k].dynamic = 1;
      nodes[k].entity = &entities[k];
    }
    PhysGraphEdge huge{}, small{};
    huge.kind = hxgl::PHYS_CONSTRAINT_CONTACT;
    huge.constraintCount = 100;  // 300 rows
    huge.nodeA = &nodes[0];
    huge.nodeB = &nodes[1];
    small = huge;
    small.constraintCount = 2;
    small.nodeA = &nodes[2];
    small.nodeB = &nodes[3];
    solver.unassignedPairCount = 2;
    CPhysLcpBlock first(0, 0, &solver, &arrays);
    ASSERT_TRUE(hxgl::CreateBlockBodyMap(&first));
    ASSERT_TRUE(hxgl::AddPairToBlock(&first, &small));
    ASSERT_TRUE(hxgl::AddPairToBlock(&first, &huge));
    EXPECT_EQ(huge.assigned, 0);  // 6 + 300 rows would pass the limit
    CPhysLcpBlock own(1, 0, &solver, &arrays);
    ASSERT_TRUE(hxgl::CreateBlockBodyMap(&own));
    ASSERT_TRUE(hxgl::AddPairToBlock(&own, &huge));
    EXPECT_EQ(huge.assigned, 1);
    EXPECT_EQ(own.rowCount, 300);
    EXPECT_EQ(solver.unassignedPairCount, 0);
  }
  hxgl::SetPhysArrayAllocator(nullptr);
}

TEST(PhysBlockSolver, RefusedMemoryFailsTheStepMovingNothingAndTheNextStepSucceeds) {
  physbuild::PhysTestWorld world(false, 2);
  ASSERT_TRUE(world.Ok());
  ASSERT_NE(world.AddHeightFieldPlane(), nullptr);
  hxgl::CPhysEntity* box = world.AddBox({0.0f, 30.0f, 0.0f, 1.0f}, 10.0f, 10.0f, 0.0f);
  ASSERT_NE(box, nullptr);
  for (int step = 0; step < 3; ++step) ASSERT_TRUE(world.Frame());
  // Emptied solver data: the next step needs the body array, the velocity
  // buffer, the batch, the walk queue, the block and its buffers again.
  hxgl::ReleaseSolverData(world.Scene()->graph);
  size_t before = world.PhysAllocator().Tags().size();
  ASSERT_TRUE(world.Frame());
  const int32_t needed = static_cast<int32_t>(world.PhysAllocator().Tags().size() - before);
  ASSERT_GT(needed, 4);
  for (int32_t k = 1; k <= needed; ++k) {
    hxgl::ReleaseSolverData(world.Scene()->graph);
    const S_VECTOR4 held = box->GetBodyPosition();
    const S_VECTOR4 speed = box->linearVelocity;
    world.PhysAllocator().RefuseAllocation(k);
    EXPECT_FALSE(world.Frame()) << k;
    world.PhysAllocator().RefuseAllocation(0);
    EXPECT_EQ(box->GetBodyPosition().y, held.y) << k;
    EXPECT_EQ(box->linearVelocity.y, speed.y) << k;
    EXPECT_TRUE(world.Frame()) << k;
  }
}

}  // namespace
