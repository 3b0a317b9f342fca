#pragma once
// Battle-table questions of the unit status modules by actor index.

#include <cstdint>

// The army code that picks a generic soldier's parts: for event actors
// 300..449 their entry's code (0 without one), for units 0..149 the look
// code of the unit's army; 0 for other indexes.
int32_t GetUnitArmyCode(int32_t index);
