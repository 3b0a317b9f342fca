#pragma once
// The unit behaviours around the target: the action handlers of the kinds
// that close on a target unit, hold a ring around it, circle or stand off
// to its flank, give way, retreat, take part in a squad attack, keep to a
// site, and the attached units' following of the player.
//
// Sections: the services of other owners, shared steps, the handlers.
//
// Every handler takes the address of its range pointer in the behaviour
// context; a null pointer or record does nothing. Unless a handler says
// otherwise it first needs an active target: without one it releases the
// pad (the movement request cleared) and finishes (the done flag).
//
// Threads: the thread that steps the battle frame (the unit step); every
// random draw steps the shared generator once.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct GatherSlot;
struct UnitRuntimeRecord;

// Second flag word bit: the unit holds still for the close-in and follow
// kinds (bit 13).
inline constexpr uint32_t kUnitHoldsStill = 0x2000u;
// Flag word bit: the kind's chosen spot is stored (points[0] with its node
// in the kind parameter), or the squad position was reached.
inline constexpr uint32_t kUnitSpotChosen = 0x1000u;

// ------------------------------------------------ the services of other owners

// What the handlers ask of owners not built yet. A null member answers
// "no" (a test does not hold, a search finds nothing, a rule gives 137)
// and a null mover answers that the unit cannot move, so a unit waiting
// for them releases and finishes rather than standing on a stale request.
struct TargetBehaviourOps {
  // The mover: true while the unit is on its way to `point` in route node
  // `node` (it stops within `stop`), false when it arrived or cannot move.
  bool (*moveUnitToward)(UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& point, int32_t node, float stop,
                         bool direct) = nullptr;
  // The second steering form along `heading`.
  void (*steerUnitAvoiding)(UnitRuntimeRecord* unit, float heading) = nullptr;
  // The rules of the battle AI these kinds consult.
  bool (*roleRule)(const UnitRuntimeRecord* unit) = nullptr;    // the move is not direct
  bool (*targetRule)(const UnitRuntimeRecord* unit) = nullptr;  // kind 71 keeps the plain spacing
  bool (*attackRule)(UnitRuntimeRecord* unit) = nullptr;
  bool (*flankRule)(UnitRuntimeRecord* unit) = nullptr;
  bool (*playerRule)(const UnitRuntimeRecord* unit) = nullptr;
  bool (*siteRule)(const UnitRuntimeRecord* unit) = nullptr;
  // The follow-up kind after a held ring; 137 none.
  int32_t (*followUpRule)(UnitRuntimeRecord* unit) = nullptr;
  // The actor of unit `actor` is in one of the five (kind 82) or three
  // (kind 85) action states these kinds leave off for.
  bool (*inFiveActionStates)(int32_t actor) = nullptr;
  bool (*inThreeActionStates)(int32_t actor) = nullptr;
  // The game mode's chance of kind 82's strike request.
  bool (*modeChance)() = nullptr;
  // The actor's speed factor (0 reads as 1).
  int32_t (*actorSpeedFactor)(int32_t actor) = nullptr;
  // The battle's margin of the type-14 units.
  float (*largeTypeMargin)() = nullptr;
  // Kind 94's retreat spot and its node.
  bool (*findRetreatSpot)(UnitRuntimeRecord* unit, hxgl::S_VECTOR4* spot, int32_t* node) = nullptr;
  // Kind 94's home point of the unit.
  bool (*homePoint)(const UnitRuntimeRecord* unit, hxgl::S_VECTOR4* point) = nullptr;
  // Kind 102's point in attack range and its node.
  bool (*findAttackRangePoint)(UnitRuntimeRecord* unit, hxgl::S_VECTOR4* point, int32_t* node) = nullptr;
  // Kind 100's spacing test of a spot.
  bool (*passesSpacingTest)(const UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& spot) = nullptr;
  // The site the unit's site index names: its position, node and heading.
  bool (*sitePlace)(const UnitRuntimeRecord* unit, hxgl::S_VECTOR4* point, int32_t* node, float* heading) = nullptr;
  // The unit's position in its squad slot and the squad's heading.
  bool (*squadPlace)(const UnitRuntimeRecord* unit, const GatherSlot& slot, hxgl::S_VECTOR4* point, int32_t* node,
                     float* heading) = nullptr;
  // Kind 87's flank slot of the unit (0 when null).
  int32_t (*flankSlot)(const UnitRuntimeRecord* unit) = nullptr;
  // Kind 105's turning run request toward `heading`.
  void (*startTurningRun)(UnitRuntimeRecord* unit, float heading) = nullptr;
};

