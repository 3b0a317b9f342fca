// One unit's step: its frame order for both controllers, the kind store,
// the wait before the next choice, the pad's hand-over to the actor, the
// attached units' choice and the upkeep of the derived fields.

#include "game/battle/behaviour/unit_step.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/battle/behaviour/engagement_decisions.h"
#include "game/battle/behaviour/group_follow_actions.h"
#include "game/battle/behaviour/kind_choice.h"
#include "game/battle/behaviour/leader_action_choice.h"
#include "game/battle/behaviour/target_validity.h"
#include "game/battle/behaviour/waypoint_steering.h"
#include "game/battle/sim/mount_record.h"
#include "game/battle/sim/route_table_build.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/battle_unit_step_fixture.h"

namespace {

// Runs single units through their step with the callbacks swapped for recorders, then compares the
// recorded order and the fields left behind. The recorders write into function-local statics,
// which outlive a test, so SetUp resets the log, the chosen kind and the released unit before each
// one. Tests of a whole frame enter through StepUnitRuntime or a per-controller step; the others
// make a record current with Context and call one helper directly. After a step that chose, a
// record's wait must be cleared before it will choose again.
std::vector<std::string>& StepLog() {
  static std::vector<std::string> log;
  return log;
}
// The kind the recorded chooser answers with. 137 means undecided and sends the step on to the
// transition handler; a test that wants a decided unit stores another kind before stepping.
int32_t& ChosenKind() {
  static int32_t kind = 137;
  return kind;
}
// Holds the side value in thousandths for the level test, whose callback captures nothing and so
// reads it from here. SetUp does not reset it; each case there writes it before the update.
int32_t& SideValue() {
  static int32_t value = 0;
  return value;
}
// Last unit handed to the simulation's releaseUnit service, or -1 while none was. This is a
// different exit from the removeUnitFromBattle callback, which goes into the step log.
int32_t& ReleasedUnit() {
  static int32_t unit = -1;
  return unit;
}

// Builds callbacks that only record, so a test sees the order of the calls without running real
// behaviour. The transition handler returns 40 for whatever kind it is given, so "dispatch 40" in
// a log marks a kind that came from the transition.
UnitStepOps LoggingStepOps() {
  UnitStepOps ops;
  ops.preChooseStep = [](BehaviourContext*) { StepLog().push_back("pre"); };
  ops.chooseLeaderActionKind = [](BehaviourContext*) {
    StepLog().push_back("choose");
    return ChosenKind();
  };
  ops.transitionHandler = [](BehaviourContext*, int32_t kind) {
    StepLog().push_back("transition " + std::to_string(kind));
    return 40;
  };
  // Both controllers share one recorder, so the log line alone does not tell which of the two
  // handlers ran.
  ops.attachedTransitionHandler = ops.transitionHandler;
  ops.dispatchBehaviour = [](BehaviourContext* context) {
    // Reads the kind from the current record instead of taking it from the chooser, so this entry
    // also proves that the new kind was stored before the dispatch.
    StepLog().push_back("dispatch " + std::to_string(context->current->kind));
  };
  ops.stepActorBoundUnit = [](BehaviourContext*) { StepLog().push_back("bound"); };
  ops.removeUnitFromBattle = [](int32_t unit) { StepLog().push_back("remove " + std::to_string(unit)); };
  ops.releaseBehaviourState = [](BehaviourContext*) { StepLog().push_back("release state"); };
  return ops;
}

// Adds a small standing battle to the base fixture: group 10 of army 3 for the unit under test,
// and group 11 of army 4 at a distance for opponents.
class UnitStepTest : public BattleBehaviourTest {
 protected:
  void SetUp() override {
    BattleBehaviourTest::SetUp();
    StepLog().clear();
    ChosenKind() = 137;
    ReleasedUnit() = -1;
    // Has to follow the base SetUp, which prepares the services and the battle block that this and
    // the group calls write to.
    simServices_->releaseUnit = [](int32_t unit) { ReleasedUnit() = unit; };
    Group(3, 10);
    Group(4, 11, 1, 20500.0f, 20500.0f);
  }

  // Makes the record current, as StepUnitRuntime does itself, because the helpers called directly
  // take their unit from the context and not as an argument.
  BehaviourContext* Context(UnitRuntimeRecord& record) {
    block_->behaviour.current = &record;
    return &block_->behaviour;
  }
};

// ------------------------------------------------------------------- the step

TEST_F(UnitStepTest, AComputerUnitChoosesStoresDispatchesWaitsAndPushesItsPad) {
  UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerComputer);
  unit.kind = 3;
  ChosenKind() = 9;
  unit.padWords[0] = 0x10000020u;
  unit.padWords[1] = 0x20u;
  unit.turnLimit = 1.5f;
  StepUnitRuntime(&block_->behaviour, &unit, 1, LoggingStepOps());
  EXPECT_EQ(StepLog(), (std::vector<std::string>{"pre", "choose", "dispatch 9"}));
  EXPECT_EQ(block_->behaviour.current, &unit);
  EXPECT_EQ(unit.kind, 9);
  EXPECT_EQ(unit.waitTimer, 36u) << "no target: 36 frames";
  EXPECT_EQ(Input(7).calls, (std::vector<std::string>{"direction", "word"}));
  EXPECT_EQ(Input(7).direction, 1.5f);
  EXPECT_EQ(Input(7).count, 14400u);
  // The second pad word forms the high half and the first the low half: 0x20 above 0x10000020
  // gives 0x0000002010000020.
  EXPECT_EQ(Input(7).word, 0x0000002010000020ull);
}

TEST_F(UnitStepTest, AnUndecidedChoiceTakesTheCurrentKindsTransition) {
  UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerComputer);
  unit.kind = 3;
  StepUnitRuntime(&block_->behaviour, &unit, 1, LoggingStepOps());
  // The chooser answers 137, so the current kind 3 goes to the transition handler, and its answer
  // 40 is what gets stored and dispatched.
  EXPECT_EQ(StepLog(), (std::vector<std::string>{"pre", "choose", "transition 3", "dispatch 40"}));
  // Without the kinds' table joined the unit keeps its kind.
  StepLog().clear();
  // The first step left a fresh wait behind; without clearing it the second step would only count
  // down and never reach the empty callbacks.
  unit.waitTimer = 0;
  StepUnitRuntime(&block_->behaviour, &unit, 1, UnitStepOps{});
  EXPECT_EQ(unit.kind, 40);
}

