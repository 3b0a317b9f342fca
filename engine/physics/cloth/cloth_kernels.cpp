/*
 * Stateless math for cloth: per-particle surface normals from neighbour positions, a rotation
 * matrix turned into an axis scaled by its angle, and smooth 3D gradient noise. The three
 * calculations don't call one another and share only constant data, so they can run in any order.
 * Degenerate input yields a defined result: a patch without area gets a zero normal, and a
 * coordinate that isn't finite gets zero noise.
 */
#include "engine/physics/cloth/cloth_kernels.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/math_constants.h"

namespace hxgl {

namespace {

// Indexed with 8-bit wrap-around, so the table is not doubled.
constexpr uint8_t kNoisePermutation[256] = {
    225, 155, 210, 108, 175, 199, 221, 144, 203, 116, 70,  213, 69,  158, 33,  252, 5,   82,  173,
    133, 222, 139, 174, 27,  9,   71,  90,  246, 75,  130, 91,  191, 169, 138, 2,   151, 194, 235,
    81,  7,   25,  113, 228, 159, 205, 253, 134, 142, 248, 65,  224, 217, 22,  121, 229, 63,  89,
    103, 96,  104, 156, 17,  201, 129, 36,  8,   165, 110, 237, 117, 231, 56,  132, 211, 152, 20,
    181, 111, 239, 218, 170, 163, 51,  172, 157, 47,  80,  212, 176, 250, 87,  49,  99,  242, 136,
    189, 162, 115, 44,  43,  124, 94,  150, 16,  141, 247, 32,  10,  198, 223, 255, 72,  53,  131,
    84,  57,  220, 197, 58,  50,  208, 11,  241, 28,  3,   192, 62,  202, 18,  215, 153, 24,  76,
    41,  15,  179, 39,  46,  55,  6,   128, 167, 23,  188, 106, 34,  187, 140, 164, 73,  112, 182,
    244, 195, 227, 13,  35,  77,  196, 185, 26,  200, 226, 119, 31,  123, 168, 125, 249, 68,  183,
    230, 177, 135, 160, 180, 12,  1,   243, 148, 102, 166, 38,  238, 251, 37,  240, 126, 64,  74,
    161, 40,  184, 149, 171, 178, 101, 66,  29,  59,  146, 61,  254, 107, 42,  86,  154, 4,   236,
    232, 120, 21,  233, 209, 45,  98,  193, 114, 78,  19,  206, 14,  118, 127, 48,  79,  147, 85,
    30,  207, 219, 54,  88,  234, 190, 122, 95,  67,  143, 109, 137, 214, 145, 93,  92,  100, 245,
    0,   216, 186, 60,  83,  105, 97,  204, 52};

// The mask lets callers add cell coordinates and looked-up values without reducing the sums first;
// index 256 reads entry 0 again.
uint32_t Perm(uint32_t i) { return kNoisePermutation[i & 0xFFu]; }

// Slope and curvature are zero at t = 0 and t = 1, so neighbouring noise cells join without a
// visible crease. Fade(0.5) is 0.5.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// A slot holding -1 resolves to the particle itself, so at a cloth edge the difference becomes
// one-sided instead of reading outside the array. Other values must be valid particle indices. The
// memcpy makes no demand on the record's alignment.
int32_t NeighbourOf(const uint8_t* record, uint32_t slot, uint32_t self) {
  int32_t n;
  std::memcpy(&n, record + 4 * slot, sizeof n);
  return n == -1 ? static_cast<int32_t>(self) : n;
}

}  // namespace

// Neighbours are read from the whole positions array, even outside first..end-1, so normals must
// not overlap positions.
void ComputeParticleNormals(uint32_t first, uint32_t end, S_VECTOR4* normals,
                            const S_VECTOR4* positions, const void* records, uint32_t recordStride) {
  const uint8_t* bytes = static_cast<const uint8_t*>(records);
  for (uint32_t i = first; i < end; ++i) {
    const uint8_t* record = bytes + static_cast<size_t>(i) * recordStride;
    S_VECTOR4 u, v, n;
    Vec4Sub(&u, &positions[NeighbourOf(record, 1, i)], &positions[NeighbourOf(record, 0, i)]);
    Vec4Sub(&v, &positions[NeighbourOf(record, 3, i)], &positions[NeighbourOf(record, 2, i)]);
    // The operand order decides which side of the cloth the normals point to; swapping it flips
    // them.
    Vec3Cross(&n, &v, &u);
    const float squared = Vec3Dot(&n, &n);
    // Below a length of about 0.001 the direction is unreliable. This covers a particle that lacks
    // both neighbours of a pair, and a NaN also fails the test and ends up as zero.
    if (squared > 1e-6f) {
      const float inverse = 1.0f / std::sqrt(squared);
      normals[i] = {n.x * inverse, n.y * inverse, n.z * inverse, 0.0f};
    } else {
      normals[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    }
  }
}

// For a pure rotation by t, a is 2 + 2 cos t and the length of v is 2 sin t, so k only has to turn
// 2 sin t into roughly t. A quarter turn has a = 2 and yields a length of 1.73, against an exact
// 1.57.
S_VECTOR4 RotationVectorFromMatrix(const S_MATRIX44* m) {
  const float (*r)[4] = m->m;
  const float a = r[0][0] + r[1][1] + r[2][2] + 1.0f;
  const S_VECTOR4 v = {r[1][2] - r[2][1], r[2][0] - r[0][2], r[0][1] - r[1][0], 0.0f};
  if (a < 1e-6f) {
    // Near a half turn the antisymmetric part vanishes; only its direction
    // is left to tell the axis.
    const float squared = Vec3Dot(&v, &v);
    if (squared > 1e-6f) {
      const float k = kPi / std::sqrt(squared);
      return {v.x * k, v.y * k, v.z * k, 0.0f};
    }
    return {v.x, kPi, v.z, 0.0f};
  }
  // 2 / a follows angle / (2 sin angle) near 0, the other form near pi; both
  // give 0.807 where they meet.
  float k;
  if (a >= 2.478f) {
    k = 2.0f / a;
  } else {
    const float s = std::sqrt(a);
    // Here s is 2 cos(t/2) and the divisor equals the length of v, so the result has length pi -
    // s, which approaches t near a half turn.
    k = (kPi - s) / std::sqrt(a * (4.0f - a));
  }
  return {v.x * k, v.y * k, v.z * k, 0.0f};
}

// Picks one of twelve directions along cell edge diagonals and returns its dot product with the
// offset, without multiplying. Hash 18 gives h = 6, hence x - z.
float NoiseGradient(uint32_t hash, float x, float y, float z) {
  const uint32_t h = hash % 12u;
  const float p = h < 8 ? x : y;
  const float q = h < 4 ? y : z;
  return ((h & 2u) != 0 ? -q : q) + ((h & 1u) != 0 ? -p : p);
}

float GradientNoise3(float x, float y, float z) {
  // A position or wind gone bad (not finite) has no cell: no gust.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0.0f;
  const float x0 = std::floor(x), y0 = std::floor(y), z0 = std::floor(z);
  // The cell modulo 256: fmod of a whole float is exact, so any size
  // converts, and negative cells wrap like positive ones.
  auto cell = [](float whole) {
    // The signed step matters: -1 becomes 255 after the mask, whereas converting a negative float
    // straight to unsigned is undefined.
    return static_cast<uint32_t>(static_cast<int32_t>(std::fmod(whole, 256.0f))) & 0xFFu;
  };
  const uint32_t X = cell(x0), Y = cell(y0), Z = cell(z0);
  const float fx = x - x0, fy = y - y0, fz = z - z0;
  // AB already contains Z while AA, BA and BB do not, which is why the lookups for g010 and g011
  // below add no Z.
  const uint32_t A = Y + Perm(X), AA = Perm(A), AB = Z + Perm(A + 1);
  const uint32_t B = Y + Perm(X + 1), BA = Perm(B), BB = Perm(B + 1);
  const float g000 = NoiseGradient(Perm(AA + Z), fx, fy, fz);
  const float g100 = NoiseGradient(Perm(BA + Z), fx - 1.0f, fy, fz);
  const float g010 = NoiseGradient(Perm(AB), fx, fy - 1.0f, fz);
  const float g110 = NoiseGradient(Perm(BB + Z), fx - 1.0f, fy - 1.0f, fz);
  const float g001 = NoiseGradient(Perm(AA + Z + 1), fx, fy, fz - 1.0f);
  const float g101 = NoiseGradient(Perm(BA + Z + 1), fx - 1.0f, fy, fz - 1.0f);
  const float g011 = NoiseGradient(Perm(AB + 1), fx, fy - 1.0f, fz - 1.0f);
  const float g111 = NoiseGradient(Perm(BB + Z + 1), fx - 1.0f, fy - 1.0f, fz - 1.0f);
  // The corner offsets stay linear and only the blend weights are faded. At whole coordinates the
  // weights and the g000 offset are zero, so the noise is 0 there.
  const float u = Fade(fx), v = Fade(fy), w = Fade(fz);
  return Lerp(Lerp(Lerp(g000, g100, u), Lerp(g010, g110, u), v),
              Lerp(Lerp(g001, g101, u), Lerp(g011, g111, u), v), w);
}

}  // namespace hxgl
