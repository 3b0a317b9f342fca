// The target upkeep of choosing and actor-bound units and the ordered
// target search with its finders: players excluded, the guard radius, the
// coarse-cell scan, the formation-matched choice and the forced targets.

#include "game/battle/behaviour/unit_targeting.h"

#include <gtest/gtest.h>

#include "engine/core/shared_random.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/engagement_decisions.h"
#include "game/battle/behaviour/gather_slots.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/target_validity.h"
#include "tests/support/battle_target_fixture.h"

namespace {

// Unit 5 (army 3, side 0, computer-steered) at (10000, 10000) and unit 9
// (army 4, side 1) 1000 ahead; both bound for area 3, no present target.
// Further side-1 units come from Enemy().
class UnitTargetingTest : public BattleTargetTest {
 protected:
  void SetUp() override {
    BattleTargetTest::SetUp();
    unit_->destinationArea = 3;
    target_->destinationArea = 3;
    unit_->target = nullptr;
    unit_->flags &= ~kUnitRuntimeHasTarget;
    Guard() = {false, {}};
    Forced() = {40, 40};
    block_->behaviour.current = unit_;
  }
  // Side-1 unit `unit` of group 8 at (x, z), bound for area 3.
  UnitRuntimeRecord& Enemy(int32_t unit, float x, float z) {
    UnitRuntimeRecord& record = Unit(unit, 8, 1, x, z);
    record.destinationArea = 3;
    return record;
  }
  static std::pair<bool, hxgl::S_VECTOR4>& Guard() {
    static std::pair<bool, hxgl::S_VECTOR4> guard;
    return guard;
  }
  // The forced index answered for a near and a far pick.
  static std::array<int32_t, 2>& Forced() {
    static std::array<int32_t, 2> forced{40, 40};
    return forced;
  }
  static UnitTargetOps Ops() {
    UnitTargetOps ops;
    ops.getGuardPoint = [](const UnitRuntimeRecord&, bool second, hxgl::S_VECTOR4* out) {
      if (second || !Guard().first) return false;
      *out = Guard().second;
      return true;
    };
    ops.pickForcedTargetIndex = [](BehaviourContext*, bool near) { return Forced()[near ? 0 : 1]; };
    ops.isFormationCandidate = [](const UnitRuntimeRecord&, const UnitRuntimeRecord&) { return true; };
    return ops;
  }
  void Rebucket() {
    for (int32_t u = 0; u < kSimUnits; ++u) RebucketUnit(block_, u);
  }
  void Update() { UpdateUnitTarget(&block_->behaviour, Ops()); }
  void Request() { unit_->flags |= kUnitRuntimeReevaluate; }
};

TEST_F(UnitTargetingTest, AUnitThatMayNotEngageDropsItsTargetUnlessItKeepsAMarkedOne) {
  unit_->target = target_;
  unit_->flags |= kUnitEngagedFlag;
  block_->armies[3].flags |= 1u << 7;  // the army holds back
  Update();
  EXPECT_EQ(unit_->target, nullptr);
  EXPECT_EQ(unit_->flags & kUnitEngagedFlag, 0u);
  unit_->target = target_;
  unit_->flags2 |= kUnitKeepMarkedTarget;
  target_->flags2 |= kUnitMarkedTarget;
  Update();
  EXPECT_EQ(unit_->target, target_);
}

TEST_F(UnitTargetingTest, WithoutARequestATargetIsKeptOnlyWhileValidAndWithin4000) {
  unit_->target = target_;
  Update();
  EXPECT_EQ(unit_->target, target_);
  target_->position.z = unit_->position.z + 4001.0f;
  Update();
  EXPECT_EQ(unit_->target, nullptr);
  unit_->target = target_;
  target_->position.z = unit_->position.z + 1000.0f;
  data_->units[kTarget].side = 0;  // no longer valid
  Update();
  EXPECT_EQ(unit_->target, nullptr);
}

TEST_F(UnitTargetingTest, KindEightyFiveOnlyLosesTheRequest) {
  Request();
  unit_->kind = kUnitKindRetargetOff;
  unit_->flags |= kUnitEngagedFlag;
  Forced() = {7, 7};
  Update();
  EXPECT_EQ(unit_->flags & kUnitRuntimeReevaluate, 0u);
  EXPECT_EQ(unit_->flags & kUnitEngagedFlag, 0u);
  EXPECT_EQ(unit_->target, nullptr);
  EXPECT_EQ(unit_->targetPoint, kUnitNoTargetPoint);
}

TEST_F(UnitTargetingTest, ANearForcedTargetWinsOverTheSearchAndClearsTheTarget) {
  Request();
  unit_->target = target_;
  Forced() = {7, 40};
  Update();
  EXPECT_EQ(unit_->target, nullptr);
  EXPECT_EQ(unit_->targetPoint, 7);
}

TEST_F(UnitTargetingTest, ASearchedTargetBeyondTheGuardHoldRangeGivesWayToAFarForcedTarget) {
  Request();
  Rebucket();
  Guard() = {true, hxgl::S_VECTOR4{10000.0f, 0.0f, 8400.0f, 1.0f}};  // the target is 2600 from it
  Forced() = {40, 12};
  // The guard radius keeps the local and guard finders off it: the search
  // takes it as the present target only when it has one.
  unit_->target = target_;
  Update();
  EXPECT_EQ(unit_->target, nullptr);
  EXPECT_EQ(unit_->targetPoint, 12);
  Request();
  unit_->target = target_;
  Bind(target_);  // an actor-bound target may lie 20000 away
  Update();
  EXPECT_EQ(unit_->target, target_);
}

TEST_F(UnitTargetingTest, TheEngageGateOfTheArmyAndTheHoldFacingFlag) {
  // Without a request: a unit that may engage keeps its valid target 1000
  // away; one that may not drops it. The hold-facing flag goes only when
  // the unit itself is free to engage and its army keeps it back.
  constexpr uint32_t kHoldsFire = 1u << 7;
  struct Case {
    const char* name;
    uint32_t armyFlags;
    int32_t order;
    int32_t state;
    uint32_t unitFlags;
    int32_t role;
    bool keepsTarget;
    bool keepsHoldFacing;
  };
  const Case cases[] = {
      {"free", 0, 0, 0, 0, 0, true, true},
      {"army holds fire", kHoldsFire, 0, 0, 0, 0, false, false},
      {"holds fire over engage anyway", kHoldsFire, 0, 0, kUnitEngageAnyway, 0, false, false},
      {"army engaged", 0, 0, 4, 0, 0, false, false},
      {"army engaged, engage anyway", 0, 0, 4, kUnitEngageAnyway, 0, true, true},
      {"army engaged, retreating unit", 0, kArmyOrderRetreat, 4, kUnitNoNextArea, 0, true, true},
      {"not free to engage", kHoldsFire, 0, 0, 0, 23, false, true},
  };
  for (const Case& c : cases) {
    block_->armies[3].flags = c.armyFlags;
    block_->armies[3].order = c.order;
    block_->armies[3].state = c.state;
    unit_->flags = (unit_->flags & ~(kUnitEngageAnyway | kUnitNoNextArea)) | c.unitFlags | kUnitHoldFacingFlag |
                   kUnitEngagedFlag;
    unit_->role = c.role;
    unit_->target = target_;
    Update();
    EXPECT_EQ(unit_->target == target_, c.keepsTarget) << c.name;
    EXPECT_EQ((unit_->flags & kUnitHoldFacingFlag) != 0, c.keepsHoldFacing) << c.name;
    EXPECT_EQ((unit_->flags & kUnitEngagedFlag) != 0, c.keepsTarget) << c.name;
  }
}

TEST_F(UnitTargetingTest, TheHoldRangeOfASearchedTargetFollowsTheArmyFlags) {
  // The target, 1000 ahead, is answered as the present target; guard point
  // A lies `range` from it.
  constexpr uint32_t kShort = 1u << 19;
  constexpr uint32_t kUnlimited = 1u << 24;
  struct Case {
    bool bound;
    uint32_t armyFlags;
    float range;
    bool kept;
  };
  const Case cases[] = {
      {false, kUnlimited, 2500.0f, true},    {false, kUnlimited, 2501.0f, false},
      {true, 0, 20000.0f, true},             {true, 0, 20001.0f, false},
      {true, kShort, 5000.0f, true},         {true, kShort, 5001.0f, false},
      {true, kUnlimited, 128000.0f, true},   {true, kUnlimited, 128001.0f, false},
      {true, kShort | kUnlimited, 128000.0f, true},
  };
  Rebucket();
  for (const Case& c : cases) {
    Request();
    unit_->target = target_;
    target_->flags = c.bound ? (target_->flags | kUnitRuntimeActorBound) : (target_->flags & ~kUnitRuntimeActorBound);
    block_->armies[3].flags = c.armyFlags;
    Guard() = {true, hxgl::S_VECTOR4{10000.0f, 0.0f, target_->position.z - c.range, 1.0f}};
    Update();
    EXPECT_EQ(unit_->target == target_, c.kept) << c.bound << " " << c.armyFlags << " " << c.range;
  }
}

TEST_F(UnitTargetingTest, APlayersUnitFarFromTheGuardPointIsDropped) {
  // Player unit 20 stands 1500 ahead; guard point A lies `range` from it.
  constexpr uint32_t kShort = 1u << 19;
  constexpr uint32_t kUnlimited = 1u << 24;
  Unit(20, 8, 2, 10000.0f, 11500.0f).destinationArea = 3;
  SetPlayers(20);
  struct Case {
    uint32_t armyFlags;
    float range;
    bool found;
  };
  const Case cases[] = {
      {0, 19999.0f, true},     {0, 20000.0f, false},          {kShort, 4999.0f, true},
      {kShort, 5000.0f, false}, {kUnlimited, 100000.0f, true}, {kShort | kUnlimited, 100000.0f, true},
  };
  for (const Case& c : cases) {
    block_->armies[3].flags = c.armyFlags;
    Guard() = {true, hxgl::S_VECTOR4{10000.0f, 0.0f, 11500.0f - c.range, 1.0f}};
    EXPECT_EQ(FindPlayerTarget(&block_->behaviour, Ops()) == &block_->units[20], c.found)
        << c.armyFlags << " " << c.range;
  }
  Guard() = {false, {}};
  EXPECT_EQ(FindPlayerTarget(&block_->behaviour, Ops()), &block_->units[20]);
}

TEST_F(UnitTargetingTest, AnAttachedUnitKeepsTheAnswerBesideItsTarget) {
  unit_->controller = 2;
  Rebucket();
  struct Case {
    float dz;
    uint8_t engage;
  };
  for (const Case c : {Case{499.0f, kUnitEngageNear}, Case{500.0f, kUnitEngageFar}}) {
    Request();
    target_->position.z = unit_->position.z + c.dz;
    Rebucket();
    Update();
    EXPECT_EQ(unit_->targetUnit, kTarget);
    EXPECT_EQ(unit_->engageDistance, c.engage) << c.dz;
    EXPECT_EQ(unit_->target, nullptr);  // the link itself stays
  }
}

TEST_F(UnitTargetingTest, TheLocalSearchLooksOnlyAtTheNineCoarseCellsAround) {
  // The unit stands in coarse cell (40, 40); cell (42, 40) lies beyond.
  target_->position = hxgl::S_VECTOR4{10500.0f, 0.0f, 10000.0f, 1.0f};
  Rebucket();
  EXPECT_EQ(FindLocalTarget(&block_->behaviour, Ops()), nullptr);
  target_->position.x = 10499.0f;  // coarse cell 41
  Rebucket();
  EXPECT_EQ(FindLocalTarget(&block_->behaviour, Ops()), target_);
}

TEST_F(UnitTargetingTest, TheLocalSearchStopsAtTheEdgeCellsOfTheMap) {
  // Cells 0 and 511 are not neighbours: the scan is clamped, not wrapped.
  struct Case {
    float unitX, unitZ, targetX, targetZ;
    bool found;
  };
  const Case cases[] = {
      {100.0f, 100.0f, 127900.0f, 100.0f, false},
      {100.0f, 100.0f, 100.0f, 127900.0f, false},
      {127900.0f, 127900.0f, 100.0f, 127900.0f, false},
      {127900.0f, 127900.0f, 127900.0f, 100.0f, false},
      {100.0f, 100.0f, 400.0f, 400.0f, true},
      {127900.0f, 127900.0f, 127600.0f, 127600.0f, true},
  };
  for (const Case& c : cases) {
    unit_->position = hxgl::S_VECTOR4{c.unitX, 0.0f, c.unitZ, 1.0f};
    target_->position = hxgl::S_VECTOR4{c.targetX, 0.0f, c.targetZ, 1.0f};
    Rebucket();
    EXPECT_EQ(FindLocalTarget(&block_->behaviour, Ops()) == target_, c.found)
        << c.unitX << "," << c.unitZ << " -> " << c.targetX << "," << c.targetZ;
  }
}

TEST_F(UnitTargetingTest, TheLocalSearchScoresBusyAndDirectTargetCandidatesFarther) {
  UnitRuntimeRecord& near = Enemy(11, 10000.0f, 10200.0f);
  UnitRuntimeRecord& far = Enemy(12, 10000.0f, 10350.0f);
  unit_->role = 2;
  Rebucket();
  EXPECT_EQ(FindLocalTarget(&block_->behaviour, Ops()), &near);
  near.flags2 |= kUnitBusyCandidate;  // 400 against 350
  EXPECT_EQ(FindLocalTarget(&block_->behaviour, Ops()), &far);
  unit_->role = 0;
  near.role = 0;  // both of role 0: not doubled
  EXPECT_EQ(FindLocalTarget(&block_->behaviour, Ops()), &near);
  data_->armies[4].flags |= 0x2;  // both of a direct-target army
  EXPECT_EQ(FindLocalTarget(&block_->behaviour, Ops()), &near);
  // A present target within 500 is answered at once.
  unit_->target = &far;
  EXPECT_EQ(FindLocalTarget(&block_->behaviour, Ops()), &far);
}

TEST_F(UnitTargetingTest, PlayersExcludeCandidatesNearThemByTheCountedPlayers) {
  // Player units 20 (player 0, near unit 11) and 21 (player 1, near 12).
  UnitRuntimeRecord& first = Enemy(11, 20000.0f, 20000.0f);
  UnitRuntimeRecord& second = Enemy(12, 30000.0f, 30000.0f);
  Unit(20, 7, 2, 20000.0f, 20400.0f);
  Unit(21, 7, 2, 30000.0f, 30400.0f);
  SetPlayers(20, 21);
  simServices_->playerCount = [] { return 2; };
  EXPECT_TRUE(ExcludesPlayers(*unit_));
  SetModeFlags(0x1, 0);
  EXPECT_TRUE(IsNearCountedPlayer(first));
  EXPECT_TRUE(IsNearCountedPlayer(second));
  SetModeFlags(0x1 | 0x800000, 0);  // only player 1's unit counts
  EXPECT_TRUE(IsNearCountedPlayer(first));
  EXPECT_FALSE(IsNearCountedPlayer(second));
  SetModeFlags(0, 0);
  EXPECT_FALSE(IsNearCountedPlayer(second));
  unit_->flags2 |= kUnitNoPlayerExclusion;
  EXPECT_FALSE(ExcludesPlayers(*unit_));
  data_->units[kUnit].side = 1;
  unit_->flags2 = 0;
  EXPECT_FALSE(ExcludesPlayers(*unit_));
}

TEST_F(UnitTargetingTest, AnActorBoundUnitTakesTheFirstValidUnitWithin2000InIndexOrder) {
  Enemy(3, 10000.0f, 11900.0f);
  Request();
  RetargetForcedUnit(&block_->behaviour);
  EXPECT_EQ(unit_->target, &block_->units[3]);  // before the nearer unit 9
  // An unusable record on the way is reset and leaves its bucket; the
  // units bucketed beside it stay reachable.
  Unit(13, 7, 1, 10000.0f, 11900.0f);  // an own unit in unit 3's coarse cell
  Rebucket();
  data_->armies[4].flags |= 0x1;
  unit_->target = nullptr;
  RetargetForcedUnit(&block_->behaviour);
  EXPECT_EQ(unit_->target, nullptr);
  EXPECT_EQ(block_->units[3].flags & kUnitRuntimeActive, 0u);
  EXPECT_EQ(block_->units[kTarget].flags & kUnitRuntimeActive, 0u);
  EXPECT_EQ(block_->buckets.units[3].previous, nullptr);
  EXPECT_EQ(block_->buckets.units[3].next, nullptr);
  bool chained = false;
  for (const UnitBucketNode* node = block_->buckets.heads[GetUnitBucket(&block_->units[13])].next; node != nullptr;
       node = node->next) {
    EXPECT_NE(node, &block_->buckets.units[3]);
    chained = chained || node == &block_->buckets.units[13];
  }
  EXPECT_TRUE(chained);
  // A unit whose own army left is reset with the others and stops there.
  Enemy(7, 10000.0f, 11900.0f);
  data_->armies[4].flags = 0;
  data_->armies[3].flags |= 0x1;
  Request();
  RetargetForcedUnit(&block_->behaviour);
  EXPECT_EQ(unit_->flags & kUnitRuntimeActive, 0u);
  EXPECT_EQ(unit_->target, nullptr);
  EXPECT_EQ(block_->units[7].flags & kUnitRuntimeActive, kUnitRuntimeActive) << "the walk ended at the unit";
  data_->armies[3].flags = 0;
  Unit(kUnit, 7, 1, 10000.0f, 10000.0f);
  // Without the request an invalid target is dropped.
  unit_->flags &= ~kUnitRuntimeReevaluate;
  unit_->target = target_;
  RetargetForcedUnit(&block_->behaviour);
  EXPECT_EQ(unit_->target, nullptr);
}

TEST_F(UnitTargetingTest, TheSearchOrderAndTheRolesThatDoNotSearch) {
  Rebucket();
  unit_->flags |= kUnitRuntimeReevaluate;
  unit_->role = 25;
  EXPECT_EQ(SelectUnitTarget(&block_->behaviour, Ops()), nullptr);
  EXPECT_EQ(unit_->flags & kUnitRuntimeReevaluate, 0u);
  unit_->role = 2;
  // A remembered target comes before the local one.
  UnitRuntimeRecord& remembered = Enemy(11, 10000.0f, 12000.0f);
  unit_->rememberedTarget = &remembered;
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t value) { return value % 100 >= 10; }));
  EXPECT_EQ(SelectUnitTarget(&block_->behaviour, Ops()), &remembered);
  EXPECT_EQ(unit_->rememberedTarget, &remembered);
  // A draw below 10 forgets it (while it is still answered this time).
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t value) { return value % 100 < 10; }));
  EXPECT_EQ(SelectUnitTarget(&block_->behaviour, Ops()), &remembered);
  EXPECT_EQ(unit_->rememberedTarget, nullptr);
  EXPECT_EQ(SelectUnitTarget(&block_->behaviour, Ops()), target_);  // the guard search
}

