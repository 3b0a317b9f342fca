#pragma once
// The engine's module use counts, and how the engine raises an event of
// its own (a quit request, for one) to the application.
//
// The application takes one use of every engine module when it starts and
// gives it back at shutdown; a module whose count is above 0 is in use.
// Events go to the engine core services' `engineEvent`.

#include <cstdint>

inline constexpr int32_t kEngineModuleCount = 15;

// Every count grows by one (a count of 0 becomes 1).
void StartEngineModules();
// Every count above 0 drops by one.
void StopEngineModules();
// The count of `module` (0..14); 0 for any other.
int32_t GetEngineModuleCount(int32_t module);

// Hands `event` to the application through the engine core services.
void RaiseEngineEvent(uint32_t event);
