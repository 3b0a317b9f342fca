#pragma once
// Particle forces and vector sources.
//
// A force node adds one vector to a particle's force accumulator: gravity,
// constant forces, drag, steering towards a target velocity, swirl, noise
// or a stored program. Target velocities and directions come from vector
// source nodes, which sample the set's force fields at the particle, read
// one of four process-wide external vectors, or both, and can turn the
// result into the owner's or the particle's frame. Both families are
// bound: the owner binds a node once and calls its bound row.
//
// Force layouts (after the header): 0, 1 +16 F; 3-8, 11 +16 a source;
// 9 +16 octaves, +20 frequency, +24 amplitude; 12 +16 c; 13 +16 c and +32 a
// source; 14 +16 kx, ky, kz; 16 the same and +32 a source; 15 +28 a program.
// Source layouts: 0-3, 7-9 +16 a field link; 4-6 +16 N1, +24 N3, +28 N3
// links; 10-12 +16 N1, +20 N2, +24 N3, +28 links; 13-16 +16 external index;
// 17-20 +16 external index and +32 a nested source.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/effect/particle_group.h"

namespace hxgl {

inline constexpr uint32_t kForceNodeKinds = 17;
inline constexpr uint32_t kVectorSourceKinds = 21;
inline constexpr uint32_t kExternalVectorCount = 4;
inline constexpr uint32_t kForceProgramKind = 15;

struct ForceNodeRow {
  void (*Bind)(uint8_t* node);
  void (*Apply)(const uint8_t* node, ParticleGroup* group, Particle* particle, S_VECTOR4* acc, float dt);
};

struct VectorSourceRow {
  void (*Bind)(uint8_t* node);
  void (*Evaluate)(const uint8_t* node, ParticleGroup* group, Particle* particle, S_VECTOR4* out);
};

extern const ForceNodeRow ForceNodeTable[kForceNodeKinds];
extern const VectorSourceRow VectorSourceTable[kVectorSourceKinds];

// Where kinds keep their embedded source: +16, or +32 for kinds 13 and 16;
// -1 for kinds without one.
int32_t ForceSourceAt(int32_t kind);
inline bool IsForceNodeSupported(int32_t kind) {
  return kind >= 0 && kind < static_cast<int32_t>(kForceNodeKinds);
}

// The owner's entry points: bind (the kind's Bind, then its row stored)
// and call through the bound row.
void BindForceNode(uint8_t* node);
void ApplyForceNode(const uint8_t* node, ParticleGroup* group, Particle* particle, S_VECTOR4* acc, float dt);
void BindVectorSource(uint8_t* node);
void EvaluateVectorSource(const uint8_t* node, ParticleGroup* group, Particle* particle, S_VECTOR4* out);

// External vectors: process-wide, zero at start. A provider installed
// through the effect system's services replaces the copy of vector i.
void SetExternalVector(uint32_t i, const S_VECTOR4& v);
S_VECTOR4 GetExternalVector(uint32_t i);
// Vector i at `position`, through its provider when one is installed.
void ReadExternalVector(uint32_t i, S_VECTOR4* out, const S_VECTOR4* position);

}  // namespace hxgl
