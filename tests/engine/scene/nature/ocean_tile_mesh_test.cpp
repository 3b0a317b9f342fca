/*
 * Checks the index strips, level thresholds and texture coordinates of ocean tiles without drawing
 * anything. The fixture builds one index buffer and a table of ranges, chosen by a tile's own
 * level and the levels of two neighbours; the tests unfold a range into triangles and measure them
 * in whole rows and columns of the grid. Build has to run before Range, and a second Build
 * replaces both buffer and table.
 */
#include "engine/scene/nature/ocean_tile_mesh.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/scene/nature/ocean_half_float.h"

namespace {

using hxgl::kOceanGridSide;
using hxgl::OceanTileRange;

struct TileMeshTri {
  uint32_t v[3];
};

// The triangles a strip draws, degenerate ones left out; odd triangles are
// read with their first two vertices exchanged, as the device does.
std::vector<TileMeshTri> TileMeshTriangles(const uint16_t* indices, OceanTileRange range) {
  std::vector<TileMeshTri> out;
  // Adding 2 to i, instead of subtracting it from the unsigned count, keeps an empty range from
  // wrapping into a huge loop.
  for (uint32_t i = 0; i + 2 < range.count; ++i) {
    uint32_t a = indices[range.start + i], b = indices[range.start + i + 1];
    const uint32_t c = indices[range.start + i + 2];
    if (a == b || b == c || a == c) continue;
    // The parity comes from the position in the strip, so skipped degenerate triangles still
    // count.
    if (i % 2 != 0) std::swap(a, b);
    out.push_back({{a, b, c}});
  }
  return out;
}

int32_t TileMeshRow(uint32_t v) { return static_cast<int32_t>(v / kOceanGridSide); }
int32_t TileMeshCol(uint32_t v) { return static_cast<int32_t>(v % kOceanGridSide); }

// Twice the signed area, with columns as x and rows as y. Corners (row 0, column 0), (1, 0), (0,
// 1) give 0 * 0 - 1 * 1 = -1, and the strips are expected to wind this way.
int32_t TileMeshArea2(const TileMeshTri& t) {
  const int32_t c0 = TileMeshCol(t.v[0]), r0 = TileMeshRow(t.v[0]);
  return (TileMeshCol(t.v[1]) - c0) * (TileMeshRow(t.v[2]) - r0) -
         (TileMeshRow(t.v[1]) - r0) * (TileMeshCol(t.v[2]) - c0);
}

// The surface is 17 by 17 vertices; the ring around it, rows and columns 0 and 18, is the skirt.
bool TileMeshOnSurface(uint32_t v) {
  const int32_t r = TileMeshRow(v), c = TileMeshCol(v);
  return r >= 1 && r <= 17 && c >= 1 && c <= 17;
}

class OceanTileMeshTest : public ::testing::Test {
 protected:
  void Build(uint32_t maxDifference) {
    // 0xFFFF lies beyond the last vertex, so an index left unwritten fails the bounds check on the
    // buffer.
    indices_.assign(hxgl::CountOceanTileIndices(maxDifference), 0xFFFF);
    hxgl::BuildOceanTileIndexTable(indices_.data(), table_, maxDifference);
  }
  // x is the level of the tile past column 17 and z that of the tile past row 17.
  OceanTileRange Range(uint32_t own, uint32_t x, uint32_t z) const {
    return table_[hxgl::OceanRangeIndex(own, x, z)];
  }
  std::vector<uint16_t> indices_;
  OceanTileRange table_[hxgl::kOceanRangeCount];
};

TEST_F(OceanTileMeshTest, TheStageSeaAllowsOneLevelOfDifference) {
  EXPECT_EQ(hxgl::OceanMaxLevelDifference(10000.0f, 10000.0f, 60000.0f), 1u);
  EXPECT_EQ(hxgl::OceanMaxLevelDifference(10000.0f, 30000.0f, 60000.0f), 2u);
  Build(1);
  // The ten triples with a neighbour two levels away: five with own level 0 and five with own
  // level 2. A tile of level 1 is at most one level from its neighbours.
  const uint32_t refused[][3] = {{0, 2, 0}, {0, 2, 1}, {0, 2, 2}, {0, 0, 2}, {0, 1, 2},
                                 {2, 0, 0}, {2, 0, 1}, {2, 0, 2}, {2, 1, 0}, {2, 2, 0}};
  for (const auto& e : refused) {
    EXPECT_EQ(Range(e[0], e[1], e[2]).start, 0u);
    EXPECT_EQ(Range(e[0], e[1], e[2]).count, 0u);
  }
  // The allowed ranges follow each other in table order and fill the buffer.
  uint32_t next = 0;
  for (const OceanTileRange& range : table_) {
    if (range.count == 0) continue;
    // A range has to start where the one before it ended, so a gap or an overlap shows here.
    EXPECT_EQ(range.start, next);
    next += range.count;
  }
  EXPECT_EQ(next, indices_.size());
  for (uint16_t index : indices_) EXPECT_LT(index, hxgl::kOceanGridVertexCount);
  Build(2);
  for (const OceanTileRange& range : table_) EXPECT_GT(range.count, 0u);
}

TEST_F(OceanTileMeshTest, EqualLevelZeroHoldsTheSurfaceAndTheSkirtsOnly) {
  Build(1);
  std::set<std::vector<uint32_t>> drawn;
  uint32_t surface = 0, skirt = 0;
  std::set<std::pair<uint32_t, uint32_t>> skirtBorderEdges;
  for (const TileMeshTri& t : TileMeshTriangles(indices_.data(), Range(0, 0, 0))) {
    // Sorted vertices catch a triangle that is drawn again in another order or winding.
    std::vector<uint32_t> key(t.v, t.v + 3);
    std::sort(key.begin(), key.end());
    EXPECT_TRUE(drawn.insert(key).second) << "drawn twice";
    int32_t onSurface = 0;
    for (uint32_t v : t.v) onSurface += TileMeshOnSurface(v) ? 1 : 0;
    if (onSurface == 3) {
      ++surface;
      EXPECT_EQ(TileMeshArea2(t), -1);
      continue;
    }
    // A skirt flap: a unit quad between a border and its skirt line.
    ++skirt;
    const auto [rmin, rmax] = std::minmax({TileMeshRow(t.v[0]), TileMeshRow(t.v[1]), TileMeshRow(t.v[2])});
    const auto [cmin, cmax] = std::minmax({TileMeshCol(t.v[0]), TileMeshCol(t.v[1]), TileMeshCol(t.v[2])});
    // With a non-zero area neither extent can be 0, so a sum of 2 means one row by one column.
    EXPECT_EQ((rmax - rmin) + (cmax - cmin), 2);
    EXPECT_LT(TileMeshArea2(t), 0);
    for (int e = 0; e < 3; ++e) {
      const uint32_t p = std::min(t.v[e], t.v[(e + 1) % 3]), q = std::max(t.v[e], t.v[(e + 1) % 3]);
      if (TileMeshOnSurface(p) && TileMeshOnSurface(q)) {
        EXPECT_TRUE(skirtBorderEdges.insert({p, q}).second);
      }
    }
  }
  // 16 x 16 cells of two triangles are 512; four sides with 16 flaps of two triangles are 128.
  EXPECT_EQ(surface, 512u);
  EXPECT_EQ(skirt, 4u * 16u * 2u);
  EXPECT_EQ(skirtBorderEdges.size(), 4u * 16u);
}

// For every allowed triple: the surface is covered once (area and shared
// edges), each border is cut exactly at the step of the tile on that side,
// so neighbours meet on the same vertices and edges.
TEST_F(OceanTileMeshTest, EveryRangeCoversTheSurfaceAndMeetsItsNeighbours) {
  for (uint32_t maxDifference : {1u, 2u}) {
    Build(maxDifference);
    for (uint32_t own = 0; own < 3; ++own) {
      for (uint32_t x = 0; x < 3; ++x) {
        for (uint32_t z = 0; z < 3; ++z) {
          const OceanTileRange range = Range(own, x, z);
          if (range.count == 0) continue;
          SCOPED_TRACE(testing::Message() << own << x << z);
          int32_t area = 0;
          std::map<std::pair<uint32_t, uint32_t>, int32_t> edges;
          // Border segments, as (from, to) along rows or columns.
          std::set<std::pair<int32_t, int32_t>> borderRow1, borderCol1, borderRow17, borderCol17;
          for (const TileMeshTri& t : TileMeshTriangles(indices_.data(), range)) {
            if (!(TileMeshOnSurface(t.v[0]) && TileMeshOnSurface(t.v[1]) && TileMeshOnSurface(t.v[2])))
              continue;
            EXPECT_LT(TileMeshArea2(t), 0);
            // Coarser triangles are larger, but twice the 16 x 16 area stays 512 at any level.
            area += -TileMeshArea2(t);
            for (int e = 0; e < 3; ++e) {
              const uint32_t p = t.v[e], q = t.v[(e + 1) % 3];
              // Edges keep their direction. Two triangles with the same winding run along a shared
              // edge in opposite directions, so a directed edge occurs once and an inner one needs
              // its reverse. A long edge against two short ones has none and counts as a gap.
              ++edges[{p, q}];
              const int32_t pr = TileMeshRow(p), qr = TileMeshRow(q), pc = TileMeshCol(p), qc = TileMeshCol(q);
              auto seg = [](int32_t a, int32_t b) { return std::make_pair(std::min(a, b), std::max(a, b)); };
              if (pr == 1 && qr == 1) borderRow1.insert(seg(pc, qc));
              if (pr == 17 && qr == 17) borderRow17.insert(seg(pc, qc));
              if (pc == 1 && qc == 1) borderCol1.insert(seg(pr, qr));
              if (pc == 17 && qc == 17) borderCol17.insert(seg(pr, qr));
            }
          }
          EXPECT_EQ(area, 512);
          for (const auto& [edge, count] : edges) {
            EXPECT_EQ(count, 1);
            const bool border = (TileMeshRow(edge.first) == TileMeshRow(edge.second) &&
                                 (TileMeshRow(edge.first) == 1 || TileMeshRow(edge.first) == 17)) ||
                                (TileMeshCol(edge.first) == TileMeshCol(edge.second) &&
                                 (TileMeshCol(edge.first) == 1 || TileMeshCol(edge.first) == 17));
            if (!border) {
              EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << "a gap";
            }
          }
          auto steps = [](int32_t step) {
            std::set<std::pair<int32_t, int32_t>> out;
            for (int32_t a = 1; a < 17; a += step) out.insert({a, a + step});
            return out;
          };
          // A tile cuts its first row and column at its own step and the last ones at the
          // neighbour's. With x at level 2, column 17 has the edges 1-5, 5-9, 9-13 and 13-17, the
          // same as column 1 of that neighbour.
          EXPECT_EQ(borderRow1, steps(1 << own));
          EXPECT_EQ(borderCol1, steps(1 << own));
          EXPECT_EQ(borderCol17, steps(1 << x));
          EXPECT_EQ(borderRow17, steps(1 << z));
        }
      }
    }
  }
}

TEST(OceanTileLevels, ThresholdsPickTheLevelOfADistance) {
  float thresholds[3];
  hxgl::BuildOceanLevelThresholds(thresholds, 10000.0f, 8000.0f, 60000.0f);
  EXPECT_EQ(thresholds[0], 0.0f);
  EXPECT_EQ(thresholds[1], 25000.0f);
  EXPECT_EQ(thresholds[2], 45000.0f);
  // A distance equal to a threshold keeps the finer level: 25000 stays at 0 and 25001 takes 1.
  // Negative distances end at level 0 and huge ones at level 2.
  const std::pair<float, uint32_t> cases[] = {
      {-5.0f, 0}, {0.0f, 0}, {25000.0f, 0}, {25001.0f, 1}, {45000.0f, 1}, {45001.0f, 2}, {1e9f, 2}};
  for (const auto& [distance, level] : cases) {
    EXPECT_EQ(hxgl::SelectOceanLevel(thresholds, distance), level) << distance;
  }
}

TEST(OceanTileTexcoords, ClampToTheSurfaceAndStepBySixteenths) {
  hxgl::OceanGridTexcoord t[hxgl::kOceanGridVertexCount];
  hxgl::FillOceanGridTexcoords(t);
  // 0x3C00 is 1.0 as a half float.
  const uint16_t zero = 0, one = 0x3C00;
  for (uint32_t k = 0; k < kOceanGridSide; ++k) {
    EXPECT_EQ(t[k].u, k <= 1 ? zero : k >= 17 ? one : hxgl::FloatToHalfTruncated((k - 1) / 16.0f));
    EXPECT_EQ(t[k].v, zero);                               // row 0 skirt
    EXPECT_EQ(t[18 * kOceanGridSide + k].v, one);          // row 18 skirt
    EXPECT_EQ(t[k * kOceanGridSide + 18].u, one);          // column 18 skirt
    EXPECT_EQ(t[k * kOceanGridSide].u, zero);              // column 0 skirt
  }
  // Column 9 is (9 - 1) / 16 = 0.5 and row 5 is (5 - 1) / 16 = 0.25.
  EXPECT_EQ(hxgl::HalfToFloat(t[5 * kOceanGridSide + 9].u), 0.5f);
  EXPECT_EQ(hxgl::HalfToFloat(t[5 * kOceanGridSide + 9].v), 0.25f);
}

}  // namespace
