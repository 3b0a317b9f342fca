#pragma once
// SortGroupUnitWork: the record the group sort worker ("SortGroupUnit")
// shares with the battle scene: the two camera views and the players'
// points, one entry per group and per unit, the bands' thresholds, the
// worker thread and the two result lists that the worker leaves each frame
// for the scene to take over (the unit binding,
// game/battle/scene/unit_binding.h).
//
// Sections: the words (entry flags, result words), the record, its life
// and the worker, the publishing of entries, the kick, the passes.
//
// The frame: the algorithm worker publishes the group entries
// (PublishGroupForSort), the scene's kick publishes the players, views and
// unit entries and wakes the worker (KickSortGroupUnit), the worker sorts
// (SortGroupUnit), and the scene waits for it (WaitSortGroupUnit) before it
// reads the result lists or the algorithm worker publishes again. The kick
// and the wait are the only synchronisation: the record is never written
// by two threads at once, nor read by the worker while the others write.

#include <cstdint>

#include "engine/core/threads/worker_thread.h"
#include "game/battle/mode/battle_data_block.h"

// --------------------------------------------------------------- the words ---

// A group or unit entry's slot state (16 bits), as the unit binding reads
// it.
inline constexpr uint16_t kSortSlotActive = 0x1;
inline constexpr uint16_t kSortSlotShown = 0x4;
inline constexpr uint16_t kSortSlotPinned = 0x8;
inline constexpr uint16_t kSortSlotHidden = 0x10;
inline constexpr uint16_t kSortSlotAnimated = 0x20;
inline constexpr uint16_t kSortSlotFar = 0x80;
inline constexpr uint16_t kSortSlotRefreshAllowed = 0x100;

// A group entry's flag word as PublishGroupForSort writes it.
inline constexpr uint16_t kSortGroupValid = 0x1;
inline constexpr uint16_t kSortGroupOnField = 0x2;
inline constexpr uint16_t kSortGroupReserve = 0x4;
inline constexpr uint16_t kSortGroupSide0 = 0x8;
inline constexpr uint16_t kSortGroupSide1 = 0x10;
// In combat with a player and its army special: sorted first.
inline constexpr uint16_t kSortGroupSpecialCombat = 0x20;
inline constexpr uint16_t kSortGroupPlayerCombat = 0x40;
inline constexpr uint16_t kSortGroupSeen = 0x80;
inline constexpr uint16_t kSortGroupType10 = 0x200;
inline constexpr uint16_t kSortGroupSpecialLeader = 0x400;

// A unit entry's flag word as PublishUnitForSort writes it.
inline constexpr uint16_t kSortUnitValid = 0x1;
inline constexpr uint16_t kSortUnitNoSlot = 0x2;
inline constexpr uint16_t kSortUnitNoSlotInCombat = 0x4;
inline constexpr uint16_t kSortUnitEvent = 0x40;
// Units with either of these are always given full detail.
inline constexpr uint16_t kSortUnitAlwaysFull = kSortUnitNoSlotInCombat | kSortUnitEvent;

// A result word's index bits, and the end of a list.
inline constexpr uint32_t kSortResultIndexMask = 0xFFF;
inline constexpr int32_t kSortResultEnd = -1;
// Both result words: the entry's box lies in a player's view.
inline constexpr uint32_t kSortResultInView = 0x1000;
// Unit result verdicts.
inline constexpr uint32_t kSortUnitShow = 0x2000;
inline constexpr uint32_t kSortUnitHide = 0x4000;
inline constexpr uint32_t kSortUnitHideFar = 0x8000;
inline constexpr uint32_t kSortUnitRefresh = 0x10000;
// Unit result classes, nearest first, and the near mark.
inline constexpr uint32_t kSortUnitClassA = 0x20000;
inline constexpr uint32_t kSortUnitClassB = 0x40000;
inline constexpr uint32_t kSortUnitClassC = 0x80000;
inline constexpr uint32_t kSortUnitClassD = 0x100000;
inline constexpr uint32_t kSortUnitClasses = 0x1E0000;
inline constexpr uint32_t kSortUnitNear = 0x200000;
// Group result flags: slots handed out, and the two far classes, which the
// unit binding reads as hide requests for the units bound from them.
inline constexpr uint32_t kSortGroupSlotsGiven = 0x2000;
inline constexpr uint32_t kSortGroupHideMarked = 0x10000;
inline constexpr uint32_t kSortGroupHide = 0x20000;
// Group result classes, nearest first.
inline constexpr uint32_t kSortGroupClassA = 0x4000;
inline constexpr uint32_t kSortGroupClassB = 0x8000;
inline constexpr uint32_t kSortGroupClassC = kSortGroupHideMarked;
inline constexpr uint32_t kSortGroupClassD = kSortGroupHide;
inline constexpr uint32_t kSortGroupClasses = 0x3C000;
// The slot-request mask of a group pair's second word.
inline constexpr uint32_t kSortGroupSlotMask = 0x3FFFFFFF;

// Distance bands: steps of 512 world units on the ground plane, a part
// step counting whole, capped; an entry that takes no part has its own.
inline constexpr int32_t kSortBands = 128;
inline constexpr uint8_t kSortBandCap = 126;
inline constexpr uint8_t kSortBandOut = 127;
inline constexpr int32_t kSortPlayers = 2;
// Detailed units handed out per frame, shared by the players.
inline constexpr int32_t kSortUnitBudget = 150;
// Half sizes of the boxes tested against the views.
inline constexpr float kSortGroupViewBox = 800.0f;
inline constexpr float kSortUnitViewBox = 50.0f;

