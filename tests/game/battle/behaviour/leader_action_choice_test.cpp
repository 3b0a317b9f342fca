// The action choice chain of computer-steered units: the rules that come
// first whatever else holds, the actor-state rules, the army's roles and
// alternate rules, the extra rules, the hold-range rule, the order of the
// random draws and the unit step that runs the chain.

#include "game/battle/behaviour/leader_action_choice.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/battle/behaviour/kind_choice.h"
#include "game/battle/behaviour/simulation_step.h"
#include "game/battle/behaviour/unit_step.h"
#include "game/battle/behaviour/unit_targeting.h"
#include "tests/support/battle_target_fixture.h"

namespace {

// Unit 5 of army 3 (state 0), role 0, current kind 0, no target, bound
// for area 3.
class LeaderActionChoiceTest : public BattleTargetTest {
 protected:
  void SetUp() override {
    BattleTargetTest::SetUp();
    unit_->target = nullptr;
    unit_->kind = 0;
    unit_->destinationArea = 3;  // a usable area: no turn in place
    block_->behaviour.current = unit_;
    Guard() = {false, {}};
    Conditions() = true;
  }
  static std::pair<bool, hxgl::S_VECTOR4>& Guard() {
    static std::pair<bool, hxgl::S_VECTOR4> guard;
    return guard;
  }
  static bool& Conditions() {
    static bool met = true;
    return met;
  }
  static UnitTargetOps Targets() {
    UnitTargetOps ops;
    ops.getGuardPoint = [](const UnitRuntimeRecord&, bool second, hxgl::S_VECTOR4* out) {
      if (second || !Guard().first) return false;
      *out = Guard().second;
      return true;
    };
    ops.holdRangeConditions = [] { return Conditions(); };
    return ops;
  }
  int32_t Choose() { return ChooseLeaderActionKind(&block_->behaviour, KindChoiceOps{}, Targets()); }
  ArmyAiRecord& Army() { return block_->armies[3]; }
};

TEST_F(LeaderActionChoiceTest, RoleTwentyThreeAndKindOneComeBeforeEveryOtherRule) {
  Accept(kUnit, 9);
  unit_->kind = 1;
  unit_->role = 23;
  EXPECT_EQ(Choose(), 0);
  unit_->role = 0;
  EXPECT_EQ(Choose(), 1);
  unit_->kind = 0;
  EXPECT_EQ(Choose(), 2);
}

TEST_F(LeaderActionChoiceTest, TheActorsStatesGiveTheirKindsInTheirPlaces) {
  struct Case {
    int32_t event;
    int32_t kind;
  };
  for (const Case c : {Case{9, 2}, Case{7, 4}, Case{37, 5}, Case{8, 8}, Case{0, 7}}) {
    Action(kUnit).events = uint64_t{1} << c.event;
    EXPECT_EQ(Choose(), c.kind) << "state " << c.event;
  }
  // A kind that chooses on its own is left to it before state 8 is asked.
  Action(kUnit).events = uint64_t{1} << 8;
  unit_->kind = 20;
  EXPECT_EQ(Choose(), kChoiceNone);
}

TEST_F(LeaderActionChoiceTest, AMarchingArmysSpecialRolesTakeTheirKinds) {
  Army().order = 16;
  struct Case {
    int32_t role;
    int32_t kind;
  };
  const Case cases[] = {{13, 43}, {14, 44}, {18, 44}, {19, 44}, {22, 45},
                        {17, kChoiceNone}, {20, kChoiceNone}, {21, kChoiceNone}};
  for (const Case& c : cases) {
    unit_->role = static_cast<uint8_t>(c.role);
    EXPECT_EQ(Choose(), c.kind) << "role " << c.role;
  }
  // A halted army sends roles 13..22 to kind 36 first.
  Army().order = 17;
  unit_->role = 18;
  EXPECT_EQ(Choose(), 36);
}

TEST_F(LeaderActionChoiceTest, TheArmyRulesAskTheArmysOrderNotItsState) {
  // The kinds these rules choose end as soon as the army's order is another
  // one, so an army whose AI state merely has the same number must not
  // start them.
  struct Case {
    const char* name;
    int32_t role;
    int32_t order;
    int32_t state;
    int32_t kind;
  };
  const Case cases[] = {
      {"order 17 halts the special roles", 18, 17, 0, 36},
      {"state 17 does not", 18, 0, 17, kChoiceNone},
      {"order 20 takes position", 0, 20, 0, 53},
      {"state 20 does not", 0, 0, 20, kChoiceNone},
      {"order 9 follows the retreat", 0, 9, 0, 6},
      {"state 9 does not", 0, 0, 9, kChoiceNone},
      {"order 16 aims the marching roles", 13, 16, 0, 43},
      {"state 16 does not", 13, 0, 16, kChoiceNone},
  };
  for (const Case& c : cases) {
    unit_->role = static_cast<uint8_t>(c.role);
    Army().order = c.order;
    Army().state = c.state;
    EXPECT_EQ(Choose(), c.kind) << c.name;
  }
  // The unit's route node holds room: only a retreat closes it.
  unit_->node = 6;
  data_->routeNodes[6].area = 0;
  Army().order = 0;
  Army().state = 9;
  EXPECT_FALSE(IsArmyKind9Engage(unit_));
  EXPECT_TRUE(IsRouteCellOpen(unit_));
  Army().state = 0;
  Army().order = 9;
  EXPECT_TRUE(IsArmyKind9Engage(unit_));
  EXPECT_FALSE(IsRouteCellOpen(unit_));
}

TEST_F(LeaderActionChoiceTest, TheNodeRuleCountsOnTheUnitsRouteNodeNotOnItsGridCell) {
  // Node 0 stands in for a unit off the route nodes (128 and above).
  struct Case {
    const char* name;
    uint8_t node;
    uint8_t nodeCounter;
    uint8_t node0Counter;
    uint8_t cellValue;
    bool open;
  };
  const Case cases[] = {
      {"counter 23 is open", 6, 23, 24, 24, true},
      {"counter 24 is closed", 6, 24, 0, 0, false},
      {"a full grid cell does not close an open node", 6, 0, 24, 24, true},
      {"an empty grid cell does not open a full node", 6, 30, 0, 0, false},
      {"no node reads node 0 (open)", kBattleNoRouteNode, 24, 5, 24, true},
      {"no node reads node 0 (closed)", 200, 0, 24, 0, false},
  };
  const int32_t cell = 10 * kBattleGridSide + 10;  // under the unit at (10000, 10000)
  for (const Case& c : cases) {
    unit_->node = c.node;
    data_->routeNodes[6].area = c.nodeCounter;
    data_->routeNodes[0].area = c.node0Counter;
    data_->grid[cell].value = c.cellValue;
    EXPECT_EQ(IsRouteCellOpen(unit_), c.open) << c.name;
  }
  // An open node is still closed by an actor-bound target and a fixed army.
  unit_->node = 6;
  data_->routeNodes[6].area = 0;
  ASSERT_TRUE(IsRouteCellOpen(unit_));
  unit_->target = target_;
  Bind(target_);
  EXPECT_FALSE(IsRouteCellOpen(unit_));
  unit_->target = nullptr;
  Army().flags |= kArmyAiFixed;
  EXPECT_FALSE(IsRouteCellOpen(unit_));
}

TEST_F(LeaderActionChoiceTest, TheAlternateRulesOfAnArmy) {
  Army().flags |= kArmyAiAlternateRules;
  EXPECT_EQ(Choose(), 83);
  Accept(kUnit, 15);
  EXPECT_EQ(Choose(), 107);
  unit_->kind = 84;  // its own choice goes on
  EXPECT_EQ(Choose(), kChoiceNone);
  unit_->kind = 0;
  unit_->role = 2;
  Action(kUnit).events = 0;
  EXPECT_EQ(Choose(), kChoiceNone);
  Army().flags = kArmyAiActive | kArmyAiFixed;
  EXPECT_EQ(Choose(), 60);
}

TEST_F(LeaderActionChoiceTest, TheTimedAndFacingKindsAreExtraRules) {
  unit_->flags |= kChoiceTimedAction;
  EXPECT_EQ(Choose(), kChoiceNone);
  unit_->flags2 |= kUnitExtraRules;
  EXPECT_EQ(Choose(), 10);
  unit_->kind = 11;  // a running extra kind keeps its own choice
  EXPECT_EQ(Choose(), kChoiceNone);
}

TEST_F(LeaderActionChoiceTest, AHeldOrStoppedUnitWaitsOrTakesTheNotice) {
  unit_->flags |= kUnitStopRequest;
  EXPECT_EQ(Choose(), 56);
  EXPECT_EQ(unit_->flags & kUnitStopRequest, 0u);
  SetModeFlags(0x80000, 0);
  EXPECT_EQ(Choose(), 0);
  SetModeFlags(0, 0);
  unit_->flags |= 1u << 5;
  unit_->turnLimit = 1.0f;
  EXPECT_EQ(Choose(), 33);
  unit_->turnLimit = 6.2831855f;  // no turn
  EXPECT_EQ(Choose(), kChoiceNone);
}

// The rules that write the unit's flags write them only when the chain
// reaches them: the mount flag (bit 21) goes whenever rule 7 is asked, the
// stop request (bit 20) whenever rule 11 is, also when game-mode flag 4
// keeps it from choosing; the army's timed request marks the unit (bit
// 15) only when it is the army's request that gives kind 10.
TEST_F(LeaderActionChoiceTest, TheRulesWriteTheUnitsFlagsOnlyWhereTheChainReachesThem) {
  constexpr uint32_t kArmyTimed = 1u << 14;
  constexpr uint32_t kMountOwned = 1u << 21;
  constexpr uint32_t kWatched = kChoiceTimedAction | kChoiceTimedByArmy | kUnitStopRequest | kMountOwned;
  struct Case {
    const char* name;
    uint32_t flags;
    uint32_t flags2;
    uint32_t armyFlags;
    uint8_t role;
    uint32_t modeA;
    int32_t kind;
    uint32_t after;  // the watched flags after the choice
  };
  const Case cases[] = {
      {"role 23 stops before the mount flag is asked", kMountOwned, 0, 0, 23, 0, 0, kMountOwned},
      {"the mount flag goes when rule 7 is asked", kMountOwned, 0, 0, 0, 0, kChoiceNone, 0},
      {"the stop request gives the notice", kUnitStopRequest, 0, 0, 0, 0, 56, 0},
      {"role 23 keeps the stop request", kUnitStopRequest, 0, 0, 23, 0, 0, kUnitStopRequest},
      {"game-mode flag 4 still takes the stop request", kUnitStopRequest, 0, 0, 0, 4, kChoiceNone, 0},
      {"the unit's own timed request", kChoiceTimedAction, kUnitExtraRules, 0, 0, 0, 10, kChoiceTimedAction},
      {"the army's timed request marks the unit", 0, kUnitExtraRules, kArmyTimed, 0, 0, 10, kChoiceTimedByArmy},
      {"both: the unit's own wins", kChoiceTimedAction, kUnitExtraRules, kArmyTimed, 0, 0, 10, kChoiceTimedAction},
      {"the army's request without the extra rules", 0, 0, kArmyTimed, 0, 0, kChoiceNone, 0},
  };
  const uint32_t baseFlags = unit_->flags;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unit_->flags = baseFlags | c.flags;
    unit_->flags2 = c.flags2;
    unit_->role = c.role;
    Army().flags = kArmyAiActive | c.armyFlags;
    SetModeFlags(c.modeA, 0);
    EXPECT_EQ(Choose(), c.kind);
    EXPECT_EQ(unit_->flags & kWatched, c.after);
  }
}

