// The army AI's situation tests, its reactions and the AI requests: the
// situation codes in their order, the go-and-recover, chase and base
// cut-off tests, the retreat, withdraw, chase and retake reactions, and
// the open request claim with its bids and what an applied request writes.

#include "game/battle/ai/army_reactions.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/battle/ai/army_ai_driver.h"
#include "game/battle/ai/army_ai_goals.h"
#include "game/battle/ai/army_ai_requests.h"
#include "tests/support/army_policy_fixture.h"

namespace {

// Shared ground for the tests of request claims, situation codes and reactions. A test sets
// armies, bases and requests directly in the battle and AI records, takes a context for one army
// and calls one function on it, then reads back the order, state or flags that function wrote.
// Tables of cases reuse army 10 and the same records, so a row depends on what earlier rows left
// unless the loop resets it. Distances come from the line of route nodes, where neighbouring nodes
// are 100 apart by route.
class ArmyReactionsTest : public ArmyPolicyFixture {
 public:
  // The case tables' arrangements reach these through the fixture.
  using ArmyAiFixture::battle_;
  using ArmyAiFixture::sim_;
  using ArmyPolicyFixture::Army;
  using ArmyPolicyFixture::Campaign;
  using ArmyPolicyFixture::Player;

  AiRequestRecord& Request(int32_t i) { return sim_->requests.requests[i]; }
  // An open request of `side` aimed at node `node`.
  AiRequestRecord& OpenRequest(int32_t i, int32_t side, int32_t node) {
    // The request's army field is left as it was, which makes this an open request to be bid for.
    // Assigning an army there instead, as other tests do with army 10, gives a request that army
    // claims without a bid.
    AiRequestRecord& request = Request(i);
    request.side = side;
    request.targetNode = node;
    request.order = 5;
    return request;
  }
  // Army 10 of side 0 on node 1 that may withdraw to recover: policy 1,
  // its current group at `strength` thousandths.
  ArmyAiRecord& WeakArmy(int32_t strength) {
    ArmyAiRecord& record = Army(10, 0, 1);
    // This bit is the army's permission to withdraw. Clearing it alone is enough to refuse
    // recovery, so a weak army without it would fail for the wrong reason in every table built on
    // this helper.
    battle_->armies[10].flagsB |= 0x20u;
    battle_->groups[10].leaderFactor = strength;
    // Policy, order and state are set to values that do not hold the army back. Policy 3, order 8
    // or a running state would each bring in another recovery rule beside the strength under test.
    record.policy = 1;
    record.order = 0;
    record.state = 0;
    return record;
  }
};

// ----------------------------------------------------------------- requests

TEST_F(ArmyReactionsTest, TheFirstRequestOfTheArmysSideTakesItsBidAndEndsTheScan) {
  Army(10, 0, 1);
  Request(0).side = 1;  // another side's: passed over
  // Both open requests belong to side 0, and the nearer one, on node 2, comes second in the table.
  // This makes table order and distance disagree, so the result shows that the scan follows the
  // table.
  OpenRequest(1, 0, 3);
  OpenRequest(2, 0, 2);
  ArmyAiContext& context = ContextOf(10);
  EXPECT_FALSE(ClaimAiRequest(context));
  EXPECT_EQ(context.claimedRequest, nullptr);
  EXPECT_EQ(Request(0).bidder, kBattleNoArmy);
  EXPECT_EQ(Request(1).bidder, 10);
  // Node 1 is 200 from node 3 by route, so the bid is 10000 - 20 = 9980. A first bid does not yet
  // claim the request: the call returns false and the context keeps no request.
  EXPECT_EQ(Request(1).bid, 10000 - 200 / 10);
  EXPECT_EQ(Request(2).bidder, kBattleNoArmy) << "the scan stopped at request 1";

  // A nearer army outbids it; a farther one does not, and still stops there.
  Army(11, 0, 3);
  // Army 11 stands on the target node, so its distance is 0 and its bid of 10000 replaces the
  // 9980. Army 12, on node 6, is 300 away and could offer only 9970, so the bidder stays. Its scan
  // ends there too, which is why request 2 remains without a bidder.
  EXPECT_FALSE(ClaimAiRequest(ContextOf(11)));
  EXPECT_EQ(Request(1).bidder, 11);
  EXPECT_EQ(Request(1).bid, 10000);
  Army(12, 0, 6);
  EXPECT_FALSE(ClaimAiRequest(ContextOf(12)));
  EXPECT_EQ(Request(1).bidder, 11);
  EXPECT_EQ(Request(2).bidder, kBattleNoArmy);

  // The bidder takes the request on its next step.
  ArmyAiContext& bidder = ContextOf(11);
  // Claiming takes two calls by the same army: the first records the winning bid, and a later one
  // finds the army still the bidder and hands over the request. Other armies can outbid it in
  // between.
  EXPECT_TRUE(ClaimAiRequest(bidder));
  EXPECT_EQ(bidder.claimedRequest, &Request(1));
}

TEST_F(ArmyReactionsTest, AnAssignedRequestIsClaimedUnlessAnOpenOneComesFirst) {
  Army(10, 0, 1);
  Request(4).army = 10;
  ArmyAiContext& context = ContextOf(10);
  EXPECT_TRUE(ClaimAiRequest(context));
  EXPECT_EQ(context.claimedRequest, &Request(4));
  // An open request of its side earlier in the table ends the scan first.
  OpenRequest(2, 0, 3);
  // The context is fetched anew for the second scan. Army 10 now bids on request 2 and stops, so
  // its own assignment in slot 4 is not reached and no request is claimed in this call.
  ArmyAiContext& again = ContextOf(10);
  EXPECT_FALSE(ClaimAiRequest(again));
  EXPECT_EQ(again.claimedRequest, nullptr);
  EXPECT_EQ(Request(2).bidder, 10);
  // Empty requests (side 2) are never bid for, even by an army of no side.
  ResetAiRequest(&Request(2));
  ArmyAiRecord& sideless = Army(30, kBattleNoSide, 2);
  // The last assigned request is emptied as well, leaving no side 0 request in the table. A plain
  // comparison of sides could otherwise match an army without a side to the empty slots, so the
  // loop checks each slot for a stray bidder.
  ResetAiRequest(&Request(4));
  EXPECT_FALSE(ClaimAiRequest(ContextOf(30)));
  for (const AiRequestRecord& request : sim_->requests.requests) EXPECT_EQ(request.bidder, kBattleNoArmy);
  (void)sideless;
}

TEST_F(ArmyReactionsTest, TheScoreIsTenThousandLessATenthOfTheRouteToTheTarget) {
  const ArmyAiRecord& record = Army(10, 0, 1);
  Army(40, 1, 6);
  struct Case {
    const char* name;
    int32_t targetArmy;
    int32_t targetBase;
    int32_t targetNode;
    int32_t node;
    int32_t score;
  };
  // The target is resolved in the order army, base, node. The first row fills all three and still
  // gives node 6, where army 40 stands: 500 by route, so 10000 - 50 = 9950. Node 7 cannot be
  // reached, and its distance counts as 0xFFFF; integer division makes that 6553, so the score is
  // 3447, low but still positive.
  const Case cases[] = {
      {"the target army's node", 40, 0, 2, 6, 9950},
      {"the target base's node", kBattleNoArmy, 1, 2, 5, 9960},
      {"the request's node", kBattleNoArmy, kBattleNoBase, 2, 2, 9990},
      {"its own node", kBattleNoArmy, kBattleNoBase, 1, 1, 10000},
      {"no way there", kBattleNoArmy, kBattleNoBase, 7, 7, 10000 - 0xFFFF / 10},
  };
  for (const Case& c : cases) {
    AiRequestRecord request;
    ResetAiRequest(&request);
    request.targetArmy = c.targetArmy;
    request.targetBase = c.targetBase;
    request.targetNode = c.targetNode;
    EXPECT_EQ(AiRequestTargetNode(request), c.node) << c.name;
    EXPECT_EQ(ScoreAiRequest(record, request), c.score) << c.name;
  }
}

TEST_F(ArmyReactionsTest, AnAppliedRequestSetsThePolicyOrTheOrderAndEndsTheState) {
  struct Case {
    const char* name;
    int32_t policy;
    int32_t order;
    int32_t targetArmy;
    int32_t targetBase;
    int32_t targetNode;
    int32_t wantPolicy;
    int32_t wantPolicyArmy;
    int32_t wantPolicyBase;
    int32_t wantPolicyNode;
    int32_t wantOrder;
    int32_t wantOrderArmy;
    int32_t wantOrderBase;
    int32_t wantOrderNode;
  };
  const int32_t none = kBattleNoRouteNode;
  // Policy 10 and order 40 mean that the request carries none, while 250, 20 and 128 stand for no
  // army, base and node. A policy row clears the order, whose goal node then falls back to 1,
  // where army 10 stands. An order row leaves the policy untouched, and its goal node follows the
  // target: 6 for army 40, 5 for base 1. Indices past the tables, such as 300, count as no target.
  const Case cases[] = {
      {"policy on an army", 3, 40, 40, 20, 128, 3, 40, 20, none, 0, 250, 20, 1},
      {"policy at a base", 4, 40, 250, 1, 128, 4, 250, 1, none, 0, 250, 20, 1},
      {"policy at a point", 4, 40, 250, 20, 3, 4, 250, 20, 3, 0, 250, 20, 1},
      {"policy without a target", 2, 40, 250, 20, 128, 2, 250, 20, none, 0, 250, 20, 1},
      {"order on an army", 10, 3, 40, 20, 128, 10, 250, 20, none, 3, 40, 20, 6},
      {"order at a base", 10, 6, 250, 1, 128, 10, 250, 20, none, 6, 250, 1, 5},
      {"order at a point", 10, 5, 250, 20, 3, 10, 250, 20, none, 5, 250, 20, 3},
      {"order at node 0 has no point", 10, 5, 250, 20, 0, 10, 250, 20, none, 5, 250, 20, 1},
      {"indices out of range", 10, 5, 300, 25, 200, 10, 250, 20, none, 5, 250, 20, 1},
  };
  Army(40, 1, 6);
  for (const Case& c : cases) {
    ArmyAiRecord& record = Army(10, 0, 1);
    record.policy = 10;
    record.order = 0;
    // The army starts each row in a state aimed at base 1, so the closing checks for state 0 and
    // no state target show that applying the request ended it.
    EnterArmyStateAtBase(9, &record, 1);
    AiRequestRecord request;
    ResetAiRequest(&request);
    request.policy = c.policy;
    request.order = c.order;
    request.targetArmy = c.targetArmy;
    request.targetBase = c.targetBase;
    request.targetNode = c.targetNode;
    request.position = hxgl::S_VECTOR4{13500.0f, 0.0f, 10500.0f, 1.0f};
    ArmyAiContext& context = ContextOf(10);
    context.claimedRequest = &request;
    ApplyAiRequest(context);
    EXPECT_EQ(record.policy, c.wantPolicy) << c.name;
    EXPECT_EQ(record.policyTargetArmy, c.wantPolicyArmy) << c.name;
    EXPECT_EQ(record.policyTargetBase, c.wantPolicyBase) << c.name;
    EXPECT_EQ(record.policyGoalNode, c.wantPolicyNode) << c.name;
    EXPECT_EQ(record.order, c.wantOrder) << c.name;
    EXPECT_EQ(record.orderTargetArmy, c.wantOrderArmy) << c.name;
    EXPECT_EQ(record.orderTargetBase, c.wantOrderBase) << c.name;
    EXPECT_EQ(record.orderGoalNode, c.wantOrderNode) << c.name;
    EXPECT_EQ(record.state, 0) << c.name;
    EXPECT_EQ(record.stateTargetBase, kBattleNoBase) << c.name;
  }
}

TEST_F(ArmyReactionsTest, AnOrderRequestCarriesItsItemSlotAndItsTimedReset) {
  ArmyAiRecord& record = Army(10, 0, 1);
  GetGameModeState()->frameCounter.store(100);
  AiRequestRecord request;
  ResetAiRequest(&request);
  request.order = 35;
  // The request's value has more bits than the army keeps: 0x102 arrives as 2. The delay counts
  // from the current frame, so 100 + 30 gives a reset time of 130.
  request.itemSlot = 0x102;
  request.delay = 30;
  ArmyAiContext& context = ContextOf(10);
  context.claimedRequest = &request;
  ApplyAiRequest(context);
  EXPECT_EQ(record.order, 35);
  EXPECT_EQ(record.itemSlot, 2);
  EXPECT_NE(record.flags & kArmyAiTimedResetPending, 0u);
  EXPECT_EQ(record.resetTime, 130u);
  // Another order leaves the item slot alone; a request with neither a
  // policy nor an order changes nothing, nor does no request.
  request.order = 5;
  request.itemSlot = 4;
  ApplyAiRequest(context);
  EXPECT_EQ(record.itemSlot, 2);
  // State 9 serves as a marker. Since an applied request ends the state, finding 9 afterwards
  // shows that the call returned without acting, first for an emptied request and then for a null
  // one.
  record.state = 9;
  ResetAiRequest(&request);
  ApplyAiRequest(context);
  EXPECT_EQ(record.order, 5);
  EXPECT_EQ(record.state, 9);
  context.claimedRequest = nullptr;
  record.policy = 10;
  ApplyAiRequest(context);
  EXPECT_EQ(record.state, 9);
}

// -------------------------------------------------------- situation codes

TEST_F(ArmyReactionsTest, TheFirstSituationTestThatHoldsGivesTheCodeAndResetsTheTask) {
  struct Case {
    const char* name;
    // A plain function pointer suffices because the lambdas capture nothing. They receive the
    // fixture as ArmyReactionsTest&, and C++ does not let a derived test class reach protected
    // base members through that type, hence the public using declarations in the fixture.
    void (*arrange)(ArmyReactionsTest&);
    int32_t code;
  };
  // Each row sets up one situation on an otherwise idle army, so the table fixes which code
  // belongs to which condition. Code 0 comes from a state goal on node 7, which has no route from
  // node 1. Code 7 is the result when no test holds.
  const Case cases[] = {
      {"retreat flag", [](ArmyReactionsTest& t) { t.battle_->armies[10].flags |= 0x8u; }, 1},
      {"retreat order", [](ArmyReactionsTest& t) { t.sim_->armies[10].order = 9; }, 1},
      {"own request", [](ArmyReactionsTest& t) { t.sim_->requests.firstSecondary[10].army = 10; }, 2},
      {"assigned request", [](ArmyReactionsTest& t) { t.Request(7).army = 10; }, 3},
      {"cut off",
       [](ArmyReactionsTest& t) {
         t.sim_->armies[10].order = 2;
         t.sim_->armies[10].state = 5;
         t.sim_->armies[10].stateGoalNode = 7;
       },
       0},
      {"weak", [](ArmyReactionsTest& t) { t.WeakArmy(300); }, 4},
      {"a player to chase",
       [](ArmyReactionsTest& t) {
         t.sim_->armies[10].policy = 1;
         t.Army(40, 1, 2);
         t.Player(0, 40, 1, 3);
         t.sim_->armies[10].engagedArmy = &t.sim_->armies[40];
       },
       5},
      {"order base cut off",
       [](ArmyReactionsTest& t) {
         t.Campaign();
         SetArmyOrderAtBase(4, &t.sim_->armies[10], 1);
       },
       6},
      {"nothing", [](ArmyReactionsTest&) {}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    Players().clear();
    PlayerArmies()[0] = kBattleNoArmy;
    // The rows share one request table. An assignment left over from the row for code 3 would
    // still be found by the later rows and hide the situation they arrange.
    for (AiRequestRecord& request : sim_->requests.requests) ResetAiRequest(&request);
    ResetAiRequest(&sim_->requests.firstSecondary[10]);
    ArmyAiRecord& record = Army(10, 0, 1);
    battle_->armies[10].flags = 0;
    battle_->armies[10].flagsB = 0;
    record.policy = 10;
    record.order = 0;
    record.state = 0;
    record.stateGoalNode = 1;
    record.engagedArmy = nullptr;
    c.arrange(*this);
    // The context starts with -1, which is no situation code, so the expected 0 of the cut-off row
    // must have been written by the call.
    ArmyAiContext& context = ContextOf(10, -1);
    ClassifyArmySituation(context);
    EXPECT_EQ(context.situation, c.code);
    // The reset is visible in the rows that give the army a task first: order 9, order 2 with
    // state 5, and order 4 at base 1. The other rows already start with order and state 0.
    if (c.code != 7) {
      EXPECT_EQ(record.order, 0);
      EXPECT_EQ(record.state, 0);
    }
  }
}

TEST_F(ArmyReactionsTest, AStrongerArmyRecoversWhenItsOtherGroupsAreSpent) {
  struct Case {
    const char* name;
    int32_t strength;     // the current group's, in thousandths
    int32_t groups;       // in the army's list
    int32_t out;          // of them out of play (from the last)
    int32_t otherRemain;  // the other groups' strength out of 100 each
    bool recovers;
  };
  // At 400 or less the current group alone decides. Above that, the groups out of play matter:
  // with none out the army stays, however weak the others are; with two of three out it goes,
  // however strong they are; with one out the others must be below 0.4. Here 39 of 100 recovers
  // and 40 does not, whereas the current group's own limit includes 0.4.
  const Case cases[] = {
      {"at 0.4 itself", 400, 1, 0, 100, true},
      {"three groups in play", 500, 3, 0, 10, false},
      {"two groups out", 500, 3, 2, 100, true},
      {"none out", 500, 2, 0, 10, false},
      {"one out, the others spent", 500, 3, 1, 39, true},
      {"one out, the others at exactly 0.4", 500, 3, 1, 40, false},
  };
  for (const Case& c : cases) {
    ArmyAiRecord& record = WeakArmy(c.strength);
    for (int32_t g = 1; g < c.groups; ++g) {
      AddGroup(10, 10 + g);
      battle_->groups[10 + g].strength = c.otherRemain;
      battle_->groups[10 + g].strengthMax = 100;
    }
    // Groups are taken out from the end of the list: with three groups and two out, these are 12
    // and 11. Group 10, whose strength the row sets, stays in play.
    for (int32_t g = 0; g < c.out; ++g) battle_->groups[10 + c.groups - 1 - g].flags = kGroupOut;
    EXPECT_EQ(NeedsArmyRecovery(record), c.recovers) << c.name;
  }
}

TEST_F(ArmyReactionsTest, RecoveryNeedsASafeOwnBaseAndAnArmyFreeToGo) {
  struct Case {
    const char* name;
    void (*arrange)(ArmyReactionsTest&);
  };
  // Each row spoils one condition for an army that would otherwise recover, as the check before
  // the loop confirms. The loop therefore has to restore the flags, the side's turn flag and base
  // 0 before arranging the next row, or a refusal could come from an earlier one.
  const Case cases[] = {
      {"held back", [](ArmyReactionsTest& t) { t.battle_->armies[10].flags |= 0x2u; }},
      {"may not withdraw", [](ArmyReactionsTest& t) { t.battle_->armies[10].flagsB = 0; }},
      {"its side presses on", [](ArmyReactionsTest& t) { t.battle_->sides[0].turnFlag = 0x2; }},
      {"already withdrawing", [](ArmyReactionsTest& t) { t.sim_->armies[10].order = 8; }},
      {"a policy that holds it", [](ArmyReactionsTest& t) { t.sim_->armies[10].policy = 3; }},
      {"its base under attack", [](ArmyReactionsTest& t) { t.battle_->bases[0].baseFlags |= 0x4u; }},
      {"no base of its side", [](ArmyReactionsTest& t) { t.battle_->bases[0].owner = 1; }},
      {"busy, and the roll fails", [](ArmyReactionsTest& t) { t.sim_->armies[10].state = 5; }},
  };
  WeakArmy(300);
  EXPECT_TRUE(NeedsArmyRecovery(sim_->armies[10])) << "idle and weak";
  for (const Case& c : cases) {
    ArmyAiRecord& record = WeakArmy(300);
    battle_->armies[10].flags = 0;
    battle_->sides[0].turnFlag = 0;
    battle_->bases[0].baseFlags = 0;
    battle_->bases[0].owner = 0;
    c.arrange(*this);
    EXPECT_FALSE(NeedsArmyRecovery(record)) << c.name;
  }
  // The way home past an enemy base is barred.
  battle_->bases[0].owner = 0;
  // Base 0 on node 2 is again side 0's, but the route from node 6 leads over node 5, where side 1
  // holds base 1. Strength, policy and permission match the helper's weak army, so the position is
  // what bars the recovery.
  ArmyAiRecord& beyond = Army(10, 0, 6);
  battle_->armies[10].flagsB |= 0x20u;
  battle_->groups[10].leaderFactor = 300;
  beyond.policy = 1;
  EXPECT_FALSE(NeedsArmyRecovery(beyond)) << "past side 1's base on node 5";
}

TEST_F(ArmyReactionsTest, AStrongArmyChasesAPlayerNoRegularArmyAttacks) {
  Army(40, 1, 2);
  Player(0, 40, 1, 3);
  ArmyAiRecord& record = Army(10, 0, 1);
  record.policy = 1;
  record.engagedArmy = &sim_->armies[40];
  EXPECT_TRUE(ShouldChasePlayer(record));
  // The limit of 700 thousandths is inclusive: 699 refuses the chase and 700 allows it.
  battle_->groups[10].leaderFactor = 699;
  EXPECT_FALSE(ShouldChasePlayer(record)) << "below 0.7";
  battle_->groups[10].leaderFactor = 700;
  EXPECT_TRUE(ShouldChasePlayer(record));
  ArmyAiRecord& rival = Army(20, 0, 1);
  SetArmyOrderOnArmy(3, &rival, 40);
  EXPECT_FALSE(ShouldChasePlayer(record)) << "army 20 attacks the player";
  // The rival keeps its order 3 on army 40 and loses only its flags, so the search for other
  // attackers must look at whether an army is active as well as at its order.
  rival.flags = 0;
  EXPECT_TRUE(ShouldChasePlayer(record)) << "an inactive rival does not count";
  Player(0, 40, 1, kBattleNoUnit);
  EXPECT_FALSE(ShouldChasePlayer(record)) << "the player's unit is not in the field";
  // Player 0 now has army 41, while army 10 is still engaged with army 40. The chase depends on
  // the engaged army being a player's, so it is refused although a player is in the field.
  Player(0, 41, 1, 3);
  EXPECT_FALSE(ShouldChasePlayer(record)) << "not a player's army";
}

TEST_F(ArmyReactionsTest, AnOrderBaseIsCutOffWithoutANeighbourOfTheArmysSideInPlay) {
  ArmyAiRecord& record = Army(10, 0, 1);
  PlaceBase(2, 4, 1);
  SetArmyOrderAtBase(4, &record, 2);
  BattleBaseRecord& base = battle_->bases[2];
  for (uint8_t& n : base.neighbours) n = kBattleNoBase;
  EXPECT_FALSE(IsOrderBaseCutOff(record)) << "not a campaign battle";
  Campaign();
  EXPECT_TRUE(IsOrderBaseCutOff(record)) << "no neighbour at all";
  // The list now reads base 1, then base 0. Base 1 belongs to side 1 and does not help, so the
  // search has to go on to the second slot to find the link to side 0.
  base.neighbours[0] = 1;
  base.neighbours[1] = 0;
  EXPECT_FALSE(IsOrderBaseCutOff(record)) << "base 0 is side 0's and in play";
  battle_->bases[0].connected = 0;
  EXPECT_TRUE(IsOrderBaseCutOff(record)) << "base 0 is out of play";
  // Base 0 moves behind an empty slot and is put back in play. It would count if it were read, so
  // the result shows that the first empty slot ends the list; neighbours must be stored without
  // gaps.
  base.neighbours[1] = kBattleNoBase;
  base.neighbours[2] = 0;
  battle_->bases[0].connected = 1;
  EXPECT_TRUE(IsOrderBaseCutOff(record)) << "slots after the first empty one are not read";
  SetArmyOrderAtBase(4, &record, 0);
  EXPECT_FALSE(IsOrderBaseCutOff(record)) << "the side's main base";
  // Base 2 still has no usable neighbour, so only the order number differs from the earlier
  // checks: order 4 is subject to the cut-off test and order 6 is not.
  SetArmyOrderAtBase(6, &record, 2);
  EXPECT_FALSE(IsOrderBaseCutOff(record)) << "order 6";
}

// --------------------------------------------------------------- reactions

TEST_F(ArmyReactionsTest, TheRetreatTakesTheRetreatSlotElseTheSidesRetreatNode) {
  // Every entry is first set to node 0x80, meaning no node, so that entries 2 and 5 are the only
  // retreat nodes on offer. Entry 0 stays without a node, which the last part of the test uses.
  for (BattleAreaEntry& entry : battle_->areas) entry = BattleAreaEntry{0x80, 20, {0, 0}};
  battle_->areas[2] = BattleAreaEntry{4, 20, {0, 0}};
  battle_->areas[5] = BattleAreaEntry{3, 20, {0, 0}};
  ArmyAiRecord& record = Army(10, 0, 1);
  ArmyAiContext& context = ContextOf(10, 1);
  EXPECT_FALSE(ReactWithRetreat(context)) << "no retreat flag";
  battle_->armies[10].flags |= 0x8u;
  record.retreatSlot = 2;
  EXPECT_TRUE(ReactWithRetreat(context));
  EXPECT_EQ(record.order, 9);
  EXPECT_EQ(record.orderGoalNode, 4);
  EXPECT_FLOAT_EQ(record.orderGoal.x, battle_->routeNodes[4].position[0]);
  EXPECT_NE(record.flags & kArmyAiRetreatFromTable, 0u);
  // Without a slot, the side's retreat node: the nearest open entry (3).
  record.flags &= ~kArmyAiRetreatFromTable;
  // Slot 24 stands for no slot. From node 1, node 3 is 200 away and node 4 is 300, so the fallback
  // picks entry 5 although entry 2 comes before it. The table flag was cleared beforehand to show
  // that the fallback does not set it.
  record.retreatSlot = 24;
  EXPECT_TRUE(ReactWithRetreat(context));
  EXPECT_EQ(record.orderGoalNode, 3);
  EXPECT_EQ(record.flags & kArmyAiRetreatFromTable, 0u);
  // A slot naming no node falls back the same way.
  record.retreatSlot = 0;
  EXPECT_TRUE(ReactWithRetreat(context));
  EXPECT_EQ(record.orderGoalNode, 3);
}

TEST_F(ArmyReactionsTest, TheReactionComesFirstAndThePolicyWhenItDoesNotAct) {
  ArmyAiRecord& record = Army(10, 0, 1);
  record.policy = 4;
  record.retreatSlot = 24;
  // Code 1 without the retreat flag: the policy (4, move) chooses order 5.
  ChooseArmyReaction(ContextOf(10, 1));
  EXPECT_EQ(record.order, 5);
  // Code 4 with a safe base: withdraw (order 8), the policy not run.
  SetArmyOrder(0, &record);
  // The code in the context is enough: the army was not weakened here, yet it withdraws. Deciding
  // whether recovery is needed belongs to the classification, while the reaction still checks for
  // a base it can go to.
  ChooseArmyReaction(ContextOf(10, 4));
  EXPECT_EQ(record.order, 8);
  // With that base under attack the withdrawal does not act.
  SetArmyOrder(0, &record);
  battle_->bases[0].baseFlags |= 0x4u;
  // The direct call shows the refusal itself. The next call goes through the chooser, which takes
  // that false as the sign to run policy 4, and so ends with order 5 instead of 8.
  EXPECT_FALSE(ReactWithWithdrawal(ContextOf(10, 4)));
  ChooseArmyReaction(ContextOf(10, 4));
  EXPECT_EQ(record.order, 5);
  // No policy: nothing at all.
  SetArmyOrder(0, &record);
  // Policy 10 has no handler, so the chooser must cope with a null entry when it falls through to
  // the policy.
  record.policy = 10;
  ChooseArmyReaction(ContextOf(10, 7));
  EXPECT_EQ(record.order, 0);
}

TEST_F(ArmyReactionsTest, TheChaseAttacksThePlayerAndCallsHimFromAfar) {
  ArmyAiRecord& player = Army(40, 1, 2, 1800.0f);
  Player(0, 40, 1, 3);
  ArmyAiRecord& record = Army(10, 0, 2);
  // The reaction takes its target from the engaged army and does not search for a player, so this
  // pointer has to be set before the call.
  record.engagedArmy = &player;
  EXPECT_TRUE(ReactWithPlayerChase(ContextOf(10, 5)));
  EXPECT_EQ(record.order, 3);
  EXPECT_EQ(record.orderTargetArmy, 40);
  EXPECT_NE(record.flags & kArmyAiChasingPlayer, 0u);
  ASSERT_EQ(Events().size(), 1u) << "1800 apart: the player is called";
  EXPECT_EQ(Events()[0].kind, 2);
  EXPECT_EQ(Events()[0].army, 10);
  EXPECT_EQ(Events()[0].second, 40);
  EXPECT_NE(battle_->armies[10].flags & 0x200u, 0u);
  // After the call from 1800 away this flag is clear, and after the chase at 1000 it is set. The
  // posted event and the battle army's 0x200 flag are what mark the far case.
  EXPECT_EQ(record.flags & kArmyAiCalledPlayer, 0u);
  // Within 1500 the army keeps its call flag and posts nothing.
  player.position.x = record.position.x + 1000.0f;
  EXPECT_TRUE(ReactWithPlayerChase(ContextOf(10, 5)));
  EXPECT_NE(record.flags & kArmyAiCalledPlayer, 0u);
  EXPECT_EQ(Events().size(), 1u);
  // An engaged army that is no player's: no chase.
  Army(41, 1, 2);
  record.engagedArmy = &sim_->armies[41];
  SetArmyOrder(0, &record);
  EXPECT_FALSE(ReactWithPlayerChase(ContextOf(10, 5)));
  EXPECT_EQ(record.order, 0);
}

TEST_F(ArmyReactionsTest, TheRetakeGoesForAFrontBaseElseTheMainBaseElseAnOwnBase) {
  ArmyAiRecord& record = Army(10, 0, 3);
  EXPECT_FALSE(ReactWithRetake(ContextOf(10, 6))) << "not a campaign battle";
  Campaign();
  // Side 1's base 1 lies beside side 0's base 0, in play: retake it.
  battle_->bases[1].neighbours[0] = 0;
  EXPECT_TRUE(ReactWithRetake(ContextOf(10, 6)));
  EXPECT_EQ(record.order, 39);
  EXPECT_EQ(record.orderTargetBase, 1);
  // Without a front base: the side's main base when another side holds it.
  battle_->bases[1].neighbours[0] = kBattleNoBase;
  // With base 0 handed to side 1, side 0 holds no base that could border an enemy one, so the
  // choice falls to its own main base in other hands.
  PlaceBase(0, 2, 1);
  EXPECT_TRUE(ReactWithRetake(ContextOf(10, 6)));
  EXPECT_EQ(record.orderTargetBase, 0);
  // Else the nearest own base in play (base 2 on node 4 rather than 3 on 6).
  PlaceBase(0, 2, 0);
  PlaceBase(2, 4, 0);
  PlaceBase(3, 6, 0);
  // Base 0 on node 2 and base 2 on node 4 are both 100 from the army on node 3. This flag takes
  // base 0 out of the choice, leaving base 2 at 100 against base 3 at 300.
  battle_->bases[0].baseFlags |= 0x8u;
  EXPECT_TRUE(ReactWithRetake(ContextOf(10, 6)));
  EXPECT_EQ(record.orderTargetBase, 2);
  // None left: no reaction.
  for (int32_t b : {2, 3}) battle_->bases[b].connected = 0;
  SetArmyOrder(0, &record);
  EXPECT_FALSE(ReactWithRetake(ContextOf(10, 6)));
  EXPECT_EQ(record.order, 0);
  record.flags |= kArmyAiStationary;
  // Base 2 is back in play and would be chosen again, so the refusal can only come from the
  // stationary flag.
  battle_->bases[2].connected = 1;
  EXPECT_FALSE(ReactWithRetake(ContextOf(10, 6))) << "a stationary army";
}

}  // namespace
