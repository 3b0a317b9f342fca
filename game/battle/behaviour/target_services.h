#pragma once
// The services that the target and point behaviours share: the engage
// and reach tests, turning toward a target or point, the side-step and
// the hold, the reaction choice by role with its rate table, the special
// attack and guard counter choices, the evasion step, the points beside
// a target, and the pad setters these kinds use.
//
// Sections: angles and pad setters, targets and points, engage and reach,
// turning and stepping, reactions, special attack and guard counter,
// evasion, points beside a target, stepping away.
//
// Every service takes the unit runtime record it works on (the record a
// handler reaches through its range pointer). A null record, a unit index
// of 150 or more and a target point of 40 or more read as none: tests
// answer false, choices 137, nothing is written.
//
// Every random draw steps the shared generator once (engine/core/
// shared_random.h); the order of draws is part of the behaviour.
//
// Threads: the thread that steps the battle frame, inside the simulation
// phase (the unit step).

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/unit_behaviour_states.h"

struct GatherSlot;
struct UnitCategoryTable;
struct UnitRuntimeRecord;

// Action events of the unit actors these services ask about.
inline constexpr int32_t kActorEventStance = 5;
inline constexpr int32_t kActorEventDown = 9;
inline constexpr int32_t kActorEventEngaged = 10;
inline constexpr int32_t kActorEventMounted = 15;
inline constexpr int32_t kActorEventSpecial = 20;
inline constexpr int32_t kActorEventHolding = 21;
inline constexpr int32_t kActorEventUntouchable = 29;
inline constexpr int32_t kActorEventThrown = 37;
inline constexpr int32_t kActorEventDrawn = 40;
inline constexpr int32_t kActorEventRelease = 42;
inline constexpr int32_t kActorEventPlayerSpecial = 45;

// Second flag word bits (UnitRuntimeRecord::flags2) the target kinds read.
inline constexpr uint32_t kUnitElite = 0x4u;           // bit 2
inline constexpr uint32_t kUnitTeamCheck = 0x8u;       // bit 3
inline constexpr uint32_t kUnitGarrisonBound = 0x20u;  // bit 5
inline constexpr uint32_t kUnitGroundCheck = 0x80u;    // bit 7
// Bit 8 is kBehaviourHoldsTurn (unit_behaviour_states.h).
inline constexpr uint32_t kUnitNoTurning = 0x200u;     // bit 9
inline constexpr uint32_t kUnitLongReach = 0x400u;     // bit 10
inline constexpr uint32_t kUnitNoSideStep = 0x4000u;   // bit 14

// Game-mode flags (first word) the target kinds read.
inline constexpr uint32_t kModeUnitsBound = 0x2u;
inline constexpr uint32_t kModeReactionsHeld = 0x400000u;
inline constexpr uint32_t kModeSharedView = 0x800000u;

// The unit is active (flag bit 0), and has one of `bits` in its second
// flag word; false for a null record.
bool IsActiveUnit(const UnitRuntimeRecord* unit);
bool IsActiveWithFlag2(const UnitRuntimeRecord* unit, uint32_t bits);

// ------------------------------------------------- angles and pad setters

// The angle of the x/z difference (to - from): atan2(dx, dz); 0 when the
// points coincide.
float HorizontalAngleTo(const hxgl::S_VECTOR4& to, const hxgl::S_VECTOR4& from);
// |a - b| wrapped into [0, pi] is the distances' AngleDifference.

// The turns and fixed behaviours (StartBehaviourTurn, SetBehaviourTurnValue,
// the Keep forms, the hold KeepBehaviour5) are the behaviour states'
// (unit_behaviour_states.h).
// The done flag, and the pending kind when `pending` is below 137.
void MarkBehaviourDone(UnitRuntimeRecord* unit, int32_t pending = 137);

// ------------------------------------------------------- targets and points

