#pragma once
// The kind choice tests of a computer-steered unit (controller 1): each
// names the behaviour kind the unit takes when it holds. The action choice
// chain (leader_action_choice.h) asks them among its own rules, in the
// order listed here; the first rule that holds decides, and 137 leaves the
// choice to the transition handler of the unit's current kind. The tests,
// the three small routines they share, and the services they ask.
//
// Sections: the services of other owners, shared routines, the tests in
// the chain's order.
//
// Every test works on the context's current unit runtime record, its
// battle unit record, and the group and army AI records it hangs off.
// "Event n accepted" is the unit's actor (or the named unit's) accepting
// action event n (QueryActorActionState). Tests draw from the shared
// generator only where their comment says so, and the order of draws is
// part of the behaviour: a changed order changes every later roll of the
// battle.
//
// Threads: the thread that steps the battle frame, inside the simulation
// phase; a test changes only the current unit's record and the generator.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct BehaviourContext;
struct SpawnSpot;
struct UnitRuntimeRecord;

// The chain's answer when no rule holds.
inline constexpr int32_t kChoiceNone = 137;

// Flag bits of UnitRuntimeRecord::flags the tests read or write.
inline constexpr uint32_t kChoiceMoveTurnHeld = 1u << 5;     // with a turn limit: a forced move
inline constexpr uint32_t kChoiceLeaveArea = 1u << 6;        // leave the present area
inline constexpr uint32_t kChoiceOffGroupRoute = 1u << 7;
inline constexpr uint32_t kChoiceTimedAction = 1u << 14;     // kind 10 asked for
inline constexpr uint32_t kChoiceTimedByArmy = 1u << 15;     // kind 10 asked for by the army
inline constexpr uint32_t kChoiceStuck = 1u << 18;
inline constexpr uint32_t kChoiceFaceFocus = 1u << 19;       // kind 11 asked for
inline constexpr uint32_t kChoiceMountOwned = 1u << 21;      // the ridden mount was the unit's own
inline constexpr uint32_t kChoiceRankedSpawnSpot = 1u << 25;
inline constexpr uint32_t kChoiceFlaggedGimmick = 1u << 30;  // kind 40 asked for

// ------------------------------------------------- the services of other owners

// What the tests ask of owners built elsewhere. A null member answers "no"
// (a test that needs it does not hold), so a unit without them falls back
// to its current kind's transition; the random draws a test takes before
// its other conditions are still taken.
struct KindChoiceOps {
  // The yes/no query of the actor's Status module, true for an absent
  // actor (QueryActorStatus: IsActorStatus65OrGone).
  bool (*queryActorStatus)(int32_t actor) = nullptr;
  // The actor that actor `actor` rides; -1 none (GetRiddenActor).
  int32_t (*getRiddenActor)(int32_t actor) = nullptr;
  // A value of the actor's Status module (GetActorStatusValue).
  int32_t (*getActorStatusValue)(int32_t actor) = nullptr;
  // The unit stands less than 500 above the terrain under it
  // (IsUnitNearGround, the staged gimmick kinds).
  bool (*isUnitNearGround)(const UnitRuntimeRecord& record) = nullptr;
  // The terrain height under a point inside the battle world, else 0
  // (GroundHeightUnder, the army-order actions).
  float (*groundHeightUnder)(const hxgl::S_VECTOR4& point) = nullptr;
  // Grid cell (column, row) lies in an area of state 5 (IsCellInState5Area,
  // the waypoint steering).
  bool (*isCellInState5Area)(int32_t column, int32_t row) = nullptr;
  // Route node `m` is near node `n` (IsNodeNear, the algorithm tick).
  bool (*isNodeNear)(int32_t n, int32_t m) = nullptr;
  // The engage-now gate of the engagement decisions (CanEngageNow).
  bool (*canEngageNow)(const UnitRuntimeRecord& record) = nullptr;
  // The unit's affinity class 0..2, -1 none (GetUnitAffinityClass), and
  // the relation value 0..2 of player `player` to class `unitClass`
  // (GetSideRelationValue), both of the idle decision.
  int32_t (*getUnitAffinityClass)(int32_t unit) = nullptr;
  int32_t (*getSideRelationValue)(int32_t player, int32_t unitClass) = nullptr;
  // The route from area `from` to area `to` passes a gate of a base of a
  // side that side `side` fights (RouteEntersEnemyBase).
  bool (*routeEntersEnemyBase)(int32_t from, int32_t to, int32_t side) = nullptr;
  // The stand point of map slot `slot` into `point`; returns its area
  // (GetMapSlotStandPoint).
  int32_t (*getMapSlotStandPoint)(int32_t slot, hxgl::S_VECTOR4* point) = nullptr;
  // The two areas of the base a garrison army `army` guards, 128 each for
  // any other army (GetBaseOfGarrisonArmy).
  void (*getBaseOfGarrisonArmy)(int32_t army, int32_t* areaA, int32_t* areaB) = nullptr;
  // The stage object of the spawn spot the area-ranked search finds for
  // the unit, -1 none (FindNearestSpawnSpot).
  int32_t (*findNearestSpawnSpot)(const UnitRuntimeRecord& record) = nullptr;
  // A live spawn spot names stage object `index` (FindLiveEntryByIndex).
  bool (*findLiveEntryByIndex)(int32_t index) = nullptr;
  // The readiness test of the mounts' handlers for the unit, and their
  // attack rate for (AI level, officer category).
  bool (*isAttackReady)(const UnitRuntimeRecord& record) = nullptr;
  int32_t (*attackRate)(int32_t level, int32_t category) = nullptr;
  // The weapon of master row `row` maps to a weapon class (at most 124)
  // whose class state is not 2.
  bool (*isWeaponClassUsable)(int32_t row) = nullptr;
};

