#pragma once
// The game-data records report achievement events (a counter reaching its
// step, a weapon flag being set) but the achievement block belongs to the
// application shell, which sits above this library. Its UnlockAchievementFlag
// is the StateServices member `achievement` (state_services.h); until it is
// there, or in a program without achievements, reports go nowhere, exactly
// as they do while the achievement block does not exist.

#include <cstdint>

using AchievementHook = void (*)(int32_t event);

// Passes one event on to the receiver; never fails.
void ReportAchievementEvent(int32_t event);
