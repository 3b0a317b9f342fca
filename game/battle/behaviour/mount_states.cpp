/*
 * Provides the mount states with their behaviour and with the questions they ask about areas,
 * players and owners. At a decision the step may ask the idle handler of the current state for a
 * successor, then calls SetMountState and the entry handler of the result, and that handler runs
 * again at later decisions for as long as its state lasts. Handlers act by writing a turn target,
 * pad words and keep flags into the record, or by storing a target point for a pending move. They
 * end a state by raising the done flag, which the idle handlers read at the next decision. World
 * searches go through MountStepOps, whose members may be null.
 */
#include "game/battle/behaviour/mount_states.h"

#include <cmath>
#include <limits>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/mount_moves.h"
#include "game/battle/behaviour/mount_waypoints.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/waypoint_steering.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/mount_record.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/sim/route_table_build.h"
#include "game/battle/sim/unit_runtime_setup.h"
#include "game/battle/sim/unit_target_queries.h"
#include "game/data/state/animal_record.h"

namespace {

// The turn-start request a mount presses at a barred step it faces.
constexpr uint32_t kMountTurnStartWord = 0x1000002u;
constexpr uint32_t kMountRunWord = 0x10000020u;
constexpr uint32_t kMountRunBit = 0x10000000u;
// One limit for two counts: the value of a grid cell and the counter byte of a route node.
constexpr int32_t kMountCrowdLimit = 24;
// Route costs must lie strictly below this for an area to count as reachable.
constexpr uint16_t kMountReachCost = 1500;
constexpr float kMountOwnerReach = 7000.0f;
constexpr float kMountFarFromPlayer = 3000.0f;
constexpr float kMountNearOwner = 1000.0f;
constexpr float kMountProbeHeight = 30000.0f;
constexpr float kMountQuarterTurn = hxgl::kPi / 4.0f;
// Bit 0x40 of a mount type row's flag byte: the type keeps fleeing longer.
constexpr uint8_t kMountLongLasting = 0x40;
constexpr uint32_t kMountFleeTicks = 60;
constexpr uint32_t kMountLongFleeTicks = 200;
constexpr uint32_t kMountIdleDoneTicks = 300;
constexpr uint32_t kMountCalledTicks = 61;
constexpr int32_t kMountEventReady = 0;

uint32_t MountTick() {
  const BattleSimBlock* block = GetBattleSimBlock();
  return block != nullptr ? block->tick : 0;
}
// At the decision that enters a state this is 0, because SetMountState stamps the clock just
// before the entry handler runs.
uint32_t MountTicksInState(const MountRecord& mount) { return MountTick() - mount.stateEnteredAt; }
int32_t MountActor(const MountRecord& mount) { return kFirstMountActor + mount.mount; }
void MarkMountDone(MountRecord* mount) { mount->flags |= kMountStateDone; }
// Area 128, "no area", is turned away before the lookup and counts as neither gate nor wall.
bool IsMountGateOrWallArea(int32_t area) { return area < kMountNoArea && IsRouteNodeState3Or4(area); }
bool IsMountClosedArea(int32_t area) { return area < kMountNoArea && IsRouteNodeState5(area); }

// The grid cell (x, z); null outside the grid or without a battle.
const BattleGridCell* MountCellAt(int32_t x, int32_t z) { return GetGridCell(z, x); }
// Bit z * 128 + x of the first cell plane, or else of the second: the
// cells the stage hides from view.
bool TestMountVisibilityBit(const BattleSimBlock& block, int32_t x, int32_t z) {
  return TestVisibilityBit(z, x, block);
}
bool MountCellInState5Area(int32_t x, int32_t z, const MountStepOps& ops) {
  return ops.isCellInState5Area != nullptr && ops.isCellInState5Area(x, z);
}

// Null both for a mount without an owner and for an owner whose record cannot be had; callers
// treat the two alike.
const UnitRuntimeRecord* MountOwnerRecord(const MountRecord& mount) {
  return mount.ownerUnit >= 0 && mount.ownerUnit < kBattleNoUnit ? GetUnitRuntimeRecord(mount.ownerUnit) : nullptr;
}
bool IsOwnerActiveAndBound(const UnitRuntimeRecord& unit) {
  constexpr uint32_t kBoth = kUnitRuntimeActive | kUnitRuntimeActorBound;
  return (unit.flags & kBoth) == kBoth;
}

int32_t MountIdleState0(MountRecord* mount);
int32_t MountIdleState1(MountRecord* mount);
int32_t MountIdleState2(MountRecord* mount);
int32_t MountIdleState3(MountRecord* mount);
int32_t MountIdleOther(MountRecord* mount);
void ClearMountAndFinish(MountRecord* mount, const MountStepOps& ops);

}  // namespace

