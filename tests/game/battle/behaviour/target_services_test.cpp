#include "game/battle/behaviour/target_services.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/target_actions.h"
#include "tests/support/battle_target_fixture.h"

namespace {

constexpr float kTargetServicesEps = 1e-4f;

TEST(TargetAnglesTest, DifferencesWrapIntoHalfATurn) {
  struct Case {
    float a;
    float b;
    float expected;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f},
      {0.1f, -0.1f, 0.2f},
      {hxgl::kPi - 0.1f, -hxgl::kPi + 0.1f, 0.2f},
      {-hxgl::kHalfPi, hxgl::kHalfPi, hxgl::kPi},
  };
  for (const Case& c : cases) EXPECT_NEAR(AngleDifference(c.a, c.b), c.expected, kTargetServicesEps) << c.a << " " << c.b;
  const hxgl::S_VECTOR4 origin{100.0f, 0.0f, 100.0f, 1.0f};
  EXPECT_EQ(HorizontalAngleTo(origin, origin), 0.0f);
  EXPECT_NEAR(HorizontalAngleTo({200.0f, 50.0f, 100.0f, 1.0f}, origin), hxgl::kHalfPi, kTargetServicesEps);
  EXPECT_NEAR(HorizontalAngleTo({100.0f, 0.0f, 0.0f, 1.0f}, origin), hxgl::kPi, kTargetServicesEps);
}

TEST(TargetPointAtAngleTest, ClampsIntoTheBattleWorld) {
  const hxgl::S_VECTOR4 p = PointAtAngle({500.0f, 10.0f, 500.0f, 1.0f}, hxgl::kPi, 1000.0f);
  EXPECT_NEAR(p.x, 500.0f, 0.01f);
  EXPECT_EQ(p.z, 0.0f);
  EXPECT_EQ(p.y, 10.0f);
  EXPECT_EQ(p.w, 1.0f);
  const hxgl::S_VECTOR4 far = PointAtAngle({127900.0f, 0.0f, 10.0f, 1.0f}, hxgl::kHalfPi, 500.0f);
  EXPECT_EQ(far.x, kBehaviourPointMost);
}

using TargetServicesTest = BattleTargetTest;

TEST_F(TargetServicesTest, ReactionRatesInterpolateBetweenBands) {
  SetReactionByte(kCategory, 0, {10, 20, 40, 80});
  SetReactionByte(kCategory, 1, {0, 50, 100, 100});
  SetReactionByte(kCategory, 11, {7, 7, 7, 9});
  // Level 7: band 1, next band 2, 0.4 of the way.
  ReactionRates rates = GetReactionRates(block_->categories, kCategory, 7);
  EXPECT_EQ(rates.rates[0], 28);
  EXPECT_EQ(rates.rates[1], 70);
  EXPECT_EQ(rates.rates[3], 7);
  // Level 17 and beyond stay in the top band.
  rates = GetReactionRates(block_->categories, kCategory, 17);
  EXPECT_EQ(rates.rates[0], 80);
  EXPECT_EQ(rates.rates[3], 9);
  // A category outside the table reads zeros.
  rates = GetReactionRates(block_->categories, 50, 7);
  EXPECT_EQ(rates.rates[0], 0);
  EXPECT_EQ(GetReactionByte(block_->categories, kCategory, 7, 16), 0);
}

TEST_F(TargetServicesTest, EngageTestFollowsTheTargetsActorAndStrength) {
  EXPECT_TRUE(CanEngageTarget(unit_, target_));
  // An engaged target takes strikes only from the unit that engaged it.
  Accept(kTarget, kActorEventEngaged);
  target_->engaged = &block_->units[20];
  EXPECT_FALSE(CanEngageTarget(unit_, target_));
  target_->engaged = unit_;
  EXPECT_TRUE(CanEngageTarget(unit_, target_));
  struct Case {
    int32_t event;
  };
  for (const Case c : {Case{kActorEventDown}, Case{kActorEventUntouchable}, Case{kActorEventThrown}}) {
    Action(kTarget).events = 0;
    Accept(kTarget, c.event);
    EXPECT_FALSE(CanEngageTarget(unit_, target_)) << c.event;
  }
  Action(kTarget).events = 0;
  data_->units[kTarget].strength = 0.0f;
  EXPECT_FALSE(CanEngageTarget(unit_, target_));
  data_->units[kTarget].strength = 50.0f;
  // A target that cannot turn needs a linked actor.
  target_->flags2 |= kUnitNoTurning;
  EXPECT_FALSE(CanEngageTarget(unit_, target_));
  target_->flags2 = 0;
  EXPECT_FALSE(CanEngageTarget(unit_, nullptr));
  // Player 0's partner is spared while the player's army (3) is in state 7.
  block_->armies[3].army = 3;
  block_->armies[3].state = 7;
  simServices_->playerArmy = [](int32_t player) { return player == 0 ? 3 : 250; };
  simServices_->playerPartnerUnit = [](int32_t player) { return player == 0 ? kTarget : 150; };
  EXPECT_TRUE(IsPlayerPartnerTarget(target_, unit_));
  EXPECT_FALSE(CanEngageTarget(unit_, target_));
  block_->armies[3].state = 6;
  EXPECT_FALSE(IsPlayerPartnerTarget(target_, unit_));
  EXPECT_TRUE(CanEngageTarget(unit_, target_));
  block_->armies[3].state = 7;
  simServices_->playerPartnerUnit = [](int32_t) { return 150; };
  EXPECT_FALSE(IsPlayerPartnerTarget(target_, unit_));
}

