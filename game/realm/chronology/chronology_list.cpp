#include "game/realm/chronology/chronology_list.h"

#include <cstring>

namespace dominy::chronology::list {

bool CountFilterPredicate(int32_t item, int32_t parameter) { return item < parameter; }

CFilteringManager::CFilteringManager() {
  filters[0] = &count;
  for (int32_t i = 1; i < kFilterSlotCount; ++i) filters[i] = &empty[i - 1];
  filterCount = 1;
  count.enabled = true;
}

CMVC::CMVC()
    : list(&listData), filtering(&filteringManager), sorting(&sortingManager), count(0), viewer(this) {
  std::memset(items, 0, sizeof items);
}

}  // namespace dominy::chronology::list