// Built on first use and then shared. The free-point adapter drops the work area argument and
// reorders the rest to suit FindFreePointFrom.
const MountStepOps& GetMountStepOps() {
  // The battle scene's area cell search is joined when its owner exists.
  static const MountStepOps ops{
      .isCellInState5Area = &IsCellInState5Area,
      .findSurfaceUnder = &FindSurfaceUnder,
      .findAreaCellNear = nullptr,
      .findFreePointFrom = [](const uint8_t*, const hxgl::S_VECTOR4& point, int32_t area, hxgl::S_VECTOR4* outPoint,
                              int32_t* outArea) { return FindFreePointFrom(outPoint, outArea, area, false, point); },
      .isRayBlocked = &IsRayBlocked,
  };
  return ops;
}

// ------------------------------------------------------- states and requests

bool IsMountEventAccepted(const MountRecord& mount, int32_t event) {
  return QueryActorActionState(MountActor(mount), event);
}

// An unknown type or a missing row counts as not long-lasting, which gives the shorter flee time.
bool IsMountLongLastingType(int32_t type) {
  if (type < 0 || type >= kMountNoType) return false;
  const AnimalRecord* row = GetAnimalRecord(static_cast<const AnimalTable*>(GetAnimalTable()), type);
  return row != nullptr && (row->flags & kMountLongLasting) != 0;
}

// Keeps the turn target but not the pad bits, so the word is pressed for one frame while the mount
// goes on turning toward the angle until a later request replaces it.
void StartLinkTurn(MountRecord* mount, float angle) {
  if (mount == nullptr) return;
  mount->turnTarget = angle;
  mount->padWords[0] = kMountTurnStartWord;
  mount->padWords[1] = 0;
  mount->flags = (mount->flags | kMountKeepTurnTarget) & ~kMountKeepPadBits;
}

bool IsLinkFlag10OrNoArmy(const MountRecord& mount) {
  return mount.ownerArmy >= kBattleNoArmy || (mount.flags & kMountRequestState8) != 0;
}

// Asks for events 0, 6 and 12 in that order and stops at the first one accepted, so the later ones
// are not always offered.
bool PostLinkEvents(const MountRecord& mount) {
  constexpr int32_t kLinkEvents[] = {kMountEventReady, 6, 12};
  for (const int32_t event : kLinkEvents) {
    if (IsMountEventAccepted(mount, event)) return true;
  }
  return false;
}

// Wanted only for the offering itself; the fixed result keeps callers from depending on which
// event was taken.
bool PostLinkEventsQuiet(const MountRecord& mount) {
  PostLinkEvents(mount);
  return false;
}

// The link has to hold from both sides: the player's unit accepts event 14, and the actor's linked
// index names that same unit.
bool IsPlayerLinkedTo(int32_t player, int32_t actor) {
  constexpr int32_t kEventLinked = 14;
  const BattleSimServices& services = GetBattleSimServices();
  if (player < 0 || player >= services.playerCount()) return false;
  const int32_t character = services.playerUnit(player);
  if (character < 0 || character >= kSimUnits || !QueryActorActionState(character, kEventLinked)) return false;
  int32_t linked = -1;
  return GetActorLinkedIndex(actor, &linked) && linked == character;
}

// Choosing the running state again leaves its clock alone, so durations count from the first
// entry. A finished state that is chosen again does restart.
void SetMountState(MountRecord* mount, int32_t state) {
  if (mount == nullptr) return;
  if (state != mount->state || (mount->flags & kMountStateDone) != 0) {
    mount->stateEnteredAt = MountTick();
    // The progress bit and both destination flags belong to the state being left; carried over,
    // they would make the new handler believe it had already begun.
    mount->flags &= ~(kMountStateDone | kMountStateBit | kMountFineDestination | kMountCoarseDestination);
  }
  mount->state = state;
}

// The keep flags go too, otherwise the next frame would hold on to the emptied values instead of
// running the normal reset.
void ClearMountRequest(MountRecord* mount) {
  if (mount == nullptr) return;
  mount->flags &= ~(kMountKeepTurnTarget | kMountKeepPadBits);
  mount->turnTarget = hxgl::kTwoPi;
  mount->padWords[0] = 0;
  mount->padWords[1] = 0;
}

