#pragma once
// Upkeep of the realm's work data: the realm's work tables made and its
// blocks freed again (the game state's catalogue rows 37 and 38), the values of an officer that follow
// from his level and position, recomputed whenever his level is set (the
// free-battle setting windows and the edit-mode shell do so), and the
// current realm copied into the edit-scenario block that the save data
// carries.
//
// Threads: the thread that steps the realm.

#include <cstdint>

// Makes each realm work table (catalogue row 37, in its order) that does
// not exist yet; tables that exist keep what they hold. False when one
// could not be made (the heap has no room); the others are still tried.
bool AllocateRealmWorkTables();

// Frees, each when it exists, the edit-scenario block, the calendar, the
// influences, the realm officer slots, the lands and the influence names
// (catalogue row 38, in that order), clearing their pointers. The other
// tables of the game state stay.
void ReleaseRealmBlocks();

inline constexpr int32_t kRealmLevelMax = 98;
// The position an officer takes when his own is none of 0..9.
inline constexpr int32_t kRealmDefaultPosition = 5;

// Sets officer 0..2102 to level 0..98 and recomputes what follows from it.
// A position outside 0..9 becomes 5. With V, K1..K3 from
// FillPositionValueInfo (position, level) and A, B, C the officer's
// character stats 3, 1 and 2 (0 without a character row 0..2359): the
// level value := V when 0..999,999 (else kept); stat W1 := A + K1 within
// 0..1000; W2 := B + K2 and W3 := C + K3 within 1..1000 (a sum of 0 or
// less gives 1); W4 := word B of the master part, at most 1000; the four
// percentages := the master value group, each at most 100.
// False, with nothing changed, for an officer or level out of range,
// without the officer table, or when no position values can be had
// (position_value_hook.h): an officer levelled with half his values would
// go into battle with stale stats.
bool ApplyOfficerLevel(int32_t officer, int32_t level);

// The current realm into the edit-scenario block, in its order: the
// calendar's base year as the lead word's low 16 bits when below 9999 (the
// high bits and a larger year leave the word as it was); the influences
// (StoreForceTable, on a copy: the running influences keep their purses
// and state parts);
// the 20 officer slots, each when 0..2102 or -1; the lands
// (StoreLandTable); officers 0..849 into the first entry area and
// 850..1699 into the second (scenario_officer_export.h).
// False, with nothing written, when the block or any of the realm tables
// it is filled from does not exist: a scenario stored in part would mix
// two realms.
bool StoreRealmInScenario();
