#pragma once
// Resuming a saved battle: the resume record (the battle's save sections,
// checked whole when they are taken) and the restore that copies it back
// into the battle data block and the battle's companions at the end of
// the preparation of a resumed battle (game-mode flag 0x20000).
//
// Sections: the record, what later steps read of it, the restore.
//
// The record is taken only when every section reads whole (its counts,
// indexes and kinds in range, its points numbers): a damaged save leaves
// no record, so the battle that would resume from it is prepared afresh
// and nothing of the running state is touched. The restore itself cannot
// then meet a damaged entry.
//
// Threads: taken and freed by the save data's load and clean-up on the
// thread that steps the screen; the restore runs in the preparation on
// background reader 0 while no frame is stepped.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_save_sections.h"
#include "game/data/state/battle_snapshot_block.h"

struct BattleEventSystem;
struct EmplacementTable;

// ------------------------------------------------------------------ the record
struct BattleResumeRecord {
  uint8_t battleData[kBattleDataSectionBytes];
  uint8_t simulation[kSimulationSectionBytes];
  uint8_t companions[kBattleCompanionSectionBytes];
};

// The record kept for a resumable battle; null when there is none.
BattleResumeRecord* GetBattleResumeRecord();
// Checks the three sections and keeps a copy of them on the program heap
// (a record kept before is replaced). False, with the record that was
// there kept, for a null or short section, a damaged entry (the event
// state's region included, CheckEventState) or no room.
bool TakeBattleResumeRecord(const uint8_t* battleData, uint32_t battleBytes, const uint8_t* simulation,
                            uint32_t simulationBytes, const uint8_t* companions, uint32_t companionBytes);
// The battle's sections into the snapshot's two battle parts: the battle
// data section into the first, the simulation and companion sections into
// the second. False without a snapshot or a battle.
bool SaveBattleSections(BattleSnapshotBlock* snapshot);
// The simulation part's size in the snapshot's second battle part (the
// section padded to 8 bytes); the companion section follows it.
inline constexpr uint32_t kSimulationPartBytes = 157376;
// TakeBattleResumeRecord over the snapshot's two battle parts.
bool TakeBattleResumeRecordFromSnapshot(BattleSnapshotBlock* snapshot);
// Frees the record and clears its pointer (the save data's clean-up).
void FreeBattleResumeRecord();

// ------------------------------------------------- what later steps read
// The saved game-mode image (for InitBattleModeState); false without a
// record.
bool GetResumeGameModeImage(uint32_t image[kGameModeSavedWords]);
// Unit `unit`'s saved entry (for the restore of the saved units and the
// cameras); false without a record or for a unit outside 0..149.
bool GetResumeUnitEntry(int32_t unit, SavedUnitEntry* out);
// Player 0's or 1's saved record; false without a record.
bool GetResumePlayerRecord(int32_t player, BattlePlayerRecord* out);

// Player 0's or 1's saved mount: where it stood, whether the player rode
// it and its mount index (0..149). False without a record, when the save
// had no mount for the player, or for an entry that is not a place and a
// mount index.
struct SavedPlayerMount {
  float position[3];
  bool ridden;
  int32_t mount;
};
bool GetResumePlayerMount(int32_t player, SavedPlayerMount* out);

// ---------------------------------------------------------------- the restore
// The restore of the record into `block` (see the source for its order);
// nothing without a record or a block.
void RestoreBattleFromResumeRecord(BattleDataBlock* block);
// The simulation block takes its saved records (the tick counter, the
// spawn spots, the request area, the base AI records, the escort table,
// the route nodes' side bytes, the army and group AI records and the two
// side request records); run after the block's set-up in a resumed battle. False
// (nothing changed) without a record or a simulation block.
bool RestoreSimBlock();
// The event system's saved state back into `system`: the active group,
// the main queue and queue C in their saved order, queue B's run-time
// records among its script events by event number, the script clock and
// the running event. A script index the battle's table no longer holds,
// or a run-time record the arena cannot take, is dropped; a running
// run-time record is found again by its saved position among what came
// back (none when it was dropped). False (nothing changed) when the
// record holds no event state, its region is damaged, or there is no
// system.
bool RestoreEventSystem(BattleEventSystem* system);

// ------------------------------------------------------------- the event state
// The event state's region of the companion section (from
// kCompanionEventState to its end): a present word (1; 0 for a battle
// saved without an event system), the active group, the running event,
// the script clock, and the stored lists of the main queue, of queue C
// and of queue B's run-time records (RestoreActiveEvents' form, each after
// its byte count; a third count of 0 is no list). Queue B's script events
// and queues D and E, which hold only script events, come back with the
// group switch of the restore.
inline constexpr uint32_t kEventStateRegionBytes = kBattleCompanionSectionBytes - kCompanionEventState;
// Writes `system`'s event state into `region` (kEventStateRegionBytes,
// cleared by the caller). A script event the table does not name is left
// out, and so is a running event that cannot be found again. False when a
// queue did not fit.
bool WriteEventState(uint8_t* region, const BattleEventSystem& system);
// Whether `region` (`bytes` bytes) holds an event state as WriteEventState
// writes it, or none (present word 0): the present word, a group 0..5, a
// running event inside its command count (a run-time one at a position of
// the main queue's list that holds a run-time record), a deferred queue
// inside its capacity, and lists that each end exactly at their byte
// count with at most 512 entries, every run-time record intact and
// numbered for the queue whose list holds it (queue B's of run-time
// records only). A record taken with a damaged region would restore part
// of it; the take refuses it instead.
bool CheckEventState(const uint8_t* region, uint32_t bytes);
// The saved emplacement region into `table`: the 80 entries, the free
// ring rebuilt from the entries not in use, and each entry in use, in
// index order, registers its stage object again (the saved list of those
// in use is checked but not trusted to name them all). False (nothing
// changed) for a damaged region.
bool RestoreEmplacements(EmplacementTable* table, const uint8_t* saved);
