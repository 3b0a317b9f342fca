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

// The action handlers (range pointer holding the unit).
void PassageTicketA(UnitRuntimeRecord* const* range);
void PassageTicketB(UnitRuntimeRecord* const* range);
void PassageCross(UnitRuntimeRecord* const* range);
