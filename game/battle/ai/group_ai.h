#pragma once
// The group AI: each computer group's place on the battlefield, turned
// from its army's goals into a state, a move target, a step point and a
// goal point counted in the group count grid.
//
// Sections: states, flags and contact codes; the driver and its state
// choice; the eleven state handlers; the state actions; the upkeep run
// before a state step; the movement operations; shared queries.
//
// Runs on the "ThreadUpdateAlgo" worker inside the tick: UpdateGroupAi
// once per step for each of the 600 records in index order, then
// StepGroupEngagement for each. The main thread writes the positions,
// nodes and headings outside that window. Target choice is in
// group_ai_targets.h.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/ai/ai_state_table.h"
#include "game/battle/sim/battle_sim_block.h"

struct BattleArmyRecord;
struct BattleGroupRecord;
struct GroupTypeRow;
struct RouteBuildState;

// ------------------------------------------------ states, flags, contacts
inline constexpr int32_t kGroupStateIdle = 0;
inline constexpr int32_t kGroupStateHold = 1;
inline constexpr int32_t kGroupStateRetreat = 2;
inline constexpr int32_t kGroupStateRejoin = 3;
inline constexpr int32_t kGroupStateSpawnSpot = 4;
inline constexpr int32_t kGroupStateEngage = 5;
inline constexpr int32_t kGroupStateStand = 6;
inline constexpr int32_t kGroupStateEscortWait = 7;
inline constexpr int32_t kGroupStateFollowTarget = 8;
inline constexpr int32_t kGroupStateReset = 9;
inline constexpr int32_t kGroupStateAttackObject = 10;
inline constexpr int32_t kGroupStates = kGroupAiStates;
// ChooseGroupState's answer for "run the record's own state".
inline constexpr int32_t kGroupStateKeep = 11;
// The group states' first entry in the AI state table.
inline constexpr int32_t kGroupStateTableFirst = 84;

// Flag bits of GroupAiRecord::flags (0x1 active is kGroupAiActive).
inline constexpr uint32_t kGroupAiEngaged = 0x2u;
inline constexpr uint32_t kGroupAiDue = 0x4u;  // a target search may run
inline constexpr uint32_t kGroupAiMoving = 0x8u;
inline constexpr uint32_t kGroupAiHeadingForCell = 0x10u;
inline constexpr uint32_t kGroupAiUnrouted = 0x20u;
inline constexpr uint32_t kGroupAiSeparated = 0x80u;
inline constexpr uint32_t kGroupAiNoStateGoalRoute = 0x400u;
inline constexpr uint32_t kGroupAiRejoinBlocked = 0x800u;  // cleared every 60 ticks
inline constexpr uint32_t kGroupAiNothingToFight = 0x1000u;
inline constexpr uint32_t kGroupAiCombatLock = 0x2000u;
inline constexpr uint32_t kGroupAiHeldBack = 0x8000u;
inline constexpr uint32_t kGroupAiNoPlacement = 0x10000u;
inline constexpr uint32_t kGroupAiAtSpawnSpot = 0x20000u;
inline constexpr uint32_t kGroupAiAttackingObject = 0x40000u;

inline constexpr uint8_t kGroupContactNone = 0;
inline constexpr uint8_t kGroupContactEngaged = 1;
inline constexpr uint8_t kGroupContactObject = 2;
inline constexpr uint8_t kGroupContactArrived = 3;

// Misses in a row after which a group has nothing to fight.
inline constexpr uint8_t kGroupAiMostMisses = 10;
// Groups 60 ticks apart share a phase of the 60-tick cadences.
inline constexpr int32_t kGroupAiPhasePeriod = 60;
// A route node's counter byte below this marks a crowded node the groups
// avoid stopping in; the same value of a grid cell's width byte marks a
// narrow cell.
inline constexpr uint8_t kGroupAiNarrowWidth = 24;

// -------------------------------------------------- the driver, the choice

// One step for one group (the tick calls it once a step for each record).
// Every 36 steps of its countdown an active computer group runs its
// upkeep, one state handler, its contact code and its goal point; a
// player's group only keeps its upkeep and target (while game-mode flag 2
// is clear). Null or inactive records, and records without an army, do
// nothing.
void UpdateGroupAi(GroupAiContext& context, GroupAiRecord* record);
// The state the step runs: 0..10, or kGroupStateKeep for the record's own.
// Steps the shared generator once unless the group waits (states 4, 7, 9)
// or waits for an escort.
int32_t ChooseGroupState(GroupAiContext& context);
// Whether `group` (0..599) is due at `tick` for a 60-tick cadence: tick mod
// 60 equals group mod 60, or with 2 ticks a frame (group xor 1) mod 60.
bool IsGroupPhase(uint32_t tick, int32_t group, int32_t ticksPerFrame);

