/*
 * Steers the mounts of a battle: one shared mover takes a step toward a point in a route node, and
 * a handler for each movement state decides where to go and when the state is done. Control runs
 * from a handler through the plain or probing mover into Move, which gets a path point from
 * NextStep, asks the avoidance and then writes a turn or a run into the record. Handlers read a
 * false from the mover as having arrived. Flags, target point and face count in the record carry a
 * state from one call to the next.
 */
#include "game/battle/behaviour/mount_moves.h"

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/idle_decision.h"
#include "game/battle/behaviour/mount_waypoints.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/mount_record.h"
#include "game/battle/sim/sim_constants.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/battle/sim/unit_runtime_setup.h"

namespace {

constexpr float kWideTurn = 0.7853982f;
constexpr float kProbeAhead = 100.0f;
constexpr float kProbeReach = 200.0f;
constexpr uint32_t kWanderTicks = 120;
constexpr uint32_t kLongWanderTicks = 260;
constexpr float kWanderFar = 1000.0f;
constexpr float kWanderNear = 200.0f;
// At 500 a new wander point lies between the 200 and 1000 limits, so it is kept until the mount
// comes within 200 of it.
constexpr float kWanderStep = 500.0f;
constexpr float kFollowReach = 1000.0f;
constexpr float kFollowReachNear = 200.0f;
constexpr uint8_t kMostFaceTurns = 10;
constexpr uint32_t kFleeTicks = 120;
constexpr float kFleeRange = 3000.0f;
constexpr float kFleeStep = 1000.0f;
constexpr float kApproachNear = 5000.0f;
constexpr uint8_t kFullCount = 24;
constexpr float kNodeArrive = 0.7853982f;
constexpr int32_t kLastArmy = 249;

uint32_t TicksInState(const MountRecord& mount) {
  const BattleSimBlock* block = GetBattleSimBlock();
  return block != nullptr ? block->tick - mount.stateEnteredAt : 0;
}

int32_t NodeOf(const MountRecord& mount) { return GetAreaUnderRecord(mount.position); }

void Stop(MountRecord* mount) { ClearMountRequest(mount); }
void StopAndFinish(MountRecord* mount) {
  ClearMountRequest(mount);
  mount->flags |= kMountStateDone;
}

void TurnTo(MountRecord* mount, float angle) {
  mount->turnTarget = angle;
  mount->flags |= kMountKeepTurnTarget;
}

// The active owner (target unit) of the mount; null for none.
UnitRuntimeRecord* ActiveOwner(const MountRecord& mount) {
  // Numbers outside the range are sorted out before the lookup, and an inactive unit counts as no
  // owner, so handlers finish rather than act on its old position.
  if (mount.ownerUnit < 0 || mount.ownerUnit >= kBattleNoUnit) return nullptr;
  UnitRuntimeRecord* owner = GetUnitRuntimeRecord(mount.ownerUnit);
  return owner != nullptr && (owner->flags & kUnitRuntimeActive) != 0 ? owner : nullptr;
}

// False with no sim block or no search service; the out values are then untouched, so what a
// caller put there beforehand remains its fallback.
bool FreePointNear(const MountStepOps& ops, const hxgl::S_VECTOR4& point, int32_t node, hxgl::S_VECTOR4* out,
                   int32_t* outNode) {
  const BattleSimBlock* block = GetBattleSimBlock();
  return block != nullptr && ops.findFreePointFrom != nullptr &&
         ops.findFreePointFrom(block->workArea, point, node, out, outNode);
}

// The reference point of route node `node`; false for none.
bool NodePoint(int32_t node, hxgl::S_VECTOR4* out) {
  const BattleRouteNodeRecord* record = node >= 0 && node < kBattleNoRouteNode ? GetRouteNodeRecord(node) : nullptr;
  if (record == nullptr) return false;
  *out = hxgl::S_VECTOR4{record->position[0], record->position[1], record->position[2], 1.0f};
  return true;
}

// The path point toward the goal and whether it is already reached.
struct PathStep {
  hxgl::S_VECTOR4 point;
  bool reached;
  bool adjust;  // the heading at the point is to be turned around obstacles
};
PathStep NextStep(MountRecord* mount, const hxgl::S_VECTOR4& point, int32_t node) {
  const MountMoveOps& ops = GetMountMoveOps();
  // The goal itself is the default step. A hook that answers false must leave the point alone,
  // because only the node and the adjust flag are put back below.
  PathStep step{point, false, false};
  int32_t stepNode = node;
  if (ops.nextPathPoint == nullptr || !ops.nextPathPoint(mount, point, node, &step.point, &stepNode, &step.adjust)) {
    stepNode = node;
    step.adjust = false;
  }
  step.reached = stepNode == NodeOf(*mount) && IsSameCoarseCell(step.point, mount->position) &&
                 HorizontalDistance(mount->position, step.point) <= kMountArrive;
  return step;
}

// Takes one step and answers whether the mount is still on its way. False means a null mount or
// arrival at the goal; true also covers a step spent standing or turning.
bool Move(MountRecord* mount, const hxgl::S_VECTOR4& point, int32_t node, float arrive, bool probe) {
  if (mount == nullptr) return false;
  if (NodeOf(*mount) == node && HorizontalDistance(mount->position, point) <= arrive) return false;
  const PathStep step = NextStep(mount, point, node);
  // Reaching a path point is not arrival at the goal, so the requests are cleared but the answer
  // stays true and the handler does not finish.
  if (step.reached) {
    Stop(mount);
    return true;
  }
  float angle = HorizontalAngleTo(step.point, mount->position);
  if (step.adjust) angle = ChooseMountHeading(*mount, angle, GetMountStepOps());
  const MountMoveOps& ops = GetMountMoveOps();
  // Asked with the final heading and before a turn or run is written, so a step the avoidance
  // takes over is not overwritten.
  if (ops.avoidCollision != nullptr && ops.avoidCollision(mount, angle)) return true;
  const bool wide = AngleDifference(angle, mount->facing) > kWideTurn;
  if (probe) {
    // The ray starts at the point 100 ahead and reaches 200 further, so a wall up to 300 from the
    // mount counts.
    const hxgl::S_VECTOR4 ahead = PointAtAngle(mount->position, angle, kProbeAhead);
    const bool blocked = IsPointCellBlocked(ahead) || IsRayBlocked(ahead, angle, kProbeReach);
    // A blocked way turns the mount even for a narrow angle. On clear ground a heading 0.5 rad off
    // runs and one 1.0 rad off turns.
    if (blocked || wide) {
      TurnTo(mount, angle);
    } else {
      RequestMountRun(mount, angle);
    }
    return true;
  }
  if (wide) {
    TurnTo(mount, angle);
  } else {
    RequestMountRun(mount, angle);
  }
  return true;
}

bool MovePlain(MountRecord* mount, const hxgl::S_VECTOR4& point, int32_t node, float arrive = kMountArrive) {
  return MoveFreeActorTowardPlain(mount, point, node, arrive);
}

}  // namespace

