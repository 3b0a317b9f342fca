// The main-thread simulation phase: the order of its parts in a frame, the
// game-mode flags that stop each part, the staggered unit work with one
// and two ticks a frame, and the records' synchronisation it runs.

#include "game/battle/behaviour/simulation_step.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "game/data/state/battle_request.h"
#include "tests/support/battle_unit_step_fixture.h"

namespace {

std::vector<std::string>& PhaseLog() {
  static std::vector<std::string> log;
  return log;
}

// Handlers that log their calls by name.
SimulationStepOps LoggingOps() {
  SimulationStepOps ops;
  ops.clearMountCells = [](BattleSimBlock*) { PhaseLog().push_back("clear"); };
  ops.markMountCells = [](BattleSimBlock*) { PhaseLog().push_back("mark"); };
  ops.stepMountRecords = [](BattleSimBlock*) { PhaseLog().push_back("mounts"); };
  ops.syncMountRecord = [](BattleSimBlock*, int32_t mount) { PhaseLog().push_back("sync " + std::to_string(mount)); };
  ops.stepGatherSlot = [](BattleSimBlock*, int32_t slot, int32_t) {
    if (slot == 0) PhaseLog().push_back("gather");
  };
  ops.rebucketUnit = [](BattleSimBlock*, int32_t unit) { PhaseLog().push_back("bucket " + std::to_string(unit)); };
  ops.units.chooseLeaderActionKind = [](BehaviourContext* context) {
    PhaseLog().push_back("choose " + std::to_string(context->current->unit));
    return 7;
  };
  ops.units.dispatchBehaviour = [](BehaviourContext* context) {
    PhaseLog().push_back("dispatch " + std::to_string(context->current->unit));
  };
  return ops;
}

class SimulationPhaseTest : public BattleBehaviourTest {
 protected:
  void SetUp() override {
    BattleBehaviourTest::SetUp();
    PhaseLog().clear();
    UseSimListStorage(&block_->mountList, block_->mountListStorage, kSimMounts);
    PushSimList(&block_->mountList, 4);
  }
};

TEST_F(SimulationPhaseTest, AFrameRunsItsPartsInOrderAndStepsEachActiveUnit) {
  Group(3, 10);
  Unit(2, 10, kUnitControllerComputer);
  Unit(5, 10, kUnitControllerAttached);
  Unit(6, 10, 0);  // no controller: synchronised but not stepped
  block_->tick = 2;  // units 2, 14, ... are rebucketed on this tick
  UpdateSimulationMainThread(block_, 1, LoggingOps());
  const std::vector<std::string> expected = {"clear", "sync 4", "mark", "mounts", "gather", "bucket 2", "bucket 14",
                                             "bucket 26", "bucket 38", "bucket 50", "bucket 62", "bucket 74",
                                             "bucket 86", "bucket 98", "bucket 110", "bucket 122", "bucket 134",
                                             "bucket 146", "choose 2", "dispatch 2", "dispatch 5"};
  EXPECT_EQ(PhaseLog(), expected);
  EXPECT_EQ(block_->units[2].kind, 7) << "the computer's choice is stored before its dispatch";
}

TEST_F(SimulationPhaseTest, GameModeFlagsStopTheirParts) {
  struct Case {
    const char* name;
    uint32_t a;
    uint32_t b;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"phase off", 0, 0x800, {}},
      {"paused: only mounts and behaviours", 0x80000, 0, {"mounts", "dispatch 2"}},
      {"event scene", 0x100000, 0, {"mounts", "dispatch 2"}},
      {"battle end: records copied, cells not marked", 0, 0x1000, {"clear", "sync 4", "mounts", "dispatch 2"}},
      {"records held, cells still marked", 0x4000000, 0, {"mark", "mounts", "gather", "bucket 0", "dispatch 2"}},
      {"records held (second)", 0x40000000, 0, {"mark", "mounts", "gather", "bucket 0", "dispatch 2"}},
  };
  Group(3, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnitRuntimeRecord& unit = Unit(2, 10, kUnitControllerAttached);
    unit.waitTimer = 0;
    block_->tick = 0;
    PhaseLog().clear();
    SetModeFlags(c.a, c.b);
    SimulationStepOps ops = LoggingOps();
    ops.rebucketUnit = [](BattleSimBlock*, int32_t unit) {
      if (unit == 0) PhaseLog().push_back("bucket 0");
    };
    UpdateSimulationMainThread(block_, 1, ops);
    EXPECT_EQ(PhaseLog(), c.expected);
  }
}