// Running takes two decisions. The first finds no run bit, presses the run word and drops the turn
// target; the frames between reduce the word to the bare run bit; the second finds exactly that
// bit and starts steering toward the angle. With other bits beside the run bit nothing new is
// pressed.
void RequestMountRun(MountRecord* mount, float angle) {
  if (mount == nullptr) return;
  if (mount->padWords[0] == kMountRunBit && mount->padWords[1] == 0) {
    mount->flags |= kMountKeepTurnTarget;
    mount->turnTarget = angle;
    return;
  }
  mount->flags &= ~kMountKeepTurnTarget;
  mount->turnTarget = hxgl::kTwoPi;
  if ((mount->padWords[0] & kMountRunBit) == 0) {
    mount->padWords[0] = kMountRunWord;
    mount->padWords[1] = 0;
    mount->flags |= kMountKeepPadBits;
  }
}

// -------------------------------------------------------- places and players

int32_t GetAreaUnderRecord(const hxgl::S_VECTOR4& position) {
  const int32_t area = GetGridCellInfluence(position);
  return area >= 0 && area < kMountNoArea ? area : kMountNoArea;
}

void MountGridCell(const hxgl::S_VECTOR4& position, int32_t* outX, int32_t* outZ) {
  // Truncated toward zero and read as unsigned: a negative coordinate gives
  // a huge index, which reads as 0 like any index past the grid.
  const auto axis = [](float v) -> int32_t {
    // Written as a negated comparison so that a value that is not a number also ends up at 0.
    if (!(v >= 0.0f) || v >= static_cast<float>(kSimGridSide * 1000)) return 0;
    // 5300 gives cell 5, and 127999 gives 127, the last one.
    return static_cast<int32_t>(v) / 1000;
  };
  *outX = axis(position.x);
  *outZ = axis(position.z);
}

// A player without a living actor is measured from the zero point and still takes part, so -1
// comes back only when there are no players. Equal distances keep the lower index.
int32_t NearestPlayerIndex(const hxgl::S_VECTOR4& point) {
  const BattleSimServices& services = GetBattleSimServices();
  const int32_t players = std::min(services.playerCount(), 2);
  int32_t best = -1;
  float bestDistance = 0.0f;
  for (int32_t p = 0; p < players; ++p) {
    const int32_t unit = services.playerUnit(p);
    const hxgl::S_VECTOR4* at = unit >= 0 && unit < kBattleNoUnit && ActorAt(unit) != nullptr ? GetActorPosition(unit)
                                                                                          : ActorZeroPoint();
    const float d = HorizontalDistance(point, *at);
    if (best < 0 || d < bestDistance) {
      best = p;
      bestDistance = d;
    }
  }
  return best;
}

float DistanceToNearestPlayer(const hxgl::S_VECTOR4& point) {
  const int32_t player = NearestPlayerIndex(point);
  // With no player the distance is the largest float: tests for "far enough" pass and tests for
  // "near" fail.
  if (player < 0) return std::numeric_limits<float>::max();
  const int32_t unit = GetBattleSimServices().playerUnit(player);
  const hxgl::S_VECTOR4* at =
      unit >= 0 && unit < kBattleNoUnit && ActorAt(unit) != nullptr ? GetActorPosition(unit) : ActorZeroPoint();
  return HorizontalDistance(point, *at);
}

// Cheap answers come first: the same area, then a direct link whose third value is not 0.
// Otherwise the route cost decides, with an invalid area read as area 0.
bool IsAreaReachable(int32_t a, int32_t b) {
  if (a >= 0 && a < kMountNoArea && b >= 0 && b < kMountNoArea) {
    if (a == b) return true;
    if (const BattleRouteNodeRecord* node = GetRouteNodeRecord(a)) {
      for (const auto& link : node->links) {
        if (link[0] != b) continue;
        if (link[2] != 0) return true;
        // The first link to b settles the matter; if its third value is 0 the cost table still
        // gets a say.
        break;
      }
    }
  }
  const int32_t from = a >= 0 && a < kMountNoArea ? a : 0;
  const int32_t to = b >= 0 && b < kMountNoArea ? b : 0;
  // The destination goes in before the origin.
  const uint16_t cost = GetRouteNodeTableEntryIn(GetBattleDataBlock(), GetBattleSimServices().routeTableState(),
                                                 kRouteTableB, to, from);
  return cost < kMountReachCost;
}

