#include "game/data/state/running_mode_hook.h"

#include <atomic>

namespace {
// Installed once by the main thread; read by whichever thread asks.
std::atomic<RunningModeQuery> g_runningModeQuery{nullptr};
}  // namespace

void SetRunningModeQuery(RunningModeQuery query) {
  g_runningModeQuery.store(query, std::memory_order_release);
}

int32_t GetRunningMode() {
  const RunningModeQuery query = g_runningModeQuery.load(std::memory_order_acquire);
  return query != nullptr ? query() : kRunningModeNone;
}
