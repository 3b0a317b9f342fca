// The unit target test and its parts (claims, player attackers, escort
// bound, garrison and map slot, aim of height-limited units, the loose
// test across unconnected areas), the map slot stand point, the group hold
// place, the approach area and the player gauge refill.

#include "game/battle/behaviour/target_validity.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/sim/route_table_build.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/battle_target_fixture.h"

namespace {

// Unit 5 (army 3, side 0) and its candidate, unit 9 (army 4, side 1), 1000
// apart on route node 3, both with destination area 3.
class TargetValidityTest : public BattleTargetTest {
 protected:
  void SetUp() override {
    BattleTargetTest::SetUp();
    unit_->destinationArea = 3;
    target_->destinationArea = 3;
    unit_->target = nullptr;
    Attackers() = 0;
    simServices_->playerAttackerCount = [](int32_t) { return Attackers(); };
  }
  static int32_t& Attackers() {
    static int32_t count = 0;
    return count;
  }
  bool Valid() const { return IsValidUnitTarget(unit_, target_); }
  void SetClass(int8_t classByte) { Row()->byte32 = classByte; }
  // A long-reach (height-limited) unit whose category reaches far.
  void MakeHeightLimited() {
    unit_->flags2 |= kUnitLongReach;
    block_->categories.categories[kCategory].words[UNIT_CATEGORY_WORD0] = 10000;
  }
};

TEST_F(TargetValidityTest, ACandidateOfTheOwnSideIsNeverValid) {
  EXPECT_TRUE(Valid());
  data_->units[kTarget].side = 0;
  EXPECT_FALSE(Valid());
  target_->position.z = unit_->position.z + 1.0f;  // however near
  EXPECT_FALSE(Valid());
  EXPECT_FALSE(IsValidUnitTarget(unit_, nullptr));
  target_->flags &= ~kUnitRuntimeActive;
  data_->units[kTarget].side = 1;
  EXPECT_FALSE(Valid());
}

TEST_F(TargetValidityTest, AnEliteRefusesACandidateClaimedByAnotherArmy) {
  unit_->flags2 |= kUnitElite;
  struct Case {
    const char* name;
    uint8_t claim;
    bool bound;
    uint32_t unitFlags2;
    bool valid;
  };
  const Case cases[] = {
      {"unclaimed", 250, false, 0, true},
      {"claimed by the own army", 3, false, 0, true},
      {"claimed by another army", 6, false, 0, false},
      {"claimed but an actor-bound unit", 6, true, 0, true},
      {"claimed but the unit keeps marked targets", 6, false, kUnitKeepMarkedTarget, true},
  };
  for (const Case& c : cases) {
    target_->armyLock = c.claim;
    target_->flags = c.bound ? (target_->flags | kUnitRuntimeActorBound) : (target_->flags & ~kUnitRuntimeActorBound);
    unit_->flags2 = kUnitElite | c.unitFlags2;
    EXPECT_EQ(Valid(), c.valid) << c.name;
  }
}

TEST_F(TargetValidityTest, ARoleZeroUnitJoinsAPlayerOnlyBelowFiftyAttackers) {
  target_->role = 24;
  SetPlayers(kTarget);
  Attackers() = 49;
  EXPECT_TRUE(Valid());
  Attackers() = 50;
  EXPECT_FALSE(Valid());
  unit_->target = target_;  // the present target stays valid
  EXPECT_TRUE(Valid());
  unit_->target = nullptr;
  unit_->role = 2;  // other roles do not count attackers
  EXPECT_TRUE(Valid());
}

TEST_F(TargetValidityTest, ARoleZeroUnitLeavesACandidateEngagedWithAnother) {
  UnitRuntimeRecord& other = Unit(11, 7, 1, 10000.0f, 10500.0f);
  target_->engaged = &other;
  other.target = target_;
  EXPECT_FALSE(Valid());
  target_->role = 11;  // guards may be shared
  EXPECT_TRUE(Valid());
  target_->role = 0;
  other.target = nullptr;  // the other unit no longer targets it
  EXPECT_TRUE(Valid());
  target_->engaged = unit_;
  other.target = target_;
  EXPECT_TRUE(Valid());
}

TEST_F(TargetValidityTest, AnEscortTakesOnlyActorBoundCandidatesNearTheEscortedArmy) {
  ArmyAiRecord& army = block_->armies[3];
  army.state = 7;
  army.stateTargetArmy = 20;
  data_->armies[20].side = 0;
  data_->armies[20].flags = 0;
  data_->armies[20].position[0] = 10000.0f;
  data_->armies[20].position[2] = 30000.0f;  // the candidate is 19000 away
  EXPECT_FALSE(Valid());                      // not bound to an actor
  Bind(target_);
  EXPECT_TRUE(Valid());
  army.flags |= 1u << 19;  // the short escort reach of 5000
  EXPECT_FALSE(Valid());
  army.flags |= 1u << 24;  // no reach at all
  EXPECT_TRUE(Valid());
  army.flags = kArmyAiActive;
  data_->armies[20].flags = 0x1;  // the escorted army is out of play
  target_->flags &= ~kUnitRuntimeActorBound;
  EXPECT_TRUE(Valid());
}

TEST_F(TargetValidityTest, AGarrisonTakesOnlyCandidatesBoundForItsBase) {
  // Army 3 is made the second garrison of base 2 (army 164).
  GroupAiRecord& group = Group(164, 7, 0, 10000.0f, 10000.0f);
  unit_->group = &group;
  data_->armies[164].flags = 0x10;
  data_->bases[2].routeNode = 6;
  EXPECT_FALSE(Valid());
  target_->destinationArea = 6;
  unit_->destinationArea = 6;
  EXPECT_TRUE(Valid());
}

TEST_F(TargetValidityTest, AMapSlotArmyTakesCandidatesNearItsStandPointOutsideTheBase) {
  // Slot 4 faces +z from (10000, 0, 10200): its stand point is (10000,
  // 10500) in cell (10, 10), node 3.
  BattleRouteMap(data_.get()).Cell(10, 10, 3, 3).Cell(10, 11, 3, 3);
  data_->armies[3].mapSlot = 4;
  BattleMapSlotRecord& slot = data_->mapSlots[4];
  slot.position[0] = 10000.0f;
  slot.position[2] = 10200.0f;
  slot.heading = 0.0f;
  slot.base = 1;
  data_->bases[1].routeNode = 9;
  target_->position.z = 12900.0f;  // 2400 from the stand point
  EXPECT_TRUE(Valid());
  target_->position.z = 13000.0f;  // 2500: not strictly within
  EXPECT_FALSE(Valid());
  target_->position.z = 11000.0f;
  target_->destinationArea = 9;  // bound for the slot's base
  unit_->destinationArea = 9;
  EXPECT_FALSE(Valid());
}

TEST_F(TargetValidityTest, AHeightLimitedUnitAnswersByItsAim) {
  MakeHeightLimited();
  struct Case {
    const char* name;
    int8_t classByte;
    float dy;
    float dz;
    bool valid;
  };
  const Case cases[] = {
      {"class 5 nearer than 2000", 5, 0.0f, 1999.0f, false},
      {"class 5 at 2000", 5, 0.0f, 2000.0f, true},
      {"class 1 above its highest aim", 1, 600.0f, 1000.0f, false},
      {"class 1 below its highest aim", 1, 400.0f, 1000.0f, true},
      {"class 1 above its lowest aim", 1, -900.0f, 1000.0f, true},
      {"class 1 below its lowest aim", 1, -1100.0f, 1000.0f, false},
      {"class 2 has no aim limits", 2, -5000.0f, 1000.0f, true},
      {"beyond the reach", 2, 0.0f, 10001.0f, false},
  };
  for (const Case& c : cases) {
    SetClass(c.classByte);
    target_->position.y = unit_->position.y + c.dy;
    target_->position.z = unit_->position.z + c.dz;
    EXPECT_EQ(Valid(), c.valid) << c.name;
  }
  // Aiming along the group: the candidate within pi/4 of the goal heading.
  SetClass(2);
  target_->position = hxgl::S_VECTOR4{11000.0f, 0.0f, 11000.0f, 1.0f};  // pi/4 exactly
  unit_->flags2 |= kUnitAimsAlongGroup;
  unit_->group->goalHeading = 0.0f;
  EXPECT_TRUE(Valid());
  unit_->group->goalHeading = -0.1f;
  EXPECT_FALSE(Valid());
}

TEST_F(TargetValidityTest, AcrossUnconnectedAreasOnlyANearActorBoundCandidateWithAClearLine) {
  // Areas 3 and 5 joined through a long way 3-6-5 (far apart), so neither
  // is near the other.
  BattleRouteMap(data_.get()).Node(3, 10, 10).Node(6, 60, 10).Node(5, 10, 11).Chain({3, 6, 5});
  RouteBuildState routes{};
  RebuildRouteTables(data_.get(), &routes);
  static RouteBuildState* built = nullptr;
  built = &routes;
  simServices_->routeTableState = [] { return built; };
  unit_->flags2 |= kUnitIgnoresRoutes;  // CanAttackUnit does not ask for a link
  target_->destinationArea = 5;
  EXPECT_FALSE(Valid());  // not bound to an actor
  Bind(target_);
  EXPECT_TRUE(Valid());
  target_->position.y = 181.0f;
  EXPECT_FALSE(Valid());
  target_->position.y = 180.0f;
  target_->position.z = unit_->position.z + 1001.0f;
  EXPECT_FALSE(Valid());
  target_->position.z = unit_->position.z + 1000.0f;
  Accept(kTarget, 0);  // its actor is busy
  EXPECT_FALSE(Valid());
  Action(kTarget).events = 0;
  target_->destinationArea = 7;  // no way there at all
  EXPECT_FALSE(Valid());
}

TEST_F(TargetValidityTest, TargetabilityOfTheCandidateItself) {
  EXPECT_TRUE(IsUnitTargetable(target_));
  block_->armies[4].flags |= 0x200;
  EXPECT_FALSE(IsUnitTargetable(target_));
  block_->armies[4].flags &= ~0x300u;
  block_->armies[4].order = 9;
  EXPECT_FALSE(IsUnitTargetable(target_));
  target_->flags |= kUnitNoNextArea;
  EXPECT_TRUE(IsUnitTargetable(target_));
  target_->role = 23;
  EXPECT_FALSE(IsUnitTargetable(target_));
  target_->role = 0;
  // Uncrowded in its own destination area: kept out of targeting.
  BattleRouteMap(data_.get()).Cell(10, 11, 3, 3);
  data_->grid[11 * kBattleGridSide + 10].value = 10;
  EXPECT_FALSE(IsUnitTargetable(target_));
}

TEST_F(TargetValidityTest, IgnoringTheRouteTakesLongReachFromAbove) {
  EXPECT_FALSE(IgnoresRouteTo(unit_, target_));
  unit_->flags2 = kUnitLongReach;
  unit_->position.y = 20000.0f;  // far above the ground, 500.5 above the candidate
  target_->position.y = 19499.5f;
  EXPECT_TRUE(IgnoresRouteTo(unit_, target_));
  target_->position.y = 19500.0f;
  EXPECT_FALSE(IgnoresRouteTo(unit_, target_));
  unit_->flags2 = kUnitIgnoresRoutes;
  EXPECT_TRUE(IgnoresRouteTo(unit_, target_));
  unit_->flags &= ~kUnitRuntimeActive;
  EXPECT_FALSE(IgnoresRouteTo(unit_, target_));
}

TEST_F(TargetValidityTest, AMapSlotStandPointTurnsAwayFromItsBaseOnce) {
  // Slot 2 at (20100, 0, 20500) facing +x; base 0's area 8 lies east
  // (cell 20 of row 20), area 9 west (cell 19).
  BattleRouteMap(data_.get()).Cell(20, 20, 8, 8).Cell(19, 20, 9, 9);
  data_->bases[0].routeNode = 8;
  BattleMapSlotRecord& slot = data_->mapSlots[2];
  slot.position[0] = 20100.0f;
  slot.position[2] = 20500.0f;
  slot.heading = hxgl::kHalfPi;
  slot.base = 0;
  hxgl::S_VECTOR4 point{};
  float angle = 0.0f;
  int32_t area = 0;
  EXPECT_EQ(GetMapSlotStandPoint(2, &point, &angle, &area), 9);
  EXPECT_EQ(area, 9);
  EXPECT_NEAR(point.x, 19800.0f, 0.01f);
  EXPECT_NEAR(angle, -hxgl::kHalfPi, 1e-5f);
  // Both ways inside the base: the turned point stands.
  BattleRouteMap(data_.get()).Cell(19, 20, 8, 8);
  EXPECT_EQ(GetMapSlotStandPoint(2, &point, &angle, nullptr), 8);
  EXPECT_NEAR(point.x, 19800.0f, 0.01f);
  // Away from the base: no turn.
  slot.base = 5;
  data_->bases[5].routeNode = 30;
  EXPECT_EQ(GetMapSlotStandPoint(2, &point, &angle, nullptr), 8);
  EXPECT_NEAR(point.x, 20400.0f, 0.01f);
  EXPECT_EQ(GetMapSlotStandPoint(64, &point, nullptr, &area), kBattleNoRouteNode);
  EXPECT_EQ(area, kBattleNoRouteNode);
  // A slot of no base standing off the route network: no area is the main
  // area of a base that does not exist, so it keeps its heading.
  BattleRouteMap(data_.get()).Cell(20, 20, 128, 128);
  for (const int32_t base : {int32_t{kBattleNoBase}, int32_t{5}}) {
    slot.base = base;
    data_->bases[5].routeNode = kBattleNoRouteNode;  // base 5 without a main area
    EXPECT_EQ(GetMapSlotStandPoint(2, &point, &angle, &area), kBattleNoRouteNode) << base;
    EXPECT_NEAR(point.x, 20400.0f, 0.01f) << base;
    EXPECT_NEAR(angle, hxgl::kHalfPi, 1e-5f) << base;
  }
}

TEST_F(TargetValidityTest, AGarrisonGroupHoldsItsPlaceFacingTheGarrisonWay) {
  GroupAiRecord& group = Group(143, 12, 0);  // the garrison of base 1
  group.formationGoal = hxgl::S_VECTOR4{5000.0f, 0.0f, 6000.0f, 1.0f};
  group.formationNode = 17;
  group.heading = 0.25f;
  data_->groups[12].slot = 10;  // place 1
  data_->bases[1].garrisonPlaces[1] = BattleGarrisonPlace{1.5f, 0};
  hxgl::S_VECTOR4 point{};
  int32_t area = 0;
  float angle = 0.0f;
  GetGroupHoldPlace(&group, &point, &area, &angle);
  EXPECT_EQ(point.z, 6000.0f);
  EXPECT_EQ(area, 17);
  EXPECT_EQ(angle, 1.5f);
  data_->bases[1].garrisonPlaces[1].kind = 6;
  GetGroupHoldPlace(&group, &point, &area, &angle);
  EXPECT_EQ(angle, hxgl::kPi);
  // An ordinary army's group faces its own heading.
  GetGroupHoldPlace(&block_->groups[7], &point, &area, &angle);
  EXPECT_EQ(angle, block_->groups[7].heading);
}

TEST_F(TargetValidityTest, TheApproachAreaIsTheCheaperAreaOfTheCellJoinedToTheNode) {
  // Nodes 3 - 4 - 5 in a line; cell (30, 30) split between 4 (first part)
  // and 3 (main).
  BattleRouteMap(data_.get()).Node(3, 29, 30).Node(4, 31, 30).Node(5, 33, 30).Chain({3, 4, 5});
  BattleRouteMap(data_.get()).Cell(30, 30, 4, 3, 5);  // shared by both
  RouteBuildState routes{};
  RebuildRouteTables(data_.get(), &routes);
  static RouteBuildState* built = nullptr;
  built = &routes;
  simServices_->routeTableState = [] { return built; };
  const hxgl::S_VECTOR4 point{30500.0f, 0.0f, 30500.0f, 1.0f};
  EXPECT_EQ(ChooseApproachArea(point, &data_->routeNodes[5]), 4);  // 4 lies nearer to 5 and links to it
  EXPECT_EQ(ChooseApproachArea(point, &data_->routeNodes[4]), 4);  // the node itself
  EXPECT_EQ(ChooseApproachArea(point, &data_->routeNodes[3]), 3);
  BattleRouteMap(data_.get()).Cell(30, 30, 128, 3);
  EXPECT_EQ(ChooseApproachArea(point, &data_->routeNodes[5]), kBattleNoRouteNode);  // 3 does not link to 5
  // Outside the battle world: left of it, beyond its far edge, below the
  // ground, or not a number.
  for (const hxgl::S_VECTOR4& outside :
       {hxgl::S_VECTOR4{-1.0f, 0.0f, 30500.0f, 1.0f}, hxgl::S_VECTOR4{30500.0f, 0.0f, 128000.0f, 1.0f},
        hxgl::S_VECTOR4{30500.0f, -1.0f, 30500.0f, 1.0f}, hxgl::S_VECTOR4{30500.0f, NAN, 30500.0f, 1.0f}}) {
    EXPECT_EQ(ChooseApproachArea(outside, &data_->routeNodes[3]), kBattleNoRouteNode)
        << outside.x << " " << outside.y << " " << outside.z;
  }
  EXPECT_EQ(ChooseApproachArea(point, nullptr), kBattleNoRouteNode);
}

TEST_F(TargetValidityTest, TheGaugeFillsByTheRateAndStaysWithinItsRange) {
  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> aiServices;
  aiServices->tuningParameter = [](int32_t entry, int32_t* out) {
    if (entry != kGaugeRateParameter) return false;
    *out = 500;  // 0.5 percent of the amount x 100
    return true;
  };
  struct Case {
    const char* name;
    int32_t value;
    float amount;
    bool noRate;
    bool locked;
    uint32_t modeFlagsB;
    int32_t expected;
  };
  const Case cases[] = {
      {"a gain at the rate", 100, 1000.0f, false, false, 0, 600},
      {"a gain without the rate", 100, 3.0f, true, false, 0, 400},
      {"a gain while the mode waives the rate", 100, 3.0f, false, false, 0x400, 400},
      {"a loss is never scaled", 500, -2.0f, false, false, 0, 300},
      {"never below 0", 100, -5.0f, false, false, 0, 0},
      {"never above the maximum", 900, 2.0f, true, false, 0, 1000},
      {"a locked gauge stays", 100, 5.0f, true, true, 0, 100},
  };
  for (const Case& c : cases) {
    SetModeFlags(0, c.modeFlagsB);
    PlayerGauge gauge{c.value, 1000, c.locked};
    AddPlayerGauge(&gauge, c.amount, c.noRate);
    EXPECT_EQ(gauge.value, c.expected) << c.name;
  }
  SetModeFlags(0, 0);
  PlayerGauge gauge{10, 1000, false};
  AddPlayerGauge(&gauge, NAN, true);
  EXPECT_EQ(gauge.value, 10);
  AddPlayerGauge(nullptr, 1.0f, true);
}

}  // namespace
