#pragma once
// The running-mode word of the application shell's main object. The shell
// sits above this library; its query for the word is the StateServices
// member `runningMode` (state_services.h). Without it no mode is running and
// every rule reads the progress data rather than a realm's own record.

#include <cstdint>

inline constexpr int32_t kRunningModeNone = 0;
inline constexpr int32_t kRunningModeRealm = 3;
inline constexpr int32_t kRunningModeFree = 4;

using RunningModeQuery = int32_t (*)();

// The word as the shell holds it; kRunningModeNone without a query.
int32_t GetRunningMode();
