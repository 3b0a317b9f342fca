#pragma once
// The decisions of a unit with a live target: the transitions of kinds 71
// (EngageTarget), 72 (EngageWalk) and 101 (FaceAndReact), which choose a
// special manoeuvre (protect an ally, a formation attack, an aimed shot, a
// pursuit), a role's own behaviour or a plain approach; the gates and
// reaction rolls they share; and the gather-slot operations of the
// formation attack.
//
// Sections: the decisions, gates, reactions, special tests, gather slots,
// queries of the unit's ground and cell.
//
// Distances are on the ground plane. d is the distance to the target, r
// the unit's engage range (its category's, at least 600), and the spread
// radius r' = r + unit index x max(800 - trunc(r), 0) / 150 unless flag
// bit 2 shares one radius among the category. Rolls take the shared
// generator in rule order. The view cone, the engage test and the weapon
// reach are the target behaviour services'; the free passage and the
// shared approach distance come through the simulation's services
// (battle_sim_services.h; the scene installs the mounts' free passage).
//
// Threads: the thread that steps the battle frame, one unit at a time.

#include <cstdint>

struct UnitRuntimeRecord;
struct GatherSlot;
struct SimList;

// --------------------------------------------------------------- the decisions

int32_t DecideEngageKind(UnitRuntimeRecord* const* range);
int32_t DecideCloseEngageKind(UnitRuntimeRecord* const* range);
int32_t DecideFaceReactKind(UnitRuntimeRecord* const* range);

// The spread radius r' of the unit's engage range.
float GetUnitSpreadRadius(const UnitRuntimeRecord* record);

// ------------------------------------------------------------------------ gates

// Active, and none of: army order 17 (halt), army order 9 (retreat) with
// flag bit 23 clear, role 23, the actor holding action event 0, the
// unit's cell uncrowded in its own area.
bool IsUnitFreeToEngage(const UnitRuntimeRecord* record);
// Flag bit 22 of UnitRuntimeRecord::flags: the unit engages even while
// its army is in state 4 (the unit step's route flags keep it).
inline constexpr uint32_t kUnitEngageAnyway = 1u << 22;
// IsUnitFreeToEngage, army AI flag bit 7 clear, and army order 9, an army
// state other than 4, or flag bit 22.
bool CanEngageNow(const UnitRuntimeRecord* record);

// -------------------------------------------------------------------- reactions

// A close reaction kind (102, 13, 73 or 94) or 137.
int32_t ChooseCloseReaction(UnitRuntimeRecord* const* range);
// A far reaction: 95 for roles 1 and 4 on a hit of 10 percent (90 while a
// rival of its own side is within 500 and the unit is not an active
// elite); else 137.
int32_t ChooseFarReaction(UnitRuntimeRecord* const* range);

// ---------------------------------------------------------------- special tests

// An active top-level unit of a group of type 6 or 8 picks the nearest
// group member that fights the same target from no farther, and keeps it
// as its escorted unit; the escorted unit is cleared first in any case.
bool FindAllyToProtect(UnitRuntimeRecord* const* range);
// A category-14 unit follows its group's leader (types 6 and 8) that
// fights the same target within 1000, when it can join the target's
// attackers and the leader is out of the player's view or the target is
// past the shared approach distance + 350; the leader becomes its
// escorted unit.
bool FindFormationLeader(UnitRuntimeRecord* const* range);
// A category-15 unit below a raised target (100 higher, within 1000)
// whose actor holds event 2 rolls by the mode's chance 0, 0, 5, 5, 10, 20.
bool CanAimAtHighTarget(UnitRuntimeRecord* const* range);
// A category-0 unit in the player's view cone (pi/3) pursues a free
// player 1000 or more away on a 50 percent miss.
bool WantsPlayerPursuit(UnitRuntimeRecord* const* range);
// Role 2 or 9, army flag bit 12 clear, the group 1500 or more away.
bool IsRole2FarFromGroup(UnitRuntimeRecord* const* range);
// In mode 5 a role-2 unit near its group rolls 10 percent and takes the
// first ally from a random start that is free to engage, in a near area
// and within 1000 as its escorted unit.
bool FindAllyPartner(UnitRuntimeRecord* const* range);
// In mode 5 a role-2 unit rolls 5 percent to face its rival, a player's
// unit within 1000 in a near area, when the unit stands before that
// player's camera (within pi/2 of the camera's line past the rival).
bool IsInFrontOfPlayer(UnitRuntimeRecord* const* range);
// A category-2 unit of a type-10 group joins its group's formation slot,
// or opens one from 800..1200 of the target.
bool JoinOrOpenFormationAttack(UnitRuntimeRecord* const* range);
// A live target in the player's view cone (pi/3), free to be struck.
bool CanFormationAttack(UnitRuntimeRecord* const* range);
// An active top-level unit whose actor holds event 15, in the player's
// view cone (pi/3), at least the close range plus its weapon reach from
// its target and within 500 in height.
bool CanPursueBeyondReach(UnitRuntimeRecord* const* range);
// An active elite of an army without flags 12 and 26, its actor holding
// event 15, within r of its live target.
bool CanEliteHoldTarget(UnitRuntimeRecord* const* range);

// Whether area b is near area a: the battle AI's shared node-near test
// (route_node_steps.h) with the battle's data block and route tables.
bool IsNodeNear(int32_t b, int32_t a);

// ------------------------------------------------------------------ gather slots

// FindAgedFreeGroupSlot over the current block's gather slots; null
// without a block.
GatherSlot* FindFreeGatherSlot();
// Adds unit `unit` to the slot at its nearest free place; false when the
// slot has started or is full, or for a unit of another side or group.
bool JoinGatherSlot(GatherSlot* slot, int32_t unit);
// Opens the slot for unit `unit` against unit `target`; a slot that still
// has members is reset and the call fails, as it does for an inactive
// target.
bool OpenGatherSlot(GatherSlot* slot, int32_t unit, int32_t target, int32_t kind);
// Registers `unit` in an attacker list: true when it is listed or could be
// added, false when the list is full without it.
bool ContainsShortKey(SimList* list, int32_t unit);

// --------------------------------------------------- queries of the unit's ground

// The unit's grid cell holds fewer than 24 and its main area (byte 1) is
// the unit's destination area.
bool IsUnitCellUncrowded(const UnitRuntimeRecord* record);
