// The army state handlers on the small map of ArmyStateFixture: side 0's
// army 10 steps, side 1's army 60 is its enemy, side 0's army 20 its ally.

#include "game/battle/ai/army_states.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/battle/ai/ai_state_table.h"
#include "game/battle/ai/army_ai_goals.h"
#include "engine/core/shared_random.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/sim_constants.h"
#include "tests/support/army_state_fixture.h"

namespace {

// Runs army state handlers one step at a time against a small faked battle and checks what each
// step leaves in the army's AI record. A test places armies, enters a state through an entry
// function or by writing the fields, calls Run, and reads back the state, the move goal and
// sometimes the order. A handler that finishes or gives up leaves state 0. The handlers work on
// battle_ (the battle records), sim_ (the AI's view) and Fakes() (answers and logs of the faked
// queries), which outlive a step, so later phases and table rows must put back what earlier ones
// changed. Where draws matter, the seed is set shortly before Run, because the expected values are
// replayed from it.
class ArmyStatesTest : public ArmyStateFixture {
 protected:
  // The handler is picked by the argument, not by record.state, so the caller has to bring the
  // record into the matching state first. Running a handler on a record that has already ended
  // would still execute it.
  void Run(int32_t state, ArmyAiRecord& record) { GetArmyStateHandler(state)(Context(record)); }