TEST_F(UnitStepTest, AWaitingUnitCountsDownAndResetsItsPad) {
  struct Case {
    uint32_t wait;
    int32_t ticks;
    uint32_t after;
    bool chooses;
  };
  // With 5 frames left, 1 or 2 ticks leave 4 or 3 and nothing is chosen. A wait of 2 with 2 ticks
  // runs out exactly, and 1 with 2 ticks must count as run out too, not wrap round as an unsigned
  // value. Both then choose and receive the new wait of 36.
  const Case cases[] = {{5, 1, 4, false}, {5, 2, 3, false}, {2, 2, 36, true}, {1, 2, 36, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "wait " << c.wait << " ticks " << c.ticks);
    StepLog().clear();
    UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerComputer);
    unit.waitTimer = c.wait;
    unit.padWords[0] = 0xFFFFFFFFu;
    unit.padWords[1] = 0xFFFFFFFFu;
    unit.turnLimit = 0.5f;
    unit.turnStep = 4;
    // With this flag the reset masks the two words instead of clearing them. The checks below hold
    // for all four cases, so the pad is also reset in the frame in which the wait runs out.
    unit.flags |= kUnitPadKeepButtons;
    StepUnitRuntime(&block_->behaviour, &unit, c.ticks, LoggingStepOps());
    EXPECT_EQ(unit.waitTimer, c.after);
    EXPECT_EQ(!StepLog().empty(), c.chooses);
    EXPECT_EQ(unit.padWords[0], 0xFF800000u) << "bits 23..31 kept";
    EXPECT_EQ(unit.padWords[1], 0x3FFu) << "bits 0..9 kept";
    EXPECT_EQ(unit.turnLimit, hxgl::kTwoPi);
    EXPECT_EQ(unit.turnStep, 0);
  }
}

TEST_F(UnitStepTest, TheWaitingPadKeepsAHeldTurnAndClearsOtherwise) {
  UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerComputer);
  unit.padWords[0] = 5;
  unit.padWords[1] = 6;
  unit.turnLimit = 0.5f;
  unit.flags |= kUnitPadTurnHeld;
  EndBehaviourStep(&unit);
  // The held turn stays; the word goes with it unless it is kept.
  EXPECT_EQ(unit.turnLimit, 0.5f);
  EXPECT_EQ(unit.padWords[0], 0u);
  unit.padWords[0] = 5;
  unit.padWords[1] = 6;
  unit.flags &= ~kUnitPadTurnHeld;
  EndBehaviourStep(&unit);
  EXPECT_EQ(unit.padWords[0], 0u);
  EXPECT_EQ(unit.padWords[1], 0u);
  // A null record is accepted; the call only has to return.
  EndBehaviourStep(nullptr);
}

TEST_F(UnitStepTest, BlockingFlagsSkipTheChoiceButNotTheWait) {
  for (const uint32_t flag : {kUnitChoiceBlockedA, kUnitChoiceBlockedB}) {
    StepLog().clear();
    UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerComputer);
    unit.flags |= flag;
    unit.waitTimer = 0;
    StepUnitRuntime(&block_->behaviour, &unit, 1, LoggingStepOps());
    EXPECT_TRUE(StepLog().empty());
    // The blocked unit logs neither "pre" nor "choose", yet it gets the full 36 frames, so it is
    // not looked at again on the very next frame.
    EXPECT_EQ(unit.waitTimer, 36u);
    unit.flags &= ~flag;
  }
}

TEST_F(UnitStepTest, AHeldUnitRefreshesNothing) {
  // A unit without strength turns role 23 at its refresh; a held one keeps
  // its role, level and nearest player until it is let go.
  for (const int32_t controller : {kUnitControllerComputer, kUnitControllerAttached}) {
    SCOPED_TRACE(controller);
    UnitRuntimeRecord& unit = Unit(7, 10, controller);
    data_->units[7].strength = 0.0f;
    unit.role = 5;
    unit.aiLevel = 3;
    // 42 is a value the refresh would not produce here, as no player is set up. Finding it
    // unchanged shows the refresh was skipped, not that it arrived at the same answer.
    unit.nearestPlayerUnit = 42;
    unit.flags |= kUnitChoiceBlockedB;
    unit.waitTimer = 0;
    StepUnitRuntime(&block_->behaviour, &unit, 1, LoggingStepOps());
    EXPECT_EQ(unit.role, 5);
    EXPECT_EQ(unit.aiLevel, 3);
    EXPECT_EQ(unit.nearestPlayerUnit, 42);
    unit.flags &= ~kUnitChoiceBlockedB;
    // The blocked step stored a new wait, which would otherwise keep this second step from
    // reaching the refresh.
    unit.waitTimer = 0;
    StepUnitRuntime(&block_->behaviour, &unit, 1, LoggingStepOps());
    EXPECT_EQ(unit.role, 23);
    EXPECT_EQ(unit.nearestPlayerUnit, kBattleNoUnit);
  }
}

TEST_F(UnitStepTest, UnitsWithoutAGroupInPlayOrOfALeavingArmyDoNothingElse) {
  UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerComputer);
  // A group out of play sends the unit to the release service before any callback or pad
  // hand-over, so both the log and the input calls stay empty.
  block_->groups[10].flags &= ~kGroupAiActive;
  StepUnitRuntime(&block_->behaviour, &unit, 1, LoggingStepOps());
  EXPECT_EQ(ReleasedUnit(), 7);
  EXPECT_TRUE(StepLog().empty());
  EXPECT_TRUE(Input(7).calls.empty()) << "not even the pad";

  block_->groups[10].flags |= kGroupAiActive;
  // An army that is leaving takes the other exit: the unit goes through the removal callback, and
  // no choice or dispatch follows.
  block_->armies[3].flags |= kArmyAiRemoveUnits;
  StepUnitRuntime(&block_->behaviour, &unit, 1, LoggingStepOps());
  EXPECT_EQ(StepLog(), (std::vector<std::string>{"remove 7"}));
  block_->armies[3].flags &= ~kArmyAiRemoveUnits;

  // The first part left 7 here, which would let the last check pass without a second release.
  ReleasedUnit() = -1;
  unit.group = nullptr;
  StepUnitRuntime(&block_->behaviour, &unit, 1, LoggingStepOps());
  EXPECT_EQ(ReleasedUnit(), 7);
}

