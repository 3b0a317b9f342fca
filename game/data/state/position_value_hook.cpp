#include "game/data/state/position_value_hook.h"

#include <atomic>

namespace {
// Installed once by the main thread at start-up.
std::atomic<PositionValueQuery> g_positionValueQuery{nullptr};
}  // namespace

void SetPositionValueQuery(PositionValueQuery query) {
  g_positionValueQuery.store(query, std::memory_order_release);
}

PositionValueQuery GetPositionValueQuery() {
  return g_positionValueQuery.load(std::memory_order_acquire);
}

bool FillPositionValueInfo(int32_t position, int32_t level, PositionValueInfo* out) {
  if (out == nullptr) return false;
  const PositionValueQuery query = g_positionValueQuery.load(std::memory_order_acquire);
  if (query == nullptr) return false;
  // The query writes into a copy so that a refusal leaves `out` untouched.
  PositionValueInfo info = *out;
  if (!query(position, level, &info)) return false;
  *out = info;
  return true;
}
