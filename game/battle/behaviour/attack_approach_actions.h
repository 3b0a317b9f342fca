#pragma once
// The action handlers of the kinds in which a unit closes on its target
// (or its forced target point) and strikes it: approach and strike (75,
// 76, 77), the strike by the unit's strike entry (78), the officer's
// attack (79), attack or guard (81), back to the group (91), the duel
// (106), the squad's heading (111), approach and face (112, 115), the
// forced attack and turn (128, 129); and the choice of kind 93 with its
// ambush test.
//
// Terms: the attack range is the type's attack range plus the target's
// weapon reach; "with reach" adds the large types' margin
// (GetLargeTypeMargin). To finish is the pad reset with the done flag
// (FinishBehaviourKind); a kind that ends on a request keeps its words and
// sets the done flag alone (MarkBehaviourDone).
//
// Threads: the thread that steps the battle frame (the unit step); every
// random draw steps the shared generator once, in the order given.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct UnitRuntimeRecord;

// The requests these kinds leave on the pad.
inline constexpr uint32_t kRequestStrikeA = 0x800001u;
inline constexpr uint32_t kRequestTurnStrike = 0x1000002u;
inline constexpr uint32_t kRequestAttack = 0x2000004u;
inline constexpr uint32_t kRequestGuard = 0x10000020u;
inline constexpr uint32_t kRequestDuelAdvance = 0x14000028u;
inline constexpr uint32_t kRequestDuelModes = 0x14000000u;
inline constexpr uint32_t kRequestDuelHold = 0x4000000u;
// Flag word bit: the officer's strike choice is made (kind 79) or the
// turn has started; bit 13 while a charging actor turns; bit 28 while
// the officer's chosen strike runs.
inline constexpr uint32_t kUnitChargeTurning = 1u << 13;
inline constexpr uint32_t kUnitOfficerStriking = 0x10000000u;
// The actor states these kinds test (action events the actor accepts).
inline constexpr int32_t kActorStateCharging = 35;
inline constexpr int32_t kActorStateStriking = 21;
inline constexpr int32_t kActorStateEngaged = 10;
inline constexpr int32_t kActorStateDuel = 20;

// The lost count of the unit's group (GroupLostCountAdjusted of its
// battle group record); 0 without a group.
int32_t GetUnitGroupLostCount(const UnitRuntimeRecord* unit);

// What these handlers call of owners not built here. A null member
// answers "no" (a test fails, a strike does not act, a choice is left to
// the draw).
struct AttackApproachOps {
  // The unit's strike entry allows a strike now (the actor's strike
  // counter is below the entry's requirement).
  bool (*strikeAllowed)(const UnitRuntimeRecord* unit) = nullptr;
  // Performs the strike the unit's strike entry names toward `angle`;
  // true when it acted.
  bool (*performStrike)(UnitRuntimeRecord* unit, float angle) = nullptr;
  // Kind 78's switch to the officer's attack (the game-mode, officer and
  // chance tests): true when the unit is to take kind 79.
  bool (*switchesToOfficerAttack)(const UnitRuntimeRecord* unit) = nullptr;
  // The officer of the unit's army is ready to act.
  bool (*officerReady)(const UnitRuntimeRecord* unit) = nullptr;
  // Kind 79's choice by the officer's weapon categories: 1 or 0, or -1
  // when the categories leave it to the draw.
  int32_t (*officerStrikeChoice)(const UnitRuntimeRecord* unit) = nullptr;
  // The unit's walk test (the officer approaches on foot).
  bool (*walks)(const UnitRuntimeRecord* unit) = nullptr;
  // The strike test by level and type of kind 81's engaged actor.
  bool (*canStrike)(int32_t level, int32_t type) = nullptr;
  // How many soldiers the unit's group has lost.
  int32_t (*groupLosses)(const UnitRuntimeRecord* unit) = &GetUnitGroupLostCount;
};
AttackApproachOps& GetAttackApproachOps();

// The attack range of the unit against its target (0 target reach
// without a target), with or without the large types' margin.
float GetAttackRangeToTarget(const UnitRuntimeRecord* unit, bool withReach);

void AttackTargetA(UnitRuntimeRecord* const* range);    // 75
void AttackTargetB(UnitRuntimeRecord* const* range);    // 76
void AttackTargetC(UnitRuntimeRecord* const* range);    // 77
void StrikeTarget(UnitRuntimeRecord* const* range);     // 78
void OfficerAttack(UnitRuntimeRecord* const* range);    // 79
void AttackOrGuard(UnitRuntimeRecord* const* range);    // 81
void ReturnToGroup(UnitRuntimeRecord* const* range);    // 91
void Duel(UnitRuntimeRecord* const* range);             // 106
void KeepSquadHeading(UnitRuntimeRecord* const* range); // 111
void ApproachAndFace(UnitRuntimeRecord* const* range);  // 112, 115
void ForcedAttack(UnitRuntimeRecord* const* range);     // 128
void ForcedTurn(UnitRuntimeRecord* const* range);       // 129

// The ambush test of kind 93 for a type-1 unit of an army in play whose
// group is of type 9 or 28 and may ambush its target (CanFormationAttack):
// it joins its group's squad slot (kind 1) when that has not started and
// lies within 2,400, taking the slot's anchor as its target; without a
// slot, a target 2,000..8,000 away, a group that lost more than 4 and a
// 5 percent draw open a free slot on the target when the sight from 130
// above the unit is clear (the shot test, CanShootBetween). True when the
// unit joined or opened one.
bool CheckAmbush(UnitRuntimeRecord* unit);
// Kind 93's choice: 0 without a live target; 98 on an ambush; 71 past
// the pursuit distance (the type's spacing, at least 600); 93 while not
// done; then the pending kind, else 71.
int32_t ChasePursuit(UnitRuntimeRecord* const* range);