bool MountPathPoint(MountRecord* mount, const hxgl::S_VECTOR4& goal, int32_t node, hxgl::S_VECTOR4* outPoint,
                    int32_t* outNode, bool* adjust) {
  if (adjust != nullptr) *adjust = false;
  if (mount == nullptr) return false;
  const bool blind = MountNextWaypoint(mount, outPoint, outNode, goal, node);
  if (adjust != nullptr) *adjust = blind;
  return true;
}

bool MountRidesWithLocalPlayer(const MountRecord* mount) {
  if (mount == nullptr) return false;
  int32_t rider = -1;
  if (GetActorLinkedIndex(kFirstMountActor + mount->mount, &rider) && FindPlayerOfUnit(rider) >= 0) return true;
  return FindPlayerOfUnit(mount->ownerUnit) >= 0;
}

MountMoveOps& GetMountMoveOps() {
  // One object shared by all callers, so replacing a member changes the movement of every mount
  // from then on.
  static MountMoveOps ops;
  return ops;
}

bool MoveFreeActorToward(MountRecord* mount, const hxgl::S_VECTOR4& point, int32_t node, float arrive) {
  return Move(mount, point, node, arrive, true);
}

bool MoveFreeActorTowardPlain(MountRecord* mount, const hxgl::S_VECTOR4& point, int32_t node, float arrive) {
  return Move(mount, point, node, arrive, false);
}

void FreeWander(MountRecord* mount, const MountStepOps& /*ops*/) {
  if (mount == nullptr) return;
  const uint32_t lasting = IsMountLongLastingType(mount->mountType) ? kLongWanderTicks : kWanderTicks;
  if (TicksInState(*mount) > lasting) return StopAndFinish(mount);
  const float distance = HorizontalDistance(mount->position, mount->targetPoint);
  // A point nearer than 200 is drawn anew before the mover's arrive distance of 120 could count,
  // so a wander ends by time or by an unusable point.
  if (distance > kWanderFar || distance < kWanderNear) {
    // Two draws in fixed order, side then angle. A side draw of 30 and an angle draw of 90 give a
    // quarter turn toward smaller angles.
    const bool left = RandomInt(100) < 50;
    const float amount = static_cast<float>(RandomInt(120)) * hxgl::kDegToRad;
    const float heading = WrapAngleOnce(mount->facing + (left ? -amount : amount));
    mount->targetPoint = PointAtAngle(mount->position, heading, kWanderStep);
  }
  const int32_t node = FindRouteNodeAt(mount->targetPoint);
  const bool reachable = node < kBattleNoRouteNode && IsAreaReachable(NodeOf(*mount), node);
  if (reachable && !IsCoarseCellUnavailable(mount->targetPoint, node) &&
      MovePlain(mount, mount->targetPoint, node)) {
    return;
  }
  // Wiped so that a later wander does not take up the unusable point again; the time limit exit
  // above keeps the point.
  mount->targetPoint = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  StopAndFinish(mount);
}