TEST_F(TargetServicesTest, ReachRefusesATargetHighAboveAndByArmyState) {
  // 600 above within 500 on the ground: out of reach, unless the unit has
  // the long reach.
  target_->position = hxgl::S_VECTOR4{10000.0f, 600.0f, 10400.0f, 1.0f};
  EXPECT_FALSE(IsTargetReachable(target_, unit_));
  EXPECT_FALSE(CanEngageTarget(unit_, target_));
  unit_->flags2 |= kUnitLongReach;
  EXPECT_TRUE(CanEngageTarget(unit_, target_));
  unit_->flags2 = 0;
  // In a holding army state a unit near its group whose area is joined to
  // the group's stays for targets near the group.
  target_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 15000.0f, 1.0f};
  block_->armies[3].state = 5;
  unit_->destinationArea = 4;
  block_->groups[7].node = 4;
  block_->groups[7].position = unit_->position;
  EXPECT_FALSE(IsTargetReachable(target_, unit_));
  target_->position.z = 13000.0f;
  EXPECT_TRUE(IsTargetReachable(target_, unit_));
  target_->position.z = 15000.0f;
  block_->armies[3].state = 2;
  EXPECT_TRUE(IsTargetReachable(target_, unit_));
}

TEST_F(TargetServicesTest, AGarrisonBoundUnitReachesOnlyTargetsInsideItsBase) {
  // Army 3 is base 0's garrison: retreat node 4 (slot 3), its own node 2.
  data_->bases[0].area = 3;
  data_->areas[3].code = 4;
  data_->bases[0].routeNode = 2;
  unit_->flags2 |= kUnitGarrisonBound;
  struct Case {
    const char* name;
    int32_t army;
    int32_t targetArea;
    bool reachable;
  };
  const Case cases[] = {
      {"the garrison, a target at the retreat node", 142, 4, true},
      {"the garrison, a target on the base's node", 142, 2, true},
      {"the garrison, a target outside the base", 142, 5, false},
      {"the other side's garrison of the same base", 162, 4, true},
      {"a regular army, a target with an area", 10, 4, false},
      {"a regular army, a target without an area", 10, 128, true},
  };
  for (const Case& c : cases) {
    block_->armies[3].army = c.army;
    target_->destinationArea = static_cast<uint8_t>(c.targetArea);
    EXPECT_EQ(IsTargetReachable(target_, unit_), c.reachable) << c.name;
  }
  // Without the bit the base does not matter.
  unit_->flags2 = 0;
  block_->armies[3].army = 142;
  target_->destinationArea = 5;
  EXPECT_TRUE(IsTargetReachable(target_, unit_));
}

TEST_F(TargetServicesTest, WeaponReachByWeaponType) {
  struct Case {
    int8_t type;
    int32_t reach;
  };
  for (const Case c : {Case{5, 400}, Case{19, 400}, Case{25, 400}, Case{16, 150}, Case{23, 150}, Case{0, 50},
                       Case{20, 50}, Case{60, 50}}) {
    Row()->byte32 = c.type;
    EXPECT_EQ(GetUnitWeaponReach(unit_), c.reach) << int{c.type};
  }
  Row()->byte32 = 5;
  Accept(kUnit, kActorEventMounted);
  EXPECT_EQ(GetUnitWeaponReach(unit_), 100);
  Action(kUnit).events = 0;
  data_->units[kUnit].masterRow = -1;
  EXPECT_EQ(GetUnitWeaponReach(unit_), 50);
}

TEST_F(TargetServicesTest, HeightReachIsTheCloseRangeLessTheClimb) {
  SetRanges(300, 1000);
  EXPECT_EQ(GetHeightReach(unit_, 300.0f), 0.0f);  // no long reach
  unit_->flags2 |= kUnitLongReach;
  EXPECT_EQ(GetHeightReach(unit_, 300.0f), 700.0f);
  EXPECT_EQ(GetHeightReach(unit_, -2000.0f), 3000.0f);
  EXPECT_EQ(GetHeightReach(unit_, 5000.0f), 0.0f);
  EXPECT_EQ(GetHeightReach(unit_, -20000.0f), 10000.0f);
}

TEST_F(TargetServicesTest, TurningTowardAnAngle) {
  // Within the tolerance nothing turns and the pad is left.
  unit_->padWords[0] = 0x77u;
  EXPECT_FALSE(TurnUnitToward(unit_, 0.1f, hxgl::kPi / 8.0f));
  EXPECT_EQ(unit_->padWords[0], 0x77u);
  // Beyond it the actor's input takes the angle and the pad is reset.
  EXPECT_TRUE(TurnUnitToward(unit_, 1.0f, hxgl::kPi / 8.0f));
  EXPECT_FLOAT_EQ(Input(kUnit).subDirection, 1.0f);
  EXPECT_EQ(unit_->padWords[0], 0u);
  EXPECT_EQ(unit_->turnLimit, hxgl::kTwoPi);
  // A unit that may not turn does not.
  unit_->flags2 = kUnitNoTurning;
  EXPECT_FALSE(TurnUnitToward(unit_, 1.0f, hxgl::kPi / 8.0f));
  // A guard turns by its side: a target to its right (positive angle)
  // turns it a quarter to the right.
  unit_->flags2 = kBehaviourHoldsTurn;
  EXPECT_TRUE(TurnUnitToward(unit_, 1.0f, hxgl::kPi / 8.0f));
  EXPECT_FLOAT_EQ(unit_->turnLimit, hxgl::kHalfPi);
  EXPECT_EQ(unit_->padWords[1], 0x10u);
  EXPECT_NE(unit_->flags & kBehaviourTurning, 0u);
  EXPECT_TRUE(TurnUnitToward(unit_, -1.0f, hxgl::kPi / 8.0f));
  EXPECT_FLOAT_EQ(unit_->turnLimit, -hxgl::kHalfPi);
  // A guard already facing resets its pad.
  EXPECT_FALSE(TurnUnitToward(unit_, 0.05f, hxgl::kPi / 8.0f));
  EXPECT_EQ(unit_->padWords[1], 0u);
  EXPECT_EQ(unit_->flags & kBehaviourTurning, 0u);
}

