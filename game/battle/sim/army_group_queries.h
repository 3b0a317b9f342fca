#pragma once
// The questions the AI, the event script and the battle scene ask about
// armies and their groups over the battle data block and the army AI
// records: whether an army is available to a side, its state class, its
// side through another record, its active group's lead unit, route node
// and leader factor, and the groups' own flags, free slots and reduction.
//
// Sections: army availability, army state and side, the active group,
// groups.
//
// Armies, groups, bases and sides are tested against their tables (250,
// 600, 20, 2); an index out of range or a missing record answers false,
// the none value or nothing.
//
// Threads: the AI thread and the thread that steps the frame, without
// locks; each reads single 32-bit values.

#include <cstdint>

struct ArmyAiContext;
struct ArmyAiRecord;
struct BaseAiRecord;
struct BattleArmyRecord;
struct BattleBaseRecord;
struct BattleGroupRecord;
struct GroupAiRecord;
struct UnitRuntimeRecord;

// --------------------------------------------------------- army availability

// False for an army outside 0..249; with any of flags 0x7; when its master
// row lacks bit 1 of its first flag byte or has its marker byte set (the
// battle script's SetCharacterMarker); with second flags 0x10000, 0x200
// or 0x100; when it holds one of the five leader slots of side `side`; or
// with an AI order of 13..17 or 20. Otherwise true exactly when flag
// 0x40000 is clear.
bool IsArmyAvailableForSide(int32_t side, int32_t army);
// True for an army without a side or with flag 0x1 or 0x4. Otherwise false
// without second flag 0x2; then, with its AI record: true with AI flag
// 0x1000; false with second flag 0x40000 on side 0; true with AI order 16
// or 17 or AI state 17; else true for armies 120..139.
bool CheckArmyFlag2Mode(const BattleArmyRecord* army);
// Base `base` (0..19) has an owner, a garrison army below 250 without
// flags 0x7, and that army's AI record has flag 0x2.
bool IsGarrisonArmyReady(int32_t base);
// The base's kind is not 5, `side` owns it and bit 0 of its flags is set.
bool IsBaseFlagForSide(const BattleBaseRecord* base, int32_t side);
// Both army lists of the base AI record (its two base counters) hold an
// army; `mode` does not change the answer.
bool BaseAiCountsNonZero(const BaseAiRecord* record, int32_t mode);
// An army with a side and without flags 0x1 and 0x4 whose active group's
// lead unit is below 150.
bool HasActiveGroupLeader(int32_t army);
// The army has a side and flag 0x8 (A) or none of flags 0x7 (B), and
// `sideValue` is above 2 or names the army's side.
bool IsArmySideMatchA(int32_t army, int32_t sideValue);
bool IsArmySideMatchB(int32_t army, int32_t sideValue);
// Armies of the second side's regular list that have a side, none of flags
// 0x7 and a master row naming an officer (0..2102).
int32_t CountSecondSideOfficers();
// The first army of the side's regular list whose master row is `row`;
// 250 when none or for a side outside 0..1.
int32_t FindSideArmyByMasterRow(int32_t side, int32_t row);

// ------------------------------------------------------- army state and side

