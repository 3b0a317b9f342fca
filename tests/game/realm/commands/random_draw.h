#pragma once
// A seed of the shared generator whose next draw of 100 is the one a case
// wants, for the success rolls.

#include <cstdint>

#include "engine/core/shared_random.h"

namespace command_draws {

inline uint32_t SeedForDraw(uint32_t draw) {
  for (uint32_t seed = 1;; ++seed) {
    SetRandomSeed(seed);
    if (NextRandom() % 100 == draw) return seed;
  }
}

}  // namespace command_draws
