#include "game/modes/edit/edit_test_battle.h"

#include <cstddef>
#include <cstring>

#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/realm/battle_member_record.h"

namespace {

constexpr int32_t kOfficerLast = 2102;
constexpr int32_t kSecondPlayerMember = 8;
constexpr int8_t kFirstPlayerKind = 1;
constexpr int8_t kSecondPlayerKind = 2;
constexpr int8_t kFilledMemberByte26 = 5;
constexpr int32_t kStratagemBytes = 6;
// The member's stratagem bytes lie at 8..13 of its 28-byte record: the
// four bytes from 8 and the word at 12, which the reset sets to -1.
constexpr size_t kStratagemOffset = offsetof(BattleSlot, bytes);
static_assert(offsetof(BattleSlot, idA) == kStratagemOffset + 4);

// The officer's record when the officer may be fielded: 0..2,102 with a
// person; else null.
const OfficerRecord* FieldableOfficer(int32_t officer) {
  if (officer < 0 || officer > kOfficerLast) return nullptr;
  const OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
  return record != nullptr && OfficerHasPerson(record) ? record : nullptr;
}

void CopyStratagems(BattleSlot* slot, const OfficerRecord* record) {
  static_assert(sizeof(record->live.byteGroup) == kStratagemBytes);
  std::memcpy(reinterpret_cast<uint8_t*>(slot) + kStratagemOffset, record->live.byteGroup, kStratagemBytes);
}

}  // namespace

bool FillFreeBattleSidesFromLists(const BattleMemberRecord* first, const BattleMemberRecord* second) {
  BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr || first == nullptr || second == nullptr) return false;
  InitFreeBattleSetup(0, setup);
  InitFreeBattleSetup(1, setup);
  const bool secondPlayer = GetBattleRequest()->pendingFlag != 0;
  const BattleMemberRecord* lists[kBattleSides] = {first, second};
  int32_t totals[kBattleSides] = {0, 0};
  for (int32_t i = 0; i < kBattleMemberSlots; ++i) {
    if (secondPlayer && i == kSecondPlayerMember) {
      BattleSlot& member = setup->sides[0].slots[i];
      member.kind = kSecondPlayerKind;
      for (const BattleSlot& lead : setup->sides[0].slots) {
        if (lead.kind != kFirstPlayerKind) continue;
        member.firstValue = lead.firstValue;
        member.secondValue = lead.firstValue;
        if (const OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), lead.officer)) {
          CopyStratagems(&member, record);
        }
        totals[0] += lead.firstValue;
        break;
      }
      continue;
    }
    for (int32_t side = 0; side < kBattleSides; ++side) {
      const BattleMemberSlot& entry = lists[side]->slots[i];
      const OfficerRecord* record = FieldableOfficer(entry.officer);
      if (record == nullptr) continue;
      BattleSlot& member = setup->sides[side].slots[i];
      member.officer = entry.officer;
      member.firstValue = entry.troops;
      member.secondValue = entry.troops;
      member.pairBytes[1] = kFilledMemberByte26;
      CopyStratagems(&member, record);
      member.kind = entry.playerMark;
      member.flags = entry.role;
      totals[side] += entry.troops;
    }
  }
  for (int32_t side = 0; side < kBattleSides; ++side) SetSideValue(setup, side, totals[side]);
  return true;
}
