#pragma once
// The mounts' small state machine of 14 states: the idle handlers (one per
// state: the next state when the mount step keeps the current one), the
// entry handlers (one per state, run after each decision), and the
// movement services the handlers share.
//
// Sections: the services of other owners, states and requests, places and
// players, turns and steering, free cells, the handler tables.
//
// Threads: the thread that steps the battle frame (the mount step); the
// shared random generator is drawn here as by the rest of the simulation.

#include <array>
#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/sim/route_node_steps.h"

struct BattleSimBlock;
struct MountRecord;

inline constexpr int32_t kMountStates = 14;
// What ChooseMountState and the idle handlers answer to keep a state.
inline constexpr int32_t kMountKeepState = 14;
// A decision of a mount comes every this many frames.
inline constexpr int32_t kMountDecisionFrames = 6;
// The route node and stage surface none values the mount step meets.
inline constexpr int32_t kMountNoArea = 128;
inline constexpr int32_t kMountNoSurface = 999;

// ------------------------------------------------ the services of other owners

// What the mount step asks of other services; a null member is not asked
// and its answer reads as "nothing" (no closed-area cell, no surface, no
// free cell or point, no blocked ray). Tests fill in their own.
struct MountStepOps {
  // Grid cell (column, row) lies in an area of state 5 (IsCellInState5Area,
  // the unit waypoint steering).
  bool (*isCellInState5Area)(int32_t column, int32_t row) = nullptr;
  // The stage surface under `point`; 999 none (FindSurfaceUnder, the unit
  // waypoint steering).
  int32_t (*findSurfaceUnder)(const hxgl::S_VECTOR4& point) = nullptr;
  // A grid cell of area `area` next to area `fromArea`, free in the
  // occupancy bitmap `workArea`, nearest grid cell (x, z) (FindAreaCellNear,
  // the battle scene's area search).
  bool (*findAreaCellNear)(const uint8_t* workArea, int32_t* outX, int32_t* outZ, int32_t area, int32_t fromArea,
                           int32_t x, int32_t z) = nullptr;
  // A free standing point near `point` in area `area` over the occupancy
  // bitmap, with its area (FindFreePointFrom, the grid, area and point
  // queries).
  bool (*findFreePointFrom)(const uint8_t* workArea, const hxgl::S_VECTOR4& point, int32_t area,
                            hxgl::S_VECTOR4* outPoint, int32_t* outArea) = nullptr;
  // The straight ray from `from` along `angle` over `distance` is stopped by
  // the stage (IsRayBlocked, the heading services).
  bool (*isRayBlocked)(const hxgl::S_VECTOR4& from, float angle, float distance) = nullptr;
};

// The product step's services: the closed-area cell test, the surface
// query, the free-point search and the ray test are joined; the area cell
// search has no owner yet and stays null.
const MountStepOps& GetMountStepOps();

// ------------------------------------------------------- states and requests

// Stores `state`. The same state without the done flag only stores it;
// otherwise the state-entered tick becomes the tick counter and the done,
// state, fine and coarse destination flags are cleared.
void SetMountState(MountRecord* mount, int32_t state);
// The clear request: keep-turn and keep-pad flags cleared, turn target
// none (2 pi), both pad words 0.
void ClearMountRequest(MountRecord* mount);
// The run request along `angle`: when the pad words are exactly
// (0x10000000, 0) the turn target becomes the angle (keep-turn set);
// otherwise keep-turn is cleared, the turn target is none and, unless the
// first pad word has 0x10000000, the pad words become (0x10000020, 0) with
// keep-pad set.
void RequestMountRun(MountRecord* mount, float angle);
// The mount's actor takes action event `event` now.
bool IsMountEventAccepted(const MountRecord& mount, int32_t event);
// The turn start along `angle`: turn target = angle, pad words
// (0x1000002, 0), keep-pad cleared and keep-turn set.
void StartLinkTurn(MountRecord* mount, float angle);
// The mount steers itself: no owner army (250 or more) or a pending
// request for state 8 (flag bit 10).
bool IsLinkFlag10OrNoArmy(const MountRecord& mount);
// The mount's actor is offered the ready, turn and third events (0, 6,
// 12) in turn until one is taken; true when one was. The quiet form makes
// the same offers and answers false whatever they gave.
bool PostLinkEvents(const MountRecord& mount);
bool PostLinkEventsQuiet(const MountRecord& mount);
// Player `player`'s character takes action event 14 and actor `actor`'s
// linked actor (the rider or operator it reports) is that character; false
// for a player outside the player count or without a character.
bool IsPlayerLinkedTo(int32_t player, int32_t actor);
// Mount type `type` keeps fleeing longer (bit 0x40 of its type row's flag
// byte); false for a type outside the table.
bool IsMountLongLastingType(int32_t type);

// -------------------------------------------------------- places and players

