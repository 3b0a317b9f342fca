// The army order handlers on the small map of ArmyStateFixture: side 0's
// army 10 steps, side 1's army 60 is its enemy, side 0's army 20 its ally.

#include "game/battle/ai/army_orders.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/battle/ai/ai_state_table.h"
#include "game/battle/ai/army_ai_driver.h"
#include "game/battle/ai/army_ai_goals.h"
#include "game/battle/ai/army_states.h"
#include "game/battle/ai/army_ai_queries.h"
#include "game/battle/ai/vision_map_set.h"
#include "tests/support/scoped_engine_allocator.h"
#include "game/battle/mode/route_node_queries.h"
#include "tests/support/army_state_fixture.h"

namespace {

// The tests in this suite call an order handler directly, without the driver, so a state entered
// by one call stays in the record. That is why the tests put the army back into state 0 before
// running another order on it.
class ArmyOrdersTest : public ArmyStateFixture {
 protected:
  // Picks the handler by the number passed in, not by `record.order`. A test can therefore run
  // handler 37 on a record that still holds order 35.
  void Order(int32_t order, ArmyAiRecord& record) { GetArmyOrderHandler(order)(Context(record)); }
};

TEST_F(ArmyOrdersTest, SharedAndEmptyOrdersFollowTheTable) {
  EXPECT_EQ(GetArmyOrderHandler(37), &RunCastStratagemOrder);
  EXPECT_EQ(GetArmyOrderHandler(38), &RunCastStratagemOrder);
  EXPECT_EQ(GetArmyOrderHandler(35), &RunCastStratagemOrder);
  // Orders 16 and 17 keep two handlers of one behaviour.
  EXPECT_NE(GetArmyOrderHandler(16), GetArmyOrderHandler(17));
  // The number is streamed into the message because a failure inside the loop would not otherwise
  // tell which order broke.
  for (int32_t empty = 22; empty <= 33; ++empty) EXPECT_EQ(GetArmyOrderHandler(empty), &RunEmptyArmyEntry) << empty;
  for (int32_t built : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 34, 36, 39}) {
    EXPECT_NE(GetArmyOrderHandler(built), &RunEmptyArmyEntry) << built;
  }
  // Numbers on both sides of the table, 40 and -5, must give the empty handler instead of indexing
  // outside it.
  EXPECT_EQ(GetArmyOrderHandler(40), &RunEmptyArmyEntry);
  EXPECT_EQ(GetArmyOrderHandler(-5), &RunEmptyArmyEntry);
}

// One table covers the far, near and unusable-node outcomes. An expected pair of order 0 and state
// 0 means the handler dropped the order; a kept order with state 1 means the army stays put under
// it.
TEST_F(ArmyOrdersTest, PointOrdersEnterMoveDirectNearTheGoalAndTheirMarchFarther) {
  struct Case {
    const char* name;
    int32_t order;
    int32_t armyNode;
    // 128 stands for no node here. The goal point passed along is still that of node 4, so these
    // cases differ from the far ones in the node alone.
    int32_t goalNode;
    bool closeGoal;
    int32_t order_after;
    int32_t state;
  };
  const Case cases[] = {
      {"2 far", 2, 1, 4, false, 2, 5},
      {"2 near clears", 2, 4, 4, false, 0, 0},
      {"5 far", 5, 1, 4, false, 5, 5},
      {"5 near", 5, 4, 4, false, 5, 1},
      {"5 node none", 5, 1, 128, false, 0, 0},
      {"5 node closed", 5, 1, 4, true, 0, 0},
      {"15 far", 15, 1, 4, false, 15, 5},
      {"15 near", 15, 4, 4, false, 15, 1},
      {"15 node closed holds in place", 15, 1, 4, true, 15, 1},
      {"19 far", 19, 1, 4, false, 19, 13},
      {"19 near", 19, 4, 4, false, 19, 1},
      {"19 node none", 19, 1, 128, false, 0, 0},
      {"20 far", 20, 1, 4, false, 20, 5},
      {"20 near", 20, 4, 4, false, 20, 17},
      {"34 far", 34, 1, 4, false, 34, 4},
      {"34 near", 34, 4, 4, false, 34, 1},
  };
  for (const Case& c : cases) {
    ArmyAiRecord& army = Army(10, 0, c.armyNode, 100.0f);
    // Written for both outcomes because the battle data is shared by the whole loop. Without the
    // reset to 0, the closed node of "5 node closed" would still be closed in "15 near".
    battle_->routeNodes[4].barrier = c.closeGoal ? kRouteNodeClosed : 0;
    SetArmyOrderAtPoint(c.order, &army, c.goalNode, PointOf(4), 0.0f);
    // Starting from state 0 makes an expected state the handler's own doing. "2 near clears" would
    // otherwise inherit state 5 from "2 far".
    EnterArmyState(0, &army);
    Order(c.order, army);
    EXPECT_EQ(army.order, c.order_after) << c.name;
    EXPECT_EQ(army.state, c.state) << c.name;
    // States 0 and 1 are left out because the army is not on its way to the order's node there:
    // "15 node closed holds in place" stays at node 1 while the order names node 4.
    if (c.state != 0 && c.state != 1) {
      EXPECT_EQ(army.stateGoalNode, 4) << c.name;
    }
  }
}

