#pragma once
// Edit armies for the realm's tests: an army of the realm's edit table put
// in use with its slots, each slot's edit officer given a person.

#include <cstdint>
#include <initializer_list>

#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_officer_table.h"
#include "tests/game/realm/realm_world.h"

namespace realm_world {

// Edit army `army` in use, its slots from `slots` (the ruler's first, -1
// empty, the rest empty).
inline void MakeRealmArmy(int32_t army, std::initializer_list<int16_t> slots) {
  RealmArmyRecord* record = GetRealmArmy(GetEditOfficerTable(), army);
  for (int16_t& slot : record->officers) slot = -1;
  int32_t n = 0;
  for (int16_t slot : slots) {
    record->officers[n++] = slot;
    if (slot >= 0) Serve(kEditOfficerEntryPerson + slot, -1);
  }
  record->flags = 1;
}

}  // namespace realm_world
