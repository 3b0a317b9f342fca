#pragma once
// The effect id space: every game effect is one id 0..2680; every
// operation ignores a larger id.

#include <cstdint>

namespace Effect {

inline constexpr int32_t kMaxEffectId = 2680;
inline constexpr int32_t kEffectIdCount = 2681;

}  // namespace Effect
