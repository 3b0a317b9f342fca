#pragma once
// The blade generator: one process-wide 32-bit state stepped as
// x = x * 69069 + 1. Blocks reseed it per element, so the same cell always
// grows the same blades; the order of the steps is what makes them the
// same. One state for the whole process: blocks are built on one thread at
// a time (the stepping thread).

#include <cstdint>

namespace hxgl::grass {

void SetBladeRandomState(uint32_t x);
uint32_t GetBladeRandomState();
// One step; returns the new state.
uint32_t StepBladeRandom();
// One step; (x >> 16) / 65535, both ends possible.
float NextBladeUnit();

}  // namespace hxgl::grass
