#pragma once
// The additional-content query the sound tests install: an item counts as
// registered while it is in RegisteredItems().

#include <cstdint>
#include <set>

#include "sound/managers/dlc_item_query.h"

inline std::set<uint32_t>& RegisteredItems() {
  static std::set<uint32_t> items;
  return items;
}

// Empties the set and installs the query that answers from it.
inline void InstallRegisteredItemsQuery() {
  RegisteredItems().clear();
  SetDlcItemQuery([](uint32_t item) { return RegisteredItems().count(item) != 0; });
}
