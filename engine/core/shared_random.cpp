#include "engine/core/shared_random.h"

#include "pf/os/interlocked.h"

namespace {

// 0 at program start; never reseeded from the clock.
uint32_t g_randomSeed = 0;

constexpr uint32_t kMultiplier = 1103515245u;
constexpr uint32_t kIncrement = 12345u;

// A load followed by a separate store, not a read-modify-write: two threads
// that step at the same moment may both draw the same value. Callers accept
// that; what they rely on is the sequence one thread sees from a given seed,
// and a locked step would not change it.
uint32_t Step() {
  const uint32_t seed = pf::os::Load(g_randomSeed) * kMultiplier + kIncrement;
  pf::os::Store(g_randomSeed, seed);
  return seed >> 16;
}

// draw * r * 2^-16 with a single rounding to float. The product of a 16-bit
// draw and a float is exact in double, so this equals the exact value
// rounded once.
float ScaleDraw(uint32_t draw, float r) {
  return static_cast<float>(static_cast<double>(draw) * static_cast<double>(r) *
                            (1.0 / 65536.0));
}

}  // namespace

uint32_t NextRandom() { return Step(); }

uint32_t GetRandomSeed() { return pf::os::Load(g_randomSeed); }

void SetRandomSeed(uint32_t seed) { pf::os::Store(g_randomSeed, seed); }

uint32_t RandomInt(uint32_t n) {
  if (n < 2) return 0;
  return Step() % n;
}

float RandomFloat(float r) { return ScaleDraw(Step(), r); }

float RandomFloatSigned(float r) { return ScaleDraw(Step(), r) - r * 0.5f; }

bool RandomPercent(uint32_t p) { return Step() % 100u < p; }

void ShuffleBytes(int32_t count, uint8_t* bytes) {
  if (bytes == nullptr) return;
  for (int32_t n = count; n >= 2; --n) {
    const uint32_t j = Step() % static_cast<uint32_t>(n);
    const uint8_t kept = bytes[n - 1];
    bytes[n - 1] = bytes[j];
    bytes[j] = kept;
  }
}
