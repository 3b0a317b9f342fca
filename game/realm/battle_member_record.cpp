/*
 * Carries one side's member list between a BattleMemberRecord and the shared battle set-up. Slot
 * numbers are the same on both sides, so gaps in a list survive the trip.
 */
#include "game/realm/battle_member_record.h"

#include "game/data/state/battle_setup.h"
#include "game/data/state/officer_record.h"

void InitBattleMemberRecord(BattleMemberRecord* record) {
  if (record == nullptr) return;
  // Officer and mark take -1 because 0 is a real officer index and 0 is the mark of a computer
  // officer.
  for (BattleMemberSlot& slot : record->slots) slot = BattleMemberSlot{-1, 0, -1, 0};
}

namespace {

void WriteSide(BattleSetup* setup, int32_t side, const BattleMemberRecord* record) {
  for (int32_t i = 0; i < kBattleMemberSlots; ++i) {
    BattleSlot* slot = GetBattleSlot(setup, side, i);
    const BattleMemberSlot& member = record->slots[i];
    slot->officer = member.officer;
    // The battle keeps the troops it starts with and the troops it has.
    slot->firstValue = member.troops;
    slot->secondValue = member.troops;
    slot->kind = member.playerMark;
    slot->flags = member.role;
  }
}

}  // namespace

bool WriteBattleMembersToSetup(const BattleMemberRecord* player, const BattleMemberRecord* enemy) {
  BattleSetup* setup = GetBattleSetup();
  // Both records are checked before the first write, so a failed call cannot leave one side new
  // and the other old.
  if (setup == nullptr || player == nullptr || enemy == nullptr) return false;
  WriteSide(setup, 0, player);
  WriteSide(setup, 1, enemy);
  return true;
}

bool ReadBattleMembersFromSetup(BattleMemberRecord* record, int32_t side) {
  BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr || record == nullptr || side < 0 || side >= kBattleSides) return false;
  // Emptying first lets the loop simply skip a slot without an officer.
  InitBattleMemberRecord(record);
  for (int32_t i = 0; i < kBattleMemberSlots; ++i) {
    const BattleSlot* slot = GetBattleSlot(setup, side, i);
    if (!IsOfficer(slot->officer)) continue;
    BattleMemberSlot& member = record->slots[i];
    member.officer = slot->officer;
    // Takes the starting troops, not secondValue, so a change to the second word alone is not read
    // back.
    member.troops = slot->firstValue;
    member.playerMark = slot->kind;
    member.role = slot->flags;
  }
  return true;
}
