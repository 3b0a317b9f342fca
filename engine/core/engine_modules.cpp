/*
 * Keeps one atomic use count per engine module, all raised and lowered together, and passes engine
 * events to the handler in the current core services.
 */
#include "engine/core/engine_modules.h"

#include <atomic>

#include "engine/core/engine_core_services.h"

namespace {

// Start-up and shutdown run on the main thread, other threads may ask.
std::atomic<int32_t> g_useCounts[kEngineModuleCount];

}  // namespace

void StartEngineModules() {
  for (std::atomic<int32_t>& count : g_useCounts) count.fetch_add(1, std::memory_order_relaxed);
}

void StopEngineModules() {
  for (std::atomic<int32_t>& count : g_useCounts) {
    // A count already at 0 stays there, so a stop without a start cannot turn it negative.
    if (count.load(std::memory_order_relaxed) > 0) count.fetch_sub(1, std::memory_order_relaxed);
  }
}

int32_t GetEngineModuleCount(int32_t module) {
  if (module < 0 || module >= kEngineModuleCount) return 0;
  return g_useCounts[module].load(std::memory_order_relaxed);
}

void RaiseEngineEvent(uint32_t event) {
  if (const EngineEventHandler handler = GetEngineCoreServices().engineEvent) handler(event);
}