TEST_F(SimulationPhaseTest, PhasesAcceptTheFlippedIndexOnlyWithTwoTicksAFrame) {
  struct Case {
    int32_t unit;
    uint32_t tick;
    int32_t period;
    int32_t ticks;
    bool on;
  };
  const Case cases[] = {
      {1, 61, 60, 1, true},   {0, 61, 60, 1, false}, {0, 61, 60, 2, true},  {2, 61, 60, 2, false},
      {7, 13, 6, 2, true},    {6, 13, 6, 2, true},   {6, 13, 6, 1, false},  {149, 29, 30, 1, true},
      {148, 29, 30, 2, true}, {-1, 0, 6, 1, false},  {3, 3, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "unit " << c.unit << " tick " << c.tick << " period " << c.period);
    EXPECT_EQ(IsUnitOnPhase(c.unit, c.tick, c.period, c.ticks), c.on);
  }
}

TEST_F(SimulationPhaseTest, UnitsAgeOnTheirPhaseWithOneAndTwoTicksAFrame) {
  Group(3, 10);
  for (int32_t u = 0; u < 3; ++u) Unit(u, 10, 0);
  for (const int32_t ticks : {1, 2}) {
    SCOPED_TRACE(ticks);
    for (int32_t u = 0; u < 3; ++u) block_->units[u].age = 0;
    block_->tick = 61;
    StepSimulationRecords(block_, ticks, SimulationStepOps{});
    EXPECT_EQ(block_->units[1].age, 1);
    EXPECT_EQ(block_->units[0].age, ticks == 2 ? 1 : 0) << "0 xor 1 = 1 is on tick 61's phase";
    EXPECT_EQ(block_->units[2].age, 0);
  }
}

TEST_F(SimulationPhaseTest, KindCountersFallByTheTicksEveryFrameUnlessSuspended) {
  Group(3, 10);
  UnitRuntimeRecord& unit = Unit(8, 10, 0);
  unit.kindCounter = 3;
  StepSimulationRecords(block_, 2, SimulationStepOps{});
  EXPECT_EQ(unit.kindCounter, 1u);
  StepSimulationRecords(block_, 2, SimulationStepOps{});
  EXPECT_EQ(unit.kindCounter, 0u) << "never below 0";
  unit.kindCounter = 5;
  SetModeFlags(0, 0x1000);
  StepSimulationRecords(block_, 2, SimulationStepOps{});
  EXPECT_EQ(unit.kindCounter, 5u);
}

// The cool-down falls by the frame's ticks down to 0 and no further; a
// frame of no ticks, or a negative count, leaves it where it is rather
// than emptying it, and so does each suspending flag.
TEST_F(SimulationPhaseTest, KindCountersFallOnlyByTheTicksOfAFrame) {
  struct Case {
    const char* name;
    uint32_t start;
    int32_t ticks;
    uint32_t a;
    uint32_t b;
    uint32_t expected;
  };
  const Case cases[] = {
      {"two ticks", 7, 2, 0, 0, 5},
      {"one tick", 7, 1, 0, 0, 6},
      {"stops at 0", 1, 2, 0, 0, 0},
      {"0 stays 0", 0, 1, 0, 0, 0},
      {"no ticks", 7, 0, 0, 0, 7},
      {"negative ticks", 7, -3, 0, 0, 7},
      {"paused", 7, 2, 0x80000, 0, 7},
      {"event scene", 7, 2, 0x100000, 0, 7},
      {"battle end", 7, 2, 0, 0x1000, 7},
      {"records held: the step itself still counts", 7, 2, 0x4000000, 0, 5},
  };
  Group(3, 10);
  UnitRuntimeRecord& unit = Unit(8, 10, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unit.kindCounter = c.start;
    SetModeFlags(c.a, c.b);
    StepSimulationRecords(block_, c.ticks, SimulationStepOps{});
    EXPECT_EQ(unit.kindCounter, c.expected);
  }
}

