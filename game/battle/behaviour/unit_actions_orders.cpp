/*
 * Carries out an army's order through its units: walking, facing, lining up, shooting and being
 * moved to a player. Most handlers read the order or a goal from the army's AI record on each call
 * and end their kind when it no longer fits. In kinds of several steps the phase bit tells whether
 * the opening part is done, while the kind counter serves as a wait and the kind parameter as a
 * small memory. The kinds also hand work to each other: the slot search stores a destination that
 * formation shooting later checks.
 */
#include "game/battle/behaviour/unit_actions_orders.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/ai/army_ai_goals.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/engagement_decisions.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/idle_decision.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/unit_actions_stance.h"
#include "game/battle/behaviour/unit_place_offsets.h"
#include "game/battle/behaviour/waypoint_steering.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_record_accessors.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/army_placement.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/sim/sim_constants.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/battle/sim/unit_runtime_setup.h"

// Sections: shared operations, army orders, shooting kinds, the warp.

namespace {

constexpr float kFineFacingTolerance = 0.04908738657832146f;  // pi/64
constexpr float kArrivalRange = 500.0f;
constexpr uint32_t kDrawRequest = 0x4000u;
constexpr uint32_t kDrawParameter = 0x20u;

// This point outlives a single call: ActionFindFormationSlot writes it, ActionShootFromFormation
// measures against it, and ActionShootAtEnemyGroup keeps its aim in it until the shot leaves.
hxgl::S_VECTOR4& DestinationOf(UnitRuntimeRecord* record) { return record->points[0]; }

// The bow is drawn unless the pad already holds it.
void PressDraw(UnitRuntimeRecord* record) {
  if ((record->padWords[1] & kDrawParameter) == 0) PressBehaviourRequest(record, kDrawRequest, kDrawParameter);
}

// The order goal on the ground under it: where a shot at the goal lands.
hxgl::S_VECTOR4 OrderGoalOnGround(const ArmyAiRecord& army) {
  hxgl::S_VECTOR4 point = army.orderGoal;
  point.y = GroundHeightUnder(point);
  point.w = 1.0f;
  return point;
}

// The army of a unit whose army is under order `order`; otherwise the
// kind has no order to carry out: it ends, and null.
const ArmyAiRecord* ArmyUnderOrder(UnitRuntimeRecord* record, int32_t order) {
  const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  if (army != nullptr && army->order == order) return army;
  FinishBehaviourKind(record);
  return nullptr;
}

}  // namespace

// ------------------------------------------------------------- shared operations

void WalkWhileAble(UnitRuntimeRecord* record, float angle) {
  if (record == nullptr) return;
  if (!UnitAccepts(record, 12) && !UnitAccepts(record, 34) && !UnitAccepts(record, 5)) {
    ResetBehaviourState(record);
    return;
  }
  // True means the turn away has been set up already, so the plain turn value must not replace it.
  if (TurnAwayFromBehind(record, angle)) return;
  SetBehaviourTurnValue(record, angle);
}

float GroundHeightUnder(const hxgl::S_VECTOR4& point) {
  if (!IsInBattleWorldBounds(point)) return 0.0f;
  const float height = GetActorServices().terrainHeightAt(&point);
  return height > 0.0f ? height : 0.0f;
}

// ------------------------------------------------------------- army orders

void ActionHaltArmy(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr || IsKindPhaseSet(record)) return;
  ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  if (army == nullptr) return;
  army->order = kArmyOrderHalt;
  // The goal is the army's own position and node, which leaves it nowhere to go.
  SetArmyOrderGoal(army->position, army, army->node);
  army->orderTargetArmy = kBattleNoArmy;
  army->orderHeading = 0.0f;
  army->orderTargetBase = static_cast<uint8_t>(kBattleNoBase);
  record->flags |= kBehaviourPhase;
}

// Only armies 100..139 have an escort record. Any other army's escort test
// would name a record past the table's 40: it touches nothing, and the kind
// does not finish for such an army.
void ActionWaitEscortProgress(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  BattleSimBlock* block = GetBattleSimBlock();
  const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  if (record == nullptr || block == nullptr || army == nullptr) return;
  // Army 103 reads record 3; army 99 gives -1 and is turned away below.
  const int32_t escort = army->army - kSimEscortFirstArmy;
  if (escort < 0 || escort >= kSimEscortRecords) return;
  constexpr int32_t kEscortComplete = 100;
  if (block->escorts.records[escort].progress < kEscortComplete) return;
  // The end is marked with MarkBehaviourDone alone, because FinishBehaviourKind would reset the
  // pad after BeginBehaviour18 has set it up.
  BeginBehaviour18(record);
  ResetEscortRecord(&block->escorts, escort);
  MarkBehaviourDone(record);
}

