#pragma once
// The battle world's extent: the ground square 128000 across on x and z,
// from 0, above height 0. The battle data, the actors and the battle rules
// all test points against it.

#include <limits>

#include "engine/core/math/vector4.h"

inline constexpr float kBattleWorldExtent = 128000.0f;

// Inside the battle world: x and z in [0, 128000), y at or above 0 and
// below `ceiling`. A NaN coordinate is outside.
inline bool IsInBattleWorldBounds(const hxgl::S_VECTOR4& p,
                                  float ceiling = std::numeric_limits<float>::infinity()) {
  return p.x >= 0.0f && p.x < kBattleWorldExtent && p.z >= 0.0f && p.z < kBattleWorldExtent && p.y >= 0.0f &&
         p.y < ceiling;
}