// The worker thread.
inline constexpr const char* kSortWorkerName = "SortGroupUnit";
inline constexpr int32_t kSortWorkerPriority = 4;
inline constexpr uint32_t kSortWorkerStack = 0x10000;

// -------------------------------------------------------------- the record ---

// Three clipping planes (a, b, c, d each) of a camera view, inward: a
// point p is inside when a p.x + b p.y + c p.z + d >= 0 for all three.
struct SortViewRecord {
  float planes[12];
};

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

// One pass's working set; cleared after each pass.
struct SortScratch {
  uint8_t bands[kSortPlayers][kBattleGroups];
  uint16_t order[kSortPlayers][kBattleGroups];
  int32_t binCounts[kSortBands];
  uint32_t words[kBattleGroups];
  uint32_t classes[kSortPlayers][kBattleGroups];
  uint32_t masks[kBattleGroups];
  uint8_t listed[kBattleGroups];
};

struct SortGroupUnitWork {
  // One per camera view slot; the second is used only with split screen.
  SortViewRecord views[kSortPlayers];
  // Player 1's copies player 0's with one player.
  float playerPoints[kSortPlayers][4];
  SortGroupEntry groups[kBattleGroups];
  SortUnitEntry units[kBattleUnits];
  // Band thresholds of classes A, B and C (the fourth is not used).
  uint8_t thresholds[4];
  int32_t period;
  int32_t playerCount;
  // Views in use: 1, or 2 with split screen.
  int32_t viewCount;
  SortScratch scratch;
  CWorkerThread worker;
  // Up to 600 pairs (group word, slot-request mask), then -1.
  int32_t groupResults[kBattleGroups * 2 + 1];
  // Up to 150 unit words, then -1.
  int32_t unitResults[kBattleUnits + 1];
};

// ------------------------------------------------------ life and the worker ---

// The group and unit position tables: views and player points zero, the
// group entries their indexes 0..599, the unit entries in no group (600,
// slot 30), every position (0, 0, 0, 1), slot states and masks 0, the
// thresholds, period and counts 0, the scratch cleared and both result
// lists empty. The worker thread object is not touched.
void ConstructPositionTables(SortGroupUnitWork* work);
// The same values written over a record in use, for a new battle. The
// caller makes sure the worker is not in a round (the worker reads the
// entries while it sorts).
void ResetPositionTables(SortGroupUnitWork* work);
// Waits until the worker's round has finished, ends its thread, then
// resets the tables: the form the battle's release uses, since the worker
// must not read entries being rewritten.
void StopAndResetPositionTables(SortGroupUnitWork* work);
// Both lists' first word -1.
void ClearSortResults(SortGroupUnitWork* work);

// The battle's work record, null outside a battle scene's set-up .. release.
SortGroupUnitWork* GetSortGroupUnitWork();
// Only the battle's set-up and release call it.
void SetSortGroupUnitWork(SortGroupUnitWork* work);

// The entries' indexes, thresholds 4, 11, 11, 128, period 60, one player
// and one view; then the worker thread (StartSortGroupUnitThread). False
// when no thread could be made: the record stays usable, its kicks do
// nothing and its result lists stay empty.
bool InitSortGroupUnitWorker(SortGroupUnitWork* work);
// The "SortGroupUnit" thread (priority index 4, stack 0x10000), idle until
// kicked; its work is SortGroupUnit on the battle's work record.
bool StartSortGroupUnitThread(SortGroupUnitWork* work);
// Blocks until the worker's round has finished; nothing when it is idle
// or has no thread.
void WaitSortGroupUnit(SortGroupUnitWork* work);
// Waits for the worker and ends its thread. The record must not be freed
// before this.
void StopSortWorker(SortGroupUnitWork* work);

// --------------------------------------------------------------- publishing ---

// Group `group`'s entry from its battle record, its army and its AI
// record (the algorithm worker, every step). An index out of range changes
// nothing.
void PublishGroupForSort(SortGroupUnitWork* work, int32_t group);
// Unit `unit`'s entry from its battle record (the kick).
void PublishUnitForSort(SortGroupUnitWork* work, int32_t unit);

// ----------------------------------------------------------------- the kick ---

// Once a frame on the stepping thread: nothing while the tick is suspended
// (game-mode flags 0x180000 / 0x1000). Otherwise the player count and
// points, the views, the unit entries, then the worker is marked busy
// under its lock and woken. A round still running is waited for first.
void KickSortGroupUnit(SortGroupUnitWork* work);

// --------------------------------------------------------------- the passes ---

// The worker's round: the group pass, then the unit pass.
void SortGroupUnit(SortGroupUnitWork* work);
// Bands, order, classes and the detail budget of the groups; list G.
void SortGroupPass(SortGroupUnitWork* work);
// Bands, order, classes and the verdicts of the units; list U. Reads the
// members handed out in list G.
void SortUnitPass(SortGroupUnitWork* work);
// The band of a point `position` for `player`'s point: trunc((distance +
// 511) / 512) on the ground plane, capped at 126 (also for a position that
// is not a number).
uint8_t SortDistanceBand(const SortGroupUnitWork* work, int32_t player, const float position[4]);
// Whether the box of half size `half` around `position` lies (partly)
// inside view `view`.
bool SortBoxInView(const SortViewRecord& view, const float position[4], float half);