TEST_F(LeaderActionChoiceTest, TheHoldRangeRuleMeasuresFromTheGuardPoint) {
  struct Case {
    const char* name;
    float guardZ;  // the unit stands at z 10000
    bool boundTarget;
    uint32_t armyFlags;
    uint32_t flags2;
    bool beyond;
  };
  const Case cases[] = {
      {"2500 from the point", 12500.0f, false, 0, 0, true},
      {"2499 from the point", 12499.0f, false, 0, 0, false},
      {"500 with the short hold", 10500.0f, false, 0, kUnitShortGuardHold, true},
      {"a bound target: 20000", 29999.0f, true, 0, 0, false},
      {"a bound target: 20000 reached", 30000.0f, true, 0, 0, true},
      {"a bound target: 5000 with army bit 19", 15000.0f, true, 1u << 19, 0, true},
      {"a bound target: never with army bit 24", 90000.0f, true, 1u << 24, 0, false},
  };
  Bind(target_);
  for (const Case& c : cases) {
    Guard() = {true, hxgl::S_VECTOR4{10000.0f, 0.0f, c.guardZ, 1.0f}};
    unit_->target = c.boundTarget ? target_ : nullptr;
    Army().flags = kArmyAiActive | c.armyFlags;
    unit_->flags2 = c.flags2;
    EXPECT_EQ(IsTargetBeyondHoldRange(&block_->behaviour, Targets()), c.beyond) << c.name;
  }
  unit_->target = nullptr;
  Army().flags = kArmyAiActive;
  unit_->flags2 = 0;
  Guard().second.z = 20000.0f;
  Conditions() = false;
  EXPECT_FALSE(IsTargetBeyondHoldRange(&block_->behaviour, Targets()));
  Conditions() = true;
  EXPECT_EQ(Choose(), 39);
  // Near the point, but on the node of its map slot's base.
  Guard().second.z = 10000.0f;
  data_->armies[3].mapSlot = 6;
  data_->mapSlots[6].base = 2;
  data_->bases[2].routeNode = 11;
  unit_->node = 11;
  EXPECT_TRUE(IsTargetBeyondHoldRange(&block_->behaviour, Targets()));
  // Off the route nodes, beside a base that has no node either.
  data_->bases[2].routeNode = kBattleNoRouteNode;
  unit_->node = kBattleNoRouteNode;
  EXPECT_FALSE(IsTargetBeyondHoldRange(&block_->behaviour, Targets()));
  data_->bases[2].routeNode = 11;
  unit_->node = 11;
  // Army bit 24 with a bound target ends the rule before the base's node.
  unit_->target = target_;
  Army().flags = kArmyAiActive | (1u << 24);
  EXPECT_FALSE(IsTargetBeyondHoldRange(&block_->behaviour, Targets()));
  unit_->target = nullptr;
  Army().flags = kArmyAiActive;
  Guard().first = false;
  EXPECT_FALSE(IsTargetBeyondHoldRange(&block_->behaviour, Targets()));
}