// Brings the unit within 500 of the move goal, then turns it to the order goal. Under an aiming
// order it next enters a cycle: the counter runs out, ResetBehaviourStateH is applied once and
// parameter 1 remembers that, and when event 5 is accepted the phase is dropped and the counter
// set to 60 again. After that wait distance and facing are checked anew, so a changed order is
// noticed there and ends the kind.
void ActionFaceOrderGoal(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  if (army == nullptr) {
    FinishBehaviourKind(record);
    return;
  }
  if (IsKindPhaseSet(record)) {
    if (record->kindCounter != 0) {
      ResetBehaviourState(record);
    } else if (record->kindParameter != 0) {
      if (UnitAccepts(record, 5)) {
        record->flags &= ~kBehaviourPhase;
        record->kindCounter = 60;
        ResetBehaviourState(record);
      }
    } else {
      ResetBehaviourStateH(record);
      record->kindParameter = 1;
    }
    return;
  }
  if (record->kindCounter != 0) {
    ResetBehaviourState(record);
    return;
  }
  if (HorizontalDistance(record->position, army->moveGoal) > kArrivalRange) {
    const float toGoal = AngleFromUnitTo(record, army->moveGoal);
    // A goal more than pi/2 off is turned to in place before the walk.
    if (!TurnUnitToward(record, toGoal, hxgl::kHalfPi)) WalkWhileAble(record, toGoal);
    return;
  }
  // The unit has arrived, so it now faces the order goal rather than the move goal, to within
  // about 2.8 degrees.
  if (TurnUnitToward(record, AngleFromUnitTo(record, army->orderGoal), kFineFacingTolerance)) return;
  ResetBehaviourState(record);
  if (army->order == kArmyOrderAimAtGoal) {
    record->flags |= kBehaviourPhase;
    record->kindCounter = 60;
    record->kindParameter = 0;
  } else {
    MarkBehaviourDone(record);
  }
}

// As long as event 12 is accepted the pad is only reset and the army stays unmarked. After that
// the kind ends in one step and names HaltArmy as its successor, even for a unit without an army
// record.
void ActionArmyLeavesField(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  if (UnitAccepts(record, 12)) {
    ResetBehaviourState(record);
    return;
  }
  ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  if (army != nullptr) {
    // Hidden and taken off the field; the army AI releases a computer's
    // army that it finds so marked.
    constexpr uint32_t kArmyLeaving = 0x20600u;
    if (BattleArmyRecord* battleArmy = GetArmyRecord(army->army)) battleArmy->flags |= kArmyLeaving;
    constexpr uint32_t kArmyAiCalledAway = 0x80u | 0x200u;
    if (!IsBattlePlayerArmy(army->army)) army->flags |= kArmyAiCalledAway;
  }
  BeginBehaviour4(record);
  MarkBehaviourDone(record, ToKind(BehaviourKind::HaltArmy));
}

// The leader is sent with a placement request of the Position module
// (MoveActorToPoint); it has arrived once no request timer runs any more.
void ActionTakeOrderPosition(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  const ArmyAiRecord* army = ArmyUnderOrder(record, kArmyOrderTakePosition);
  if (army == nullptr) return;
  if (!IsKindPhaseSet(record)) {
    MoveActorToPoint(record->unit, &army->orderGoal, army->orderHeading);
    record->flags |= kBehaviourPhase;
    return;
  }
  if (IsActorStationary(record->unit)) {
    FinishBehaviourKind(record);
    record->pendingKind = ToKind(BehaviourKind::HoldOrderPosition);
  }
}

// A unit on a kind-2 stage surface stays where it is. A unit whose live
// target it can reach fights it instead: that test (the target tests of
// the upper simulation) joins here. The place goes through the free-point
// search of the work area unless the unit holds its group's target.
void ActionFindFormationSlot(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  const ArmyAiRecord* army = ArmyUnderOrder(record, kArmyOrderFormUp);
  if (army == nullptr) return;
  if ((record->flags & kUnitOnSurface) != 0 && IsSurfaceKind2(FindSurfaceUnder(record->position))) return;
  const BattleGroupRecord* group = record->group != nullptr ? GetGroupRecord(record->group->group) : nullptr;
  const BattleUnitRecord* unit = GetUnitRecord(record->unit);
  float armyOffset[4];
  float groupOffset[4];
  GetArmyFormationOffset(army, group != nullptr ? group->slot : 0, armyOffset, army->orderHeading);
  GetGroupPlaceOffset(record->group, unit != nullptr ? unit->word30 : kUnitNoSlot, groupOffset, army->orderHeading);
  // Offsets add up in x and z only: goal (1000, 2000) with offsets (200, -300) and (50, 100) gives
  // (1250, 1800). The height stays that of the goal.
  const float place[4] = {army->orderGoal.x + armyOffset[0] + groupOffset[0], army->orderGoal.y,
                          army->orderGoal.z + armyOffset[2] + groupOffset[2], 1.0f};
  const int32_t area = RouteNodeAtPoint(place);
  hxgl::S_VECTOR4 point = army->orderGoal;
  int32_t pointArea = army->orderGoalNode;
  // A place in an area not linked to the goal's, or in one of state 3 or 4, is given up and the
  // goal itself is used.
  if (AreAreasLinked(area, army->orderGoalNode) && !IsRouteNodeState3Or4(area)) {
    point = hxgl::S_VECTOR4{place[0], place[1], place[2], 1.0f};
    pointArea = area;
  }
  if (!IsActiveWithFlag2(record, kUnitRuntimeHoldsGroupTarget)) {
    // A failed search leaves the point as it was.
    hxgl::S_VECTOR4 free = point;
    int32_t freeArea = pointArea;
    if (FindFreePointFrom(&free, &freeArea, pointArea, true, point)) point = free;
  }
  hxgl::S_VECTOR4& destination = DestinationOf(record);
  destination = point;
  destination.w = 1.0f;
  FinishBehaviourKind(record);
  record->pendingKind = ToKind(BehaviourKind::MoveToFormationSlot);
}