TEST_F(UnitTargetingTest, AnElitePlayerHunterLooksForPlayersFirst) {
  Unit(20, 8, 2, 10000.0f, 11500.0f).destinationArea = 3;
  SetPlayers(20);
  target_->position.z = 10400.0f;  // in reach of the local search
  Rebucket();
  EXPECT_EQ(SelectUnitTarget(&block_->behaviour, Ops()), target_);  // the local search comes first
  unit_->flags2 |= kUnitPlayerTargetsFirst;
  EXPECT_EQ(SelectUnitTarget(&block_->behaviour, Ops()), &block_->units[20]);
  // Beyond 2000 (10000 for role 1) players are not looked for.
  block_->units[20].position.z = 12001.0f;
  target_->flags &= ~kUnitRuntimeActive;
  EXPECT_EQ(FindPlayerTarget(&block_->behaviour, Ops()), nullptr);
  unit_->role = 1;
  EXPECT_EQ(FindPlayerTarget(&block_->behaviour, Ops()), &block_->units[20]);
}

TEST_F(UnitTargetingTest, AnArmyAttackingOrPursuingAnotherWeighsThatArmysCurrentUnit) {
  // Army 4's current group is group 8, whose unit is the target, 1000 away;
  // no player is near.
  data_->armies[4].groupList[0] = 8;
  data_->armies[4].groupPosition = 0;
  data_->groups[8].unit = kTarget;
  ArmyAiRecord& army = block_->armies[3];
  army.stateTargetArmy = 4;
  struct Case {
    const char* name;
    int32_t order;
    int32_t state;
    bool found;
  };
  const Case cases[] = {
      {"pursuing (order 13): its distance as measured", 13, 0, true},
      {"attacking (order 3): 1000 farther, 2000 is not below 2000", 3, 0, false},
      {"an AI state of 13 is no pursuit", 0, 13, false},
      {"an AI state of 3 is no attack", 0, 3, false},
  };
  for (const Case& c : cases) {
    army.order = c.order;
    army.state = c.state;
    EXPECT_EQ(FindPlayerTarget(&block_->behaviour, Ops()), c.found ? target_ : nullptr) << c.name;
  }
  army.order = 3;
  target_->position.z = unit_->position.z + 999.0f;  // 1999 with the penalty
  EXPECT_EQ(FindPlayerTarget(&block_->behaviour, Ops()), target_);
  data_->armies[4].flags |= 0x1;  // the attacked army is out of play
  EXPECT_EQ(FindPlayerTarget(&block_->behaviour, Ops()), nullptr);
}