// False for a missing owner and for one both active and bound to its actor, so only other owners
// are measured. Those are out of reach when no route leads there or when they stand more than 7000
// away.
bool IsOwnerOutOfReach(const MountRecord& mount) {
  const UnitRuntimeRecord* owner = MountOwnerRecord(mount);
  if (owner == nullptr || IsOwnerActiveAndBound(*owner)) return false;
  const int32_t area = GetAreaUnderRecord(mount.position);
  if (IsAreaReachable(area, owner->destinationArea) &&
      HorizontalDistance(owner->position, mount.position) <= kMountOwnerReach) {
    return false;
  }
  return true;
}

// ------------------------------------------------------- turns and steering

bool TurnMountInPlace(MountRecord* mount, float angle, float limit) {
  if (mount == nullptr || AngleDifference(angle, mount->facing) <= limit) return false;
  mount->flags &= ~(kMountKeepTurnTarget | kMountKeepPadBits);
  mount->turnTarget = angle;
  mount->padWords[0] = 0;
  mount->padWords[1] = 0;
  return true;
}

bool MaybeTurnMountInPlace(MountRecord* mount, float angle) {
  if (mount == nullptr) return false;
  // Drawn before the angle is looked at, so a call takes one number from the shared random
  // sequence even when no turn is needed. Moving it would shift the numbers later callers get.
  const uint32_t roll = NextRandom() % 100u;
  // Rolls 90 to 99 go on, which is one call in ten.
  if (roll < 90u) return false;
  return TurnMountInPlace(mount, angle, kMountQuarterTurn);
}

void SteerMountToward(MountRecord* mount, float angle) {
  // One time in ten a mount facing more than 45 degrees away gets a plain turn instead, and the
  // steering waits for the next decision.
  if (mount == nullptr || MaybeTurnMountInPlace(mount, angle)) return;
  mount->turnTarget = angle;
  mount->flags = (mount->flags | kMountKeepTurnTarget) & ~kMountKeepPadBits;
  mount->padWords[0] = 0;
  mount->padWords[1] = 0;
  if (mount->state == 13) return;
  // Only a barred step (a drop, a one-way crossing) met head-on gets the
  // turn start; a free way is steered by the turn target alone.
  const hxgl::S_VECTOR4 ahead = PointAtAngle(mount->position, angle, 100.0f);
  if (TestCrossingAhead(ahead, angle, 200.0f) && AngleDifference(angle, mount->facing) <= kMountQuarterTurn) {
    mount->padWords[0] = kMountTurnStartWord;
  }
}

// --------------------------------------------------------------- free cells

bool FindFreeCellNear(const BattleSimBlock& block, int32_t i, int32_t j, int32_t* outI, int32_t* outJ,
                      const MountStepOps& ops) {
  static constexpr int8_t kSpiral[37][2] = {
      {0, 0},   {0, 1},  {-1, 0}, {0, -1},  {1, 0},   {-1, 1},  {-1, -1}, {1, -1}, {1, 1},  {0, 2},
      {-2, 0},  {0, -2}, {2, 0},  {-1, 2},  {-2, 1},  {-2, -1}, {-1, -2}, {1, -2}, {2, -1}, {2, 1},
      {1, 2},   {-2, 2}, {-2, -2}, {2, -2}, {2, 2},   {0, 3},   {-3, 0},  {0, -3}, {3, 0},  {-1, 3},
      {-3, 1},  {-3, -1}, {-1, -3}, {1, -3}, {3, -1}, {3, 1},   {1, 3}};
  // The offsets run outward ring by ring, so the first cell accepted is among the nearest. They
  // reach three cells in a straight line but leave out the far corners, such as 3 and 2.
  for (const auto& offset : kSpiral) {
    const int32_t x = i + offset[0];
    const int32_t z = j + offset[1];
    if (x < 0 || z < 0 || x >= kSimGridSide || z >= kSimGridSide) continue;
    if (TestVisibilityBit(z, x, block)) continue;
    if (MountCellInState5Area(x, z, ops)) continue;
    const BattleGridCell* cell = MountCellAt(x, z);
    // At least one of the cell's two areas must be in state 3 or 4.
    if (cell == nullptr || (!IsMountGateOrWallArea(cell->routeNodes[0]) && !IsMountGateOrWallArea(cell->routeNodes[1]))) {
      continue;
    }
    *outI = x;
    *outJ = z;
    return true;
  }
  *outI = i;
  *outJ = j;
  // On failure the start cell is handed back, so the outputs are set either way.
  return false;
}

