#pragma once
// The action handlers of the kinds that move a unit where its group wants
// it: off a gate or wall node, off an occupied cell, back to its group's
// cell or anchor, into its place in the group's formation, and to the
// rally node of a base area.
//
// Sections: the services of other owners, the shared points, the handlers.
//
// Every handler takes the address of its range pointer in the behaviour
// context (the dispatch fills it with the current unit runtime record); a
// null pointer or record does nothing. To release is to reset the unit's
// pad (ResetBehaviourState); to finish is to set the kind-done bit.
//
// Threads: the thread that steps the battle frame (the unit step).

#include <cstdint>

#include "engine/core/math/vector4.h"

struct GroupAiRecord;
struct UnitRuntimeRecord;

// Flag word bits the handlers read or write.
inline constexpr uint32_t kUnitNoFreeNodePoint = 0x2000000u;  // kind 7 found no free point
// Bit 16 is the unit step's on-surface flag (kUnitOnSurface, set by
// UpdateUnitSurfaceFlag and by nothing else): a unit standing on a stage
// surface is the one asked to hold its place, so the formation kinds read
// the same bit as their hold request.
inline constexpr uint32_t kUnitHoldRequest = 1u << 16;
// Second flag word bits (UnitRuntimeRecord::flags2).
inline constexpr uint32_t kUnitLeadsGroup = 0x1u;        // bit 0
inline constexpr uint32_t kUnitRejoinCell = 0x20u;       // bit 5: kind 9 goes to the group's cell
inline constexpr uint32_t kUnitRejoinWaypoint = 0x40u;   // bit 6: kind 9 goes to the army's waypoint
inline constexpr uint32_t kUnitFollowsRoute = 1u << 17;  // kind 6 follows the group's route
// Army AI flag: the whole army keeps its formation.
inline constexpr uint32_t kArmyAiKeepsFormation = 1u << 28;
// Army AI flags kind 39 reads: the short hold range and the hold.
inline constexpr uint32_t kArmyAiShortHoldRange = 1u << 19;
inline constexpr uint32_t kArmyAiHoldsTarget = 1u << 24;

// ------------------------------------------------- the services of other owners

// What kind 37 learns of the depot army its unit serves.
struct DepotStop {
  int32_t entry = 100;            // the depot's entry; 100 and above: nothing to hand over
  bool modeNamesOtherArmy = false;  // its mode 2 names another army
  hxgl::S_VECTOR4 point{};        // where the unit stands to hand over
  int32_t node = 128;
  float heading = 0.0f;           // the heading it hands over facing
};

// What these handlers call of owners not built here. A null member answers
// "cannot": a mover that cannot move reads as arrived, a test as not
// passed, a lookup as none.
struct GroupFollowOps {
  // The movement operation (MoveUnitToward): true while the unit is on its
  // way to `point` in `node`, false once it stands on `node` within `stop`
  // of the point or cannot move.
  bool (*moveUnitToward)(UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& point, int32_t node, float stop,
                         bool direct) = nullptr;
  // The near mover of a unit whose actor is busy (same answers).
  bool (*moveUnitNear)(UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& point, int32_t node, float stop) = nullptr;
  // The second steering form (SteerUnitAvoiding).
  void (*steerUnitAvoiding)(UnitRuntimeRecord* unit, float heading) = nullptr;
  // The unit's actor is in its busy state.
  bool (*isActorBusy)(const UnitRuntimeRecord* unit) = nullptr;
  // The hold test a unit with the hold request passes to stay where it is.
  bool (*passesHoldTest)(const UnitRuntimeRecord* unit) = nullptr;
  // The way from the unit toward `node` is blocked for the unit's side.
  bool (*isWayBlockedForSide)(const UnitRuntimeRecord* unit, int32_t node) = nullptr;
  // The unit that leads `group`; 150 none.
  int32_t (*groupLeader)(const GroupAiRecord* group) = nullptr;
  // Whether the leader army of the unit's army is under a player's command.
  bool (*leaderArmyUnderPlayer)(const UnitRuntimeRecord* unit) = nullptr;
  // The approach radius of a unit (GetUnitApproachRadius).
  float (*approachRadius)(const UnitRuntimeRecord* unit) = nullptr;
  // The next node of the unit's route toward `node`; 128 none.
  int32_t (*nextNodeToward)(const UnitRuntimeRecord* unit, int32_t node) = nullptr;
  // The partner rule of a unit with a partner (flag bit 2).
  bool (*partnerRuleHolds)(const UnitRuntimeRecord* unit) = nullptr;
  // The position, gathering node and heading of the own base of the unit's
  // army; false without one.
  bool (*ownBaseOf)(const UnitRuntimeRecord* unit, hxgl::S_VECTOR4* point, int32_t* node) = nullptr;
  // The slot test of a gathering slot (0..23): true when the slot fails.
  bool (*gatheringSlotFails)(int32_t slot) = nullptr;
  // The unit's way test toward `node`: true when the way must be replaced.
  bool (*wayTestHolds)(const UnitRuntimeRecord* unit, int32_t node) = nullptr;
  // The route planner's fall-back point and node for the unit; false none.
  bool (*planFallBack)(const UnitRuntimeRecord* unit, hxgl::S_VECTOR4* point, int32_t* node) = nullptr;
  // The depot army `army` of the unit's side with its depot flag: its stop;
  // false when it has no depot.
  bool (*depotOf)(const UnitRuntimeRecord* unit, int32_t army, DepotStop* out) = nullptr;
  // The hand-over at the depot of `army` (the battle data's depot operations).
  void (*handOverAtDepot)(UnitRuntimeRecord* unit, int32_t army) = nullptr;
  // The run request on the unit's pad.
  void (*pressRun)(UnitRuntimeRecord* unit) = nullptr;
  // The rally node linked to route node `node`; 128 none.
  int32_t (*rallyNodeOf)(int32_t node) = nullptr;
};