// The area (route node) under a position: its grid cell's part the
// position lies in; 128 none.
int32_t GetAreaUnderRecord(const hxgl::S_VECTOR4& position);
// The grid cell (x, z) of a position, an index of 128 or more reading 0.
void MountGridCell(const hxgl::S_VECTOR4& position, int32_t* outX, int32_t* outZ);
// The player (0, 1) whose unit's actor is nearest `point` on the ground
// plane (a missing actor stands at the origin; the first wins ties); -1
// without players.
int32_t NearestPlayerIndex(const hxgl::S_VECTOR4& point);
// The ground distance from `point` to the nearest player's unit actor;
// without players no player is near (the largest float).
float DistanceToNearestPlayer(const hxgl::S_VECTOR4& point);
// Whether areas a and b reach each other: the same area, an open link
// slot of a toward b, or a table-B cost from b to a below 1,500 (live
// table once its build is complete, else the copy). Areas of 128 or more
// read as area 0.
bool IsAreaReachable(int32_t a, int32_t b);
// False without an owner or while the owner is active and bound to an
// actor; else true unless the owner's destination area is reachable from
// the area under the mount and the owner is within 7,000.
bool IsOwnerOutOfReach(const MountRecord& mount);

// ------------------------------------------------------- turns and steering

// When `angle` is more than `limit` off the mount's facing: keep flags
// cleared, turn target = angle, pad words 0; true. Otherwise false.
bool TurnMountInPlace(MountRecord* mount, float angle, float limit);
// One draw; in one case of ten, with `angle` more than pi/4 off the
// facing, TurnMountInPlace (true). Otherwise false.
bool MaybeTurnMountInPlace(MountRecord* mount, float angle);
// Steers the mount toward `angle`: maybe a turn in place; in state 13 the
// turn alone; else the turn target, with the turn-start words (0x1000002,
// 0) only when the step from 100 ahead is barred (TestCrossingAhead true:
// a drop or a one-way crossing) and the angle is at most pi/4 off the
// facing, as a ridden unit meeting a barred step; else words 0. A free
// way is steered by the turn target alone.
void SteerMountToward(MountRecord* mount, float angle);

// --------------------------------------------------------------- free cells

// The first grid cell of the spiral around (i, j) (37 offsets out to 3)
// inside the grid, clear in both cell planes of the block, not in a
// closed area and naming an area in state 3 or 4; false with (i, j).
bool FindFreeCellNear(const BattleSimBlock& block, int32_t i, int32_t j, int32_t* outI, int32_t* outJ,
                      const MountStepOps& ops);
// A point to leave a closed cell by: `from` itself (area `area`) when that
// area is a gate or wall area whose cell is usable and not seen; else the
// centre of FindFreeCellNear's cell with its second area byte; false
// (`from`) when there is none.
bool FindExitPoint(const BattleSimBlock& block, const hxgl::S_VECTOR4& from, int32_t area,
                   hxgl::S_VECTOR4* outPoint, int32_t* outArea, const MountStepOps& ops);
// Clear request; then, when the mount's grid cell is unsplit and both the
// point and the mount are at least `limit` from the nearest player, the
// target point becomes the point on the ground and a move is pending
// (true).
bool SetMountTargetPoint(MountRecord* mount, const hxgl::S_VECTOR4& point, float limit);
// A free point 1,000 from the owner at four headings (from the owner
// toward the mount, then turned by 90 degrees) that lies outside a closed
// area becomes the target point. Unless `forced`, only while the nearest
// player is more than 3,000 away.
bool MoveMountNearOwner(MountRecord* mount, bool forced, const MountStepOps& ops);

// --------------------------------------------------------------- area choices
// Costs read "from X to Y" are entry Y of area X's table row.

// FindCrowdedAreaNearest, the same search for a group stuck on a node of
// little room, is the simulation's (route_node_steps.h).
// Over areas 1..127 in state below 6 and not 3, 4 or 5: the one with the
// least table-B cost toward `from`, with its route-node position. False
// when there is none.
bool FindOpenAreaNearest(int32_t from, int32_t* outArea, hxgl::S_VECTOR4* outPoint);
// A base inside the battle world standing on `area` at once; else the
// one with the least table-A cost from `area` to its route node; 20 none.
int32_t NearestBaseToArea(int32_t area);
// Over the battle's 24 exit areas: the one with the least table-B cost to
// `from` below 0xFFFF, first among those whose way from `from` crosses no
// open link, else among the rest (earlier entries win ties); its route-node
// position. With none, `defaultPoint` and `from`.
void ChooseExitArea(int32_t from, const hxgl::S_VECTOR4& defaultPoint, hxgl::S_VECTOR4* outPoint, int32_t* outArea);
// The mount's grid cell holds fewer than 24 units and its main area (the
// second byte) is the area under the mount.
bool IsMountCellUncrowded(const MountRecord& mount);

// -------------------------------------------------------- the handler tables

// The four entry handlers of this file (states 0, 10, 11 and 13).
void MountIdleEntry(MountRecord* mount, const MountStepOps& ops);
void MountBlockedCellEntry(MountRecord* mount, const MountStepOps& ops);
void MountFleeEntry(MountRecord* mount, const MountStepOps& ops);
void MountCalledEntry(MountRecord* mount, const MountStepOps& ops);

using MountIdleHandler = int32_t (*)(MountRecord* mount);
using MountEntryHandler = void (*)(MountRecord* mount, const MountStepOps& ops);
// Indexed by state. Entries 1..8 of the entry table are the movement
// states of mount_moves.h.
const std::array<MountIdleHandler, kMountStates>& MountIdleHandlers();
const std::array<MountEntryHandler, kMountStates>& MountEntryHandlers();