// ------------------------------------------------------- state handlers
// Entries 84..94 of the AI state table: each tests its state's condition
// and runs its action or falls back to Idle.
void GroupIdleHandler(GroupAiContext& context);
void GroupHoldHandler(GroupAiContext& context);
void GroupRetreatHandler(GroupAiContext& context);
void GroupRejoinHandler(GroupAiContext& context);
void GroupSpawnSpotHandler(GroupAiContext& context);
void GroupEngageHandler(GroupAiContext& context);
void GroupStandHandler(GroupAiContext& context);
void GroupEscortWaitHandler(GroupAiContext& context);
void GroupFollowTargetHandler(GroupAiContext& context);
void GroupResetHandler(GroupAiContext& context);
void GroupAttackObjectHandler(GroupAiContext& context);

// --------------------------------------------------------- state actions
// Each first sets its state (SetGroupState).
void EnterGroupIdle(GroupAiContext& context);
void EnterGroupHold(GroupAiContext& context);
void EnterGroupRetreat(GroupAiContext& context);
void EnterGroupRejoin(GroupAiContext& context);
void EnterGroupSpawnSpot(GroupAiContext& context);
void EnterGroupEngage(GroupAiContext& context);
void EnterGroupPursue(GroupAiContext& context);
void EnterGroupStand(GroupAiContext& context);
void EnterGroupFollowTarget(GroupAiContext& context);
void EnterGroupAttackObject(GroupAiContext& context);
// Move target = position, current node and heading; step point and node
// = the move target's; flag 0x8 cleared.
void StopGroup(GroupAiRecord* record);

// The state conditions.
bool IsEscortWaiting(const GroupAiRecord& record);
bool ShouldSeekSpawnSpot(GroupAiContext& context);
bool ShouldGroupRejoin(GroupAiContext& context);
bool IsRejoinDone(GroupAiContext& context);
bool IsSpawnSpotDone(const GroupAiRecord& record);
bool IsEngageTargetValid(GroupAiContext& context);
bool IsObjectTargetValid(const GroupAiRecord& record);
bool IsPursuitTargetGroup(GroupAiContext& context);
bool HasNoTarget(const GroupAiRecord& record);
// The spawn spot (0..63) nearest the group among those whose area is
// cheapest to reach from `node` over table B; 64 when none is reachable.
int32_t FindNearestSpawnSpot(GroupAiContext& context, int32_t node, const GroupAiRecord& record);
// The same search for any point (the units' kind choice asks it for a
// unit's area and position); null tables read as an unfinished build.
int32_t FindNearestSpawnSpotFrom(const RouteBuildState* routes, int32_t node, const hxgl::S_VECTOR4& point);

// ------------------------------------------------------------- upkeep
void UpdateGroupFormationGoal(GroupAiContext& context);
void UpdateGroupRouteFlags(GroupAiContext& context);
void UpdateGroupDestinationFlag(GroupAiRecord* record);
void UpdateGroupContact(GroupAiContext& context);
// Every tick: a player's group mirrored into its army's record; a locked
// computer group that may fight its target's current group starts its
// army's engagement. Nothing for an inactive record.
void StepGroupEngagement(GroupAiContext& context, GroupAiRecord* record);
// Army `army`'s AI record `record` starts fighting army `target` when
// that is a player's army: the fight is told through the AI message queue
// (kind 0 for a fresh engagement, unless a garrison army has an ally on
// its node; kind 1 for an army below 100 already engaged with a player).
void StartGroupEngagement(ArmyAiRecord* record, int32_t target);

