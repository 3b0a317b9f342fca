/*
 * Holds the one pool record, built on first use, which callers share by reference.
 */
#include "game/data/state/info_menu_shared.h"

InfoMenuShared& GetInfoMenuShared() {
  static InfoMenuShared shared{};
  return shared;
}

void ResetInfoMenuShared() { GetInfoMenuShared() = InfoMenuShared{}; }