TEST_F(ArmyOrdersTest, MoveToNodeMarksTheMarchUntilArrival) {
  ArmyAiRecord& army = Army(10, 0, 1);
  SetArmyOrderAtPoint(34, &army, 4, PointOf(4), 0.0f);
  Order(34, army);
  EXPECT_NE(army.flags & kArmyAiMarchingToOrderNode, 0u);
  // Moves the same army to node 4; the result is dropped because `army` already refers to record
  // 10. The next run of the handler must then see the arrival and take the marching flag off.
  Army(10, 0, 4);
  Order(34, army);
  EXPECT_EQ(army.flags & kArmyAiMarchingToOrderNode, 0u);
  EXPECT_EQ(army.state, 1);
}

TEST_F(ArmyOrdersTest, TakePositionAndMoveFacingCarryTheOrderHeading) {
  ArmyAiRecord& army = Army(10, 0, 4, 100.0f);
  SetArmyOrderAtPoint(20, &army, 4, PointOf(4), 1.0f);
  Order(20, army);
  EXPECT_EQ(army.state, 17);
  // Order 20 passes its heading through the state, while order 21 below puts it into the move
  // goal.
  EXPECT_FLOAT_EQ(army.stateHeading, 1.0f);

  Army(10, 0, 1);
  SetArmyOrderAtPoint(21, &army, 4, PointOf(4), -2.0f);
  Order(21, army);
  EXPECT_EQ(army.state, 5);
  // The 1.0 left by order 20 must not survive: state 5 is entered with heading 0, and the
  // requested -2.0 is found in `moveGoalHeading` instead.
  EXPECT_FLOAT_EQ(army.stateHeading, 0.0f);
  EXPECT_FLOAT_EQ(army.moveGoal.x, PointOf(4).x);
  EXPECT_FLOAT_EQ(army.moveGoalHeading, -2.0f);
}

TEST_F(ArmyOrdersTest, FacePointTurnsTowardTheGoalAndStands) {
  for (int32_t order : {16, 17}) {
    ArmyAiRecord& army = Army(10, 0, 1);
    SetArmyOrderAtPoint(order, &army, 4, PointOf(4), 0.0f);
    Order(order, army);
    // Node 4 lies 3000 along +x from node 1, so the heading is a quarter turn, as atan2(3000, 0)
    // gives. Heading 0 therefore does not point along +x.
    EXPECT_NEAR(army.moveGoalHeading, 3.14159265f / 2.0f, 1e-5f) << order;  // +x
    EXPECT_EQ(army.state, 1) << order;
    // The state holds the army's own node 1, not the order's node 4: the army turns toward the
    // point without going there.
    EXPECT_EQ(army.stateGoalNode, 1) << order;
    // A goal at the army's own place faces heading 0.
    SetArmyOrderAtPoint(order, &army, 1, army.position, 0.0f);
    Order(order, army);
    // With goal and position equal there is no direction to take, so the result is pinned to 0
    // rather than left at the earlier quarter turn.
    EXPECT_FLOAT_EQ(army.moveGoalHeading, 0.0f) << order;
  }
}

