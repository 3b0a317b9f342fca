#pragma once
// The index sentinels of the battle's records: no side, army, group, unit,
// base or route node (each the count of its records). The free index rings
// answer them when empty. Kept apart from the battle's other shared values
// so the light headers of the rings and the simulation can hold them.

#include <cstdint>

inline constexpr int32_t kBattleNoSide = 2;
inline constexpr int32_t kBattleNoArmy = 250;
inline constexpr int32_t kBattleNoGroup = 600;
inline constexpr int32_t kBattleNoUnit = 150;
inline constexpr int32_t kBattleNoBase = 20;
inline constexpr int32_t kBattleNoRouteNode = 128;
