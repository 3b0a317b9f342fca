#include "game/data/state/list_model_hook.h"

#include <atomic>

namespace {
// Installed once by the main thread; the list screens run on it too.
std::atomic<OfficerIdSort> g_sort{nullptr};
}  // namespace

void SetOfficerIdSort(OfficerIdSort sort) { g_sort.store(sort, std::memory_order_release); }

bool SortOfficerIds(int32_t* ids, int32_t count, OFFICER_ORDER_ID order) {
  if (ids == nullptr || count < 0) return false;
  if (count < 2) return true;
  const OfficerIdSort sort = g_sort.load(std::memory_order_acquire);
  return sort != nullptr && sort(ids, count, order);
}
