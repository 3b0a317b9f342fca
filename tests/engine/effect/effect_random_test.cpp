/*
 * Pins the effect random generator, and the noise built on it, to exact values. EffectRandom01
 * steps a seed shared by the whole process, while LocalRandom01 steps a seed the caller owns; the
 * reference scalar table comes from the second, so the shared seed cannot influence it. The thread
 * and rebuild tests compare the engine's tables with that reference, and the noise tests read the
 * tables and SeedTable directly to work out each expected lookup. Seed and tables outlive a single
 * test, so a test sets the seed and ensures or builds the tables before it relies on them.
 */
#include "engine/effect/effect_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace hxgl {
namespace {

// The tables every run builds: the generator from 0.
std::vector<float> RandomTestExpectedScalarTable() {
  std::vector<float> values;
  uint32_t seed = 0;
  // Draw number i lands at index i, so a build that skips or repeats a draw shows up as a shifted
  // table.
  for (uint32_t i = 0; i < kNoiseTableSize; ++i) values.push_back(LocalRandom01(&seed));
  return values;
}

TEST(EffectRandomTest, GeneratorFromZero) {
  SetEffectRandomSeed(0);
  EXPECT_EQ(EffectRandom01(), 0.0f);
  // The value is read from the seed before it steps: seed 0 gives 0 and becomes 1, then seed 1
  // gives 1/65535 and becomes 69070, which fits seed * 69069 + 1.
  EXPECT_EQ(EffectRandom01(), 1.0f / 65535.0f);
  EXPECT_EQ(GetEffectRandomSeed(), 69070u);
  SetEffectRandomSeed(0);
  EXPECT_EQ(EffectRandomSigned(), -1.0f);
  uint32_t local = 0;
  EXPECT_EQ(LocalRandom01(&local), 0.0f);
  EXPECT_EQ(local, 1u);
}

TEST(EffectRandomTest, SeedTableIsAPermutationWithItsLeadingValues) {
  const uint32_t leading[] = {225, 155, 210, 108, 175, 199, 221, 144, 203, 116, 70, 213, 69, 158, 33, 252};
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(SeedTable[i], leading[i]);
  std::vector<uint32_t> sorted(SeedTable.begin(), SeedTable.end());
  std::sort(sorted.begin(), sorted.end());
  // After sorting, entry i must equal i, so each index below kNoiseTableSize occurs exactly once
  // and a chained lookup through the table stays in range.
  for (uint32_t i = 0; i < kNoiseTableSize; ++i) ASSERT_EQ(sorted[i], i);
}

// Every thread that returns from EnsureNoiseTable reads the whole table.
TEST(EffectRandomTest, EnsureFromManyThreadsNeverShowsAPartialTable) {
  const std::vector<float> expected = RandomTestExpectedScalarTable();
  // One counter per thread: the workers write separate elements without a lock, and the main
  // thread reads them after the joins.
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      EffectRandom01();  // concurrent draws must not disturb the build
      EnsureNoiseTable();
      EnsureVectorNoiseTable();
      const float* table = GetNoiseTable();
      for (uint32_t i = 0; i < kNoiseTableSize; ++i) mismatches[t] += table[i] != expected[i];
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[t], 0) << t;
}