TEST_F(UnitStepTest, AComputerUnitBoundToAnActorTakesTheActorBoundStep) {
  UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerComputer);
  unit.flags |= kUnitRuntimeActorBound;
  unit.waitTimer = 0;
  StepUnitRuntime(&block_->behaviour, &unit, 1, LoggingStepOps());
  EXPECT_EQ(StepLog(), (std::vector<std::string>{"bound"}));
  EXPECT_TRUE(Input(7).calls.empty()) << "its actor is steered elsewhere";
  // Game-mode flag 2 sends it through the ordinary choice.
  StepLog().clear();
  // The wait is not cleared again: the actor-bound step stores none, so the unit is due at once
  // when it returns to the ordinary choice.
  SetModeFlags(2, 0);
  StepUnitRuntime(&block_->behaviour, &unit, 1, LoggingStepOps());
  EXPECT_EQ(StepLog().front(), "pre");
}

TEST_F(UnitStepTest, ABoundUnitsWaitDoesNotRunDownAndItsPadStaysWithItsActor) {
  UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerComputer);
  unit.flags |= kUnitRuntimeActorBound;
  // A running wait does not hold the bound step back: "bound" is logged although 5 frames are
  // left, and the 5 stays for when the unit is no longer bound.
  unit.waitTimer = 5;
  unit.padWords[0] = 0x30u;
  unit.turnLimit = 0.5f;
  EXPECT_TRUE(StepLeaderUnitBehaviour(&block_->behaviour, &unit, 1, LoggingStepOps()));
  EXPECT_EQ(StepLog(), (std::vector<std::string>{"bound"}));
  EXPECT_EQ(unit.waitTimer, 5u);
  EXPECT_EQ(unit.padWords[0], 0x30u) << "not reset for waiting";
  EXPECT_EQ(unit.turnLimit, 0.5f);
}

TEST_F(UnitStepTest, MissingRecordsAndIndexesOutsideTheUnitTableAreRefused) {
  UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerComputer);
  unit.waitTimer = 0;
  // Starting from null lets the check below show that a refused record never became the current
  // one.
  block_->behaviour.current = nullptr;
  // The values lie below the table, exactly at its end and well past it. Each must be refused
  // before the index is used, with no callback, no release and no change to the wait.
  for (const int32_t bad : {-1, kSimUnits, 200}) {
    SCOPED_TRACE(bad);
    unit.unit = bad;
    EXPECT_FALSE(StepLeaderUnitBehaviour(&block_->behaviour, &unit, 1, LoggingStepOps()));
    EXPECT_FALSE(StepTroopUnitBehaviour(&block_->behaviour, &unit, 1, LoggingStepOps()));
    EXPECT_FALSE(StepUnitRuntime(&block_->behaviour, &unit, 1, LoggingStepOps()));
  }
  EXPECT_TRUE(StepLog().empty());
  EXPECT_EQ(ReleasedUnit(), -1);
  EXPECT_EQ(block_->behaviour.current, nullptr);
  EXPECT_EQ(unit.waitTimer, 0u);
  unit.unit = 7;
  EXPECT_FALSE(StepUnitRuntime(nullptr, &unit, 1, LoggingStepOps()));
  EXPECT_FALSE(StepUnitRuntime(&block_->behaviour, nullptr, 1, LoggingStepOps()));
  EXPECT_FALSE(StepLeaderUnitBehaviour(&block_->behaviour, nullptr, 1, LoggingStepOps()));
  EXPECT_TRUE(StepLog().empty());
  // A step that stops early still stepped its record.
  block_->groups[10].flags &= ~kGroupAiActive;
  // The result tells whether the record was accepted, not whether it acted: the unit is released
  // for its inactive group, yet the step returns true and has already made the record current.
  EXPECT_TRUE(StepUnitRuntime(&block_->behaviour, &unit, 1, LoggingStepOps()));
  EXPECT_EQ(ReleasedUnit(), 7);
  EXPECT_EQ(block_->behaviour.current, &unit);
}

TEST_F(UnitStepTest, AnAttachedUnitFallsBackToItsKindsTransition) {
  UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerAttached);
  unit.kind = 36;
  StepUnitRuntime(&block_->behaviour, &unit, 1, LoggingStepOps());
  // No "choose" appears, since attached units do not ask the leader's chooser; their own rules
  // find nothing for kind 36 and the transition handler decides.
  EXPECT_EQ(StepLog(), (std::vector<std::string>{"pre", "transition 36", "dispatch 40"}));
  StepLog().clear();
  unit.kind = 50;
  unit.waitTimer = 0;
  StepUnitRuntime(&block_->behaviour, &unit, 1, LoggingStepOps());
  // Kind 50 does not go through the transition handler, which would have answered 40. The unit's
  // behaviour state is released and the unit goes to kind 135 directly.
  EXPECT_EQ(StepLog(), (std::vector<std::string>{"pre", "release state", "dispatch 135"}));
}

// ----------------------------------------------------------- kinds and waits

TEST_F(UnitStepTest, StoringAKindResetsItsFieldsUnlessItIsTheSameUnfinishedKind) {
  UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerComputer);
  block_->tick = 500;
  unit.kind = 12;
  unit.kindEnteredAt = 3;
  unit.kindCounter = 9;
  unit.kindParameter = 4;
  unit.kindScratch = 8;
  unit.pendingKind = 20;
  unit.flags |= kUnitKindDestinationFine | kUnitKindBits;
  // Kind 12 again while it is not done is treated as continuing, so the entry time of 3 is not
  // replaced by the tick of 500. Otherwise a kind chosen again at each step would keep restarting.
  SetUnitActionKind(Context(unit), 12);
  EXPECT_EQ(unit.kindEnteredAt, 3u) << "the same kind while not done keeps everything";
  EXPECT_EQ(unit.pendingKind, 20);
  EXPECT_NE(unit.flags & kUnitKindBits, 0u);

  struct Case {
    int32_t kind;
    bool keepParameter;
    uint8_t scratch;
  };
  // The done flag makes even 12 to 12 a fresh start. The scratch byte survives going from 12 to 11
  // or 12 and is cleared for 13. The parameter falls back to -1 unless the keep flag is set, and
  // that flag serves for one change only.
  for (const Case& c : {Case{11, false, 8}, Case{12, true, 8}, Case{13, false, 0}}) {
    SCOPED_TRACE(c.kind);
    unit.kind = 12;
    unit.flags |= kUnitKindDone | kUnitKindBits | kUnitKindDestinationFine | kUnitKindDestinationCoarse;
    if (c.keepParameter) unit.flags |= kUnitKeepKindParameter;
    unit.kindParameter = 4;
    unit.kindScratch = 8;
    SetUnitActionKind(Context(unit), c.kind);
    EXPECT_EQ(unit.kind, c.kind);
    EXPECT_EQ(unit.kindEnteredAt, 500u);
    EXPECT_EQ(unit.kindCounter, 0u);
    EXPECT_EQ(unit.kindParameter, c.keepParameter ? 4 : -1);
    EXPECT_EQ(unit.flags & kUnitKeepKindParameter, 0u);
    // 137 stands for no kind, so a pending kind does not carry over into the newly stored one.
    EXPECT_EQ(unit.pendingKind, 137);
    EXPECT_EQ(unit.flags & (kUnitKindDone | kUnitKindBits | 0x18u), 0u);
    EXPECT_EQ(unit.kindScratch, c.scratch);
  }
}

