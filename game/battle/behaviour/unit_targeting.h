#pragma once
// A unit's target kept and searched again before the unit chooses its
// kind: the upkeep of every choosing unit (UpdateUnitTarget), that of a
// unit bound to an actor (RetargetForcedUnit), and the ordered search over
// six finders (SelectUnitTarget). Every candidate passes IsValidUnitTarget
// (target_validity.h); distances are on the x/z plane.
//
// Sections: the services of other owners, the upkeep, the search, the
// finders.
//
// Players: a search *excludes players* for a unit on side 0 (an active
// unit only without second flag bits 2 and 10): candidates within 500 of a
// counted player's unit are passed over. Player 0 always counts; player 1
// only in a two-player battle with game-mode flag 1 and without flag
// 0x800000.
//
// Guard points: the unit's guard point A, else its point B for candidates
// whose army has flag bit 1 (the army record's direct-target bit); a
// candidate 2500 or more from the point that applies is outside the guard
// radius.
//
// Threads: the thread that steps the battle frame, inside the unit step;
// the random draw of KeepRememberedTarget steps the shared generator.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct BehaviourContext;
struct UnitRuntimeRecord;

// Flag bits (UnitRuntimeRecord::flags) the upkeep reads or clears.
inline constexpr uint32_t kUnitEngagedFlag = 1u << 14;
inline constexpr uint32_t kUnitHoldFacingFlag = 1u << 24;
// Second flag word bits.
inline constexpr uint32_t kUnitPlayerTargetsFirst = 1u << 2;
inline constexpr uint32_t kUnitKeepsTargetOnPlayers = 1u << 3;
inline constexpr uint32_t kUnitMarkedTarget = 1u << 6;
inline constexpr uint32_t kUnitBusyCandidate = 1u << 9;
inline constexpr uint32_t kUnitNoPlayerExclusion = 1u << 10;
// The kind whose unit only drops a retarget request.
inline constexpr int32_t kUnitKindRetargetOff = 85;
// The forced target index meaning none.
inline constexpr int32_t kUnitNoForcedTarget = 40;

// ------------------------------------------------- the services of other owners

// What the search asks of owners built elsewhere. A null member answers
// "none": no guard point, no forced target, no formation candidate (only
// candidates near a player then reach the formation-matched search), the
// hold-range conditions not met.
struct UnitTargetOps {
  // The point unit `unit` guards, point B with `second` (GetGuardPoint);
  // false when it has none.
  bool (*getGuardPoint)(const UnitRuntimeRecord& unit, bool second, hxgl::S_VECTOR4* out) = nullptr;
  // The forced target index 0..39 for the context's unit within 500
  // (`near`) or 2,000, 40 none (PickForcedTargetIndex).
  int32_t (*pickForcedTargetIndex)(BehaviourContext* context, bool near) = nullptr;
  // The candidate test of the formation-matched search
  // (IsFormationCandidate).
  bool (*isFormationCandidate)(const UnitRuntimeRecord& unit, const UnitRuntimeRecord& candidate) = nullptr;
  // The battle work record's three condition bytes allow the hold-range
  // rule of the kind choice: both top bits set, the third byte non-zero.
  bool (*holdRangeConditions)() = nullptr;
};

// The services joined so far, for the unit step.
const UnitTargetOps& GetUnitTargetOps();

// ------------------------------------------------------------------ the upkeep

// The target of the context's unit, before its choice: a unit that may
// not engage (CanEngageNow) drops its engaged flag (and its hold-facing
// flag while it is free to engage) and its target, unless it keeps a
// marked target (second flag bit 4, the active target's second flag bit
// 6). A unit that may and is asked to look again (flag bit 2) drops its
// engaged flag; kind 85 only loses the request; a forced target index
// within 500 wins and clears the target; else the search: a computer-
// steered unit takes its answer unless it lies beyond the hold range of
// its guard point A (then the target is cleared and a forced index within
// 2,000 is taken when there is one); a unit attached to a player keeps
// the answer's index and nearness beside its target. A unit that may and
// is not asked keeps a valid target within 4000 and drops any other.
void UpdateUnitTarget(BehaviourContext* context, const UnitTargetOps& ops);
void UpdateUnitTarget(BehaviourContext* context);
// The same for a unit bound to an actor: asked to look again, it walks
// the 150 records in order, takes the first usable, valid one within
// 2000 (an unusable record is removed from the battle first when it has a
// group and a side, and reset) and drops its target when none is found;
// not asked, it drops a target that is no longer valid.
void RetargetForcedUnit(BehaviourContext* context);

// -------------------------------------------------------------------- the search

// Clears the retarget request, then: none for roles 13, 19, 21, 23, 25
// and 26; else the first answer of FindPlayerTarget (first, for an active
// unit with second flag bit 2), KeepRememberedTarget, FindLocalTarget,
// FindPlayerTarget, FindFirstTarget (while the unit's actor holds action
// state 15), the present target while valid, FindFormationTarget,
// FindGuardTarget. Null when none answers.
UnitRuntimeRecord* SelectUnitTarget(BehaviourContext* context, const UnitTargetOps& ops);

// ------------------------------------------------------------------- the finders

// The nearest valid players' unit nearer than 2000 (10000 for role 1),
// dropped when it lies 20000 (5000 with army flag bit 19) or more from
// guard point A unless army flag bit 24; then, for an army in state 3 or 13
// whose target army is in play, the unit of that army's current group
// (its distance plus 1000 in state 3) when nearer still.
UnitRuntimeRecord* FindPlayerTarget(BehaviourContext* context, const UnitTargetOps& ops);
// One draw: below 10 of 100 the remembered target is forgotten (unless an
// active unit with second flag bit 3 remembers an active actor-bound
// one). Answers what was remembered at the call, while valid.
UnitRuntimeRecord* KeepRememberedTarget(BehaviourContext* context);
// The present target within 500 while valid; else the lowest score of
// the valid units standing in the 3 x 3 coarse cells around the unit (the
// unit buckets), players excluded and inside the guard radius: the
// distance, doubled for a busy candidate (second flag bit 9, not a
// player's unit, unless both roles are 0) and again for one of an army
// with flag bit 1. The first of equal scores stays.
UnitRuntimeRecord* FindLocalTarget(BehaviourContext* context, const UnitTargetOps& ops);
// The first active record in index order no more than 500 above the unit,
// players excluded, valid.
UnitRuntimeRecord* FindFirstTarget(BehaviourContext* context);
// While the unit's group is engaged with another: of the opposing group's
// members (valid; formation candidates unless within 500 of a player;
// nearer than 2500 to the guard point that applies) the one whose
// formation slot is closest to the unit's.
UnitRuntimeRecord* FindFormationTarget(BehaviourContext* context, const UnitTargetOps& ops);
// The first active record in index order, players excluded, inside the
// guard radius, valid.
UnitRuntimeRecord* FindGuardTarget(BehaviourContext* context, const UnitTargetOps& ops);

// The candidate test of the formation-matched search as far as it is
// built: active, not of role 23 and not of an army retreating (order 9)
// without its flag bit 23. Its facing limit is not built yet.
bool IsFormationCandidate(const UnitRuntimeRecord& candidate);

// Whether the context's unit excludes players, and whether `candidate` is
// excluded by a counted player's unit within 500.
bool ExcludesPlayers(const UnitRuntimeRecord& unit);
bool IsNearCountedPlayer(const UnitRuntimeRecord& candidate);