// The build steps a generator of its own from the seed it is given: the
// shared seed's value, and draws from it on another thread meanwhile, leave
// the tables as they are in every run.
TEST(EffectRandomTest, TablesIgnoreTheSharedGenerator) {
  const std::vector<float> expected = RandomTestExpectedScalarTable();
  uint32_t end = 0;
  // Stepping a local seed once per entry gives the seed that BuildNoiseTable must return, which
  // shows it makes exactly one draw for each entry.
  for (uint32_t i = 0; i < kNoiseTableSize; ++i) LocalRandom01(&end);
  SetEffectRandomSeed(12345u);
  EXPECT_EQ(BuildNoiseTable(0), end);
  EXPECT_EQ(GetEffectRandomSeed(), 12345u);
  const float* table = GetNoiseTable();
  for (uint32_t i = 0; i < kNoiseTableSize; ++i) ASSERT_EQ(table[i], expected[i]) << i;

  SetEffectRandomSeed(12345u);
  const uint32_t vectorEnd = BuildVectorNoiseTable(0);
  EXPECT_EQ(GetEffectRandomSeed(), 12345u);
  // A copy, because GetVectorNoiseTable returns the live storage that the rebuilds below write
  // again.
  const std::vector<S_VECTOR4> vectors(GetVectorNoiseTable(), GetVectorNoiseTable() + kNoiseTableSize);

  // Relaxed order is enough: the flag carries no other data, and the join orders everything that
  // follows.
  std::atomic<bool> stop{false};
  std::thread drawer([&] {
    while (!stop.load(std::memory_order_relaxed)) EffectRandom01();
  });
  int changed = 0;
  for (int round = 0; round < 200; ++round) {
    changed += BuildNoiseTable(0) != end;
    changed += BuildVectorNoiseTable(0) != vectorEnd;
    for (uint32_t i = 0; i < kNoiseTableSize; ++i) {
      // The pointer fetched before the loop is still used after each rebuild, so a build has to
      // refill the same storage.
      changed += table[i] != expected[i];
      changed += GetVectorNoiseTable()[i].x != vectors[i].x || GetVectorNoiseTable()[i].z != vectors[i].z;
    }
  }
  stop.store(true, std::memory_order_relaxed);
  // Joined before the check, since destroying a std::thread that is still joinable ends the
  // program.
  drawer.join();
  EXPECT_EQ(changed, 0);
}

TEST(EffectRandomTest, ScalarNoise) {
  EnsureNoiseTable();
  const float* table = GetNoiseTable();
  // On lattice points the noise is the hashed table value.
  for (int32_t i : {0, 1, 17, 255, -1}) {
    // Lattice points lie 1/16 apart and the index wraps at 256, so -1 reads the same entry as 255.
    EXPECT_EQ(Noise1(static_cast<float>(i) / 16.0f), table[SeedTable[static_cast<uint32_t>(i) & 255u]]) << i;
  }
  for (float x : {0.0f, 0.3125f, 1.03125f, 7.5f, -2.25f, 0.01f}) {
    // The period is 256 lattice points, or 16.0. The other inputs are multiples of 1/32 and stay
    // exact when 16 is added, but 0.01f + 16 is rounded, so equality could not be expected there.
    if (x != 0.01f) {
      EXPECT_EQ(Noise1(x), Noise1(x + 16.0f)) << x;
    }
    EXPECT_EQ(FractalNoise(1, x), Noise1(x)) << x;
    EXPECT_EQ(FractalNoise(0, x), 0.0f);
    // The second octave has twice the frequency and half the weight, and the sum is not
    // normalised.
    EXPECT_FLOAT_EQ(FractalNoise(2, x), Noise1(x) + 0.5f * Noise1(2.0f * x)) << x;
    EXPECT_FLOAT_EQ(SignedFractalNoise(1, x), 2.0f * Noise1(x) - 1.0f) << x;
  }
  // Smooth between lattice points: the midpoint weighs both ends equally.
  const float a = table[SeedTable[3]];
  const float b = table[SeedTable[4]];
  EXPECT_FLOAT_EQ(Noise1(3.5f / 16.0f), 0.5f * (a + b));
}

