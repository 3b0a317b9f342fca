#include "engine/core/engine_modules.h"

#include <atomic>

namespace {

// Start-up and shutdown run on the main thread; the engine may raise an
// event from any thread, so the table entries are atomics.
std::atomic<int32_t> g_useCounts[kEngineModuleCount];

struct EventSlot {
  std::atomic<EngineEventCallback> callback{nullptr};
  std::atomic<void*> context{nullptr};
};
EventSlot g_eventSlots[kEngineEventSlots];

}  // namespace

void StartEngineModules() {
  for (std::atomic<int32_t>& count : g_useCounts) count.fetch_add(1, std::memory_order_relaxed);
}

void StopEngineModules() {
  for (std::atomic<int32_t>& count : g_useCounts) {
    if (count.load(std::memory_order_relaxed) > 0) count.fetch_sub(1, std::memory_order_relaxed);
  }
}

int32_t GetEngineModuleCount(int32_t module) {
  if (module < 0 || module >= kEngineModuleCount) return 0;
  return g_useCounts[module].load(std::memory_order_relaxed);
}

void SetEngineEventCallback(int32_t slot, EngineEventCallback callback, void* context) {
  if (slot < 0 || slot >= kEngineEventSlots) return;
  g_eventSlots[slot].context.store(context, std::memory_order_relaxed);
  g_eventSlots[slot].callback.store(callback, std::memory_order_release);
}

EngineEventCallback GetEngineEventCallback(int32_t slot) {
  if (slot < 0 || slot >= kEngineEventSlots) return nullptr;
  return g_eventSlots[slot].callback.load(std::memory_order_acquire);
}

void RaiseEngineEvent(uint32_t event) {
  for (EventSlot& slot : g_eventSlots) {
    const EngineEventCallback callback = slot.callback.load(std::memory_order_acquire);
    if (callback != nullptr) callback(slot.context.load(std::memory_order_relaxed), event);
  }
}
