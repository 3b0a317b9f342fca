#include "engine/scene/nature/grass_blade_random.h"

#include <atomic>

namespace hxgl::grass {

namespace {

// Atomic only so that a misuse from two threads is a wrong sequence rather
// than a data race; one thread steps it.
std::atomic<uint32_t> g_bladeState{0};

}  // namespace

void SetBladeRandomState(uint32_t x) { g_bladeState.store(x, std::memory_order_relaxed); }

uint32_t GetBladeRandomState() { return g_bladeState.load(std::memory_order_relaxed); }

uint32_t StepBladeRandom() {
  const uint32_t x = g_bladeState.load(std::memory_order_relaxed) * 69069u + 1u;
  g_bladeState.store(x, std::memory_order_relaxed);
  return x;
}

float NextBladeUnit() { return static_cast<float>(StepBladeRandom() >> 16) / 65535.0f; }

}  // namespace hxgl::grass