// ------------------------------------------------------------- shooting kinds

void ActionShootAtOrderGoal(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  if (UnitAccepts(record, 12) || record->kindCounter != 0) {
    ResetBehaviourState(record);
    return;
  }
  const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  if (IsKindPhaseSet(record)) {
    if (UnitAccepts(record, 42)) {
      ResetBehaviourStateE(record);
      record->flags &= ~kBehaviourPhase;
    } else {
      PressDraw(record);
    }
    return;
  }
  if (army == nullptr || army->order != kArmyOrderAimAtGoal) {
    FinishBehaviourKind(record);
    return;
  }
  // Roles 18 and 19 must face the goal before they draw; other roles draw at the heading they
  // have.
  if ((record->role == 18 || record->role == 19) &&
      TurnUnitToward(record, AngleFromUnitTo(record, army->orderGoal), kUnitFacingTolerance)) {
    return;
  }
  if (!UnitAccepts(record, 5)) return;
  // Waits 30 to 59 counts, during which the test at the top keeps resetting the pad.
  record->kindCounter = 30 + RandomInt(30);
  record->flags |= kBehaviourPhase;
  if (record->role != 16 && record->role != 18) {
    const hxgl::S_VECTOR4 goal = OrderGoalOnGround(*army);
    PostKind43BehaviorEvent(record->unit, &goal);
  }
  PressDraw(record);
}

// Shoots over and over from the formation place. Each round draws a deviation and a wait, turns
// the unit, posts one shot and clears the phase so that the next round draws afresh. A unit no
// longer at its place is sent back through MoveToFormationSlot.
void ActionShootFromFormation(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  const ArmyAiRecord* army = ArmyUnderOrder(record, kArmyOrderFormUp);
  if (army == nullptr) return;
  const hxgl::S_VECTOR4& destination = DestinationOf(record);
  const float place[4] = {destination.x, destination.y, destination.z, destination.w};
  // A distance of exactly 500 still counts as arrived, but the unit must also be on a node near
  // the one under its place.
  const bool atPlace = !(HorizontalDistance(record->position, destination) > kArrivalRange) &&
                       IsNodeNear(record->node, RouteNodeAtPoint(place));
  if (!atPlace) {
    FinishBehaviourKind(record, ToKind(BehaviourKind::MoveToFormationSlot));
    return;
  }
  if (!IsKindPhaseSet(record)) {
    if (!UnitAccepts(record, 5)) return;
    // The deviation is -30 to 30 degrees from the order heading and the wait 10 to 59 counts, so
    // units of one formation differ in both.
    record->kindParameter = static_cast<int32_t>(RandomInt(61)) - 30;
    record->kindCounter = 10 + RandomInt(50);
    record->flags |= kBehaviourPhase;
    return;
  }
  if (record->kindCounter != 0) return;
  const float angle = WrapAngleOnce(army->orderHeading + static_cast<float>(record->kindParameter) * hxgl::kDegToRad);
  if (TurnUnitToward(record, angle, kUnitFacingTolerance)) return;
  constexpr int32_t kNoShotClass = 30;
  if (GetUnitWeaponType(record) != kNoShotClass) {
    PressDraw(record);
    // The reach is 400 when event 40 is accepted, otherwise 400 to 1000. Heading 0 runs along z,
    // so an angle of pi/2 with reach 400 puts the point 400 further along x.
    const float reach = UnitAccepts(record, 40) ? 400.0f : 400.0f + static_cast<float>(RandomInt(601));
    hxgl::S_VECTOR4 shot{record->position.x + std::sin(angle) * reach, 0.0f,
                         record->position.z + std::cos(angle) * reach, 1.0f};
    shot.y = GetBattleGroundHeight(shot);
    PostKind43BehaviorEvent(record->unit, &shot);
  }
  ResetBehaviourStateE(record);
  record->flags &= ~kBehaviourPhase;
}

