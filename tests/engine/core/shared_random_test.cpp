/*
 * Pins the shared random generator to exact values, so that a change in its stepping or scaling
 * shows up at once. Each step turns the seed into seed * 1103515245 + 12345 modulo 2^32, and the
 * draw is the upper 16 bits of the new seed. The integer, percent, shuffle and float helpers all
 * consume these draws from one shared state, so the tests set a seed first and often check whether
 * a call advanced it.
 */
#include "engine/core/shared_random.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Seeds whose next step lands on the extreme draws 65535 and 0.
constexpr uint32_t kSeedBeforeMaxDraw = 0x0DBDBB1E;
constexpr uint32_t kSeedBeforeZeroDraw = 0xF922BB1E;

class SharedRandomTest : public ::testing::Test {
 protected:
  // The seed outlives a test, so it is saved here and put back afterwards to keep these tests from
  // shifting the sequence for others.
  void SetUp() override { saved_ = GetRandomSeed(); }
  void TearDown() override { SetRandomSeed(saved_); }

 private:
  uint32_t saved_ = 0;
};

TEST_F(SharedRandomTest, SequenceFromSeedZero) {
  SetRandomSeed(0);
  // The first step stores 12345, which is below 65536, so its upper half and thus the draw is 0.
  EXPECT_EQ(NextRandom(), 0u);
  EXPECT_EQ(GetRandomSeed(), 12345u);
  EXPECT_EQ(NextRandom(), 54236u);
  EXPECT_EQ(NextRandom(), 42756u);
  EXPECT_EQ(NextRandom(), 54885u);
}

TEST_F(SharedRandomTest, RandomIntStepsOnlyFromTwoUp) {
  for (uint32_t n : {0u, 1u}) {
    SetRandomSeed(777);
    EXPECT_EQ(RandomInt(n), 0u) << n;
    EXPECT_EQ(GetRandomSeed(), 777u) << n;
  }
  // Draws after seed 12345 are 54236, 42756, 54885.
  SetRandomSeed(12345);
  // The draw is reduced by remainder: 54236 % 1000 = 236, 42756 % 7 = 0 and 54885 % 2 = 1.
  EXPECT_EQ(RandomInt(1000), 236u);
  EXPECT_EQ(RandomInt(7), 0u);
  EXPECT_EQ(RandomInt(2), 1u);
  EXPECT_NE(GetRandomSeed(), 12345u);
}

TEST_F(SharedRandomTest, RandomPercentBoundsAlwaysStep) {
  SetRandomSeed(1);
  for (int i = 0; i < 1000; ++i) {
    uint32_t before = GetRandomSeed();
    // The outcome is certain at 0 and at 100, yet a draw is still used up, so the position in the
    // sequence does not depend on the percentage.
    EXPECT_FALSE(RandomPercent(0));
    EXPECT_NE(GetRandomSeed(), before);
    before = GetRandomSeed();
    EXPECT_TRUE(RandomPercent(100));
    EXPECT_NE(GetRandomSeed(), before);
  }
  // The third draw after seed 12345 is 54885: 85 mod 100, below 86 only.
  for (uint32_t p : {85u, 86u}) {
    SetRandomSeed(12345);
    NextRandom();
    NextRandom();
    EXPECT_EQ(RandomPercent(p), p == 86u) << p;
  }
}

TEST_F(SharedRandomTest, ShuffleBytesSwapsFromTheTopDown) {
  // Draws after seed 12345 are 54236, 42756, 54885: j = 0, 0, 1.
  uint8_t bytes[4] = {0, 1, 2, 3};
  SetRandomSeed(12345);
  // With i going 3, 2, 1 and j = draw % (i + 1), swapping 3 with 0 gives 3 1 2 0, swapping 2 with
  // 0 gives 2 1 3 0, and the last swap is 1 with itself.
  ShuffleBytes(4, bytes);
  const uint8_t expected[4] = {2, 1, 3, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[i], expected[i]) << i;
  SetRandomSeed(777);
  // One byte or a null buffer leaves nothing to shuffle, and no draw may be spent on it.
  ShuffleBytes(1, bytes);
  ShuffleBytes(4, nullptr);
  EXPECT_EQ(GetRandomSeed(), 777u);
  EXPECT_EQ(bytes[0], 2);
}

struct FloatCase {
  uint32_t seed;
  float r;
  float expected;
  float expectedSigned;
};

TEST_F(SharedRandomTest, FloatsScaleTheDrawAndStayBelowTheRange) {
  const FloatCase cases[] = {
      {kSeedBeforeZeroDraw, 1.0f, 0.0f, -0.5f},
      {kSeedBeforeZeroDraw, 360.0f, 0.0f, -180.0f},
      {kSeedBeforeMaxDraw, 1.0f, 65535.0f / 65536.0f, 0.5f - 1.0f / 65536.0f},
      {kSeedBeforeMaxDraw, 2.0f, 2.0f * 65535.0f / 65536.0f, 1.0f - 2.0f / 65536.0f},
      // 65535 * 3 / 65536 needs 18 bits: exact in float.
      {kSeedBeforeMaxDraw, 3.0f, 196605.0f / 65536.0f, 196605.0f / 65536.0f - 1.5f},
      {12345, 100.0f, static_cast<float>(54236.0 * 100.0 / 65536.0),
       static_cast<float>(54236.0 * 100.0 / 65536.0) - 50.0f},
  };
  for (const FloatCase& c : cases) {
    SetRandomSeed(c.seed);
    const float value = RandomFloat(c.r);
    EXPECT_EQ(value, c.expected) << c.seed << " " << c.r;
    EXPECT_LT(value, c.r);
    // The first call advanced the seed, so it is set again to give both functions the same draw;
    // the signed result is then the plain one less r / 2.
    SetRandomSeed(c.seed);
    const float signedValue = RandomFloatSigned(c.r);
    EXPECT_EQ(signedValue, c.expectedSigned) << c.seed << " " << c.r;
    EXPECT_LT(signedValue, c.r * 0.5f);
  }
}

// The state is shared without a lock; two threads stepping it at once may
// lose steps, but every stored value must still be a state of the sequence
// (no torn or invented states).
TEST_F(SharedRandomTest, ConcurrentStepsLeaveAStateOfTheSequence) {
  constexpr int kThreads = 4;
  constexpr int kSteps = 20000;
  SetRandomSeed(0);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      // Spinning until all threads exist makes their steps overlap more.
      while (!go.load()) {
      }
      for (int i = 0; i < kSteps; ++i) EXPECT_LE(NextRandom(), 65535u);
    });
  }
  go.store(true);
  for (std::thread& t : threads) t.join();

  const uint32_t finalSeed = GetRandomSeed();
  uint32_t seed = 0;
  bool found = false;
  // Lost steps can only leave the seed earlier in the sequence, so a replay of 4 * 20000 = 80000
  // steps from 0 must meet it.
  for (int i = 1; i <= kThreads * kSteps && !found; ++i) {
    seed = seed * 1103515245u + 12345u;
    found = seed == finalSeed;
  }
  EXPECT_TRUE(found);
}

}  // namespace
