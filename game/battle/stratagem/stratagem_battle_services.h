#pragma once
// What the stratagems share with the rest of the battle: the fire marks of
// a base's area and the change of weather.
//
// They run on the thread that steps the battle frame (stratagem effects,
// their conclusion, event commands), before the AI worker is kicked.

#include <cstdint>

struct StratagemBoard;

// Starts base `base`'s fire (one stage fire entry, kept in the base's
// fire-effect id, when it has none) and marks every cell of its route
// nodes (node 0 skipped) as that base's for side `side`: the cell's
// per-side base byte of the node byte that names the node. Nothing for a
// base outside the battle world, a side other than 0 and 1 or without a
// block.
void MarkBaseArea(int32_t base, int32_t side);
// Undoes MarkBaseArea: the per-side base bytes of `side` that name the base
// become none (20), the fire entry is stopped and the fire-effect id
// becomes -1. Nothing while the base has no fire.
void UnmarkBaseArea(int32_t side, int32_t base);

// Weather notices and the achievement a player's weather change unlocks.
inline constexpr int32_t kWeatherSameNotice = 36;
inline constexpr int32_t kWeatherKeptNotice = 37;
inline constexpr int32_t kWeatherChangedNotice = 38;
inline constexpr int32_t kWeatherNoticeEventId = 3000;
inline constexpr int32_t kWeatherAchievement = 35;
inline constexpr int32_t kMostWeather = 20;
// Changes the battle's weather to `weather`, or through the weather
// transition table (the entry of the current weather and `weather`) when
// `throughTable` is set. A result outside 0..20 changes and posts nothing.
// The same weather posts notice 36 (asked for the current one) or 37 (the
// table kept it); a new weather posts notice 38 when it is not the one
// asked for, is stored, handed to the stage, and unlocks the achievement
// when record `record`'s caster is the first player's army. Returns true
// when the weather changed.
bool ChangeWeather(int32_t weather, StratagemBoard* board, int32_t record, bool throughTable);