bool FindExitPoint(const BattleSimBlock& block, const hxgl::S_VECTOR4& from, int32_t area,
                   hxgl::S_VECTOR4* outPoint, int32_t* outArea, const MountStepOps& ops) {
  int32_t i = 0;
  int32_t j = 0;
  MountGridCell(from, &i, &j);
  *outPoint = from;
  *outArea = area;
  // A start cell that already meets the conditions is its own exit, and the exact position is
  // returned instead of the cell's middle.
  if (IsMountGateOrWallArea(area) && !MountCellInState5Area(i, j, ops) && GridCellNamesArea(i, j, area) &&
      !TestMountVisibilityBit(block, i, j)) {
    return true;
  }
  int32_t x = i;
  int32_t z = j;
  // On failure the outputs still hold the start point and area stored above.
  if (!FindFreeCellNear(block, i, j, &x, &z, ops)) return false;
  *outPoint = hxgl::S_VECTOR4{static_cast<float>(x * 1000 + 500), 0.0f, static_cast<float>(z * 1000 + 500), 1.0f};
  const BattleGridCell* cell = MountCellAt(x, z);
  *outArea = cell != nullptr ? cell->routeNodes[1] : kMountNoArea;
  return true;
}

// The mount is placed at the point, not walked there, so both ends of the jump must be at least
// the limit away from the nearest player. A limit of 0 switches that test off.
bool SetMountTargetPoint(MountRecord* mount, const hxgl::S_VECTOR4& point, float limit) {
  if (mount == nullptr) return false;
  // Happens before the checks, so a refused move still drops the mount's current turn and pad
  // request.
  ClearMountRequest(mount);
  int32_t x = 0;
  int32_t z = 0;
  MountGridCell(mount->position, &x, &z);
  const BattleGridCell* cell = MountCellAt(x, z);
  if (cell != nullptr && cell->kind != 0) return false;
  if (DistanceToNearestPlayer(point) < limit || DistanceToNearestPlayer(mount->position) < limit) return false;
  hxgl::S_VECTOR4 probe = point;
  probe.y = kMountProbeHeight;
  mount->targetPoint = hxgl::S_VECTOR4{point.x, GetBattleGroundHeight(probe), point.z, 1.0f};
  mount->flags |= kMountMovePending;
  return true;
}

// Tries up to four points 1000 units around the owner, a quarter turn apart, starting on the side
// where the mount is. Being forced lifts only the rule that the nearest player must be more than
// 3000 away.
bool MoveMountNearOwner(MountRecord* mount, bool forced, const MountStepOps& ops) {
  if (mount == nullptr) return false;
  if (!forced && DistanceToNearestPlayer(mount->position) <= kMountFarFromPlayer) return false;
  const UnitRuntimeRecord* owner = MountOwnerRecord(*mount);
  const BattleSimBlock* block = GetBattleSimBlock();
  if (owner == nullptr || block == nullptr || ops.findFreePointFrom == nullptr) return false;
  const float start = HorizontalAngleTo(mount->position, owner->position);
  for (int32_t k = 0; k < 4; ++k) {
    const float heading = WrapAngleOnce(start + static_cast<float>(k) * hxgl::kHalfPi);
    const hxgl::S_VECTOR4 near = PointAtAngle(owner->position, heading, kMountNearOwner);
    hxgl::S_VECTOR4 found{};
    int32_t area = kMountNoArea;
    if (!ops.findFreePointFrom(block->workArea, near, owner->destinationArea, &found, &area)) continue;
    // The limit of 0 leaves player distance to the check at the top, but SetMountTargetPoint can
    // still refuse because of the cell the mount stands in. A refusal moves on to the next
    // heading.
    if ((area >= kMountNoArea || !IsRouteNodeState5(area)) && SetMountTargetPoint(mount, found, 0.0f)) return true;
  }
  return false;
}

// --------------------------------------------------------------- area choices

