/*
 * Checks the height and normal queries on a periodic ocean grid in two ways. Regular lattices with
 * simple height formulas give answers that can be worked out by hand, and finished wave tiles are
 * compared with a slow search over the grid's triangles. A view holds the grid as a raw pointer,
 * so the vector or tile behind it has to outlive the queries. World x = 0 is the left edge of a
 * patch, while vertices are stored around the patch centre.
 */
#include "engine/scene/nature/ocean_surface_query.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/scene/camera.h"
#include "engine/scene/nature/ocean_half_float.h"
#include "tests/engine/scene/nature/ocean_wave_test_support.h"

namespace {

using hxgl::kOceanGridSide;
using hxgl::OceanGridVertex;
using hxgl::S_VECTOR4;

// Sixteen cells to a side make each 100 wide and 50 deep; the unequal sides let a mix-up of x and
// z show.
constexpr float kQuerySizeX = 1600.0f;
constexpr float kQuerySizeZ = 800.0f;

// A regular (undisplaced) grid whose sample (row i, column j) has height
// height(i, j), with the wrap rows, wrap columns and skirts of a real one.
template <typename Height>
std::vector<OceanGridVertex> QueryLatticeGrid(Height height) {
  std::vector<OceanGridVertex> grid(hxgl::kOceanGridVertexCount);
  for (uint32_t r = 0; r < kOceanGridSide; ++r) {
    for (uint32_t c = 0; c < kOceanGridSide; ++c) {
      // Rows 1 to 17 hold samples 0 to 16; row 0 repeats sample 0 and row 18 repeats sample 16, so
      // the skirts lie on the border.
      const int32_t i = std::clamp<int32_t>(static_cast<int32_t>(r) - 1, 0, 16);
      const int32_t j = std::clamp<int32_t>(static_cast<int32_t>(c) - 1, 0, 16);
      OceanGridVertex& v = grid[r * kOceanGridSide + c];
      v.x = j * kQuerySizeX / 16.0f - kQuerySizeX / 2.0f;
      v.z = i * kQuerySizeZ / 16.0f - kQuerySizeZ / 2.0f;
      v.y = height(i % 16, j % 16);
      v.normalX = v.normalZ = 0;
    }
  }
  return grid;
}

hxgl::OceanSurfaceView QueryView(const OceanGridVertex* grid, float seaLevel = 0.0f) {
  return {grid, kQuerySizeX, kQuerySizeZ, seaLevel, 5000.0f};
}

TEST(OceanBilinearQuery, FindsTheCellOfNegativeAndRepeatedPositions) {
  const std::vector<OceanGridVertex> grid =
      QueryLatticeGrid([](int32_t i, int32_t j) { return static_cast<float>(j * 10 + i); });
  const hxgl::OceanSurfaceView view = QueryView(grid.data(), 100.0f);
  // x = -1 lies in the last column, between sample 15 (height 150) and the
  // wrap copy of sample 0 (height 0).
  S_VECTOR4 p{-1.0f, 7.0f, 0.0f, 1.0f};
  // Wrapped, x is 1599, 99% of the way from sample 15 at 1500 to the copy at 1600, so 1% of 150 is
  // left above the sea level.
  EXPECT_NEAR(hxgl::OceanBilinearHeight(view, &p), 100.0f + 150.0f * 0.01f, 1e-3f);
  EXPECT_EQ(p.x, -1.0f);
  // On a sample, the sample's height; whole patches later, the same answer.
  for (float shift : {0.0f, 1.0f, -1.0f, 3.0f}) {
    // Row 2, column 3 has height 3 * 10 + 2 = 32. x and z shift in opposite directions, so both
    // axes see positive and negative patches.
    S_VECTOR4 q{3 * 100.0f + shift * kQuerySizeX, 0.0f, 2 * 50.0f - shift * kQuerySizeZ, 1.0f};
    EXPECT_NEAR(hxgl::OceanBilinearHeight(view, &q), 100.0f + 32.0f, 1e-3f) << shift;
  }
  // Positions that hold no cell still answer.
  S_VECTOR4 wild{std::nanf(""), 0.0f, 1e30f, 1.0f};
  // No cell is the right one, so the height is not compared. The normal can be, as the whole
  // lattice points straight up.
  hxgl::OceanBilinearHeight(view, &wild);
  S_VECTOR4 normal{};
  hxgl::OceanBilinearHeightAndNormal(view, &wild, &normal);
  EXPECT_EQ(normal.y, 1.0f);
}

TEST(OceanBilinearQuery, BlendsTheCornerNormals) {
  std::vector<OceanGridVertex> grid = QueryLatticeGrid([](int32_t, int32_t) { return 0.0f; });
  // Tilt the two right-hand corners of cell (0, 0) towards +x.
  for (uint32_t r : {1u, 2u}) grid[r * kOceanGridSide + 2].normalX = hxgl::FloatToHalfTruncated(0.6f);
  const hxgl::OceanSurfaceView view = QueryView(grid.data());
  S_VECTOR4 p{50.0f, 0.0f, 10.0f, 1.0f}, n{};
  hxgl::OceanBilinearHeightAndNormal(view, &p, &n);
  // Half-way: (0, 1, 0) and (0.6, 0.8, 0) blended and normalised.
  EXPECT_NEAR(n.x, 0.3f / std::sqrt(0.09f + 0.81f), 1e-3f);
  EXPECT_NEAR(n.y, 0.9f / std::sqrt(0.09f + 0.81f), 1e-3f);
  EXPECT_EQ(n.w, 0.0f);
}

TEST(OceanSurfaceQuery, AgreesWithTheBilinearQueryOnAPlanarRegularGrid) {
  const std::vector<OceanGridVertex> grid =
      QueryLatticeGrid([](int32_t i, int32_t j) { return 3.0f * j + 2.0f * i; });
  const hxgl::OceanSurfaceView view = QueryView(grid.data(), -5.0f);
  // 3j + 2i has no product term, so blending four corners or three gives the same height inside a
  // cell; on a curved surface the two queries would differ.
  for (float x = 0.0f; x < 15 * 100.0f; x += 37.3f) {
    for (float z = 0.0f; z < 15 * 50.0f; z += 21.7f) {
      S_VECTOR4 a{x, 0.0f, z, 1.0f}, b = a;
      hxgl::OceanBilinearHeight(view, &a);
      ASSERT_TRUE(hxgl::OceanSurfaceHeight(view, &b, nullptr, nullptr)) << x << " " << z;
      EXPECT_NEAR(b.y, a.y, 1e-3f) << x << " " << z;
    }
  }
  // On a vertex: that vertex's height, with the normal's w of 1.
  S_VECTOR4 p{500.0f, 0.0f, 150.0f, 1.0f}, n{};
  ASSERT_TRUE(hxgl::OceanSurfaceHeight(view, &p, &n, nullptr));
  // 500 / 100 is column 5 and 150 / 50 is row 3: -5 + 15 + 6 = 16.
  EXPECT_FLOAT_EQ(p.y, -5.0f + 3.0f * 5 + 2.0f * 3);
  EXPECT_EQ(n.w, 1.0f);
  // Unlike the bilinear query, this one refuses a position that is not a number and leaves y as it
  // was.
  S_VECTOR4 bad{std::nanf(""), 4.0f, 0.0f, 1.0f};
  EXPECT_FALSE(hxgl::OceanSurfaceHeight(view, &bad, nullptr, nullptr));
  EXPECT_EQ(bad.y, 4.0f);
}

// The height at p from every triangle of every cell that holds it.
bool QueryBruteForce(const OceanGridVertex* g, float x, float z, float* height) {
  // Displaced vertices can cross the patch border, so a point near an edge may lie in a triangle
  // of the neighbouring copy. Trying one patch to each side covers that.
  for (float ox : {0.0f, kQuerySizeX, -kQuerySizeX}) {
    for (float oz : {0.0f, kQuerySizeZ, -kQuerySizeZ}) {
      // fmod keeps the sign of x: -100 becomes -100 - 800 = -900, left of the grid, and the shift
      // by +1600 brings it to 700.
      const double px = std::fmod(static_cast<double>(x), kQuerySizeX) - kQuerySizeX / 2.0 + ox;
      const double pz = std::fmod(static_cast<double>(z), kQuerySizeZ) - kQuerySizeZ / 2.0 + oz;
      for (uint32_t b = 0; b < 16; ++b) {
        for (uint32_t a = 0; a < 16; ++a) {
          const OceanGridVertex* A = &g[(b + 1) * kOceanGridSide + a + 1];
          const OceanGridVertex* B = &g[(b + 1) * kOceanGridSide + a + 2];
          const OceanGridVertex* C = &g[(b + 2) * kOceanGridSide + a + 1];
          const OceanGridVertex* D = &g[(b + 2) * kOceanGridSide + a + 2];
          // Both triangles share the diagonal from B to C. The split matters: in a cell that is
          // not flat, the other diagonal would give other heights.
          const OceanGridVertex* tris[2][3] = {{A, C, B}, {D, B, C}};
          for (const auto& t : tris) {
            const double x0 = t[0]->x, z0 = t[0]->z, x1 = t[1]->x, z1 = t[1]->z, x2 = t[2]->x, z2 = t[2]->z;
            const double det = (x1 - x0) * (z2 - z0) - (x2 - x0) * (z1 - z0);
            if (det == 0.0) continue;
            const double l1 = ((px - x0) * (z2 - z0) - (x2 - x0) * (pz - z0)) / det;
            const double l2 = ((x1 - x0) * (pz - z0) - (px - x0) * (z1 - z0)) / det;
            const double l0 = 1.0 - l1 - l2;
            // The small tolerance keeps a point on a shared edge from being rejected by both
            // neighbours through rounding.
            if (l0 < -1e-6 || l1 < -1e-6 || l2 < -1e-6) continue;
            *height = static_cast<float>(l0 * t[0]->y + l1 * t[1]->y + l2 * t[2]->y);
            return true;
          }
        }
      }
    }
  }
  return false;
}

class OceanChoppyQueryTest : public OceanWaveEnv {};

TEST_F(OceanChoppyQueryTest, TheWalkFindsTheTriangleABruteForceSearchFinds) {
  for (uint32_t seed : {7u, 99u, 2024u}) {
    OceanWaveSettings s;
    s.sizeX = kQuerySizeX;
    s.sizeZ = kQuerySizeZ;
    s.seed = seed;
    s.choppiness = 1.5f;
    s.waveHeight = 200.0f;
    hxgl::CDX9ChoppyWaterTile* tile = WavesTile(s);
    ASSERT_NE(tile, nullptr);
    const OceanGridVertex* g = tile->GetFinishedGrid();
    // The displacement must move samples by a fair part of a cell.
    float moved = 0.0f;
    for (uint32_t c = 1; c <= 16; ++c) {
      // Column c rests at (c - 1) * 100 - 800 when undisplaced. With little movement the resting
      // cell would nearly always be the right one, and the comparison would prove little.
      moved = std::max(moved, std::abs(g[5 * kOceanGridSide + c].x - ((c - 1) * 100.0f - 800.0f)));
    }
    ASSERT_GT(moved, 20.0f) << seed;
    const hxgl::OceanSurfaceView view = QueryView(g, 10.0f);
    uint32_t found = 0;
    // 35 by 22 points, 770 for each seed, on both sides of zero. More than 500 must be found, or
    // the test could pass with both searches failing.
    for (float x = -3000.0f; x < 3000.0f; x += 173.1f) {
      for (float z = -1000.0f; z < 1000.0f; z += 91.3f) {
        float expected = 0.0f;
        const bool there = QueryBruteForce(g, x, z, &expected);
        S_VECTOR4 p{x, 0.0f, z, 1.0f};
        const bool walked = hxgl::OceanSurfaceHeight(view, &p, nullptr, nullptr);
        EXPECT_EQ(walked, there) << x << " " << z;
        if (walked && there) {
          ++found;
          EXPECT_NEAR(p.y, 10.0f + expected, 1e-2f) << x << " " << z;
        }
      }
    }
    EXPECT_GT(found, 500u);
  }
}

TEST_F(OceanChoppyQueryTest, WavesFadeTowardsTheFarDistanceAhead) {
  OceanWaveSettings s;
  s.sizeX = kQuerySizeX;
  s.sizeZ = kQuerySizeZ;
  s.choppiness = 0.5f;
  s.waveHeight = 200.0f;
  hxgl::CDX9ChoppyWaterTile* tile = WavesTile(s);
  ASSERT_NE(tile, nullptr);
  const hxgl::OceanSurfaceView view = QueryView(tile->GetFinishedGrid(), 3.0f);
  hxgl::S_CAMERA camera{};
  camera.eye = {1000.0f, 50.0f, 0.0f, 1.0f};
  camera.target = {0.0f, 0.0f, 0.0f, 1.0f};  // looking towards -x
  for (float x : {1000.0f, 1234.0f, 6100.0f}) {
    S_VECTOR4 plain{x, 0.0f, 321.0f, 1.0f}, faded = plain, n1{}, n2{};
    ASSERT_TRUE(hxgl::OceanSurfaceHeight(view, &plain, &n1, nullptr));
    ASSERT_TRUE(hxgl::OceanSurfaceHeight(view, &faded, &n2, &camera));
    // At or behind the eye: factor 1.
    EXPECT_FLOAT_EQ(faded.y, plain.y);
    EXPECT_FLOAT_EQ(n2.x, n1.x);
  }
  // The far distance (5,000) ahead and beyond: flat water at sea level.
  for (float x : {1000.0f - 5000.0f, -6000.0f}) {
    // These lie 5000 and 7000 ahead of the eye; the sideways offset of 321 does not count towards
    // the distance.
    S_VECTOR4 p{x, 0.0f, 321.0f, 1.0f}, n{};
    ASSERT_TRUE(hxgl::OceanSurfaceHeight(view, &p, &n, &camera));
    EXPECT_EQ(p.y, 3.0f);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 1.0f);
    EXPECT_EQ(n.z, 0.0f);
  }
  // Half-way: half the height above sea level.
  S_VECTOR4 plain{-1500.0f, 0.0f, 321.0f, 1.0f}, half = plain;
  ASSERT_TRUE(hxgl::OceanSurfaceHeight(view, &plain, nullptr, nullptr));
  ASSERT_TRUE(hxgl::OceanSurfaceHeight(view, &half, nullptr, &camera));
  // -1500 is 2500 ahead, half of 5000. The factor scales the part above sea level 3, not the whole
  // height.
  EXPECT_NEAR(half.y - 3.0f, (plain.y - 3.0f) * 0.5f, 1e-3f);
}

TEST(OceanWaveAmplitudeQuery, IsTheSmallerOfTheBoxHeights) {
  // The box lists its maximum first: 12 above and 7 below give 7, and with 30 below the 12 is
  // smaller.
  hxgl::OceanGridBox box{{0, 12.0f, 0, 0}, {0, -7.0f, 0, 0}};
  EXPECT_EQ(hxgl::OceanWaveAmplitude(box), 7.0f);
  box.min.y = -30.0f;
  EXPECT_EQ(hxgl::OceanWaveAmplitude(box), 12.0f);
}

}  // namespace
