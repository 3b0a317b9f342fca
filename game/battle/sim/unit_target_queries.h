#pragma once
// The small questions the unit behaviours and the AI ask about a unit, its
// target and their battle records: the unit record's side, value and
// class parameters, the players a unit aims at, the master row's type
// codes, the action-kind sets, the army tests by role and the army slot
// (escort) entries, and the visibility planes.
//
// Sections: the target and flag tests, unit records, action kinds and
// roles, army slots and planes.
//
// Every query answers the none value (false, 0, 0.0, -1) for a null
// record, a unit outside 0..149 or a missing battle record.
//
// Threads: the AI thread and the thread that steps the frame; each reads
// single 32-bit values.

#include <cstdint>

struct BattleSimBlock;
struct EscortTable;
struct UnitBucketTable;
struct UnitRuntimeRecord;

// ------------------------------------------------------ target and flag tests

// The record's target exists and is active (bit 0 of its flags). The AI
// asks the first form of the unit its context steps, the second of any
// record; they are one test.
bool IsTargetActive(const UnitRuntimeRecord* record);
inline bool IsTargetActiveB(const UnitRuntimeRecord* record) { return IsTargetActive(record); }
// The record is active and bit 0, 2, 3, 8, 9, 10 or 12 of its second flag
// word is set; false for a null or inactive record whatever flags2 holds.
bool TargetFlagBit0(const UnitRuntimeRecord* record);
bool TargetFlagBit2(const UnitRuntimeRecord* record);
bool TargetFlagBit3(const UnitRuntimeRecord* record);
bool TargetFlagBit8(const UnitRuntimeRecord* record);
bool TargetFlagBit9(const UnitRuntimeRecord* record);
bool TargetFlagBit10(const UnitRuntimeRecord* record);
bool TargetFlagBit12(const UnitRuntimeRecord* record);
// While the unit's target is active, the code its role byte gives: 72 for
// roles 0, 5, 8, 10 and 11; 93 for 1 and 4; 101 for 7 and 12; 0 for the
// others, and 0 without an active target.
int32_t GetTargetRoleCode(const UnitRuntimeRecord* record);

// --------------------------------------------------------------- unit records

// The unit value (the record's word 30, the unit's group slot) of the
// record's battle unit; 0 without one.
int32_t GetTargetUnitValue(const UnitRuntimeRecord* record);
// The side (0 or 1) of the record's battle unit; 2 (no side) without one,
// so a missing record never reads as side 0.
int32_t GetTargetUnitSide(const UnitRuntimeRecord* record);
// The two records' battle units stand on different sides; false when
// either is missing.
bool UnitSideDiffers(const UnitRuntimeRecord* a, const UnitRuntimeRecord* b);
// The maximum strength of battle unit `unit`, at least 1.0 (a NaN reads as
// 1.0); nothing for a unit outside 0..149.
void SetUnitMaxStrength(int32_t unit, float value);
// 2000.0 for class byte 5 (the long reach), else -1.0.
float GetUnitRangeParam(const UnitRuntimeRecord* record);
// -pi/4 for class bytes 1, 7 and 8, else 2 pi (no limit).
float GetUnitArcParamA(const UnitRuntimeRecord* record);
// 0.15 pi for class bytes 1, 7, 8 and 20, else 2 pi.
float GetUnitArcParamB(const UnitRuntimeRecord* record);
// For a player below the player count and a unit in play (group below
// 600, side 0 or 1, not defeated): the unit's target is that player's
// character.
bool IsUnitTargetingPlayer(int32_t unit, int32_t player);
// The record's target is battle unit `unit`; false for a null record, no
// target or a unit outside 0..149.
bool IsUnitTargetingUnit(const UnitRuntimeRecord* record, int32_t unit);
// The mode word of the unit's actor object (BattleSimServices::actorMode)
// is at least `n`, both read unsigned; false for a null record or a unit
// outside 0..149.
bool IsUnitActorModeAtLeast(const UnitRuntimeRecord* record, uint32_t n);
// The actor of the mount that unit `unit` rides (150 + the runtime
// record's mount byte, 150..299); -1 when it rides none or for a unit
// outside 0..149.
int32_t GetUnitLink(int32_t unit);
// An active runtime record of a unit below 150 gains flag 0x80000.
inline constexpr uint32_t kUnitRuntimeMarked = 0x80000u;
void MarkUnitRuntime80000(int32_t unit);
// The type code of the unit's master row: 184..197; 198..204 or 208..217;
// 205; 183. False without a row or for a code outside 0..254.
bool IsUnitTypeCode184To197(int32_t unit);
bool IsUnitTypeCode198To204Or208To217(int32_t unit);
bool IsUnitTypeCode205(int32_t unit);
bool IsUnitTypeCode183(int32_t unit);