TEST_F(SimulationPhaseTest, RecordsTakeTheirGroupsAndActorsPlacesNodesAndHeadings) {
  // Cell (10, 10) on route node 3.
  data_->grid[10 * 128 + 10].routeNodes[0] = 3;
  data_->grid[10 * 128 + 10].routeNodes[1] = 3;
  data_->grid[10 * 128 + 10].kind = 5;
  GroupAiRecord& group = Group(3, 10, 0, 10250.0f, 10750.0f, 3);
  UnitRuntimeRecord& bound = Unit(1, 10, 0, 10400.0f, 10600.0f);
  bound.flags |= kUnitRuntimeActorBound;
  UnitRuntimeRecord& loose = Unit(2, 10, 0, 10400.0f, 10600.0f);
  UnitActor(1)->GetPosition()->Rotation.y = 1.25f;
  UnitActor(2)->GetPosition()->Rotation.y = -0.5f;
  // Tick 8: unit 2 is on its 6-tick phase; unit 1 is not, but it is
  // bound to an actor, which refreshes it every frame.
  block_->tick = 8;
  StepSimulationRecords(block_, 1, SimulationStepOps{});
  EXPECT_EQ(block_->armies[3].position.x, 10250.0f);
  EXPECT_EQ(block_->armies[3].position.z, 10750.0f);
  EXPECT_EQ(block_->armies[3].node, 3);
  EXPECT_NE(block_->armies[3].flags & kArmyAiActive, 0u);
  EXPECT_EQ(group.position.x, 10250.0f);
  EXPECT_EQ(group.node, 3);
  EXPECT_EQ(bound.heading, 1.25f) << "a unit bound to an actor follows it every frame";
  EXPECT_EQ(bound.node, 3);
  EXPECT_EQ(loose.heading, -0.5f) << "unit 2 is on tick 8's 6-tick phase";
  UnitActor(2)->GetPosition()->Rotation.y = 2.0f;
  UnitActor(1)->GetPosition()->Rotation.y = 0.3f;
  block_->tick = 9;
  StepSimulationRecords(block_, 1, SimulationStepOps{});
  EXPECT_EQ(loose.heading, -0.5f) << "off its phase the unit keeps its last place";
  EXPECT_EQ(bound.heading, 0.3f);
  block_->tick = 13;  // unit 2's phase with two ticks a frame is 2 or 3
  StepSimulationRecords(block_, 2, SimulationStepOps{});
  EXPECT_EQ(loose.heading, -0.5f);
  block_->tick = 15;
  StepSimulationRecords(block_, 2, SimulationStepOps{});
  EXPECT_EQ(loose.heading, 2.0f) << "2 xor 1 = 3 is on tick 15's phase";
}

TEST_F(SimulationPhaseTest, SideTimersRunOnlyInBattlesZeroToNine) {
  struct Case {
    int16_t battle;
    bool runs;
  };
  BattleRequest& request = *GetBattleRequest();
  const int16_t before = request.battleId;
  for (const Case& c : {Case{-1, false}, Case{0, true}, Case{9, true}, Case{10, false}}) {
    SCOPED_TRACE(c.battle);
    request.battleId = c.battle;
    block_->sideRequests[0].countdown = 30;
    block_->sideRequests[1].countdown = 30;
    StepSimulationRecords(block_, 1, SimulationStepOps{});
    EXPECT_EQ(block_->sideRequests[0].countdown, c.runs ? 29 : 30);
    EXPECT_EQ(block_->sideRequests[1].countdown, c.runs ? 29 : 30);
  }
  request.battleId = before;
}

