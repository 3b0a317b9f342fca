/*
 * Checks the strided transform against a direct sum, then builds whole wave tiles and inspects the
 * grid and bounding box they hand over. Tiles come from the fixture's CreateTile or WavesTile, and
 * Step takes them to a given time, so the grid tests look at finished passes. In a grid, rows and
 * columns 1 to 16 hold the patch, 17 repeats 1 one patch size further on, and 0 and 18 are skirts
 * below the edge. Settings of a living tile change only while no pass reads them.
 */
#include "engine/scene/nature/choppy_water_tile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>

#include "engine/scene/nature/ocean_fft.h"
#include "engine/scene/nature/ocean_half_float.h"
#include "tests/engine/scene/nature/ocean_wave_test_support.h"
#include "tests/support/test_allocator.h"

namespace {

using hxgl::kOceanGridSide;
using hxgl::OceanGridVertex;

TEST(OceanFft, EqualsANaiveTransformForEveryLengthAndStride) {
  for (uint32_t n : {1u, 2u, 4u, 8u, 16u}) {
    for (uint32_t stride : {1u, 3u}) {
      // The 99 marks elements the transform must not touch. With n = 4 and stride 3 the values sit
      // at 0, 3, 6 and 9, so element 1 has to come back as 99.
      std::vector<float> re(n * stride, 99.0f), im(n * stride, 99.0f);
      std::vector<std::complex<double>> input(n);
      for (uint32_t j = 0; j < n; ++j) {
        re[j * stride] = std::sin(1.7f * j + 0.3f) * 5.0f;
        im[j * stride] = std::cos(0.9f * j * j) * 2.0f;
        // The input is kept apart because the transform overwrites re and im. It is read back from
        // the float arrays, so both sides start from the same rounded values.
        input[j] = {re[j * stride], im[j * stride]};
      }
      // Eight entries must be enough for the longest transform here, so the table builder may
      // write at most n / 2 factors for n = 16.
      float cosTable[8] = {}, negSinTable[8] = {};
      hxgl::BuildOceanTwiddles(cosTable, negSinTable, n);
      hxgl::OceanFft(re.data(), im.data(), n, stride, cosTable, negSinTable);
      for (uint32_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0.0;
        // The exponent is negative and nothing is divided by n, so at k = 0 the result is the
        // plain sum of the inputs. The product runs left to right in double, which keeps j * k / n
        // from becoming an integer division.
        for (uint32_t j = 0; j < n; ++j) sum += input[j] * std::polar(1.0, -2.0 * M_PI * j * k / n);
        EXPECT_NEAR(re[k * stride], sum.real(), 1e-3) << n << " " << k;
        EXPECT_NEAR(im[k * stride], sum.imag(), 1e-3) << n << " " << k;
      }
      // Elements between the strided ones are left alone.
      if (stride > 1) {
        EXPECT_EQ(re[1], 99.0f);
      }
    }
  }
}

class ChoppyWaterTileTest : public OceanWaveEnv {};

TEST_F(ChoppyWaterTileTest, CreateRefusesBadWorkerCountsSizesAndIndexCounts) {
  // These are zero, two counts that are not powers of two, and a power of two above the largest
  // accepted count, 16.
  for (uint32_t workers : {0u, 3u, 5u, 32u}) {
    OceanWaveSettings s;
    s.workers = workers;
    EXPECT_EQ(CreateTile(s), nullptr) << workers;
  }
  for (uint32_t workers : {1u, 2u, 4u, 8u, 16u}) {
    OceanWaveSettings s;
    s.workers = workers;
    hxgl::CDX9ChoppyWaterTile* tile = CreateTile(s);
    ASSERT_NE(tile, nullptr) << workers;
    EXPECT_EQ(tile->GetWorkerCount(), workers);
    EXPECT_EQ(tile->GetLevelCount(), 3u);
  }
  OceanWaveSettings zeroSize;
  zeroSize.sizeX = 0.0f;
  EXPECT_EQ(CreateTile(zeroSize), nullptr);
  OceanWaveSettings zeroPeriod;
  zeroPeriod.period = 0.0f;
  EXPECT_EQ(CreateTile(zeroPeriod), nullptr);
  std::vector<uint16_t> small(10);
  // The 10 is the room in small, too little for the mesh's index table. Creation has to fail here,
  // because going on would write past the caller's memory.
  EXPECT_EQ(hxgl::CDX9ChoppyWaterTile::Create(nullptr, small.data(), 100.0f, 100.0f, 100.0f, 1, 10, {3, 1}),
            nullptr);
}

TEST_F(ChoppyWaterTileTest, AFailedAllocationLeavesNothingBehind) {
  TestAllocator allocator;
  // The refusal does not last: the second creation below uses the same allocator and must succeed.
  allocator.RefuseAllocation(1);
  EXPECT_EQ(CreateTile({}, &allocator), nullptr);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  hxgl::CDX9ChoppyWaterTile* tile = CreateTile({}, &allocator);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(allocator.Tags()[0].kind, 27u);
  // The mesh's table went into the caller's index memory.
  const hxgl::OceanTileRange range = tile->GetRangeTable()[hxgl::OceanRangeIndex(1, 1, 1)];
  EXPECT_GT(range.count, 0u);
  // The first index of the range has to name a vertex of the grid, which shows that the range
  // table and the index memory belong together.
  EXPECT_LT(indices_[range.start], hxgl::kOceanGridVertexCount);
  tile->Release();
  // The test has released the tile itself, so the list is emptied to leave no pointer to a
  // destroyed tile in the fixture.
  tiles_.clear();
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST_F(ChoppyWaterTileTest, NoWindOrNoWaveHeightGivesTheFlatRegularGrid) {
  OceanWaveSettings noWind;
  noWind.windX = noWind.windZ = 0.0f;
  // Choppiness stays on in both settings, so that a sideways shift left over from a spectrum that
  // is not zero would show in x and z.
  noWind.choppiness = 1.0f;
  OceanWaveSettings noHeight;
  noHeight.waveHeight = 0.0f;
  noHeight.choppiness = 1.0f;
  for (const OceanWaveSettings& s : {noWind, noHeight}) {
    hxgl::CDX9ChoppyWaterTile* tile = WavesTile(s);
    ASSERT_NE(tile, nullptr);
    const OceanGridVertex* grid = tile->GetFinishedGrid();
    for (uint32_t r = 1; r <= 16; ++r) {
      for (uint32_t c = 1; c <= 16; ++c) {
        const OceanGridVertex& v = grid[r * kOceanGridSide + c];
        EXPECT_EQ(v.y, 0.0f);
        // The regular grid is centred on the origin: column 1 lies at -sizeX / 2 and column 9 at 8
        // / 16 of the size, which is x = 0.
        EXPECT_FLOAT_EQ(v.x, (c - 1) * s.sizeX / 16.0f - s.sizeX / 2.0f);
        EXPECT_FLOAT_EQ(v.z, (r - 1) * s.sizeZ / 16.0f - s.sizeZ / 2.0f);
        // The mask drops the sign bit of the half float, so both +0 and -0 count as no slope.
        EXPECT_EQ(v.normalX & 0x7FFF, 0);
      }
    }
    EXPECT_EQ(tile->GetFinishedBox().max.y, 0.0f);
    EXPECT_EQ(tile->GetFinishedBox().min.y, 0.0f);
  }
}

TEST_F(ChoppyWaterTileTest, WrapRowsRepeatThePatchAndSkirtsHangTenBelow) {
  OceanWaveSettings s;
  s.choppiness = 1.5f;
  hxgl::CDX9ChoppyWaterTile* tile = WavesTile(s);
  ASSERT_NE(tile, nullptr);
  const OceanGridVertex* g = tile->GetFinishedGrid();
  auto at = [&](uint32_t r, uint32_t c) { return g[r * kOceanGridSide + c]; };
  // True if b is a moved by the given offset with the same normal. The comparison is exact, so a
  // wrap or skirt vertex has to come from its source by one addition; one computed anew could
  // differ in the last bit.
  auto same = [](const OceanGridVertex& a, const OceanGridVertex& b, float dx, float dy, float dz) {
    return a.x + dx == b.x && a.y + dy == b.y && a.z + dz == b.z && a.normalX == b.normalX &&
           a.normalZ == b.normalZ;
  };
  bool waves = false;
  for (uint32_t r = 1; r <= 17; ++r) {
    EXPECT_TRUE(same(at(r, 1), at(r, 17), s.sizeX, 0.0f, 0.0f)) << r;
    EXPECT_TRUE(same(at(r, 1), at(r, 0), 0.0f, -10.0f, 0.0f)) << r;
    EXPECT_TRUE(same(at(r, 17), at(r, 18), 0.0f, -10.0f, 0.0f)) << r;
  }
  // Columns 0 and 18 are included, so the wrap from row 1 to row 17 must hold for the side skirts
  // too.
  for (uint32_t c = 0; c <= 18; ++c) {
    EXPECT_TRUE(same(at(1, c), at(17, c), 0.0f, 0.0f, s.sizeZ)) << c;
    // A skirt corner has no surface vertex straight beside it and hangs from the nearest one: (0,
    // 0) lies below (1, 1), and (0, 18) below (1, 17).
    const uint32_t nearest = std::clamp<uint32_t>(c, 1, 17);
    EXPECT_TRUE(same(at(1, nearest), at(0, c), 0.0f, -10.0f, 0.0f)) << c;
    EXPECT_TRUE(same(at(17, nearest), at(18, c), 0.0f, -10.0f, 0.0f)) << c;
    // A flat grid would pass many of the comparisons above without proving anything, so at least
    // one height has to differ between rows 5 and 6.
    waves = waves || at(5, c).y != at(6, c).y;
  }
  EXPECT_TRUE(waves);
  // The box holds the surface (with the wrap copies) and not the skirts.
  const hxgl::OceanGridBox& box = tile->GetFinishedBox();
  // The members are given as max, then min. Each starts beyond any real vertex on the wrong side,
  // so the first vertex replaces both. The fourth component must be 0 because memcmp compares it
  // as well.
  hxgl::OceanGridBox expected{{-1e30f, -1e30f, -1e30f, 0.0f}, {1e30f, 1e30f, 1e30f, 0.0f}};
  for (uint32_t r = 1; r <= 17; ++r) {
    for (uint32_t c = 1; c <= 17; ++c) {
      const OceanGridVertex v = at(r, c);
      expected.max = {std::max(expected.max.x, v.x), std::max(expected.max.y, v.y),
                      std::max(expected.max.z, v.z), 0.0f};
      expected.min = {std::min(expected.min.x, v.x), std::min(expected.min.y, v.y),
                      std::min(expected.min.z, v.z), 0.0f};
    }
  }
  EXPECT_EQ(std::memcmp(&box, &expected, sizeof(box)), 0);
}

TEST_F(ChoppyWaterTileTest, TheCentreWaveVectorCarriesNoMeanHeightOrShift) {
  OceanWaveSettings s;
  s.choppiness = 2.0f;
  hxgl::CDX9ChoppyWaterTile* tile = WavesTile(s);
  ASSERT_NE(tile, nullptr);
  const OceanGridVertex* g = tile->GetFinishedGrid();
  // The sum over the patch picks out the k = 0 term alone.
  double height = 0.0, shiftX = 0.0, peak = 0.0;
  // Only rows and columns 1 to 16 are summed. Row and column 17 are copies and would count two
  // edges twice, which spoils the cancelling of the other waves.
  for (uint32_t r = 1; r <= 16; ++r) {
    for (uint32_t c = 1; c <= 16; ++c) {
      const OceanGridVertex& v = g[r * kOceanGridSide + c];
      height += v.y;
      shiftX += v.x - ((c - 1) * s.sizeX / 16.0f - s.sizeX / 2.0f);
      peak = std::max(peak, std::abs(static_cast<double>(v.y)));
    }
  }
  // The tolerances below scale with the peak, so a nearly flat sea would make them meaningless.
  ASSERT_GT(peak, 0.1);
  EXPECT_NEAR(height / 256.0, 0.0, peak * 1e-4);
  EXPECT_NEAR(shiftX / 256.0, 0.0, peak * 1e-3);
}

TEST_F(ChoppyWaterTileTest, WorkerCountsAndTilesOfOneSeedGiveTheSameGrid) {
  OceanWaveSettings s;
  s.choppiness = 1.0f;
  std::vector<OceanGridVertex> reference;
  for (uint32_t workers : {1u, 2u, 4u, 16u}) {
    s.workers = workers;
    hxgl::CDX9ChoppyWaterTile* tile = WavesTile(s);
    ASSERT_NE(tile, nullptr);
    // A few frames, so that the two grids and the barriers are all used.
    for (float t : {4.0f, 4.5f, 5.0f}) Step(tile, t);
    // Every worker count goes through the same times, so the grids must agree bit for bit. A
    // result that depended on how the work is divided, even in rounding, would fail here.
    const OceanGridVertex* g = tile->GetFinishedGrid();
    if (reference.empty()) {
      reference.assign(g, g + hxgl::kOceanGridVertexCount);
    } else {
      EXPECT_EQ(std::memcmp(reference.data(), g, sizeof(OceanGridVertex) * reference.size()), 0)
          << workers;
    }
  }
  // The other settings stay as the last round left them, with 16 workers, so only the seed
  // differs.
  s.seed = 54321;
  hxgl::CDX9ChoppyWaterTile* other = WavesTile(s);
  ASSERT_NE(other, nullptr);
  Step(other, 5.0f);
  EXPECT_NE(std::memcmp(reference.data(), other->GetFinishedGrid(),
                        sizeof(OceanGridVertex) * reference.size()),
            0);
}

TEST_F(ChoppyWaterTileTest, TheSurfaceRepeatsAfterOnePeriod) {
  OceanWaveSettings s;
  s.choppiness = 1.0f;
  hxgl::CDX9ChoppyWaterTile* tile = WavesTile(s);
  ASSERT_NE(tile, nullptr);
  // The early grid is copied because the tile goes on writing its own grids in later steps.
  std::vector<OceanGridVertex> early(tile->GetFinishedGrid(), tile->GetFinishedGrid() + hxgl::kOceanGridVertexCount);
  const OceanGridVertex* later = Step(tile, s.time + s.period);
  const OceanGridVertex* other = nullptr;
  float largest = 0.0f;
  for (uint32_t i = 0; i < hxgl::kOceanGridVertexCount; ++i) {
    largest = std::max(largest, std::abs(early[i].y));
    EXPECT_NEAR(later[i].y, early[i].y, 0.05f) << i;
    EXPECT_NEAR(later[i].x, early[i].x, 0.05f) << i;
  }
  // A tolerance of 0.05 says something only if the waves are much higher than that.
  EXPECT_GT(largest, 1.0f);
  // Half a period later the sea has moved.
  other = Step(tile, s.time + s.period / 2.0f);
  float moved = 0.0f;
  for (uint32_t i = 0; i < hxgl::kOceanGridVertexCount; ++i) moved = std::max(moved, std::abs(other[i].y - early[i].y));
  EXPECT_GT(moved, 1.0f);
}

TEST_F(ChoppyWaterTileTest, ABoxShrinksWhenTheWavesCalm) {
  OceanWaveSettings s;
  hxgl::CDX9ChoppyWaterTile* tile = WavesTile(s);
  ASSERT_NE(tile, nullptr);
  // The box has to start tall, or the zero at the end would prove nothing. A box that only ever
  // grew from pass to pass would fail this test.
  ASSERT_GT(tile->GetFinishedBox().max.y, 0.5f);
  tile->SetWaveHeight(0.0f);
  tile->MarkSpectrumDirty();
  // The grid just handed over takes the new spectrum: two passes later
  // both grids are calm.
  Step(tile, 1.0f);
  Step(tile, 1.0f);
  EXPECT_EQ(tile->GetFinishedBox().max.y, 0.0f);
  EXPECT_EQ(tile->GetFinishedBox().min.y, 0.0f);
}

TEST_F(ChoppyWaterTileTest, WaveHeightSetsThePhillipsConstant) {
  hxgl::CDX9ChoppyWaterTile* tile = CreateTile({});
  ASSERT_NE(tile, nullptr);
  // Parameters change between Collect and Kick, while no pass reads them.
  ASSERT_NE(tile->Collect(), nullptr);
  tile->SetWaveHeight(90.0f);
  // The mean of 1000 and 800 is 900, so the expected constant is (90 / 810000) squared, about
  // 1.23e-8.
  const float a = (1000.0f + 800.0f) / 2.0f;
  EXPECT_FLOAT_EQ(tile->GetAmplitude(), (90.0f / (a * a)) * (90.0f / (a * a)));
  EXPECT_EQ(tile->GetWaveHeight(), 90.0f);
}

// Releasing a tile while its workers are in the middle of a pass stops
// them once the pass is done; looped to meet the workers at every stage.
TEST_F(ChoppyWaterTileTest, DestroyingDuringAPassEnds) {
  for (int round = 0; round < 40; ++round) {
    OceanWaveSettings s;
    // Two worker counts and a kick in every third round give a cycle of six: round 0 kicks four
    // workers, round 3 a single one, and the others release the tile straight after creation.
    s.workers = round % 2 == 0 ? 4u : 1u;
    hxgl::CDX9ChoppyWaterTile* tile = CreateTile(s);
    ASSERT_NE(tile, nullptr);
    if (round % 3 == 0) {
      tile->Collect();
      tile->Kick();
    }
    tile->Release();
    tiles_.clear();
  }
}

}  // namespace