TEST_F(ArmyOrdersTest, ArmyOrdersPursueAValidEnemyAndTreatALostTargetByOrder) {
  struct Case {
    int32_t order;
    int32_t state;
    // Orders 3 and 18 are dropped when the target is lost; order 13 stays in the record but starts
    // no pursuit.
    bool clearsWhenLost;
  };
  for (const Case c : {Case{3, 6, true}, Case{13, 7, false}, Case{18, 12, true}}) {
    ArmyAiRecord& army = Army(10, 0, 1);
    ArmyAiRecord& enemy = Army(60, 1, 4);
    SetArmyOrderOnArmy(c.order, &army, 60);
    Order(c.order, army);
    EXPECT_EQ(army.state, c.state) << c.order;
    EXPECT_EQ(army.stateTargetArmy, 60) << c.order;

    // Without this the pursuit state from the first half would remain, and the check for state 0
    // could not show that a lost target starts nothing.
    EnterArmyState(0, &army);
    // This flag makes the enemy an invalid target although its record, side and node are
    // unchanged.
    enemy.flags |= 0x8000000u;
    Order(c.order, army);
    EXPECT_EQ(army.order, c.clearsWhenLost ? 0 : c.order) << c.order;
    EXPECT_EQ(army.state, 0) << c.order;
    // Army 60 is used again for the next order in the loop, which has to begin with a valid
    // target.
    enemy.flags &= ~0x8000000u;
  }
}

TEST_F(ArmyOrdersTest, FollowAndAccompanyEnterTheirStatesOnAnActiveAlly) {
  ArmyAiRecord& army = Army(10, 0, 1);
  ArmyAiRecord& ally = Army(20, 0, 3);
  SetArmyOrderOnArmy(7, &army, 20);
  Order(7, army);
  EXPECT_EQ(army.state, 8);

  EnterArmyState(0, &army);
  SetArmyOrderOnArmy(11, &army, 20);
  Order(11, army);
  EXPECT_EQ(army.state, 10);

  // An army off the nodes is not followed: the order stays, the state does
  // not start.
  EnterArmyState(0, &army);
  ally.node = kSimNoNode;
  Order(11, army);
  EXPECT_EQ(army.state, 0);
  EXPECT_EQ(army.order, 11);

  ally.node = 3;
  // The ally is back on node 3, so the cleared flag is the one reason left for refusing it. Unlike
  // the missing node, which makes order 11 wait, an inactive ally ends order 7.
  ally.flags &= ~kArmyAiActive;
  SetArmyOrder(7, &army);
  // The target is written straight into the record, so it is the handler that has to deal with the
  // inactive ally.
  army.orderTargetArmy = 20;
  Order(7, army);
  EXPECT_EQ(army.order, 0);

  Army(60, 1, 3);
  SetArmyOrderOnArmy(7, &army, 60);
  Order(7, army);
  EXPECT_EQ(army.order, 0) << "an enemy is not followed";
}

TEST_F(ArmyOrdersTest, RetreatMarchesWhileTheArmyRetreats) {
  ArmyAiRecord& army = Army(10, 0, 3);
  SetArmyOrderAtPoint(9, &army, 1, PointOf(1), 0.0f);
  // The retreat is read from the battle's army record, not from the AI record's own `flags`. Once
  // the bit is gone, the same order clears itself.
  battle_->armies[10].flags = 0x8;
  Order(9, army);
  EXPECT_EQ(army.state, 4);
  EXPECT_EQ(army.stateGoalNode, 1);
  EnterArmyState(0, &army);
  battle_->armies[10].flags = 0;
  Order(9, army);
  EXPECT_EQ(army.order, 0);
}