TEST_F(UnitStepTest, TheWaitDependsOnKindTargetAndTheNearestPlayer) {
  UnitRuntimeRecord& target = Unit(30, 11, 0, 20500.0f, 20500.0f);
  Unit(40, 11, kUnitControllerAttached, 11000.0f, 10500.0f);  // a player 500 away
  Unit(41, 11, kUnitControllerAttached, 14000.0f, 10500.0f);  // another 3,500 away
  struct Case {
    const char* name;
    int32_t kind;
    bool done;
    uint32_t flags2;
    int32_t targetState;  // 0 none, 1 inactive, 2 active, 3 active bound
    int32_t players;      // 0 none, 1 the near one, 2 the far one only
    uint8_t role;
    uint32_t wait;
  };
  // The longer waits fit a base of 24 frames that is halved for a near player and halved again for
  // an alert unit. With a far player it is 24, or 12 when re-evaluating; with a near one 12, or 6.
  // Roles 25 and 26 and second flag 0x100 count as alert too, but 0x100 does not for role 14.
  // Without a usable target or group target the wait is 36, and a finished kind 32 waits only 2.
  const Case cases[] = {
      {"kind 5", 5, false, 0, 0, 1, 0, 12},
      {"kind 32 done", 32, true, 0, 0, 1, 0, 2},
      {"kind 32 not done, no target", 32, false, 0, 0, 1, 0, 36},
      {"inactive target", 0, false, 0, 1, 1, 0, 36},
      {"target not bound", 0, false, 0, 2, 1, 0, 24},
      {"bound target, near player", 0, false, 0, 3, 1, 0, 12},
      {"bound target, no player", 0, false, 0, 3, 0, 0, 24},
      {"holds group target, far player", 0, false, 0x1, 0, 2, 0, 24},
      {"re-evaluating, far player", 0, false, 0x1 | 0x4, 0, 2, 0, 12},
      {"re-evaluating, near player", 0, false, 0x1 | 0x4, 0, 1, 0, 6},
      {"role 25, near", 0, false, 0x1, 0, 1, 25, 6},
      {"role 26, near", 0, false, 0x1, 0, 1, 26, 6},
      {"0x100, near", 0, false, 0x1 | 0x100, 0, 1, 0, 6},
      {"0x100 with role 14, near", 0, false, 0x1 | 0x100, 0, 1, 14, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerComputer);
    unit.kind = c.kind;
    // Assigned, not added, so that the done flag of an earlier case does not carry over.
    unit.flags = kUnitRuntimeActive | (c.done ? kUnitKindDone : 0u);
    unit.flags2 = c.flags2;
    unit.role = c.role;
    target.flags = c.targetState >= 2 ? kUnitRuntimeActive : 0u;
    if (c.targetState == 3) target.flags |= kUnitRuntimeActorBound;
    unit.target = c.targetState == 0 ? nullptr : &target;
    // 150 names no unit. In the near case both players are present, at 500 and 3,500, so the wait
    // must follow the nearer one.
    SetPlayers(c.players == 1 ? 40 : c.players == 2 ? 41 : 150, c.players == 1 ? 41 : 150);
    SetUnitWaitAfterAction(Context(unit));
    EXPECT_EQ(unit.waitTimer, c.wait);
  }
}

// ---------------------------------------------------------------- the pad

TEST_F(UnitStepTest, ThePadIsNotHandedToAnActorWithStatusBit8) {
  UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerComputer);
  UnitActor(7)->GetStatus()->SetFlags(0x100u, 0);
  PushUnitPadState(Context(unit));
  EXPECT_TRUE(Input(7).calls.empty());
  // A unit without an actor hands nothing and does not fail.
  UnitRuntimeRecord& ghost = block_->units[90];
  // This record is filled by hand rather than through Unit, which leaves slot 90 without an actor
  // behind a valid index.
  ghost.unit = 90;
  PushUnitPadState(Context(ghost));
}

TEST_F(UnitStepTest, APendingFacingResetTurnsTheActorOnlyForAnArmyInPlayOnItsSide) {
  struct Case {
    const char* name;
    int32_t armySide;
    uint32_t armyFlags;
    uint32_t armyFlagsB;
    int32_t unitSide;
    bool faces;
  };
  // The turn needs the army in play, neither blocking flag set, and unit and army on the same
  // side. The last case shows that equal sides are not enough: side 2 on both is still refused.
  const Case cases[] = {
      {"in play", 0, 0, 0, 0, true},        {"out of play", 0, 0x4, 0, 0, false},
      {"second flag 0x2", 0, 0, 0x2, 0, false}, {"other side", 0, 0, 0, 1, false},
      {"no side", 2, 0, 0, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerComputer);
    data_->armies[3].side = c.armySide;
    data_->armies[3].flags = c.armyFlags;
    data_->armies[3].flagsB = c.armyFlagsB;
    data_->units[7].side = c.unitSide;
    UnitActor(7)->GetPosition()->Rotation.y = 1.0f;
    unit.flags |= kUnitFacingResetPending;
    PushUnitPadState(Context(unit));
    // The request is cleared in the refused cases as well, so it cannot turn the actor later, once
    // the army comes into play.
    EXPECT_EQ(unit.flags & kUnitFacingResetPending, 0u) << "the request is always taken";
    EXPECT_EQ(UnitActor(7)->GetPosition()->Rotation.y, c.faces ? 0.0f : 1.0f);
  }
}

// ------------------------------------------------ the choice of attached units

