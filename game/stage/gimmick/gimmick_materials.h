#pragma once
// The gimmick material table: by a part definition's material byte
// (0..15), the hit feedback (sound and effect, -1 none) and what the
// physics bodies of debris and rolling parts are given (density, and the
// first and second material coefficients: friction and restitution).

#include <cstdint>

struct GimmickMaterial {
  int32_t hitSound;   // -1 none
  int32_t hitEffect;  // -1 none
  float density;      // mass per unit of shape volume
  float firstCoefficient;
  float secondCoefficient;
};

inline constexpr int32_t kGimmickMaterialCount = 16;

// The material of index 0..15; material 0's row for any other index.
const GimmickMaterial& GetGimmickMaterial(int32_t material);