TEST_F(ArmyOrdersTest, MapSlotOrderHoldsOnlyWithAMapSlot) {
  ArmyAiRecord& army = Army(10, 0, 1);
  battle_->armies[10].mapSlot = 3;
  SetArmyOrderAtPoint(12, &army, 4, PointOf(4), 0.0f);
  Order(12, army);
  EXPECT_EQ(army.state, 11);
  EnterArmyState(0, &army);
  // 64 counts as having no map slot, whereas slot 3 above was accepted. The order is then cleared
  // instead of entering state 11 again.
  battle_->armies[10].mapSlot = 64;
  Order(12, army);
  EXPECT_EQ(army.order, 0);
}

TEST_F(ArmyOrdersTest, TakeBaseBecomesCaptureAtItsBase) {
  ArmyAiRecord& army = Army(10, 0, 1);
  SetArmyOrderAtBase(1, &army, kEnemyBase);
  Order(1, army);
  // A single run rewrites order 1 into order 4 and keeps the target base; the goal node becomes 5,
  // the node of that base.
  EXPECT_EQ(army.order, 4);
  EXPECT_EQ(army.orderTargetBase, kEnemyBase);
  EXPECT_EQ(army.orderGoalNode, 5);

  SetArmyOrder(1, &army);
  // An index outside the bases must be rejected by the handler before it is used to look one up.
  army.orderTargetBase = 99;
  Order(1, army);
  EXPECT_EQ(army.order, 0);
}

TEST_F(ArmyOrdersTest, CaptureBaseApproachesAnAttackableBaseOrStandsOffByAFight) {
  ArmyAiRecord& army = Army(10, 0, 3);
  SetArmyOrderAtBase(4, &army, kEnemyBase);
  Order(4, army);
  EXPECT_EQ(army.state, 30);
  EXPECT_EQ(army.stateTargetBase, kEnemyBase);

  // An ally within the garrison's reach: stand off by it.
  EnterArmyState(0, &army);
  ListedArmy(20, 0, 4);
  Garrison(kEnemyBase, 170, 1500.0f);
  Order(4, army);
  EXPECT_EQ(army.state, 31);
  // State 31 is aimed at the ally, not at the base, so the target army has to be 20.
  EXPECT_EQ(army.stateTargetArmy, 20);

  struct Case {
    const char* name;
    int32_t base;
    int32_t aiOwner;
    int32_t neighbourOwner;
    int32_t baseNodeState;
  };
  // A capturable base here has owner 1, a neighbouring base of side 0 and node state 0. The first
  // three cases spoil one of these, and the last keeps them but names a base that does not exist.
  const Case cases[] = {
      {"own base", kEnemyBase, 0, 0, 0},
      {"borders no own base", kEnemyBase, 1, 1, 0},
      {"approach node unusable", kEnemyBase, 1, 0, 6},
      {"no base", 20, 1, 0, 0},
  };
  for (const Case& c : cases) {
    // Ownership is kept in two places: the target's owner is set in the simulation's bases, the
    // neighbour's in the battle's.
    sim_->bases[kEnemyBase].owner = static_cast<uint8_t>(c.aiOwner);
    battle_->bases[kOwnBase].owner = c.neighbourOwner;
    battle_->routeNodes[5].state = c.baseNodeState;
    EnterArmyState(0, &army);
    SetArmyOrderAtBase(4, &army, kEnemyBase);
    army.orderTargetBase = static_cast<uint8_t>(c.base);
    Order(4, army);
    // Ally 20 and the garrison from the stand-off part are still in place, so these refusals must
    // win over standing off.
    EXPECT_EQ(army.order, 0) << c.name;
    EXPECT_EQ(army.state, 0) << c.name;
  }
}