// The unit's target while it is active; null otherwise. (A unit's actor
// has the unit's own index, so an actor-bound target resolves to itself.)
UnitRuntimeRecord* ResolveTargetRecord(const UnitRuntimeRecord* unit);
// Whether the unit's actor accepts action event `event`.
bool UnitAccepts(const UnitRuntimeRecord* unit, int32_t event);
// The unit's actor is offered the challenge events 5, then 41; true when
// one was taken.
bool PostUnitEvents5Or41(const UnitRuntimeRecord* unit);
// The position of the unit's target point; false without one (40 or
// more) or while the battle object table does not give it.
bool GetTargetPointPosition(const UnitRuntimeRecord* unit, hxgl::S_VECTOR4* out);
// True when the target point is 40 or above, its battle object is not
// given or not in use (use word -1), or its side equals the side of the
// unit's battle unit record.
bool IsTargetPointSettled(const UnitRuntimeRecord* unit);
// x/z distance to the target point; infinity without one.
float DistanceToEntryTarget(const UnitRuntimeRecord* unit);
// The angle from the unit to its target point; 0 without one or when
// both coincide.
float AngleToTargetPoint(const UnitRuntimeRecord* unit);
// The angle from the unit to its target unit, which must be set; 0 when
// both coincide.
float AngleToUnitTarget(const UnitRuntimeRecord* unit);
// The unit category table's close range (word 3) and hold range (word 2)
// of the unit's officer category; 0 without a simulation block or for a
// category outside the table.
float GetUnitCloseRange(const UnitRuntimeRecord* unit);
float GetUnitHoldRange(const UnitRuntimeRecord* unit);
// The unit stands less than 500 above the terrain under it (the terrain
// height counts only inside the battle world and when above 0).
bool IsUnitNearGround(const UnitRuntimeRecord* unit);
// The weapon type of the unit's master row (its byte 54, which the
// gestures and army orders read as the officer class); -1 for no row, a
// row above 2359 or a type above 49.
int32_t GetUnitWeaponType(const UnitRuntimeRecord* unit);

// ------------------------------------------------------- engage and reach

// Whether `unit` may strike `target` now; see the source for the order of
// the tests (the target's actor events 9, 10 with another engaging unit,
// 29 and 37; no strength; a target needing a linked actor; reachability
// unless the unit has the long reach; a player's partner).
bool CanEngageTarget(const UnitRuntimeRecord* unit, const UnitRuntimeRecord* target);
// The height and army-state reach test of `unit` toward `target`.
bool IsTargetReachable(const UnitRuntimeRecord* target, const UnitRuntimeRecord* unit);
// The unit's army AI record is in state 7 and its army is player 0's or
// player 1's, and that player's record names `target` as its partner.
bool IsPlayerPartnerTarget(const UnitRuntimeRecord* target, const UnitRuntimeRecord* unit);
// 100 when the unit's actor accepts event 15; else by the master row's
// weapon type: 5..9, 18, 19, 24, 25 give 400; 16, 21, 22, 23 give 150;
// any other (or none) 50.
int32_t GetUnitWeaponReach(const UnitRuntimeRecord* unit);
// 0 unless the unit is active with the long reach; else its close range
// less the height of `targetY` above it, clamped to 0..10000.
float GetHeightReach(const UnitRuntimeRecord* unit, float targetY);

// ----------------------------------------------------- turning and stepping

// Turns the unit toward `angle` unless it already faces it within
// `tolerance`; true while it turns.
bool TurnUnitToward(UnitRuntimeRecord* unit, float angle, float tolerance);
// TurnUnitToward the target, else the target point; false with neither.
bool TurnUnitTowardTarget(UnitRuntimeRecord* unit, float tolerance);
// One draw r = value mod 100 picks a step along `angle` (below forward),
// back (below forward + back), right (angle + pi/2) or left (angle -
// pi/2); true with the step's angle in `stepAngle`. Past the sum of all
// four the unit holds its position (HoldPosition) and the result is false.
// A step is the second stance (GuardStanceFacing) toward the step's angle.
bool SideStep(UnitRuntimeRecord* unit, float angle, uint32_t forward, uint32_t back, uint32_t right, uint32_t left,
              float* stepAngle);
// Game-mode flag 2 with the unit active and bound to an actor: the hold
// request. Otherwise the turn limit none, turning cleared, and unless the
// parameter word has 0x10, request 0x2000/0x10 with the keep-request bit.
void HoldPosition(UnitRuntimeRecord* unit);
// Steers the unit toward `angle`; see the source for the order
// (no-turning units, a mounted unit's turn in place, kind 34's turn, the
// step test ahead: a free step or a wide turn takes the turn value alone,
// a barred step met head-on its own request or the mount hold).
void SteerUnitToward(UnitRuntimeRecord* unit, float angle);
// One draw: below 50 the guard stance (HoldGuardStance) toward the angle +
// pi/2, else toward the angle - pi/2 (wrapped).
void SideStepHalf(UnitRuntimeRecord* unit, float angle);
// One draw r; below `strike` the strike request 0x800001/0 (true); below
// strike + turn the turn start toward `angle` (request 0x1000002, true);
// else false.
bool ChooseStrikeOrTurn(UnitRuntimeRecord* unit, float angle, uint32_t strike, uint32_t turn);
// A unit whose actor refuses events 12, 34 and 5 resets its pad; else,
// unless TurnAwayFromBehind acts, the turn limit `angle` with the hold
// request's words.
void GuardTowardAngle(UnitRuntimeRecord* unit, float angle);
// For a master row of model 192 with `angle` within pi/4 of its back: a
// turn of 3 pi/4 to the side the angle lies on (true).
bool TurnAwayFromBehind(UnitRuntimeRecord* unit, float angle);

