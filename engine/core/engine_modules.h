#pragma once
// The engine's module use counts and its event-callback table.
//
// The application takes one use of every engine module when it starts and
// gives it back at shutdown; a module whose count is above 0 is in use. The
// event-callback table is how the engine tells the application about
// events of its own (a quit request, for one); slot 0 is the
// application's.

#include <cstdint>

inline constexpr int32_t kEngineModuleCount = 15;
inline constexpr int32_t kEngineEventSlots = 4;

// Every count grows by one (a count of 0 becomes 1).
void StartEngineModules();
// Every count above 0 drops by one.
void StopEngineModules();
// The count of `module` (0..14); 0 for any other.
int32_t GetEngineModuleCount(int32_t module);

using EngineEventCallback = void (*)(void* context, uint32_t event);
// Installs (or, with a null callback, clears) slot 0..3; other slots are
// ignored.
void SetEngineEventCallback(int32_t slot, EngineEventCallback callback, void* context);
// The callback of a slot, or null.
EngineEventCallback GetEngineEventCallback(int32_t slot);
// Hands `event` to every installed callback in slot order.
void RaiseEngineEvent(uint32_t event);