namespace {

hxgl::S_VECTOR4 RouteNodePoint(const BattleRouteNodeRecord& node) {
  return hxgl::S_VECTOR4{node.position[0], node.position[1], node.position[2], node.position[3]};
}

// The area 1..127 of least cost among those `accept` takes; ties keep the
// lower index. 128 when none.
template <typename Accept, typename Cost>
int32_t LeastCostArea(Accept accept, Cost cost) {
  int32_t best = kMountNoArea;
  uint32_t bestCost = 0;
  for (int32_t n = 1; n < kMountNoArea; ++n) {
    const BattleRouteNodeRecord* node = GetRouteNodeRecord(n);
    if (node == nullptr || !accept(*node)) continue;
    const uint32_t c = cost(n);
    // The first accepted area is taken whatever its cost, so a costly one still beats having none.
    if (best == kMountNoArea || c < bestCost) {
      best = n;
      bestCost = c;
    }
  }
  return best;
}

// On failure neither output is written, and the defaults of ChooseExitArea depend on that.
bool TakeAreaPoint(int32_t area, int32_t* outArea, hxgl::S_VECTOR4* outPoint) {
  const BattleRouteNodeRecord* node = area < kMountNoArea ? GetRouteNodeRecord(area) : nullptr;
  if (node == nullptr) return false;
  *outArea = area;
  *outPoint = RouteNodePoint(*node);
  return true;
}

}  // namespace

// Only nodes in a state below the gate state take part. There is no cost ceiling, so the result
// can be far away or without a real route.
bool FindOpenAreaNearest(int32_t from, int32_t* outArea, hxgl::S_VECTOR4* outPoint) {
  const BattleDataBlock* data = GetBattleDataBlock();
  const RouteBuildState* routes = GetBattleSimServices().routeTableState();
  const int32_t best = LeastCostArea(
      [](const BattleRouteNodeRecord& node) {
        return node.state < kRouteNodeGateState;
      },
      [&](int32_t n) { return GetRouteNodeTableEntryIn(data, routes, kRouteTableB, n, from); });
  return TakeAreaPoint(best, outArea, outPoint);
}

// kSimBases means that no valid base was found. A base in the area itself wins at once, without
// looking at costs.
int32_t NearestBaseToArea(int32_t area) {
  const BattleDataBlock* data = GetBattleDataBlock();
  if (data == nullptr) return kSimBases;
  const RouteBuildState* routes = GetBattleSimServices().routeTableState();
  int32_t best = kSimBases;
  uint32_t bestCost = 0;
  for (int32_t b = 0; b < kSimBases; ++b) {
    const BattleBaseRecord& base = data->bases[b];
    if (!IsBaseValid(base)) continue;
    if (base.routeNode == area) return b;
    const uint32_t cost = GetRouteNodeTableEntry(data, routes, area, base.routeNode);
    if (best == kSimBases || cost < bestCost) {
      best = b;
      bestCost = cost;
    }
  }
  return best;
}

// Candidates fall into two ranks, and any route that crosses no open link beats one that does,
// whatever the costs: 900 without a crossing is preferred to 200 with one. Without a usable route
// the outputs keep the caller's point and area.
void ChooseExitArea(int32_t from, const hxgl::S_VECTOR4& defaultPoint, hxgl::S_VECTOR4* outPoint, int32_t* outArea) {
  *outPoint = defaultPoint;
  *outArea = from;
  BattleDataBlock* data = GetBattleDataBlock();
  if (data == nullptr) return;
  RouteBuildState* routes = GetBattleSimServices().routeTableState();
  const int32_t f = from >= 0 && from < kMountNoArea ? from : 0;
  constexpr uint32_t kNoRoute = 0xFFFFu;
  int32_t choice[2] = {kMountNoArea, kMountNoArea};
  uint32_t cost[2] = {kNoRoute, kNoRoute};
  for (const BattleAreaEntry& entry : data->areas) {
    const int32_t e = entry.code;
    if (e >= kMountNoArea) continue;
    // f's column made ready while the build runs, then read from the table.
    const uint32_t c = ReadSecondRouteTableEntry(data, routes, f, &data->routeNodes[e], true);
    const int32_t rank = RouteCrossesOpenLink(data, routes, f, e, kRouteTableB) ? 1 : 0;
    // Starting from 0xFFFF with a strict comparison means an entry of that cost is not chosen, and
    // equal costs keep the earlier entry.
    if (c < cost[rank]) {
      cost[rank] = c;
      choice[rank] = e;
    }
  }
  const int32_t chosen = choice[0] != kMountNoArea ? choice[0] : choice[1];
  if (chosen != kMountNoArea) TakeAreaPoint(chosen, outArea, outPoint);
}

// The cell's second area must also be the one under the mount; a mismatch counts as crowded.
bool IsMountCellUncrowded(const MountRecord& mount) {
  int32_t x = 0;
  int32_t z = 0;
  MountGridCell(mount.position, &x, &z);
  const BattleGridCell* cell = MountCellAt(x, z);
  return cell != nullptr && cell->value < kMountCrowdLimit && cell->routeNodes[1] == GetAreaUnderRecord(mount.position);
}