// --------------------------------------------------------------- reactions

struct ReactionRates {
  int32_t rates[4];  // reaction row bytes 0, 1, 2 and 11
};
// The rates of officer category `category` at AI level `level`: each
// byte interpolated between band min(level / 5, 3) and the next band
// (capped at 3) by (level mod 5) / 5, truncated. Zeros for a category
// outside the table.
ReactionRates GetReactionRates(const UnitCategoryTable& table, int32_t category, int32_t level);
// The same for one byte (2, 4, 5, 6 or 11; any byte of the row is read).
int32_t GetReactionByte(const UnitCategoryTable& table, int32_t category, int32_t level, int32_t byte);
// The reaction kind by role (137 none); see the source for the roles.
int32_t ChooseReaction(UnitRuntimeRecord* unit);
int32_t ChooseClassReaction(UnitRuntimeRecord* unit);
int32_t ChooseRole17Reaction(UnitRuntimeRecord* unit);
int32_t ChooseRangedReaction(UnitRuntimeRecord* unit);

// --------------------------------------- special attack and guard counter

// Whether the unit should use its special attack now (gauge, strength
// and difficulty rules; see the source).
bool ShouldUseSpecialAttack(const UnitRuntimeRecord* unit);
// 79 when a guarding unit should counter its target now, else 137.
int32_t ChooseGuardCounter(UnitRuntimeRecord* unit);
// Whether the unit stands within `tolerance` of where its target looks
// (the target's heading, or for a player's unit with `byView` the angle
// from that player's camera view to it). False without a target.
bool IsInPlayerViewCone(const UnitRuntimeRecord* unit, float tolerance, bool byView);

// ----------------------------------------------------------------- evasion

// A random heading, or with a nearest player unit of the other side a
// heading up to 45 degrees off the way toward it; set as turn limit with
// request 0x10000020/0.
void TakeEvasionStep(UnitRuntimeRecord* unit);
// 31 by an AI-level chance for an active unit with second flag bit 3 whose
// actor accepts event 2; else 137.
int32_t ChooseKindAfterEvasion(UnitRuntimeRecord* unit);

// ---------------------------------------------------- points beside a target

// The point 200 to the side (angle to the target + pi/2) of the target,
// when it lies in the battle world in the target's destination area; else
// the target's position. `outArea` gets the target's destination area.
// False, nothing written, without a live target.
bool SidePointOfTarget(const UnitRuntimeRecord* unit, int32_t* outArea, hxgl::S_VECTOR4* outPoint);
// The same for the unit's target point, whose area is that of its grid
// cell. False without a target point.
bool SidePointOfTargetPoint(const UnitRuntimeRecord* unit, int32_t* outArea, hxgl::S_VECTOR4* outPoint);

// ------------------------------------------------------- stepping away

// A point 500 away from `from` for unit `unit` to step to, in the unit's
// destination area on a free coarse cell: straight away from `from`, then
// (when the area's centre lies more than pi/4 off that way) beyond the
// area's centre, then to the side the group's index picks (even: left of
// the way toward `from`, odd: right). True with the point and the area;
// false with the unit's position and area when none is free.
bool FindStepAwayPoint(const UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& from, hxgl::S_VECTOR4* outPoint,
                       int32_t* outArea);
// A point 500 behind the unit (against `angle`), else 500 to either side
// (the group index's low bit picks the order), in the unit's destination
// area on a free coarse cell; where the area found there joins itself
// through an open two-way slot the search ends true with the out point
// left unchanged. False with the unit's position and area when none.
bool FindBackOffPoint(const UnitRuntimeRecord* unit, float angle, hxgl::S_VECTOR4* outPoint, int32_t* outArea);
// The coarse cell of `point` is available for `area`.
bool IsCoarseCellFreeAt(const hxgl::S_VECTOR4& point, int32_t area);

