#include "engine/physics/cloth/cloth_strand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/physics/cloth/cloth_object.h"
#include "tools/data_writers/cloth_grid_writer.h"

namespace {

using hxgl::ClothNeighbourRecord;
using hxgl::ClothStrandGroup;
using hxgl::ClothTridiagonalRow;
using hxgl::S_VECTOR4;

// A chain 0 -> 1 -> ... along `right` (B strands), unit rest lengths.
std::vector<ClothNeighbourRecord> StrandChain(uint32_t n, bool closed) {
  std::vector<ClothNeighbourRecord> records(n);
  for (uint32_t i = 0; i < n; ++i) {
    const int32_t next = i + 1 < n ? static_cast<int32_t>(i + 1) : (closed ? 0 : -1);
    records[i] = {-1, next, -1, -1, 1.0f, 1.0f};
  }
  return records;
}

struct StrandFixture {
  std::vector<ClothNeighbourRecord> records;
  alignas(16) uint8_t memory[1024] = {};
  ClothTridiagonalRow rows[16] = {};

  ClothStrandGroup* Build(uint32_t start, uint32_t anchored) {
    return BuildStrandGroupsB(memory, 1, anchored, records.data(), &start) == nullptr
               ? nullptr
               : reinterpret_cast<ClothStrandGroup*>(memory);
  }
};

TEST(ClothStrandKernels, ThreeCollinearParticlesLoseTheirRelativeVelocity) {
  StrandFixture f{StrandChain(3, false)};
  ClothStrandGroup* group = f.Build(0, 0);
  S_VECTOR4 x[3] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}};
  hxgl::UpdateStrandLinks(group, x);
  S_VECTOR4 v[3] = {{-1, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}};
  hxgl::ProjectStrandVelocities(f.rows, v, group);
  // Rows (0, 2, -1, 1) and (-1, 2, 0, 1) before the sweep; a and b stay,
  // d becomes lambda = (1, 1).
  EXPECT_FLOAT_EQ(f.rows[0].a, 0.0f);
  EXPECT_FLOAT_EQ(f.rows[0].b, 2.0f);
  EXPECT_FLOAT_EQ(f.rows[0].c, -0.5f);  // c / b after the sweep
  EXPECT_FLOAT_EQ(f.rows[1].a, -1.0f);
  EXPECT_FLOAT_EQ(f.rows[1].b, 2.0f);
  EXPECT_FLOAT_EQ(f.rows[0].d, 1.0f);
  EXPECT_FLOAT_EQ(f.rows[1].d, 1.0f);
  for (const S_VECTOR4& u : v) {
    EXPECT_NEAR(u.x, 0.0f, 1e-6f);
    EXPECT_EQ(u.y, 0.0f);
  }
}

TEST(ClothStrandKernels, ShortAnchoredAndClosedStrands) {
  // One particle: no link, nothing moves.
  {
    StrandFixture f{StrandChain(1, false)};
    ClothStrandGroup* group = f.Build(0, 0);
    EXPECT_EQ(group->count, 1u);
    S_VECTOR4 y[1] = {{3, 4, 5, 1}};
    hxgl::UpdateStrandLinks(group, y);
    hxgl::ProjectStrandLengths(f.rows, y, group, 1.0f);
    hxgl::ProjectStrandVelocities(f.rows, y, group);
    EXPECT_EQ(y[0].x, 3.0f);
  }
  // Two particles, the first anchored: only the second moves, by the whole
  // excess.
  {
    StrandFixture f{StrandChain(2, false)};
    ClothStrandGroup* group = f.Build(0, 1);
    EXPECT_EQ(group->flags, hxgl::CLOTH_STRAND_ANCHORED_START);
    S_VECTOR4 x[2] = {{0, 0, 0, 1}, {1.5f, 0, 0, 1}};
    hxgl::UpdateStrandLinks(group, x);
    hxgl::ProjectStrandLengths(f.rows, x, group, 1.0f);
    EXPECT_EQ(x[0].x, 0.0f);
    EXPECT_FLOAT_EQ(x[1].x, 1.0f);
  }
  // A closed strand: the velocity projection skips it, the length
  // projection moves each end of each link by 0.5 k x its excess.
  {
    StrandFixture f{StrandChain(3, true)};
    f.records[1].horizontalRest = 1.0f;
    ClothStrandGroup* group = f.Build(0, 0);
    EXPECT_EQ(group->flags, hxgl::CLOTH_STRAND_CLOSED);
    EXPECT_EQ(group->Links(), 3u);
    S_VECTOR4 x[3] = {{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 1, 0, 1}};
    S_VECTOR4 v[3] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 0}};
    hxgl::UpdateStrandLinks(group, x);
    hxgl::ProjectStrandVelocities(f.rows, v, group);
    EXPECT_EQ(v[0].x, 1.0f);
    // Link 0 -> 1 is 1 too long (k = 0.5: each end 0.25), 1 -> 2 is
    // sqrt(5) - 1, 2 -> 0 exact.
    hxgl::ProjectStrandLengths(f.rows, x, group, 0.5f);
    EXPECT_FLOAT_EQ(x[0].x, 0.25f);
    const float moved = 0.25f * (std::sqrt(5.0f) - 1.0f);
    EXPECT_FLOAT_EQ(x[1].x, 2.0f - 0.25f - moved * 2.0f / std::sqrt(5.0f));
  }
}

