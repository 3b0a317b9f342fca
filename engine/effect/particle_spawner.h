#pragma once
// ParticleSpawner: an element of a particle set's list B, which creates
// particles in particle groups (ParticleGroup::Spawn).
//
// The particle set calls the operations below. The spawner's record and
// behaviour come with the spawners' own code; until then the effect file
// loader refuses a set whose list B is not empty, so these bodies are never
// reached with a spawner and do nothing.

#include <cstdint>

namespace hxgl {

// A burst request for every spawner of a particle set.
struct EmitRequest {
  uint32_t count;  // batches per spawner
  uint8_t flags;   // kEmitRequest...
  uint8_t reserved[3];
  // A 4 x 4 matrix (kEmitRequestMatrix) or a position (four floats).
  const float* transform;
  // With kEmitRequestAtPoint: the point (four floats); with
  // kEmitRequestAtMatrix: a matrix whose translation row is the point.
  const float* point;
};

inline constexpr uint8_t kEmitRequestOn = 0x1;
inline constexpr uint8_t kEmitRequestMatrix = 0x2;
inline constexpr uint8_t kEmitRequestAtPoint = 0x4;
inline constexpr uint8_t kEmitRequestAtMatrix = 0x8;

struct ParticleSpawner {
  static void Reset(ParticleSpawner* spawner);
  static void HandleEvent(ParticleSpawner* spawner, uint32_t code, uint64_t argument);
  static void Request(ParticleSpawner* spawner, uint64_t argument);
  static void SetParameter(ParticleSpawner* spawner, uint64_t argument);
  // One batch at the spawn transform (16 floats) and its translation, with
  // zero velocity, no owner and fraction 0.
  static void Emit(ParticleSpawner* spawner, const float* matrix, const float* position);
  // One batch at a point (four floats) under the spawn transform.
  static void EmitAtPoint(ParticleSpawner* spawner, const float* point, const float* matrix);
};

}  // namespace hxgl