void FreeFollow(MountRecord* mount, const MountStepOps& ops) {
  if (mount == nullptr) return;
  const UnitRuntimeRecord* owner = ActiveOwner(*mount);
  if (owner == nullptr) return StopAndFinish(mount);
  const MountMoveOps& moveOps = GetMountMoveOps();
  // Filled with the owner's place first; the search result is not tested, so this stays the goal
  // when the search cannot run.
  hxgl::S_VECTOR4 destination = owner->position;
  int32_t node = owner->node;
  FreePointNear(ops, owner->position, owner->node, &destination, &node);
  const bool followed = IsTargetActorBound(owner) && moveOps.passesFollowTest != nullptr && moveOps.passesFollowTest(owner);
  const bool optionSet = followed && moveOps.ownerPlayerOptionBit2 != nullptr && moveOps.ownerPlayerOptionBit2(owner);
  float reach = kFollowReach;
  if (followed && optionSet) reach = kFollowReachNear;
  const bool there = NodeOf(*mount) == node && HorizontalDistance(mount->position, destination) <= reach;
  if (!there && MovePlain(mount, destination, node)) return;
  if (!optionSet) return StopAndFinish(mount);
  // Beside a player that asked for it the mount faces its owner, turning
  // back to that heading a few times before it is done.
  if ((mount->flags & kMountStateBit) == 0) {
    // Stop has to come before TurnTo, since clearing the requests would also drop the new heading.
    Stop(mount);
    mount->flags |= kMountStateBit;
    mount->settledTurnTarget = HorizontalAngleTo(owner->position, mount->position);
    mount->faceCount = 0;
    TurnTo(mount, mount->settledTurnTarget);
    return;
  }
  // The first turn leaves the count at 0, so up to ten turns back follow and the call after them
  // finishes. The heading was stored once and does not follow an owner that walks around.
  if (mount->faceCount >= kMostFaceTurns) return StopAndFinish(mount);
  ++mount->faceCount;
  TurnTo(mount, mount->settledTurnTarget);
}

void FreeFlee(MountRecord* mount, const MountStepOps& ops) {
  if (mount == nullptr) return;
  const UnitRuntimeRecord* owner = ActiveOwner(*mount);
  if (owner == nullptr) return StopAndFinish(mount);
  const float toOwner = HorizontalAngleTo(owner->position, mount->position);
  // Flight needs both the first 120 ticks and an owner nearer than 3000; once either fails, only
  // the turn back to the owner remains.
  if (TicksInState(*mount) <= kFleeTicks && HorizontalDistance(mount->position, owner->position) < kFleeRange) {
    hxgl::S_VECTOR4 from = owner->position;
    const int32_t player = NearestPlayerIndex(mount->position);
    const int32_t unit = player >= 0 ? GetBattleSimServices().playerUnit(player) : kBattleNoUnit;
    const UnitRuntimeRecord* playerUnit = unit >= 0 && unit < kBattleNoUnit ? GetUnitRuntimeRecord(unit) : nullptr;
    if (playerUnit != nullptr && HorizontalDistance(playerUnit->position, mount->position) < kFleeRange) {
      from = playerUnit->position;
    }
    const float away = WrapAngleOnce(HorizontalAngleTo(from, mount->position) + hxgl::kPi);
    const hxgl::S_VECTOR4 far = PointAtAngle(mount->position, away, kFleeStep);
    hxgl::S_VECTOR4 spot{};
    int32_t node = kBattleNoRouteNode;
    if (FreePointNear(ops, far, FindRouteNodeAt(far), &spot, &node) && MovePlain(mount, spot, node)) return;
  }
  // Also reached when no free spot was found. The state then lasts until the mount faces its owner
  // to within 45 degrees.
  if (AngleDifference(mount->facing, toOwner) > kWideTurn) {
    mount->flags &= ~kMountKeepPadBits;
    TurnTo(mount, toOwner);
    return;
  }
  StopAndFinish(mount);
}