TEST_F(SimulationPhaseTest, RetargetAndArmyLockStaggersTouchOnlyTheirUnits) {
  Group(3, 10);
  for (int32_t u = 0; u < kSimUnits; ++u) Unit(u, 10, 0).armyLock = 7;
  block_->tick = 1230;  // retarget phase 30, army lock phase 30, rebucket phase 6
  SimulationStepOps ops;
  ops.rebucketUnit = [](BattleSimBlock*, int32_t unit) { PhaseLog().push_back(std::to_string(unit)); };
  StepUnitRuntimes(block_, 2, ops);
  for (int32_t u = 0; u < kSimUnits; ++u) {
    SCOPED_TRACE(u);
    const bool retarget = u == 30 || u == 31 || u == 90 || u == 91;
    EXPECT_EQ((block_->units[u].flags & kUnitRuntimeReevaluate) != 0, retarget);
    EXPECT_EQ(block_->units[u].armyLock, u == 30 || u == 31 ? 250 : 7);
  }
  const std::vector<std::string> rebucketed = {"6",  "7",  "18", "19", "30",  "31",  "42",  "43",  "54",  "55",
                                               "66", "67", "78", "79", "90",  "91",  "102", "103", "114", "115",
                                               "126", "127", "138", "139"};
  EXPECT_EQ(PhaseLog(), rebucketed) << "each phase's unit and the next, phase by phase";
}

// A tick count below 1 reaches no unit's staggered work.
TEST_F(SimulationPhaseTest, NoTicksStaggerNoUnit) {
  Group(3, 10);
  for (int32_t u = 0; u < kSimUnits; ++u) Unit(u, 10, 0).armyLock = 7;
  for (const int32_t ticks : {0, -1}) {
    SCOPED_TRACE(ticks);
    block_->tick = 0;
    PhaseLog().clear();
    SimulationStepOps ops;
    ops.rebucketUnit = [](BattleSimBlock*, int32_t unit) { PhaseLog().push_back(std::to_string(unit)); };
    StepUnitRuntimes(block_, ticks, ops);
    EXPECT_TRUE(PhaseLog().empty());
    for (const UnitRuntimeRecord& unit : block_->units) {
      EXPECT_EQ(unit.flags & kUnitRuntimeReevaluate, 0u);
      EXPECT_EQ(unit.armyLock, 7);
    }
  }
}

TEST_F(SimulationPhaseTest, ALastUnitStaggerWithTwoTicksStaysInsideTheTable) {
  Group(3, 10);
  Unit(149, 10, 0).armyLock = 7;
  Unit(148, 10, 0).armyLock = 7;
  block_->tick = 1200 + 149;  // army lock phase 149; retarget phase 29 (+60, +120 = 149)
  StepUnitRuntimes(block_, 2, SimulationStepOps{});
  EXPECT_EQ(block_->units[149].armyLock, 250);
  EXPECT_EQ(block_->units[148].armyLock, 7);
  EXPECT_NE(block_->units[149].flags & kUnitRuntimeReevaluate, 0u);
}

