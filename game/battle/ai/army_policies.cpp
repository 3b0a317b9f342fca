/*
 * Picks an army's next order from its standing policy. The handlers look at the policy's target,
 * which may be a base, a point or an army, drop it when it is reached or no longer fits, and write
 * an order into the AI record; the order handlers turn that into movement. In campaign battles an
 * attack works its way through bases, while in other battles it goes for armies directly. The
 * player and support policies fall back to the attack policy when they find nothing of their own
 * to do.
 */
#include "game/battle/ai/army_policies.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/battle/ai/army_ai_goals.h"
#include "game/battle/ai/army_ai_queries.h"
#include "game/battle/ai/army_reactions.h"
#include "game/battle/ai/army_states.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_geometry.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/base_choice.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_table_build.h"

// Sections: records and routes, the base choices, the policies.

namespace {

// ------------------------------------------------------ records and routes

// Game-mode flag 2: the players' armies are steered by the AI.
constexpr uint32_t kModePlayersSteered = 0x2u;
// The army battle record's first flag word: the army gave up its escort.
constexpr uint32_t kArmyEscortGivenUp = 0x8000u;

// The scans in the player and support policies stop here, so armies with higher indices are never
// considered by them.
constexpr int32_t kRegularArmies = 100;
// A player index of none, odd like player 1.
constexpr int32_t kNoPlayerIndex = 255;

bool IsNode(int32_t node) { return node >= 0 && node < kBattleRouteNodes; }

// The result is 0 or 1 whatever comes in, so it can index the side records. An army without a side
// gets side 0 as its opponent.
int32_t OtherSide(int32_t side) { return side == 0 ? 1 : 0; }

// Whether side `side`'s hostility mask holds the side of `other`'s army.
bool SideFights(int32_t side, const ArmyAiRecord& other) {
  const int32_t otherSide = ArmyAiSideOf(other);
  // The bounds keep the shift inside a 32-bit mask. A mask of 2 holds side 1 only: 2 >> 1 & 1 is
  // 1, while 2 >> 0 & 1 is 0.
  return IsSide(side) && otherSide >= 0 && otherSide < 32 && (GetSideHostileMask(side) >> otherSide & 1u) != 0;
}

int32_t BaseNode(int32_t base) {
  const BattleBaseRecord* record = GetBaseRecord(base);
  return record != nullptr ? record->routeNode : kBattleNoRouteNode;
}

// Where the policy points: the policy base's goal, else the policy goal,
// else the army's own place.
void GetPolicyPlace(const ArmyAiRecord& record, hxgl::S_VECTOR4* point, int32_t* node) {
  if (GetArmyBaseGoal(record.policyTargetBase, point, node)) return;
  if (IsNode(record.policyGoalNode)) {
    *point = record.policyGoal;
    *node = record.policyGoalNode;
  } else {
    *point = record.position;
    *node = record.node;
  }
}

// The army holds where it stands.
void HoldInPlace(ArmyAiRecord* record) {
  SetArmyOrderAtPoint(kArmyAiOrderMoveToPoint, record, record->node, record->position, 0.0f);
}

// The policy kept, its target dropped.
void DropPolicyTarget(ArmyAiRecord* record) { InitArmyAiRecord(record, record->policy); }

// -------------------------------------------------------------- policy 1

// Attack in a campaign battle: a base to take on the way to the policy
// target or chosen by score, else the nearest hostile leader.
void RunCampaignAttack(ArmyAiRecord* record) {
  if ((record->flags & kArmyAiStationary) != 0) {
    HoldInPlace(record);
    return;
  }
  const int32_t side = ArmyAiSideOf(*record);
  const BattleBaseRecord* policyBase = GetBaseRecord(record->policyTargetBase);
  const bool hasPolicyArmy = record->policyTargetArmy >= 0 && record->policyTargetArmy < kBattleArmies;
  // A finished or invalid target is dropped before the choice below, which then falls through to
  // the scored base. The range flag matters: without it, a policy that names no army would count
  // as one whose target was lost.
  if ((policyBase != nullptr && policyBase->owner == side) || ArrivedAtPolicyGoal(*record) ||
      (hasPolicyArmy && !CanTargetArmy(GetArmyAiRecord(record->policyTargetArmy), *record))) {
    DropPolicyTarget(record);
  }

  // The no-base value lies at or past kBattleBases, so the range tests below also serve as tests
  // for "none found".
  int32_t target = kBattleNoBase;
  if (record->policyTargetBase < kBattleBases) {
    target = record->policyTargetBase;
  } else if (IsNode(record->policyGoalNode)) {
    // A base on the way is taken first; the army heads straight for the point only when no base
    // stands between.
    target = FindWaypointBase(record->node, record->policyGoalNode);
    if (target >= kBattleBases) {
      SetArmyOrderAtPoint(kArmyAiOrderGoToPoint, record, record->policyGoalNode, record->policyGoal, 0.0f);
      return;
    }
  } else if (const ArmyAiRecord* policyArmy = GetArmyAiRecord(record->policyTargetArmy); policyArmy != nullptr) {
    target = FindWaypointBase(record->node, policyArmy->node);
    if (target >= kBattleBases) {
      SetArmyOrderOnArmy(kArmyAiOrderAttackArmy, record, record->policyTargetArmy);
      return;
    }
  } else {
    target = ChooseEnemyBaseToAttack(*record);
  }

  if (target < kBattleBases) {
    // The order may name a nearer base than the target, so a distant one is reached by capturing
    // neighbours step by step.
    SetArmyOrderAtBase(kArmyAiOrderCaptureBase, record, ChooseStepTowardBase(*record, target));
    return;
  }
  // With no base left to take, the nearest hostile leader becomes the aim, again by way of any
  // base in between. When there is no such leader, the record keeps the order it already has.
  const ArmyAiRecord* leader = FindNearestHostileLeader(*record);
  if (leader == nullptr) return;
  const int32_t waypoint = FindWaypointBase(record->node, leader->node);
  if (waypoint < kBattleBases) {
    SetArmyOrderAtBase(kArmyAiOrderCaptureBase, record, waypoint);
  } else {
    SetArmyOrderOnArmy(kArmyAiOrderAttackArmy, record, leader->army);
  }
}

// The enemy army of a hostile side's army list nearest by route; null
// when none is reachable.
const ArmyAiRecord* FindNearestEnemyArmy(const ArmyAiRecord& record) {
  const int32_t side = ArmyAiSideOf(record);
  const ArmyAiRecord* nearest = nullptr;
  uint16_t best = kRouteUnreachable;
  for (int32_t s = 0; s < kBattleDataSides; ++s) {
    const BattleSideRecord* sideRecord = GetSideRecord(s);
    // Hostility is read from the other side's record, looking for this army's side in it, which is
    // the opposite direction from SideFights. The side is validated before it is used as a shift
    // count.
    if (sideRecord == nullptr || !IsSide(side) || (sideRecord->relationMask >> side & 1u) == 0) continue;
    for (int32_t i = 0; i < sideRecord->regularArmies.Size(); ++i) {
      const ArmyAiRecord* other = GetArmyAiRecord(sideRecord->regularArmies.entries[i]);
      if (!CanTargetArmy(other, record)) continue;
      const uint16_t distance = ArmyRouteDistance(record.node, other->node);
      // The search starts at the unreachable distance and the comparison is strict, so an
      // unreachable army is never chosen and the first of two equally near ones stays.
      if (distance < best) {
        best = distance;
        nearest = other;
      }
    }
  }
  return nearest;
}

// Attack in other battles: the policy army, the policy point, else the
// nearest enemy army while a hostile leader stands on the field.
void RunFieldAttack(ArmyAiRecord* record) {
  if ((record->flags & kArmyAiStationary) != 0) {
    HoldInPlace(record);
    return;
  }
  if (record->policyTargetArmy >= 0 && record->policyTargetArmy < kBattleArmies) {
    const ArmyAiRecord* policyArmy = GetArmyAiRecord(record->policyTargetArmy);
    // Only an army that may no longer be fought is dropped. One that is merely out of reach stays
    // the policy target, while this run goes on to the policy point or the nearest enemy.
    if (!CanTargetArmy(policyArmy, *record)) {
      DropPolicyTarget(record);
    } else if (IsNode(policyArmy->node) && ArmyRouteDistance(record->node, policyArmy->node) != kRouteUnreachable) {
      SetArmyOrderOnArmy(kArmyAiOrderAttackArmy, record, record->policyTargetArmy);
      return;
    }
  }
  if (IsNode(record->policyGoalNode)) {
    if (!ArrivedAtPolicyGoal(*record)) {
      SetArmyOrderAtPoint(kArmyAiOrderGoToPoint, record, record->policyGoalNode, record->policyGoal, 0.0f);
      return;
    }
    // After arrival the target is gone and the same run carries on with the search for an enemy.
    DropPolicyTarget(record);
  }
  const ArmyAiRecord* leader = FindNearestHostileLeader(*record);
  // The leader only decides whether there is an attack at all; the army attacked is the nearest
  // one, which need not be the leader.
  const ArmyAiRecord* enemy = leader != nullptr && IsNode(leader->node) ? FindNearestEnemyArmy(*record) : nullptr;
  if (enemy == nullptr) {
    SetArmyOrder(0, record);
    return;
  }
  SetArmyOrderOnArmy(kArmyAiOrderPursueArmyB, record, enemy->army);
}

// -------------------------------------------------------------- policy 7

// How far in front of (or behind) its map slot a Formation army stands.
constexpr float kFormationReach = 300.0f;
// Grid cell split kinds: one part only; split by the stage surface.
constexpr uint8_t kFormationUnsplitCell = 0;
constexpr uint8_t kFormationSurfaceSplitCell = 5;

hxgl::S_VECTOR4 FormationPointAt(const BattleMapSlotRecord& slot, float heading) {
  // Heading 0 points along +z. For a slot at x 1000, z 2000 the point is (1000, 2300) with heading
  // 0 and (1300, 2000) with heading pi/2. The height is the slot's own.
  return hxgl::S_VECTOR4{slot.position[0] + std::sin(heading) * kFormationReach, slot.position[1],
                         slot.position[2] + std::cos(heading) * kFormationReach, 1.0f};
}

}  // namespace

