#include "sound/managers/dlc_item_query.h"

#include <atomic>

namespace {
std::atomic<DlcItemQuery> g_query{nullptr};
}  // namespace

void SetDlcItemQuery(DlcItemQuery query) { g_query.store(query, std::memory_order_release); }

bool IsDlcItemRegistered(uint32_t item) {
  const DlcItemQuery query = g_query.load(std::memory_order_acquire);
  return query != nullptr && query(item);
}