  // Compares x, z and the node only. The goal's heading is left out, so tests that care about it
  // check moveGoalHeading themselves. The name labels the failing row in table tests.
  static void ExpectMoveGoal(const ArmyAiRecord& record, const hxgl::S_VECTOR4& point, int32_t node,
                             const char* name = "") {
    EXPECT_FLOAT_EQ(record.moveGoal.x, point.x) << name;
    EXPECT_FLOAT_EQ(record.moveGoal.z, point.z) << name;
    EXPECT_EQ(record.moveGoalNode, node) << name;
  }
};

TEST_F(ArmyStatesTest, SharedStatesRunTheirSourceHandlers) {
  EXPECT_EQ(GetArmyStateHandler(12), GetArmyStateHandler(6));
  EXPECT_EQ(GetArmyStateHandler(13), GetArmyStateHandler(5));
  EXPECT_EQ(GetArmyStateHandler(6), &RunPursueState);
  EXPECT_EQ(GetArmyStateHandler(5), &RunRouteMarchState);
  for (int32_t empty : {22, 24, 25, 26, 27, 28}) EXPECT_EQ(GetArmyStateHandler(empty), &RunEmptyArmyEntry) << empty;
  for (int32_t built : {1, 2, 3, 4, 7, 8, 9, 10, 11, 14, 15, 16, 17, 21, 23, 29, 30, 31, 32, 33}) {
    EXPECT_NE(GetArmyStateHandler(built), &RunEmptyArmyEntry) << built;
  }
  // States 18..20 are three handlers that do the same.
  EXPECT_NE(GetArmyStateHandler(18), GetArmyStateHandler(19));
  // Indices on both sides of the table, -1 and one past the highest built state 33, fall back to
  // the empty handler, so a bad state number does nothing instead of reading outside the table.
  EXPECT_EQ(GetArmyStateHandler(-1), &RunEmptyArmyEntry);
  EXPECT_EQ(GetArmyStateHandler(34), &RunEmptyArmyEntry);
}

TEST_F(ArmyStatesTest, MoveDirectMovesToTheStateGoalUntilItsNodeClosesOrTheBaseIsTaken) {
  ArmyAiRecord& army = Army(10, 0, 1);
  EnterArmyStateAtPoint(1, &army, 3, PointOf(3, 100.0f), 0.0f);
  Run(1, army);
  EXPECT_EQ(army.state, 1);
  ExpectMoveGoal(army, PointOf(3, 100.0f), 3);

  battle_->routeNodes[3].barrier = kRouteNodeClosed;
  Run(1, army);
  EXPECT_EQ(army.state, 0);

  // Capturing base 1 ends the move once the AI sees the base as its own.
  battle_->routeNodes[3].barrier = 0;
  // The state is entered at a point, which names no base; the order is what ties the move to the
  // enemy base. The owner is then changed in sim_ alone, since the handler goes by the AI's view
  // and not by the battle record. The barrier was reset to 0 first, so a closed node cannot be the
  // reason for the end.
  SetArmyOrderAtBase(4, &army, kEnemyBase);
  EnterArmyStateAtPoint(1, &army, 3, PointOf(3), 0.0f);
  sim_->bases[kEnemyBase].owner = 0;
  Run(1, army);
  EXPECT_EQ(army.state, 0);
}

TEST_F(ArmyStatesTest, RouteMarchEndsWhereTheWayOrTheGoalGivesOut) {
  struct Case {
    const char* name;
    int32_t goalNode;
    bool stationary;
    int32_t goalState;
    bool goalClosed;
    bool closeNextLink;
    int32_t armyNode;
    bool ends;
  };
  // The first row marches on, and each later row changes one thing from it, so that a failure
  // names the one condition that broke. Node numbers 0 and 128 both stand for having no goal node.
  const Case cases[] = {
      {"marching", 5, false, 0, false, false, 1, false},
      {"stationary", 5, true, 0, false, false, 1, true},
      {"goal node 0", 0, false, 0, false, false, 1, true},
      {"goal node none", 128, false, 0, false, false, 1, true},
      {"goal node unusable", 5, false, 6, false, false, 1, true},
      {"goal node closed", 5, false, 0, true, false, 1, true},
      {"next passage shut both ways", 5, false, 0, false, true, 1, true},
      {"arrived", 5, false, 0, false, false, 5, true},
  };
  for (const Case& c : cases) {
    ArmyAiRecord& army = Army(10, 0, c.armyNode);
    army.flags = kArmyAiActive | (c.stationary ? kArmyAiStationary : 0u);
    battle_->routeNodes[5].state = c.goalState;
    battle_->routeNodes[5].barrier = c.goalClosed ? kRouteNodeClosed : 0;
    if (c.closeNextLink) CloseLink(1, 2);
    // State 13 shares its handler with state 5, so the rows cover both. The point stays that of
    // node 5 even where the goal node is 0 or 128: the node number alone has to end the march.
    EnterArmyStateAtPoint(13, &army, c.goalNode, PointOf(5), 0.0f);
    Run(13, army);
    EXPECT_EQ(army.state == 0, c.ends) << c.name;
    if (!c.ends) ExpectMoveGoal(army, PointOf(5), 5, c.name);
    // Joins nodes 1 and 2 again and sets both link bytes back to 2, undoing CloseLink. Without
    // this, the rows after the shut passage would start on a broken route and could end for the
    // wrong reason.
    BattleRouteMap(battle_.get()).Chain({1, 2});
    for (auto& link : battle_->routeNodes[1].links) link[kRouteLinkOpenByte] = link[kRouteLinkKindByte] = 2;
    for (auto& link : battle_->routeNodes[2].links) link[kRouteLinkOpenByte] = link[kRouteLinkKindByte] = 2;
  }
}

TEST_F(ArmyStatesTest, RouteMarchOnABaseEndsOnceTheBaseIsReachedOrOwned) {
  ArmyAiRecord& army = Army(10, 0, 3);
  SetArmyOrderAtBase(39, &army, kEnemyBase);
  EnterArmyStateAtPoint(5, &army, 6, PointOf(6), 0.0f);
  Run(5, army);
  EXPECT_EQ(army.state, 5);
  sim_->bases[kEnemyBase].owner = 0;
  Run(5, army);
  EXPECT_EQ(army.state, 0) << "the lost base is the army's own again";

  sim_->bases[kEnemyBase].owner = 1;
  // Places the same record again, so the reference taken above still sees it. The goal is node 6,
  // so standing on node 5 is no arrival at the goal; it is the base named in the order that ends
  // the march. The owner was set back to 1 to rule out the ownership check.
  Army(10, 0, 5);
  EnterArmyStateAtPoint(5, &army, 6, PointOf(6), 0.0f);
  Run(5, army);
  EXPECT_EQ(army.state, 0) << "the army stands on one of the base's nodes";
}

TEST_F(ArmyStatesTest, PursueClosesOnAValidEnemyAndEndsWithoutOne) {
  ArmyAiRecord& army = Army(10, 0, 1);
  ArmyAiRecord& enemy = Army(60, 1, 4, 200.0f);
  EnterArmyStateOnArmy(6, &army, 60);
  Run(6, army);
  EXPECT_EQ(army.state, 6);
  ExpectMoveGoal(army, PointOf(4, 200.0f), 4);

  // The shared state 12 behaves alike; the enemy turned untargetable ends it.
  EnterArmyStateOnArmy(12, &army, 60);
  enemy.flags |= 0x100u;
  army.heading = 0.5f;
  Run(12, army);
  EXPECT_EQ(army.state, 0);
  // Ending also rewrites the move goal to the army's own position and node. If the old goal
  // stayed, the army would keep walking to where the enemy was.
  ExpectMoveGoal(army, army.position, 1);
}

TEST_F(ArmyStatesTest, PursueOfAnEnemyOnAGateTakesTheApproachPointUnlessStationary) {
  ArmyAiRecord& army = Army(10, 0, 1);
  Army(60, 1, 4, 200.0f);
  battle_->routeNodes[4].state = kRouteNodeGateState;
  EnterArmyStateOnArmy(6, &army, 60);
  Run(6, army);
  // The gate's own cell is no place to stand: a free cell beside it.
  EXPECT_NE(army.moveGoal.x, PointOf(4, 200.0f).x);

  // Nothing but the stationary flag changes between the two runs: with it the goal is the enemy's
  // exact position on the gate, without it a point beside the gate.
  army.flags |= kArmyAiStationary;
  Run(6, army);
  ExpectMoveGoal(army, PointOf(4, 200.0f), 4);

  // State 7 gives up at once for a stationary army.
  EnterArmyStateOnArmy(7, &army, 60);
  Run(7, army);
  EXPECT_EQ(army.state, 0);
}

TEST_F(ArmyStatesTest, FollowAllyFollowsAnAllyAndEndsOnAHostileOrGoneTarget) {
  ArmyAiRecord& army = Army(10, 0, 1);
  ArmyAiRecord& ally = Army(20, 0, 3, 50.0f);
  EnterArmyStateOnArmy(8, &army, 20);
  Run(8, army);
  EXPECT_EQ(army.state, 8);
  ExpectMoveGoal(army, PointOf(3, 50.0f), 3);

  // The active flag is cleared in the AI record, not in the battle record, which is enough for the
  // ally to count as gone.
  ally.flags &= ~kArmyAiActive;
  Run(8, army);
  EXPECT_EQ(army.state, 0);

  Army(60, 1, 3);
  // The fields are written by hand, so the handler meets an enemy as its target whatever the entry
  // function would do with one. The check on the target's side has to sit in the handler itself.
  army.state = 8;
  army.stateTargetArmy = 60;
  Run(8, army);
  EXPECT_EQ(army.state, 0) << "an enemy is not followed";
}

TEST_F(ArmyStatesTest, AccompanyWithoutAnEscortableTargetEndsAndClearsTheOrder) {
  ArmyAiRecord& army = Army(10, 0, 1);
  Army(20, 0, 3);
  SetArmyOrderOnArmy(11, &army, 20);
  EnterArmyStateOnArmy(10, &army, 20);
  Run(10, army);  // army 20 has no escort record
  EXPECT_EQ(army.state, 0);
  // The order goes together with the state here. State 11 does the same when its slot is missing,
  // as the next test shows.
  EXPECT_EQ(army.order, 0);
  ExpectMoveGoal(army, army.position, 1);
}

TEST_F(ArmyStatesTest, MapSlotPointHoldsTheSlotsHeadingWhileTheArmyHoldsASlot) {
  ArmyAiRecord& army = Army(10, 0, 1);
  battle_->mapSlots[9].heading = 1.25f;
  struct Case {
    int32_t slot;
    bool holds;
  };
  // Slot 9 is a real one; 64, 200 and -1 all count as holding none. The slot is read from the
  // battle record, and its heading of 1.25 replaces the 0.0 the state was entered with. Order and
  // state are set anew in each round because a round without a slot clears both.
  for (const Case c : {Case{9, true}, Case{64, false}, Case{200, false}, Case{-1, false}}) {
    battle_->armies[10].mapSlot = c.slot;
    SetArmyOrderAtPoint(12, &army, 3, PointOf(3), 0.0f);
    EnterArmyStateAtPoint(11, &army, 3, PointOf(3), 0.0f);
    Run(11, army);
    EXPECT_EQ(army.state, c.holds ? 11 : 0) << c.slot;
    EXPECT_EQ(army.order, c.holds ? 12 : 0) << c.slot;
    if (c.holds) {
      EXPECT_FLOAT_EQ(army.moveGoalHeading, 1.25f);
    }
  }
}

TEST_F(ArmyStatesTest, JoinArmyEndsOnArrivalButStayWithArmyStays) {
  ArmyAiRecord& army = Army(10, 0, 3);
  Army(20, 0, 3, 300.0f);
  for (int32_t state : {21, 23}) {
    EnterArmyStateOnArmy(state, &army, 20);
    Run(state, army);
    // Both armies are on node 3 but 300 apart, so sharing the node is enough to count as arrival.
    // State 21 ends on it, yet it still writes the ally's position as the goal in that same step;
    // state 23 writes the same goal and goes on.
    EXPECT_EQ(army.state, state == 21 ? 0 : 23) << state;
    ExpectMoveGoal(army, PointOf(3, 300.0f), 3);
  }
  // A target out of play ends either.
  battle_->armies[20].flags = 0x2;
  for (int32_t state : {21, 23}) {
    EnterArmyStateOnArmy(state, &army, 20);
    Run(state, army);
    EXPECT_EQ(army.state, 0) << state;
  }
  // A target index read from the record out of range ends as well.
  army.state = 23;
  army.stateTargetArmy = 999;
  Run(23, army);
  EXPECT_EQ(army.state, 0);
}

TEST_F(ArmyStatesTest, GuardBaseMovesToTheBaseUntilAnEnemyIsInside) {
  ArmyAiRecord& army = Army(10, 0, 1);
  EnterArmyStateAtBase(9, &army, kOwnBase);
  Run(9, army);
  EXPECT_EQ(army.state, 9);
  ExpectMoveGoal(army, PointOf(2), 2);

  // The guard state names a base and no army, so the handler has to find the intruder by itself.
  // That is why the enemy is placed with ListedArmy, on node 2, where the guarded base stands.
  ListedArmy(60, 1, 2);
  Run(9, army);
  EXPECT_EQ(army.state, 0);

  army.state = 9;
  // Written past the entry function, so the handler has to check the range itself before it uses
  // the index on the base records.
  army.stateTargetBase = 77;
  Run(9, army);
  EXPECT_EQ(army.state, 0) << "a base out of range ends the guard";
}

TEST_F(ArmyStatesTest, RecoverStandsAtAnOwnBaseUntilBackToStrength) {
  ArmyAiRecord& army = Army(10, 0, 2);  // on base 0's node
  battle_->groups[10].leaderFactor = 300;
  EnterArmyState(2, &army);
  Run(2, army);
  EXPECT_EQ(army.state, 2);
  battle_->groups[10].leaderFactor = 1000;
  Run(2, army);
  EXPECT_EQ(army.state, 0);

  Army(10, 0, 3);
  // Weak again, so that strength cannot be what ends the state: on node 3, away from the base, the
  // army gives up recovering although it still needs it. Factors of 300 and 1000 lie on either
  // side of the limit; its exact value is not pinned here.
  battle_->groups[10].leaderFactor = 300;
  EnterArmyState(2, &army);
  Run(2, army);
  EXPECT_EQ(army.state, 0) << "away from a holding point";
}

TEST_F(ArmyStatesTest, MoveToNodeEndsAtTheNodeWhenStationaryOrOnABlockedWithdrawal) {
  ArmyAiRecord& army = Army(10, 0, 1);
  EnterArmyStateAtPoint(4, &army, 3, PointOf(3), 0.0f);
  Run(4, army);
  EXPECT_EQ(army.state, 4);
  ExpectMoveGoal(army, PointOf(3), 3);

  // Withdrawing past the enemy's base is blocked.
  army.order = 8;
  EnterArmyStateAtPoint(4, &army, 6, PointOf(6), 0.0f);
  Run(4, army);
  EXPECT_EQ(army.state, 0);

  // Clears the withdrawal order, so the two ends below come from arrival and from the stationary
  // flag, not from the blocked way.
  army.order = 0;
  Army(10, 0, 3);
  EnterArmyStateAtPoint(4, &army, 3, PointOf(3), 0.0f);
  Run(4, army);
  EXPECT_EQ(army.state, 0) << "at the goal node";

  army.flags |= kArmyAiStationary;
  // The goal is node 5 while the army is on node 3, so arrival is ruled out and the flag alone
  // ends the state.
  EnterArmyStateAtPoint(4, &army, 5, PointOf(5), 0.0f);
  Run(4, army);
  EXPECT_EQ(army.state, 0) << "stationary";
}

TEST_F(ArmyStatesTest, HoldFacingKeepsTheStateHeadingUntilTheNodeCloses) {
  ArmyAiRecord& army = Army(10, 0, 1);
  EnterArmyStateAtPoint(17, &army, 3, PointOf(3), 4.0f);
  Run(17, army);
  EXPECT_EQ(army.state, 17);
  // Headings are wrapped into the range around zero: 4.0 lies above pi, so a full turn is taken
  // off, 4.0 - 6.2832 = -2.2832.
  EXPECT_NEAR(army.moveGoalHeading, 4.0f - 2.0f * 3.14159265f, 1e-5f);
  battle_->routeNodes[3].barrier = kRouteNodeClosed;
  Run(17, army);
  EXPECT_EQ(army.state, 0);
}

TEST_F(ArmyStatesTest, WaitOffRouteWaitsOffTheNodesUntilTheBaseListsFill) {
  ArmyAiRecord& army = Army(10, 0, 1);
  army.node = kSimNoNode;
  EnterArmyStateAtBase(14, &army, kOwnBase);
  Run(14, army);
  EXPECT_EQ(army.state, 14);
  EXPECT_EQ(army.moveGoalNode, kSimNoNode);
  EXPECT_FLOAT_EQ(army.moveGoal.x, army.position.x);

  BaseAiRecord& base = sim_->bases[kOwnBase];
  base.firstArmyStorage[0] = 20;
  base.secondArmyStorage[0] = 21;
  // Both lists get an entry here, and the wait ends. The next phase empties the first list and
  // leaves the second filled, and the army waits on, so one filled list is not enough.
  base.firstArmies.count = base.secondArmies.count = 1;
  Run(14, army);
  EXPECT_EQ(army.state, 0);

  base.firstArmies.count = 0;
  army.node = 0;
  EnterArmyStateAtBase(14, &army, kOwnBase);
  Run(14, army);
  EXPECT_EQ(army.state, 14) << "node 0 is off the nodes too";

  army.node = 1;
  Run(14, army);
  EXPECT_EQ(army.state, 0) << "on a node";

  army.node = kSimNoNode;
  EnterArmyStateAtBase(14, &army, kOwnBase);
  // The node is cleared in the AI's base record. The army itself is off the nodes again, so the
  // missing base node is the only reason left to end.
  sim_->bases[kOwnBase].node = 0;
  Run(14, army);
  EXPECT_EQ(army.state, 0) << "a base AI record without a node";
}

TEST_F(ArmyStatesTest, HoldApproachStrikesATargetOnItsNodeAndEndsWhenItIsGone) {
  ArmyAiRecord& army = Army(10, 0, 5);  // on base 1's node, its approach node
  ArmyAiRecord& enemy = Army(60, 1, 4);
  EnterArmyStateAtBase(15, &army, kEnemyBase);
  // Entering at a base sets no army to strike, so the target is written afterwards. While it
  // stands on node 4, a different node from the army's, the army holds its own position; once it
  // is on node 5 the goal becomes the target's position.
  army.stateTargetArmy = 60;
  Run(15, army);
  EXPECT_EQ(army.state, 15);
  ExpectMoveGoal(army, army.position, 5);

  Army(60, 1, 5, 200.0f);
  Run(15, army);
  EXPECT_EQ(army.state, 15);
  ExpectMoveGoal(army, PointOf(5, 200.0f), 5);

  enemy.flags &= ~kArmyAiActive;
  Run(15, army);
  EXPECT_EQ(army.state, 0);
}

// With no way to the base its approach node reads 0, which is no node an
// army holds, even one standing on node 0 beside its target.
TEST_F(ArmyStatesTest, HoldApproachWithoutAnApproachNodeEndsOnNodeZero) {
  ArmyAiRecord& army = Army(10, 0, 0);
  Army(60, 1, 0, 200.0f);
  EnterArmyStateAtBase(15, &army, kEnemyBase);
  army.stateTargetArmy = 60;
  Run(15, army);
  EXPECT_EQ(army.state, 0);
  // Both stand on node 0, so comparing their nodes alone would find the target within reach and
  // set the goal 200 further along x. The goal being the army's own position shows that node 0 is
  // rejected first.
  ExpectMoveGoal(army, army.position, 0);
}

TEST_F(ArmyStatesTest, AdvanceOnBaseMovesOnAnotherSidesBaseAndEndsOnItsPresence) {
  ArmyAiRecord& army = Army(10, 0, 1);
  EnterArmyStateAtBase(16, &army, kEnemyBase);
  Run(16, army);
  EXPECT_EQ(army.state, 16);
  ExpectMoveGoal(army, PointOf(5), 5);

  // The owner's army at the base: the advance ends but takes this step.
  sim_->bases[kEnemyBase].presenceMask = 0x2;
  // Overwrites the goal left by the first run, so the check below proves that the ending step
  // wrote it again.
  army.moveGoal = army.position;
  Run(16, army);
  EXPECT_EQ(army.state, 0);
  EXPECT_EQ(army.stateTargetBase, kBattleNoBase);
  ExpectMoveGoal(army, PointOf(5), 5);

  EnterArmyStateAtBase(16, &army, kOwnBase);
  Run(16, army);
  EXPECT_EQ(army.state, 0) << "its own base";
}

TEST_F(ArmyStatesTest, BaseStandoffStandsWhileTheAllyIsWithinTheGarrisonsReach) {
  ArmyAiRecord& army = Army(10, 0, 3);
  Army(20, 0, 4);
  Garrison(kEnemyBase, 170, 1500.0f);
  EnterBaseStandoff(&army, kEnemyBase, 20);
  Run(31, army);
  EXPECT_EQ(army.state, 31);

  // The faked reach is held in thousandths, so this is a reach of 500. The ally on node 4 is 1,000
  // from the garrison: within the earlier 1,500, outside 500.
  Fakes().reach = 500 * 1000;
  Run(31, army);
  EXPECT_EQ(army.state, 0) << "the ally left the reach";

  struct Case {
    const char* name;
    int32_t guard;
    uint32_t guardFlags;
    uint32_t allyFlags;
    int32_t armyNode;
  };
  // Puts the reach back to 1,500, so that distance cannot end the standoff in the rows below. Each
  // row then spoils one other condition, and the state is entered again because the row before has
  // ended it.
  Fakes().reach = 1500 * 1000;
  const Case cases[] = {
      {"no garrison", 250, 0, 0, 3},
      {"garrison index out of range", 4000, 0, 0, 3},
      {"garrison out of play", 170, 0x4, 0, 3},
      {"ally out of play", 170, 0, 0x1, 3},
      {"inside the base", 170, 0, 0, 5},
  };
  for (const Case& c : cases) {
    Army(10, 0, c.armyNode);
    battle_->bases[kEnemyBase].guardArmy = c.guard;
    battle_->armies[170].flags = c.guardFlags;
    battle_->armies[20].flags = c.allyFlags;
    EnterBaseStandoff(&army, kEnemyBase, 20);
    Run(31, army);
    EXPECT_EQ(army.state, 0) << c.name;
  }
}

TEST_F(ArmyStatesTest, UpdateArmyAdvanceOnBaseStandsOffByAFightOrMarchesIntoTheBase) {
  ArmyAiRecord& army = Army(10, 0, 3);
  EnterArmyStateAtBase(30, &army, kEnemyBase);
  Run(30, army);
  EXPECT_EQ(army.state, 30);
  EXPECT_EQ(army.moveGoalNode, 5);
  // The handler picks a free cell of the node rather than its exact point, so only the cell column
  // is checked: any x from 15,000 up to 15,999 gives 15.
  EXPECT_EQ(static_cast<int32_t>(army.moveGoal.x) / 1000, 15) << "a free cell of the base's node";

  ListedArmy(20, 0, 4);
  Garrison(kEnemyBase, 170, 1500.0f);
  Run(30, army);
  EXPECT_EQ(army.state, 31);
  EXPECT_EQ(army.stateTargetArmy, 20);
  EXPECT_EQ(army.stateTargetBase, kEnemyBase);

  EnterArmyStateAtBase(30, &army, kEnemyBase);
  // The ally and the garrison are still in place and would lead to a standoff again, so ending in
  // state 0 shows that ownership is looked at first.
  sim_->bases[kEnemyBase].owner = 0;
  Run(30, army);
  EXPECT_EQ(army.state, 0) << "the base is already the army's side's";
}

TEST_F(ArmyStatesTest, UpdateArmyAdvanceOnBaseMeetsAFarReachingSpecialDefenderAtTheSpecialReach) {
  // The ally stands 1,000 from the defender: beyond the garrison reach of
  // 500, within the special reach of 1,500, which only a special army of
  // kind 1 engages from.
  struct Case {
    const char* name;
    int32_t guard;
    int32_t kind;
    bool standsOff;
  };
  // The rows fix the bounds of the special armies at 242 and 249, with 241 just outside. Number
  // 250 is no army at all, the value for a base without a defender.
  const Case cases[] = {
      {"special army of kind 1", 245, 1, true},
      {"the first special army", 242, 1, true},
      {"the last special army", 249, 1, true},
      {"special army of another kind", 245, 0, false},
      {"a garrison of kind 1 is no special army", 170, 1, false},
      {"army 241 is no special army", 241, 1, false},
  };
  for (const Case& c : cases) {
    // Starts each row from fresh fakes, since reach and kind would otherwise carry over. The
    // object sides are set to 2, which is neither side's number, so that no object belongs to a
    // side by default.
    Fakes() = Board{};
    for (int32_t& side : Fakes().objectSide) side = 2;
    ArmyAiRecord& army = Army(10, 0, 3);
    // Empties the side's army list before army 20 is listed, so that the rows do not add it over
    // and over.
    battle_->sides[0].regularArmies.count = 0;
    ListedArmy(20, 0, 4);
    Garrison(kEnemyBase, c.guard, 500.0f);
    Fakes().specialReach = 1500 * 1000;
    Fakes().specialKind = c.kind;
    EnterArmyStateAtBase(30, &army, kEnemyBase);
    Run(30, army);
    EXPECT_EQ(army.state == 31, c.standsOff) << c.name;
    if (c.standsOff) {
      // It marches to the ally's active group.
      EXPECT_EQ(army.stateTargetArmy, 20) << c.name;
      ExpectMoveGoal(army, PointOf(4), 4, c.name);
    }
  }
}

// The shared generator's step, written out for the expected draws.
uint32_t Step(uint32_t* seed) {
  *seed = *seed * 1103515245u + 12345u;
  // Only the upper 16 bits are handed out, while the full 32-bit value stays as the seed; the
  // multiplication wraps. From seed 31 the first two draws are 63235 and 25996.
  return *seed >> 16;
}

TEST_F(ArmyStatesTest, UpdateArmyAdvanceOnBaseSetsOutForAStratagemWaypoint) {
  struct Case {
    const char* name;
    bool defenders;  // a garrison in play and a slot against it
    int32_t range;   // of the slot against the base
    int32_t groups;  // of the garrison in play; a group out of play beside them
  };
  const Case cases[] = {
      {"against the base, range 5,000: one draw", false, 5000, 1},
      {"against the defenders within a reach of 8,000", true, 0, 1},
      {"against one of two defender groups, drawn first", true, 0, 2},
  };
  for (const Case& c : cases) {
    Fakes() = Board{};
    for (int32_t& side : Fakes().objectSide) side = 2;
    ArmyAiRecord& army = Army(10, 0, 1);
    army.heading = 0.3f;
    EnterArmyStateAtBase(30, &army, kEnemyBase);
    battle_->sideSetup[10].itemSlots[0] = 40;
    Fakes().stratagemRange = c.range;
    // Entry 0 answers for a slot against the base, entry 1 for a slot against its defenders, and
    // the value is the slot's number. With entry 1 left unset the handler has nothing to use on
    // defenders.
    Fakes().usableSlot[0] = 0;
    const BattleBaseRecord& base = battle_->bases[kEnemyBase];
    float from[3] = {base.position[0], base.position[1], base.position[2]};
    uint32_t seed = 31u;
    SetRandomSeed(seed);
    if (c.defenders) {
      Garrison(kEnemyBase, 170, 8000.0f);
      Fakes().usableSlot[1] = 1;
      int32_t picked = 170;
      if (c.groups == 2) {
        AddGroup(170, 171);
        const hxgl::S_VECTOR4 at = PointOf(6);
        battle_->groups[171].position[0] = at.x;
        battle_->groups[171].position[2] = at.z;
        AddGroup(170, 172);
        battle_->groups[172].flags = kGroupOut;
        // The draw runs over the groups in play only, so it is taken modulo 2 although three
        // groups exist. From seed 31 it is 63235, which is odd, so group 171 on node 6 is picked.
        // With a single group nothing is drawn for the choice.
        picked = Step(&seed) % 2u == 0 ? 170 : 171;
      }
      const BattleGroupRecord& group = battle_->groups[picked];
      from[0] = group.position[0];
      from[1] = group.position[1];
      from[2] = group.position[2];
    }
    // Gives a turn of -45 to 45 degrees. From seed 31 the rows with one group or none get 63235 %
    // 91 = 81, a turn of 36; the row with two groups has spent that draw on the choice and gets
    // 25996 % 91 = 61, a turn of 16.
    const int32_t turn = static_cast<int32_t>(Step(&seed) % 91u) - 45;
    // The draws must come in the handler's order: group, turn, distance. With a reach of 8,000 the
    // distance is 5,000 plus 0 to 2,999, so it stays within the reach; in the row with one group
    // it is 5,000 + 25996 % 3000 = 6,996. At a range of 5,000 there is nothing to spread, so no
    // draw is spent.
    const float distance = c.defenders ? 5000.0f + static_cast<float>(Step(&seed) % 3000u) : 5000.0f;
    // Headings are measured from +z towards +x, hence atan2(x, z) here and sine for x, cosine for
    // z below. The direction runs from the target to the army, so the waypoint falls on the army's
    // side of it.
    const float heading = WrapArmyHeading(std::atan2(army.position.x - from[0], army.position.z - from[2]) +
                                          static_cast<float>(turn) * (3.14159265f / 180.0f));
    const hxgl::S_VECTOR4 point{from[0] + std::sin(heading) * distance, 0.0f, from[2] + std::cos(heading) * distance,
                                1.0f};
    const int32_t cx = static_cast<int32_t>(point.x / 1000.0f);
    const int32_t cz = static_cast<int32_t>(point.z / 1000.0f);

    // The waypoint's cell on no route node: the army marches on (after
    // the defenders' waypoint, the base's is tried with one more draw).
    Run(30, army);
    EXPECT_EQ(army.state, 30) << c.name;
    EXPECT_EQ(army.moveGoalNode, 5) << c.name;
    uint32_t after = seed;
    if (c.defenders) Step(&after);
    EXPECT_EQ(GetRandomSeed(), after) << c.name;

    // On the lone node 7 (its whole 2 x 2 block for the defenders).
    BattleRouteMap map(battle_.get());
    for (int32_t dx = 0; dx < (c.defenders ? 2 : 1); ++dx) {
      for (int32_t dz = 0; dz < (c.defenders ? 2 : 1); ++dz) map.Cell(cx + dx, cz + dz, kBattleNoRouteNode, kLoneNode);
    }
    // Same seed as before, so the same waypoint comes out; the difference to the first run is that
    // its cell now belongs to a node.
    SetRandomSeed(31u);
    Run(30, army);
    EXPECT_EQ(army.state, c.defenders ? 32 : 33) << c.name;
    EXPECT_EQ(army.stateGoalNode, kLoneNode) << c.name;
    EXPECT_FLOAT_EQ(army.stateGoal.x, point.x) << c.name;
    EXPECT_FLOAT_EQ(army.stateGoal.z, point.z) << c.name;
    EXPECT_EQ(army.stateTargetBase, kBattleNoBase) << c.name;
    EXPECT_FLOAT_EQ(army.stateHeading, 0.0f) << c.name;
    ExpectMoveGoal(army, point, kLoneNode, c.name);
    // The army keeps its own heading while it walks, although the state's arrival heading is 0.
    EXPECT_FLOAT_EQ(army.moveGoalHeading, 0.3f) << c.name;
    // The seed matches the expected draws exactly: once the first waypoint is accepted, no further
    // draw is made for the base's.
    EXPECT_EQ(GetRandomSeed(), seed) << c.name;

    // A node the army's side holds firmly takes no waypoint.
    battle_->routeNodes[kLoneNode].front = 85;
    EnterArmyStateAtBase(30, &army, kEnemyBase);
    SetRandomSeed(31u);
    Run(30, army);
    EXPECT_EQ(army.state, 30) << c.name;
    battle_->routeNodes[kLoneNode].front = 0;
    for (int32_t dx = 0; dx < 2; ++dx) {
      for (int32_t dz = 0; dz < 2; ++dz) map.Cell(cx + dx, cz + dz, kBattleNoRouteNode, kBattleNoRouteNode);
    }
    // Removes the garrison, so that a row without defenders would not inherit one.
    battle_->bases[kEnemyBase].guardArmy = kBattleNoArmy;
  }
}

// Without defenders in play the stratagem against the base is the first
// option, and it costs the heading draw alone at a range of 5,000.
TEST_F(ArmyStatesTest, UpdateArmyAdvanceOnBaseWithoutDefendersInPlayGoesStraightToTheBaseWaypoint) {
  struct Case {
    const char* name;
    int32_t guard;            // 250 none
    uint32_t guardFlags;      // of the defending army's battle record
    uint8_t guardGroupFlags;  // of its one group
  };
  const Case cases[] = {
      {"no defending army", kBattleNoArmy, 0u, 0},
      {"the defender out of action", 170, kArmyOutOfPlay, 0},
      {"the defender's only group out of action", 170, 0u, kGroupEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fakes() = Board{};
    for (int32_t& side : Fakes().objectSide) side = 2;
    ArmyAiRecord& army = Army(10, 0, 1);
    battle_->sides[0].regularArmies.count = 0;
    ListedArmy(10, 0, 1);
    if (c.guard != kBattleNoArmy) {
      // Close enough to fight the army, were it in play.
      Garrison(kEnemyBase, c.guard, 100000.0f);
      battle_->armies[c.guard].flags = c.guardFlags;
      battle_->groups[c.guard].flags = c.guardGroupFlags;
    } else {
      battle_->bases[kEnemyBase].guardArmy = kBattleNoArmy;
    }
    battle_->sideSetup[10].itemSlots[0] = 40;
    Fakes().stratagemRange = 5000;
    Fakes().usableSlot[0] = 0;
    // A slot against defenders is on offer in every row. Reaching state 33 with a single draw
    // therefore shows that it was passed over because no defender is in play, not because no slot
    // was usable.
    Fakes().usableSlot[1] = 1;
    const BattleBaseRecord& base = battle_->bases[kEnemyBase];
    uint32_t seed = 77u;
    // From seed 77 the draw is 51365, and 51365 % 91 = 41 gives a turn of -4 degrees.
    const int32_t turn = static_cast<int32_t>(Step(&seed) % 91u) - 45;
    const float heading = WrapArmyHeading(std::atan2(army.position.x - base.position[0],
                                                     army.position.z - base.position[2]) +
                                          static_cast<float>(turn) * (3.14159265f / 180.0f));
    const hxgl::S_VECTOR4 point{base.position[0] + std::sin(heading) * 5000.0f, 0.0f,
                                base.position[2] + std::cos(heading) * 5000.0f, 1.0f};
    const int32_t cx = static_cast<int32_t>(point.x / 1000.0f);
    const int32_t cz = static_cast<int32_t>(point.z / 1000.0f);
    BattleRouteMap map(battle_.get());
    map.Cell(cx, cz, kBattleNoRouteNode, kLoneNode);
    EnterArmyStateAtBase(30, &army, kEnemyBase);
    SetRandomSeed(77u);
    Run(30, army);
    EXPECT_EQ(army.state, 33);
    EXPECT_EQ(army.stateGoalNode, kLoneNode);
    EXPECT_FLOAT_EQ(army.stateGoal.x, point.x);
    EXPECT_FLOAT_EQ(army.stateGoal.z, point.z);
    EXPECT_EQ(GetRandomSeed(), seed) << "one draw: the heading";
    map.Cell(cx, cz, kBattleNoRouteNode, kBattleNoRouteNode);
  }
}

// An army already on a node of the base marches into it before anything
// else is weighed, and an ally without an active group is met at node 0.
TEST_F(ArmyStatesTest, UpdateArmyAdvanceOnBaseInsideTheBaseMarchesOnBeforeStandingOff) {
  ArmyAiRecord& army = Army(10, 0, 5);
  ListedArmy(20, 0, 4);
  Garrison(kEnemyBase, 170, 1500.0f);
  // Both kinds of slot are usable and an ally stands near the garrison, so the later options are
  // open as well. The unchanged seed at the end shows that no waypoint was even tried.
  Fakes().usableSlot[0] = 0;
  Fakes().usableSlot[1] = 0;
  EnterArmyStateAtBase(30, &army, kEnemyBase);
  army.heading = 0.4f;
  SetRandomSeed(5u);
  Run(30, army);
  EXPECT_EQ(army.state, 30);
  EXPECT_EQ(army.moveGoalNode, 5);
  EXPECT_EQ(static_cast<int32_t>(army.moveGoal.x) / 1000, 15) << "a free cell of the army's node";
  EXPECT_FLOAT_EQ(army.moveGoalHeading, 0.4f);
  EXPECT_EQ(GetRandomSeed(), 5u) << "no draw";

  // Off the base, the ally's fight comes first; its list position past its
  // groups gives node 0.
  Army(10, 0, 3);
  battle_->armies[20].groupPosition = 5;
  Run(30, army);
  EXPECT_EQ(army.state, 31);
  EXPECT_EQ(army.stateTargetArmy, 20);
  // The position is still that of the ally's node; only the node number falls back to 0.
  ExpectMoveGoal(army, PointOf(4), 0);
  EXPECT_FLOAT_EQ(army.moveGoalHeading, 0.4f);
  // The slots are still usable here, so the untouched seed shows that the standoff is decided
  // before any stratagem is weighed.
  EXPECT_EQ(GetRandomSeed(), 5u);
}

TEST_F(ArmyStatesTest, StratagemWaypointPastTheFieldsEdgeIsKeptOnTheEdge) {
  // The army stands south of the base, so the waypoint against the base
  // lies south of it; with a long range it would fall below z = 0. A seed
  // whose draws take it there is searched for with the generator written
  // out.
  const BattleBaseRecord& base = battle_->bases[kEnemyBase];
  const float baseX = base.position[0];
  const float baseZ = base.position[2];
  const float armyX = baseX;
  const float armyZ = 500.0f;
  constexpr int32_t kRange = 30000;
  uint32_t seed = 0;
  hxgl::S_VECTOR4 point{};
  // Starts at 1 because 0 marks that no seed was found; the assertion after the loop stops the
  // test in that case.
  for (uint32_t tried = 1; tried < 1000; ++tried) {
    uint32_t s = tried;
    const int32_t turn = static_cast<int32_t>(Step(&s) % 91u) - 45;
    const float distance = 5000.0f + static_cast<float>(Step(&s) % static_cast<uint32_t>(kRange - 5000));
    const float heading =
        WrapArmyHeading(std::atan2(armyX - baseX, armyZ - baseZ) + static_cast<float>(turn) * (3.14159265f / 180.0f));
    const float z = baseZ + std::cos(heading) * distance;
    // A whole cell below zero, not just a negative value: the cast to a cell number cuts towards
    // zero, so z = -400 would land in row 0 even without being kept on the edge. The expected
    // point keeps its x and takes z = 0.
    if (z < -1000.0f) {
      seed = tried;
      point = {baseX + std::sin(heading) * distance, 0.0f, 0.0f, 1.0f};
      break;
    }
  }
  ASSERT_NE(seed, 0u);

  ArmyAiRecord& army = Army(10, 0, 3);
  // Only the position is moved; the army's node stays 3. The direction of the throw is worked out
  // from the position.
  army.position.x = armyX;
  army.position.z = armyZ;
  battle_->sideSetup[10].itemSlots[0] = 40;
  Fakes().stratagemRange = kRange;
  Fakes().usableSlot[0] = 0;
  BattleRouteMap map(battle_.get());
  map.Cell(static_cast<int32_t>(point.x / 1000.0f), 0, kBattleNoRouteNode, kLoneNode);
  EnterArmyStateAtBase(30, &army, kEnemyBase);
  SetRandomSeed(seed);
  Run(30, army);
  EXPECT_EQ(army.state, 33);
  EXPECT_FLOAT_EQ(army.stateGoal.x, point.x);
  EXPECT_EQ(army.stateGoal.z, 0.0f);
  EXPECT_EQ(army.stateGoalNode, kLoneNode);
}

// The last row and the last column of the grid take no waypoint: with the
// base 4,500 inside the far edge and the army beyond it, a straight throw
// of 5,000 lands in cell 127, a throw turned by 26 degrees or more in 126.
TEST_F(ArmyStatesTest, StratagemWaypointInTheLastRowOrColumnIsRejected) {
  struct EdgeCase {
    const char* what;
    bool alongX;  // the far edge on x (the last column), else on z
    int32_t cell;
    int32_t state;
  };
  const EdgeCase cases[] = {{"last column", true, 127, 30},
                            {"the column before", true, 126, 33},
                            {"last row", false, 127, 30},
                            {"the row before", false, 126, 33}};
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    BattleBaseRecord& base = battle_->bases[kEnemyBase];
    // Cell 127 begins at 127,000, which is 4,500 away. A turn of 25 degrees still reaches 122,500
    // + 4,532 = 127,032, one of 26 stops at 126,994. Even the full 45 degrees reaches 126,036, so
    // each throw lands in one of the two cells tested.
    const float near = 122500.0f;
    const float middle = 60500.0f;
    base.position[0] = c.alongX ? near : middle;
    base.position[2] = c.alongX ? middle : near;
    ArmyAiRecord& army = Army(10, 0, 3);
    army.position.x = c.alongX ? 127900.0f : middle;
    army.position.z = c.alongX ? middle : 127900.0f;
    battle_->sideSetup[10].itemSlots[0] = 40;
    Fakes().stratagemRange = 5000;
    Fakes().usableSlot[0] = 0;
    // A seed whose one heading draw throws the point into the wanted cell.
    uint32_t seed = 0;
    hxgl::S_VECTOR4 point{};
    for (uint32_t tried = 1; tried < 2000 && seed == 0; ++tried) {
      uint32_t s = tried;
      const int32_t turn = static_cast<int32_t>(Step(&s) % 91u) - 45;
      const float heading =
          WrapArmyHeading(std::atan2(army.position.x - base.position[0], army.position.z - base.position[2]) +
                          static_cast<float>(turn) * (3.14159265f / 180.0f));
      const hxgl::S_VECTOR4 at{base.position[0] + std::sin(heading) * 5000.0f, 0.0f,
                               base.position[2] + std::cos(heading) * 5000.0f, 1.0f};
      if (static_cast<int32_t>((c.alongX ? at.x : at.z) / 1000.0f) == c.cell) {
        seed = tried;
        point = at;
      }
    }
    ASSERT_NE(seed, 0u);
    const int32_t cx = static_cast<int32_t>(point.x / 1000.0f);
    const int32_t cz = static_cast<int32_t>(point.z / 1000.0f);
    BattleRouteMap map(battle_.get());
    // The cell gets the lone node in the rejected rows too, so it is the grid's edge that turns
    // the waypoint down and not a missing node.
    map.Cell(cx, cz, kBattleNoRouteNode, kLoneNode);
    EnterArmyStateAtBase(30, &army, kEnemyBase);
    SetRandomSeed(seed);
    Run(30, army);
    EXPECT_EQ(army.state, c.state);
    if (c.state == 33) {
      EXPECT_EQ(army.stateGoalNode, kLoneNode);
    }
    map.Cell(cx, cz, kBattleNoRouteNode, kBattleNoRouteNode);
  }
}

TEST_F(ArmyStatesTest, AttackObjectMovesOntoAReachableEnemyObject) {
  ArmyAiRecord& army = Army(10, 0, 1);
  PlaceObject(7, 1, PointOf(4, 100.0f));
  army.orderBattleObject = 7;
  // The object to attack comes from the order field, so the state number is all that has to be set
  // by hand.
  army.state = 29;
  Run(29, army);
  EXPECT_EQ(army.state, 29);
  ExpectMoveGoal(army, PointOf(4, 100.0f), 4);

  struct Case {
    const char* name;
    int32_t objectSide;
    int32_t front;
    int32_t object;
  };
  const Case cases[] = {
      {"own side's object", 0, 0, 7},
      {"front of 85", 1, 85, 7},
      {"object not in use", 1, 0, 8},
      {"object index out of range", 1, 0, 200},
  };
  for (const Case& c : cases) {
    Fakes().objectSide[7] = c.objectSide;
    battle_->routeNodes[4].front = static_cast<int8_t>(c.front);
    // The index is kept in one byte; 200 fits into it unchanged and so reaches the handler's range
    // check as 200.
    army.orderBattleObject = static_cast<uint8_t>(c.object);
    army.state = 29;
    Run(29, army);
    EXPECT_EQ(army.state, 0) << c.name;
    ExpectMoveGoal(army, army.position, 1, c.name);
  }
}

// Side 1 reads a node's front value negated, side 0 as it is; 85 stops
// either, and an enemy base on the way stops the attack too.
TEST_F(ArmyStatesTest, AttackObjectReadsTheFrontValueWithTheArmysSide) {
  struct Case {
    const char* name;
    int32_t side;
    int32_t armyNode;
    int32_t front;
    bool attacks;
  };
  // Side 1 reads -84 as 84 and attacks, and reads -85 as 85 and stops, which puts the limit at
  // exactly 85. Side 1 starts from node 6 and passes only its own base; in the last row side 0
  // starts there and finds that base in its way.
  const Case cases[] = {
      {"side 1, front -84", 1, 6, -84, true},
      {"side 1, front -85", 1, 6, -85, false},
      {"side 1, front 85", 1, 6, 85, true},
      {"side 0, front 85", 0, 1, 85, false},
      {"side 0, front -85", 0, 1, -85, true},
      {"side 0 past side 1's base", 0, 6, 0, false},
  };
  for (const Case& c : cases) {
    ArmyAiRecord& army = Army(10, c.side, c.armyNode);
    // Drops the object placed by the row before, whose side may have been the other one.
    Fakes() = {};
    for (int32_t& side : Fakes().objectSide) side = 2;
    PlaceObject(7, 1 - c.side, PointOf(4, 100.0f));
    battle_->routeNodes[4].front = static_cast<int8_t>(c.front);
    army.orderBattleObject = 7;
    army.state = 29;
    Run(29, army);
    EXPECT_EQ(army.state == 29, c.attacks) << c.name;
    const hxgl::S_VECTOR4 expected = c.attacks ? PointOf(4, 100.0f) : army.position;
    ExpectMoveGoal(army, expected, c.attacks ? 4 : c.armyNode, c.name);
  }
}

TEST_F(ArmyStatesTest, StratagemWaypointCastsTheUsableSlotThereAndPays) {
  ArmyAiRecord& army = Army(10, 0, 1);
  army.policyTargetBase = kEnemyBase;
  // The 2 is the slot number that must turn up again in the cast and in the payment below; index 1
  // is the question for a slot against defenders, which state 32 asks.
  Fakes().usableSlot[1] = 2;
  EnterArmyStateAtPoint(32, &army, 3, PointOf(3), 0.5f);
  army.heading = -0.75f;
  Run(32, army);
  EXPECT_EQ(army.state, 32);
  ExpectMoveGoal(army, PointOf(3), 3);
  // On the way the army keeps its own heading, not the arrival heading.
  EXPECT_FLOAT_EQ(army.moveGoalHeading, -0.75f);
  EXPECT_TRUE(Fakes().casts.empty());

  // Close by but on another node: not arrived.
  Army(10, 0, 4, -900.0f);
  Run(32, army);
  EXPECT_EQ(army.state, 32);
  EXPECT_TRUE(Fakes().casts.empty());

  // Moving the army leaves its state and goal as they were, so the same state goes on from here.
  // It now stands on the goal's node, 100 beside the point, and that counts as arrived.
  Army(10, 0, 3, 100.0f);
  Run(32, army);
  EXPECT_EQ(army.state, 0);
  ASSERT_EQ(Fakes().casts.size(), 1u);
  EXPECT_EQ(Fakes().casts[0].army, 10);
  EXPECT_EQ(Fakes().casts[0].slot, 2);
  // The cast goes to the stored waypoint, not to where the army stands, which is 100 further along
  // x.
  EXPECT_FLOAT_EQ(Fakes().casts[0].point.x, PointOf(3).x);
  ASSERT_EQ(Fakes().spent.size(), 1u);
  EXPECT_EQ(Fakes().spent[0], std::make_pair(10, 2));
  // It stops where it is, facing the base its policy aims at (+x).
  ExpectMoveGoal(army, PointOf(3, 100.0f), 3);
  // A quarter turn, pi / 2, is +x when headings start at +z. The 0.5 the state was entered with is
  // not used.
  EXPECT_NEAR(army.moveGoalHeading, 1.5707964f, 1e-4f);

  // State 33 asks for a slot against the base: without one the army
  // stops and ends, casting nothing.
  EnterArmyStateAtPoint(33, &army, 5, PointOf(5), 0.5f);
  army.heading = 0.25f;
  Run(33, army);
  EXPECT_EQ(army.state, 0);
  EXPECT_FLOAT_EQ(army.moveGoalHeading, 0.25f);
  EXPECT_EQ(Fakes().casts.size(), 1u);
  EXPECT_EQ(Fakes().spent.size(), 1u);
  // Armies from 42 on have no slots.
  ArmyAiRecord& other = Army(50, 0, 3);
  EnterArmyStateAtPoint(32, &other, 3, PointOf(3), 0.0f);
  Run(32, other);
  EXPECT_EQ(other.state, 0);
  EXPECT_EQ(Fakes().casts.size(), 1u);
}

}  // namespace
