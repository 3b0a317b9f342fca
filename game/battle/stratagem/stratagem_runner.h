#pragma once
// The stratagem runner: once a battle frame it steps the 20 records of the
// board by their state (new, waiting, timed, cleared), watches the waiting
// ones every 60 ticks, and fires a stratagem: its three effect entries,
// its general notice, the army timers of its targets, and then either its
// timed effects' wait or its conclusion.
//
// Runs in the battle systems update on the thread that steps the battle
// frame, before the AI worker is kicked.

#include <cstdint>

struct StratagemBoard;

// An effect entry's handler: (board, record, entry 0..2); true when it left
// a timed effect that the conclusion undoes.
using StratagemEffectHandler = bool (*)(StratagemBoard* board, int32_t record, int32_t entry);
inline constexpr int32_t kStratagemEffectKinds = 70;
// The handler of effect kind `kind`; null for a kind without one (its
// entry then does nothing) and for kinds outside 0..69.
StratagemEffectHandler StratagemEffectHandlerOf(int32_t kind);
// Runs effect entry `entry` (0..2) of record `record`'s row through its
// kind's handler: whether it left a timed effect (false for a kind without
// a handler, a record without a row or another entry).
bool RunStratagemEffect(StratagemBoard* board, int32_t record, int32_t entry);

// Ticks between two watches of a waiting record (the first watch comes in
// the frame after it starts waiting).
inline constexpr int32_t kStratagemWatchTicks = 60;

// One frame of the board (`frameTicks` ticks, 1 or 2). Nothing for a null
// board. A new record whose row has an activation mode other than -1, 0
// and 1 has its slot's use marked once and ends unfired in the same frame.
void StepStratagemInstances(StratagemBoard* board, int32_t frameTicks);
// One watch of waiting record `record` by its row's activation mode.
void TriggerStratagem(StratagemBoard* board, int32_t record);
// The gathering's watch of record `record` (activation mode 0), by what
// CheckGatheringTime answers: 0 the gathering fails (its side's remaining
// seconds -1, the caster's item slot state 2, its withdrawn armies let go,
// its marks cleared, the end message posted, the record ended unfired);
// 1 time is up, so the record fires unless its demo scene starts (or is
// still playing) first; 2 the withdrawn armies are let go, the marks
// cleared and the record fires; 3 it waits. Nothing for a bad record.
void TriggerOfficerStratagem(StratagemBoard* board, int32_t record);
// Fires record `record`. A gathering stratagem of a player's army counts
// in the battle data block's playerStratagemCasts (kept at 9999 or less);
// any stratagem of a player's army counts in the realm player record's use
// count of that stratagem when the player's set-up slot holds the realm
// player's officer.
void ExecuteStratagem(StratagemBoard* board, int32_t record);
// The armies whose army timer record `record`'s firing sets (index order,
// at most `capacity`); their count. Timers 22..24: every army of the
// casting side on the field. Other timers (but 19): the caster for target
// selection 0 or above 3; for selection 1 while the row's limit word is
// below 2, the casting side's armies on the field whose officer row names
// an officer (0..2102), within the row's radius of the caster; nobody
// otherwise.
int32_t CollectStratagemTargets(StratagemBoard* board, int32_t record, int32_t* out, int32_t capacity);
