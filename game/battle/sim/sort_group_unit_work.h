#pragma once
// SortGroupUnitWork: the record the group sort worker ("SortGroupUnit")
// shares with the battle scene: one entry per group and per unit, and the
// two result lists that the worker leaves each frame for the scene to
// take over (the unit binding, game/battle/scene/unit_binding.h).
//
// Built here: the entries' slot-state words and member masks, the result
// lists, their construction and the process-wide pointer. Not built: the
// worker thread and its sorting passes, the view records, the players'
// points and the band thresholds; until they exist nothing writes the
// result lists and they stay empty (-1).
//
// Threads: the worker writes the result lists between the scene's kick
// and its collection; the scene reads them only after that. Nothing here
// locks.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"

// A group or unit entry's slot state (16 bits).
inline constexpr uint16_t kSortSlotActive = 0x1;
inline constexpr uint16_t kSortSlotShown = 0x4;
inline constexpr uint16_t kSortSlotPinned = 0x8;
inline constexpr uint16_t kSortSlotHidden = 0x10;
inline constexpr uint16_t kSortSlotAnimated = 0x20;
inline constexpr uint16_t kSortSlotFar = 0x80;
inline constexpr uint16_t kSortSlotRefreshAllowed = 0x100;

// A result word's index bits, and the end of a list.
inline constexpr uint32_t kSortResultIndexMask = 0xFFF;
inline constexpr int32_t kSortResultEnd = -1;
// Unit result flags.
inline constexpr uint32_t kSortUnitShow = 0x2000;
inline constexpr uint32_t kSortUnitHide = 0x4000;
inline constexpr uint32_t kSortUnitHideFar = 0x8000;
inline constexpr uint32_t kSortUnitRefresh = 0x10000;
// Group result flags: slots handed out, and the two hide requests for the
// units bound from them.
inline constexpr uint32_t kSortGroupSlotsGiven = 0x2000;
inline constexpr uint32_t kSortGroupHideMarked = 0x10000;
inline constexpr uint32_t kSortGroupHide = 0x20000;
// The slot-request mask of a group pair's second word.
inline constexpr uint32_t kSortGroupSlotMask = 0x3FFFFFFF;

struct SortGroupEntry {
  float position[4];
  uint32_t groupWord;
  uint16_t groupIndex;
  uint16_t slotState;
  // Occupied and not bound, occupied and bound.
  uint32_t memberMasks[2];
  uint8_t memberCount;
};

struct SortUnitEntry {
  float position[4];
  uint16_t groupIndex;
  uint16_t memberSlot;
  uint16_t slotState;
};

struct SortGroupUnitWork {
  SortGroupEntry groups[kBattleGroups];
  SortUnitEntry units[kBattleUnits];
  // Up to 600 pairs (group word, slot-request mask), then -1.
  int32_t groupResults[kBattleGroups * 2 + 1];
  // Up to 150 unit words, then -1.
  int32_t unitResults[kBattleUnits + 1];
};

// Entries' indexes 0..599 and 0..149, slot states and masks 0, both result
// lists empty.
void ConstructSortWorkerBlock(SortGroupUnitWork* work);
// Both lists' first word -1.
void ClearSortResults(SortGroupUnitWork* work);

// The battle's work record, null outside a battle scene's set-up .. release.
SortGroupUnitWork* GetSortGroupUnitWork();
// Only the battle's set-up and release call it.
void SetSortGroupUnitWork(SortGroupUnitWork* work);