// -------------------------------------------------------- the handler tables

void MountIdleEntry(MountRecord* mount, const MountStepOps& /*ops*/) {
  if (mount == nullptr) return;
  ClearMountRequest(mount);
  const float distance = DistanceToNearestPlayer(mount->position);
  if (IsMountGateOrWallArea(GetAreaUnderRecord(mount->position))) return;
  if (IsMountEventAccepted(*mount, kMountEventReady)) return;
  if (distance > kMountFarFromPlayer && MountTicksInState(*mount) > kMountIdleDoneTicks) MarkMountDone(mount);
}

void MountBlockedCellEntry(MountRecord* mount, const MountStepOps& ops) {
  if (mount == nullptr) return;
  const int32_t area = GetAreaUnderRecord(mount->position);
  int32_t x = 0;
  int32_t z = 0;
  MountGridCell(mount->position, &x, &z);
  const BattleSimBlock* block = GetBattleSimBlock();
  // This is also the normal end of the state: once the mount has left the blocked cell, there is
  // nothing more to do.
  if (IsMountClosedArea(area) || !MountCellInState5Area(x, z, ops) || block == nullptr) {
    ClearMountAndFinish(mount, ops);
    return;
  }
  hxgl::S_VECTOR4 exit{};
  int32_t exitArea = kMountNoArea;
  if (FindExitPoint(*block, mount->position, area, &exit, &exitArea, ops)) {
    SteerMountToward(mount, HorizontalAngleTo(exit, mount->position));
    return;
  }
  // With no exit cell in range, the request makes IsMountAligned true at the next decision, which
  // leads to state 13.
  mount->flags |= kMountRequestState13;
  ClearMountAndFinish(mount, ops);
}

// The first decision picks a heading and sets the progress bit, and later ones only run along the
// facing reached by then. The end is measured in ticks since entry: 60, or 200 for a long-lasting
// type.
void MountFleeEntry(MountRecord* mount, const MountStepOps& /*ops*/) {
  if (mount == nullptr) return;
  const uint32_t lasting = IsMountLongLastingType(mount->mountType) ? kMountLongFleeTicks : kMountFleeTicks;
  if (MountTicksInState(*mount) >= lasting) {
    // Left at the limit, the strain would make ChooseMountState pick this state again straight
    // away.
    mount->strain = 0;
    ClearMountRequest(mount);
    MarkMountDone(mount);
    return;
  }
  if ((mount->flags & kMountStateBit) != 0) {
    RequestMountRun(mount, mount->facing);
    return;
  }
  const int32_t player = NearestPlayerIndex(mount->position);
  const int32_t unit = player >= 0 ? GetBattleSimServices().playerUnit(player) : kBattleNoUnit;
  const hxgl::S_VECTOR4* at =
      unit >= 0 && unit < kBattleNoUnit && ActorAt(unit) != nullptr ? GetActorPosition(unit) : ActorZeroPoint();
  // The angle toward the nearest player plus half a turn points away from it.
  float angle = WrapAngleOnce(HorizontalAngleTo(*at, mount->position) + hxgl::kPi);
  // Gives -45 to 44 degrees. The cast comes before the subtraction because the unsigned value
  // would wrap around below 45.
  const int32_t spread = static_cast<int32_t>(NextRandom() % 90u) - 45;
  angle = WrapAngleOnce(angle + static_cast<float>(spread) * hxgl::kDegToRad);
  mount->flags |= kMountStateBit;
  // With more than 45 degrees to turn, the mount only turns now and starts to run at the next
  // decision.
  if (!TurnMountInPlace(mount, angle, kMountQuarterTurn)) RequestMountRun(mount, angle);
}

