/*
 * Sorts officer ids through the installed service, answering bad input and lists too short to sort
 * itself.
 */
#include "game/data/state/list_model_hook.h"

#include "game/data/state/state_services.h"

bool SortOfficerIds(int32_t* ids, int32_t count, OFFICER_ORDER_ID order) {
  if (ids == nullptr || count < 0) return false;
  if (count < 2) return true;
  const OfficerIdSort sort = GetStateServices().officerIdSort;
  return sort != nullptr && sort(ids, count, order);
}