TEST_F(UnitStepTest, AttachedUnitsChooseByTheFirstMatchingRule) {
  struct Case {
    const char* name;
    uint8_t role;
    int32_t kind;
    int32_t armyOrder;
    int32_t event;  // -1 none
    uint32_t flags;
    uint32_t modeA;
    int32_t expected;
  };
  // The rows follow the order of the rules, and several match more than one. Role 23 wins over
  // kind 1 and event 9, and kind 1 wins over event 9. Kind 6 stays undecided even under order 9,
  // which would otherwise give 6. An answer of 137 leaves the decision to the transition handler
  // of the unit's kind.
  const Case cases[] = {
      {"role 23", 23, 1, 0, 9, 0, 0, 135},
      {"kind 1 stays", 0, 1, 0, 9, 0, 0, 1},
      {"event 9", 0, 0, 0, 9, 0, 0, 2},
      {"held back", 0, 0, 0, -1, 0, 0x80000, 135},
      {"stop request", 0, 0, 0, -1, kUnitStopRequest, 0, 135},
      {"stop request under flag 4", 0, 6, 0, -1, kUnitStopRequest, 4, 137},
      {"kind 6 undecided", 0, 6, 9, -1, 0, 0, 137},
      {"a retreating army (order 9) is followed", 0, 0, 9, -1, 0, 0, 6},
      {"order 9, flag 23", 0, 0, 9, -1, 0x800000, 0, 137},
      {"nothing", 0, 0, 0, -1, 0, 0, 137},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerAttached);
    unit.role = c.role;
    unit.kind = c.kind;
    unit.flags = kUnitRuntimeActive | c.flags;
    block_->armies[3].order = c.armyOrder;
    // A decoy: when the order is 0 the state holds 9 instead. A rule that read the state by
    // mistake would answer 6 in the "nothing" case, where 137 is expected.
    block_->armies[3].state = c.armyOrder == 0 ? 9 : 0;  // the AI state never decides
    // Drops the event accepted for the case before, which would otherwise still match here.
    Action(7).events = 0;
    if (c.event >= 0) Accept(7, c.event);
    SetModeFlags(c.modeA, 0);
    EXPECT_EQ(ChooseActionController2(Context(unit)), c.expected);
    EXPECT_EQ(unit.flags & kUnitStopRequest, 0u) << "a stop request is consumed when reached";
  }
}

TEST_F(UnitStepTest, HeldBackUnitsFollowTheModeTheArmyAndTheSide) {
  UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerAttached);
  EXPECT_FALSE(IsUnitHeldBack(Context(unit)));
  SetModeFlags(0, 0x1000);
  EXPECT_TRUE(IsUnitHeldBack(Context(unit)));
  SetModeFlags(0x2000000, 0);
  EXPECT_FALSE(IsUnitHeldBack(Context(unit)));
  // Neither half is enough alone: mode flag 0x2000000 without this army flag does not hold the
  // unit back, nor does the army flag once the mode flag is gone.
  block_->armies[3].flags |= 0x100000u;
  EXPECT_TRUE(IsUnitHeldBack(Context(unit)));
  SetModeFlags(0, 0);
  EXPECT_FALSE(IsUnitHeldBack(Context(unit)));
  // The army flag from above is still set but has no effect with the mode cleared, so the answer
  // comes from these side-dependent bits. Moving the unit to side 1 turns it back.
  data_->armies[3].flagsB = 0x40002u;
  EXPECT_TRUE(IsUnitHeldBack(Context(unit))) << "a side-0 unit of an anchored army";
  data_->units[7].side = 1;
  EXPECT_FALSE(IsUnitHeldBack(Context(unit)));
}

TEST_F(UnitStepTest, ATargetPointReplacesATargetsBehaviourState) {
  UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerAttached);
  UnitRuntimeRecord& target = Unit(30, 11, 0);
  ClearUnitTargetForPoint(Context(unit), 12, LoggingStepOps());
  EXPECT_TRUE(StepLog().empty()) << "no target: nothing to reset";
  EXPECT_EQ(unit.targetPoint, 12);
  unit.target = &target;
  // The state is released because a target was set, whether or not the new point is valid: 300 is
  // stored as no point, but the release still happens.
  ClearUnitTargetForPoint(Context(unit), 300, LoggingStepOps());
  EXPECT_EQ(StepLog(), (std::vector<std::string>{"release state"}));
  EXPECT_EQ(unit.targetPoint, kUnitNoTargetPoint) << "an index out of range reads as none";
}

// ------------------------------------------------------------------ the upkeep

TEST_F(UnitStepTest, RolesForPlayersAndUnitsWithoutStrength) {
  UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerAttached);
  // Makes unit 7 the second player, which gives role 24. It stays a player for the rest of the
  // test, but after the mode flag is set below the other roles apply.
  SetPlayers(150, 7);
  UpdateUnitRole(Context(unit), LoggingStepOps());
  EXPECT_EQ(unit.role, 24);
  SetModeFlags(2, 0);
  data_->units[7].strength = 0.0f;
  UpdateUnitRole(Context(unit), LoggingStepOps());
  EXPECT_EQ(unit.role, 23);
  // A single entry after two updates: becoming a player's unit released nothing, while losing its
  // strength released the behaviour state.
  EXPECT_EQ(StepLog(), (std::vector<std::string>{"release state"}));
  data_->units[7].strength = 5.0f;
  // Event 15 is the bit number that the mount test sets for a riding unit. It gives role 7, or 12
  // once the unit is re-evaluating; without the event the re-evaluating unit gets 11.
  Accept(7, 15);
  UpdateUnitRole(Context(unit), LoggingStepOps());
  EXPECT_EQ(unit.role, 7);
  unit.flags2 |= 0x4u;
  UpdateUnitRole(Context(unit), LoggingStepOps());
  EXPECT_EQ(unit.role, 12);
  Action(7).events = 0;
  UpdateUnitRole(Context(unit), LoggingStepOps());
  EXPECT_EQ(unit.role, 11) << "no master row: the default role of a re-evaluating unit";
  UpdateUnitOfficerCategory(Context(unit));
  EXPECT_EQ(unit.officerCategory, 0) << "no master row: category 0";
}

