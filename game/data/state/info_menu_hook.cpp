/*
 * Runs the info menu query anew for each getter call and keeps one field of its answer.
 */
#include "game/data/state/info_menu_hook.h"

#include "game/data/state/state_services.h"

namespace {

InfoMenuEntries Entries() {
  InfoMenuEntries entries{-1, -1};
  const InfoMenuEntryQuery query = GetStateServices().infoMenu;
  // A fresh pair, because a query that answers false may already have written to entries.
  if (query == nullptr || !query(&entries)) return InfoMenuEntries{-1, -1};
  return entries;
}

}  // namespace

int32_t GetInfoMenuWeaponEntry() { return Entries().weaponEntry; }
int32_t GetInfoMenuStratagemEntry() { return Entries().stratagemEntry; }