// Whether the record's host group still stands in the battle: true for an
// inactive record; for an active one, its group AI record is active, that
// group's battle record (group below 600) belongs to an army below 250
// and is neither out nor empty (bits 0x5), and the group's army AI record
// is active. False for a null record or an active one without a host.
bool IsHostGroupArmyActive(const UnitRuntimeRecord* record);

// --------------------------------------------------------- action kinds, roles

// The unit's behaviour kind is in the set:
//   A 17, 18, 19, 30, 39, 47, 48, 64, 65, 85
//   B 10, 11, 12, 35
//   C 7, 136
//   D 14, 15, 16, 37, 43, 44, 45, 57, 58, 59
//   E 33, 34, 46, 52, 56
//   F 8, 20..22, 25..27, 32, 40..42, 53..55, 60, 79, 80, 89, and with the
//     army AI's hold-guard flag (0x800000) also 83, 84, 107, 108.
bool IsActionKindSetA(const UnitRuntimeRecord* record);
bool IsActionKindSetB(const UnitRuntimeRecord* record);
bool IsActionKindSetC(const UnitRuntimeRecord* record);
bool IsActionKindSetD(const UnitRuntimeRecord* record);
bool IsActionKindSetE(const UnitRuntimeRecord* record);
bool IsActionKindSetF(const UnitRuntimeRecord* record);
// The kind a role byte leads to: 13 gives 43; 14, 15, 16, 18, 19 give 44;
// 22 gives 45; others 137 (none).
int32_t RoleCodeForAction(const UnitRuntimeRecord* record);
// Role bytes 13..16, 18, 19, 22 with the army AI order 16.
bool IsRoleWithArmyType16(const UnitRuntimeRecord* record);
// Role bytes 13..22 with the army AI order 17.
bool IsRoleWithArmyType17(const UnitRuntimeRecord* record);
// The army AI's hold-guard flag (0x800000) and role byte 0, 7, 11 or 12.
bool IsRoleInSetWhenFlagged(const UnitRuntimeRecord* record);
// Role byte 3 with an army AI whose state is not 10, or whose state's
// target army (the word before its policy) is one of the armies 100..139.
bool IsRole3ArmyReady(const UnitRuntimeRecord* record);
// All of: the route node under the unit (128 or more reads node 0) lies in
// an area (its area byte below 24, the none value it starts with); the
// unit's target is not an active actor-bound record; the army AI's order
// is not 9 and its flags lack 0x2000000. False without an army AI.
bool IsNodeStrongAndFree(const UnitRuntimeRecord* record);
// The army AI's order is 9 and the unit's flags lack 0x800000.
bool IsType9Unflagged(const UnitRuntimeRecord* record);
// ------------------------------------------------------- army slots, planes

// The army slot of armies 100..139 is their escort record (record army -
// 100): kind non-zero is active, progress its count.
// True for a unit's army outside 100..139, an inactive slot or a count of
// 100 or more.
bool IsArmySlotClosed(const UnitRuntimeRecord* record);
// False for an army outside 100..139; true for an active slot with a count
// below 100, else true when the army AI order is 17.
bool IsArmySlotOpenOr17(const UnitRuntimeRecord* record);
// Opens the slot of army 100..139: the force flag or a master row without
// bit 3 of its first flag byte gives kind 2 and progress 100, else kind 1
// and progress 0; the start word 0 and the army. Nothing for another army.
void SetArmySlotEntry(int32_t army, EscortTable* table, bool force);
// The active records of side `side` (0 or 1, their battle unit's side)
// without flag 0x4 that stand in the 250-unit cells within 10 cells of
// (cellX, cellZ) along both axes, the window held inside 0..511. Each
// cell is read through its bucket of the table (whose chain may lag a
// unit's move, so each record's own position decides its cell), at most
// 150 nodes a cell. 0 for another side.
int32_t CountSideUnitsNear(int32_t cellX, int32_t cellZ, const UnitBucketTable& buckets, int32_t side);
// Bit (row x 128 + column) of the first cell plane of the block, else of
// the second; false outside 0..127.
bool TestVisibilityBit(int32_t row, int32_t column, const BattleSimBlock& block);