TEST_F(UnitStepTest, ARivalIsPickedFromTheUnitAfterTheDrawnStart) {
  UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerComputer);
  // Units 40 and 41 stand on the same spot, so distance cannot decide between them and only the
  // order of the search can.
  Unit(40, 11, 0, 12000.0f, 10500.0f);  // 1,500 away, other side
  Unit(41, 11, 0, 12000.0f, 10500.0f);
  Unit(42, 10, 0, 10600.0f, 10500.0f);  // own side
  // Find a seed whose first draw is 90 or more and whose second starts at
  // 40: the first candidate is then 41, never 40.
  uint32_t seed = 0;
  for (;; ++seed) {
    // Repeats the shared generator's own step to predict its draws; the unsigned product wraps as
    // it does there. The first draw decides whether a rival is looked for, with 90 to 99 winning,
    // and the second gives the start among 150 units. If the generator changes, this search must
    // change with it.
    uint32_t x = seed * 1103515245u + 12345u;
    if ((x >> 16) % 100u < 90u) continue;
    x = x * 1103515245u + 12345u;
    if ((x >> 16) % 150u == 40u) break;
  }
  SetRandomSeed(seed);
  UpdateUnitRival(Context(unit));
  EXPECT_EQ(unit.rivalUnit, 41);
  EXPECT_EQ(unit.rivalFlag, 1);
  // Out of reach: dropped (and with a losing draw none is picked).
  block_->units[41].position.x = 14000.0f;
  SetRandomSeed(0);  // first draw (12345 >> 16) % 100 = 0
  UpdateUnitRival(Context(unit));
  EXPECT_EQ(unit.rivalUnit, 150);
  EXPECT_EQ(unit.rivalFlag, 0);
  // A far-reaching candidate counts up to 6,000.
  block_->units[41].flags2 |= 0x400u;
  EXPECT_TRUE(IsRivalInReach(41, unit));
  // Only 100 away, but on the unit's own side, so nearness does not help it.
  EXPECT_FALSE(IsRivalInReach(42, unit));
  EXPECT_FALSE(IsRivalInReach(150, unit));
  EXPECT_FALSE(IsRivalInReach(-1, unit));
}

TEST_F(UnitStepTest, NearestPlayerAndEscortUpkeep) {
  UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerComputer);
  Unit(40, 11, kUnitControllerAttached, 14000.0f, 10500.0f);
  Unit(41, 10, kUnitControllerAttached, 11000.0f, 10500.0f);
  EXPECT_EQ(FindNearestPlayerUnit(unit), 150) << "no player records";
  SetPlayers(40, 41);
  float distance = 0.0f;
  // The nearest player is taken regardless of side: 41 belongs to the unit's own group and wins at
  // 500 against 3,500.
  EXPECT_EQ(FindNearestPlayerUnit(unit, &distance), 41);
  EXPECT_FLOAT_EQ(distance, 500.0f);

  unit.role = 2;
  unit.escortedUnit = 41;
  CheckUnitEscort(Context(unit));
  EXPECT_EQ(unit.escortedUnit, 41) << "own side, 500 away";
  block_->units[41].role = 23;  // a unit without strength does not engage
  CheckUnitEscort(Context(unit));
  EXPECT_EQ(unit.escortedUnit, 150) << "an escorted unit that may not engage now";
  // Undone so that the next check can fail for one reason only, the escorted unit's side.
  block_->units[41].role = 0;
  unit.escortedUnit = 40;
  CheckUnitEscort(Context(unit));
  EXPECT_EQ(unit.escortedUnit, 150) << "the other side";
  unit.role = 0;
  unit.escortedUnit = 40;
  CheckUnitEscort(Context(unit));
  EXPECT_EQ(unit.escortedUnit, 40) << "only role 2 drops an active escort";
  block_->units[40].flags = 0;
  CheckUnitEscort(Context(unit));
  EXPECT_EQ(unit.escortedUnit, 150) << "an inactive one is always dropped";
}