// For the first 61 ticks the mount tries to work itself loose, and after that it may be moved to
// its owner. The request that can lead here is cleared at once so that it does not bring the state
// back after it ends.
void MountCalledEntry(MountRecord* mount, const MountStepOps& ops) {
  if (mount == nullptr) return;
  mount->flags &= ~kMountRequestState13;
  if (MountTicksInState(*mount) < kMountCalledTicks) {
    if ((mount->flags & kMountStateBit) != 0) {
      SteerMountToward(mount, mount->facing);
      return;
    }
    // One decision in five presses the turn start instead and leaves the progress bit clear, so
    // the sideways turn is still to come.
    if (NextRandom() % 100u < 20u) {
      StartLinkTurn(mount, mount->facing);
      return;
    }
    // 90 to 134 degrees, to either side with equal chance.
    float turn = static_cast<float>(NextRandom() % 45u + 90u) * hxgl::kDegToRad;
    if (NextRandom() % 100u < 50u) turn = -turn;
    SteerMountToward(mount, WrapAngleOnce(mount->facing + turn));
    mount->flags |= kMountStateBit;
    return;
  }
  const UnitRuntimeRecord* owner = MountOwnerRecord(*mount);
  // Only a mount in area 0 is moved, and only to an active, bound owner in a real area. The move
  // stands last in the test because it changes the record. On success the state is left
  // unfinished, and a later decision ends it once the mount is out of area 0.
  if (GetAreaUnderRecord(mount->position) == 0 && owner != nullptr && IsOwnerActiveAndBound(*owner) &&
      owner->destinationArea >= 1 && owner->destinationArea < kMountNoArea && MoveMountNearOwner(mount, true, ops)) {
    return;
  }
  ClearMountAndFinish(mount, ops);
}

namespace {

// The route node's counter byte (the record's area slot byte, 24 none) is
// below 24; an area of 128 or more reads as area 0.
bool IsAreaCounterLow(int32_t area) {
  const BattleRouteNodeRecord* node = GetRouteNodeRecord(area >= 0 && area < kMountNoArea ? area : 0);
  return node != nullptr && node->area < kMountCrowdLimit;
}

// The checks are ranked: a low area counter leads to state 7 before an owner out of reach leads to
// 4, and only then does a finished idle change to 1.
int32_t MountIdleState0(MountRecord* mount) {
  if (IsAreaCounterLow(GetAreaUnderRecord(mount->position))) return 7;
  if (IsOwnerOutOfReach(*mount)) return 4;
  return (mount->flags & kMountStateDone) != 0 ? 1 : 0;
}
int32_t MountIdleState1(MountRecord* mount) {
  if (IsAreaCounterLow(GetAreaUnderRecord(mount->position))) return 7;
  return (mount->flags & kMountStateDone) != 0 ? 0 : 1;
}
int32_t MountIdleState2(MountRecord* mount) {
  if ((mount->flags & kMountStateDone) == 0) return 2;
  // The request flag has to go when the state ends, or ChooseMountState would send the mount back
  // into state 2 at the next decision.
  mount->flags &= ~kMountRequestState2;
  return 0;
}
int32_t MountIdleState3(MountRecord* mount) {
  if ((mount->flags & kMountStateDone) == 0) return 3;
  mount->flags &= ~kMountRequestState3;
  return 0;
}
// Returning the current state makes SetMountState keep the clock running, so the entry handler
// simply continues.
int32_t MountIdleOther(MountRecord* mount) { return (mount->flags & kMountStateDone) != 0 ? 0 : mount->state; }

void ClearMountAndFinish(MountRecord* mount, const MountStepOps& /*ops*/) {
  ClearMountRequest(mount);
  MarkMountDone(mount);
}

}  // namespace

// A row's position is its state number. StepMountRecord calls the row without a null test, so none
// of the states may be left without a handler.
const std::array<MountIdleHandler, kMountStates>& MountIdleHandlers() {
  static constexpr std::array<MountIdleHandler, kMountStates> table = {
      &MountIdleState0, &MountIdleState1, &MountIdleState2, &MountIdleState3, &MountIdleOther, &MountIdleOther, &MountIdleOther,
      &MountIdleOther,  &MountIdleOther,  &MountIdleOther,  &MountIdleOther,  &MountIdleOther, &MountIdleOther, &MountIdleOther};
  return table;
}

// States 9 and 12 do nothing but finish, so the next decision that asks their idle handler leads
// to state 0. The order has to match the state numbers returned by ChooseMountState and the idle
// handlers.
const std::array<MountEntryHandler, kMountStates>& MountEntryHandlers() {
  // States 1..8 move the mount (mount_moves.h): wander, follow, flee,
  // approach, to the base, off a closed cell, to a node, back to a
  // gathering node.
  static constexpr std::array<MountEntryHandler, kMountStates> table = {
      &MountIdleEntry, &FreeWander,     &FreeFollow,       &FreeFlee,       &FreeApproach,
      &FreeToBase,     &FreeToFreeCell, &FreeToNode,       &FreeReturn,     &ClearMountAndFinish,
      &MountBlockedCellEntry, &MountFleeEntry, &ClearMountAndFinish, &MountCalledEntry};
  return table;
}