TEST_F(SimulationPhaseTest, AUnitHoldingAPlayersUnitIsNotAskedToLookAgain) {
  Group(3, 10);
  Group(4, 11, 1);
  UnitRuntimeRecord& player = Unit(20, 11, kUnitControllerAttached);
  SetPlayers(20);
  enum class Target { kPlayer, kOther, kNone, kInactivePlayer };
  struct Case {
    uint32_t flags2;
    int32_t armyOrder;
    Target target;
    bool reevaluates;
  };
  const Case cases[] = {
      {0x8, 0, Target::kPlayer, false},         // keeps its player target
      {0x0, 0, Target::kPlayer, true},          // does not keep targets
      {0x8, 3, Target::kPlayer, true},          // an army attacking another (order 3) looks again
      {0x8, 13, Target::kPlayer, true},         // so does one pursuing it (13)
      {0x8, 0, Target::kOther, true},           // its target is not a player's
      {0x8, 0, Target::kNone, true},            // it holds no target
      {0x8, 0, Target::kInactivePlayer, true},  // the player's record it holds is no longer active
  };
  for (const Case& c : cases) {
    UnitRuntimeRecord& unit = Unit(0, 10, 0);
    UnitRuntimeRecord& other = Unit(21, 11, 0);
    player.flags |= kUnitRuntimeActive;
    if (c.target == Target::kInactivePlayer) player.flags &= ~kUnitRuntimeActive;
    unit.flags &= ~kUnitRuntimeReevaluate;
    unit.flags2 = c.flags2;
    unit.target = c.target == Target::kOther ? &other : c.target == Target::kNone ? nullptr : &player;
    block_->armies[3].order = c.armyOrder;
    block_->armies[3].state = c.armyOrder == 0 ? 13 : 0;  // the AI state never decides
    block_->tick = 0;
    StepUnitRuntimes(block_, 1, SimulationStepOps{});
    EXPECT_EQ((unit.flags & kUnitRuntimeReevaluate) != 0, c.reevaluates)
        << "flags2 " << c.flags2 << " order " << c.armyOrder << " target " << static_cast<int>(c.target);
  }
  player.flags |= kUnitRuntimeActive;
}

TEST_F(SimulationPhaseTest, TheEntryWithoutABlockStepsTheCurrentOne) {
  Group(3, 10);
  UnitRuntimeRecord& unit = Unit(4, 10, kUnitControllerComputer);
  unit.turnLimit = 0.75f;
  unit.padWords[0] = 0x10;
  // Held from choosing, so no behaviour rewrites the pad before it goes.
  unit.flags |= kUnitChoiceBlockedA;
  UpdateSimulationMainThread();
  EXPECT_EQ(Input(4).direction, 0.75f) << "the unit's pad reached its actor";
  EXPECT_EQ(Input(4).word, 0x10u);
  EXPECT_NE(block_->armies[3].flags & kArmyAiActive, 0u);
}

}  // namespace

namespace {

// The product step reaches the behaviour kinds' table: a computer unit
// whose choice finds nothing takes its kind's transition (kind 23 always
// goes back to 0), and the kind it stores is stepped by its action entry.
TEST_F(SimulationPhaseTest, TheProductStepTakesTheBehaviourKindsTransitions) {
  Group(3, 10);
  UnitRuntimeRecord& unit = Unit(2, 10, kUnitControllerComputer);
  unit.destinationArea = 3;  // a usable area: no choice test holds
  // The group stands in the unit's area: the unit is on its route.
  data_->grid[10 * kBattleGridSide + 10].routeNodes[1] = 3;
  unit.kind = 23;
  unit.waitTimer = 0;
  UpdateSimulationMainThread(block_, 1, GetSimulationStepOps());
  EXPECT_EQ(block_->units[2].kind, 0);
}

}  // namespace

namespace {

// Each class takes its own step: a computer unit bound to an actor runs
// only the actor-bound step, an attached one has no such shortcut and
// never asks the computer's choice; other classes are skipped.
TEST_F(SimulationPhaseTest, EachUnitClassTakesItsOwnStep) {
  struct Case {
    const char* name;
    int32_t controller;
    bool bound;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"computer", kUnitControllerComputer, false, {"choose 2", "dispatch 2"}},
      {"computer bound to an actor", kUnitControllerComputer, true, {"bound 2"}},
      {"attached", kUnitControllerAttached, false, {"dispatch 2"}},
      {"attached bound to an actor", kUnitControllerAttached, true, {"dispatch 2"}},
      {"no class", 3, true, {}},
  };
  Group(3, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnitRuntimeRecord& unit = Unit(2, 10, c.controller);
    unit.flags = c.bound ? (unit.flags | kUnitRuntimeActorBound) : (unit.flags & ~kUnitRuntimeActorBound);
    unit.waitTimer = 0;
    PhaseLog().clear();
    SimulationStepOps ops = LoggingOps();
    ops.stepGatherSlot = nullptr;
    ops.rebucketUnit = nullptr;
    ops.units.stepActorBoundUnit = [](BehaviourContext* context) {
      PhaseLog().push_back("bound " + std::to_string(context->current->unit));
    };
    StepUnitRuntimes(block_, 1, ops);
    EXPECT_EQ(PhaseLog(), c.expected);
  }
}

