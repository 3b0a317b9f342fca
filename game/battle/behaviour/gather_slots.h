#pragma once
// The eight gather slots of the behaviour context, in which unit
// behaviours collect up to 22 units of one group at a meeting point, and
// the unit bucket table, which sorts the unit runtime records by their
// 250-unit cell so that behaviours find the units near a point without
// scanning all 150. The main-thread simulation phase keeps both up to date
// before the units are stepped.
//
// Sections: gather slots, unit buckets.
//
// Threads: the thread that steps the battle frame only. The buckets may
// lag a unit's position by up to 12 ticks: readers test the actual
// position.

#include <cstdint>

struct BattleSimBlock;
struct BehaviourContext;
struct GatherSlot;
struct UnitBucketNode;
struct UnitBucketTable;
struct UnitRuntimeRecord;

// A started gather slot of kind 0 is given up after this many frames, one
// of kind 1 or 2 after the second.
inline constexpr uint32_t kGatherStartedLimitKind0 = 300;
inline constexpr uint32_t kGatherStartedLimit = 60;
// A gathering slot waits this long for all its members before it starts
// with fewer.
inline constexpr uint32_t kGatherWaitLimit = 180;

// --------------------------------------------------------------- gather slots

// One frame of a slot: its timer rises by `frameTicks`; a free slot
// (group 600 or more) ends there. A slot without an anchor, or whose
// anchor's battle unit is defeated (unit flag 1), is reset. Each member
// must still be active, of the slot's group and of officer category 2
// (kind 0) or 1 (other kinds); a member that is not becomes 150 and the
// count falls by one, and a count that reaches 0 resets the slot. A
// started slot is reset past its limit (300 frames for kind 0, 60 else)
// or with no members left. A gathering kind-1 slot whose anchor's actor
// is closer than 1,000 to the meeting point is reset. With all 22 arrived
// the slot starts (started 1, timer 0); else it waits 180 frames, then
// starts with 3 arrived (kind 1) or 1 (kinds 0 and 2) and is reset with
// fewer.
void StepGatherSlot(GatherSlot* slot, int32_t frameTicks);
// The same for slot `slot` (0..7) of the block's behaviour context;
// nothing for another index or without a block.
void StepGatherSlot(BattleSimBlock* block, int32_t slot, int32_t frameTicks);

// The first slot of the context that gathers group `group` with kind
// `key`; null when none does, without a context, or for a group outside
// 0..599.
GatherSlot* FindGroupSlotByKey(BehaviourContext* context, int32_t group, int32_t key);
// The first free slot (group 600 or more, or negative) whose timer has counted at least
// kGatherFreeAge frames since it was freed, so that a slot just given up
// is not taken again in the same second; null when none or without a
// context.
inline constexpr uint32_t kGatherFreeAge = 60;
GatherSlot* FindAgedFreeGroupSlot(BehaviourContext* context);

// ---------------------------------------------------------------- unit buckets

// The bucket of a unit: ((z cell mod 16) * 16 + (x cell mod 16)) of its
// 250-unit cell; 0 for an inactive unit or none. A cell left of or above
// the world wraps like any other cell index (mod 16 of its low bits).
int32_t GetUnitBucket(const UnitRuntimeRecord* record);

// Takes unit node `unit` out of its bucket chain, linking its neighbours to
// each other; a record that is reset belongs to no bucket until it is
// placed again. Nothing for a unit outside 0..149.
void UnlinkUnitBucket(int32_t unit, UnitBucketTable* table);
// Unlinks unit node `unit` from its bucket and inserts it at the front of
// the bucket its record falls into now. Nothing for a unit outside
// 0..149.
void RebucketUnit(int32_t unit, UnitBucketTable* table);
// The same on the block's table.
void RebucketUnit(BattleSimBlock* block, int32_t unit);