TEST_F(TargetServicesTest, TurningTowardTheTargetOrThePoint) {
  unit_->heading = hxgl::kPi;
  EXPECT_TRUE(TurnUnitTowardTarget(unit_, hxgl::kPi / 8.0f));
  EXPECT_NEAR(Input(kUnit).subDirection, 0.0f, kTargetServicesEps);
  unit_->target = nullptr;
  EXPECT_FALSE(TurnUnitTowardTarget(unit_, hxgl::kPi / 8.0f));  // neither
  SetObject(4, 11000.0f, 10000.0f, 1);
  unit_->targetPoint = 4;
  EXPECT_TRUE(TurnUnitTowardTarget(unit_, hxgl::kPi / 8.0f));
  EXPECT_NEAR(Input(kUnit).subDirection, hxgl::kHalfPi, kTargetServicesEps);
  EXPECT_NEAR(AngleToTargetPoint(unit_), hxgl::kHalfPi, kTargetServicesEps);
  EXPECT_FLOAT_EQ(DistanceToEntryTarget(unit_), 1000.0f);
  unit_->targetPoint = 40;
  EXPECT_EQ(AngleToTargetPoint(unit_), 0.0f);
  EXPECT_TRUE(std::isinf(DistanceToEntryTarget(unit_)));
}

TEST_F(TargetServicesTest, SideStepPicksItsDirectionByOneDraw) {
  struct Case {
    uint32_t low;   // the draw's value mod 100 in [low, high)
    uint32_t high;
    bool steps;
    float angle;
  };
  const Case cases[] = {
      {0, 10, true, 0.5f},
      {10, 30, true, 0.5f - hxgl::kPi},
      {30, 60, true, 0.5f + hxgl::kHalfPi},
      {60, 70, true, 0.5f - hxgl::kHalfPi},
      {70, 100, false, 0.0f},
  };
  for (const Case& c : cases) {
    const uint32_t seed = SeedWhoseDrawIs([&](uint32_t r) { return r % 100 >= c.low && r % 100 < c.high; });
    SetRandomSeed(seed);
    ResetBehaviourState(unit_, 0, 0);
    float step = -9.0f;
    EXPECT_EQ(SideStep(unit_, 0.5f, 10, 20, 30, 10, &step), c.steps) << c.low;
    if (c.steps) {
      EXPECT_NEAR(step, c.angle, kTargetServicesEps) << c.low;
    } else {
      // Past every share the unit holds its place.
      EXPECT_EQ(unit_->padWords[0], 0x2000u);
      EXPECT_EQ(unit_->padWords[1], 0x10u);
    }
  }
}

TEST_F(TargetServicesTest, HoldPositionKeepsAHoldAlreadyGiven) {
  unit_->padWords[0] = 0x1234u;
  unit_->padWords[1] = 0x10u;
  HoldPosition(unit_);
  EXPECT_EQ(unit_->padWords[0], 0x1234u);
  // Units bound to actors in the bound mode take the hold request.
  SetModeFlags(kModeUnitsBound, 0);
  Bind(unit_);
  ResetBehaviourState(unit_, 0, 0);
  HoldPosition(unit_);
  EXPECT_EQ(unit_->padWords[0], 0x10000020u);
  EXPECT_NE(unit_->flags & kBehaviourKeepRequest, 0u);
}

TEST_F(TargetServicesTest, Role17ReactionDependsOnFacingWithinItsThirdShare) {
  unit_->role = 17;
  unit_->reactionInterval = 40;
  SetReactionByte(kCategory, 0, {10, 10, 10, 10});
  SetReactionByte(kCategory, 1, {10, 10, 10, 10});
  SetReactionByte(kCategory, 2, {10, 10, 10, 10});
  SetRanges(200, 500);
  target_->position.z = 10300.0f;
  const uint32_t third = SeedWhoseDrawIs([](uint32_t r) { return r % 40 >= 20 && r % 40 < 30; });
  struct Case {
    float heading;
    int32_t kind;
  };
  for (const Case c : {Case{0.1f, 115}, Case{0.3f, 112}}) {
    unit_->heading = c.heading;
    SetRandomSeed(third);
    EXPECT_EQ(ChooseReaction(unit_), c.kind) << c.heading;
  }
  // Beyond the close range both become the facing strike.
  target_->position.z = 10600.0f;
  SetRandomSeed(third);
  EXPECT_EQ(ChooseReaction(unit_), 116);
  // The first share strikes, the last share has no reaction.
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t r) { return r % 40 < 10; }));
  target_->position.z = 10300.0f;
  EXPECT_EQ(ChooseReaction(unit_), 115);
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t r) { return r % 40 >= 30; }));
  EXPECT_EQ(ChooseReaction(unit_), kBehaviourNoKind);
  // No reactions while the mode forbids them.
  SetModeFlags(kModeReactionsHeld, 0);
  SetRandomSeed(third);
  EXPECT_EQ(ChooseReaction(unit_), kBehaviourNoKind);
}

TEST_F(TargetServicesTest, RangedAndClassReactionsNeedTheHeightReach) {
  unit_->reactionInterval = 100;
  SetReactionByte(kCategory, 0, {50, 50, 50, 50});
  SetRanges(200, 2000);
  const uint32_t low = SeedWhoseDrawIs([](uint32_t r) { return r % 100 < 50; });
  struct Case {
    uint8_t role;
    int32_t kind;
  };
  for (const Case c : {Case{1, 96}, Case{4, 96}, Case{14, 120}, Case{15, 122}, Case{19, 122}, Case{16, 118},
                       Case{18, 125}, Case{2, 137}}) {
    unit_->role = c.role;
    unit_->flags2 = 0;
    SetRandomSeed(low);
    EXPECT_EQ(ChooseReaction(unit_), kBehaviourNoKind) << int{c.role};  // no height reach
    unit_->flags2 = kUnitLongReach;
    SetRandomSeed(low);
    EXPECT_EQ(ChooseReaction(unit_), c.kind) << int{c.role};
  }
  unit_->role = 1;
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t r) { return r % 100 >= 50; }));
  EXPECT_EQ(ChooseReaction(unit_), kBehaviourNoKind);
  unit_->target = nullptr;
  EXPECT_EQ(ChooseReaction(unit_), kBehaviourNoKind);
}

