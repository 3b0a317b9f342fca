// Sections: generators, tables, scalar noise, vector noise, cube root.

#include "engine/effect/effect_random.h"

#include <array>
#include <atomic>
#include <cmath>
#include <mutex>

#include "engine/core/math/fast_trig.h"
#include "engine/core/math/math_constants.h"

namespace hxgl {

namespace {

// Draws pseudo-random numbers from one shared atomic seed or from a caller's own, and turns two
// tables of 256 random entries into scalar and vector noise. A coordinate is scaled by 16 and
// floored to a lattice cell, the cell index goes through a fixed permutation into a table, and
// neighbouring entries are blended or, for the gradient, subtracted. The fractal forms add octaves
// of half the weight and twice the frequency. The noise functions read the tables unchecked, so
// the matching Ensure function must have run first.
constexpr uint32_t kMultiplier = 69069u;

// Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus. From 0 the states run
// 0, 1, 69070.
constexpr uint32_t Step(uint32_t x) { return x * kMultiplier + 1u; }
// The upper half is used because the low bits of such a generator repeat quickly; the lowest one
// simply alternates. Dividing by 65535 lets 0xFFFF reach exactly 1.
float ToUnit(uint32_t x) { return static_cast<float>(x >> 16) / 65535.0f; }

std::atomic<uint32_t> EffectRandomSeed{0};

// A table is filled first and published after, so a reader that sees the
// flag sees every entry.
struct {
  std::array<float, kNoiseTableSize> values{};
  std::atomic<bool> built{false};
} NoiseTable;

struct {
  std::array<S_VECTOR4, kNoiseTableSize> values{};
  std::atomic<bool> built{false};
} VectorNoiseTable;

// Held while either table is built, so each is built once.
std::mutex g_tableBuildLock;

// The sixteen leading entries are fixed; the rest follow in the order of
// an odd-stride walk over 0..255, skipping the values already taken.
constexpr std::array<uint32_t, kNoiseTableSize> MakeSeedTable() {
  std::array<uint32_t, kNoiseTableSize> table{};
  constexpr uint32_t kLeading[16] = {225, 155, 210, 108, 175, 199, 221, 144,
                                     203, 116, 70,  213, 69,  158, 33,  252};
  bool used[kNoiseTableSize] = {};
  uint32_t n = 0;
  for (uint32_t v : kLeading) {
    table[n++] = v;
    used[v] = true;
  }
  // The stride 167 is odd and so shares no factor with 256, which makes the walk meet each value
  // once: 13, 180, 91 and so on. The 16 distinct leading values plus the 240 left over fill the
  // table exactly.
  for (uint32_t k = 0; k < kNoiseTableSize; ++k) {
    const uint32_t v = (k * 167u + 13u) & 255u;
    if (!used[v]) {
      used[v] = true;
      table[n++] = v;
    }
  }
  return table;
}
constexpr std::array<uint32_t, kNoiseTableSize> kSeedTable = MakeSeedTable();

// The mask wraps negative cells as well: -1 becomes 255. This is what makes the lattice repeat
// after 256 cells.
uint32_t Hash(int32_t i) { return kSeedTable[static_cast<uint32_t>(i) & 255u]; }

// A plain cast would round -0.3 to 0; floor gives -1, which keeps the fraction left after
// subtraction from going negative.
int32_t FloorToInt(float s) { return static_cast<int32_t>(std::floor(s)); }

}  // namespace

const std::array<uint32_t, kNoiseTableSize> SeedTable = kSeedTable;

// ----------------------------------------------------------- generators ---

uint32_t EffectRandomRaw16() {
  // A failed exchange reloads x with the current state and the step is recomputed, so two threads
  // do not claim the same step. Relaxed order is enough because no other data is published through
  // the seed.
  uint32_t x = EffectRandomSeed.load(std::memory_order_relaxed);
  uint32_t next = Step(x);
  while (!EffectRandomSeed.compare_exchange_weak(x, next, std::memory_order_relaxed)) next = Step(x);
  return next >> 16;
}

float EffectRandom01() { return static_cast<float>(EffectRandomRaw16()) / 65535.0f; }

// A raw draw of 0 gives -1 and one of 65535 gives 1.
float EffectRandomSigned() { return (EffectRandom01() - 0.5f) * 2.0f; }

float LocalRandom01(uint32_t* seed) {
  *seed = Step(*seed);
  return ToUnit(*seed);
}

uint32_t GetEffectRandomSeed() { return EffectRandomSeed.load(std::memory_order_relaxed); }
void SetEffectRandomSeed(uint32_t seed) { EffectRandomSeed.store(seed, std::memory_order_relaxed); }

// --------------------------------------------------------------- tables ---

// The builders step a seed word of their own: had they forced the shared
// seed to 0 and drawn from it, a draw on another thread in between would
// shift every entry, and the noise would differ from run to run.
uint32_t BuildNoiseTable(uint32_t seed) {
  // From seed 0 the first two entries are 0 and 1/65535. No lock is taken here, and a direct call
  // refills the table even when it is already published.
  for (float& value : NoiseTable.values) value = LocalRandom01(&seed);
  NoiseTable.built.store(true, std::memory_order_release);
  return seed;
}

uint32_t BuildVectorNoiseTable(uint32_t seed) {
  S_VECTOR4 sum{0.0f, 0.0f, 0.0f, 0.0f};
  for (S_VECTOR4& entry : VectorNoiseTable.values) {
    // Three draws make a point spread evenly through the unit ball. Volume grows with the cube of
    // the radius, hence the cube root: a draw of 0.125 gives radius 0.5, and an eighth of the
    // volume lies inside that. The order radius, angle, height is part of the result; swapping
    // draws changes the noise.
    const float r = CubeRoot(LocalRandom01(&seed));
    const float phi = kTwoPi * LocalRandom01(&seed);
    const float z = (LocalRandom01(&seed) - 0.5f) * 2.0f;
    // The radius of the unit sphere's circle at height z; z stays within -1 and 1, so the root's
    // argument is not negative.
    const float s = std::sqrt(1.0f - z * z);
    float sine = 0.0f;
    float cosine = 0.0f;
    SinCos(phi, &sine, &cosine);
    entry = S_VECTOR4{r * (s * sine), r * (s * cosine), r * z, 0.0f};
    sum.x += entry.x;
    sum.y += entry.y;
    sum.z += entry.z;
    sum.w += entry.w;
  }
  // Subtracting the mean makes the entries sum to zero up to rounding, so the noise has no
  // constant pull in one direction. An entry may end up slightly longer than 1.
  const float inverse = 1.0f / static_cast<float>(kNoiseTableSize);
  const S_VECTOR4 mean{sum.x * inverse, sum.y * inverse, sum.z * inverse, sum.w * inverse};
  for (S_VECTOR4& entry : VectorNoiseTable.values) {
    entry.x -= mean.x;
    entry.y -= mean.y;
    entry.z -= mean.z;
    entry.w -= mean.w;
  }
  VectorNoiseTable.built.store(true, std::memory_order_release);
  return seed;
}

void EnsureNoiseTable() {
  if (NoiseTable.built.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> guard(g_tableBuildLock);
  // Checked again under the lock, since another thread may have finished the build while this one
  // waited.
  if (NoiseTable.built.load(std::memory_order_acquire)) return;
  // A seed set before the first build is overwritten here, so a caller who wants a given sequence
  // has to set it afterwards.
  SetEffectRandomSeed(BuildNoiseTable(0));
}

void EnsureVectorNoiseTable() {
  if (VectorNoiseTable.built.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> guard(g_tableBuildLock);
  if (VectorNoiseTable.built.load(std::memory_order_acquire)) return;
  SetEffectRandomSeed(BuildVectorNoiseTable(0));
}

const float* GetNoiseTable() { return NoiseTable.values.data(); }
const S_VECTOR4* GetVectorNoiseTable() { return VectorNoiseTable.values.data(); }

// --------------------------------------------------------- scalar noise ---

float Noise1(float x) {
  // For x = 0.1, s is 1.6, the cell is 1 and f is 0.6, so w is 0.648. The result is 0.352 times
  // entry 155 plus 0.648 times entry 210, the permuted indices of cells 1 and 2.
  const float s = 16.0f * x;
  const int32_t i = FloorToInt(s);
  const float f = s - static_cast<float>(i);
  // This weight has zero slope at f = 0 and f = 1, so neighbouring cells join without a kink.
  const float w = (3.0f - 2.0f * f) * f * f;
  const float a = NoiseTable.values[Hash(i)];
  const float b = NoiseTable.values[Hash(i + 1)];
  return a * (1.0f - w) + b * w;
}

namespace {

// Sum over k < octaves of 2^-k * octave(2^k x).
template <typename Octave>
float SumOctaves(int32_t octaves, float x, Octave octave) {
  // The sum is not normalised: three octaves weigh 1 + 0.5 + 0.25, so noise in 0 to 1 can reach
  // 1.75. A zero or negative count skips the loop and gives 0.
  float sum = 0.0f;
  float scale = 1.0f;
  float frequency = 1.0f;
  for (int32_t k = 0; k < ClampOctaves(octaves); ++k) {
    sum += scale * octave(frequency * x);
    scale *= 0.5f;
    frequency *= 2.0f;
  }
  return sum;
}

}  // namespace

float FractalNoise(int32_t octaves, float x) { return SumOctaves(octaves, x, Noise1); }

float SignedFractalNoise(int32_t octaves, float x) {
  return SumOctaves(octaves, x, [](float at) { return 2.0f * Noise1(at) - 1.0f; });
}

// --------------------------------------------------------- vector noise ---

namespace {

void AddScaled(S_VECTOR4* out, const S_VECTOR4& v, float scale) {
  out->x += v.x * scale;
  out->y += v.y * scale;
  out->z += v.z * scale;
  out->w += v.w * scale;
}

float NoiseAt(int32_t x, int32_t y, int32_t z, int32_t w) {
  // Each hash is added to the next coordinate before the next lookup, in the order z, y, x, w.
  // Neighbouring cells agree on a shared corner because they all hash it in this order.
  const uint32_t l1 = Hash(z);
  const uint32_t l2 = Hash(static_cast<int32_t>(l1) + y);
  const uint32_t l3 = Hash(static_cast<int32_t>(l2) + x);
  return NoiseTable.values[Hash(static_cast<int32_t>(l3) + w)];
}

}  // namespace

void VectorNoise1(S_VECTOR4* out, float x, uint8_t seed) {
  const float s = 16.0f * x;
  const int32_t i = FloorToInt(s);
  const float f = s - static_cast<float>(i);
  const float w = (3.0f - 2.0f * f) * f * f;
  // The seed moves the lookup by whole cells: with seed 4 and x = 0.1 the entries of cells 5 and 6
  // are blended instead of 1 and 2.
  const int32_t shifted = static_cast<int32_t>(seed) + i;
  const S_VECTOR4& a = VectorNoiseTable.values[Hash(shifted)];
  const S_VECTOR4& b = VectorNoiseTable.values[Hash(shifted + 1)];
  *out = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  AddScaled(out, a, 1.0f - w);
  AddScaled(out, b, w);
}

void VectorFractalNoise1(S_VECTOR4* out, float x, int32_t octaves, uint8_t seed) {
  // The first octave is written unconditionally, so a count of zero or less still gives one
  // octave, unlike the scalar sums.
  VectorNoise1(out, x, seed);
  float scale = 0.5f;
  float frequency = 2.0f;
  for (int32_t k = 1; k < ClampOctaves(octaves); ++k) {
    S_VECTOR4 octave;
    VectorNoise1(&octave, frequency * x, seed);
    AddScaled(out, octave, scale);
    scale *= 0.5f;
    frequency *= 2.0f;
  }
}

void VectorNoiseN(S_VECTOR4* out, int32_t n, const S_VECTOR4* p) {
  // With n = 0 the loop below runs for one corner of weight 1 and hash 0, so the result is a
  // constant table entry.
  if (n < 0) n = 0;
  if (n > 4) n = 4;
  const float coords[4] = {p->x, p->y, p->z, p->w};
  int32_t cell[4] = {};
  float fraction[4] = {};
  for (int32_t j = 0; j < n; ++j) {
    const float s = 16.0f * coords[j];
    cell[j] = FloorToInt(s);
    fraction[j] = s - static_cast<float>(cell[j]);
  }
  *out = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  // Bit j of the corner number picks the lower or upper neighbour on axis j. For n = 2, corner 2
  // is lower on the first axis and upper on the second, with weight (1 - f0) * f1. The weights sum
  // to 1 and are linear, without the smoothing of Noise1.
  for (uint32_t corner = 0; corner < (1u << n); ++corner) {
    float weight = 1.0f;
    int32_t hash = 0;
    for (int32_t j = 0; j < n; ++j) {
      const bool upper = ((corner >> j) & 1u) != 0;
      weight *= upper ? fraction[j] : 1.0f - fraction[j];
      const int32_t coordinate = cell[j] + (upper ? 1 : 0);
      hash = j == 0 ? coordinate : static_cast<int32_t>(Hash(hash)) + coordinate;
    }
    AddScaled(out, VectorNoiseTable.values[Hash(hash)], weight);
  }
}

void VectorNoiseGradient(S_VECTOR4* out, const S_VECTOR4* p) {
  // The fractions along x, y and z are dropped, so the result is constant inside a cell and jumps
  // at its border; it varies smoothly only along w. Differences are per cell, not divided by the
  // cell width. The values come from the scalar table, so EnsureNoiseTable is the one to call.
  const int32_t ix = FloorToInt(16.0f * p->x);
  const int32_t iy = FloorToInt(16.0f * p->y);
  const int32_t iz = FloorToInt(16.0f * p->z);
  const float sw = 16.0f * p->w;
  const int32_t iw = FloorToInt(sw);
  const float fw = sw - static_cast<float>(iw);
  float result[3];
  for (int32_t axis = 0; axis < 3; ++axis) {
    const int32_t ex = axis == 0 ? 1 : 0;
    const int32_t ey = axis == 1 ? 1 : 0;
    const int32_t ez = axis == 2 ? 1 : 0;
    const float lower = NoiseAt(ix + ex, iy + ey, iz + ez, iw) - NoiseAt(ix, iy, iz, iw);
    const float upper = NoiseAt(ix + ex, iy + ey, iz + ez, iw + 1) - NoiseAt(ix, iy, iz, iw + 1);
    result[axis] = (1.0f - fw) * lower + fw * upper;
  }
  *out = S_VECTOR4{result[0], result[1], result[2], 0.0f};
}

void VectorFractalNoise3(S_VECTOR4* out, const S_VECTOR4* p, float amplitude, int32_t octaves) {
  // Collected locally and stored at the end, so out may point at the same vector as p.
  S_VECTOR4 sum{0.0f, 0.0f, 0.0f, 0.0f};
  S_VECTOR4 octave;
  VectorNoiseGradient(&octave, p);
  AddScaled(&sum, octave, amplitude);
  float scale = amplitude * 0.5f;
  float frequency = 2.0f;
  for (int32_t k = 1; k < ClampOctaves(octaves); ++k) {
    const S_VECTOR4 scaled{p->x * frequency, p->y * frequency, p->z * frequency, p->w * frequency};
    VectorNoiseGradient(&octave, &scaled);
    AddScaled(&sum, octave, scale);
    scale *= 0.5f;
    frequency *= 2.0f;
  }
  *out = sum;
}

// ------------------------------------------------------------ cube root ---

float CubeRoot(float x) {
  // Zero needs this exit because the polynomial below does not vanish for it. Infinities and NaN
  // are returned unchanged.
  if (x == 0.0f || !std::isfinite(x)) return x;
  int32_t exponent = 0;
  const float m = std::frexp(std::fabs(x), &exponent);  // m in [0.5, 1)
  const float t = m - 0.75f;
  // A polynomial around 0.75 for the cube root of the mantissa; the constant term is the cube root
  // of 0.75.
  const float root =
      0.9085603f + t * (0.40380457f + t * (-0.1794687f + t * (0.13293977f + t * -0.11816869f)));
  static constexpr float kRemainderFactor[3] = {1.0f, 1.2599211f, 1.587401f};
  // The exponent is split into 3 * third + remainder with remainder 0, 1 or 2, whose factor is
  // 2^(remainder/3). Division truncates toward zero, so exponent -1 first gives 0 and -1 and is
  // corrected to -1 and 2. For x = 8 the mantissa is 0.5 and the exponent 4, so the root of about
  // 0.7939 is multiplied by 1.2599 and by 2, giving about 2.0004.
  int32_t third = exponent / 3;
  int32_t remainder = exponent - 3 * third;
  if (remainder < 0) {
    remainder += 3;
    third -= 1;
  }
  const float result = std::ldexp(root * kRemainderFactor[remainder], third);
  return x < 0.0f ? -result : result;
}

}  // namespace hxgl