// Near its guard point a unit is still beyond its hold only on the route
// node of the base its army's map slot names; a slot or base index past
// its table names no base at all.
TEST_F(LeaderActionChoiceTest, TheHoldRangeBaseNodeNeedsASlotAndBaseInRange) {
  struct Case {
    const char* name;
    int32_t mapSlot;
    int32_t base;
    bool beyond;
  };
  const Case cases[] = {
      {"slot 63, base 19", 63, 19, true},
      {"slot 0, base 0", 0, 0, true},
      {"slot 64 is past the slots", 64, 2, false},
      {"a negative slot", -1, 2, false},
      {"base 20 is none", 5, 20, false},
      {"a negative base", 5, -1, false},
  };
  Guard() = {true, hxgl::S_VECTOR4{unit_->position.x, 0.0f, unit_->position.z, 1.0f}};
  unit_->node = 11;
  for (const Case& c : cases) {
    data_->armies[3].mapSlot = c.mapSlot;
    for (BattleMapSlotRecord& slot : data_->mapSlots) slot.base = kBattleNoBase;
    for (BattleBaseRecord& base : data_->bases) base.routeNode = kBattleNoRouteNode;
    if (c.mapSlot >= 0 && c.mapSlot < kBattleMapSlots) data_->mapSlots[c.mapSlot].base = c.base;
    if (c.base >= 0 && c.base < kBattleBases) data_->bases[c.base].routeNode = 11;
    EXPECT_EQ(IsTargetBeyondHoldRange(&block_->behaviour, Targets()), c.beyond) << c.name;
  }
}