// Codes: an army without a side matches only code 4; with flag 0x10 codes
// 2 and 3; else 0 none of flags 0x7, 1 flag 0x1, 2 flag 0x2, 3 flag 0x4.
// False for a missing army or any other code.
bool ArmyStateMatches(int32_t army, int32_t code);
// Callback over armies: counts the army when its state class is the
// counter's code: 0 none of flags 0x7, else 1, 2 or 3 by the first of
// flags 0x1, 0x2, 0x4 set. Armies with second flag 0x2 and armies whose
// master row's kind is 2050 are not counted.
struct ArmyStateCounter {
  int32_t code;
  int32_t count;
};
void CountArmyByStateClass(const BattleArmyRecord* army, ArmyStateCounter* counter);
// Second flags of the group's army: both 0x40000 and 0x2 (pair), or one of
// 0x10000 and 0x20000 (band).
bool IsArmyFlag2Pair(const BattleGroupRecord* group);
bool IsArmyFlag2Band(const BattleGroupRecord* group);
// The AI record's army: its count word below 64; flag 0x8.
bool IsArmyCountBelow64(const ArmyAiRecord* army);
bool IsArmyFlag8(const ArmyAiRecord* army);
// The army of the unit's host group has flag 0x2.
bool IsUnitArmyFlagBit1(const UnitRuntimeRecord* record);
// The group's army has second flag 0x2 and its master row's type code is
// 191 or 192, 189, or 185.
bool IsArmyMasterType191Or192(const GroupAiRecord* group);
bool IsArmyMasterType189(const GroupAiRecord* group);
bool IsArmyMasterType185(const GroupAiRecord* group);
// The side of the record's army; 2 when it has none.
int32_t GetAiArmySide(const ArmyAiRecord* army);
int32_t GetGroupArmySide(const BattleGroupRecord* group);
// The first value (index word) of the army's side record; 2 for an army
// without a side.
int32_t GetArmySideFirstValue(const BattleArmyRecord* army);
// Gives the army person `person` in its officer word (whatever the value).
// For a person 0..2269, the army first keeps the person its master row
// names now in `basePerson` (-1 when the row names none), unless that
// already holds a person (0..2269): only the first change is kept. Nothing
// for a null army.
void ApplyPersonToArmy(BattleArmyRecord* army, int32_t person);
// Marks army `army` (first flag 0x8) and stores `value` in its AI record's
// 16-bit route word (ResetArmyRouteState, the one implementation). Nothing
// for an army outside 0..249.
void MarkArmyAiValue(int32_t army, int32_t value);

// ------------------------------------------------------------ the active group

// Of the army's active group (GetArmyCurrentGroup): the lead unit (150
// none), the route node (128 none) and the leader factor in thousandths
// as a fraction (0.0 none).
int32_t GetActiveGroupLeadUnit(const BattleArmyRecord* army);
int32_t GetActiveGroupRouteNode(const BattleArmyRecord* army);
float GetActiveGroupScaledValue(const BattleArmyRecord* army);
// The group is its army's active group (GetArmyActiveGroupId: group 0 for
// a list position past the list's end), unless the army has flag 0x4.
bool IsArmysActiveGroup(const BattleGroupRecord* group);
// The group's army; 250 none.
int32_t GetGroupArmyIndex(const BattleGroupRecord* group);
// Whether `record`'s army follows a player (AI order 7 aimed at player n's
// army: player 0's, read as army 0 without players, else player 1's, read
// as army 1 with fewer than two) and that player's linked unit
// (BattleSimServices::playerLinkedUnit) is `other`'s unit. False for a
// missing record, group or army.
bool IsType7PlayerLinked(const UnitRuntimeRecord* record, const UnitRuntimeRecord* other);
// Callback over groups: counts the groups whose route node (128 or more
// reads node 0) belongs to the counter's base.
struct GroupBaseCounter {
  int32_t count;
  int32_t base;
};
void CountGroupsAtNodeBase(const BattleGroupRecord* group, GroupBaseCounter* counter);
// Callback over armies: appends the army when its active group stands on
// the list's node, unless the list is full.
struct ArmyNodeList {
  int32_t node;
  int32_t count;
  int32_t capacity;
  int32_t* armies;
};
void AppendArmyIfGroupAtNode(const BattleArmyRecord* army, ArmyNodeList* list);
// Callback over groups: a group in play (none of flags 0x5) whose route
// node is one of the list's nodes is appended, unless the list is full.
struct GroupNodeList {
  const uint8_t* nodes;
  int32_t nodeCount;
  int16_t* groups;
  int32_t count;
  int32_t capacity;
};
void AppendGroupIfNodeListed(const BattleGroupRecord* group, GroupNodeList* list);

// ---------------------------------------------------------------- groups

// The battle group of the AI record has flag 0x4 (empty).
bool IsGroupFlag4(const GroupAiRecord* group);
// Some slot below the group's size (at most 32) is not occupied.
bool HasFreeMemberSlot(const BattleGroupRecord* group);
// The group's strength pool per reserve soldier (unsigned division, 0
// without reserve) over the pool's maximum per slot beyond the leader's
// (unsigned); 0.0 for a null group, a group of no or one slot, or a
// maximum too small to give a slot a share.
float GroupStrengthRatio(const BattleGroupRecord* group);
// The group value at the group record's word 7; 0.0 for a record without
// a battle group.
float GetGroupWord7(const GroupAiRecord* group);
// Lowers the group's leader factor by p x 1000 / 100 (not below 500, never
// above 1000) and its strength pool by p x maximum / 100 (not below the
// group's size, never above the maximum); neither ever rises.
void ReduceGroupValues(BattleGroupRecord* group, int32_t percent);