// The services joined so far (the action choice chain and the attack choice
// read them).
const KindChoiceOps& GetKindChoiceOps();

// ------------------------------------------------------------- shared routines

// The stage object of the first of the 64 spots that is live (its stage
// object 0..63), whose area equals `area` (any area when `area` is 128 or
// more) and that lies within `radius` of `point` on the x/z plane; -1 when
// none does.
int32_t FindStageObjectSlotNear(const SpawnSpot* spots, int32_t area, const hxgl::S_VECTOR4& point, float radius);
// Inside the battle world the collision height at the point when above 0,
// else 0; 0 outside.
float GetCollisionHeightAtPoint(const hxgl::S_VECTOR4& point);
// n = {800, 550, 400, 200, 100, 100}[min(bonus + mode selector, 5)]; 0 when
// n is below 2, else one draw (x >> 16) mod n.
int32_t RollModeTable(int32_t bonus);

// ----------------------------------------------------- the tests, in order

// Kind 3 (one draw, always): the draw below the AI level's chance
// (KindThreeChance), the unit active with second flag 0x8, event 25.
bool WantsKind3(BehaviourContext* context);
// The chance of WantsKind3 for AI level `level`: between {0, 12, 25, 50}
// at levels 0, 5, 10 and 15 and above, interpolated and truncated.
int32_t KindThreeChance(int32_t level);
// Kind 13: event 15, active with second flag 0x4, army AI flag 0x4000000
// clear; the ridden actor must be a mount (150..299); a mount owned by
// another unit holds, one owned by this unit holds only when flag 0x200000
// was set. Flag 0x200000 ends cleared in every case.
bool WantsKind13(BehaviourContext* context, const KindChoiceOps& ops);
// Kind 38: the master row's flag 0x8, army 100..139 whose escort record is
// taken (kind not 0) and below progress 100.
bool WantsKind38(BehaviourContext* context);
// Kind 52: unit flag 4; WantsKind34 or a held turn with flag 0x20; a
// player's army (140, 141) whose unit accepts none of events 20, 0, 7, 2,
// 8 and stands 5,000 or more away.
bool WantsKind52(BehaviourContext* context);
// Kind 34: not roles 6, 14, 15, 16, 23, 24 or above 26; then flag 0x40,
// an unusable destination area, or a held turn (turn limit in [-pi, pi])
// with the stuck flag 0x40000 and event 21 not accepted (event 21 clears
// the stuck flag and the test fails).
bool WantsKind34(BehaviourContext* context);
// Kind 26 (one draw, always): 95 or more, event 15, the nearest player's
// actor within 300.
bool WantsKind26(BehaviourContext* context);
// Kind 25: game-mode flag 0x4000, the destination area valid and not of
// state 5, the unit's grid cell in a state-5 area.
bool WantsKind25(BehaviourContext* context, const KindChoiceOps& ops);
// Kind 20 (one draw, always): 80 or more, the destination area of state 3
// or 4, event 0, the mount condition, and a stage object found (the
// area-ranked search with flag 0x2000000, else within 2,000 in the
// destination area), which becomes the gimmick index.
bool WantsKind20(BehaviourContext* context, const KindChoiceOps& ops);
// Kind 40: flag 0x40000000 (cleared) and a kind parameter other than -1
// (made -1); the mount condition; a live spawn spot of that stage object,
// which becomes the gimmick index.
bool WantsKind40(BehaviourContext* context, const KindChoiceOps& ops);
// Kind 14: second flag 0x80 without 0x8000, event 15 not accepted, group
// AI flag 0x2 clear; the collision height at the group's position (y
// 30,000) 500 or more above the ground there; fails with the group within
// 1,000 and the unit near the ground; else a stage object within 1,000 of
// the group becomes the gimmick index.
bool WantsKind14(BehaviourContext* context, const KindChoiceOps& ops);
// Kind 57: role 4 in army AI state 21; holds without an active,
// actor-bound target; else, when the unit's and the target's nodes are
// near, unless army AI flag 0x1000000 or the army within 5,000.
bool WantsKind57(BehaviourContext* context, const KindChoiceOps& ops);
// Kind 79, first form: game-mode flag 2 or a mode selector not 0; an
// officer row; an active target; events 10 and 22 and not 23; ready; no
// player unit accepts event 20; RandomInt(reaction interval) below the
// attack rate (half of it at selector 4 or less).
bool WantsKind79A(BehaviourContext* context, const KindChoiceOps& ops);
// Kind 79, second form: b = 4 for a capped unit (unit flag 0x10) of an
// army with flag 0x1000, else 0; selector above 2 or b 4; an officer row;
// a unit not of side 0; an active target; events 23 and 10; ready; a
// usable weapon class; RollModeTable(b) below the attack rate.
bool WantsKind79B(BehaviourContext* context, const KindChoiceOps& ops);
// Kind 89: selector above 1, active with second flag 0x8, not side 0; an
// active, actor-bound target that is player d's unit (not player 1 under
// game-mode flag 0x800000); event 10 and not 9 or 2; the unit is player
// d's linked unit, of class g 0..2 and at half strength or less; relation
// r = value(d, g): 2 fails; otherwise one percent roll ({0, 0, 10, 10, 20,
// 30} by selector), for r 0 only with a status value of 50 or less and
// {0, 0, 30, 30, 50, 70}.
bool WantsKind89(BehaviourContext* context, const KindChoiceOps& ops);
// Kind 66: a side-0 unit, inactive or without second flags 0x8 and 0x1, of
// officer category 0, 1, 14 or 15; the available player (only player 0
// under game-mode flag 0x800000) whose actor is nearest and closer than
// 2,000 becomes the escorted unit.
bool WantsKind66(BehaviourContext* context);
// Kind 9: not active with second flag 0x2000 or 0x200. Second flag 0x20:
// the destination area is neither of the garrison base's areas and the
// route there enters an enemy base. Second flag 0x40: the army's map slot's
// stand point 2,500 or more away and the route from the destination area
// toward the army's target area enters an enemy base. Otherwise: fails
// with an active actor-bound target; in group AI state 3 holds with flag
// 0x80 clear, else with flag 0x80 set and no active target.
bool WantsKind9(BehaviourContext* context, const KindChoiceOps& ops);
// Kind 10: not (game-mode flag 2 and active and bound to an actor); flag
// 0x4000, or army AI flag 0x4000 (which sets flag 0x8000).
bool WantsKind10(BehaviourContext* context);
// Kind 35: not (game-mode flag 2 and active and bound); roles 0, 1, 4; the
// nearest player unit's side does not count the unit's side in its
// relation mask, and its player's counter is 300; that unit becomes the
// challenged unit.
bool WantsKind35(BehaviourContext* context);
// Kind 11: game-mode flag 4 clear; not (game-mode flag 2 and active and
// bound); unless flag 0x80000, group AI flag 0x2000 set and army AI flag
// 0x10 clear; the scratch byte becomes max(g, 16) + unit mod 3 (active with
// second flag 0x4) or mod 17, g the group AI record's work byte; flag
// 0x80000 is cleared.
bool WantsKind11(BehaviourContext* context);
// Kind 85: never holds. A side-0 unit of officer category 0 without second
// flags 0x40 and 0x20 that may engage now, with a player unit near, still
// takes one draw.
bool WantsKind85(BehaviourContext* context, const KindChoiceOps& ops);
// Kind 17: an active target; not active with second flag 0x400; the unit
// near the ground and 500 or more below the target; a stage object within
// 1,000 of the target becomes the gimmick index.
bool WantsKind17(BehaviourContext* context, const KindChoiceOps& ops);
// Kind 47: not roles 3, 6, 9 or above 10; side 0; not a player's army and
// not in army AI state 34; the player unit (player 0's under game-mode flag
// 0x800000, else the nearest) within 500 with its flag 0x2.
bool WantsKind47(BehaviourContext* context);
// Kind 30 (one draw, always): 95 or more; army AI state 4; the nearest
// player unit within 500 and its actor not accepting event 21.
bool WantsKind30(BehaviourContext* context);
// Kind 64: class byte 1; army AI state not 9, army AI flag 0x2000000
// clear; an active target; event 51; with the status query within 1,000
// of the target, else 1,500 or more from it.
bool WantsKind64(BehaviourContext* context, const KindChoiceOps& ops);
// Kind 65: class byte 14; army AI state not 9, army AI flag 0x2000000
// clear; officer category not 15; the status query does not hold.
bool WantsKind65(BehaviourContext* context, const KindChoiceOps& ops);
