#pragma once
// The small operations on armies, groups and units that the actors, the
// battle scene, the event script and the AI share: an army placed with its
// groups and its AI record synced from the battle records, the info menu's
// orders, an army's march speed, and the queries on a unit's or group's
// army.
//
// Sections: placement and sync, orders, speed, queries.
//
// Threads: placement, sync and orders run on the thread that steps the
// battle frame while the AI worker is idle; the queries and the speed are
// also read by the AI worker.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct AiRequestArea;
struct SpawnSpot;
struct AiRequestRecord;
struct ArmyAiRecord;
struct GroupAiRecord;

// ------------------------------------------------------- placement and sync

// Army AI flag kept across a placement's re-sync.
inline constexpr uint32_t kArmyAiKeptOnPlacement = 0x4000000u;
// The army record's state word after a placement.
inline constexpr int32_t kArmyStatePlaced = 4;
// Second flag word (flagsB) bit 1: the army's goals are taken as given,
// never moved onto a free point; it also asks for the escort record on
// placement (armies 100..139).
inline constexpr uint32_t kArmyUnrouted = 0x2u;
// The AI policy that holds a base; a placement drops its base.
inline constexpr int32_t kPolicyHoldsBase = 4;

// Army `army` put back on the field: first flag bit 0 cleared; with a
// position (null: where it stands) the army takes it and `heading`; each
// group of its list loses flag bit 0 and, with a position, takes its
// formation place around the army (the army's point itself on moving
// ground), the route node there (the army's node and point when none fits,
// at most 127) and the heading. The AI record is re-synced keeping its
// policy (a base-holding policy loses its base) and flag 0x4000000, the
// army's state word becomes 4, and an army with second flag bit 1 gets its
// escort record set: starting (kind 1, progress 0) when `escortFlag` is set
// and its officer's master row has bit 3 of its flag byte (byte 63), else
// running (kind 2, progress 100; CheckArmyEscort). Nothing for an army outside 0..249.
void PlaceArmy(int32_t army, const float* position, float heading, int32_t escortFlag);
// The army's AI record rebuilt from the battle records (CopyArmyToAi) and
// the AI records of its first six groups made anew.
void SyncArmyAiFromRecord(ArmyAiRecord* record);
// The AI record reset and, for an army on the field (side 0 or 1, first
// flag bits 0 and 2 clear), made active at the army's position, heading
// and current group's route node, with its move, state and order goals
// there; under the policies 3 and 4 the goal is resolved first
// (ResolveAiGoal). The policy tested is the one the record held before.
void CopyArmyToAi(int32_t army, ArmyAiRecord* record);
// The move goal of `record` for a goal at `position` and `node`: an army
// with second flag bit 1 takes it as given; any other would take the free
// point found from it, but that search (the work area's free-point search)
// is not built, so the goal is also taken as given, as when a search
// fails.
void ResolveAiGoal(int32_t node, const hxgl::S_VECTOR4& position, ArmyAiRecord* record);

// ------------------------------------------------------------------- orders

// The info menu's orders; each is refused (false, nothing changed) unless
// the army may take orders (CanOrderArmy).
//   OrderArmyToBase: policy 3, order 6 at base `base`, army order word 3.
//   OrderArmyToBaseB: policy 1, order 4 at base `base`, army order word 2.
//   OrderArmyHold: policy 1, hold order (3) on army `value`, order word 1.
//   OrderArmyToRandomBase: a base of a drawn side near the army; policy 1
//   with order 4, or 3 with 6, by a second draw; order word 4. False when
//   no base is found.
bool OrderArmyToBase(int32_t army, int32_t base);
bool OrderArmyToBaseB(int32_t army, int32_t base);
bool OrderArmyHold(int32_t army, int32_t value);
bool OrderArmyToRandomBase(int32_t army);
// Whether an army takes orders: on the field (side 0 or 1, first flag bits
// 0..2 clear) with an AI record.
bool CanOrderArmy(int32_t army);

// -------------------------------------------------------------------- speed

inline constexpr int32_t kArmySlowestPercent = 50;
inline constexpr int32_t kArmyFastestPercent = 150;
// The army state that slows its march by 20.
inline constexpr int32_t kArmyStateSlowMarch = 31;
// The army's march speed in percent, 50..150: 50 while its hold byte is
// set; else its base speed, plus (change - 100) for a stratagem speed
// change still running (a change whose end frame has passed is refreshed
// through BattleAiServices::refreshArmyStratagemBonus, and not counted
// when it stays expired), less 20 in state 31.
int32_t GetArmySpeedPercent(ArmyAiRecord* record);
// The same for unit `unit`'s army; 100 for a unit outside 0..149 or
// without an army.
int32_t GetUnitArmySpeed(int32_t unit);
// The same for readers on the actor pass's workers: it writes nothing, so
// an expired change is not refreshed here and does not count until the AI
// step refreshes it.
int32_t ReadUnitArmySpeed(int32_t unit);

// ------------------------------------------------------------------ queries