TEST_F(LeaderActionChoiceTest, TheRulesDrawInTheirOrder) {
  // A unit that reaches the end of the chain draws for the level chance,
  // the near player, the free actor and the partner: four draws.
  SetRandomSeed(1234);
  EXPECT_EQ(Choose(), kChoiceNone);
  const uint32_t afterChain = GetRandomSeed();
  SetRandomSeed(1234);
  for (int32_t i = 0; i < 4; ++i) NextRandom();
  EXPECT_EQ(afterChain, GetRandomSeed());
  // A unit stopped at rule 10 has drawn only for the level chance.
  SetModeFlags(0x80000, 0);
  SetRandomSeed(1234);
  EXPECT_EQ(Choose(), 0);
  SetRandomSeed(1234);
  const uint32_t expected = (NextRandom(), GetRandomSeed());
  SetRandomSeed(1234);
  Choose();
  EXPECT_EQ(GetRandomSeed(), expected);
}

// A running kind that makes its own next choice stops the chain (137) at
// its rule's place: every kind is tried with a rule after that place
// holding, first the idle actor (rule 37, kind 7), then the guard point
// left behind (rule 43, kind 39), which only the extra-rule kinds (rule
// 38, with second flag bit 18) and the last set (rule 42) come before.
TEST_F(LeaderActionChoiceTest, EveryOwnChoiceKindStopsTheChainAtItsPlace) {
  const std::set<int32_t> beforeIdle = {
      33, 34, 46, 52, 56,                                                          // rule 9
      8,  20, 21, 22, 25, 26, 27, 32, 40, 41, 42, 53, 54, 55, 60, 79, 80, 89,      // rule 15
      6,                                                                           // rule 25
      14, 15, 16, 37, 43, 44, 45, 57, 58, 59,                                      // rule 27
      7,  136};                                                                    // rule 34
  const std::set<int32_t> extra = {10, 11, 12, 35};                                // rule 38
  const std::set<int32_t> beforeHold = {17, 18, 19, 30, 39, 47, 48, 64, 65, 85};  // rule 42
  auto expected = [&](int32_t kind, int32_t later, bool extraRules, bool afterIdle) {
    if (kind == 1) return 1;  // rule 2 keeps kind 1
    if (beforeIdle.count(kind) != 0) return kChoiceNone;
    if (afterIdle && extraRules && extra.count(kind) != 0) return kChoiceNone;
    if (afterIdle && beforeHold.count(kind) != 0) return kChoiceNone;
    return later;
  };
  for (int32_t kind = 0; kind < kChoiceNone; ++kind) {
    SCOPED_TRACE(::testing::Message() << "kind " << kind);
    unit_->kind = kind;
    Action(kUnit).events = uint64_t{1} << 0;
    Guard() = {false, {}};
    unit_->flags2 = 0;
    EXPECT_EQ(Choose(), expected(kind, 7, false, false)) << "the idle actor";
    Action(kUnit).events = 0;
    Guard() = {true, hxgl::S_VECTOR4{10000.0f, 0.0f, 30000.0f, 1.0f}};
    EXPECT_EQ(Choose(), expected(kind, 39, false, true)) << "the guard point, no extra rules";
    unit_->flags2 = kUnitExtraRules;
    EXPECT_EQ(Choose(), expected(kind, 39, true, true)) << "the guard point with the extra rules";
  }
  // The alternate-rule kinds stop it only in an army with those rules.
  Guard() = {false, {}};
  unit_->flags2 = 0;
  unit_->role = 2;  // a role the alternate rules do not send to 83 or 107
  Action(kUnit).events = uint64_t{1} << 0;
  for (const int32_t kind : {83, 84, 107, 108}) {
    SCOPED_TRACE(::testing::Message() << "kind " << kind);
    unit_->kind = kind;
    Army().flags = kArmyAiActive;
    EXPECT_EQ(Choose(), 7);
    Army().flags = kArmyAiActive | kArmyAiAlternateRules;
    EXPECT_EQ(Choose(), kChoiceNone);
  }
}