TEST_F(ArmyOrdersTest, DefendBaseMovesToAFreeCellOfTheBaseUnlessAnIntruderIsReachable) {
  ArmyAiRecord& army = Army(10, 0, 4);
  SetArmyOrderAtBase(6, &army, kOwnBase);
  Order(6, army);
  EXPECT_EQ(army.state, 5);
  EXPECT_EQ(army.stateGoalNode, 2);
  // Integer division compares the 1000-wide cell rather than an exact spot: an x from 12000 up to
  // just under 13000 gives 12.
  EXPECT_EQ(static_cast<int32_t>(army.stateGoal.x) / 1000, 12);

  // An enemy inside the base with no enemy base on the way: the policy's.
  EnterArmyState(0, &army);
  ListedArmy(60, 1, 2);
  Order(6, army);
  EXPECT_EQ(army.order, 0);

  SetArmyOrderAtBase(6, &army, kEnemyBase);
  Order(6, army);
  EXPECT_EQ(army.order, 0) << "not the army's side's base";
}

TEST_F(ArmyOrdersTest, WithdrawToBaseRecoversAtTheNearestOwnBase) {
  ArmyAiRecord& army = Army(10, 0, 4);
  // 300 is low enough for the army to need recovery; 1000 at the end of the test counts as
  // recovered and clears the order.
  battle_->groups[10].leaderFactor = 300;
  SetArmyOrder(8, &army);
  Order(8, army);
  EXPECT_EQ(army.state, 4);
  EXPECT_EQ(army.stateGoalNode, 2);

  Army(10, 0, 2);
  battle_->groups[10].leaderFactor = 300;
  EnterArmyState(0, &army);
  Order(8, army);
  EXPECT_EQ(army.state, 2);

  // Under attack, or back to strength: clear.
  EnterArmyState(0, &army);
  battle_->bases[kOwnBase].baseFlags |= 0x4u;
  Order(8, army);
  EXPECT_EQ(army.order, 0);
  // The attack flag is taken off again so that the second clearing can come from the restored
  // strength alone.
  battle_->bases[kOwnBase].baseFlags = 0;
  SetArmyOrder(8, &army);
  battle_->groups[10].leaderFactor = 1000;
  Order(8, army);
  EXPECT_EQ(army.order, 0);
}

TEST_F(ArmyOrdersTest, GuardBaseGuardsUntilAnEnemyIsInside) {
  ArmyAiRecord& army = Army(10, 0, 4);
  SetArmyOrderAtBase(10, &army, kOwnBase);
  Order(10, army);
  EXPECT_EQ(army.state, 9);
  EXPECT_EQ(army.stateTargetBase, kOwnBase);

  EnterArmyState(0, &army);
  // Node 2 is the node of the own base, so this enemy counts as inside it and the guard order
  // gives way.
  ListedArmy(60, 1, 2);
  Order(10, army);
  EXPECT_EQ(army.order, 0);
}

TEST_F(ArmyOrdersTest, GoToBaseNodeMarchesToTheBaseOrHoldsWithoutOne) {
  ArmyAiRecord& army = Army(10, 0, 1);
  SetArmyOrderAtBase(14, &army, kEnemyBase);
  Order(14, army);
  EXPECT_EQ(army.state, 5);
  EXPECT_EQ(army.stateGoalNode, 5);

  // At its own base's node: straight to the base's point.
  Army(10, 0, 2, 300.0f);
  EnterArmyState(0, &army);
  SetArmyOrderAtBase(14, &army, kOwnBase);
  Order(14, army);
  EXPECT_EQ(army.state, 1);
  // The army was placed with an offset of 300, yet the state's goal is the point of node 2 itself,
  // not the place where the army stands.
  EXPECT_FLOAT_EQ(army.stateGoal.x, PointOf(2).x);

  // No usable base node: hold where it is.
  EnterArmyState(0, &army);
  SetArmyOrderAtBase(14, &army, kEnemyBase);
  battle_->routeNodes[5].barrier = kRouteNodeClosed;
  Order(14, army);
  // Order 14 turns into order 15 at node 2, where the army stands, instead of being dropped. Its
  // target node 5 is closed and cannot be the goal.
  EXPECT_EQ(army.order, 15);
  EXPECT_EQ(army.state, 1);
  EXPECT_EQ(army.orderGoalNode, 2);
}