// The group type row's score (100 x value C) and value D; 0 without a row.
float GetGroupTypeScore(const GroupAiRecord& record);
int32_t GetGroupTypeValue(const GroupAiRecord& record);
// The side word of the group's army; 2 without one.
int32_t GetGroupAiArmySide(const GroupAiRecord& record);
// Second flag word bits 18 and 1 both set on the unit's (group's) army.
bool IsUnitArmyFlag18And1(int32_t unit);
bool IsArmyFlag18And1(const GroupAiRecord& record);
// 8 when the unit's army has second flag bit 21, else 4 (4 for an invalid
// unit).
int32_t GetUnitMoveMode(int32_t unit);
// Second flag bits 16 or 17 of the unit's army.
bool HasArmyBonusFlag(int32_t unit);
// Second flag bit 3, and first flag bit 1, of the unit's army.
bool IsArmyFlagBit3(int32_t unit);
bool IsArmyWithdrawnBit(int32_t unit);
// False while the unit's army (100..139) has its escort record running
// short of done (kind non-zero, progress below 100); true for any other
// army, a unit outside 0..149 or without an army or a simulation block.
bool IsUnitInReserveArmy(int32_t unit);
// The base the unit's army stands in for its side; 20 (none) for a unit
// outside 0..149 or without an army.
int32_t GetArmyBaseWord(int32_t unit);
// The armies of army `army`'s side's regular list, `army` excluded, that
// are on the field (second flag bit 8 clear, first flag bits 0..2 clear)
// and able to act (CanArmyAct with the side and order-7 tests); each is written to `out` (capacity `capacity`, may be
// null). Returns the count.
int32_t CountAliveArmiesOfSide(int32_t army, int32_t* out, int32_t capacity);
// 30 + the leader index (commanderArmy, read as its 16-bit word) of the
// side of `record`'s army; -1 when that word is 200 or more (a side
// without a leader reads 0xFFFF), or for an army without a side.
int32_t GetSideLeaderIndex(const ArmyAiRecord& record);
// The side (0 or 1) of the first army 0..99 on the field (side 0 or 1,
// first flag bit 0 clear) led by master row `row`; 3 when none.
int32_t FindArmyOfOfficer(int32_t row);
// The last army of side 1's regular list that is on the field (first flag
// bits 0..2 clear), is not one of the side's five key armies, has a side
// set-up entry (below 42) and whose master row names an officer; 250 when
// none.
int32_t FindFreeSideEntry();
// The record's item slot becomes the first of its army's six set-up item
// slots (GetSideSetupEntry) that holds a stratagem (0..127). Nothing when
// none does, for an army without a set-up entry or a null record.
void GetSetupEntryOfBase(ArmyAiRecord* record);
// Player p's unit `unit` cycles its formation: from the player's weapon
// affinity class idx (0..2) the next class d whose entry [d][idx] of the
// 3 x 3 table (1 0 2 / 2 1 0 / 0 2 1) is 0, tried at most three times; the
// unit's formation byte (255 when d is above 2) and its army's formation
// word take d. Nothing for a unit outside 0..149 or without an army.
void CycleUnitFormation(int32_t player, int32_t unit);
// The base record of a base byte (0..19); null for 20 or more.
struct BattleBaseRecord;
BattleBaseRecord* GetBaseRecordByByte(const uint8_t* byte);
// The pair {base, value}: a value of 1..127 is written with the base's
// position (w 1.0); otherwise 128 and (0, 0, 0, 1).
void GetBasePointOfPair(const uint8_t pair[2], hxgl::S_VECTOR4* outPoint, int32_t* outValue);

// ---------------------------------------------------------- reserve entries

// The request area read as one table of 260 entries: the 20 open requests,
// then the first and the second request of armies 0..119 (the AI reads
// those of armies 0..99).
inline constexpr int32_t kReserveKeyedFirst = 20;
inline constexpr int32_t kReserveKeyedSecond = 140;
inline constexpr int32_t kReserveKeyedArmies = 100;
// An entry's empty values (ResetAiRequest): at the origin, no army,
// policy, order, target, side, base or node, status 3 (free), no bidder.
void InitReserveEntry(AiRequestRecord* entry);
// Copies `entry` into `table`: a request of army 0..99 takes that army's
// first keyed entry (its second when its policy is above 9); any other the
// first open entry (0..19) whose status is 3, reset first. False when no
// open entry is free.
bool StoreReserveEntry(const AiRequestRecord& entry, AiRequestArea* table);

// ------------------------------------------------------- spawn spot lookups

// Whether a spawn spot is live: its area byte below 128 and its stage
// object (0..63) existing and in neither state 2 nor state 3
// (BattleSimServices::isStageObjectLive).
bool IsEntryObjectLive(const SpawnSpot& entry);
// The first of the 64 spots whose stage object is `key` and which is live:
// FindLiveEntryByIndex only a flagged spot (last byte set), variant B any,
// variant C only an unflagged one. Null when none, for null entries or a
// key outside 0..63.
const SpawnSpot* FindLiveEntryByIndex(const SpawnSpot* entries, int32_t key);
const SpawnSpot* FindLiveEntryByIndexB(const SpawnSpot* entries, int32_t key);
const SpawnSpot* FindLiveEntryByIndexC(const SpawnSpot* entries, int32_t key);
// A ticket of a spot's first (A) or second (B) queue: the tick `now` is
// stamped into the spot's word; an empty queue (count 0 or less) gives -1;
// else the count falls by one and the queue's next ticket is handed out
// and raised by one, or set to -1 when the count has reached 0. -1 for a
// null spot.
int32_t PopTimedIndexA(SpawnSpot* entry, uint32_t now);
int32_t PopTimedIndexB(SpawnSpot* entry, uint32_t now);
// Stamps the tick `now` into the spot's word and answers 50 (the wait
// before the spot is asked again); 50 for a null spot too.
int32_t StampTick(SpawnSpot* entry, uint32_t now);

// ------------------------------------------------------ the follow order

// The info menu's follow order: refused like the orders above; else a
// request of order 7 (follow) for the army with `target` as its target
// army, status 0 and a lifetime of 18,000 ticks, goes into the simulation
// block's request area, and the army's order word becomes 0. False, with
// nothing changed, without the simulation block or a free request entry.
bool OrderArmyFollow(int32_t army, int32_t target);
// The AI order code of that follow request.
inline constexpr int32_t kAiOrderFollow = 7;