// Where two rules hold, the earlier one gives the kind: each case first
// makes only the later rule hold (its own kind), then the earlier one too.
TEST_F(LeaderActionChoiceTest, OfTwoRulesThatHoldTheEarlierGivesTheKind) {
  constexpr uint32_t kFacing = 1u << 5;
  constexpr uint32_t kEngaged = 1u << 14;
  struct Case {
    const char* name;
    std::function<void()> later;
    int32_t laterKind;
    std::function<void()> earlier;
    int32_t earlierKind;
  };
  auto state = [this](int32_t event) { return [this, event] { Accept(kUnit, event); }; };
  auto kind = [this](int32_t k) { return [this, k] { unit_->kind = k; }; };
  auto role = [this](uint8_t r) { return [this, r] { unit_->role = r; }; };
  auto order = [this](int32_t o) { return [this, o] { Army().order = o; }; };
  auto armyFlag = [this](uint32_t f) { return [this, f] { Army().flags |= f; }; };
  const Case cases[] = {
      {"3 before 5", state(7), 4, state(9), 2},
      {"5 before 6", state(37), 5, state(7), 4},
      {"6 before 9", kind(33), kChoiceNone, state(37), 5},
      {"9 before 10", [] { SetModeFlags(0x80000, 0); }, 0, kind(52), kChoiceNone},
      {"10 before 11", [this] { unit_->flags |= kUnitStopRequest; }, 56, [] { SetModeFlags(0x80000, 0); }, 0},
      {"11 before 14", [this] { unit_->flags |= kFacing; unit_->turnLimit = 1.0f; }, 33,
       [this] { unit_->flags |= kUnitStopRequest; }, 56},
      {"14 before 15", kind(20), kChoiceNone, [this] { unit_->flags |= kFacing; unit_->turnLimit = 1.0f; }, 33},
      {"15 before 16", state(8), 8, kind(20), kChoiceNone},
      {"16 before 17", [this] { unit_->role = 13; Army().order = 17; }, 36, state(8), 8},
      {"17 before 24", armyFlag(kArmyAiFixed), 60, [this] { unit_->role = 13; Army().order = 17; }, 36},
      {"18 before 24", armyFlag(kArmyAiFixed), 60, order(20), 53},
      {"19 before 24", armyFlag(kArmyAiFixed), 60, armyFlag(kArmyAiAlternateRules), 83},
      {"24 before 25", kind(6), kChoiceNone, armyFlag(kArmyAiFixed), 60},
      {"25 before 26", order(9), 6, kind(6), kChoiceNone},
      {"26 before 27", kind(14), kChoiceNone, order(9), 6},
      {"27 before 29", role(3), 37, kind(37), kChoiceNone},
      {"29 before 34", kind(7), kChoiceNone, role(3), 37},
      {"30 before 34", kind(136), kChoiceNone, [this] { unit_->role = 13; Army().order = 16; }, 43},
      {"34 before 37", state(0), 7, kind(136), kChoiceNone},
      {"37 before 39", [this] { unit_->flags2 = kUnitExtraRules; unit_->flags |= kEngaged; }, 10, state(0), 7},
      {"38 before 39", [this] { unit_->flags2 = kUnitExtraRules; unit_->flags |= kEngaged; }, 10, kind(35),
       kChoiceNone},
      {"39 before 43", [this] { Guard() = {true, hxgl::S_VECTOR4{10000.0f, 0.0f, 30000.0f, 1.0f}}; }, 39,
       [this] { unit_->flags2 = kUnitExtraRules; unit_->flags |= kEngaged; }, 10},
      {"42 before 43", [this] { Guard() = {true, hxgl::S_VECTOR4{10000.0f, 0.0f, 30000.0f, 1.0f}}; }, 39, kind(47),
       kChoiceNone},
  };
  const uint32_t baseFlags = unit_->flags;
  auto reset = [&] {
    unit_->kind = 0;
    unit_->role = 0;
    unit_->flags = baseFlags;
    unit_->flags2 = 0;
    unit_->turnLimit = hxgl::kTwoPi;
    Action(kUnit).events = 0;
    Army().flags = kArmyAiActive;
    Army().order = 0;
    Army().state = 0;
    Guard() = {false, {}};
    SetModeFlags(0, 0);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    c.later();
    EXPECT_EQ(Choose(), c.laterKind) << "the later rule alone";
    reset();
    c.later();
    c.earlier();
    EXPECT_EQ(Choose(), c.earlierKind) << "both rules";
  }
}