std::array<int32_t, kSimUnits>& Rebuckets() {
  static std::array<int32_t, kSimUnits> counts{};
  return counts;
}

// Over whole periods, with one or two ticks a frame and either parity of
// the starting tick, every unit gets each staggered piece of work exactly
// once per period: rebucketing every 12 ticks, the retarget request every
// 60 and the army-lock reset every 1,200; the records' age every 60, the
// place every 6, and the kind counter falls by every tick.
TEST_F(SimulationPhaseTest, StaggersReachEveryUnitOncePerPeriod) {
  struct Case {
    int32_t ticks;
    uint32_t start;
  };
  Group(3, 10);
  for (int32_t u = 0; u < kSimUnits; ++u) {
    Unit(u, 10, 0);
    UnitActor(u)->GetPosition()->Rotation.y = 0.5f;
  }
  for (const Case& c : {Case{1, 0}, Case{1, 7}, Case{2, 0}, Case{2, 1}, Case{2, 1195}}) {
    SCOPED_TRACE(::testing::Message() << c.ticks << " ticks a frame from tick " << c.start);
    Rebuckets().fill(0);
    std::array<int32_t, kSimUnits> retargets{};
    std::array<int32_t, kSimUnits> lockResets{};
    std::array<int32_t, kSimUnits> placeRefreshes{};
    for (UnitRuntimeRecord& unit : block_->units) {
      unit.age = 0;
      unit.kindCounter = 5000;
      unit.armyLock = 7;
      unit.heading = 9.0f;
      unit.flags &= ~kUnitRuntimeReevaluate;
    }
    SimulationStepOps ops;
    ops.rebucketUnit = [](BattleSimBlock*, int32_t unit) { ++Rebuckets()[static_cast<size_t>(unit)]; };
    for (uint32_t t = c.start; t < c.start + 1200; t += static_cast<uint32_t>(c.ticks)) {
      block_->tick = t;
      const bool firstMinute = t < c.start + 60;
      if (firstMinute) StepSimulationRecords(block_, c.ticks, SimulationStepOps{});
      StepUnitRuntimes(block_, c.ticks, ops);
      for (int32_t u = 0; u < kSimUnits; ++u) {
        UnitRuntimeRecord& unit = block_->units[u];
        if ((unit.flags & kUnitRuntimeReevaluate) != 0 && firstMinute) ++retargets[u];
        unit.flags &= ~kUnitRuntimeReevaluate;
        if (unit.armyLock == 250) ++lockResets[u];
        unit.armyLock = 7;
        if (unit.heading != 9.0f) ++placeRefreshes[u];
        unit.heading = 9.0f;
      }
      if (t + static_cast<uint32_t>(c.ticks) == c.start + 60) {
        for (int32_t u = 0; u < kSimUnits; ++u) {
          SCOPED_TRACE(u);
          EXPECT_EQ(Rebuckets()[u], 5);
          EXPECT_EQ(block_->units[u].age, 1);
          EXPECT_EQ(placeRefreshes[u], 10);
          EXPECT_EQ(block_->units[u].kindCounter, 4940u);
        }
      }
    }
    for (int32_t u = 0; u < kSimUnits; ++u) {
      SCOPED_TRACE(u);
      EXPECT_EQ(retargets[u], 1);
      EXPECT_EQ(lockResets[u], 1);
      EXPECT_EQ(Rebuckets()[u], 100);
    }
  }
}

}  // namespace
