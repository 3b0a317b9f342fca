#pragma once
// The behaviour a unit's runtime record hands its actor: the 64-bit
// behaviour word in the two pad words (low half first), the turn target and
// the change markers of the flag word, with the small family of operations
// that set them.
//
// A behaviour set V names bits 0..22. Setting it writes V | (V << 23): the
// low copy says the behaviour starts in this step, the high copy that it is
// active. The end of a step (EndBehaviourStep) keeps only the active copy
// when the change marker (0x400) is set, else clears the word.
//
// Several behaviours have a second entry with the same body (the ...Copy,
// ...B and ...C names, and the letter names beside the descriptive ones):
// the handlers that call them are listed by those names.
//
// Every operation sets the turn step byte to 0. The patterns:
//   Begin     turn none, 0x200 and 0x400 cleared, the word written;
//   Keep      turn none, 0x200 cleared; when no bit of V is active yet the
//             word is written and 0x400 set, else the word stays;
//   Turn      turn target given, the word written, 0x400 cleared, 0x200 set;
//   TurnKeep  turn target given, 0x200 set; the word as in Keep;
//   TurnHold  turn target given, 0x200 and 0x400 set, the word written.
//
// Sections: flags and words, the general forms, the named behaviours, the
// turns, the step's end and the host.
//
// Threads: the thread that steps the battle frame (the unit step); the
// actor reads the fields on the same thread.

#include <cstdint>

struct GroupAiRecord;
struct UnitRuntimeRecord;

// ---------------------------------------------------------- flags and words

// Flag word bits of the unit runtime record that the behaviour uses.
inline constexpr uint32_t kBehaviourTurning = 1u << 9;       // a turn is pending; kept while waiting
inline constexpr uint32_t kBehaviourKeepRequest = 1u << 10;  // the word changed: its active copy is kept
// Set by StartBehaviourTurn while the unit's actor is in its special mode.
inline constexpr uint32_t kBehaviourActorSpecialMode = 1u << 13;
// Flag word bit 5, the facing flag: the unit's wanted heading was turned
// aside around an obstacle (set by the heading services, cleared by the
// kind that holds the heading); IsTurnWithinHalfCircle tests it.
inline constexpr uint32_t kBehaviourFacing = 1u << 5;
// The record's second flag word: the unit holds its turn (SetHoldTurn).
inline constexpr uint32_t kBehaviourHoldsTurn = 0x100u;
// The destination flags the host change clears.
inline constexpr uint32_t kBehaviourHostClearedFlags = 0x8u | 0x10u;

// The word of behaviour set `v` (bits 0..22): v | (v << 23).
constexpr uint64_t BehaviourWord(uint64_t v) { return v | (v << 23); }
// The active copy of `v` (bits 23..45).
constexpr uint64_t BehaviourActiveBits(uint64_t v) { return v << 23; }
// The record's word, low half first.
uint64_t ReadBehaviourWord(const UnitRuntimeRecord* record);

// --------------------------------------------------------- the general forms

// With `keep`, nothing changes while a bit of `v` is active; otherwise the
// word is written and the change marker set. Without `keep` the word is
// written and the change marker cleared. Null does nothing.
void SetBehaviourCode(UnitRuntimeRecord* record, uint64_t v, bool keep);
// The turn marker cleared, the turn target `angle`, the step byte 0, then
// SetBehaviourCode. TurnPendingWithCode sets the turn marker instead.
void TurnWithCode(UnitRuntimeRecord* record, float angle, uint64_t v, bool keep);
void TurnWithCodeB(UnitRuntimeRecord* record, float angle, uint64_t v, bool keep);  // as TurnWithCode
void TurnPendingWithCode(UnitRuntimeRecord* record, float angle, uint64_t v, bool keep);

// The Begin pattern with raw pad words (request = low half, parameter =
// high half): the pad reset the handlers share.
void ResetBehaviourState(UnitRuntimeRecord* record, uint32_t request = 0, uint32_t parameter = 0);
// Begin with the empty set (V 0).
void ResetBehaviourStateCopy(UnitRuntimeRecord* record);

// ---------------------------------------------------- the named behaviours

// Begin with a fixed set.
void ResetBehaviourStateB(UnitRuntimeRecord* record);  // V 0x1 (0x800001)
void ResetBehaviourStateG(UnitRuntimeRecord* record);  // V 0x1, the same body as B
void ResetBehaviourStateH(UnitRuntimeRecord* record);  // V 0x2 (0x1000002)
void BeginBehaviour1(UnitRuntimeRecord* record);       // V 0x2, the same body as H
void BeginBehaviour1Copy(UnitRuntimeRecord* record);   // V 0x2
void BeginBehaviour2(UnitRuntimeRecord* record);       // V 0x4
void BeginBehaviour2Copy(UnitRuntimeRecord* record);   // V 0x4
void ResetBehaviourStateE(UnitRuntimeRecord* record);  // V 0x8
void BeginBehaviour4(UnitRuntimeRecord* record);       // V 0x10
void BeginBehaviour5(UnitRuntimeRecord* record);       // V 0x20
void BeginBehaviour5Copy(UnitRuntimeRecord* record);   // V 0x20
void ResetBehaviourStateC(UnitRuntimeRecord* record);  // V 0x10000 (0x10000 / 0x80)
void BeginBehaviour18(UnitRuntimeRecord* record);      // V 0x40000
void BeginBehaviour0And14(UnitRuntimeRecord* record);  // V 0x4001
void BeginBehaviour1And14(UnitRuntimeRecord* record);  // V 0x4002
void BeginBehaviour1And5And14(UnitRuntimeRecord* record);  // V 0x4022