int32_t FormationPointNode(const hxgl::S_VECTOR4& point, const BattleMapSlotRecord& slot) {
  const float at[4] = {point.x, point.y, point.z, point.w};
  const BattleGridCell* cell = GetGridCellAt(at);
  // A point outside the grid has no cell and so no node; RunFormationPolicy has to cope with that
  // answer.
  if (cell == nullptr) return kBattleNoRouteNode;
  const uint8_t own = cell->routeNodes[1];
  if (cell->kind == kFormationUnsplitCell) return own;
  if (cell->kind == kFormationSurfaceSplitCell) {
    // The slot names its two nodes in its node and last words.
    return own == slot.node || own == slot.last ? own : cell->routeNodes[0];
  }
  // The other split kinds depend on where in the cell the point lies, so the geometric test
  // decides.
  return TestGridCellAt(point, *cell);
}

// ------------------------------------------------------------ base choices

int32_t ChooseEnemyBaseToAttack(const ArmyAiRecord& record) {
  const BattleDataBlock* block = GetBattleDataBlock();
  const int32_t enemy = OtherSide(ArmyAiSideOf(record));
  if (block == nullptr) return kBattleNoBase;
  const int32_t enemyMain = block->sides[enemy].homeBase;
  // The enemy's home base is returned at once when its recorded owner is no longer that enemy.
  // While the enemy still owns it, or it has no record, the scored choice decides.
  if (const BattleBaseRecord* main = GetBaseRecord(enemyMain); main != nullptr && main->owner != enemy) {
    return enemyMain;
  }
  return ChooseScoredBase(enemy, GetGridCellInfluence(record.position), ArmySetupHomeBase(record.army));
}

