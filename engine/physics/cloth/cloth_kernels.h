#pragma once
// Small numeric kernels every cloth kind shares: particle normals from
// neighbour records, the rotation vector of a rotation matrix, and the
// gradient noise that modulates wind.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

// One unit normal per particle first..end-1. Each particle's record (at
// `recordStride` bytes from the previous one) starts with four s32
// neighbour indices i0..i3, -1 standing for the particle itself; the normal
// is (P[i3] - P[i2]) x (P[i1] - P[i0]) normalised, or (0, 0, 0, 0) when that
// cross product is too short to give a direction.
void ComputeParticleNormals(uint32_t first, uint32_t end, S_VECTOR4* normals,
                            const S_VECTOR4* positions, const void* records, uint32_t recordStride);

// Axis times angle of the rotation part of m (w = 0).
S_VECTOR4 RotationVectorFromMatrix(const S_MATRIX44* m);

// Improved gradient noise over a 256-periodic lattice; 0 at every lattice
// point, roughly within -1..1.
float GradientNoise3(float x, float y, float z);

// The dot product of one of the twelve edge-midpoint gradients (chosen by
// hash mod 12) with (x, y, z).
float NoiseGradient(uint32_t hash, float x, float y, float z);

}  // namespace hxgl
