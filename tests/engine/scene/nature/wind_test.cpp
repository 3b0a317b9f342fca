/*
 * Steps a gust through calm, rising, holding and falling, and checks how its strength and frame
 * time drive the two grass consumers, CWind and GrassWindParams. The gust is brought up to date
 * first, because both consumers read its current values and carry their own phases from one Update
 * to the next. Some tests write the gust's fields directly instead of stepping it, which fixes
 * strength and frame time exactly. Expected numbers are worked out by hand from the inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/effect/effect_random.h"
#include "engine/scene/camera.h"
#include "engine/scene/nature/grass_wind.h"
#include "engine/scene/nature/wind_gust_state.h"
#include "tests/support/test_allocator.h"

namespace hxgl::grass {
namespace {

// Steps until the state is `state` (at most n steps); the steps taken.
int StepUntil(WindGustState* w, int32_t state, float dt, int n = 1000) {
  // The state is tested before each step, so a wind already in it costs 0 steps. A result of -1
  // means the steps ran out, which is why callers assert a value of at least 0.
  for (int i = 0; i < n; ++i) {
    if (w->state == state) return i;
    w->Update(dt);
  }
  return -1;
}

TEST(WindGustTest, SharedGeneratorFromSeedZeroDrawsTheGusts) {
  SetEffectRandomSeed(0);
  uint32_t x = 0;
  for (int i = 0; i < 4; ++i) {
    // From 0 the state becomes 1, whose upper 16 bits are 0, so the first draw is 0. It then
    // becomes 69070, and 69070 >> 16 = 1 gives a second draw of 1/65535.
    x = x * 69069u + 1u;
    EXPECT_EQ(EffectRandom01(), static_cast<float>(x >> 16) / 65535.0f) << i;
  }
  // The first draw from 0 is 0: the gust is base + range/2.
  SetEffectRandomSeed(0);
  WindGustState w;
  w.SetGustParameters(4.0f, 2.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
  w.Update(0.1f);
  EXPECT_EQ(w.state, WIND_RISING);
  EXPECT_FLOAT_EQ(w.gustStrength, 5.0f);
}

TEST(WindGustTest, RangeZeroReachesExactlyTheBase) {
  WindGustState w;
  w.SetGustParameters(3.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f, 0.2f, 0.0f);
  // Exact equality is asked for: without a range the hold sits at 3 to the last bit, and repeating
  // the cycle shows that no rounding error builds up from gust to gust.
  for (int gust = 0; gust < 3; ++gust) {
    ASSERT_GE(StepUntil(&w, WIND_HOLDING, 0.05f), 0);
    EXPECT_EQ(w.strength, 3.0f);
    w.Update(0.05f);
    EXPECT_EQ(w.strength, 3.0f);
    ASSERT_GE(StepUntil(&w, WIND_CALM, 0.05f), 0);
  }
}

TEST(WindGustTest, PhasesWithoutLengthEndAtOnce) {
  struct Case {
    float rise, fall;
  } cases[] = {{0.0f, 1.0f}, {-1.0f, 0.0f}};
  for (const Case& c : cases) {
    WindGustState w;
    w.SetGustParameters(2.0f, 0.0f, c.rise, c.fall, 0.0f, 0.5f, 0.0f, 0.0f);
    w.Update(0.0f);  // calm: the pause of 0 is not yet exceeded
    w.Update(0.01f);
    ASSERT_EQ(w.state, WIND_RISING);
    // Even a step of 0 must leave the rise when its length is 0 or negative. Dividing the elapsed
    // time by a length of 0 would be 0/0 here, the NaN that the checks at the end look for.
    w.Update(0.0f);
    EXPECT_EQ(w.state, WIND_HOLDING) << c.rise;
    EXPECT_EQ(w.strength, 2.0f);
    w.Update(0.01f);
    ASSERT_EQ(w.state, WIND_FALLING);
    if (c.fall <= 0.0f) {
      w.Update(0.0f);
      EXPECT_EQ(w.state, WIND_CALM);
    }
    EXPECT_FALSE(std::isnan(w.strength));
    EXPECT_FALSE(std::isnan(w.phase));
  }
}

TEST(WindGustTest, CalmIsClampedWhenParametersAreSet) {
  struct Case {
    float base, range, calm, expected;
  } cases[] = {{5, 4, 4, 3}, {5, 4, 3, 3}, {5, 4, 2, 2}, {5, 4, -1, 0}, {1, 4, 0, -1}};
  for (const Case& c : cases) {
    WindGustState w;
    w.SetGustParameters(c.base, c.range, 1, 1, 1, c.calm, 1, 0);
    EXPECT_EQ(w.calmStrength, c.expected) << c.base << " " << c.calm;
  }
}

TEST(WindGustTest, DirectionTurnsAtOnceOrOverItsDuration) {
  WindGustState w;
  // The vector is normalised, 3 to 1, and its w of 7 is dropped. A duration of 0 skips the turn.
  w.SetDirection({0.0f, 0.0f, 3.0f, 7.0f}, 0.0f);
  EXPECT_EQ(w.direction.z, 1.0f);
  EXPECT_EQ(w.direction.w, 0.0f);
  w.SetDirection({1.0f, 0.0f, 1.0f, 0.0f}, 2.0f);
  // Three steps of 0.5 cover 1.5 of the duration of 2, so the turn is still under way and must
  // keep unit length. The fourth lands on the target bit for bit.
  for (int i = 0; i < 3; ++i) {
    w.Update(0.5f);
    EXPECT_NE(w.direction.x, w.targetDirection.x) << i;
    EXPECT_NEAR(std::sqrt(w.direction.x * w.direction.x + w.direction.z * w.direction.z), 1.0f, 1e-6f);
  }
  w.Update(0.5f);
  EXPECT_EQ(std::memcmp(&w.direction, &w.targetDirection, sizeof w.direction), 0);
  // A zero vector is no direction: the target stays.
  w.SetDirection({0.0f, 0.0f, 0.0f, 0.0f}, 0.0f);
  EXPECT_FLOAT_EQ(w.direction.x, w.targetDirection.x);
  EXPECT_FALSE(std::isnan(w.direction.x));
}

struct GrassWindFixture {
  GrassWindFixture() {
    params.SetDefaults();
    params.Reset();
    params.mainScale = 1.0f;
    params.mainBend[1] = 2.0f;
    params.mainFrequency[1] = 1.0f;
    for (GrassWindWave& w : params.detail) {
      w.scale = 1.0f;
      w.amplitude[1] = 1.0f;
      w.frequency[1] = 3.0f;
    }
    camera.eye = {0.0f, 0.0f, 0.0f, 1.0f};
    camera.target = {0.0f, 0.0f, 5.0f, 1.0f};
  }
  GrassWindParams params;
  S_CAMERA camera{};
};

TEST(GrassWindTest, DefaultsCoverTheWordsUpdateReads) {
  GrassWindParams p;
  // Bytes of 0xFF make each float a NaN, so a word that SetDefaults leaves unwritten fails the
  // comparison below.
  std::memset(&p, 0xFF, sizeof p);
  p.SetDefaults();
  const float expected[29] = {1, 0, 0, 100, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&p, expected, sizeof expected), 0);
  p.Reset();
  for (float f : p.amplitudes) EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(p.viewDirection[3], 0.0f);
}

TEST(GrassWindTest, NoWindFreezesPhasesAndZeroesAmplitudes) {
  TestAllocator allocator;
  CWind* wind = CWind::Create(&allocator);
  ASSERT_NE(wind, nullptr);
  EXPECT_EQ(wind->GetRefCount(), 1);
  // Non-zero factors and phases make sure that a zero amplitude comes from the missing wind, and
  // that a frozen phase can be told from a cleared one.
  wind->frequencyFull = wind->amplitudeFull = 1.0f;
  wind->phase = 0.5f;
  GrassWindFixture f;
  f.params.phases[2] = 0.25f;
  WindGustState gust;
  gust.SetGustParameters(0.0f, 0.0f, 1, 1, 1, 0, 100, 0);
  gust.Update(0.1f);
  ASSERT_EQ(gust.strength, 0.0f);
  wind->Update(gust);
  f.params.Update(gust, f.camera);
  EXPECT_EQ(wind->phase, 0.5f);
  EXPECT_EQ(wind->swayAmplitude, 0.0f);
  EXPECT_EQ(f.params.phases[2], 0.25f);
  for (float a : f.params.amplitudes) EXPECT_EQ(a, 0.0f);
  EXPECT_FLOAT_EQ(f.params.viewDirection[2], 1.0f);
  wind->Release();
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(GrassWindTest, AStrengthAboveTheStrongestGustIsClampedOnlyForTheBlock) {
  TestAllocator allocator;
  CWind* wind = CWind::Create(&allocator);
  ASSERT_NE(wind, nullptr);
  wind->frequencyFull = 2.0f;
  wind->amplitudeFull = 1.0f;
  GrassWindFixture f;
  WindGustState gust;
  gust.baseStrength = 1.0f;  // strongest gust 1
  gust.strength = 3.0f;
  gust.frameTime = 0.1f;
  wind->Update(gust);
  f.params.Update(gust, f.camera);
  // s = 3, c = 1.5: frequency 2 x 3 x 1.5, amplitude 1.5 x 3.
  EXPECT_FLOAT_EQ(wind->swayAmplitude, 4.5f);
  EXPECT_FLOAT_EQ(wind->phase, 0.9f);
  // t = 1, v = 1.5, u = 100 x 0.01 x 1: bend 2 x 1 x 1.5.
  EXPECT_FLOAT_EQ(f.params.amplitudes[0], 3.0f);
  // Detail amplitudes: lerp(0, 1, 1) x v x D (10) x scale.
  EXPECT_FLOAT_EQ(f.params.amplitudes[2], 15.0f);
  EXPECT_FLOAT_EQ(f.params.amplitudes[4], 15.0f);
  EXPECT_FLOAT_EQ(f.params.amplitudes[5], 15.0f);
  // Frequency x v x frame time: 1 x 1.5 x 0.1 for the main wave and 3 x 1.5 x 0.1 for the first
  // detail wave.
  EXPECT_FLOAT_EQ(f.params.phases[0], 0.15f);
  EXPECT_FLOAT_EQ(f.params.phases[1], 0.45f);
  wind->Release();
}

TEST(GrassWindTest, PhasesWrapBeforeTheOffsetAndAZeroViewKeepsTheLastDirection) {
  GrassWindFixture f;
  WindGustState gust;
  gust.baseStrength = 1.0f;
  gust.strength = 1.0f;
  gust.frameTime = 1.0f;
  f.params.phaseOffset = 0.25f;
  f.params.phases[0] = 4.5f;  // + 1 = 5.5 > 0.75 x 2 pi
  f.params.Update(gust, f.camera);
  const float twoPi = 6.28318530717959f;
  // The stored phase wraps to about -0.783 and may be negative. The offset of a quarter turn is
  // added only to the copy, giving about 0.788, so it does not pile up frame after frame.
  EXPECT_NEAR(f.params.phases[0], 5.5f - twoPi, 1e-5f);
  EXPECT_NEAR(f.params.offsetPhases[0], 5.5f - twoPi + 0.25f * twoPi, 1e-5f);
  // With target and eye equal the view vector has no length to normalise by.
  f.camera.target = f.camera.eye;
  f.params.Update(gust, f.camera);
  EXPECT_FLOAT_EQ(f.params.viewDirection[2], 1.0f);
}

}  // namespace
}  // namespace hxgl::grass
