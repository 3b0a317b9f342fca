// The army AI driver: its cadence (the step countdown from army index mod
// 12, the timers on every step), the players' armies, the flag rules, the
// engagement, the situation classification, the claimed request's life of
// one handler step, the goal operations and the idle heading.

#include "game/battle/ai/army_ai_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "game/battle/ai/ai_state_table.h"
#include "game/battle/ai/army_ai_goals.h"
#include "game/battle/ai/army_ai_requests.h"
#include "tests/support/army_ai_fixture.h"

namespace {

// Stored in the mode's flagsA, this bit makes the driver run handler steps for an army listed in
// PlayerArmies(); without it such an army gets none.
constexpr uint32_t kPlayersSteered = 0x2u;

// The tests work at two levels. Some call UpdateArmyAi, which runs the timers, the engagement and,
// when the countdown allows, a handler step. Others call one stage directly with an ArmyAiContext
// of their own, so that no later stage can change the result before it is checked.
class ArmyAiDriverTest : public ArmyAiFixture {
 protected:
  // Runs `steps` driver calls on army `army` and returns the steps (from 1)
  // on which a handler step ran: flag 0x4, set before each call, is
  // cleared only by a handler step.
  std::vector<int32_t> HandlerSteps(int32_t army, int32_t steps) {
    // The countdown lives in the record and carries over between calls, so the returned numbers
    // count from this call and match the index phase only for a freshly activated army.
    std::vector<int32_t> ran;
    ArmyAiRecord& record = sim_->armies[army];
    for (int32_t step = 1; step <= steps; ++step) {
      // Set again on each pass, because a flag cleared by one handler step would otherwise stay
      // clear and make every later step look like a handler step.
      record.flags |= kArmyAiStepFlag;
      UpdateArmyAi(&sim_->armyContext, &record);
      if ((record.flags & kArmyAiStepFlag) == 0) ran.push_back(step);
    }
    return ran;
  }