void FreeApproach(MountRecord* mount, const MountStepOps& /*ops*/) {
  if (mount == nullptr) return;
  const UnitRuntimeRecord* owner = ActiveOwner(*mount);
  if (owner == nullptr || IsTargetActorBound(owner)) return StopAndFinish(mount);
  if (IsAreaReachable(owner->node, NodeOf(*mount)) &&
      HorizontalDistance(mount->position, owner->position) <= kApproachNear) {
    return StopAndFinish(mount);
  }
  // The long approach probes the ground ahead, so the record turns before a
  // wall rather than walking into it; the shorter moves of the other kinds
  // go without the probe.
  if (MoveFreeActorToward(mount, owner->position, owner->node, kMountArrive)) return;
  // The mover reports arrival although the test above did not hold, so the mount halts but the
  // state is not marked done.
  Stop(mount);
}

void FreeToBase(MountRecord* mount, const MountStepOps& ops) {
  if (mount == nullptr) return;
  const int32_t node = NodeOf(*mount);
  const MountMoveOps& moveOps = GetMountMoveOps();
  const bool inBaseState = moveOps.actorInBaseState != nullptr && moveOps.actorInBaseState(mount);
  if (!IsRouteNodeState3Or4(node) && !inBaseState) return StopAndFinish(mount);
  const BattleRouteNodeRecord* record = node < kBattleNoRouteNode ? GetRouteNodeRecord(node) : nullptr;
  const BattleBaseRecord* base = record != nullptr && record->base < kBattleBases ? GetBaseRecord(record->base) : nullptr;
  hxgl::S_VECTOR4 point{};
  int32_t pointNode = kBattleNoRouteNode;
  bool found = false;
  // The base's own point is taken as it is; only a node without a base needs the search for a free
  // point near its centre.
  if (base != nullptr) {
    point = hxgl::S_VECTOR4{base->position[0], base->position[1], base->position[2], 1.0f};
    pointNode = base->routeNode;
    found = true;
  } else {
    hxgl::S_VECTOR4 centre{};
    found = NodePoint(node, &centre) && FreePointNear(ops, centre, node, &point, &pointNode);
  }
  if (found && MovePlain(mount, point, pointNode)) return;
  // No done flag is set: the mount waits here, and the state ends through the check at the top
  // once neither condition holds.
  Stop(mount);
}

void FreeToFreeCell(MountRecord* mount, const MountStepOps& ops) {
  if (mount == nullptr) return;
  const MountMoveOps& moveOps = GetMountMoveOps();
  if (moveOps.cellTest == nullptr || !moveOps.cellTest(mount)) return StopAndFinish(mount);
  hxgl::S_VECTOR4 free{};
  int32_t freeNode = kBattleNoRouteNode;
  // A free point at distance 0 gives no heading, so it is passed over for the node's point. With a
  // real one the mount only turns; no run is requested here.
  if (FreePointNear(ops, mount->position, NodeOf(*mount), &free, &freeNode) &&
      HorizontalDistance(free, mount->position) > 0.0f) {
    TurnTo(mount, HorizontalAngleTo(free, mount->position));
    return;
  }
  const int32_t node = NodeOf(*mount);
  hxgl::S_VECTOR4 centre{};
  if (NodePoint(node, &centre) && MovePlain(mount, centre, node)) return;
  StopAndFinish(mount);
}

void FreeToNode(MountRecord* mount, const MountStepOps& /*ops*/) {
  if (mount == nullptr) return;
  const int32_t node = NodeOf(*mount);
  const BattleRouteNodeRecord* record = node < kBattleNoRouteNode ? GetRouteNodeRecord(node) : nullptr;
  if (record == nullptr || record->area == kFullCount) return StopAndFinish(mount);
  if (ActiveOwner(*mount) == nullptr) return StopAndFinish(mount);
  hxgl::S_VECTOR4 point{};
  if (NodePoint(node, &point) && MovePlain(mount, point, node, kNodeArrive)) return;
  StopAndFinish(mount);
}

void FreeReturn(MountRecord* mount, const MountStepOps& /*ops*/) {
  if (mount == nullptr) return;
  // Armies up to 249 are done at once; from 250 on the return goes ahead.
  if (mount->ownerArmy <= kLastArmy) return StopAndFinish(mount);
  const MountMoveOps& moveOps = GetMountMoveOps();
  const bool rides = moveOps.ridesWithLocalPlayer != nullptr && moveOps.ridesWithLocalPlayer(mount);
  const bool cellHolds = moveOps.cellTest != nullptr && moveOps.cellTest(mount);
  // A local player's mount keeps heading for the exit area even when its cell test holds. Release
  // below needs both: no local player as rider or owner, and a cell test that holds.
  if (rides || !cellHolds) {
    hxgl::S_VECTOR4 point{};
    int32_t node = kBattleNoRouteNode;
    ChooseExitArea(NodeOf(*mount), mount->position, &point, &node);
    if (MovePlain(mount, point, node)) return;
    return Stop(mount);
  }
  mount->flags |= kMountRelease;
  StopAndFinish(mount);
}