TEST_F(TargetServicesTest, SpecialAttackByStrengthGaugeAndDifficulty) {
  struct Case {
    float strength;
    uint8_t gauge;
    int32_t word12;
    int32_t word13;
    bool expected;
  };
  const Case cases[] = {
      {50.0f, 29, 3, 0, false},  // q = 0.5 takes the middle branch
      {50.0f, 30, 3, 0, true},   // middle branch, word 12 above 2
      {25.0f, 15, 0, 0, true},   // q = 0.25: the gauge alone
      {25.0f, 14, 0, 0, false},
      {80.0f, 29, 4, 0, false},
      {80.0f, 30, 4, 0, true},   // upper branch, word 12 above 3
      {80.0f, 15, 4, 5, true},   // word 13 at 5: the gauge alone
  };
  for (const Case& c : cases) {
    data_->units[kUnit].strength = c.strength;
    unit_->gauge = c.gauge;
    SetModeWords(c.word12, c.word13);
    EXPECT_EQ(ShouldUseSpecialAttack(unit_), c.expected) << c.strength << " " << int{c.gauge};
  }
  data_->units[kUnit].strength = 25.0f;
  unit_->gauge = 50;
  unit_->kind = 11;
  EXPECT_FALSE(ShouldUseSpecialAttack(unit_));
  unit_->kind = 0;
  block_->armies[3].flags |= kArmyAiNoCharge;
  EXPECT_FALSE(ShouldUseSpecialAttack(unit_));
  block_->armies[3].flags &= ~kArmyAiNoCharge;
  // A player's unit in its own special attack holds everyone back.
  Unit(1, 8, 2);
  SetPlayers(1);
  Accept(1, kActorEventPlayerSpecial);
  EXPECT_FALSE(ShouldUseSpecialAttack(unit_));
}

TEST_F(TargetServicesTest, GuardCounterNeedsRateFacingAndReach) {
  data_->units[kUnit].strength = 20.0f;
  unit_->gauge = 50;
  unit_->reactionInterval = 100;
  SetReactionByte(kCategory, 2, {90, 90, 90, 90});
  SetRanges(200, 600);
  SetModeWords(0, 5);  // the rate is not divided
  const uint32_t low = SeedWhoseDrawIs([](uint32_t r) { return r % 100 < 30; });
  SetRandomSeed(low);
  EXPECT_EQ(ChooseGuardCounter(unit_), 137);  // 1000 away, reach 650
  target_->position.z = 10600.0f;
  SetRandomSeed(low);
  EXPECT_EQ(ChooseGuardCounter(unit_), 79);
  // Facing away from the target.
  unit_->heading = hxgl::kPi;
  SetRandomSeed(low);
  EXPECT_EQ(ChooseGuardCounter(unit_), 137);
  unit_->heading = 0.0f;
  // Below difficulty 5 the rate falls to a third (30).
  SetModeWords(0, 0);
  SetRandomSeed(low);
  EXPECT_EQ(ChooseGuardCounter(unit_), 79);
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t r) { return r % 100 >= 30 && r % 100 < 90; }));
  EXPECT_EQ(ChooseGuardCounter(unit_), 137);
  // A high officer without the officer flag does not counter.
  Row()->officer = 300;
  SetRandomSeed(low);
  EXPECT_EQ(ChooseGuardCounter(unit_), 137);
}

TEST_F(TargetServicesTest, ViewConeByHeadingOrByThePlayersView) {
  EXPECT_TRUE(IsInPlayerViewCone(unit_, hxgl::kHalfPi, false));
  target_->heading = 0.0f;  // looking away
  EXPECT_FALSE(IsInPlayerViewCone(unit_, hxgl::kHalfPi, false));
  // The target is player 0's unit: its camera, behind the unit, sees it.
  SetPlayers(kTarget);
  simServices_->viewPosition = [](int32_t view, hxgl::S_VECTOR4* out) {
    if (view != 0) return false;
    *out = hxgl::S_VECTOR4{10000.0f, 0.0f, 9000.0f, 1.0f};
    return true;
  };
  EXPECT_FALSE(IsInPlayerViewCone(unit_, hxgl::kHalfPi, true));
  simServices_->viewPosition = [](int32_t, hxgl::S_VECTOR4* out) {
    *out = hxgl::S_VECTOR4{10000.0f, 0.0f, 12000.0f, 1.0f};
    return true;
  };
  EXPECT_TRUE(IsInPlayerViewCone(unit_, hxgl::kHalfPi, true));
  // Player 1's view counts only in a split screen.
  SetPlayers(150, kTarget);
  EXPECT_FALSE(IsInPlayerViewCone(unit_, hxgl::kHalfPi, true));
  simServices_->isSplitScreen = [] { return true; };
  EXPECT_TRUE(IsInPlayerViewCone(unit_, hxgl::kHalfPi, true));
  unit_->target = nullptr;
  EXPECT_FALSE(IsInPlayerViewCone(unit_, hxgl::kHalfPi, true));
}

TEST_F(TargetServicesTest, EvasionDrawsOnceOrThreeTimesByTheNearestPlayersSide) {
  SetRandomSeed(77);
  NextRandom();
  const uint32_t afterOne = GetRandomSeed();
  NextRandom();
  NextRandom();
  const uint32_t afterThree = GetRandomSeed();
  // No nearest player: one draw, a random heading.
  unit_->nearestPlayerUnit = 150;
  SetRandomSeed(77);
  TakeEvasionStep(unit_);
  EXPECT_EQ(GetRandomSeed(), afterOne);
  EXPECT_EQ(unit_->padWords[0], 0x10000020u);
  EXPECT_EQ(unit_->flags & (kBehaviourTurning | kBehaviourKeepRequest), 0u);
  // A nearest player of the unit's own side: still one draw.
  Unit(1, 7, 2, 13000.0f, 10000.0f);
  unit_->nearestPlayerUnit = 1;
  SetRandomSeed(77);
  TakeEvasionStep(unit_);
  EXPECT_EQ(GetRandomSeed(), afterOne);
  // Of the other side: three draws, a heading within 45 degrees of it.
  Unit(2, 8, 2, 13000.0f, 10000.0f);
  unit_->nearestPlayerUnit = 2;
  SetRandomSeed(77);
  TakeEvasionStep(unit_);
  EXPECT_EQ(GetRandomSeed(), afterThree);
  EXPECT_LE(AngleDifference(unit_->turnLimit, hxgl::kHalfPi), 45.0f * hxgl::kDegToRad);
}