TEST_F(UnitTargetingTest, TheFormationSearchMatchesTheClosestSlotOfTheOpposingGroup) {
  // Group 8 (units 9, 11, 12 in slots 4, 2, 6) engages the unit's group.
  unit_->group->engagedGroup = &block_->groups[8];
  block_->groups[8].group = 8;
  Enemy(11, 8000.0f, 11000.0f);
  Enemy(12, 12000.0f, 11000.0f);
  BattleGroupRecord& opposing = data_->groups[8];
  const int32_t members[] = {kTarget, 11, 12};
  const int32_t slots[] = {4, 2, 6};
  opposing.indexCount = 3;
  for (int32_t i = 0; i < 3; ++i) {
    opposing.indexEntries[i] = i;
    opposing.entries[i].words[0] = members[i];
    data_->units[members[i]].word30 = slots[i];
  }
  data_->units[kUnit].word30 = 5;  // 4 and 6 are equally close: the first stays
  EXPECT_EQ(FindFormationTarget(&block_->behaviour, Ops()), target_);
  data_->units[kUnit].word30 = 1;
  EXPECT_EQ(FindFormationTarget(&block_->behaviour, Ops()), &block_->units[11]);
  // The guard point that applies keeps candidates within 2500.
  Guard() = {true, hxgl::S_VECTOR4{12000.0f, 0.0f, 13000.0f, 1.0f}};
  EXPECT_EQ(FindFormationTarget(&block_->behaviour, Ops()), &block_->units[12]);
  unit_->group->engagedGroup = nullptr;
  EXPECT_EQ(FindFormationTarget(&block_->behaviour, Ops()), nullptr);
}