TEST_F(ArmyOrdersTest, RetakeBaseMarchesOnTheLostBaseAndLeavesItsFight) {
  ArmyAiRecord& army = Army(10, 0, 2);
  ArmyAiRecord& enemy = Army(60, 1, 3);
  army.flags |= kArmyAiEngaged;
  // The flag and the pointer describe one engagement, so the handler has to drop both; a flag
  // without its army, or the reverse, would leave the record contradicting itself.
  army.engagedArmy = &enemy;
  SetArmyOrderAtBase(39, &army, kEnemyBase);
  Order(39, army);
  EXPECT_EQ(army.state, 5);
  EXPECT_EQ(army.flags & kArmyAiEngaged, 0u);
  EXPECT_EQ(army.engagedArmy, nullptr);

  // A stationary army ends but keeps the order.
  army.flags |= kArmyAiStationary;
  Order(39, army);
  // The state was still 5 from the march and was not reset by the test, so the handler itself ends
  // it.
  EXPECT_EQ(army.state, 0);
  EXPECT_EQ(army.order, 39);

  army.flags &= ~kArmyAiStationary;
  sim_->bases[kEnemyBase].owner = 0;
  Order(39, army);
  EXPECT_EQ(army.order, 0) << "the base is the army's side's again";
}

TEST_F(ArmyOrdersTest, AttackObjectStartsTheAttackOnAReachableEnemyObject) {
  ArmyAiRecord& army = Army(10, 0, 1);
  PlaceObject(7, 1, PointOf(4));
  SetOrderAttackObject(&army, 7);
  Order(36, army);
  EXPECT_EQ(army.state, 29);
  EXPECT_EQ(army.stateBattleObject, 7);
  EXPECT_EQ(army.stateGoalNode, 4);

  EnterArmyState(0, &army);
  // With this front value on the object's node the army can no longer go for object 7, and the
  // order is dropped.
  battle_->routeNodes[4].front = 85;
  Order(36, army);
  EXPECT_EQ(army.order, 0);
}

TEST_F(ArmyOrdersTest, CastStratagemApproachesUntilInRangeThenCasts) {
  ArmyAiRecord& army = Army(10, 0, 1);
  ArmyAiRecord& enemy = Army(60, 1, 4);
  // `itemSlot` on the army selects an entry of this array, so slot 1 leads to stratagem 12.
  battle_->sideSetup[10].itemSlots[1] = 12;
  Fakes().stratagemRange = 2500;

  // On an army: too far (3000), approach it.
  army.itemSlot = 1;
  SetArmyOrderOnArmy(35, &army, 60);
  Order(35, army);
  EXPECT_EQ(army.state, 5);
  EXPECT_EQ(army.stateTargetArmy, 60);
  EXPECT_TRUE(Fakes().casts.empty());

  // Within range: the order clears and the stratagem starts at the army's
  // battle record position.
  EnterArmyState(0, &army);
  // 2000 is inside the range of 2500 set above, whereas the earlier 3000 was not.
  enemy.position.x = army.position.x + 2000.0f;
  Order(37, army);
  EXPECT_EQ(army.order, 0);
  ASSERT_EQ(Fakes().casts.size(), 1u);
  EXPECT_EQ(Fakes().casts[0].slot, 1);
  // The cast point comes from the battle's army record, which can differ from `army.position` in
  // the AI record.
  EXPECT_FLOAT_EQ(Fakes().casts[0].point.x, battle_->armies[10].position[0]);
  // Casting uses up the selection, which is why the test sets `itemSlot` to 1 again before the
  // next order.
  EXPECT_EQ(army.itemSlot, -1);

  // At a point: the range is at least 300.
  army.itemSlot = 1;
  Fakes().stratagemRange = 10;
  SetArmyOrderAtPoint(38, &army, 1, PointOf(1, 250.0f), 0.0f);
  Order(38, army);
  // The goal is 250 away and the stratagem's own range is 10. The floor of 300 lets the cast
  // through, and the count includes the one made on army 60.
  EXPECT_EQ(Fakes().casts.size(), 2u);

  // On a base: cast only on one of its nodes.
  army.itemSlot = 1;
  SetArmyOrderAtBase(35, &army, kEnemyBase);
  Order(35, army);
  EXPECT_EQ(army.state, 5);
  EXPECT_EQ(army.stateTargetBase, kEnemyBase);
  EXPECT_EQ(Fakes().casts.size(), 2u);

  // On a battle object: the order waits.
  EnterArmyState(0, &army);
  SetArmyOrder(35, &army);
  army.orderBattleObject = 3;
  Order(35, army);
  // Neither cleared nor carried out: the order stays at 35, and the state remains 0.
  EXPECT_EQ(army.order, 35);
  EXPECT_EQ(army.state, 0);
}

