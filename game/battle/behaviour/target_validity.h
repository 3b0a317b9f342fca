#pragma once
// Whether a unit may take another as its target, and the small place
// tests around it: the target test of the unit target searches and of the
// behaviours that hold a target (IsValidUnitTarget with its parts), the
// aim limits of a unit's class, the stand point of a map slot, the place a
// group holds, the player gauge refill and the area from which a unit
// approaches a route node. The route tests (IsRouteBlocked,
// RouteEntersEnemyBase, ChooseRetreatNode) live with the route steps
// (game/battle/sim/route_node_steps.h).
//
// Sections: the target test, its parts, aim limits, places, the gauge.
//
// Nothing here changes a record except AddPlayerGauge (the gauge) and
// ChooseApproachArea (route-table columns made ready while the build
// runs). A null record, an index outside its table or a missing battle
// reads as "no": false, 128, or the default given.
//
// Threads: the thread that steps the battle frame (the unit step).

#include <cstdint>

#include "engine/core/math/vector4.h"

struct BattleRouteNodeRecord;
struct GroupAiRecord;
struct UnitRuntimeRecord;

// Unit runtime flag bits (flags) the target test reads.
inline constexpr uint32_t kUnitNoNextArea = 1u << 23;
// Second flag word bits (flags2) the target test reads.
inline constexpr uint32_t kUnitKeepMarkedTarget = 1u << 4;
inline constexpr uint32_t kUnitIgnoresRoutes = 1u << 11;
inline constexpr uint32_t kUnitAimsAlongGroup = 1u << 12;
// A player's unit with this many attackers takes no more role-0 ones.
inline constexpr int32_t kPlayerAttackerLimit = 50;
// The tuning parameter (thousandths) that scales a player's gauge gains.
inline constexpr int32_t kGaugeRateParameter = 90;

// ------------------------------------------------------------- the target test

// Whether unit `unit` may take `candidate` as its target, the first rule
// that decides giving the answer: CanAttackUnit; a candidate claimed by
// another army (for an active elite without second flag bit 4, unless the
// candidate is an active actor-bound unit); for a role-0 unit the
// candidate's role (a player's unit with 50 attackers, unless it is the
// unit's target; a candidate engaged by another unit that targets it);
// the escort bound of an army in state 7; the garrison area and the map
// slot's stand point; the height-limited unit's aim (heading, elevation,
// reach and shot distance), which then answers; for the others the
// candidate's actor holding action event 0, the way between the two
// destination areas, and for areas that are not near an actor-bound
// candidate within 180 in height and 1000 on the ground with a clear line.
bool IsValidUnitTarget(const UnitRuntimeRecord* unit, const UnitRuntimeRecord* candidate);

// ------------------------------------------------------------------- its parts

// False for a missing, inactive or untargetable candidate, one on the
// unit's own side, one whose destination area neither links to the unit's
// by a two-way link nor is near it (unless IgnoresRouteTo), and a player's
// marked partner (IsPlayerPartnerTarget).
bool CanAttackUnit(const UnitRuntimeRecord* unit, const UnitRuntimeRecord* candidate);
// Active, its army AI record without flags 0x100 and 0x200, not of an army
// in order 9 (retreat) without its flag bit 23, not of role 23, and its
// grid cell crowded or not in its destination area (not
// IsUnitCellUncrowded).
bool IsUnitTargetable(const UnitRuntimeRecord* candidate);
// An active unit with second flag bit 11; or with second flag bit 10 when
// it stands more than 500 above the candidate or near the ground.
bool IgnoresRouteTo(const UnitRuntimeRecord* unit, const UnitRuntimeRecord* candidate);

// ------------------------------------------------------------------ aim limits

// By the class byte of the unit's master row: the highest elevation
// 0.4712389 for classes 1, 7, 8 and 20, the lowest -pi/4 for 1, 7 and 8
// (2 pi: no limit); the nearest shot 2000 for class 5 (-1: none).
float GetMaxAimElevation(const UnitRuntimeRecord* unit);
float GetMinAimElevation(const UnitRuntimeRecord* unit);
float GetMinShotDistance(const UnitRuntimeRecord* unit);

// ---------------------------------------------------------------------- places

// The point 300 from map slot `slot`'s point along its heading, and the
// area under it; when that area is the main area of the slot's base the
// heading turns by pi once and both are taken again. Writes the point and
// the heading (either may be null) and returns the area, also into
// `outArea` when given; 128 for a slot outside 0..63 or without a battle.
int32_t GetMapSlotStandPoint(int32_t slot, hxgl::S_VECTOR4* outPoint, float* outAngle, int32_t* outArea);
// The group's formation goal, formation node and heading; a group of a
// garrison army faces the way of its base's garrison place instead (pi
// for a place of kind 6). The place is the group's slot in its army's
// group list, modulo 9.
void GetGroupHoldPlace(const GroupAiRecord* group, hxgl::S_VECTOR4* outPoint, int32_t* outArea, float* outAngle);
// The area from which a unit at `point` approaches route node `node`: of
// the areas of the point's grid cell the one with the lower table-A cost
// to the node (the cell's main area on ties or without a second area); 128
// outside the battle world (below the ground, y under 0, included), for an
// area of 0 or 128 and above, one the
// node cannot be reached from, one that is not usable, or one that is
// neither the node itself (cost 0) nor joined to it by a two-way link.
int32_t ChooseApproachArea(const hxgl::S_VECTOR4& point, const BattleRouteNodeRecord* node);

// ------------------------------------------------------------------- the gauge

// A player's gauge as the gauge refill sees it: its value, its maximum and
// the lock that keeps it as it is.
struct PlayerGauge {
  int32_t value;
  int32_t maximum;
  bool locked;
};
// Adds `amount` x 100 to an unlocked gauge, keeping it within 0..maximum.
// A gain (amount above 0) is scaled by the tuning parameter 90
// (thousandths, then percent) unless `noRate` is set or game-mode flag
// 0x400 (second word) is set; a battle without the parameter does not
// scale it.
void AddPlayerGauge(PlayerGauge* gauge, float amount, bool noRate);