TEST_F(UnitStepTest, DestinationFlagsClearAtTheDestinationOrOffItsArea) {
  // The grid is stored row by row, 128 cells to a row, so cell (x, z) sits at z * 128 + x. The two
  // nodes use different slots of their cells, which shows that the search is not limited to the
  // first slot.
  data_->grid[12 * 128 + 11].routeNodes[0] = 5;  // grid cell (11, 12) on node 5
  data_->grid[12 * 128 + 0].routeNodes[1] = 4;   // grid cell (0, 12) on node 4
  UnitRuntimeRecord& unit = Unit(7, 10, kUnitControllerComputer, 10500.0f, 10500.0f);
  struct Case {
    const char* name;
    int32_t cellX;
    int32_t cellZ;
    uint8_t area;
    uint32_t flag;
    bool kept;
  };
  // The two flags count in different cells: position 10,500 lies in cell 10 for fine and in 42 for
  // coarse, which fits widths of 1,000 and 250. Four coarse cells make one grid cell, so 44 and 48
  // lead to (11, 12). Coarse 512 gives column 128, one past the row, and reads column 0: area 5 is
  // not there and the flag goes, area 4 is there and it stays.
  const Case cases[] = {
      {"fine, elsewhere on its area", 11, 12, 5, kUnitKindDestinationFine, true},
      {"fine, area not in the cell", 11, 12, 6, kUnitKindDestinationFine, false},
      {"fine, standing in it", 10, 10, 128, kUnitKindDestinationFine, false},
      {"fine, outside the grid", 200, 12, 5, kUnitKindDestinationFine, false},
      {"fine, negative", -1, 12, 5, kUnitKindDestinationFine, false},
      {"coarse, in grid cell (11, 12)", 44, 48, 5, kUnitKindDestinationCoarse, true},
      {"coarse, standing in it", 42, 42, 128, kUnitKindDestinationCoarse, false},
      {"coarse, past the grid reads column 0", 512, 48, 5, kUnitKindDestinationCoarse, false},
      {"coarse, past the grid on column 0's area", 512, 48, 4, kUnitKindDestinationCoarse, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unit.flags |= c.flag;
    unit.destinationCell[0] = c.cellX;
    unit.destinationCell[1] = c.cellZ;
    unit.destinationArea = c.area;
    UpdateUnitDestinationFlags(Context(unit));
    EXPECT_EQ((unit.flags & c.flag) != 0, c.kept);
  }
}

TEST_F(UnitStepTest, TheAiLevelAndReactionIntervalFollowTheModeGradeAndSide) {
  UnitRuntimeRecord& unit = Unit(5, 10, kUnitControllerComputer);
  GameModeState* mode = GetGameModeState();
  // The mode state is shared beyond this test, so its three values are kept here and put back at
  // the end. The checks are EXPECTs, which carry on after a failure, so the restoring lines are
  // still reached.
  const int32_t saved[3] = {mode->modeNumber.load(), mode->effectiveMode.load(), mode->modeLevel.load()};
  struct Case {
    const char* name;
    int32_t selector;
    int32_t word13;
    int32_t word16;
    int32_t grade;
    int32_t sideValue;
    bool playerSide;
    uint8_t level;
    uint16_t interval;
  };
  // The intervals fit 1200 less 10 for each mode level and 15 for each 1,000 of side value,
  // truncated and never under 100. A side value of 17900 gives 1200 - 268.5 = 931.5, kept as 931.
  // Level 3 with 1999 gives 1200 - 30 - 29.985, kept as 1140. Level 200 would give -800 and stops
  // at 100.
  const Case cases[] = {
      {"selector 3, grade 2", 3, 0, 0, 2, 0, false, 5, 1200},
      {"a high side value: 7 + 17.9 is kept at 15", 5, 0, 0, 2, 17900, false, 15, 931},
      {"a low grade: negative is 0", 0, 0, 0, 0, 0, false, 0, 1200},
      {"half the mode level and the side value, truncated", 2, 0, 3, 3, 1999, false, 6, 1140},
      {"w13 of 5: at least 7 on a player's side", 0, 5, 0, 2, 0, true, 7, 1200},
      {"w13 of 5: at most 7 on the other side", 5, 5, 4, 4, 0, false, 7, 1160},
      {"the interval never below 100", 5, 0, 200, 2, 0, false, 15, 100},
  };
  for (const Case& c : cases) {
    mode->modeNumber.store(c.selector);
    mode->effectiveMode.store(c.word13);
    mode->modeLevel.store(c.word16);
    data_->armies[3].grade = c.grade;
    SideValue() = c.sideValue;
    simServices_->sideValue = [](int32_t side) { return side == 0 ? SideValue() : 0; };
    // Army 3 is the unit's own, so answering 3 for player 0 puts a player on its side; 250 matches
    // no army used here.
    simServices_->playerArmy = c.playerSide ? [](int32_t player) { return player == 0 ? int32_t{3} : int32_t{250}; }
                                            : [](int32_t) { return int32_t{250}; };
    UpdateUnitLevelAndInterval(Context(unit));
    EXPECT_EQ(unit.aiLevel, c.level) << c.name;
    EXPECT_EQ(unit.reactionInterval, c.interval) << c.name;
  }
  // Forced levels: second flag bit 3; a capped unit of an army with flag
  // 0x1000 (the interval is then left as it was).
  mode->modeNumber.store(0);
  mode->modeLevel.store(0);
  unit.flags2 |= 0x8u;
  UpdateUnitLevelAndInterval(Context(unit));
  EXPECT_EQ(unit.aiLevel, 15);
  // Cleared so that the 15 expected next can only come from the capped unit and its army's flag.
  unit.flags2 = 0;
  data_->units[5].flags |= kUnitFlagCapped;
  data_->armies[3].flags |= 0x1000u;
  // A value the formula does not give for these settings, which shows that this path returns
  // before the interval is written.
  unit.reactionInterval = 777;
  UpdateUnitLevelAndInterval(Context(unit));
  EXPECT_EQ(unit.aiLevel, 15);
  EXPECT_EQ(unit.reactionInterval, 777);
  mode->modeNumber.store(saved[0]);
  mode->effectiveMode.store(saved[1]);
  mode->modeLevel.store(saved[2]);
}

// ------------------------------------------------------- surface, route, mount

TEST_F(UnitStepTest, TheSurfaceFlagFollowsTheDeploymentHeightUnderStageSurfaces) {
  // Static because the height callback captures nothing; it answers with the height of the current
  // case and keeps the point it was asked about.
  static float deploy = 0.0f;
  static hxgl::S_VECTOR4 probe{};
  actorServices_->deployHeightAt = [](const hxgl::S_VECTOR4* point) {
    probe = *point;
    return deploy;
  };
  UnitRuntimeRecord& record = Unit(5, 10, kUnitControllerAttached);
  record.position.y = 300.0f;
  struct Case {
    const char* name;
    uint32_t mode;
    float height;
    bool onSurface;
  };
  // The unit stands at height 300. A surface at 500 is 200 above it and still counts, while 501
  // does not, so the upward limit is 200 inclusive. A negative height means that no surface was
  // found.
  const Case cases[] = {
      {"stage surfaces off", 0, 100.0f, false},
      {"a surface below the unit", 0x4000u, 100.0f, true},
      {"a surface the unit steps up to", 0x4000u, 500.0f, true},
      {"a surface out of the unit's step", 0x4000u, 501.0f, false},
      {"no surface under the unit", 0x4000u, -1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetModeFlags(c.mode, 0);
    deploy = c.height;
    // Set beforehand, so the cases expecting false show that the update clears an old flag.
    record.flags |= kUnitOnSurface;
    UpdateUnitSurfaceFlag(Context(record));
    EXPECT_EQ((record.flags & kUnitOnSurface) != 0, c.onSurface);
  }
  EXPECT_EQ(probe.x, record.position.x);
  EXPECT_EQ(probe.y, 30000.0f) << "probed from above the stage";
  EXPECT_EQ(probe.z, record.position.z);
  // Both controllers' surroundings refresh it.
  record.flags |= kUnitOnSurface;
  SetModeFlags(0, 0);
  UpkeepUnitController2(Context(record));
  EXPECT_EQ(record.flags & kUnitOnSurface, 0u);
}

// Areas 3, 5 and 6 in a row, linked 3-5-6: 5 next to 3, 6 far beyond it;
// area 7 stands apart with no link.
class UnitRouteFlagsTest : public UnitStepTest {
 protected:
  void SetUp() override {
    UnitStepTest::SetUp();
    BattleRouteMap(data_.get()).Node(3, 10, 10).Node(5, 12, 10).Node(6, 60, 10).Node(7, 40, 40).Chain({3, 5, 6});
    // The tables are derived from the nodes and links, so they are built after the map is laid out
    // and before any refresh asks for them.
    RebuildRouteTables(data_.get(), &Routes());
    simServices_->routeTableState = [] { return &Routes(); };
    record_ = &Unit(5, 10, kUnitControllerComputer);
    record_->destinationArea = 3;
    group_ = &block_->groups[10];
    group_->node = 3;
  }
  // Static so that the captureless service callback can reach it; each SetUp rebuilds it from the
  // fresh map.
  static RouteBuildState& Routes() {
    static RouteBuildState routes{};
    return routes;
  }
  // Runs the refresh before reading, so the answer reflects the present setup. The call therefore
  // also rewrites the record's other route flags.
  bool Flag(uint32_t bit) {
    UpdateUnitRouteFlags(Context(*record_));
    return (record_->flags & bit) != 0;
  }
  UnitRuntimeRecord* record_ = nullptr;
  GroupAiRecord* group_ = nullptr;
};

TEST_F(UnitRouteFlagsTest, AUnitIsOffItsGroupsRouteWhenTheGroupsNodeIsNotNear) {
  struct Case {
    int32_t groupNode;
    bool off;
  };
  for (const Case c : {Case{3, false}, Case{5, false}, Case{6, true}, Case{7, true}, Case{128, true}}) {
    group_->node = static_cast<uint8_t>(c.groupNode);
    // Each pass thus starts from the opposite of the previous answer. Node 3 is the unit's own and
    // 5 is next to it; 6 lies two links on, 7 has no link, and 128 is no node of this map.
    record_->flags ^= kChoiceOffGroupRoute;  // the old value does not count
    EXPECT_EQ(Flag(kChoiceOffGroupRoute), c.off) << "group node " << c.groupNode;
  }
}

TEST_F(UnitRouteFlagsTest, ARetreatingUnitHasANextAreaOnlyWhileItFollowsTheRouteAndHasAWayOn) {
  block_->armies[3].order = kArmyOrderRetreat;
  record_->flags |= kUnitNoNextArea;
  EXPECT_TRUE(Flag(kUnitNoNextArea)) << "a unit that does not follow its group's route";
  record_->flags2 |= kUnitFollowsRoute;
  struct Case {
    int32_t next;
    bool none;
  };
  // Node 6 has a way on through 5, although it is not near. Nodes 7 and 128 cannot be reached from
  // 3, which leaves the unit without a next area.
  const Case cases[] = {{3, false}, {5, false}, {6, false}, {7, true}, {128, true}};
  for (const Case& c : cases) {
    group_->stepNode = static_cast<uint8_t>(c.next);
    EXPECT_EQ(Flag(kUnitNoNextArea), c.none) << "next node " << c.next;
  }
  // A closed link on is no way on, unless another link leads nearer.
  data_->routeNodes[3].links[0][kRouteLinkOpenByte] = 0;
  group_->stepNode = 5;
  EXPECT_TRUE(Flag(kUnitNoNextArea));
  // Only a retreat sets it, and never under game-mode flag 4.
  group_->stepNode = 7;
  SetModeFlags(0x4u, 0);
  EXPECT_FALSE(Flag(kUnitNoNextArea));
  SetModeFlags(0, 0);
  block_->armies[3].order = 0;
  EXPECT_FALSE(Flag(kUnitNoNextArea));
}

TEST_F(UnitRouteFlagsTest, TheEngageAnywayFlagDoesNotOutliveTheRefresh) {
  // Whatever the army does, the refresh starts the flag afresh; a stale
  // flag would let the unit of an army in state 4 engage.
  for (const int32_t order : {0, kArmyOrderRetreat}) {
    block_->armies[3].order = order;
    record_->flags |= kUnitEngageAnyway;
    EXPECT_FALSE(Flag(kUnitEngageAnyway)) << "army order " << order;
  }
  // Set again because the last pass of the loop cleared it; this time the complete refresh has to
  // do so.
  record_->flags |= kUnitEngageAnyway;
  UpkeepUnitController1(Context(*record_));
  EXPECT_EQ(record_->flags & kUnitEngageAnyway, 0u) << "in the computer units' refresh";
}

TEST_F(UnitRouteFlagsTest, TheRouteFlagsDecideTheRetreatAndTheGroupCellKinds) {
  // In the computer units' refresh: a unit that cannot go on with its
  // retreating army does not take the retreat kind 6, and one off its
  // group's route takes kind 9 to rejoin it.
  block_->armies[3].order = kArmyOrderRetreat;
  record_->flags2 |= kUnitFollowsRoute;
  group_->stepNode = 5;
  // The predicates checked below read the flags that this refresh writes, so it must run again
  // after each change to the group or the army.
  UpkeepUnitController1(Context(*record_));
  EXPECT_TRUE(IsArmyKind9Engage(record_));
  group_->stepNode = 7;
  UpkeepUnitController1(Context(*record_));
  EXPECT_FALSE(IsArmyKind9Engage(record_));
  block_->armies[3].order = 0;
  group_->node = 6;
  UpkeepUnitController1(Context(*record_));
  EXPECT_TRUE(WantsKind9(Context(*record_), KindChoiceOps{}));
}

TEST_F(UnitStepTest, AMountLinkHoldsOnlyOnAMountTheUnitMayOwn) {
  UnitRuntimeRecord& record = Unit(5, 10, kUnitControllerComputer);
  MountRecord& mount = block_->mounts[2];
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t owner;
    bool riding;
    uint8_t mountAfter;
    int32_t ownerAfter;
  };
  // Only a mount that accepts an owner and is free or already the unit's own keeps the link, and
  // taking a free one writes 5 as its owner. A refused mount keeps the owner it had. The last case
  // fails on both counts, yet riding preserves the link.
  const Case cases[] = {
      {"a free mount is taken", kMountMayTakeOwner, 150, false, 2, 5},
      {"the unit's own mount", kMountMayTakeOwner, 5, false, 2, 5},
      {"another unit's mount", kMountMayTakeOwner, 7, false, kUnitNoMount, 7},
      {"a mount that takes no owner", 0, 150, false, kUnitNoMount, 150},
      {"a riding unit keeps its link", 0, 7, true, 2, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mount.flags = c.flags;
    mount.ownerUnit = c.owner;
    record.mount = 2;
    Action(5).events = c.riding ? uint64_t{1} << 15 : 0;
    CheckUnitMountLink(Context(record));
    EXPECT_EQ(record.mount, c.mountAfter);
    EXPECT_EQ(mount.ownerUnit, c.ownerAfter);
  }
  record.mount = 200;  // past the mount records
  // The last case left the unit riding, and a riding unit keeps its link, so the bit must go
  // before the index past the records can be dropped.
  Action(5).events = 0;
  CheckUnitMountLink(Context(record));
  EXPECT_EQ(record.mount, kUnitNoMount);
}

}  // namespace
