#pragma once
// The one-line operations the battle AI and the event script compile into
// their handlers, on the simulation's unit runtime, group AI, army AI and
// mount records: the posts of an action event to a record's actor, the bit
// and state tests, and the mounts' small field operations.
//
// Sections: actor event posts, unit runtime tests, group AI tests, army AI
// tests, mount records, cell planes.
//
// Every test answers false for a null record or a record without the
// record it reads through (host group, army AI); every post answers false
// without an actor. A post changes no battle record whatever it answers.
//
// Threads: the AI thread and the thread that steps the frame; each reads
// or writes single 32-bit values.

#include <cstdint>

struct BattleSimBlock;
struct BehaviourContext;
struct GroupAiRecord;
struct MountRecord;
struct UnitRuntimeRecord;

// ------------------------------------------------------- actor event posts

// The fixed event codes the handlers post to a unit's actor, and those
// they post to the unit an AI context steps.
inline constexpr int32_t kUnitActorEventCodes[] = {0,  2,  4,  5,  6,  7,  8,  9,  10, 12, 15, 18, 20, 21,
                                                   22, 23, 25, 29, 34, 35, 37, 38, 40, 42, 51, 52, 59};
inline constexpr int32_t kContextActorEventCodes[] = {0, 7, 8, 9, 37};

// Posts `code` to the actor of the record's unit (the actor has the
// unit's index) and answers whether the actor's current action took it;
// false for a unit outside 0..149.
bool PostUnitActorEvent(const UnitRuntimeRecord* record, int32_t code);
// The same for the unit `context` steps (its current record).
bool PostContextActorEvent(const BehaviourContext* context, int32_t code);
// Event 5, and when it is refused event 39.
bool PostUnitActorEventWithFallback(const UnitRuntimeRecord* record);
// True at once, posting nothing, when bit 15 of the second flag word is
// set; otherwise event 15.
bool PostUnitActorEventGated(const UnitRuntimeRecord* record);
// Event 0 to the mount's actor (150 + its index); false for a mount
// outside 0..149.
bool PostMountActorEvent(const MountRecord* record);

// --------------------------------------------------------- unit runtime tests

// Bit `bit` (0..31) of the first or second flag word; false for a bit
// outside 0..31.
bool TestUnitFlagBit(const UnitRuntimeRecord* record, int32_t bit);
bool TestUnitFlag2Bit(const UnitRuntimeRecord* record, int32_t bit);
// Bit `bit` of the second flag word of an active record (bit 0 of the
// first flag word); false for an inactive one.
bool TestActiveUnitFlag2Bit(const UnitRuntimeRecord* record, int32_t bit);
// The first flag word's bit 11 (0x800), the one such bit a handler sets.
inline constexpr uint32_t kUnitRuntimeFlag11 = 0x800u;
void SetUnitFlag11(UnitRuntimeRecord* record);
// The role byte or the behaviour kind equal to `value`.
bool IsUnitRole(const UnitRuntimeRecord* record, int32_t role);
bool IsUnitKind(const UnitRuntimeRecord* record, int32_t kind);
// The context's unit has role byte 13, 23, or behaviour kind 6.
bool IsContextUnitRole(const BehaviourContext* context, int32_t role);
bool IsContextUnitKind(const BehaviourContext* context, int32_t kind);
// The record has a target (present), and that target is active (bit 0 of
// its flags; IsTargetActive of unit_target_queries.h is the same test).
bool HasUnitTarget(const UnitRuntimeRecord* record);
// The host group AI record's state word equal to `state`, or its flag
// word's bit `bit`.
bool IsHostGroupState(const UnitRuntimeRecord* record, int32_t state);
bool TestHostGroupFlagBit(const UnitRuntimeRecord* record, int32_t bit);

// ------------------------------------------------------------ army AI tests
// Through the host group's army AI record. The type word the handlers
// test is the army AI's order, the second type word its state, and its
// key value its policy.

