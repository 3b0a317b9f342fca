// The army policy handlers (AiStateTable entries 74..83): the table's
// policy entries, and each policy's choice of order on the army AI fixture's
// line of route nodes 1..6 (side 0's base 0 on node 2, side 1's base 1 on
// node 5).

#include "game/battle/ai/army_policies.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/battle/ai/ai_state_table.h"
#include "game/battle/ai/army_ai_goals.h"
#include "tests/support/army_policy_fixture.h"

namespace {

constexpr uint32_t kPoliciesPlayersSteered = 0x2u;

class ArmyPoliciesTest : public ArmyPolicyFixture {
 protected:
  // Army `army` of `side` on `node` with policy `policy` and no order.
  ArmyAiRecord& PolicyArmy(int32_t army, int32_t side, int32_t node, int32_t policy) {
    ArmyAiRecord& record = Army(army, side, node);
    InitArmyAiRecord(&record, policy);
    SetArmyOrder(0, &record);
    EnterArmyState(0, &record);
    return record;
  }
  void Run(int32_t army) { GetArmyPolicyHandler(sim_->armies[army].policy)(ContextOf(army, 7)); }
  // Army `army` as side `side`'s first leader.
  void Leader(int32_t side, int32_t army) { battle_->sides[side].keyArmies[0] = army; }
};

TEST_F(ArmyPoliciesTest, ThePolicyEntriesOfTheTable) {
  const ArmyStateHandler handlers[] = {&RunPlayerAutoPolicy, &RunAttackPolicy,  &RunSupportPolicy, &RunDefendPolicy,
                                       &RunMovePolicy,       &RunGarrisonPolicy, &RunEscortPolicy};
  for (int32_t policy = 0; policy < 7; ++policy) {
    EXPECT_EQ(GetArmyAiEntry(kAiFirstPolicyEntry + policy), handlers[policy]) << policy;
  }
  EXPECT_EQ(GetArmyPolicyHandler(7), &RunFormationPolicy);
  EXPECT_EQ(GetArmyPolicyHandler(8), &RunEmptyArmyEntry);
  EXPECT_EQ(GetArmyPolicyHandler(9), &RunAttackPolicy);
  EXPECT_EQ(GetArmyPolicyHandler(10), nullptr);
}

// ------------------------------------------------------------------ policy 0

TEST_F(ArmyPoliciesTest, PlayerAutoWeighsCandidatesOfThePlayersParityAtATenth) {
  ArmyAiRecord& record = PolicyArmy(10, 0, 1, 0);
  SetArmyOrderAtPoint(5, &record, 1, record.position, 0.0f);
  Run(10);
  EXPECT_EQ(record.order, 0) << "without game-mode flag 2 the order is cleared";

  GetGameModeState()->flagsA.store(kPoliciesPlayersSteered);
  Army(21, 1, 3);  // 200 away, odd
  Army(30, 1, 6);  // 500 away, even
  struct Case {
    const char* name;
    int32_t player;  // whose army army 10 is; -1 none (255, odd)
    int32_t target;
  };
  const Case cases[] = {
      {"player 0: even candidates at a tenth", 0, 30},
      {"player 1: odd candidates at a tenth", 1, 21},
      {"no player's: odd, like player 1", -1, 21},
  };
  for (const Case& c : cases) {
    Players().clear();
    if (c.player >= 0) Player(c.player, 10, 0);
    if (c.player == 1) Player(0, 99, 0);
    SetArmyOrder(0, &record);
    Run(10);
    EXPECT_EQ(record.order, 3) << c.name;
    EXPECT_EQ(record.orderTargetArmy, c.target) << c.name;
  }
  // No hostile army left: policy 1 decides, which clears in a field battle
  // without a hostile leader.
  sim_->armies[21].flags = 0;
  sim_->armies[30].flags |= 0x100u;
  SetArmyOrder(0, &record);
  Run(10);
  EXPECT_EQ(record.order, 0);
}

// ------------------------------------------------------------ policy 1 field

TEST_F(ArmyPoliciesTest, AttackInTheFieldGoesForThePolicyArmyThenItsPointThenTheNearestEnemy) {
  ArmyAiRecord& record = PolicyArmy(10, 0, 1, 1);
  Army(40, 1, 6);
  Army(41, 1, 4);
  // A stationary army holds where it stands.
  record.flags |= kArmyAiStationary;
  Run(10);
  EXPECT_EQ(record.order, 5);
  EXPECT_EQ(record.orderGoalNode, 1);
  record.flags &= ~kArmyAiStationary;
  // A reachable, valid policy army: order 3 on it.
  record.policyTargetArmy = 40;
  Run(10);
  EXPECT_EQ(record.order, 3);
  EXPECT_EQ(record.orderTargetArmy, 40);
  // Its point until it arrives, then the target is dropped.
  InitArmyAiRecord(&record, 1);
  SetArmyPolicyAtPoint(1, 3, &record, sim_->armies[41].position);
  Run(10);
  EXPECT_EQ(record.order, 2);
  EXPECT_EQ(record.orderGoalNode, 3);
  // Without a hostile leader on the field: clear, the point dropped on
  // arrival.
  record.node = 3;
  record.position = record.policyGoal;
  Run(10);
  EXPECT_EQ(record.order, 0);
  EXPECT_EQ(record.policyGoalNode, kBattleNoRouteNode);
  // With one: order 18 on the nearest enemy army by route (41 on node 4).
  Leader(1, 40);
  record.node = 1;
  Run(10);
  EXPECT_EQ(record.order, 18);
  EXPECT_EQ(record.orderTargetArmy, 41);
  // An invalid policy army is dropped before that choice.
  record.policyTargetArmy = 10;
  Run(10);
  EXPECT_EQ(record.policyTargetArmy, kBattleNoArmy);
  EXPECT_EQ(record.order, 18);
}

// --------------------------------------------------------- policy 1 campaign

TEST_F(ArmyPoliciesTest, AttackInACampaignTakesTheEnemyBaseNextToItsFront) {
  Campaign();
  ArmyAiRecord& record = PolicyArmy(10, 0, 1, 1);
  // Side 0's front base 0 borders side 1's base 1: order 4 at base 1.
  battle_->bases[0].neighbours[0] = 1;
  battle_->bases[1].neighbours[0] = 0;
  Run(10);
  EXPECT_EQ(record.order, 4);
  EXPECT_EQ(record.orderTargetBase, 1);
  // A policy base of side 1 beyond base 2 (side 1, node 3): the front's
  // neighbour nearer to it is taken on the way.
  PlaceBase(2, 3, 1);
  battle_->bases[0].neighbours[0] = 2;
  battle_->bases[2].neighbours[0] = 0;
  SetArmyPolicyAtBase(&record, 1, 1);
  SetArmyOrder(0, &record);
  Run(10);
  EXPECT_EQ(record.orderTargetBase, 2);
  // The policy base taken by its side: the target dropped, the base chosen
  // anew.
  battle_->bases[1].owner = 0;
  SetArmyOrder(0, &record);
  Run(10);
  EXPECT_EQ(record.policyTargetBase, kBattleNoBase);
  EXPECT_EQ(record.order, 4);
  EXPECT_EQ(record.orderTargetBase, 2);
}

TEST_F(ArmyPoliciesTest, TheEnemyBaseToAttackIsItsLostMainBaseElseTheBestScore) {
  Campaign();
  ArmyAiRecord& record = PolicyArmy(10, 0, 1, 1);
  EXPECT_EQ(ChooseEnemyBaseToAttack(record), 1);
  // A nearer enemy base wins over the main base whatever the draws: base
  // 2 on node 3 is 200 away, base 1 on node 5 400.
  PlaceBase(2, 3, 1);
  for (uint32_t seed : {1u, 2u, 3u}) {
    SetRandomSeed(seed);
    EXPECT_EQ(ChooseEnemyBaseToAttack(record), 2) << seed;
  }
  // Bases out of play or excluded take no part.
  battle_->bases[2].connected = 0;
  EXPECT_EQ(ChooseEnemyBaseToAttack(record), 1);
  battle_->bases[1].baseFlags |= 0x8u;
  EXPECT_EQ(ChooseEnemyBaseToAttack(record), kBattleNoBase);
  // The enemy's main base in other hands is the target at once.
  battle_->bases[1].owner = 0;
  EXPECT_EQ(ChooseEnemyBaseToAttack(record), 1);
}

TEST_F(ArmyPoliciesTest, AttackInACampaignWithoutEnemyBasesGoesForTheNearestLeader) {
  Campaign();
  ArmyAiRecord& record = PolicyArmy(10, 0, 1, 1);
  battle_->bases[1].connected = 0;
  Run(10);
  EXPECT_EQ(record.order, 0) << "no base and no leader: nothing";
  Army(40, 1, 6);
  Leader(1, 40);
  // Base 0 (node 2) lies on the way to node 6: order 4 there.
  Run(10);
  EXPECT_EQ(record.order, 4);
  EXPECT_EQ(record.orderTargetBase, 0);
  // Without a base on the way (the waypoint search looks at every base
  // with a node, whoever holds it): order 3 on the leader.
  sim_->bases[0].node = 0;
  sim_->bases[1].node = 0;
  SetArmyOrder(0, &record);
  Run(10);
  EXPECT_EQ(record.order, 3);
  EXPECT_EQ(record.orderTargetArmy, 40);
  // A stationary army holds.
  record.flags |= kArmyAiStationary;
  Run(10);
  EXPECT_EQ(record.order, 5);
  EXPECT_EQ(record.orderGoalNode, 1);
}

// ------------------------------------------------------------------ policy 2

TEST_F(ArmyPoliciesTest, SupportDefendsOrTakesItsBaseElseMovesWithAnAttackingAlly) {
  ArmyAiRecord& record = PolicyArmy(10, 0, 1, 2);
  SetArmyPolicyAtBase(&record, 2, 0);
  Run(10);
  EXPECT_EQ(record.order, 6) << "its side's base: defend it";
  EXPECT_EQ(record.orderTargetBase, 0);
  SetArmyPolicyAtBase(&record, 2, 1);
  Run(10);
  EXPECT_EQ(record.order, 1) << "the other side's: take it";
  // An unreachable policy base: with an ally of policy 1 in the field,
  // order 2 to the base's point.
  PlaceBase(2, 7, 1);
  SetArmyPolicyAtBase(&record, 2, 2);
  SetArmyOrder(0, &record);
  Run(10);
  EXPECT_EQ(record.order, 0) << "no ally: policy 1, which clears in the field";
  ArmyAiRecord& ally = PolicyArmy(20, 0, 3, 1);
  Run(10);
  EXPECT_EQ(record.order, 2);
  EXPECT_EQ(record.orderGoalNode, 7);
  // Without a policy base: the policy point, else its own place.
  InitArmyAiRecord(&record, 2);
  Run(10);
  EXPECT_EQ(record.orderGoalNode, 1);
  SetArmyPolicyAtPoint(2, 4, &record, sim_->armies[20].position);
  Run(10);
  EXPECT_EQ(record.orderGoalNode, 4);
  // An ally of another policy, or a hostile one, does not count.
  ally.policy = 3;
  PolicyArmy(40, 1, 6, 1);
  InitArmyAiRecord(&record, 2);
  SetArmyOrder(0, &record);
  Run(10);
  EXPECT_EQ(record.order, 0);
  record.flags |= kArmyAiStationary;
  Run(10);
  EXPECT_EQ(record.order, 5) << "a stationary army holds";
}

// ------------------------------------------------------------------ policy 3

TEST_F(ArmyPoliciesTest, DefendFollowsAnAlliedArmyHoldsItsBaseOrChoosesOne) {
  ArmyAiRecord& record = PolicyArmy(10, 0, 1, 3);
  Army(20, 0, 3);
  record.policyTargetArmy = 20;
  Run(10);
  EXPECT_EQ(record.order, 7);
  EXPECT_EQ(record.orderTargetArmy, 20);
  // A hostile policy army is dropped; with no target left the nearest own
  // base (base 0) becomes the policy base and the army holds for now.
  Army(40, 1, 6);
  record.policyTargetArmy = 40;
  SetArmyOrder(0, &record);
  Run(10);
  EXPECT_EQ(record.policyTargetArmy, kBattleNoArmy);
  EXPECT_EQ(record.policyTargetBase, 0);
  EXPECT_EQ(record.policy, 3);
  EXPECT_EQ(record.order, 5);
  EXPECT_EQ(record.orderGoalNode, 1);
  // Next time it holds that base: order 6 there.
  Run(10);
  EXPECT_EQ(record.order, 6);
  EXPECT_EQ(record.orderTargetBase, 0);
  // A policy base lost to the other side is dropped; a policy point is
  // then held with order 5.
  SetArmyPolicyAtPoint(3, 4, &record, sim_->armies[20].position);
  Run(10);
  EXPECT_EQ(record.order, 5);
  EXPECT_EQ(record.orderGoalNode, 4);
  SetArmyPolicyAtBase(&record, 3, 1);
  Run(10);
  EXPECT_EQ(record.policyTargetBase, 0) << "base 1 is side 1's: dropped and base 0 chosen";
  // No base of its side at all: the policy target dropped.
  battle_->bases[0].owner = 1;
  sim_->bases[0].owner = 1;
  Run(10);
  EXPECT_EQ(record.policyTargetBase, kBattleNoBase);
}

// ------------------------------------------------------------ policies 4..6

TEST_F(ArmyPoliciesTest, MoveGoesToThePolicyBaseElseThePointElseStays) {
  ArmyAiRecord& record = PolicyArmy(10, 0, 1, 4);
  Run(10);
  EXPECT_EQ(record.order, 5);
  EXPECT_EQ(record.orderGoalNode, 1);
  SetArmyPolicyAtPoint(4, 3, &record, record.position);
  record.policyGoal.x += 2000.0f;
  Run(10);
  EXPECT_EQ(record.orderGoalNode, 3);
  EXPECT_FLOAT_EQ(record.orderGoal.x, record.policyGoal.x);
  SetArmyPolicyAtBase(&record, 4, 1);
  Run(10);
  EXPECT_EQ(record.orderGoalNode, 5);
  EXPECT_FLOAT_EQ(record.orderGoal.x, battle_->bases[1].position[0]);
  SetArmyPolicyAtBase(&record, 4, 19);
  Run(10);
  EXPECT_EQ(record.orderGoalNode, 1) << "a base without a node";
}

TEST_F(ArmyPoliciesTest, AGarrisonGuardsItsBaseAndAttacksAnIntruderInsideIt) {
  ArmyAiRecord& regular = PolicyArmy(10, 0, 1, 5);
  SetArmyOrderAtPoint(5, &regular, 1, regular.position, 0.0f);
  Run(10);
  EXPECT_EQ(regular.order, 0) << "not a garrison army";
  // Army 163 garrisons base 1 (node 5) for side 1.
  ArmyAiRecord& garrison = PolicyArmy(163, 1, 5, 5);
  Run(163);
  EXPECT_EQ(garrison.order, 10);
  EXPECT_EQ(garrison.orderTargetBase, 1);
  // An enemy army inside the base's area: order 3 on it.
  Army(20, 0, 5);
  Run(163);
  EXPECT_EQ(garrison.order, 3);
  EXPECT_EQ(garrison.orderTargetArmy, 20);
  // One that may not be targeted is left to the guard.
  sim_->armies[20].flags |= 0x200u;
  Run(163);
  EXPECT_EQ(garrison.order, 10);
  // Army 182 is past the garrisons.
  ArmyAiRecord& past = PolicyArmy(182, 1, 5, 5);
  SetArmyOrderAtPoint(5, &past, 5, past.position, 0.0f);
  Run(182);
  EXPECT_EQ(past.order, 0);
}

// Side 0's battle object 3 at a point; none elsewhere.
struct GarrisonObjectAt {
  static hxgl::S_VECTOR4& Point() {
    static hxgl::S_VECTOR4 point{0.0f, 0.0f, 0.0f, 1.0f};
    return point;
  }
};

TEST_F(ArmyPoliciesTest, AGarrisonAttacksAnEnemyObjectInsideItsBaseFirst) {
  ai_->sideBattleObject = [](int32_t side, int32_t position) { return side == 0 && position == 0 ? 3 : 40; };
  ai_->battleObjectSide = [](int32_t object) { return object == 3 ? 0 : 2; };
  ai_->battleObjectPoint = [](int32_t object, hxgl::S_VECTOR4* out) {
    if (object != 3) return false;
    *out = GarrisonObjectAt::Point();
    return true;
  };
  // Army 163 garrisons base 1 (node 5) for side 1; side 0's object stands
  // on node 5, and an enemy army stands there too.
  ArmyAiRecord& garrison = PolicyArmy(163, 1, 5, 5);
  const BattleRouteNodeRecord& at = battle_->routeNodes[5];
  GarrisonObjectAt::Point() = hxgl::S_VECTOR4{at.position[0], 0.0f, at.position[2], 1.0f};
  Army(20, 0, 5);
  Run(163);
  EXPECT_EQ(garrison.order, 36) << "the object before the army";
  EXPECT_EQ(garrison.orderBattleObject, 3);
  EXPECT_EQ(garrison.orderGoalNode, 5);
  // An object outside the base's nodes is left alone: the army inside is
  // attacked.
  const BattleRouteNodeRecord& away = battle_->routeNodes[3];
  GarrisonObjectAt::Point() = hxgl::S_VECTOR4{away.position[0], 0.0f, away.position[2], 1.0f};
  SetArmyOrder(0, &garrison);
  Run(163);
  EXPECT_EQ(garrison.order, 3);
  EXPECT_EQ(garrison.orderTargetArmy, 20);
}

TEST_F(ArmyPoliciesTest, AnEscortAccompaniesItsArmyWhileItMayBeEscortedElseGivesUp) {
  ArmyAiRecord& record = PolicyArmy(10, 0, 1, 6);
  // Army 100 (escort record 0) of its side, running no escort yet.
  Army(100, 0, 3);
  sim_->escorts.records[0].kind = 1;
  sim_->escorts.records[0].progress = 0;
  record.policyTargetArmy = 100;
  Run(10);
  EXPECT_EQ(record.order, 11);
  EXPECT_EQ(record.orderTargetArmy, 100);
  EXPECT_EQ(battle_->armies[10].flags & 0x8000u, 0u);
  // A finished escort: given up, order and state ended.
  sim_->escorts.records[0].progress = 100;
  EnterArmyStateOnArmy(10, &record, 100);
  Run(10);
  EXPECT_EQ(record.policyTargetArmy, kBattleNoArmy);
  EXPECT_EQ(record.order, 0);
  EXPECT_EQ(record.state, 0);
  EXPECT_NE(battle_->armies[10].flags & 0x8000u, 0u);
  // Without a policy army it gives up at once.
  battle_->armies[10].flags = 0;
  Run(10);
  EXPECT_NE(battle_->armies[10].flags & 0x8000u, 0u);
}

// ------------------------------------------------------------------ policy 7

// Map slot 3 stands on the fixture's line of nodes (node n on cell
// (10 + n, 10)); side 0's base 0 holds node 2.
class FormationPolicyTest : public ArmyPoliciesTest {
 protected:
  static bool& SlotActive() {
    static bool active = false;
    return active;
  }
  void SetUp() override {
    ArmyPoliciesTest::SetUp();
    SlotActive() = true;
    ai_->mapSlotActive = [](int32_t slot) { return slot == 3 && SlotActive(); };
  }
  // The army's map slot 3 at x on the line, facing `heading`, of base 0.
  BattleMapSlotRecord& Slot(float x, float heading) {
    BattleMapSlotRecord& slot = battle_->mapSlots[3];
    slot.base = 0;
    slot.node = 2;
    slot.last = kBattleNoRouteNode;
    slot.heading = heading;
    slot.position[0] = x;
    slot.position[1] = 0.0f;
    slot.position[2] = 10500.0f;
    slot.position[3] = 1.0f;
    battle_->armies[10].mapSlot = 3;
    return slot;
  }
};

TEST_F(FormationPolicyTest, TheArmyStandsInFrontOfItsSlotElseBehindItOffItsBasesNode) {
  constexpr float kEast = 1.5707964f;
  struct Case {
    const char* name;
    float slotX;
    int32_t node;
    float pointX;
  } const cases[] = {
      {"in front, on node 4", 13800.0f, 4, 14100.0f},
      {"in front on the base's node 2: behind, on node 1", 12200.0f, 1, 11900.0f},
      {"both sides on node 2: behind, on the node under the point", 12500.0f, 2, 12200.0f},
  };
  for (const Case& c : cases) {
    ArmyAiRecord& record = PolicyArmy(10, 0, 1, 7);
    Slot(c.slotX, kEast);
    Run(10);
    EXPECT_EQ(record.order, 12) << c.name;
    EXPECT_EQ(record.orderGoalNode, c.node) << c.name;
    EXPECT_NEAR(record.orderGoal.x, c.pointX, 0.01f) << c.name;
    EXPECT_NEAR(record.orderGoal.z, 10500.0f, 0.01f) << c.name;
  }
}

TEST_F(FormationPolicyTest, WithoutAnActiveMapSlotTheOrderIsCleared) {
  ArmyAiRecord& record = PolicyArmy(10, 0, 1, 7);
  Slot(13800.0f, 0.0f);
  SetArmyOrderAtPoint(5, &record, 1, record.position, 0.0f);
  SlotActive() = false;
  Run(10);
  EXPECT_EQ(record.order, 0) << "inactive slot";
  SlotActive() = true;
  battle_->armies[10].mapSlot = kBattleMapSlots;
  SetArmyOrderAtPoint(5, &record, 1, record.position, 0.0f);
  Run(10);
  EXPECT_EQ(record.order, 0) << "no map slot";
}

TEST_F(FormationPolicyTest, ThePointsNodeFollowsItsCellsSplit) {
  BattleMapSlotRecord slot{};
  slot.node = kBattleNoRouteNode;
  slot.last = kBattleNoRouteNode;
  BattleGridCell& cell = battle_->grid[50 * kBattleGridSide + 50];
  cell.routeNodes[0] = 8;
  cell.routeNodes[1] = 9;
  const hxgl::S_VECTOR4 nearCorner{50200.0f, 0.0f, 50200.0f, 1.0f};
  const hxgl::S_VECTOR4 farCorner{50800.0f, 0.0f, 50800.0f, 1.0f};
  struct Case {
    const char* name;
    uint8_t kind;
    int32_t slotNode;
    int32_t slotLast;
    hxgl::S_VECTOR4 point;
    int32_t node;
  } const cases[] = {
      {"unsplit: its own node", 0, kBattleNoRouteNode, kBattleNoRouteNode, farCorner, 9},
      {"surface split, its node the slot's first", 5, 9, kBattleNoRouteNode, farCorner, 9},
      {"surface split, its node the slot's second", 5, 4, 9, farCorner, 9},
      {"surface split, its node not the slot's: the other part", 5, 4, 5, farCorner, 8},
      {"diagonal split, near part", 1, kBattleNoRouteNode, kBattleNoRouteNode, nearCorner, 9},
      {"diagonal split, far part", 1, kBattleNoRouteNode, kBattleNoRouteNode, farCorner, 8},
  };
  for (const Case& c : cases) {
    cell.kind = c.kind;
    slot.node = c.slotNode;
    slot.last = c.slotLast;
    EXPECT_EQ(FormationPointNode(c.point, slot), c.node) << c.name;
  }
  EXPECT_EQ(FormationPointNode(hxgl::S_VECTOR4{-500.0f, 0.0f, 500.0f, 1.0f}, slot), kBattleNoRouteNode) << "off the grid";
}

}  // namespace
