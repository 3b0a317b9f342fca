#pragma once
// The effect system's random values and value noise.
//
//   1. The shared generator and caller-owned generators.
//   2. The noise tables and the lattice permutation.
//   3. Scalar noise.
//   4. Vector noise.
//   5. Cube root.
//
// One process-wide generator (x = x * 69069 + 1) serves every draw of every
// effect. It steps by an atomic compare-exchange, so a draw needs no lock and
// no live effect system; draws from several threads interleave, so the
// sequence one effect sees is only reproducible when one thread draws.
//
// The two noise tables are filled once, from the generator started at 0, so
// every run builds the same noise; a caller never sees a table half filled.

#include <array>
#include <cstdint>

#include "engine/core/math/vector4.h"

namespace hxgl {

// --- 1. Generators ---

// (x >> 16) / 65535 after one step: in [0, 1], both ends possible.
float EffectRandom01();
// x >> 16 after one step: the raw draw the random ranges take modulo.
uint32_t EffectRandomRaw16();
// (EffectRandom01() - 0.5) * 2: in [-1, 1].
float EffectRandomSigned();
// The same step and formula on a seed word the caller owns.
float LocalRandom01(uint32_t* seed);
// The shared generator's state; tests set it, and building a table leaves it
// where the build's own draws end.
uint32_t GetEffectRandomSeed();
void SetEffectRandomSeed(uint32_t seed);

// --- 2. Tables ---

inline constexpr uint32_t kNoiseTableSize = 256;

// Builds the table on first use (BuildNoiseTable from 0, the shared
// generator then left where those draws end); later calls only check the
// published flag.
void EnsureNoiseTable();
void EnsureVectorNoiseTable();
// Fill the table from a generator of its own started at `seed`, publish it
// and return that generator's end state. The shared generator is neither
// read nor stepped, so draws on other threads cannot change the table.
// 256 draws for the scalar table; three per entry for the vector table,
// whose entries are then centred on their mean.
uint32_t BuildNoiseTable(uint32_t seed);
uint32_t BuildVectorNoiseTable(uint32_t seed);

// Read-only views; meaningful once the matching Ensure... has run.
const float* GetNoiseTable();
const S_VECTOR4* GetVectorNoiseTable();

// The fixed permutation of 0..255 through which lattice coordinates are
// hashed; particles take their seed from it too.
extern const std::array<uint32_t, kNoiseTableSize> SeedTable;

// --- 3. Scalar noise (period 16: 256 lattice cells of width 1/16) ---

// Octave counts come from effect files; past this many the weights (2^-k)
// are below a float's precision, so longer sums are cut here.
inline constexpr int32_t kMaxNoiseOctaves = 32;
inline int32_t ClampOctaves(int64_t octaves) {
  return octaves < kMaxNoiseOctaves ? static_cast<int32_t>(octaves) : kMaxNoiseOctaves;
}

float Noise1(float x);
// Sum over k < octaves of 2^-k * Noise1(2^k x); 0 for no octave.
float FractalNoise(int32_t octaves, float x);
// The same sum of 2^-k * (2 Noise1(2^k x) - 1).
float SignedFractalNoise(int32_t octaves, float x);

// --- 4. Vector noise ---

// Noise1 over the vector table, the lattice index shifted by `seed`.
void VectorNoise1(S_VECTOR4* out, float x, uint8_t seed);
// VectorNoise1 plus 2^-k VectorNoise1(2^k x) for k = 1 .. octaves - 1.
void VectorFractalNoise1(S_VECTOR4* out, float x, int32_t octaves, uint8_t seed);
// Multilinear value noise over the first n (at most 4) components of p.
void VectorNoiseN(S_VECTOR4* out, int32_t n, const S_VECTOR4* p);
// Lattice differences of the scalar table along x, y and z, blended along w;
// out.w = 0.
void VectorNoiseGradient(S_VECTOR4* out, const S_VECTOR4* p);
// amplitude * VectorNoiseGradient(p) plus amplitude 2^-k
// VectorNoiseGradient(2^k p) for k = 1 .. octaves - 1.
void VectorFractalNoise3(S_VECTOR4* out, const S_VECTOR4* p, float amplitude, int32_t octaves);

// --- 5. Cube root ---

// Real cube root with the sign of x, within 2e-4 relative; 0 for 0.
float CubeRoot(float x);

}  // namespace hxgl