TEST_F(ArmyOrdersTest, CastStratagemClearsWithoutAStratagemToCast) {
  struct Case {
    const char* name;
    int32_t army;
    int8_t itemSlot;
    // Wider than `itemSlot` because one case needs 128, which does not fit into an int8_t.
    int16_t stratagem;
  };
  const Case cases[] = {
      {"no item slot", 10, -1, 12},
      {"item slot out of range", 10, 6, 12},
      {"empty slot", 10, 1, -1},
      {"stratagem id above 127", 10, 1, 128},
      {"no set-up entry", 45, 1, 12},
  };
  for (const Case& c : cases) {
    ArmyAiRecord& army = Army(c.army, 0, 1);
    // Army 45 has no entry in `sideSetup`, so writing one for it would run past the array.
    if (c.army < kBattleSideSetupEntries) battle_->sideSetup[c.army].itemSlots[1] = c.stratagem;
    army.itemSlot = c.itemSlot;
    // The goal is the army's own position, so distance cannot be the reason for the missing cast.
    SetArmyOrderAtPoint(35, &army, 1, army.position, 0.0f);
    Order(35, army);
    EXPECT_EQ(army.order, 0) << c.name;
    EXPECT_TRUE(Fakes().casts.empty()) << c.name;
  }
}

}  // namespace

namespace {

// Adds a vision map set to the army fixture, since the search for objects at a base reads which
// objects cover its cell. `allocator_` is a member, so it exists before SetUp allocates the maps
// and outlives their release in TearDown.
class EnemyObjectAtBaseTest : public ArmyStateFixture {
 protected:
  void SetUp() override {
    ArmyStateFixture::SetUp();
    set_ = AllocVisionMapSet();
    ASSERT_NE(set_, nullptr);
    InitVisionMapSet(set_);
  }
  void TearDown() override {
    // The maps go before the base fixture is torn down, the reverse of the order in SetUp.
    ReleaseVisionMapSet();
    ArmyStateFixture::TearDown();
  }
  // The maps take their cells from the engine allocator.
  ScopedEngineAllocator allocator_;
  // Battle object `object` marked as covering base `base`'s cell.
  void Cover(int32_t object, int32_t base) {
    const float* at = battle_->bases[base].position;
    // Each object is one bit of a 32-bit mask, 4 being 0x10 and 9 being 0x200, so `object` must be
    // below 32.
    AddMaskedGridObject(&set_->objectLayer, {at[0], 0.0f, at[2], 1.0f}, 1, 1, 1u << object, -1);
    RefreshVisionMapSet(set_);
  }

