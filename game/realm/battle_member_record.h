#pragma once
// BattleMemberRecord: one side's officers as a flow outside the realm turn
// lists them before a battle (the free battles): per slot the officer, the
// troops it brings, its player mark and its role byte. A pair of records is
// written as side 0 and side 1 of the battle set-up.
//
// Threads: the thread that steps the flow.

#include <cstdint>

inline constexpr int32_t kBattleMemberSlots = 20;
// Player marks: the first player, the second player; -1 marks an empty slot.
inline constexpr int8_t kMemberFirstPlayer = 1;
inline constexpr int8_t kMemberSecondPlayer = 2;
// Role bit of a side's general.
inline constexpr uint8_t kMemberRoleGeneral = 0x02;

struct BattleMemberSlot {
  int16_t officer;  // 0..2102, -1 empty
  int16_t troops;
  int8_t playerMark;  // 0 a computer officer, 1 or 2 a player, -1 empty
  uint8_t role;
};

struct BattleMemberRecord {
  BattleMemberSlot slots[kBattleMemberSlots];
};

// Every slot empty: officer -1, troops 0, mark -1, role 0.
void InitBattleMemberRecord(BattleMemberRecord* record);
// The player's record as side 0 and the other as side 1 of the battle
// set-up: per slot the officer, both troop words, the player mark and the
// role byte. False, with nothing written, without a set-up or a record.
bool WriteBattleMembersToSetup(const BattleMemberRecord* player, const BattleMemberRecord* enemy);
// Side `side` (0 or 1) of the battle set-up read back: per slot the
// officer, the troops it starts with, the player mark and the role byte; a
// slot without an officer 0..2102 stays empty. False, with the record
// untouched, without a set-up, a record or a side.
bool ReadBattleMembersFromSetup(BattleMemberRecord* record, int32_t side);
