#pragma once
// The behaviours that take units through passages: the spawn spots that
// join two route nodes through a stage gimmick (a narrow crossing units
// take one after another). Each of four sets of kinds has three steps:
// take a ticket at the spot's first queue (kinds 14, 17, 20, 40), take one
// at its second queue (15, 18, 21, 41), go through (16, 19, 22, 42).
//
// The unit names its spot by the spot's stage object (gimmickIndex) and
// holds its ticket in timedEntryIndex: 50..59 first-queue tickets (50
// jumps the queue), 60..99 second-queue tickets (60 jumps it).
//
// Threads: the thread that steps the battle frame (the unit step).

#include <cstdint>

#include "engine/core/math/vector4.h"

struct SpawnSpot;
struct UnitRuntimeRecord;

// The unit has stood at the spot while crossing (flag word bit 12).
inline constexpr uint32_t kUnitPassageReached = 0x1000u;
// Cleared by kind 20 on every step.
inline constexpr uint32_t kUnitPassageFromClosedArea = 0x2000000u;
// The use point lies this far from the spot along its facing.
inline constexpr float kPassageUseDistance = 800.0f;

// The point 800 along the spot's facing from its position, moved onto a
// free standing point of the spot's route node when one is found.
hxgl::S_VECTOR4 GetPassageUsePoint(const SpawnSpot& entry);
// The direct flag these kinds pass to the mover: set unless the role byte
// is non-zero or the unit is active with second flag bit 3.
bool PassageDirectFlag(const UnitRuntimeRecord* unit);

// The abort tests of the four sets (range pointer holding the unit):
// true when the set's kind must end at once. Kinds 14..16: not a ground
// walker (second flag bit 7 clear), second flag bit 15, the actor busy
// (event 15), a live target, no live unflagged spot, or a spot beyond
// 1,000 while the unit is near the ground. Kinds 17..19: unless the spot
// is live and the unit's live target is near the ground within 1,000 of
// it. Kinds 20..22: the destination area not in state 3 or 4, a busy or
// bit-15 unit that is not an active elite with its actor busy, or no live
// flagged spot. Kinds 40..42: no live flagged spot, a spot beyond 1,000
// while the unit is near the ground and off a surface, or a live target
// within 500.
bool AbortUnflaggedGimmick(UnitRuntimeRecord* const* range);
bool AbortGimmickWithTarget(UnitRuntimeRecord* const* range);
bool AbortClosedAreaGimmick(UnitRuntimeRecord* const* range);
bool AbortFlaggedGimmick(UnitRuntimeRecord* const* range);
// The transitions of the twelve kinds: 0 when the set's abort test holds;
// kind 17 then 13 for an active elite unit whose actor is busy; done: the
// next step of the set (0 after the crossing; kind 20 its pending kind
// when one is stored, else 21); else the kind itself.
int32_t PassageTransition(UnitRuntimeRecord* const* range);

// The action handlers (range pointer holding the unit).
void PassageTicketA(UnitRuntimeRecord* const* range);
void PassageTicketB(UnitRuntimeRecord* const* range);
void PassageCross(UnitRuntimeRecord* const* range);