// Keep with a fixed set. D and KeepBehaviour3And4 also clear the record's
// kind scratch byte.
void KeepBehaviour2(UnitRuntimeRecord* record);       // V 0x4
void ResetBehaviourStateD(UnitRuntimeRecord* record);  // V 0x8
void KeepBehaviour4(UnitRuntimeRecord* record);       // V 0x10
// V 0x20, the hold: it starts only while behaviour 5 is not active yet.
void ResetBehaviourStateF(UnitRuntimeRecord* record);
void KeepBehaviour5(UnitRuntimeRecord* record);      // as F
void KeepBehaviour5Copy(UnitRuntimeRecord* record);  // as F
void KeepBehaviour3And4(UnitRuntimeRecord* record);   // V 0x18
void KeepBehaviour13(UnitRuntimeRecord* record);      // V 0x2000
void KeepBehaviour14(UnitRuntimeRecord* record);      // V 0x4000
void KeepBehaviour15(UnitRuntimeRecord* record);      // V 0x8000
void KeepBehaviour17(UnitRuntimeRecord* record);      // V 0x20000
void KeepBehaviour4And14(UnitRuntimeRecord* record);  // V 0x4010
void KeepBehaviour5And14(UnitRuntimeRecord* record);  // V 0x4020
// Keep V 0x4000, but the turn target is `angle` (the turn marker cleared).
void KeepBehaviour14WithAngle(UnitRuntimeRecord* record, float angle);
// While the word is V 0x2000 held alone in its active copy (low 0, high
// 0x10): only the turn to `angle` (turn marker set). Otherwise Keep V
// 0x2000.
void KeepBehaviour13UnlessHeld(UnitRuntimeRecord* record, float angle);

// The unit stands down from its mount: the mount it rides (its mount index
// below 150) is asked to go back, the request its state choice reads as
// flag 0x400. A unit without a mount changes nothing.
void StandDown(UnitRuntimeRecord* record);

// ---------------------------------------------------------------- the turns

// TurnKeep with a fixed set; the 3 forms also clear the kind scratch byte.
void TurnKeepBehaviour3(UnitRuntimeRecord* record, float angle);       // V 0x8
void TurnKeepBehaviour3And4(UnitRuntimeRecord* record, float angle);   // V 0x18
void TurnKeepBehaviour3And5(UnitRuntimeRecord* record, float angle);   // V 0x28
void TurnKeepBehaviour17(UnitRuntimeRecord* record, float angle);      // V 0x20000
// Turn with V 0x2 (0x1000002). StartBehaviourTurn then marks the record
// (kBehaviourActorSpecialMode) when its unit's actor is in mode 2;
// StartBehaviourTurnMarked marks it always.
void StartBehaviourTurnB(UnitRuntimeRecord* record, float angle);
void StartBehaviourTurn(UnitRuntimeRecord* record, float angle);
void StartBehaviourTurnMarked(UnitRuntimeRecord* record, float angle);
// Turn with V 0: the turn target `angle` and an empty word.
void SetBehaviourTurnValue(UnitRuntimeRecord* record, float angle);
// TurnHold with V 0x4 (0x2000004 / 0).
void TurnHoldBehaviour2(UnitRuntimeRecord* record, float angle);
void TurnHoldBehaviour2B(UnitRuntimeRecord* record, float angle);
void TurnHoldBehaviour2C(UnitRuntimeRecord* record, float angle);
// Turn and word by the actor's answer: posts action event 7 to the unit's
// actor; when accepted, the turn target is the record's heading, the word
// 0, the change marker cleared and the turn marker set (true); else
// nothing changes (false).
bool TurnToStoredAngle(UnitRuntimeRecord* record);
// An active record whose second flag word holds the turn: turn target
// `angle`, both markers set, the word only bit 36 (high half 0x10). Any
// other: turn target `angle`, both markers cleared, the word 0.
void SetHoldTurn(UnitRuntimeRecord* record, float angle);
// Whether the record has the facing flag and a turn target in [-pi, pi]
// (2 pi is none). False for null.
bool IsTurnWithinHalfCircle(const UnitRuntimeRecord* record);

// ------------------------------------------------- the step's end and host

// The pad at the end of a waiting step: without the turn marker the turn
// target becomes none and the step byte 0; then the word keeps its active
// copy (low half & 0xFF800000, high half & 0x3FF) with the change marker,
// else it becomes 0.
void EndBehaviourStep(UnitRuntimeRecord* record);
// The turn none and the step byte 0; a unit whose host group holds its
// units (group flag 0x1000) keeps behaviour 15 (Keep V 0x8000), any other
// begins the empty behaviour.
void ResetBehaviourByHost(UnitRuntimeRecord* record);
// Moves the unit to group AI record `host`. On a change the unit's
// standing-check point is its position now and the destination flags
// (0x8, 0x10) are cleared.
void SetUnitHost(UnitRuntimeRecord* record, GroupAiRecord* host);