int32_t ChooseStepTowardBase(const ArmyAiRecord& record, int32_t target) {
  const int32_t side = ArmyAiSideOf(record);
  BaseChoiceQuery query;
  query.side = side;
  query.linkTest = true;
  query.referenceBase = ArmySetupHomeBase(record.army);
  query.point = record.position;
  uint16_t out = kRouteUnreachable;
  const BattleBaseRecord* front =
      GetBaseRecord(ChooseBaseNearPosition(GetBattleSimServices().routeTableState(), query, &out));
  // Without a base to start from there are no neighbours to step through, so the target is
  // returned as it is.
  if (front == nullptr) return target;
  const int32_t targetNode = BaseNode(target);
  const uint16_t frontDistance = ArmyRouteDistance(targetNode, front->routeNode);
  int32_t candidate = kBattleNoBase;
  for (const uint8_t n : front->neighbours) {
    const BattleBaseRecord* neighbour = GetBaseRecord(n);
    // Missing neighbours and those the army's side already owns are no step forward.
    if (neighbour == nullptr || neighbour->owner == side) continue;
    // A target that borders the front base wins at once, even if another candidate has already
    // been picked.
    if (n == target) return target;
    // Only neighbours strictly nearer to the target than the front base qualify, so a step never
    // leads sideways or away.
    if (ArmyRouteDistance(targetNode, neighbour->routeNode) >= frontDistance) continue;
    // The first candidate is taken without a random draw. Each later one replaces the current pick
    // on a draw of 51 to 99, 49 times in 100, so of two candidates the first keeps a slight edge.
    // The number of draws depends on the map, so reordering these tests changes the random
    // sequence.
    if (candidate == kBattleNoBase || NextRandom() % 100u > 50u) candidate = n;
  }
  return candidate < kBattleBases ? candidate : target;
}

