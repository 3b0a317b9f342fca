#include "game/data/state/info_menu_hook.h"

#include <atomic>

namespace {

// Installed once by the main thread, where the list filters run.
std::atomic<InfoMenuEntryQuery> g_query{nullptr};

InfoMenuEntries Entries() {
  InfoMenuEntries entries{-1, -1};
  const InfoMenuEntryQuery query = g_query.load(std::memory_order_acquire);
  if (query == nullptr || !query(&entries)) return InfoMenuEntries{-1, -1};
  return entries;
}

}  // namespace

void SetInfoMenuEntryQuery(InfoMenuEntryQuery query) {
  g_query.store(query, std::memory_order_release);
}

int32_t GetInfoMenuWeaponEntry() { return Entries().weaponEntry; }
int32_t GetInfoMenuStratagemEntry() { return Entries().stratagemEntry; }
