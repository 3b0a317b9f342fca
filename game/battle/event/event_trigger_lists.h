#pragma once
// The battle event state's trigger lists under the names the event
// script's records are registered by: registration by event number, the
// script image's load into the lists, the running slot's reset, and the
// saved form of the lists, the running slot and the whole event state
// with its reader.
//
// The event state is the battle's BattleEventSystem and a trigger list one
// of its five queues (BattleEventQueue): list 0 is the main queue, list
// 7000 queue B, list 6000 queue C, list 9000 queue D, list 10000 queue E.
//
// Saved forms (little-endian 32-bit words):
// - trigger list: the item count, then per item in list order its
//   identity word (a script record's flag word: bit 30 set B, bits 0..29
//   the flag); for a record built at run time (bit 31) a size word
//   (identity & 0x3FFFFFFF) and the record itself, byte for byte. Its
//   pointer fields are kept as offsets from the record's start, so the
//   bytes need no change.
// - running slot: a presence byte and three zero bytes (0: no record, and
//   nothing else follows), the record's identity word, its mode (the
//   command list run: 0 or 1), the record's position in list 0 when it was
//   built at run time (else 0), the two progress words (the list's command
//   count and the index of the next command), the next command as a byte
//   offset from the start of the running list, and the player slot the
//   run speaks for.
// - event state: the saved trigger list of list 0, then of list 6000, the
//   script clock (timers, run flags, the words after them, the 46 event
//   counters, the switch word, flag sets A and B, the deferred ring and its
//   capacity, count and head), the saved running slot, and the current
//   group. Lists 7000, 9000 and 10000 are not saved: their script records
//   the group's load registers again, and the run-time notices list 7000
//   takes (a player's defeat) are drained on the next frame.
//
// Threads: the thread that steps the scene.

#include <cstdint>

struct BattleEventQueue;
struct BattleEventRunner;
struct BattleEventSystem;

using BattleEventState = BattleEventSystem;
using EventTriggerList = BattleEventQueue;

// Inserts `event` into the trigger list of its event number, before the
// first record with a lower number and after every record with an equal
// one. The node, or -1 when the list is full (512 records) and the record
// was dropped, or for a null record.
int32_t RegisterBattleEvent(const uint8_t* event, BattleEventState* state);

// Checks the script image (`size` bytes) and keeps it as the state's
// script (LoadEventScript, whose checks make every reference inside the
// image safe to follow), then registers the records of group 0 and of the
// current group, leaving out those numbered below 9000 while the state's
// flag 0x10 is set. False, with no script kept and nothing registered,
// when the image is refused. The references stay offsets from the image's
// start: they are resolved as they are read.
bool LoadBattleEventScript(const uint8_t* image, uint32_t size, BattleEventState* state);
// Stores `image` as the state's script and loads it (LoadBattleEventScript).
bool SetBattleEventScript(BattleEventState* state, const uint8_t* image, uint32_t size);

// Returns a run-time record the slot holds to the state's allocator, then
// puts the slot back to idle: no record, mode 2, progress 0, position -1.
void ResetRunningEventSlot(BattleEventState* state, BattleEventRunner* slot);

// The saved forms above, written at `out` (`room` bytes). Each returns the
// bytes written, or 0 when they do not fit (what was written is not
// meaningful then). A script record that its identity does not name
// again (the script's tables do not hold it, or an earlier record shares
// its flag) cannot be found again on load: it is left out of a saved list,
// a run of it is saved as none, and a run-time record's position counts
// only the records the saved list holds.
uint32_t SaveTriggerList(const BattleEventState& state, const EventTriggerList& list, uint8_t* out, uint32_t room);
uint32_t SaveRunningEventSlot(const BattleEventState& state, const BattleEventRunner& slot, uint8_t* out,
                              uint32_t room);
uint32_t SaveBattleEventState(const BattleEventState& state, uint8_t* out, uint32_t room);
// The most bytes SaveBattleEventState can write.
uint32_t MaxSavedBattleEventStateBytes();

// Reads a saved event state (`size` bytes) over `state`, whose script is
// the one the save was made with. Everything is checked before anything
// changes: false, with the state untouched, when the image is cut short or
// runs on past its end, a count or size is impossible, an identity names
// no script record, a run-time record is damaged or its number belongs to
// another list, the clock's ring words are out of range, the running slot
// does not fit its record's command list, the group is not 0..5, or the
// allocator cannot take the run-time records beside the ones it keeps. On
// success lists 0 and 6000 hold the saved records (run-time ones copied
// into the allocator, the lists' old run-time records returned to it) and
// the clock, the running slot and the current group are the saved ones.
bool RestoreBattleEventState(BattleEventState* state, const uint8_t* image, uint32_t size);