TEST_F(TargetServicesTest, KindAfterEvasionAtLevelSevenUsesThreshold17) {
  unit_->aiLevel = 7;
  unit_->flags2 = kUnitTeamCheck;
  Accept(kUnit, 2);
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t r) { return r % 100 == 16; }));
  EXPECT_EQ(ChooseKindAfterEvasion(unit_), 31);
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t r) { return r % 100 == 17; }));
  EXPECT_EQ(ChooseKindAfterEvasion(unit_), 137);
  Action(kUnit).events = 0;
  EXPECT_EQ(ChooseKindAfterEvasion(unit_), 137);
}

// The target's flag tests count only while the target is active: a second
// flag word bit or the actor binding of an inactive record reads as clear,
// and the resolved target of a unit is null then.
TEST_F(TargetServicesTest, TargetFlagsAndTheResolvedTargetNeedAnActiveTarget) {
  struct Case {
    uint32_t flags;
    uint32_t flags2;
    uint32_t bit;  // of the second flag word
    bool set;
    bool bound;
  } const cases[] = {
      {kUnitRuntimeActive, 0x1u, 0x1u, true, false},
      {kUnitRuntimeActive, 0x4u | 0x8u, 0x8u, true, false},
      {kUnitRuntimeActive, 0x100u, 0x100u, true, false},
      {kUnitRuntimeActive, 0x100u, 0x200u, false, false},
      {kUnitRuntimeActive | kUnitRuntimeActorBound, 0x400u | 0x1000u, 0x1000u, true, true},
      {0, 0x100u, 0x100u, false, false},                          // inactive, bit 8 set
      {kUnitRuntimeActorBound, 0x1000u, 0x1000u, false, false},  // inactive and bound
  };
  for (const Case& c : cases) {
    target_->flags = c.flags;
    target_->flags2 = c.flags2;
    const bool active = (c.flags & kUnitRuntimeActive) != 0;
    EXPECT_EQ(IsActiveWithFlag2(target_, c.bit), c.set) << std::hex << c.flags << " " << c.bit;
    EXPECT_EQ(IsTargetActorBound(target_), c.bound) << std::hex << c.flags;
    EXPECT_EQ(IsActiveUnit(target_), active);
    EXPECT_EQ(ResolveTargetRecord(unit_), active ? target_ : nullptr) << "a bound target is the unit itself";
  }
  unit_->target = nullptr;
  EXPECT_EQ(ResolveTargetRecord(unit_), nullptr);
  EXPECT_EQ(ResolveTargetRecord(nullptr), nullptr);
  EXPECT_FALSE(IsActiveWithFlag2(nullptr, 0x1u));
  EXPECT_FALSE(IsTargetActorBound(nullptr));
}

TEST_F(TargetServicesTest, TargetPointsSettleWithoutAnEntryInUseOrOnTheUnitsSide) {
  EXPECT_TRUE(IsTargetPointSettled(unit_));  // no point
  unit_->targetPoint = 6;
  EXPECT_TRUE(IsTargetPointSettled(unit_));  // the table gives none
  SetObject(6, 12000.0f, 10000.0f, 1, -1);
  EXPECT_TRUE(IsTargetPointSettled(unit_));  // not in use
  SetObject(6, 12000.0f, 10000.0f, 0);
  EXPECT_TRUE(IsTargetPointSettled(unit_));  // the unit's own side
  SetObject(6, 12000.0f, 10000.0f, 1);
  EXPECT_FALSE(IsTargetPointSettled(unit_));
  EXPECT_TRUE(IsTargetPointSettled(nullptr));
}

TEST_F(TargetServicesTest, SidePointLiesBesideTheTargetInItsArea) {
  // The target stands straight ahead; the side point is 200 to its right
  // when that cell belongs to the target's area.
  target_->destinationArea = 5;
  data_->grid[11 * 128 + 10].routeNodes[0] = 5;
  data_->grid[11 * 128 + 10].routeNodes[1] = 5;
  int32_t area = -1;
  hxgl::S_VECTOR4 point{};
  ASSERT_TRUE(SidePointOfTarget(unit_, &area, &point));
  EXPECT_EQ(area, 5);
  EXPECT_NEAR(point.x, 10200.0f, 0.01f);
  EXPECT_NEAR(point.z, 11000.0f, 0.01f);
  // Another area there, or a target without an area: the target's place.
  data_->grid[11 * 128 + 10].routeNodes[1] = 6;
  data_->grid[11 * 128 + 10].routeNodes[0] = 6;
  ASSERT_TRUE(SidePointOfTarget(unit_, &area, &point));
  EXPECT_EQ(point.x, 10000.0f);
  target_->destinationArea = 128;
  ASSERT_TRUE(SidePointOfTarget(unit_, &area, &point));
  EXPECT_EQ(area, 128);
  EXPECT_EQ(point.x, 10000.0f);
  unit_->target = nullptr;
  EXPECT_FALSE(SidePointOfTarget(unit_, &area, &point));
  // The same beside a target point, in the area of the point's cell.
  SetObject(3, 10500.0f, 12500.0f, 1);
  unit_->targetPoint = 3;
  data_->grid[12 * 128 + 10].routeNodes[0] = 8;
  data_->grid[12 * 128 + 10].routeNodes[1] = 8;
  unit_->position = hxgl::S_VECTOR4{10500.0f, 0.0f, 10500.0f, 1.0f};
  ASSERT_TRUE(SidePointOfTargetPoint(unit_, &area, &point));
  EXPECT_EQ(area, 8);
  EXPECT_NEAR(point.x, 10700.0f, 0.01f);
  unit_->targetPoint = 40;
  EXPECT_FALSE(SidePointOfTargetPoint(unit_, &area, &point));
}

