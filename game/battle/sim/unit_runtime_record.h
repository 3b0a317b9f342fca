#pragma once
// UnitRuntimeRecord: the battle AI's working record of one unit (one per
// unit index in the simulation block; the unit's actor has the same index
// in the actor table), and its reset.
//
// The unit step on the main thread writes it; the AI thread and the group
// sort worker read it. The virtual pad words are what the unit's actor
// reads as its input each frame.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/sim/sim_list.h"

struct GroupAiRecord;

inline constexpr int32_t kUnitNoBehaviourKind = 137;
inline constexpr uint8_t kUnitNoKindByte = 255;
inline constexpr uint8_t kUnitNoMount = 150;

// Flag bits of UnitRuntimeRecord::flags.
inline constexpr uint32_t kUnitRuntimeActive = 0x1u;
inline constexpr uint32_t kUnitRuntimeReevaluate = 0x4u;
// Set for a player's unit together with the active and re-evaluate bits.
inline constexpr uint32_t kUnitRuntimePlayerBits = 0x8000005u;
inline constexpr uint32_t kUnitRuntimeActorBound = 0x8000000u;
inline constexpr uint32_t kUnitRuntimeHasTarget = 0x2u;
inline constexpr uint32_t kUnitRuntimeStuck = 0x40000u;
inline constexpr uint8_t kUnitNoTargetPoint = 40;
// Bit of UnitRuntimeRecord::flags2: the unit keeps its group's target.
inline constexpr uint32_t kUnitRuntimeHoldsGroupTarget = 0x1u;

// Controllers of a unit runtime record: which step the simulation runs
// for it.
inline constexpr int32_t kUnitControllerNone = 0;
inline constexpr int32_t kUnitControllerComputer = 1;
inline constexpr int32_t kUnitControllerAttached = 2;

struct UnitRuntimeRecord {
  // The unit's own list; its elements are taken on demand and given back
  // with the block.
  SimList list;
  hxgl::S_VECTOR4 position;
  // The behaviours' working points; the first is the destination point a
  // kind sends the unit to.
  hxgl::S_VECTOR4 points[2];
  uint32_t padWords[2];       // handed to the actor's Input module
  int32_t destinationCell[2];
  int32_t unit;  // 0..149, also the actor index
  GroupAiRecord* group;
  int32_t controller;  // 0 none, 1 computer-steered, 2 attached to a player
  int32_t kind;        // 0..136
  int32_t pendingKind;  // 137 none
  UnitRuntimeRecord* target;
  // The unit that has engaged this one (a second record beside the
  // target); an engaged unit takes a strike only from it. Null none.
  UnitRuntimeRecord* engaged;
  int32_t escortedUnit;       // 150 none
  int32_t rivalUnit;          // 150 none
  int32_t nearestPlayerUnit;  // 150 none
  int32_t challengedUnit;     // the unit a challenge faces; 150 none
  uint32_t kindEnteredAt;     // tick counter
  uint32_t kindCounter;
  int32_t kindParameter;
  uint32_t waitTimer;  // frames until the next kind choice
  float turnLimit;     // 2 pi none
  float settledTurnLimit;
  float heading;  // the actor's facing
  uint32_t flags;
  uint32_t flags2;
  uint32_t tickStamp;  // tick counter at the unit's set-up
  uint16_t reactionInterval;  // 100..65534
  uint8_t turnStep;
  uint8_t node;  // route node under the unit; 128 none
  uint8_t destinationArea;
  uint8_t officerCategory;
  uint8_t role;
  uint8_t aiLevel;  // 0..15
  uint8_t kindScratch;
  uint8_t rivalFlag;
  uint8_t kindByte;  // the officer's class byte 0..49; 255 none
  uint8_t mount;     // the unit's mount index; 150 none
  // Where the unit stood at its last standing check (every 30 ticks).
  hxgl::S_VECTOR4 lastPosition;
  uint8_t age;       // 60-tick periods in the battle, up to 255
  uint8_t coolDown;  // lowered by the tick count every 60 ticks
  // The army that last claimed the unit as its target; 250 none (cleared
  // every 1,200 ticks).
  uint8_t armyLock;
  uint8_t targetPoint;  // battle object 0..39 the unit acts against; 40 none
  // The stage gimmick the unit works with (its spawn spot's stage object)
  // and the timed entry it marks; -1 none.
  int32_t gimmickIndex;
  int32_t timedEntryIndex;
  // The enemy group a shooting unit aims at; 600 none.
  uint16_t goalGroup;
  // The unit's special-attack gauge; the special-attack readiness test
  // reads it.
  uint8_t gauge;
  // Where the grab kinds carry their catch to (written in their first
  // phase, w 1.0).
  hxgl::S_VECTOR4 carryPoint;
  // The target the unit held before (the target search may take it up
  // again); null none.
  UnitRuntimeRecord* rememberedTarget;
  // The target search's answer for a unit attached to a player
  // (controller 2), which keeps its target link as it is: the unit found
  // (150 none) and how near it was (1 far, 2 within 500; 0 none).
  int32_t targetUnit;
  uint8_t engageDistance;
  // The unit that hit this one last (null none).
  UnitRuntimeRecord* lastAttacker;
  // Set: the unit's fall rolls the bonus drop in battles of type 12.
  uint8_t bonusDrop;
};

// Engage distance bytes of UnitRuntimeRecord::engageDistance.
inline constexpr uint8_t kUnitEngageFar = 1;
inline constexpr uint8_t kUnitEngageNear = 2;

// Active and bound to an actor (a player's unit, or one an actor took
// over); false for no record.
inline bool IsTargetActorBound(const UnitRuntimeRecord* record) {
  return record != nullptr && (record->flags & kUnitRuntimeActive) != 0 && (record->flags & kUnitRuntimeActorBound) != 0;
}

// Whether the record may stay in the battle: an inactive record, or one
// whose battle unit's group and that group's army are still in play (the
// group not out or empty, the army on a side and without its out-of-play
// bits 0..2).
bool IsUnitUsable(const UnitRuntimeRecord* record);

// The values of a unit that has no actor yet, for unit `index`. The list
// is emptied, not freed: the block's destruction gives owned elements back.
void ResetUnitRuntimeRecord(UnitRuntimeRecord* record, int32_t index);
