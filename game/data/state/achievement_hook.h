#pragma once
// The game-data records report achievement events (a counter reaching its
// step, a weapon flag being set) but the achievement block belongs to the
// application shell, which sits above this library. The shell installs its
// UnlockAchievementFlag here at start-up; until it does, or in a program
// without achievements, reports go nowhere, exactly as they do while the
// achievement block does not exist.

#include <cstdint>

using AchievementHook = void (*)(int32_t event);

// Installs (or, with null, removes) the receiver of achievement events.
void SetAchievementHook(AchievementHook hook);
AchievementHook GetAchievementHook();

// Passes one event on to the installed receiver; never fails.
void ReportAchievementEvent(int32_t event);