TEST(EffectRandomTest, VectorNoise) {
  EnsureVectorNoiseTable();
  EnsureNoiseTable();
  const S_VECTOR4* table = GetVectorNoiseTable();
  S_VECTOR4 mean{0, 0, 0, 0};
  for (uint32_t i = 0; i < kNoiseTableSize; ++i) {
    mean.x += table[i].x;
    mean.y += table[i].y;
    mean.z += table[i].z;
    EXPECT_EQ(table[i].w, 0.0f);
    EXPECT_LE(std::sqrt(table[i].x * table[i].x + table[i].y * table[i].y + table[i].z * table[i].z), 1.1f);
  }
  // These are sums over the table, not divided by its size, so the entries must be centred on zero
  // closely.
  EXPECT_NEAR(mean.x, 0.0f, 1e-4f);
  EXPECT_NEAR(mean.z, 0.0f, 1e-4f);

  S_VECTOR4 out;
  // The last argument shifts the lattice index: 2 + 5 reads hash entry 7.
  VectorNoise1(&out, 2.0f / 16.0f, 5);
  EXPECT_EQ(out.x, table[SeedTable[7]].x);
  EXPECT_EQ(out.z, table[SeedTable[7]].z);
  S_VECTOR4 fractal;
  VectorFractalNoise1(&fractal, 2.0f / 16.0f, 1, 5);
  EXPECT_EQ(fractal.y, out.y);

  // One axis at a lattice point: that corner alone.
  const S_VECTOR4 p{3.0f / 16.0f, 0.0f, 0.0f, 0.0f};
  VectorNoiseN(&out, 1, &p);
  EXPECT_FLOAT_EQ(out.x, table[SeedTable[3]].x);
  // Two axes: the corner hash chains through the seed table.
  const S_VECTOR4 q{3.0f / 16.0f, 5.0f / 16.0f, 0.0f, 0.0f};
  VectorNoiseN(&out, 2, &q);
  // With SeedTable[3] = 108 from the leading values, the second axis looks up SeedTable[113], and
  // that result indexes the vector table.
  EXPECT_FLOAT_EQ(out.y, table[SeedTable[(SeedTable[3] + 5) & 255]].y);

  // The gradient is constant inside a cell in x, y and z and changes with w.
  S_VECTOR4 g1;
  S_VECTOR4 g2;
  // Times 16, the coordinates of both points stay below 1 (0.06 gives 0.96), so they share cell 0.
  const S_VECTOR4 p1{0.01f, 0.02f, 0.03f, 0.0f};
  const S_VECTOR4 p2{0.05f, 0.04f, 0.06f, 0.0f};
  VectorNoiseGradient(&g1, &p1);
  VectorNoiseGradient(&g2, &p2);
  EXPECT_EQ(g1.x, g2.x);
  EXPECT_EQ(g1.z, g2.z);
  EXPECT_EQ(g1.w, 0.0f);
  const float* scalar = GetNoiseTable();
  const auto value = [&](int32_t x, int32_t y, int32_t z, int32_t w) {
    // The hash chains z first, then y, then x, with w last; another order would pick different
    // corners.
    const uint32_t l3 = SeedTable[(SeedTable[(SeedTable[z & 255] + y) & 255] + x) & 255];
    return scalar[SeedTable[(l3 + w) & 255]];
  };
  // The y component is the corner value one step up in y minus the value at the cell's own corner.
  // With w at 0 there is no blend along w.
  EXPECT_FLOAT_EQ(g1.y, value(0, 1, 0, 0) - value(0, 0, 0, 0));
  S_VECTOR4 amplified;
  VectorFractalNoise3(&amplified, &p1, 2.0f, 1);
  EXPECT_FLOAT_EQ(amplified.x, 2.0f * g1.x);
}

TEST(EffectRandomTest, CubeRoot) {
  EXPECT_EQ(CubeRoot(0.0f), 0.0f);
  EXPECT_NEAR(CubeRoot(-8.0f), -2.0f, 2e-4f * 2.0f);
  EXPECT_NEAR(CubeRoot(27.0f), 3.0f, 2e-4f * 3.0f);
  for (float x = -1000.0f; x < 1000.0f; x += 0.37f) {
    // The tolerance is relative to the root; the tiny constant keeps it above zero where the root
    // itself vanishes.
    ASSERT_NEAR(CubeRoot(x), std::cbrt(x), 2e-4f * std::fabs(std::cbrt(x)) + 1e-30f) << x;
  }
  for (float x : {1e-20f, 3e-7f, 0.5f, 0.75f, 0.99f, 1e20f}) {
    EXPECT_NEAR(CubeRoot(x), std::cbrt(x), 2e-4f * std::cbrt(x)) << x;
  }
}

}  // namespace
}  // namespace hxgl