// The services joined so far: the shared mover and its avoiding steer;
// every other member null until its owner lands.
TargetBehaviourOps& GetTargetBehaviourOps();
// The joined set, which the services start as (tests put it back).
TargetBehaviourOps JoinedTargetBehaviourOps();

// ------------------------------------------------------------- shared steps

// One draw r = value mod 100: below `forward` the unit steers along
// `heading`, then back (heading + pi), left (+ pi/2) and right (- pi/2)
// by cumulative weights; above them all it holds its position.
void StepUnitRandomly(UnitRuntimeRecord* unit, float heading, uint32_t forward, uint32_t back, uint32_t left,
                      uint32_t right);
// The unit type's distances: the spacing (its engage range, never below
// 600), the retreat distance and the attack range (words 2 and 3 of the
// unit category table's row); 0 without a table or for a type outside it.
float GetTypeSpacing(const UnitRuntimeRecord* unit);
float GetTypeRetreatDistance(const UnitRuntimeRecord* unit);
float GetTypeAttackRange(const UnitRuntimeRecord* unit);
// The gather slot of kind `state` of the unit's group that lists the unit;
// null for none.
GatherSlot* FindUnitSquadSlot(const UnitRuntimeRecord* unit, int32_t state);
// Types 15, 16 and 21..23, whose reach and back-off are wider.
bool IsLargeUnitType(int32_t type);
// Type 14: the battle's margin (0 until joined); types 15, 16, 21..23:
// 200; others 0.
float GetLargeTypeMargin(const UnitRuntimeRecord* unit, const TargetBehaviourOps& ops);

// ------------------------------------------------------------------ handlers

void CloseOnTarget(UnitRuntimeRecord* const* range);        // 71
void HoldTargetRing(UnitRuntimeRecord* const* range);       // 72
void CircleTarget(UnitRuntimeRecord* const* range);         // 73
void StandOffTarget(UnitRuntimeRecord* const* range);       // 74
void BackOffOrAssist(UnitRuntimeRecord* const* range);      // 82
void ApproachTarget(UnitRuntimeRecord* const* range);       // 85
void SupportTargetUnit(UnitRuntimeRecord* const* range);    // 86
void FlankTarget(UnitRuntimeRecord* const* range);          // 87
void RetreatFromTarget(UnitRuntimeRecord* const* range);    // 94
void StandOffTargetWide(UnitRuntimeRecord* const* range);   // 95
void JoinSquadAttack(UnitRuntimeRecord* const* range);      // 98
void SurroundTarget(UnitRuntimeRecord* const* range);       // 100
void KeepAttackRange(UnitRuntimeRecord* const* range);      // 102
void TurnToTarget(UnitRuntimeRecord* const* range);         // 103
void StrafeTarget(UnitRuntimeRecord* const* range);         // 104
void StrafeOfficer(UnitRuntimeRecord* const* range);        // 105
void ChargeTarget(UnitRuntimeRecord* const* range);         // 109
void HoldSquadLine(UnitRuntimeRecord* const* range);        // 110
void KeepSiteRange(UnitRuntimeRecord* const* range);        // 126
void GuardSite(UnitRuntimeRecord* const* range);            // 127
void FollowPlayer(UnitRuntimeRecord* const* range);         // 136
