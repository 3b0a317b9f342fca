#pragma once
// The cursor looks (look, flag word) that the info menu's lists and the
// stratagem slot window share: the line a decision holds, and the cursor
// that is free to move.

#include <cstdint>

inline constexpr int32_t kListLookChosen = 23;
inline constexpr uint32_t kListLookChosenFlags = 0x0800;
inline constexpr int32_t kListLookIdle = 10;
inline constexpr uint32_t kListLookIdleFlags = 0x0C00;