TEST_F(TargetServicesTest, NearGroundCountsTheTerrainInsideTheWorld) {
  unit_->position.y = 400.0f;
  EXPECT_TRUE(IsUnitNearGround(unit_));
  unit_->position.y = 600.0f;
  EXPECT_FALSE(IsUnitNearGround(unit_));
  actorServices_->terrainHeightAt = [](const hxgl::S_VECTOR4*) { return 300.0f; };
  EXPECT_TRUE(IsUnitNearGround(unit_));
  unit_->position.x = -5.0f;  // outside the world the terrain is not asked
  EXPECT_FALSE(IsUnitNearGround(unit_));
}

TEST_F(TargetServicesTest, StrikeOrTurnAndGuardTurns) {
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t r) { return r % 100 < 20; }));
  EXPECT_TRUE(ChooseStrikeOrTurn(unit_, 1.0f, 20, 30));
  EXPECT_EQ(unit_->padWords[0], 0x800001u);
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t r) { return r % 100 >= 20 && r % 100 < 50; }));
  EXPECT_TRUE(ChooseStrikeOrTurn(unit_, 1.0f, 20, 30));
  EXPECT_EQ(unit_->padWords[0], 0x1000002u);
  EXPECT_FLOAT_EQ(unit_->turnLimit, 1.0f);
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t r) { return r % 100 >= 50; }));
  EXPECT_FALSE(ChooseStrikeOrTurn(unit_, 1.0f, 20, 30));
  // Without a guard event the guard turn only resets the pad.
  GuardTowardAngle(unit_, 0.7f);
  EXPECT_EQ(unit_->padWords[0], 0u);
  Accept(kUnit, kActorEventStance);
  GuardTowardAngle(unit_, 0.7f);
  EXPECT_FLOAT_EQ(unit_->turnLimit, 0.7f);
  EXPECT_EQ(unit_->padWords[0], 0x10000020u);
  // A model-192 row turns away from a threat behind it instead.
  Row()->model = 192;
  EXPECT_TRUE(TurnAwayFromBehind(unit_, hxgl::kPi - 0.2f));
  EXPECT_NEAR(Input(kUnit).subDirection, 0.75f * hxgl::kPi, kTargetServicesEps);
  EXPECT_FALSE(TurnAwayFromBehind(unit_, 0.2f));
}

TEST_F(TargetServicesTest, LeavingAGatherSlotResetsItWhenEmpty) {
  GatherSlot& slot = block_->behaviour.gatherSlots[2];
  ResetGatherSlot(&slot);
  slot.kind = 1;
  slot.group = 7;
  slot.members[0] = 5;
  slot.members[3] = 6;
  slot.memberCount = 2;
  RemoveFromGatherSlot(&slot, 5);
  EXPECT_EQ(slot.members[0], 150);
  EXPECT_EQ(slot.memberCount, 1);
  EXPECT_EQ(slot.group, 7);
  RemoveFromGatherSlot(&slot, 6);
  EXPECT_EQ(slot.memberCount, 0);
  EXPECT_EQ(slot.group, 600);
  EXPECT_EQ(slot.kind, 2);
  RemoveFromGatherSlot(nullptr, 5);
}

class TargetStepAwayTest : public BattleTargetTest {
 protected:
  void SetUp() override {
    BattleTargetTest::SetUp();
    // Area 5 covers the 5 x 5 grid cells around the unit; its centre is
    // the unit's place.
    for (int32_t z = 8; z <= 12; ++z) {
      for (int32_t x = 8; x <= 12; ++x) {
        BattleGridCell& cell = data_->grid[z * 128 + x];
        cell.kind = 0;
        cell.routeNodes[0] = 5;
        cell.routeNodes[1] = 5;
      }
    }
    data_->routeNodes[5].position[0] = 10000.0f;
    data_->routeNodes[5].position[2] = 10000.0f;
    for (auto& link : data_->routeNodes[5].links) link[0] = 128;
    unit_->destinationArea = 5;
    ASSERT_EQ(unit_->group->group & 1, 1);  // group 7: the odd side first
  }
  void Occupy(float x, float z) {
    const CoarseCell c = CoarseCellAt(hxgl::S_VECTOR4{x, 0.0f, z, 1.0f});
    block_->workArea[c.z * 64 + c.x / 8] |= static_cast<uint8_t>(1u << (c.x % 8));
  }
};

TEST_F(TargetStepAwayTest, CoarseCellsAreTakenByOccupancyStageOrSharedAreas) {
  const hxgl::S_VECTOR4 p{10100.0f, 0.0f, 9600.0f, 1.0f};
  EXPECT_TRUE(IsCoarseCellFreeAt(p, 5));
  Occupy(10100.0f, 9600.0f);
  EXPECT_TRUE(IsCoarseCellUnavailable(p, 5));
  EXPECT_TRUE(IsCoarseCellFreeAt({10300.0f, 0.0f, 9600.0f, 1.0f}, 5));  // the next coarse cell
  simServices_->isStageCellBlocked = [](int32_t x, int32_t z) { return x == 41 && z == 38; };
  EXPECT_TRUE(IsCoarseCellUnavailable({10300.0f, 0.0f, 9600.0f, 1.0f}, 5));
  // A cell shared by two areas is never stage-blocked, but only its own
  // areas stand on it.
  BattleGridCell& cell = data_->grid[9 * 128 + 10];
  cell.kind = 5;
  cell.routeNodes[0] = 3;
  cell.routeNodes[1] = 4;
  EXPECT_FALSE(IsCoarseCellUnavailable({10300.0f, 0.0f, 9600.0f, 1.0f}, 4));
  EXPECT_TRUE(IsCoarseCellUnavailable({10300.0f, 0.0f, 9600.0f, 1.0f}, 5));
  // Off the lattice the coarse cell is held at its edge.
  EXPECT_EQ(CoarseCellAt({-10.0f, 0.0f, 200000.0f, 1.0f}).x, 0);
  EXPECT_EQ(CoarseCellAt({-10.0f, 0.0f, 200000.0f, 1.0f}).z, 511);
  // So is a coordinate far beyond what an integer cell number holds.
  EXPECT_EQ(CoarseCellAt({1.0e12f, 0.0f, 3.0e38f, 1.0f}).x, 511);
  EXPECT_EQ(CoarseCellAt({1.0e12f, 0.0f, 3.0e38f, 1.0f}).z, 511);
  EXPECT_TRUE(IsSameCoarseCell({1.0e12f, 0.0f, 1.0e12f, 1.0f}, {127999.0f, 0.0f, 127999.0f, 1.0f}));
}