TEST(ClothStrandKernels, AWalkBackToAnAnchoredStartSetsBothEndFlags) {
  StrandFixture f{StrandChain(4, true)};
  ClothStrandGroup* group = f.Build(0, 1);
  EXPECT_EQ(group->flags, hxgl::CLOTH_STRAND_ANCHORED_START | hxgl::CLOTH_STRAND_ANCHORED_END |
                              hxgl::CLOTH_STRAND_CLOSED);
  EXPECT_EQ(group->count, 4u);
  // An open strand that merely ends on an anchored index sets no end flag.
  StrandFixture open{StrandChain(3, false)};
  EXPECT_EQ(open.Build(1, 3)->flags, hxgl::CLOTH_STRAND_ANCHORED_START);
}

TEST(ClothStrandKernels, ASingularSystemSkipsTheProjection) {
  // Straight, held at both ends: the second pivot is 1 - 1 = 0.
  ClothTridiagonalRow rows[2] = {{0, 1, -1, 0.5f}, {-1, 1, 0, 0.5f}};
  EXPECT_FALSE(hxgl::SolveTridiagonal(rows, 2));
  ClothTridiagonalRow fine[2] = {{0, 2, -1, 1}, {-1, 2, 0, 1}};
  EXPECT_TRUE(hxgl::SolveTridiagonal(fine, 2));
  // A straight two-link strand whose walk returns to an anchored start
  // would divide by zero; its open-strand projection is left undone.
  StrandFixture f{StrandChain(3, false)};
  ClothStrandGroup* group = f.Build(0, 1);
  group->flags |= hxgl::CLOTH_STRAND_ANCHORED_END;
  S_VECTOR4 x[3] = {{0, 0, 0, 1}, {1.5f, 0, 0, 1}, {3, 0, 0, 1}};
  hxgl::UpdateStrandLinks(group, x);
  hxgl::ProjectStrandLengths(f.rows, x, group, 1.0f);
  EXPECT_EQ(x[1].x, 1.5f);
}

TEST(ClothStrandKernels, ScratchSizesFromTheDescriptorsStarts) {
  // A 3 x 2 grid: A starts walk down, B starts walk right.
  datawriters::ClothGridSpec spec;
  spec.shape.columns = 3;
  spec.shape.rows = 2;
  const datawriters::M1gSimRecord record = datawriters::ClothGridRecord(spec);
  hxgl::S_MODEL_CLOTH_RECORD descriptor{};
  std::memcpy(descriptor.words, record.words.data(), sizeof descriptor.words);
  std::vector<std::vector<uint8_t>> arrays = record.arrays;
  for (size_t a = 0; a < 5; ++a) descriptor.arrays[a] = arrays[a].empty() ? nullptr : arrays[a].data();
  uint32_t rowBytes = 0;
  // T = 3 x 2 + 2 x 3 = 12 particles over G = 5 strands; L = 3.
  EXPECT_EQ(hxgl::GetStrandScratchSize(&descriptor, &rowBytes), 32u * 12 + 12u * 5);
  EXPECT_EQ(rowBytes, 16u * 3);
  // A loop that never returns to its start is refused.
  auto* records = reinterpret_cast<ClothNeighbourRecord*>(arrays[1].data());
  records[2].right = 1;
  EXPECT_EQ(hxgl::GetStrandScratchSize(&descriptor, &rowBytes), 0u);
  records[2].right = 7;  // past the particles
  EXPECT_EQ(hxgl::GetStrandScratchSize(&descriptor, &rowBytes), 0u);
  // Many starts on one long walk add up past twice the particles: refused
  // rather than a size that no longer covers the walks.
  records[2].right = -1;
  std::vector<uint32_t> starts(12, 0);
  descriptor.arrays[3] = reinterpret_cast<uint8_t*>(starts.data());
  descriptor.words[3] = 0;
  descriptor.words[4] = 12;
  EXPECT_EQ(hxgl::GetStrandScratchSize(&descriptor, &rowBytes), 0u);
}

}  // namespace
