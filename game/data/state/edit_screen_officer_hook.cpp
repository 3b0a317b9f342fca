#include "game/data/state/edit_screen_officer_hook.h"

#include <atomic>

namespace {
// Installed once by the main thread at start-up.
std::atomic<EditScreenOfficerFlagsQuery> g_editScreenOfficerFlagsQuery{nullptr};
}  // namespace

void SetEditScreenOfficerFlagsQuery(EditScreenOfficerFlagsQuery query) {
  g_editScreenOfficerFlagsQuery.store(query, std::memory_order_release);
}

EditScreenOfficerFlagsQuery GetEditScreenOfficerFlagsQuery() {
  return g_editScreenOfficerFlagsQuery.load(std::memory_order_acquire);
}

int32_t GetEditScreenOfficerFlags(int32_t n) {
  if (n < 0 || n >= kEditScreenOfficerCount) return -1;
  const EditScreenOfficerFlagsQuery query =
      g_editScreenOfficerFlagsQuery.load(std::memory_order_acquire);
  if (query == nullptr) return -1;
  const int32_t flags = query(n);
  return flags >= 0 && flags <= 0xFFFF ? flags : -1;
}
