#pragma once
// The scaling of an officer's three battle stats for a battle's enemy
// officers.

#include <cstdint>

// Stats are held inside 1..1000 after scaling.
inline constexpr int32_t kScaledStatLowest = 1;
inline constexpr int32_t kScaledStatHighest = 1000;
// The first stat keeps this percentage of its factor.
inline constexpr int32_t kFirstStatPercent = 70;

// Row `row` (0..2359) of the character table: its first three stats
// become round(a x stat1 x 70 / 100), round(b x stat2) and
// round(c x stat3), each held inside 1..1000 (a factor that is not a
// number gives 1). False, nothing changed, for a row out of range or
// without a table.
bool ScaleOfficerStats(int32_t row, float a, float b, float c);
// One stat scaled by `factor` and held inside 1..1000.
int16_t ScaleOfficerStat(int32_t stat, double factor);