// ---------------------------------------------------------------- policies

void RunPlayerAutoPolicy(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  // When players' armies are not steered by the AI, the order is cleared and nothing is chosen for
  // the army.
  if (!TestGameModeFlags(kModePlayersSteered, 0)) {
    SetArmyOrder(0, record);
    return;
  }
  const int32_t player = FindPlayerOfArmy(record->army, nullptr);
  const int32_t parity = player >= 0 ? player : kNoPlayerIndex;
  // A candidate whose index has the player's parity is weighed at a tenth
  // of its distance.
  const ArmyAiRecord* best = nullptr;
  int32_t bestWeight = 0;
  for (int32_t a = 0; a < kRegularArmies; ++a) {
    const ArmyAiRecord* other = GetArmyAiRecord(a);
    if (!CanTargetArmy(other, *record)) continue;
    const int32_t distance = ArmyRouteDistance(record->node, other->node);
    // For player 0, army 4 at distance 3000 weighs 300 and army 5 at distance 400 weighs 400, so
    // the farther army 4 is attacked. This steers players of different parity toward different
    // targets.
    const int32_t weight = ((parity ^ a) & 1) != 0 ? distance : distance / 10;
    // On equal weights the army with the lower index stays.
    if (best == nullptr || weight < bestWeight) {
      best = other;
      bestWeight = weight;
    }
  }
  if (best != nullptr) {
    SetArmyOrderOnArmy(kArmyAiOrderAttackArmy, record, best->army);
    return;
  }
  RunAttackPolicy(context);
}

void RunAttackPolicy(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  if (IsCampaignBattle()) {
    RunCampaignAttack(record);
  } else {
    RunFieldAttack(record);
  }
}

