#pragma once
// What the battle member tests read from a record: an initialised record
// and the officers of its slots.

#include <cstdint>
#include <vector>

#include "game/realm/battle_member_record.h"

namespace battle_member_checks {

inline BattleMemberRecord FreshMembers() {
  BattleMemberRecord record;
  InitBattleMemberRecord(&record);
  return record;
}

// The officers of the first `count` slots (all twenty by default).
inline std::vector<int32_t> MemberOfficers(const BattleMemberRecord& record, int32_t count = kBattleMemberSlots) {
  std::vector<int32_t> officers;
  for (int32_t i = 0; i < count && i < kBattleMemberSlots; ++i) officers.push_back(record.slots[i].officer);
  return officers;
}

}  // namespace battle_member_checks
