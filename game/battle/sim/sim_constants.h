#pragma once
// The battle simulation's node none value and its origin point, shared by
// the simulation block's records (the other none values are the battle's).

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/mode/battle_none_values.h"

// The route node none value as the simulation's node bytes hold it.
inline constexpr uint8_t kSimNoNode = static_cast<uint8_t>(kBattleNoRouteNode);
// Every point of the simulation has w = 1.
inline constexpr hxgl::S_VECTOR4 kSimOrigin{0.0f, 0.0f, 0.0f, 1.0f};
// The game-mode flags (first word, second word) under which the battle AI
// is suspended: paused, an event scene, or the battle's end.
inline constexpr uint32_t kSimSuspendFlagsA = 0x180000;
inline constexpr uint32_t kSimSuspendFlagsB = 0x1000;