void RunSupportPolicy(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  if ((record->flags & kArmyAiStationary) != 0) {
    HoldInPlace(record);
    return;
  }
  const int32_t side = ArmyAiSideOf(*record);
  if (const BattleBaseRecord* base = GetBaseRecord(record->policyTargetBase);
      base != nullptr && ArmyRouteDistance(record->node, base->routeNode) != kRouteUnreachable) {
    // One policy covers both cases: a reachable policy base is defended while the side owns it and
    // taken when it does not. An unreachable base is skipped, and the search below runs.
    const int32_t order = base->owner == side ? kArmyAiOrderDefendBase : kArmyAiOrderTakeBase;
    SetArmyOrderAtBase(order, record, record->policyTargetBase);
    return;
  }
  for (int32_t a = 0; a < kRegularArmies; ++a) {
    const ArmyAiRecord* other = GetArmyAiRecord(a);
    // It only matters that some active, non-hostile army is attacking; which one is not used. The
    // supporting army then goes to its own policy place.
    if (other == nullptr || (other->flags & kArmyAiActive) == 0 || SideFights(side, *other) ||
        other->policy != kArmyAiPolicyAttack) {
      continue;
    }
    hxgl::S_VECTOR4 point;
    int32_t node;
    GetPolicyPlace(*record, &point, &node);
    SetArmyOrderAtPoint(kArmyAiOrderGoToPoint, record, node, point, 0.0f);
    return;
  }
  RunAttackPolicy(context);
}

void RunDefendPolicy(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const int32_t side = ArmyAiSideOf(*record);
  if (record->policyTargetArmy >= 0 && record->policyTargetArmy < kBattleArmies) {
    const ArmyAiRecord* policyArmy = GetArmyAiRecord(record->policyTargetArmy);
    // An active army that is not hostile is followed. Otherwise the target is dropped, and the
    // tests below work on the reset record.
    if (policyArmy != nullptr && (policyArmy->flags & kArmyAiActive) != 0 && !SideFights(side, *policyArmy)) {
      SetArmyOrderOnArmy(kArmyAiOrderFollowAlly, record, record->policyTargetArmy);
      return;
    }
    DropPolicyTarget(record);
  }
  const BattleSimBlock* block = GetBattleSimBlock();
  if (block != nullptr && record->policyTargetBase < kBattleBases) {
    const BaseAiRecord& base = block->bases[record->policyTargetBase];
    // Node 0 counts as no node here. A base that has changed hands is dropped, while an own base
    // whose node is unusable stays the target and the policy point is tried next.
    if (base.node >= 1 && base.node < kBattleRouteNodes) {
      if (base.owner != side) {
        DropPolicyTarget(record);
      } else if (IsRouteNodeUsable(base.node)) {
        // The army holds its side's base as a base defence does.
        SetArmyOrderAtBase(kArmyAiOrderDefendBase, record, record->policyTargetBase);
        return;
      }
    }
  }
  if (IsNode(record->policyGoalNode)) {
    SetArmyOrderAtPoint(kArmyAiOrderMoveToPoint, record, record->policyGoalNode, record->policyGoal, 0.0f);
    return;
  }
  BaseChoiceQuery query;
  query.side = side;
  query.allowNotInPlay = true;
  query.point = record->position;
  const int32_t base = ChooseBaseNearPosition(GetBattleSimServices().routeTableState(), query, nullptr);
  // With no base to defend, the policy stays without a target and this run gives no order.
  if (base >= kBattleBases) {
    DropPolicyTarget(record);
    return;
  }
  // The base found becomes the policy target and the army holds for now; a later run finds it in
  // the base test above and can give the defend order.
  SetArmyPolicyAtBase(record, record->policy, base);
  HoldInPlace(record);
}

void RunMovePolicy(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  hxgl::S_VECTOR4 point;
  int32_t node;
  // With neither a base goal nor a policy point, this yields the army's own place, so the move
  // order becomes a hold.
  GetPolicyPlace(*record, &point, &node);
  SetArmyOrderAtPoint(kArmyAiOrderMoveToPoint, record, node, point, 0.0f);
}

