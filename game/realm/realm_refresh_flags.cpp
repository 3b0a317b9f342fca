/*
 * Keeps one flag word, zero at start, that callers change by reference.
 */
#include "game/realm/realm_refresh_flags.h"

#include <cstdint>

uint32_t& RealmRefreshFlags() {
  static uint32_t flags = 0;
  return flags;
}
