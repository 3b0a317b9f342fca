#pragma once
// The movement states 1..8 of the mounts (the free actors of the battle):
// the two movers toward a point in a route node, and the entry handlers of
// the states that use them: wander (1), follow the owner (2), flee (3),
// approach the owner (4), go to the base of a gate or wall node (5), step
// off a closed cell (6), go to a node's point while its count is low (7)
// and return to a gathering node (8).
//
// Terms: to stop is the clear request (ClearMountRequest: no target
// heading, the turning and walking flags cleared, both speed words 0); a
// turn is the target heading with the turning flag (kMountKeepTurnTarget);
// to walk is the run request (RequestMountRun). A handler ends with the
// done flag unless the mount is still on its way.
//
// Threads: the thread that steps the battle frame (the mount step); every
// random draw steps the shared generator once, in the order given.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/behaviour/mount_states.h"

struct MountRecord;
struct UnitRuntimeRecord;

// The movers' path point: MountNextWaypoint toward `goal` in `node`, its
// point and area always taken (true). `adjust` (may be null) is
// MountNextWaypoint's answer: no open way nearer than the point was
// found, so the heading at it is to be turned around obstacles.
bool MountPathPoint(MountRecord* mount, const hxgl::S_VECTOR4& goal, int32_t node, hxgl::S_VECTOR4* outPoint,
                    int32_t* outNode, bool* adjust);

// Whether the mount's rider (the unit its actor reports as linked) or its
// owner unit is a local player's unit; false for null.
bool MountRidesWithLocalPlayer(const MountRecord* mount);

// What the movers and handlers ask of owners not built here, with the
// mounts' own path point and avoidance as defaults. A null member answers
// "no": no path point (the mount heads straight for its goal), no
// avoidance, a test that does not hold.
struct MountMoveOps {
  // The next path point (and its node) of the mount toward `goal` in
  // `node`, and whether its heading is to be turned around obstacles;
  // false leaves the goal itself. The mounts' own waypoint steps unless a
  // test puts its own.
  bool (*nextPathPoint)(MountRecord* mount, const hxgl::S_VECTOR4& goal, int32_t node, hxgl::S_VECTOR4* outPoint,
                        int32_t* outNode, bool* adjust) = &MountPathPoint;
  // The collision avoidance of a mount heading along `angle`: true when it
  // took over the step. The random turn in place of the mount steering.
  bool (*avoidCollision)(MountRecord* mount, float angle) = &MaybeTurnMountInPlace;
  // The follow test of an owner bound to an actor.
  bool (*passesFollowTest)(const UnitRuntimeRecord* owner) = nullptr;
  // Bit 2 of the option word of the player whose unit the owner is.
  bool (*ownerPlayerOptionBit2)(const UnitRuntimeRecord* owner) = nullptr;
  // The mount's actor is in the state that sends it to its base (state 5).
  bool (*actorInBaseState)(const MountRecord* mount) = nullptr;
  // The mount's grid-cell test (states 6 and 8).
  bool (*cellTest)(const MountRecord* mount) = nullptr;
  // The mount's rider or owner is a local player's unit.
  bool (*ridesWithLocalPlayer)(const MountRecord* mount) = &MountRidesWithLocalPlayer;
};
MountMoveOps& GetMountMoveOps();

// The arrive distance of the movers' plain moves.
inline constexpr float kMountArrive = 120.0f;

// True while the mount is on its way; false once it stands on `node`
// (the area under it) within `arrive` of the point. A path point within
// 120 in the mount's coarse cell and node stops it (still on its way); the
// heading to the path point is turned by ChooseMountHeading when the path
// step asks for it; the avoidance may take the step; otherwise, the probe 100 ahead clear for
// 200, a turn wider than pi/4 sets the target heading and a narrower one
// walks; a blocked probe turns.
bool MoveFreeActorToward(MountRecord* mount, const hxgl::S_VECTOR4& point, int32_t node, float arrive);
// The same without the probe: after the avoidance, a turn wider than pi/4
// sets the target heading, else the mount walks.
bool MoveFreeActorTowardPlain(MountRecord* mount, const hxgl::S_VECTOR4& point, int32_t node, float arrive);

void FreeWander(MountRecord* mount, const MountStepOps& ops);      // 1
void FreeFollow(MountRecord* mount, const MountStepOps& ops);      // 2
void FreeFlee(MountRecord* mount, const MountStepOps& ops);        // 3
void FreeApproach(MountRecord* mount, const MountStepOps& ops);    // 4
void FreeToBase(MountRecord* mount, const MountStepOps& ops);      // 5
void FreeToFreeCell(MountRecord* mount, const MountStepOps& ops);  // 6
void FreeToNode(MountRecord* mount, const MountStepOps& ops);      // 7
void FreeReturn(MountRecord* mount, const MountStepOps& ops);      // 8