bool IsHostArmyOrder(const UnitRuntimeRecord* record, int32_t order);
bool IsContextArmyOrder(const BehaviourContext* context, int32_t order);
// The army AI's state is 4 and the unit's flag bit 22 is clear.
bool IsHostArmyState4Unmarked(const UnitRuntimeRecord* record);
// The army AI's flag bit 11, or else the unit's behaviour kind 6.
bool IsHostArmyFlag11OrKind6(const UnitRuntimeRecord* record);
// Bit `bit` of the army AI's flag word (25 and 26 are asked).
bool TestHostArmyFlagBit(const UnitRuntimeRecord* record, int32_t bit);

// -------------------------------------------------------------- group AI tests

// Bit `bit` of the flag word; either of 0x2 and 0x40000.
bool TestGroupAiFlagBit(const GroupAiRecord* record, int32_t bit);
bool HasGroupAiFlag2Or40000(const GroupAiRecord* record);
// The state word equal to `state`; one of 4, 7 and 9.
bool IsGroupAiState(const GroupAiRecord* record, int32_t state);
bool IsGroupAiStateHolding(const GroupAiRecord* record);
// Its army AI record: order equal to `order`; state equal to `state`;
// state 12 or 13; policy (the key value) equal to `policy`; state 4 with
// the group's flag bit 10 clear; flag bit `bit`; flag bit 11 or order 9.
bool IsGroupArmyOrder(const GroupAiRecord* record, int32_t order);
bool IsGroupArmyState(const GroupAiRecord* record, int32_t state);
bool IsGroupArmyState12Or13(const GroupAiRecord* record);
bool IsGroupArmyPolicy(const GroupAiRecord* record, int32_t policy);
bool IsGroupArmyState4Unmarked(const GroupAiRecord* record);
bool TestGroupArmyFlagBit(const GroupAiRecord* record, int32_t bit);
bool IsGroupArmyFlag11OrOrder9(const GroupAiRecord* record);
// Group AI record `group` of the current block is active (flag bit 0) and
// its army AI record's state is 10; false without a block or for a group
// outside 0..599.
bool IsActiveGroupArmyState10(int32_t group);
// Bit 1 of army `army`'s AI flag word; false without a block or for an
// army outside 0..249.
bool TestArmyAiFlag1(int32_t army);

// ------------------------------------------------------------- mount records
// A mount record is the linked actor record of a mount: `state` its link
// state, `flags` its link flags, `ownerUnit` the unit it serves,
// `stateEnteredAt` its state stamp and `turnTarget` its turn angle.

// The state equal to 5, 8 or 13 (`state`); 2 or 3; 6 or 9..12.
bool IsMountState(const MountRecord* record, int32_t state);
bool IsMountState2Or3(const MountRecord* record);
bool IsMountState6Or9To12(const MountRecord* record);
// Bit `bit` of the flag word (5, 8 and 9 are asked); the setter of 0x20.
bool TestMountFlagBit(const MountRecord* record, int32_t bit);
void SetMountStateDone(MountRecord* record);
// The strain byte behind the flags is 3 or more.
bool IsMountStrained(const MountRecord* record);
// The turn given up: turn angle 2 pi, flags lose 0x18 (turn pending and
// behaviour changed), the behaviour word 0.
void CancelMountTurn(MountRecord* record);
// The AI ticks since the state stamp (`tick` minus the stamp, unsigned),
// and the stamp set to `tick`. 0 / nothing for null.
uint32_t MountTicksSinceStamp(const MountRecord* record, uint32_t tick);
void StampMountState(MountRecord* record, uint32_t tick);
// A mount whose served unit's runtime record (in the current block) is
// inactive serves no unit (150); a unit outside 0..149 is left alone.
void DropMountOfInactiveUnit(MountRecord* record);

// ---------------------------------------------------------------- cell planes

// Bit (row x 128 + column) of the block's cell plane `plane` (0 or 1; the
// planes TestVisibilityBit reads) set or cleared; nothing for another
// plane, a row or column outside 0..127 or a null block.
void SetCellPlaneBit(BattleSimBlock* block, int32_t plane, int32_t row, int32_t column, bool on);