TEST_F(TargetStepAwayTest, ASharedCellCountsWholeForItsPartArea) {
  BattleGridCell& cell = data_->grid[9 * 128 + 10];
  cell.routeNodes[0] = 6;
  cell.routeNodes[1] = 5;
  // Both halves of the cell's diagonals: a shared cell has no diagonal.
  for (const hxgl::S_VECTOR4& p : {hxgl::S_VECTOR4{10100.0f, 0.0f, 9100.0f, 1.0f},
                                   hxgl::S_VECTOR4{10900.0f, 0.0f, 9900.0f, 1.0f}}) {
    cell.kind = 5;
    EXPECT_EQ(GetCellAreasAt(p).main, 5);
    EXPECT_EQ(GetCellAreasAt(p).part, 6);
    EXPECT_TRUE(IsCellAreaAt(p, 6));
    cell.kind = 0;
    EXPECT_EQ(GetCellAreasAt(p).part, 128);
    EXPECT_FALSE(IsCellAreaAt(p, 6));
  }
  // A diagonal cut (shape 1: the part where u + v is at least 1000).
  cell.kind = 1;
  EXPECT_EQ(GetCellAreasAt({10100.0f, 0.0f, 9100.0f, 1.0f}).part, 128);
  EXPECT_EQ(GetCellAreasAt({10900.0f, 0.0f, 9900.0f, 1.0f}).part, 6);
}

TEST_F(TargetStepAwayTest, StepAwayTriesAwayThenBeyondTheCentreThenTheSide) {
  const hxgl::S_VECTOR4 from{10000.0f, 0.0f, 11000.0f, 1.0f};
  hxgl::S_VECTOR4 point{};
  int32_t area = -1;
  ASSERT_TRUE(FindStepAwayPoint(unit_, from, &point, &area));
  EXPECT_EQ(area, 5);
  EXPECT_NEAR(point.z, 9500.0f, 0.01f);
  EXPECT_NEAR(point.x, 10000.0f, 0.01f);
  // Away is taken; the centre lies straight behind too (same cell), so
  // the odd group steps to the right of the way toward `from`.
  Occupy(10000.0f, 9500.0f);
  ASSERT_TRUE(FindStepAwayPoint(unit_, from, &point, &area));
  EXPECT_NEAR(point.x, 9500.0f, 0.01f);
  EXPECT_NEAR(point.z, 10000.0f, 0.01f);
  // A centre off to the side gives the point beyond it.
  data_->routeNodes[5].position[0] = 10800.0f;
  ASSERT_TRUE(FindStepAwayPoint(unit_, from, &point, &area));
  EXPECT_GT(point.x, 10800.0f);
  EXPECT_LT(point.z, 10000.0f);
  // Nothing free: the unit's own place, false.
  simServices_->isStageCellBlocked = [](int32_t, int32_t) { return true; };
  EXPECT_FALSE(FindStepAwayPoint(unit_, from, &point, &area));
  EXPECT_EQ(point.x, unit_->position.x);
  EXPECT_EQ(point.z, unit_->position.z);
  // No area: nothing qualifies.
  simServices_->isStageCellBlocked = [](int32_t, int32_t) { return false; };
  unit_->destinationArea = 128;
  EXPECT_FALSE(FindStepAwayPoint(unit_, from, &point, &area));
  EXPECT_EQ(area, 128);
}

TEST_F(TargetStepAwayTest, BackOffGoesBehindThenToTheSides) {
  hxgl::S_VECTOR4 point{};
  int32_t area = -1;
  ASSERT_TRUE(FindBackOffPoint(unit_, 0.0f, &point, &area));
  EXPECT_NEAR(point.z, 9500.0f, 0.01f);
  EXPECT_EQ(area, 5);
  // Behind is taken: the odd group tries angle - pi/2 first.
  Occupy(10000.0f, 9500.0f);
  ASSERT_TRUE(FindBackOffPoint(unit_, 0.0f, &point, &area));
  EXPECT_NEAR(point.x, 9500.0f, 0.01f);
  Occupy(9500.0f, 10000.0f);
  ASSERT_TRUE(FindBackOffPoint(unit_, 0.0f, &point, &area));
  EXPECT_NEAR(point.x, 10500.0f, 0.01f);
  Occupy(10500.0f, 10000.0f);
  EXPECT_FALSE(FindBackOffPoint(unit_, 0.0f, &point, &area));
  EXPECT_EQ(point.z, unit_->position.z);
  // An area joined to itself through an open two-way slot ends the search
  // with the point left as it was.
  data_->routeNodes[5].links[2][0] = 5;
  data_->routeNodes[5].links[2][2] = 2;
  data_->routeNodes[5].links[2][3] = 2;
  const hxgl::S_VECTOR4 marker{1.0f, 2.0f, 3.0f, 1.0f};
  point = marker;
  EXPECT_TRUE(FindBackOffPoint(unit_, 0.0f, &point, &area));
  EXPECT_EQ(point.x, marker.x);
  EXPECT_EQ(point.z, marker.z);
}