void RunGarrisonPolicy(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  // The base follows from the army's own index and not from the policy target, so an army that
  // maps to no base has nothing to guard.
  const int32_t base = BaseIndexFromArmy(record->army);
  if (base >= kBattleBases) {
    SetArmyOrder(0, record);
    return;
  }
  // "Inside the base" is the guard order's own test (one of the base's
  // listed nodes): what it leaves to the policy, the policy attacks.
  const int32_t other = OtherSide(ArmyAiSideOf(*record));
  const int32_t object = FindEnemyObjectAtBase(base, other);
  hxgl::S_VECTOR4 objectPoint;
  // The order of the tests matters: the index is checked before the lookup, and the lookup fills
  // the point before its node is read. Battle objects are handled before intruding armies.
  if (object >= 0 && object < kArmyAiNoBattleObject &&
      GetBattleAiServices().battleObjectPoint(object, &objectPoint) &&
      IsNodeOfBase(base, GetGridCellInfluence(objectPoint))) {
    SetOrderAttackObject(record, object);
    return;
  }
  const int32_t intruder = FindEnemyArmyAtBase(base, other);
  const ArmyAiRecord* intruderRecord = GetArmyAiRecord(intruder);
  if (CanTargetArmy(intruderRecord, *record) && IsNodeOfBase(base, intruderRecord->node)) {
    SetArmyOrderOnArmy(kArmyAiOrderAttackArmy, record, intruder);
    return;
  }
  SetArmyOrderAtBase(kArmyAiOrderGuardBase, record, base);
}

void RunEscortPolicy(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const ArmyAiRecord* escorted = GetArmyAiRecord(record->policyTargetArmy);
  if (escorted != nullptr && IsEscortable(escorted, *record)) {
    // An escorted army that is inactive or on no valid node is waited for: the policy returns
    // without changing the order or giving up the escort.
    if ((escorted->flags & kArmyAiActive) != 0 && IsNode(escorted->node)) {
      SetArmyOrderOnArmy(kArmyAiOrderAccompany, record, record->policyTargetArmy);
    }
    return;
  }
  // The escorted army is gone or may no longer be escorted: give up.
  record->policyTargetArmy = kBattleNoArmy;
  // Order and state are both reset, so the army does not go on accompanying on the strength of its
  // old state.
  SetArmyOrder(0, record);
  EnterArmyState(0, record);
  if (BattleArmyRecord* army = GetArmyRecord(record->army); army != nullptr) army->flags |= kArmyEscortGivenUp;
}

void RunFormationPolicy(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const BattleArmyRecord* army = GetArmyRecord(record->army);
  const BattleMapSlotRecord* slot = army != nullptr ? GetMapSlotRecord(army->mapSlot) : nullptr;
  // A null slot also covers a missing army record, so army is not dereferenced for the second
  // test.
  if (slot == nullptr || !GetBattleAiServices().mapSlotActive(army->mapSlot)) {
    SetArmyOrder(0, record);
    return;
  }
  // A point in front of the slot that falls on its base's own node would
  // put the army inside the base: it stands behind the slot instead.
  const int32_t baseNode = BaseNode(slot->base);
  hxgl::S_VECTOR4 point = FormationPointAt(*slot, slot->heading);
  int32_t node = FormationPointNode(point, *slot);
  // The range test keeps two "no node" answers from matching, which would happen for a slot
  // without a base and a point outside the grid.
  if (IsNode(baseNode) && node == baseNode) {
    float behind = 0.0f;
    // Half a turn is added and wrapped back: a heading of 3/4 pi becomes 7/4 pi, which wraps to
    // -1/4 pi.
    WrapAngleToPi(&behind, slot->heading + hxgl::kPi);
    point = FormationPointAt(*slot, behind);
    node = FormationPointNode(point, *slot);
    // If the point behind also resolves to the base's node, the point is kept and only its node is
    // taken from the plain cell test.
    if (node == baseNode) node = TestGridCellAtPoint(point);
  }
  SetArmyOrderAtPoint(kArmyAiOrderMapSlotPoint, record, node, point, 0.0f);
}
