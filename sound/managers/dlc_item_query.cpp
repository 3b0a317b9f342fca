/*
 * Asks the installed query about an item and answers false without one.
 */
#include "sound/managers/dlc_item_query.h"

#include "sound/managers/sound_managers_services.h"

bool IsDlcItemRegistered(uint32_t item) {
  const DlcItemQuery query = GetSoundManagersServices().isItemRegistered;
  return query != nullptr && query(item);
}