TEST_F(TargetStepAwayTest, CrossingAheadNeedsAWayBackOrFirmGround) {
  // From area 5 (cell 10, 10: part 7, main 5) into area 6 (cell 10, 11)
  // through link slot 1 of area 5, which this cell crosses.
  BattleGridCell& here = data_->grid[10 * 128 + 10];
  here.routeNodes[0] = 7;
  here.routeNodes[1] = 5;
  here.baseBytes[1] = 0x2;
  BattleGridCell& ahead = data_->grid[11 * 128 + 10];
  ahead.routeNodes[0] = 6;
  ahead.routeNodes[1] = 6;
  ahead.baseBytes[0] = 0;
  data_->routeNodes[5].links[1][0] = 6;
  for (auto& link : data_->routeNodes[6].links) link[0] = 128;
  const hxgl::S_VECTOR4 p{10500.0f, 0.0f, 10900.0f, 1.0f};
  EXPECT_TRUE(TestCrossingAhead(p, 0.0f, 200.0f));  // area 6 has no way back
  data_->routeNodes[6].links[3][0] = 5;
  EXPECT_TRUE(TestCrossingAhead(p, 0.0f, 200.0f));  // no way back in that cell
  ahead.baseBytes[0] = 0x8;
  EXPECT_FALSE(TestCrossingAhead(p, 0.0f, 200.0f));
  here.baseBytes[1] = 0;  // this cell is no crossing of the link
  ahead.baseBytes[0] = 0;
  EXPECT_FALSE(TestCrossingAhead(p, 0.0f, 200.0f));
  // A drop of more than the distance bars the step.
  EXPECT_TRUE(TestCrossingAhead({10500.0f, 250.0f, 10500.0f, 1.0f}, 0.0f, 200.0f));
  actorServices_->terrainHeightAt = [](const hxgl::S_VECTOR4*) { return 100.0f; };
  EXPECT_FALSE(TestCrossingAhead({10500.0f, 250.0f, 10500.0f, 1.0f}, 0.0f, 200.0f));
  EXPECT_EQ(GetBattleGroundHeight({-1.0f, 0.0f, 10.0f, 1.0f}), 0.0f);
}

TEST_F(TargetStepAwayTest, SteeringTakesTheTurnValueUnlessABarredStepIsFaced) {
  // Free ahead and nearly facing: the turn value alone, with an empty
  // behaviour word.
  unit_->padWords[0] = 0x55u;
  unit_->flags |= kBehaviourKeepRequest;
  SteerUnitToward(unit_, 0.3f);
  EXPECT_EQ(unit_->padWords[0], 0u);
  EXPECT_FLOAT_EQ(unit_->turnLimit, 0.3f);
  EXPECT_EQ(unit_->flags & (kBehaviourTurning | kBehaviourKeepRequest), kBehaviourTurning);
  // A drop ahead met head-on: the barred step's own request, turning.
  ResetBehaviourState(unit_, 0, 0);
  unit_->position.y = 500.0f;
  SteerUnitToward(unit_, 0.3f);
  EXPECT_EQ(unit_->padWords[0], 0x2000004u);
  EXPECT_EQ(unit_->padWords[1], 0u);
  EXPECT_FLOAT_EQ(unit_->turnLimit, 0.3f);
  EXPECT_EQ(unit_->flags & (kBehaviourTurning | kBehaviourKeepRequest), kBehaviourTurning | kBehaviourKeepRequest);
  // The same drop far off the heading: the turn value alone.
  ResetBehaviourState(unit_, 0, 0);
  SteerUnitToward(unit_, 2.0f);
  EXPECT_EQ(unit_->padWords[0], 0u);
  EXPECT_FLOAT_EQ(unit_->turnLimit, 2.0f);
  EXPECT_EQ(unit_->flags & (kBehaviourTurning | kBehaviourKeepRequest), kBehaviourTurning);
  unit_->position.y = 0.0f;
  // Kind 34 turns with both words cleared.
  unit_->kind = ToKind(BehaviourKind::Action15RandomTurn);
  unit_->padWords[0] = 0x55u;
  SteerUnitToward(unit_, 0.3f);
  EXPECT_EQ(unit_->padWords[0], 0u);
  EXPECT_NE(unit_->flags & kBehaviourTurning, 0u);
  unit_->kind = 0;
  // A mounted unit: the turn in place by chance; else free ahead the turn
  // value, and a barred step met head-on the turn start.
  Accept(kUnit, kActorEventMounted);
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t r) { return r % 100 <= 79; }));
  unit_->padWords[0] = 0;
  SteerUnitToward(unit_, 0.3f);
  EXPECT_EQ(unit_->padWords[0], 0u);
  EXPECT_FLOAT_EQ(unit_->turnLimit, 0.3f);
  unit_->position.y = 500.0f;
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t r) { return r % 100 <= 79; }));
  simServices_->actorMode = [](int32_t) { return int32_t{2}; };
  SteerUnitToward(unit_, 0.3f);
  EXPECT_EQ(unit_->padWords[0], 0x1000002u);
  EXPECT_EQ(unit_->flags & kBehaviourActorSpecialMode, 0u) << "the plain turn start, whatever the actor's mode";
  unit_->position.y = 0.0f;
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t r) { return r % 100 > 79; }));
  unit_->padWords[0] = 0x55u;
  SteerUnitToward(unit_, 1.5f);
  EXPECT_EQ(unit_->padWords[0], 0u);
  EXPECT_FLOAT_EQ(unit_->turnLimit, 1.5f);
  // A unit that may not turn is left alone.
  unit_->flags2 = kUnitNoTurning;
  unit_->padWords[0] = 0x55u;
  SteerUnitToward(unit_, 1.5f);
  EXPECT_EQ(unit_->padWords[0], 0x55u);
}

}  // namespace
