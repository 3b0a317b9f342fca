#pragma once
// What the battle member tests read from a record: an initialised record
// and the officers of its slots; and the battle steps of a command row.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/data/state/work_record220.h"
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

// Descriptor kind `kind` for step i of command definition row `row`.
inline void DescribeStep(int32_t row, int32_t i, int32_t kind) {
  WorkRecord220* record = GetWorkRecord220(GetWorkRecord220Table(), row);
  ASSERT_NE(record, nullptr);
  std::memcpy(reinterpret_cast<uint8_t*>(record) + 48 + 20 * i, &kind, sizeof(kind));
}

}  // namespace battle_member_checks
