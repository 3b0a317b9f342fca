#pragma once
// The action handlers of the own kinds in which a unit stays about its
// place and turns: it roams off a closed cell (25), holds the heading it
// was given (33), turns aside (34), holds briefly (46) and looks around
// (60); and the random heading these draw.
//
// Every handler takes the address of its range pointer in the behaviour
// context; a null pointer or record does nothing. To finish is the pad
// reset with the done flag (FinishBehaviourKind).
//
// Threads: the thread that steps the battle frame (the unit step); every
// random draw steps the shared generator once, in the order given.

#include <cstdint>

#include "game/battle/sim/unit_behaviour_states.h"

struct UnitRuntimeRecord;

// Flag word bits these kinds clear on entry.
inline constexpr uint32_t kUnitFacingFlag = kBehaviourFacing;  // bit 5, cleared by kind 33
inline constexpr uint32_t kUnitAsideFlag = 0x40u;   // bit 6, cleared by kind 34
// Second flag word bits.
inline constexpr uint32_t kUnitStandsDown = 0x4u;          // bit 2: kind 34 stands the unit down
inline constexpr uint32_t kUnitStoresTurnDegrees = 1u << 21;  // kind 34 stores its angle in degrees
// The actor states these kinds test (action events the actor accepts).
inline constexpr int32_t kActorStateReady = 0;
inline constexpr int32_t kActorStateBlocking = 9;
inline constexpr int32_t kActorStateBusy = 15;

// What these handlers call of owners not built here.
struct TurnHoldOps {
  // Stands the unit down (a linked free actor gets its flag 0x400).
  void (*standDown)(UnitRuntimeRecord* unit) = &StandDown;
};
TurnHoldOps& GetTurnHoldOps();

// One draw of 0..359 whole degrees, as radians wrapped into (-pi, pi].
float DrawRandomHeading();

void RoamOnNode(UnitRuntimeRecord* const* range);    // 25
void HoldHeading(UnitRuntimeRecord* const* range);   // 33
void TurnAside(UnitRuntimeRecord* const* range);     // 34
void BriefHold(UnitRuntimeRecord* const* range);     // 46
void LookAround(UnitRuntimeRecord* const* range);    // 60