  // Side 0 fights side 1 and side 1 fights side 0.
  void SidesFightEachOther() {
    // Bit n of a side's relation mask marks side n as an opponent: 0x2 on side 0 names side 1, and
    // 0x1 on side 1 names side 0. Both directions are set.
    battle_->sides[0].relationMask = 0x2u;
    battle_->sides[1].relationMask = 0x1u;
  }
};

// ----------------------------------------------------------------- cadence

TEST_F(ArmyAiDriverTest, HandlerStepsComeEveryTwelveStepsFromTheIndexPhase) {
  struct Case {
    int32_t army;
    std::vector<int32_t> steps;
  };
  // The countdown starts at army mod 12, falls by one a step and fires at 0, after which it is
  // loaded with 12. Army 2 goes 2, 1, 0 and fires on step 2, then on 14 and 26. Army 23 starts at
  // 11 and fires on 11 and 23; its next step, 35, is past the 30 run here. Armies 0 and 1 both
  // fire on step 1, since a countdown already at 0 fires at once.
  const Case cases[] = {
      {0, {1, 13, 25}}, {1, {1, 13, 25}}, {13, {1, 13, 25}}, {2, {2, 14, 26}}, {11, {11, 23}}, {23, {11, 23}},
  };
  for (const Case& c : cases) {
    ActivateArmy(c.army, 0, 3);
    EXPECT_EQ(HandlerSteps(c.army, 30), c.steps) << "army " << c.army;
  }
}

TEST_F(ArmyAiDriverTest, InactiveRecordIsSkippedTimersIncluded) {
  ArmyAiRecord& record = sim_->armies[5];
  record.stepTimer = 10;
  // Assigned rather than or-ed, so the active flag is certainly clear while a timed reset is
  // pending. The reset must not fire on an inactive record, and order 4 has to survive.
  record.flags = kArmyAiTimedResetPending;
  record.order = 4;
  GetGameModeState()->frameCounter.store(1000);
  UpdateArmyAi(&sim_->armyContext, &record);
  EXPECT_EQ(record.stepTimer, 10);
  EXPECT_EQ(record.stepCountdown, 5);
  EXPECT_EQ(record.order, 4);
  // Even for a skipped record the context is pointed at it and the claimed request is cleared, so
  // nothing claimed for an earlier army is left in the shared context.
  EXPECT_EQ(sim_->armyContext.record, &record);
  EXPECT_EQ(sim_->armyContext.claimedRequest, nullptr);
}

TEST_F(ArmyAiDriverTest, StepTimerFallsByOneOnEveryStepDownToZero) {
  ArmyAiRecord& record = ActivateArmy(5, 0, 3);
  record.stepTimer = 3;
  // Army 5 reaches its first handler step only on step 5, so the fall from 3 to 0 on the first
  // three steps shows that this timer does not wait for the handler. At 0 it stays at 0 instead of
  // wrapping.
  const uint16_t expected[] = {2, 1, 0, 0, 0, 0};
  for (uint16_t value : expected) {
    UpdateArmyAi(&sim_->armyContext, &record);
    EXPECT_EQ(record.stepTimer, value);
  }
}

TEST_F(ArmyAiDriverTest, TimedResetFiresOnAnyStepOnceTheFrameCounterReachesIt) {
  ArmyAiRecord& record = ActivateArmy(6, 0, 3, 2000.0f, 3000.0f);
  record.heading = 0.5f;
  record.flags |= kArmyAiTimedResetPending;
  record.resetTime = 100;
  // The order, state and move goals are all sent to (9000, 9000), away from the army at (2000,
  // 3000), so that the reset has to show in each of the three.
  SetArmyOrderAtPoint(5, &record, 9, hxgl::S_VECTOR4{9000.0f, 0.0f, 9000.0f, 1.0f}, 0.0f);
  EnterArmyStateAtPoint(5, &record, 9, hxgl::S_VECTOR4{9000.0f, 0.0f, 9000.0f, 1.0f}, 0.0f);
  record.moveGoal = hxgl::S_VECTOR4{9000.0f, 0.0f, 9000.0f, 1.0f};

  GetGameModeState()->frameCounter.store(99);
  UpdateArmyAi(&sim_->armyContext, &record);  // countdown 6 -> 5: no handler step
  EXPECT_EQ(record.order, 5);
  EXPECT_NE(record.flags & kArmyAiTimedResetPending, 0u);

  // The reset is due when the counter equals resetTime, not only once it has passed it: 99 leaves
  // everything alone and 100 fires. It clears the order and state, brings the goals back to the
  // army's own place, node and heading, and drops the pending flag so that it happens once.
  GetGameModeState()->frameCounter.store(100);
  UpdateArmyAi(&sim_->armyContext, &record);  // 5 -> 4: still no handler step
  EXPECT_EQ(record.stepCountdown, 4);
  EXPECT_EQ(record.order, 0);
  EXPECT_EQ(record.state, 0);
  EXPECT_EQ(record.orderGoal.x, 2000.0f);
  EXPECT_EQ(record.stateGoalNode, 3);
  EXPECT_EQ(record.moveGoal.x, 2000.0f);
  EXPECT_EQ(record.moveGoal.z, 3000.0f);
  EXPECT_EQ(record.moveGoalNode, 3);
  EXPECT_EQ(record.moveGoalHeading, 0.5f);
  EXPECT_EQ(record.flags & kArmyAiTimedResetPending, 0u);
}

// ------------------------------------------------------------ players' armies

TEST_F(ArmyAiDriverTest, PlayersArmyRunsNoHandlerButIsRefreshedEveryStep) {
  ArmyAiRecord& record = ActivateArmy(0, 0, 3, 4000.0f, 4000.0f);
  // The army is entered in the second player's slot, while the neighbouring tests use the first,
  // so both slots have to be searched.
  PlayerArmies()[1] = 0;
  record.policy = 1;
  EXPECT_TRUE(HandlerSteps(0, 13).empty());
  // Army 0 would otherwise have fired on steps 1 and 13. The countdown stays at 0 instead of being
  // loaded with 12, because no handler step ran.
  EXPECT_EQ(record.stepCountdown, 0);
  EXPECT_EQ(record.policy, 0);
  // A stray move goal lasts only until the next driver step, which overwrites it with the army's
  // present position and node.
  record.moveGoal = hxgl::S_VECTOR4{1.0f, 0.0f, 1.0f, 1.0f};
  UpdateArmyAi(&sim_->armyContext, &record);
  EXPECT_EQ(record.moveGoal.x, 4000.0f);
  EXPECT_EQ(record.moveGoalNode, 3);
}

TEST_F(ArmyAiDriverTest, PlayersArmyUnderModeFlag2IsSteeredLikeAnyOther) {
  ActivateArmy(2, 0, 3);
  PlayerArmies()[0] = 2;
  GetGameModeState()->flagsA.store(kPlayersSteered);
  EXPECT_EQ(HandlerSteps(2, 14), (std::vector<int32_t>{2, 14}));
  EXPECT_EQ(sim_->armies[2].policy, 0);
}

TEST_F(ArmyAiDriverTest, PlayersEngagementIsTheArmyItsGroupFights) {
  ArmyAiRecord& record = ActivateArmy(0, 0, 3);
  ActivateArmy(40, 1, 5);
  PlayerArmies()[0] = 0;
  PlayerGroups()[0] = 10;
  AddGroup(0, 10);
  GroupAiRecord& enemy = AddGroup(40, 20);
  // The army's opponent is found through the player's group: group 10 points at group 20, whose
  // army is 40. The pointer counts only while the group's flag 0x2 is set.
  sim_->groups[10].engagedGroup = &enemy;
  sim_->groups[10].flags |= 0x2u;
  UpdateArmyAi(&sim_->armyContext, &record);
  EXPECT_EQ(record.engagedArmy, &sim_->armies[40]);
  EXPECT_NE(record.flags & kArmyAiEngaged, 0u);

  // Only the flag is cleared and engagedGroup still points at the enemy, so the engagement has to
  // end on the flag alone.
  sim_->groups[10].flags &= ~0x2u;
  UpdateArmyAi(&sim_->armyContext, &record);
  EXPECT_EQ(record.engagedArmy, nullptr);
  EXPECT_EQ(record.flags & kArmyAiEngaged, 0u);
}

// ------------------------------------------------------------------- flags

TEST_F(ArmyAiDriverTest, FlagRules) {
  struct Case {
    int32_t groupsInPlay;
    int32_t groupsOut;
    int32_t countWord;
    uint8_t holdByte;
    bool weak;
    bool holdKept;
  };
  // With a count word of 4 the weak flag is set for no group or two groups in play, but not for
  // exactly one; with a count word of 3 two groups do not set it. Groups that are out are not
  // counted: one in play and two out reads as one. The hold flag survives only where the hold byte
  // is not zero.
  const Case cases[] = {
      {0, 0, 4, 0, true, false},  {1, 0, 4, 0, false, false}, {2, 0, 4, 1, true, true},
      {2, 0, 3, 1, false, true},  {1, 2, 9, 0, false, false}, {0, 1, 4, 0, true, false},
  };
  int32_t army = 30;
  for (const Case& c : cases) {
    ArmyAiRecord& record = ActivateArmy(army, 1, 3);
    // Numbering from twice the army index lets ranges touch: army 34 takes groups 68 to 70 and
    // army 35 takes 70 again. That does no harm, because army 34 has been checked by then.
    int32_t group = army * 2;
    for (int32_t i = 0; i < c.groupsInPlay; ++i) AddGroup(army, group++);
    for (int32_t i = 0; i < c.groupsOut; ++i) battle_->groups[AddGroup(army, group++).group].flags = kGroupEmpty;
    battle_->sides[1].countWord = c.countWord;
    record.holdByte = c.holdByte;
    // The weak flag starts as the opposite of the expected result, so the update must really set
    // or clear it. The hold flag always starts set, so the cases show whether it is dropped or
    // kept.
    record.flags |= kArmyAiHoldFlag | (c.weak ? 0u : kArmyAiWeakSide);
    UpdateArmyAiFlags(&record);
    EXPECT_EQ((record.flags & kArmyAiWeakSide) != 0, c.weak) << "army " << army;
    EXPECT_EQ((record.flags & kArmyAiHoldFlag) != 0, c.holdKept) << "army " << army;
    ++army;
  }
}

// --------------------------------------------------------------- engagement

TEST_F(ArmyAiDriverTest, EngagementTakesTheCurrentGroupFirstThenTheFirstEngagedGroup) {
  SidesFightEachOther();
  ArmyAiRecord& record = ActivateArmy(8, 0, 3);
  ActivateArmy(40, 1, 5);
  ActivateArmy(41, 1, 5);
  GroupAiRecord& first = AddGroup(8, 100);
  GroupAiRecord& second = AddGroup(8, 101);
  GroupAiRecord& third = AddGroup(8, 102);
  GroupAiRecord& enemyA = AddGroup(40, 200);
  GroupAiRecord& enemyB = AddGroup(41, 201);
  // Position 2 makes the third group the current one, so its opponent, army 40, wins although the
  // second group, earlier in the list, is fighting army 41.
  battle_->armies[8].groupPosition = 2;
  // The withdrawn group is passed over; the current one is asked first.
  first.flags |= 0x2u | 0x80u;
  first.engagedGroup = &enemyB;
  second.flags |= 0x2u;
  second.engagedGroup = &enemyB;
  third.flags |= 0x2u;
  third.engagedGroup = &enemyA;
  UpdateArmyEngagement(&record);
  EXPECT_EQ(record.engagedArmy, &sim_->armies[40]);
  EXPECT_EQ(record.stepsSinceCombat, 0);

  third.flags &= ~0x2u;
  UpdateArmyEngagement(&record);
  EXPECT_EQ(record.engagedArmy, &sim_->armies[41]);
  // The count rises from 0 to 1 although the army is still engaged through its second group: the
  // fight of another group does not hold it at 0 once the current group has stopped.
  EXPECT_EQ(record.stepsSinceCombat, 1);

  // The second group still has its engaged flag and pointer here, so the army's own flag 0x4 must
  // end the engagement before the groups are asked.
  battle_->armies[8].flags |= 0x4u;  // no group on the field
  UpdateArmyEngagement(&record);
  EXPECT_EQ(record.engagedArmy, nullptr);
  EXPECT_EQ(record.flags & kArmyAiEngaged, 0u);
}

TEST_F(ArmyAiDriverTest, EngagementPassesOverOpponentsTheArmyMayNotTarget) {
  SidesFightEachOther();
  ArmyAiRecord& record = ActivateArmy(8, 0, 3);
  ActivateArmy(42, 0, 5);                       // an ally
  ActivateArmy(43, 1, 5).flags |= 0x100u;       // hidden: not targetable
  ActivateArmy(44, 1, 5);                       // an enemy that may be fought
  GroupAiRecord& current = AddGroup(8, 100);
  GroupAiRecord& second = AddGroup(8, 101);
  GroupAiRecord& third = AddGroup(8, 102);
  // Each group fights a different army, so the result tells which one was accepted. The current
  // group's ally and the second group's hidden army are refused, and the search goes on to the
  // third group instead of stopping at the first one engaged.
  current.flags |= 0x2u;
  current.engagedGroup = &AddGroup(42, 210);
  second.flags |= 0x2u;
  second.engagedGroup = &AddGroup(43, 211);
  third.flags |= 0x2u;
  third.engagedGroup = &AddGroup(44, 212);
  UpdateArmyEngagement(&record);
  EXPECT_EQ(record.engagedArmy, &sim_->armies[44]);
  EXPECT_NE(record.flags & kArmyAiEngaged, 0u);

  third.flags &= ~0x2u;
  UpdateArmyEngagement(&record);
  EXPECT_EQ(record.engagedArmy, nullptr) << "only an ally and a hidden army are fought";
  EXPECT_EQ(record.flags & kArmyAiEngaged, 0u);
}

TEST_F(ArmyAiDriverTest, StepsSinceCombatSaturateAndTheObjectAttackCounts) {
  ArmyAiRecord& record = ActivateArmy(9, 0, 3);
  GroupAiRecord& group = AddGroup(9, 110);
  // Starting at 254 reaches the limit in one step. The count must stay at 255, since wrapping to 0
  // would read as combat in this very step.
  record.stepsSinceCombat = 254;
  UpdateArmyEngagement(&record);
  EXPECT_EQ(record.stepsSinceCombat, 255);
  UpdateArmyEngagement(&record);
  EXPECT_EQ(record.stepsSinceCombat, 255);
  // The group has no engaged group at this point, so flag 0x40000 by itself is enough to bring the
  // count back to 0.
  group.flags |= 0x40000u;  // attacking a battle object
  UpdateArmyEngagement(&record);
  EXPECT_EQ(record.stepsSinceCombat, 0);
}

TEST_F(ArmyAiDriverTest, ChaseOfAPlayerEndsWhenThePlayerIsNoLongerFought) {
  ArmyAiRecord& record = ActivateArmy(9, 0, 3);
  ActivateArmy(1, 1, 4);
  PlayerArmies()[0] = 1;
  // No group is fighting the player's army, so only the order can hold the chase. Order 3 aimed at
  // army 1 keeps it; order 2 with the same target ends it and clears both player flags together.
  record.flags |= kArmyAiChasingPlayer | kArmyAiNearPlayer;
  record.order = 3;
  record.orderTargetArmy = 1;
  UpdateArmyEngagement(&record);
  EXPECT_NE(record.flags & kArmyAiChasingPlayer, 0u) << "order 3 on the player keeps the chase";
  record.order = 2;
  UpdateArmyEngagement(&record);
  EXPECT_EQ(record.flags & (kArmyAiChasingPlayer | kArmyAiNearPlayer), 0u);
}

// --------------------------------------------------------------- situation

TEST_F(ArmyAiDriverTest, SituationClassification) {
  enum Setup { kNothing, kRetreatFlag, kRetreatOrder, kOwnFirst, kOwnSecond, kCutOff, kReachable, kCutOffOrder7,
               kCutOffState6, kTablesBuilding };
  struct Case {
    Setup setup;
    int32_t code;
    bool reset;
  };
  // Code 1 is a retreat, 2 an own request, 0 a goal that cannot be reached, and 7 none of these.
  // Each code except 7 also clears the order and state. A missing route is not reported under
  // order 7, in state 6, or while the route tables are not yet recomputed.
  const Case cases[] = {
      {kNothing, 7, false},      {kRetreatFlag, 1, true},   {kRetreatOrder, 1, true},
      {kOwnFirst, 2, true},      {kOwnSecond, 2, true},     {kCutOff, 0, true},
      {kReachable, 7, false},    {kCutOffOrder7, 7, false}, {kCutOffState6, 7, false},
      {kTablesBuilding, 7, false},
  };
  int32_t army = 50;
  for (const Case& c : cases) {
    ArmyAiRecord& record = ActivateArmy(army, 0, 3);
    routes_.recomputed = 1;
    record.order = 5;
    EnterArmyStateAtPoint(5, &record, 7, hxgl::S_VECTOR4{5000.0f, 0.0f, 5000.0f, 1.0f}, 0.0f);
    // The route is restored on each pass because the cut-off cases write -1 to the same pair of
    // nodes, which would carry over into the cases after them.
    SetRoute(3, 7, 40);
    switch (c.setup) {
      case kRetreatFlag: battle_->armies[army].flags |= 0x8u; break;
      case kRetreatOrder: record.order = 9; break;
      case kOwnFirst: sim_->requests.firstSecondary[army].army = army; break;
      case kOwnSecond: sim_->requests.secondSecondary[army].army = army; break;
      case kCutOff: SetRoute(3, 7, -1); break;
      case kCutOffOrder7: SetRoute(3, 7, -1); record.order = 7; break;
      case kCutOffState6: SetRoute(3, 7, -1); record.state = 6; break;
      case kTablesBuilding: SetRoute(3, 7, -1); routes_.recomputed = 0; break;
      default: break;
    }
    // Read after the switch, since some setups change the order or state themselves, and the cases
    // without a reset must compare against those changed values.
    const int32_t order = record.order;
    const int32_t state = record.state;
    ArmyAiContext context{&record, nullptr, -1};
    ClassifyArmySituation(context);
    EXPECT_EQ(context.situation, c.code) << "case " << c.setup;
    EXPECT_EQ(record.order, c.reset ? 0 : order) << "case " << c.setup;
    EXPECT_EQ(record.state, c.reset ? 0 : state) << "case " << c.setup;
    EXPECT_EQ(context.claimedRequest != nullptr, c.code == 2) << "case " << c.setup;
    ++army;
  }
}

TEST_F(ArmyAiDriverTest, OwnRequestIsNotTakenByAPlayersArmyUnderModeFlag2) {
  ArmyAiRecord& record = ActivateArmy(3, 0, 3);
  PlayerArmies()[0] = 3;
  // With this flag the army is steered by the driver, yet its entry in the first secondary table
  // is still passed over and the situation stays 7.
  GetGameModeState()->flagsA.store(kPlayersSteered);
  sim_->requests.firstSecondary[3].army = 3;
  ArmyAiContext context{&record, nullptr, -1};
  ClassifyArmySituation(context);
  EXPECT_EQ(context.situation, 7);
  EXPECT_EQ(context.claimedRequest, nullptr);
}

TEST_F(ArmyAiDriverTest, ClaimedRequestIsAppliedThenResetAfterTheHandler) {
  ArmyAiRecord& record = ActivateArmy(12, 0, 3);
  ActivateArmy(60, 1, 8, 7000.0f, 6000.0f);
  // The whole life of a request runs in one call: the situation step claims entry 12, its order is
  // applied with a goal taken from army 60's place, the order's handler enters the pursuit, and
  // only then is the entry emptied. Emptying it earlier would lose the order.
  AiRequestRecord& request = sim_->requests.firstSecondary[12];
  request.army = 12;
  request.order = 18;
  request.targetArmy = 60;
  request.delay = 30;
  // Hostile sides, so that the order's own handler, run in the same step,
  // keeps the order and pursues army 60 (state 12).
  battle_->sides[0].relationMask = 0x2;
  battle_->sides[1].relationMask = 0x1;
  GetGameModeState()->frameCounter.store(500);
  UpdateArmyAi(&sim_->armyContext, &record);  // army 12: countdown 0, a handler step at once
  EXPECT_EQ(record.order, 18);
  EXPECT_EQ(record.orderTargetArmy, 60);
  EXPECT_EQ(record.orderGoal.x, 7000.0f);
  EXPECT_EQ(record.orderGoalNode, 8);
  EXPECT_EQ(record.state, 12);
  EXPECT_EQ(record.stateTargetArmy, 60);
  EXPECT_NE(record.flags & kArmyAiTimedResetPending, 0u);
  // The request's delay is counted from the current frame: 500 + 30 = 530.
  EXPECT_EQ(record.resetTime, 530u);
  EXPECT_EQ(sim_->armyContext.claimedRequest, nullptr);
  // An emptied entry holds 250 for no army and 40 for no order, and the context's pointer is
  // cleared as well, so the next step cannot apply it again.
  EXPECT_EQ(request.army, 250);
  EXPECT_EQ(request.order, 40);
  EXPECT_EQ(request.status, kAiRequestEmpty);
  EXPECT_EQ(record.stepCountdown, 12);
}

TEST_F(ArmyAiDriverTest, PolicyRequestSetsThePolicyAndClearsTheOrder) {
  struct Case {
    int32_t targetArmy;
    int32_t targetBase;
    int32_t targetNode;
  };
  // The rows aim the policy at an army, a base, a node and nothing. The values 250, 20 and 128
  // stand for no army, no base and no node.
  const Case cases[] = {{61, 20, 128}, {250, 4, 128}, {250, 20, 9}, {250, 20, 128}};
  for (const Case& c : cases) {
    ArmyAiRecord& record = ActivateArmy(14, 0, 3);
    SetArmyOrder(5, &record);
    record.state = 5;
    record.flags |= kArmyAiRetreatFromTable;
    AiRequestRecord request;
    ResetAiRequest(&request);
    request.policy = 3;
    request.targetArmy = c.targetArmy;
    request.targetBase = c.targetBase;
    request.targetNode = c.targetNode;
    request.position = hxgl::S_VECTOR4{3000.0f, 0.0f, 4000.0f, 1.0f};
    ArmyAiContext context{&record, &request, 2};
    ApplyAiRequest(context);
    EXPECT_EQ(record.policy, 3);
    EXPECT_EQ(record.policyTargetArmy, c.targetArmy);
    EXPECT_EQ(record.policyTargetBase, c.targetBase);
    EXPECT_EQ(record.policyGoalNode, c.targetNode);
    // The request's position is taken only together with a node below 128. In the other rows the
    // goal stays at 0 although the request carries x = 3000.
    EXPECT_EQ(record.policyGoal.x, c.targetNode < 128 ? 3000.0f : 0.0f);
    EXPECT_EQ(record.flags & kArmyAiRetreatFromTable, 0u);
    EXPECT_EQ(record.order, 0);
    EXPECT_EQ(record.state, 0);
  }
}

TEST_F(ArmyAiDriverTest, PolicyRequestAtASpecialNodeTakesTheNearestOrdinaryNode) {
  ArmyAiRecord& record = ActivateArmy(14, 0, 3);
  battle_->routeNodes[9].area = 3;  // a gate's node: no place to stand
  BattleRouteNodeRecord& ordinary = battle_->routeNodes[12];
  ordinary.position[0] = 6100.0f;
  ordinary.position[2] = 6200.0f;
  // The replacement is found by route from the named node, so node 12 needs a route from 9. The
  // goal then takes node 12's position and not the request's (3000, 4000), which keeps node and
  // point in agreement.
  SetRoute(9, 12, 10);
  AiRequestRecord request;
  ResetAiRequest(&request);
  request.policy = 4;
  request.targetNode = 9;
  request.position = hxgl::S_VECTOR4{3000.0f, 0.0f, 4000.0f, 1.0f};
  ArmyAiContext context{&record, &request, 2};
  ApplyAiRequest(context);
  EXPECT_EQ(record.policy, 4);
  EXPECT_EQ(record.policyGoalNode, 12);
  EXPECT_EQ(record.policyGoal.x, 6100.0f);
  EXPECT_EQ(record.policyGoal.z, 6200.0f);
  EXPECT_EQ(record.policyGoal.w, 1.0f);
}

TEST_F(ArmyAiDriverTest, AnArmysOwnRequestIsItsEntryOfEitherSecondaryTable) {
  AiRequestArea& area = sim_->requests;
  AiRequestRecord claimed;
  ResetAiRequest(&claimed);
  struct Case {
    const char* name;
    int32_t army;
    int32_t firstArmy;   // army word of the first table's entry
    int32_t secondArmy;  // and of the second's
    int32_t table;       // 1, 2; 0 none found
  } const cases[] = {
      {"the first table's entry", 7, 7, 7, 1},
      {"the second table's entry", 7, 250, 7, 2},
      {"neither names the army", 7, 8, 6, 0},
      {"the last army with entries", 119, 250, 119, 2},
      {"an army without entries", 120, 120, 120, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Army 120 has no slot of its own, so its case writes to slot 0 to stay inside the arrays.
    const int32_t slot = c.army < kSimSecondaryRequests ? c.army : 0;
    area.firstSecondary[slot].army = c.firstArmy;
    area.secondSecondary[slot].army = c.secondArmy;
    ArmyAiRecord record{};
    record.army = c.army;
    // The context starts with an unrelated claimed request, so a failed search that cleared or
    // replaced the pointer would be noticed.
    ArmyAiContext context{&record, &claimed, 0};
    EXPECT_EQ(FindArmyOwnRequest(context), c.table != 0);
    const AiRequestRecord* expected =
        c.table == 1 ? &area.firstSecondary[slot] : c.table == 2 ? &area.secondSecondary[slot] : &claimed;
    EXPECT_EQ(context.claimedRequest, expected) << "a failed search leaves the context as it was";
    area.firstSecondary[slot].army = area.secondSecondary[slot].army = kBattleNoArmy;
  }
}

TEST_F(ArmyAiDriverTest, RequestWithNeitherPolicyNorOrderChangesNothing) {
  ArmyAiRecord& record = ActivateArmy(15, 0, 3);
  SetArmyOrder(5, &record);
  record.state = 4;
  AiRequestRecord request;
  ResetAiRequest(&request);
  // A target alone does not make a request do anything; with both policy and order as the reset
  // left them, the standing order 5 and state 4 must remain.
  request.targetArmy = 1;
  ArmyAiContext context{&record, &request, 2};
  ApplyAiRequest(context);
  EXPECT_EQ(record.order, 5);
  EXPECT_EQ(record.state, 4);
}

TEST_F(ArmyAiDriverTest, OutOfRangeLevelsReadAsNone) {
  struct Case {
    int32_t state;
    int32_t order;
    int32_t policy;
  };
  const Case cases[] = {{-1, 0, 10}, {34, -7, 200}, {1000, 40, -1}, {0, 1000, 10}, {0, 0, 99}};
  int32_t army = 70;
  for (const Case& c : cases) {
    ArmyAiRecord& record = ActivateArmy(army, 0, 3, 1500.0f, 2500.0f);
    // Forces a handler step on the first call. Army 70, for example, would otherwise start at 70
    // mod 12 = 10 and the odd values would not be looked up yet.
    record.stepCountdown = 0;
    record.state = c.state;
    record.order = c.order;
    record.policy = c.policy;
    record.moveGoal = hxgl::S_VECTOR4{9.0f, 0.0f, 9.0f, 1.0f};
    UpdateArmyAi(&sim_->armyContext, &record);
    EXPECT_EQ(record.stepCountdown, 12) << "army " << army;
    // State 0 stops the army whatever its order reads as.
    EXPECT_EQ(record.moveGoal.x, c.state == 0 ? 1500.0f : 9.0f) << "army " << army;
    ++army;
  }
}

// --------------------------------------------------------------- targets

TEST_F(ArmyAiDriverTest, TargetsWithoutANodeAreAimedAgain) {
  ArmyAiRecord& record = ActivateArmy(16, 0, 3, 100.0f, 200.0f);
  ActivateArmy(62, 1, 9, 8000.0f, 8100.0f);
  // A base's goal is put together from two places: the node comes from its AI record and the
  // position from the battle's base record.
  sim_->bases[4].node = 6;
  battle_->bases[4].position[0] = 4400.0f;
  battle_->bases[4].position[2] = 4500.0f;

  record.order = 3;
  record.orderTargetArmy = 62;
  record.state = 5;
  record.stateTargetBase = 4;
  RefreshArmyTargets(&record, false);
  EXPECT_EQ(record.orderGoal.x, 8000.0f);
  EXPECT_EQ(record.orderGoalNode, 9);
  EXPECT_EQ(record.stateGoal.x, 4400.0f);
  EXPECT_EQ(record.stateGoal.z, 4500.0f);
  EXPECT_EQ(record.stateGoalNode, 6);

  // A target army that left the field leaves the goal as it was.
  sim_->armies[62].flags &= ~kArmyAiActive;
  record.stateTargetArmy = 62;
  record.stateTargetBase = 20;
  // The goal node is set back to none so that the refresh tries to aim again. It must then fail
  // because army 62 is inactive, keeping both the old goal and the target.
  record.stateGoalNode = 128;
  record.stateGoal = hxgl::S_VECTOR4{1.0f, 0.0f, 1.0f, 1.0f};
  RefreshArmyTargets(&record, false);
  EXPECT_EQ(record.stateGoal.x, 1.0f);
  EXPECT_EQ(record.stateGoalNode, 128);
  EXPECT_EQ(record.stateTargetArmy, 62);

  // No target: the army's own place.
  record.stateTargetArmy = 250;
  RefreshArmyTargets(&record, false);
  EXPECT_EQ(record.stateGoal.x, 100.0f);
  EXPECT_EQ(record.stateGoalNode, 3);
}

TEST(ArmyAiGoals, HeadingsAreWrappedIntoTheHalfOpenCircle) {
  struct Case {
    float in;
    float out;
  };
  // The range leaves out -pi and includes pi, so -pi becomes pi. Beyond it one full turn is added
  // or taken: 4.0 lies above pi and becomes about -2.28, and -4.0 becomes about 2.28.
  const Case cases[] = {{0.5f, 0.5f}, {hxgl::kPi, hxgl::kPi}, {-hxgl::kPi, hxgl::kPi}, {4.0f, 4.0f - hxgl::kTwoPi},
                        {-4.0f, -4.0f + hxgl::kTwoPi}};
  for (const Case& c : cases) {
    ArmyAiRecord record;
    ResetArmyAiRecord(&record, 1);
    EnterArmyStateAtPoint(17, &record, 5, hxgl::S_VECTOR4{1.0f, 0.0f, 2.0f, 1.0f}, c.in);
    EXPECT_FLOAT_EQ(record.stateHeading, c.out) << c.in;
    SetArmyOrderAtPoint(20, &record, 5, hxgl::S_VECTOR4{1.0f, 0.0f, 2.0f, 1.0f}, c.in);
    EXPECT_FLOAT_EQ(record.orderHeading, c.out) << c.in;
  }
}

TEST_F(ArmyAiDriverTest, BaseWithoutANodeGivesTheOriginAndNoNode) {
  ArmyAiRecord& record = ActivateArmy(17, 0, 3);
  // Node 0 counts as no node for a base. The base's position of 4400 is then not used: the goal is
  // the origin with w at 1 and the node is 128.
  sim_->bases[2].node = 0;
  battle_->bases[2].position[0] = 4400.0f;
  EnterArmyStateAtBase(16, &record, 2);
  EXPECT_EQ(record.state, 16);
  EXPECT_EQ(record.stateTargetBase, 2);
  EXPECT_EQ(record.stateGoal.x, 0.0f);
  EXPECT_EQ(record.stateGoal.w, 1.0f);
  EXPECT_EQ(record.stateGoalNode, 128);
  // Base 25 and army 400 are both out of range and are stored as the none values 20 and 250
  // instead of being kept as indices.
  EnterBaseStandoff(&record, 25, 400);
  EXPECT_EQ(record.state, 31);
  EXPECT_EQ(record.stateTargetBase, 20);
  EXPECT_EQ(record.stateTargetArmy, 250);
}

// ------------------------------------------------------------ idle heading

TEST_F(ArmyAiDriverTest, IdleFacingTurnsTowardTheNearestHostileLeader) {
  ArmyAiRecord& record = ActivateArmy(18, 0, 3, 10000.0f, 10000.0f);
  record.heading = 0.25f;
  ArmyAiContext context{&record, nullptr, 7};
  EXPECT_EQ(GetIdleFacing(context), 0.25f) << "no hostile side";

  BattleSideRecord& enemy = battle_->sides[1];
  enemy.commanderArmy = 4;
  enemy.relationMask = 0x1u;
  enemy.keyArmies[0] = 80;
  enemy.keyArmies[1] = 81;
  enemy.keyArmies[2] = 82;
  // All three leaders stand exactly 10000 away in a straight line, so only the route lengths can
  // decide between them. Heading 0 points along +z and half pi along +x.
  ActivateArmy(80, 1, 10, 20000.0f, 10000.0f);  // east, far by route
  ActivateArmy(81, 1, 11, 10000.0f, 20000.0f);  // north, near by route
  ActivateArmy(82, 1, 12, 0.0f, 10000.0f);      // west, unreachable
  SetRoute(3, 10, 90);
  SetRoute(3, 11, 30);
  EXPECT_FLOAT_EQ(GetIdleFacing(context), 0.0f);
  // Shortening the route to army 80 from 90 to 20 puts it below army 81's 30, and the facing turns
  // from 0 to half pi.
  SetRoute(3, 10, 20);
  EXPECT_FLOAT_EQ(GetIdleFacing(context), hxgl::kHalfPi);

  sim_->armies[80].flags &= ~kArmyAiActive;
  sim_->armies[81].flags &= ~kArmyAiActive;
  EXPECT_EQ(GetIdleFacing(context), 0.25f) << "only an unreachable leader";

  // Army 81 is made active again and has a route of 30, so only the negative commander index can
  // keep its side out of the search.
  enemy.commanderArmy = -1;
  sim_->armies[81].flags |= kArmyAiActive;
  EXPECT_EQ(GetIdleFacing(context), 0.25f) << "a side that takes no part";

  // Order 21 brings its own heading, which is returned in place of the record's 0.25.
  record.order = 21;
  record.orderHeading = -1.0f;
  EXPECT_EQ(GetIdleFacing(context), -1.0f);
}

TEST_F(ArmyAiDriverTest, IdleFacingFindsNoLeaderByRouteOffTheRouteNodes) {
  ArmyAiRecord& record = ActivateArmy(19, 0, 128, 10000.0f, 10000.0f);
  record.heading = 0.25f;
  ArmyAiContext context{&record, nullptr, 7};
  BattleSideRecord& enemy = battle_->sides[1];
  enemy.commanderArmy = 4;
  enemy.relationMask = 0x1u;
  enemy.keyArmies[0] = 83;
  enemy.keyArmies[1] = 84;
  ActivateArmy(83, 1, 10, 20000.0f, 10000.0f);  // on a node
  ActivateArmy(84, 1, 128, 10000.0f, 0.0f);     // between nodes
  // Node 0's routes are no army's at node 128.
  SetRoute(0, 10, 5);
  EXPECT_EQ(GetIdleFacing(context), 0.25f) << "the army stands on no node";

  record.node = 3;
  // A trap for code that reads node 128 as node 0: army 84 would then seem 5 away, nearer than
  // army 83 at 50 below, and the army would turn to pi instead of half pi.
  SetRoute(3, 0, 5);
  EXPECT_EQ(GetIdleFacing(context), 0.25f) << "the leader stands on no node";
  SetRoute(3, 10, 50);
  EXPECT_FLOAT_EQ(GetIdleFacing(context), hxgl::kHalfPi);
}

TEST_F(ArmyAiDriverTest, IdleStateStopsTheArmyFacingTheIdleHeading) {
  // Army 24 has a countdown of 24 mod 12 = 0, so a single driver call already runs the idle
  // state's handler.
  ArmyAiRecord& record = ActivateArmy(24, 0, 3, 10000.0f, 10000.0f);
  battle_->sides[1].commanderArmy = 0;
  battle_->sides[1].relationMask = 0x1u;
  battle_->sides[1].keyArmies[0] = 90;
  ActivateArmy(90, 1, 10, 10000.0f, 0.0f);
  SetRoute(3, 10, 5);
  record.moveGoal = hxgl::S_VECTOR4{1.0f, 0.0f, 1.0f, 1.0f};
  record.moveGoalNode = 40;
  UpdateArmyAi(&sim_->armyContext, &record);
  EXPECT_EQ(record.moveGoal.x, 10000.0f);
  EXPECT_EQ(record.moveGoalNode, 3);
  // The leader stands straight toward -z, which gives a heading of pi; commander index 0 is enough
  // for its side to take part.
  EXPECT_FLOAT_EQ(record.moveGoalHeading, hxgl::kPi);
}

}  // namespace