// The services joined so far, for the behaviour tables.
const GroupFollowOps& GetGroupFollowOps();
// Installs `ops` for the handlers the tables call; a null pointer restores
// the joined set (the movement operation and the avoiding steer).
void SetGroupFollowOps(const GroupFollowOps* ops);

// ---------------------------------------------------------- the shared points

// The direct flag the movers take: set unless the unit's role is not 0 or
// it is active with second flag bit 3.
bool UsesDirectSteering(const UnitRuntimeRecord* unit);
// The formation point of the unit's group slot: the group's anchor plus the
// slot's offset turned to the group's heading, each coordinate within
// 0..128000, then moved to a free spot of the anchor's node. False (with
// the anchor at the anchor's node) when no spot is found; false, nothing
// written, for a unit without a group.
bool GetFormationPoint(const UnitRuntimeRecord* unit, hxgl::S_VECTOR4* outPoint, int32_t* outNode);

// ---------------------------------------------------------------- the handlers

// Kind 6 follows its group's route while the unit has kUnitFollowsRoute.
void FollowGroupRoute(UnitRuntimeRecord* const* range, const GroupFollowOps& ops);  // 6
void LeaveRestrictedNode(UnitRuntimeRecord* const* range, const GroupFollowOps& ops);  // 7
void LeaveBlockedCell(UnitRuntimeRecord* const* range, const GroupFollowOps& ops);     // 8
void RejoinGroupNode(UnitRuntimeRecord* const* range, const GroupFollowOps& ops);      // 9
void TakeFormationPlace(UnitRuntimeRecord* const* range, const GroupFollowOps& ops);   // 24
void GoToRallyNode(UnitRuntimeRecord* const* range, const GroupFollowOps& ops);        // 61
// Kind 30 keeps 1,000 away from the unit's partner (the nearest player's
// unit) for at most 180 ticks.
void KeepClearOfUnit(UnitRuntimeRecord* const* range, const GroupFollowOps& ops);  // 30
// Kind 53 gathers an army under order 20 at its order goal, then hands
// over to kind 54; kind 58 takes an army under order 21 to the place kind
// 57 stored (points[0]), then hands over to kind 59.
void GatherAtArmyPoint(UnitRuntimeRecord* const* range, const GroupFollowOps& ops);  // 53
void HoldGuardPoint(UnitRuntimeRecord* const* range, const GroupFollowOps& ops);     // 58
// Kind 37 takes a unit of an army in state 10 to the depot army it serves
// and hands over there; the phase bit (0x1000) marks the hand-over.
void ServeDepotArmy(UnitRuntimeRecord* const* range, const GroupFollowOps& ops);  // 37
// Kind 39 takes the unit back to its army's objective, which the army's
// order names (see the source for the table).
void ReturnToArmyObjective(UnitRuntimeRecord* const* range, const GroupFollowOps& ops);  // 39
// Kind 47 steps out of the players' way for at most 180 ticks: the chosen
// spot is points[0] in destinationArea, the second counter kindScratch, the
// chosen mark the phase bit (0x1000).
void MakeWayForPlayers(UnitRuntimeRecord* const* range, const GroupFollowOps& ops);  // 47

// The table's entries: the same over GetGroupFollowOps().
void FollowGroupRoute(UnitRuntimeRecord* const* range);
void LeaveRestrictedNode(UnitRuntimeRecord* const* range);
void LeaveBlockedCell(UnitRuntimeRecord* const* range);
void RejoinGroupNode(UnitRuntimeRecord* const* range);
void TakeFormationPlace(UnitRuntimeRecord* const* range);
void GoToRallyNode(UnitRuntimeRecord* const* range);
void KeepClearOfUnit(UnitRuntimeRecord* const* range);
void GatherAtArmyPoint(UnitRuntimeRecord* const* range);
void ReturnToArmyObjective(UnitRuntimeRecord* const* range);
void ServeDepotArmy(UnitRuntimeRecord* const* range);
void HoldGuardPoint(UnitRuntimeRecord* const* range);
void MakeWayForPlayers(UnitRuntimeRecord* const* range);
