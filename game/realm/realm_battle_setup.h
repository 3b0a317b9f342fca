#pragma once
// The battle commands' side of the realm battle set-up: the two member
// records a command built are copied into the set-up's sides, each
// member's troops taken from the purse that pays for it, and the member
// flags the battle reads (control and deploy) marked beforehand.
//
// Set-up fields as the commands name them: a side's troopTotal (the side
// value), sideRuler (the side officer), sideBanner (the name id),
// sideColour and supportStyle (the two colours), sideStrength (the small
// byte) and the support look values (the second word of each id pair); a
// member slot's troops (first value) and maximum troops (second value),
// the officer's six loadout bytes (the slot value word and the four bytes
// after it), member flag (flags), member value (kind) and the officer's
// position (the first pair byte).
//
// Threads: the thread that steps the realm.

#include <cstdint>

struct BattleMemberRecord;

// Member flag bits the two markers own.
inline constexpr uint8_t kMemberControlBit = 0x01;
inline constexpr uint8_t kMemberDeployBit = 0x04;
// The member flag of slots 10..19 once copied.
inline constexpr uint8_t kReserveMemberFlag = 5;

// Bit 0 of each member's flag byte: all set for battle types 10 and 12,
// all cleared for types 6 and 7 with `clearing`; otherwise set for the
// player's officer, the second officer, the partners, officer 1700, a
// member whose flag already has the general bit, and slots 8..19.
void SetMemberControlFlags(BattleMemberRecord* record, int32_t battleType, bool clearing = false);
// Bit 2: all set for battle type 12; otherwise set for the player's
// officer and members with the general bit, cleared for the others.
void SetMemberDeployFlags(BattleMemberRecord* record, int32_t battleType);

// Both sides reset, then side 0 from `first` and side 1 from `second`:
// each member with a person gets officer, troops (its score, current and
// maximum), member flag, member value, position and loadout, and pays its
// troops from amount 1 of its influence's purse (influences 0..39; the
// player's officer without influence from its own; influences 40..48 pay
// nothing). While a battle request waits, side 0's slot 8 instead takes
// the troops and loadout of its first member of value 1 (value 2, the
// troops counted but not paid again) and slot 9 is emptied. Then each
// side's troop total, its support style and looks from the influence of
// the officer of slot 8 (else the side colour as support style) and
// member flag 5 in slots 10..19. False, with nothing written, without a
// set-up or a record.
bool FillBattleSides(const BattleMemberRecord* first, const BattleMemberRecord* second);

// The attacking officers confirmed: in a network battle (a battle request
// waiting for the partner) side 0's slot 8 becomes the second player's
// (value 2) and takes the troops (current and left) and the loadout of the
// side's first slot of value 1, the first player's; a loadout place keeps
// its item where the first player's officer holds none there (a byte
// outside 0..127) or one of kind 6. The side's troop total grows by the
// troops taken. A slot already of value 2 is left alone, so a second
// confirmation takes nothing twice; without a first player's slot only
// the value is set. Outside a network battle a slot 8 of value 2 goes back
// to none (255), its troops and loadout kept. Nothing without a set-up.
void ApplyNetworkBattleSlot();

// ------------------------------------------------------------ the header
struct BattleSetup;

// What the header of a battle command's set-up holds; battleLand -1 (or
// outside 0..255) is stored as 255, none.
struct BattleCommandHeader {
  int32_t battleMode = 0;
  int32_t battleLand = -1;
  int32_t landSlot = -1;  // -1 but for the land-slot battle
  uint8_t battleType = 0;
  int8_t holderSide = 2;
  int8_t battleFlag = 0;
};
// Writes landSlot, battleMode, battleType, battleLand, holderSide and
// battleFlag, and the battle land as stage land when it is 0..179.
// Nothing without a set-up.
void WriteBattleCommandHeader(BattleSetup* setup, const BattleCommandHeader& header);
// The set-up's battle land (255 none; 255 without a set-up).
int32_t GetBattleLand();

// The fixed part of a battle command's set-up by command id.
inline constexpr int32_t kFirstBattleCommand = 44;
inline constexpr int32_t kLastBattleCommand = 54;
inline constexpr int8_t kHolderSideByHolder = -1;      // decided by who holds the land
inline constexpr int32_t kBattleValueByRoutine = -1;  // decided by the set-up routine
struct BattleCommandPlan {
  int32_t battleType;  // or kBattleValueByRoutine
  int32_t battleMode;  // or kBattleValueByRoutine
  bool onStepLand;     // the land of the command's land step, else the player's (or the slot's)
  int8_t holderSide;   // 0, 2 or kHolderSideByHolder
};
// False, with `plan` untouched, for an id outside 44..54 and for 47,
// which sets up no battle.
bool GetBattleCommandPlan(int32_t commandId, BattleCommandPlan* plan);

// ------------------------------------------------- the command's own steps
class CDominyCmdBase;

// The land of the command's first step whose descriptor (in the command's
// definition row) is a land step; -1 without one or without a command.
int32_t GetStepLand(const CDominyCmdBase* command);
// The members the command's battle-officer step (descriptor kinds 7, 14
// and 15) handed back, copied into `record`; false, with the record
// emptied, without such a step.
bool CollectStepBattleMembers(const CDominyCmdBase* command, BattleMemberRecord* record);