TEST_F(UnitTargetingTest, TheGuardSearchTakesTheFirstValidUnitInsideTheRadius) {
  Enemy(2, 40000.0f, 40000.0f);
  EXPECT_EQ(FindGuardTarget(&block_->behaviour, Ops()), &block_->units[2]);  // without a guard point, however far
  Guard() = {true, hxgl::S_VECTOR4{10000.0f, 0.0f, 13000.0f, 1.0f}};
  EXPECT_EQ(FindGuardTarget(&block_->behaviour, Ops()), target_);  // unit 9 is 2000 away
  block_->units[2].position = hxgl::S_VECTOR4{10000.0f, 0.0f, 10600.0f, 1.0f};  // 2400 away
  EXPECT_EQ(FindGuardTarget(&block_->behaviour, Ops()), &block_->units[2]);
  Guard().second.z = 13100.0f;  // unit 2 is 2500 away now
  EXPECT_EQ(FindGuardTarget(&block_->behaviour, Ops()), target_);
  EXPECT_EQ(FindFirstTarget(&block_->behaviour), &block_->units[2]);
  block_->units[2].position.y = 501.0f;  // too high for the first-found search
  EXPECT_EQ(FindFirstTarget(&block_->behaviour), target_);
}

TEST_F(UnitTargetingTest, AFormationCandidateIsActiveNotGoneAndNotRetreating) {
  EXPECT_TRUE(IsFormationCandidate(*target_));
  block_->armies[4].order = 9;
  EXPECT_FALSE(IsFormationCandidate(*target_));
  target_->flags |= kUnitNoNextArea;
  EXPECT_TRUE(IsFormationCandidate(*target_));
  target_->role = 23;
  EXPECT_FALSE(IsFormationCandidate(*target_));
  target_->role = 0;
  target_->flags &= ~kUnitRuntimeActive;
  EXPECT_FALSE(IsFormationCandidate(*target_));
}

}  // namespace
