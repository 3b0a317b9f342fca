#pragma once
// The action handlers of the target kinds (against a target unit) and the
// point kinds (against a battle object) that this library steps itself,
// and the attached units' stand-by: one step of the kind on the unit's
// virtual pad, leaving the pad words, the turn limit, the pending kind and
// the done flag for the kind's transition and the unit step.
//
// Sections: guards and holds, facing and reacting, shots and standoffs,
// waits, grabs and carries, marks, the point kinds, stand-by, gather
// slots.
//
// Every handler takes the address of its range pointer in the behaviour
// context (the dispatch fills it with the current unit runtime record); a
// null pointer or record does nothing. A handler whose preconditions fail
// resets the pad and finishes, so that the transition chooses again.
//
// Threads: the thread that steps the battle frame (the unit step).

#include <cstdint>

struct GatherSlot;
struct UnitRuntimeRecord;

// ------------------------------------------------------- guards and holds

void OfficerSpecialAttack(UnitRuntimeRecord* const* range);    // 80
void HoldGuard(UnitRuntimeRecord* const* range);               // 83
void HoldGuardWatch(UnitRuntimeRecord* const* range);          // 84
void HoldFormationSlot(UnitRuntimeRecord* const* range);       // 99
void HoldGuardB(UnitRuntimeRecord* const* range);              // 107
void HoldGuardUntilAction21(UnitRuntimeRecord* const* range);  // 108

// --------------------------------------------------- facing and reacting

void TeamCheckRequest(UnitRuntimeRecord* const* range);  // 89
void FacePlayerUnit(UnitRuntimeRecord* const* range);    // 90
void StandAndStrike(UnitRuntimeRecord* const* range);    // 93
void FaceAndReact(UnitRuntimeRecord* const* range);      // 101
void FaceTargetReact(UnitRuntimeRecord* const* range);   // 113
void StopTarget(UnitRuntimeRecord* const* range);        // 114
void FaceStrikeTurn(UnitRuntimeRecord* const* range);    // 116

// --------------------------------------------------- shots and standoffs

void AimedShotClass15(UnitRuntimeRecord* const* range);  // 88
void AimedShot(UnitRuntimeRecord* const* range);         // 96
void Standoff(UnitRuntimeRecord* const* range);          // 97

// ------------------------------------------------------------------ waits

void WaitReaction117(UnitRuntimeRecord* const* range);
void WaitReaction119(UnitRuntimeRecord* const* range);
void WaitReaction121(UnitRuntimeRecord* const* range);
void WaitReaction124(UnitRuntimeRecord* const* range);
void PostAction5(UnitRuntimeRecord* const* range);  // 123

// ------------------------------------------------------ grabs and carries

void GrabHold(UnitRuntimeRecord* const* range);   // 118
void GrabThrow(UnitRuntimeRecord* const* range);  // 120
void GrabCarry(UnitRuntimeRecord* const* range);  // 122

// ------------------------------------------------------------------ marks

void UpdateTimedEntries(UnitRuntimeRecord* const* range);  // 125

// -------------------------------------------------------------- point kinds

void FacePointReact(UnitRuntimeRecord* const* range);       // 130
void AimedShotAtPoint(UnitRuntimeRecord* const* range);     // 131
void StandoffAtPoint(UnitRuntimeRecord* const* range);      // 132
void WaitReactionAtPoint(UnitRuntimeRecord* const* range);  // 133
void GrabCarryAtPoint(UnitRuntimeRecord* const* range);     // 134

// ---------------------------------------------------------------- stand-by

void StandBy(UnitRuntimeRecord* const* range);  // 135

// ------------------------------------------------------------ gather slots

// Every member entry equal to `unit` becomes 150 and lowers the member
// count (not below 0); a slot left without members is reset. Nothing for
// a null slot.
void RemoveFromGatherSlot(GatherSlot* slot, int32_t unit);