// ------------------------------------------------ movement operations
// When the state changes: steps in state 0, step point = position, step
// node = current node, flags 0x8 and 0x10 cleared. The state is stored.
void SetGroupState(GroupAiRecord* record, int32_t state);
void SetGroupMoveTarget(GroupAiContext& context, const hxgl::S_VECTOR4& point, int32_t node, float heading);
void SetGroupFormationGoal(GroupAiContext& context, const hxgl::S_VECTOR4& point, int32_t node);
// The goal counted in the group count grid: the point's own cell when it
// is open and fewer than 2 groups aim at it, else the nearest open cell of
// the search offsets (FindGroupGoalCell); the count moves with it.
void SetGroupGoal(GroupAiContext& context, const hxgl::S_VECTOR4& point, int32_t node, float heading);
// Writes the goal into `goal` and `goalNode`; false (the point and node
// given back) when no cell fits.
bool FindGroupGoalCell(const hxgl::S_VECTOR4& point, int32_t node, bool garrison, hxgl::S_VECTOR4* goal,
                       int32_t* goalNode);
void PlaceGroupStep(GroupAiContext& context);
// The destination cell the group steps toward and its node: the held cell
// with flag 0x10, else one cell toward the move target's cell (its own
// cell when it stands in the move target's). False when that cell lies
// outside the grid.
bool ChooseGroupStepCell(GroupAiContext& context, int32_t cell[2], int32_t* node);
// The 37 offsets around a goal cell, nearest first.
inline constexpr int32_t kGroupGoalSearchOffsets = 37;
extern const int8_t kGroupGoalSearchOffsetTable[kGroupGoalSearchOffsets][2];

// --------------------------------------------------------- shared queries
// The battle records of the group and its army; null outside a battle or
// for an index out of range.
BattleGroupRecord* GroupBattleRecord(const GroupAiRecord& record);
BattleArmyRecord* GroupArmyRecord(const GroupAiRecord& record);
// Battle object `object` (0..39) while it is in use: its position, the
// route node under it (128 none) and its side (2 none). False for a free
// object or another index (the outputs then unchanged).
bool GetGroupBattleObject(int32_t object, hxgl::S_VECTOR4* point, int32_t* node, int32_t* side);
// The group's type row; null for a type outside the table.
const GroupTypeRow* GroupTypeOf(const GroupAiRecord& record);
// The army cannot move (army flag 0x1000) or the group's type has no march
// speed.
bool IsGroupStationary(const GroupAiRecord& record);
// Byte 9 of the group's type row is set: the type ignores the route
// network. False for a group without a valid type row.
bool IsGroupTypeFlagged(const GroupAiRecord& record);
// The group type's reach in world units.
float GroupReach(const GroupAiRecord& record);
// The group is the one at its army's list position (never for an army
// with no group on the field).
bool IsArmysCurrentGroup(const GroupAiRecord& record);
bool IsGarrisonArmy(int32_t army);
bool IsPlayerGroupRecord(const GroupAiRecord& record);
// The side (0 or 1) of the group's army; 2 none.
int32_t GroupSide(const GroupAiRecord& record);
// A group record that is there and live (null reads as not active).
inline bool IsGroupAiActive(const GroupAiRecord* record) {
  return record != nullptr && (record->flags & kGroupAiActive) != 0;
}
// The army orders under which groups hold their formation: 5, 6, 15, 23.
bool IsGroupHoldOrder(int32_t order);
// The grid cell (x, z) under a point; a coordinate outside the grid (or
// not a number) reads as 0, as every reader of the grid does.
void GroupCellOf(const hxgl::S_VECTOR4& point, int32_t cell[2]);

// Route node n's state; 6 (unusable) for a node outside the nodes.
int32_t RouteNodeState(int32_t node);
// The cost from node `from` to node `to` in table A (0) or B (1), of the
// backups while the build is not complete; 0xFFFF for nodes out of range.
// The shared reader's entry `to` of node `from`'s row
// (GetRouteNodeTableEntryIn), the direction every route reader keeps.
uint16_t GroupRouteCost(const RouteBuildState* routes, int32_t table, int32_t from, int32_t to);
// The link slot of node `from` toward `to`; null when none.
const uint8_t* FindGroupRouteLink(int32_t from, int32_t to);
// The nodes are equal or linked.
bool AreNodesJoined(int32_t a, int32_t b);
// The group's node-near test is the battle AI's shared IsNodeNear
// (route_node_steps.h).
// The next node from `from` toward `to` over links with their open and
// kind bytes set: `to` itself when equal or so linked, else the linked
// node cheapest to reach `to` from, when cheaper than `from` itself; 128
// when none.
int32_t NextGroupRouteHop(const RouteBuildState* routes, int32_t from, int32_t to);
// The point stands in a narrow cell (width byte below 24) whose second
// area is `node`.
bool IsInNarrowCell(const hxgl::S_VECTOR4& point, int32_t node);