  VisionMapSet* set_ = nullptr;
};

TEST_F(EnemyObjectAtBaseTest, AnObjectInsideTheBaseComesFirstElseTheNearestCoveringOne) {
  // Side 1's objects 4 (node 3, 1000 from base 0) and 9 (node 4, 2000
  // away), both covering the base's cell; neither inside it.
  PlaceObject(9, 1, PointOf(4));
  PlaceObject(4, 1, PointOf(3));
  // 40 is the answer for no object found. Standing near the base is not enough without covering
  // its cell.
  EXPECT_EQ(FindEnemyObjectAtBase(kOwnBase, 1), 40) << "nothing covers the base yet";
  Cover(9, kOwnBase);
  Cover(4, kOwnBase);
  // Object 4 wins by distance, 1000 against 2000, although 9 was both placed and marked first.
  EXPECT_EQ(FindEnemyObjectAtBase(kOwnBase, 1), 4);
  // Side 1 reads the front value as it is: 85 on node 3 rules object 4 out.
  battle_->routeNodes[3].front = 85;
  EXPECT_EQ(FindEnemyObjectAtBase(kOwnBase, 1), 9);
  // An object standing in the base's area is taken at once.
  PlaceObject(12, 1, PointOf(2, 200.0f));
  // Object 12 was not marked as covering the cell: standing inside the area is enough, and it goes
  // ahead of object 9, which is marked.
  EXPECT_EQ(FindEnemyObjectAtBase(kOwnBase, 1), 12);
  EXPECT_EQ(FindEnemyObjectAtBase(kOwnBase, 0), 40) << "side 0 has no objects";
  // A base or a side that does not exist gives the same 40 as an empty search.
  EXPECT_EQ(FindEnemyObjectAtBase(20, 1), 40);
  EXPECT_EQ(FindEnemyObjectAtBase(kOwnBase, 2), 40);
}

TEST_F(EnemyObjectAtBaseTest, AnEnemyObjectInsideTheBaseEndsTheGuardAndTheDefence) {
  PlaceObject(12, 1, PointOf(2, 200.0f));
  ArmyAiRecord& army = Army(10, 0, 4);
  SetArmyOrderAtBase(10, &army, kOwnBase);
  GetArmyOrderHandler(10)(Context(army));
  EXPECT_EQ(army.order, 0) << "guard";

  SetArmyOrderAtBase(6, &army, kOwnBase);
  GetArmyOrderHandler(6)(Context(army));
  EXPECT_EQ(army.order, 0) << "defend";

  // Once the guard state is running, its own handler has to notice the object too, as the order's
  // check happens before the state is entered.
  EnterArmyStateAtBase(9, &army, kOwnBase);
  GetArmyStateHandler(9)(Context(army));
  EXPECT_EQ(army.state, 0) << "guard state";
}

}  // namespace

namespace {

class ArmyOrderDriverTest : public ArmyStateFixture {};

// Through the driver: the idle state runs the order, which enters the
// route march; twelve steps later the march writes the move goal.
TEST_F(ArmyOrderDriverTest, AnOrderEntersItsStateAndTheStateMovesTheArmyOnTheNextHandlerStep) {
  ArmyAiRecord& army = Army(0, 0, 1);
  // With the countdown at 0 the very first update runs the state handler; otherwise it might
  // merely count down and leave the order untouched.
  army.stepCountdown = 0;
  SetArmyOrderAtPoint(5, &army, 4, PointOf(4), 0.0f);
  UpdateArmyAi(&sim_->armyContext, &army);
  EXPECT_EQ(army.order, 5);
  EXPECT_EQ(army.state, 5);
  // The move goal is still the army's own node although state 5 has been entered, so entering the
  // march does not yet move the army.
  EXPECT_EQ(army.moveGoalNode, 1) << "the idle state stopped the army first";
  for (int32_t step = 0; step < 12; ++step) UpdateArmyAi(&sim_->armyContext, &army);
  EXPECT_EQ(army.state, 5);
  EXPECT_EQ(army.moveGoalNode, 4);
  EXPECT_FLOAT_EQ(army.moveGoal.x, PointOf(4).x);
}

}  // namespace