TEST_F(LeaderActionChoiceTest, TheUnitStepRunsTheChainUnlessTheUnitIsBoundToAnActor) {
  unit_->controller = kUnitControllerComputer;
  unit_->flags |= kUnitRuntimeActorBound;
  unit_->waitTimer = 0;
  Accept(kUnit, 9);
  StepUnitRuntime(&block_->behaviour, unit_, 1, GetSimulationStepOps().units);
  EXPECT_EQ(unit_->kind, 0) << "a bound unit only keeps its target";
  SetModeFlags(0x2, 0);  // under game-mode flag 2 bound units choose too
  StepUnitRuntime(&block_->behaviour, unit_, 1, GetSimulationStepOps().units);
  EXPECT_EQ(unit_->kind, 2);
}

TEST_F(LeaderActionChoiceTest, AnAttachedUnitOfAnotherKindDropsItsTargetForKind135) {
  unit_->controller = kUnitControllerAttached;
  unit_->waitTimer = 0;
  target_->destinationArea = 3;
  unit_->target = target_;
  unit_->kind = 50;
  StepUnitRuntime(&block_->behaviour, unit_, 1, GetSimulationStepOps().units);
  EXPECT_EQ(unit_->kind, 135);
  EXPECT_EQ(unit_->target, nullptr);
  // Kind 6 keeps its target and follows its own choice.
  unit_->target = target_;
  unit_->kind = 6;
  unit_->waitTimer = 0;
  StepUnitRuntime(&block_->behaviour, unit_, 1, GetSimulationStepOps().units);
  EXPECT_EQ(unit_->target, target_);
}

}  // namespace
