#pragma once
// The effect id space: every game effect is one id 0..2680; every
// operation ignores a larger id.

#include <cstdint>

namespace Effect {

inline constexpr int32_t kMaxEffectId = 2680;
inline constexpr int32_t kEffectIdCount = 2681;

inline constexpr bool InIdRange(int32_t id, int32_t first, int32_t last) { return id >= first && id <= last; }
// The event set's ids (1964..2003): loaded per event scene, played both
// as single objects and as fresh ones.
inline constexpr bool IsEventSetId(int32_t id) { return InIdRange(id, 1964, 2003); }

}  // namespace Effect
