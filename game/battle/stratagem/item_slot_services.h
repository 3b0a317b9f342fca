#pragma once
// Side, item slot and pool services: walks over a side's army lists, the
// tests of an officer's item slots (ready, free to use, affordable) and the
// spreading of a side's pool change over its officers' set-up pools.
//
// They read and write the battle data block on the thread of their caller
// (the battle frame's step, or the AI step while that thread waits).

#include <cstdint>

#include "engine/core/math/vector4.h"

struct BattleArmyRecord;
struct BattleSideRecord;

// Mask bits of the side's army lists. Only the officer list and the second
// list are kept in the side record; the other bits select lists the side
// record does not hold yet, and so visit nothing.
inline constexpr uint32_t kSideListOfficers = 0x1u;
inline constexpr uint32_t kSideListSecond = 0x2u;

// Calls `visitor` for each army of the lists of `side` that `mask`
// selects, officer list first; an entry of 250 or more is passed over.
void ForEachSideArmy(BattleSideRecord* side, void (*visitor)(BattleArmyRecord* army, void* data), void* data,
                     uint32_t mask);

// Item slot `slot` (0..5) of army `army`'s set-up entry (armies 0..41) may
// be used again: its ready frame is not -1 and the battle time (mode frame
// counter) has reached it. False for another army or slot.
bool IsItemSlotReady(int32_t army, int32_t slot);
// The slot holds a stratagem (0..127) that the army's side has not taken
// out of use (its stratagem set). False for another army, slot or side.
bool IsItemSlotFree(int32_t army, int32_t slot);
// The slot's stratagem can be paid: from the gauge of the player whose army
// it is for a player's army, else from the set-up entry's cost pool. The
// cost is the row's first 16-bit word after its id. False without a row.
bool CanPayForItem(int32_t army, int32_t slot);
int32_t StratagemCost(int32_t stratagem);

// Moves the pools of side `side`'s officers by `amount` in all: a change
// that takes the side's pool total below 0 empties the pool of every
// officer on the field; otherwise an even share (integer division) each to
// the officers on the field (flags 0..2 clear, below 42), each kept within
// 0 and its maximum, then what did not fit spread in proportion to the
// room left (a gain) or the pool held (a loss), the last rest to the
// officer with the most room. Nothing for another side or without a block.
void AddToSidePool(int32_t side, int32_t amount);

// A gathering of officer ids near a point, at most `capacity`.
struct OfficerRadiusQuery {
  hxgl::S_VECTOR4 point;
  float radius;
  int32_t* officers;
  int32_t capacity;
  int32_t count;
};
// Adds army `army`'s officer to the query when the army is on the field
// for the query (not a player's army, not flag 8), names an officer and
// stands within the radius (x/z).
void CollectOfficersInRadius(const BattleArmyRecord* army, OfficerRadiusQuery* query);
