#pragma once
// The shared random generator: one process-wide linear congruential state
// behind every game roll (battle, AI, realm events, list shuffles, effects).
//
// The state is deliberately a plain shared word without a lock: several
// threads step it at once and some subsystems save, reseed and restore it
// around their own work, so a roll's exact value depends on who stepped
// first. Accesses are relaxed atomics, which keeps that behaviour while
// making each single load and store well defined.

#include <cstdint>

// One step: seed := seed * 1103515245 + 12345; returns seed >> 16 (0..65535).
uint32_t NextRandom();
uint32_t GetRandomSeed();
void SetRandomSeed(uint32_t seed);

// 0 without stepping when n < 2; else one step and (seed >> 16) mod n.
uint32_t RandomInt(uint32_t n);
// One step; a value in [0, r).
float RandomFloat(float r);
// One step; a value in [-r/2, r/2).
float RandomFloatSigned(float r);
// One step; true with a chance of p in 100 (p >= 100 is always true).
bool RandomPercent(uint32_t p);
// Shuffles `count` bytes in place, Fisher-Yates from the top down: for
// n = count .. 2 one step, element n - 1 swapped with element draw mod n.
// Nothing, and no step, with a count below 2 or null bytes.
void ShuffleBytes(int32_t count, uint8_t* bytes);