// ------------------------------------------------------ sums, refs and rows

struct EscortTable;
struct BattleGroupPoolEntry;
struct BattleSideRecord;

// The base of the garrison army (BaseIndexFromArmy) that holds group
// `group` through its AI record; 20 for a group outside 0..599, a group
// without an army or an army that garrisons no base.
int32_t ArmyBaseIndex(int32_t group);
// A reference to an army and its side: the second word 0, then the army
// and its side (2 for an army without a record). The first word is the
// caller's. The two forms are one operation under two names.
struct ArmySideRef {
  int32_t word;
  int32_t zero;
  int32_t army;
  int32_t side;
};
void MakeArmySideRef(ArmySideRef* out, int32_t army);
void MakeArmySideRefB(ArmySideRef* out, int32_t army);
// Callback over groups: adds the group's unit count to `sum`.
void SumMemberCount(const BattleGroupRecord* group, int32_t* sum);
// The units of all groups of army `army`'s list; 0 for an army outside
// 0..249.
int32_t SumOverArmyGroups(int32_t army);
// The group's reserve count, plus one when its leader slot is occupied but
// not bound to a unit; 0 for a null group.
int32_t GroupLostCountAdjusted(const BattleGroupRecord* group);
// The member entry of the group at slot `key` (0..31): null unless the
// slot is both occupied and bound and the member list is not empty, then
// the first listed entry of that slot (null when none).
const BattleGroupPoolEntry* FindGroupMemberByKey(int32_t key, const BattleGroupRecord* group);
// Over the four slots of escort record `entry`, in order: the army of the
// first group (below 600) that has one (below 250), with its slot number
// in `slot` (may be null); 250 and slot 4 when none does or for an entry
// outside the table.
int32_t FirstEntryArmy(const EscortTable* table, int32_t entry, int32_t* slot);
// Calls `step` with each group of every army of the side's army lists
// (the regular, the special and the second list, in that order), group
// list order within an army.
void ForEachSideArmyGroup(const BattleSideRecord* side, void (*step)(int32_t group, void* data), void* data);
// A deployment template's six (master row, group type) pairs: the leading
// pairs whose master row is not -1 are used; the answer is 1 plus the
// number of used pairs after the first whose type (negatives read 0, above
// 38 read 38) names a group type row whose level word is above 1.
int32_t CountTypedRows(const int32_t pairs[6][2]);

// ------------------------------------------------------- groups on a route

// What a scan over groups collects: the member units standing on one of
// `nodes` (route node bytes under their actors), up to `capacity`.
struct GroupRouteQuery {
  const uint8_t* nodes;
  int32_t nodeCount;
  int32_t* units;
  int32_t count;
  int32_t capacity;
};
// Callback over groups: a group in play (none of flags 0x1 and 0x4) adds
// each member unit that is neither fixed nor defeated and whose actor
// stands on one of the query's nodes, until the list is full.
void CollectGroupsOnRoute(const BattleGroupRecord* group, GroupRouteQuery* query);
// CollectGroupsOnRoute over every group of side `side`'s armies; nothing
// for a side outside 0..1.
void ScanGroupsOfSide(int32_t side, GroupRouteQuery* query);

// ------------------------------------------------------- comparison word

// The army's comparison word against `value` by `code`: 0 less than, 1
// less or equal, 2 equal, 3 greater or equal, 4 greater. False for any
// other code, an army outside 0..249 or an army without a side.
struct ArmyComparison {
  int32_t code;
  int32_t value;
};
bool CompareArmyValue(int32_t army, const ArmyComparison& comparison);
// The comparison word of the context's army is below 2 and below its
// limit; false without a record or an army.
bool IsArmyCompareBelowLimit(const ArmyAiContext* context);
