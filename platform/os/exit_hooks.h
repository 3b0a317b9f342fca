#pragma once
// Work pf must finish before the process ends, such as stopping the threads
// it owns (mixer, movie streaming). A group registers a hook when it starts
// such a thread and unregisters it once the thread is gone. Not part of the
// platform's interface.

#include <cstdint>

namespace pf::os::internal {

using ExitHook = void (*)(void* context);

// Returns an id for UnregisterExitHook, never 0 (0 only when out of
// memory, and then the hook is not registered).
uint32_t RegisterExitHook(ExitHook hook, void* context);
// Unknown ids, and hooks that already ran, are ignored.
void UnregisterExitHook(uint32_t id);

// Runs every registered hook once, the newest first, and forgets it. Hooks
// run without the registry's lock held, so they may register or unregister
// hooks; one registered while the hooks run is run as well. ExitProcess
// calls this; so does pf's last static destructor when the program ends
// another way.
void RunExitHooks();

}  // namespace pf::os::internal
