#pragma once
// The battle simulation's none values and its origin point, shared by the
// simulation block's records.

#include <cstdint>

#include "engine/core/math/vector4.h"

inline constexpr int32_t kSimNoArmy = 250;
inline constexpr int32_t kSimNoGroup = 600;
inline constexpr int32_t kSimNoUnit = 150;
inline constexpr int32_t kSimNoBase = 20;
inline constexpr uint8_t kSimNoNode = 128;
inline constexpr int32_t kSimNoSide = 2;
// Every point of the simulation has w = 1.
inline constexpr hxgl::S_VECTOR4 kSimOrigin{0.0f, 0.0f, 0.0f, 1.0f};
// The game-mode flags (first word, second word) under which the battle AI
// is suspended: paused, an event scene, or the battle's end.
inline constexpr uint32_t kSimSuspendFlagsA = 0x180000;
inline constexpr uint32_t kSimSuspendFlagsB = 0x1000;