// The projectile, the reload value and the side filter of the special
// armies 242..249 are the battle scene's (BattleSimServices).
void ActionShootAtEnemyGroup(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  constexpr uint32_t kShootTicks = 180;
  if (GetKindElapsedTicks(record) > kShootTicks) {
    FinishBehaviourKind(record);
    return;
  }
  const GroupAiRecord* goal = record->goalGroup < kBattleNoGroup ? GetGroupAiRecord(record->goalGroup) : nullptr;
  if (record->goalGroup < kBattleNoGroup && (goal == nullptr || (goal->flags & kGroupAiActive) == 0)) {
    record->goalGroup = static_cast<uint16_t>(kBattleNoGroup);
    FinishBehaviourKind(record);
    return;
  }
  if (record->kindCounter != 0) {
    ResetBehaviourState(record);
    return;
  }
  if (IsKindPhaseSet(record)) {
    if (goal == nullptr) {
      record->flags &= ~kBehaviourPhase;
      return;
    }
    // The turn follows the group's present position, while the projectile goes to the point stored
    // when the group was found.
    if (TurnUnitToward(record, AngleFromUnitTo(record, goal->position), kUnitFacingTolerance)) return;
    if (!UnitAccepts(record, 42)) return;
    const BattleSimServices& services = GetBattleSimServices();
    services.shootSideProjectile(GetUnitRecordSide(record->unit), record->position, DestinationOf(record));
    ResetBehaviourStateE(record);
    record->flags &= ~kBehaviourPhase;
    // Moving the entry tick makes the time limit count from the last shot rather than from the
    // start of the kind.
    if (const BattleSimBlock* block = GetBattleSimBlock()) record->kindEnteredAt = block->tick;
    record->kindCounter = services.shotReloadTicks();
    return;
  }
  const int32_t army = GetUnitArmyIndex(record);
  // Only the extra armies ask the scene for a side filter; every other army passes -1.
  const int32_t filter = army >= kFirstExtraArmy && army < kFirstExtraArmy + kExtraArmies
                             ? GetBattleSimServices().armyShotSideFilter(army)
                             : -1;
  const int32_t found = FindGroupNear(record->position, GetUnitRecordSide(record->unit), filter);
  const GroupAiRecord* group = found < kBattleNoGroup ? GetGroupAiRecord(found) : nullptr;
  if (group == nullptr) {
    constexpr uint32_t kSearchAgain = 120;
    // Nothing was found, so the counter holds off the next search, still within the kind's time
    // limit.
    record->kindCounter = kSearchAgain;
    return;
  }
  hxgl::S_VECTOR4 aim = group->position;
  aim.w = 1.0f;
  PostKind43BehaviorEvent(record->unit, &aim);
  DestinationOf(record) = aim;
  record->goalGroup = static_cast<uint16_t>(found);
  record->flags |= kBehaviourPhase;
}

// ------------------------------------------------------------------ the warp

void ActionWarpToPlayer(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  const BattleUnitRecord* battleUnit = GetUnitRecord(record->unit);
  // A unit of the players' armies follows its own player; a player number
  // outside 0..1 (an army that is no player's) has no player to warp to.
  int32_t player = 0;
  if (battleUnit != nullptr && (battleUnit->flags & kUnitFlagHorseArmy) != 0) {
    player = army != nullptr ? army->army - kFirstPlayerArmy : -1;
  }
  const int32_t playerUnit = player == 0 || player == 1 ? GetBattleSimServices().playerUnit(player) : kBattleNoUnit;
  hxgl::S_VECTOR4 place{0.0f, 0.0f, 0.0f, 1.0f};
  if (playerUnit >= 0 && playerUnit < kSimUnits && IsActorSlotUsed(playerUnit)) {
    place = *GetActorPosition(playerUnit);
    place.w = 1.0f;
  }
  const float facing = player == 0 || player == 1 ? GetBoundActorDirection(player) : 0.0f;
  ActorManager* manager = GetActorManager();
  // With both events accepted and a partner in the mount range, the mount is moved instead of the
  // unit. A partner outside that range leaves the unit itself to be moved.
  if (UnitAccepts(record, 15) && UnitAccepts(record, 16)) {
    const int32_t ridden = GetActorType6Partner(record->unit);
    if (ridden >= kFirstMountActor && ridden <= kLastMountActor) {
      SetActorDirection(manager, ridden, facing, &place);
      FinishBehaviourKind(record);
      return;
    }
  }
  SetActorDirection(manager, record->unit, facing, &place);
  ResetBehaviourState(record);
  StartActorAction3(record->unit);
  MarkBehaviourDone(record);
}
