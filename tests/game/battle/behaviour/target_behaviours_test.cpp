#include "game/battle/behaviour/target_behaviours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/unit_movers.h"
#include "game/battle/mode/battle_data_block.h"
#include "tests/support/battle_target_fixture.h"

namespace {

struct MoveCall {
  hxgl::S_VECTOR4 point;
  int32_t node;
  float stop;
  bool direct;
};

}  // namespace

class TargetBehavioursTest : public BattleTargetTest {
 protected:
  void SetUp() override {
    BattleTargetTest::SetUp();
    GetTargetBehaviourOps() = TargetBehaviourOps{};
    Moves().clear();
    MoveAnswer() = true;
  }
  void TearDown() override {
    GetTargetBehaviourOps() = JoinedTargetBehaviourOps();
    BattleTargetTest::TearDown();
  }
  // A mover that records its calls and answers MoveAnswer().
  static void JoinRecordingMover() {
    GetTargetBehaviourOps().moveUnitToward = [](UnitRuntimeRecord*, const hxgl::S_VECTOR4& point, int32_t node,
                                                float stop, bool direct) {
      Moves().push_back(MoveCall{point, node, stop, direct});
      return MoveAnswer();
    };
  }
  static std::vector<MoveCall>& Moves() {
    static std::vector<MoveCall> calls;
    return calls;
  }
  static std::vector<float>& Spots() {
    static std::vector<float> spots;
    return spots;
  }
  static bool& MoveAnswer() {
    static bool answer = true;
    return answer;
  }
  void Step(BehaviourKind kind) {
    unit_->kind = ToKind(kind);
    UnitRuntimeRecord* range = unit_;
    GetBehaviourAction(ToKind(kind))(&range);
  }
  bool Done() const { return (unit_->flags & kBehaviourDone) != 0; }
  void ClearDone() {
    unit_->flags &= ~kBehaviourDone;
    unit_->pendingKind = kBehaviourNoKind;
  }
  // Every grid cell in area 3, where units may stand.
  void StandOnArea3() {
    for (BattleGridCell& cell : data_->grid) {
      cell.routeNodes[0] = 3;
      cell.routeNodes[1] = 3;
      cell.kind = 0;
    }
  }
  // The target straight ahead of the unit (+z) at `distance`.
  void TargetAt(float distance) {
    target_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 10000.0f + distance, 1.0f};
  }
};

namespace {

constexpr BehaviourKind kOwnKinds[] = {
    BehaviourKind::EngageTarget,       BehaviourKind::EngageWalk,        BehaviourKind::CloseInAndStrike,
    BehaviourKind::CircleTarget,       BehaviourKind::PursuePlayerAndGrab, BehaviourKind::RushTarget,
    BehaviourKind::ProtectAlly,        BehaviourKind::FormationAttack,   BehaviourKind::MeleeExchange,
    BehaviourKind::CircleTargetB,      BehaviourKind::FormationStep,     BehaviourKind::WalkAroundTarget,
    BehaviourKind::KeepClassRadius,    BehaviourKind::TimedAttack,       BehaviourKind::SideApproach,
    BehaviourKind::OfficerSideAttack,  BehaviourKind::PursueTimed,       BehaviourKind::FormationSlotApproach,
    BehaviourKind::EngagePoint,        BehaviourKind::EngagePointWalk,   BehaviourKind::FollowPlayer,
};

TEST(TargetBehaviourJoins, TheKindsMoveWithTheSharedMover) {
  EXPECT_EQ(JoinedTargetBehaviourOps().moveUnitToward, &MoveUnitToward);
  EXPECT_EQ(JoinedTargetBehaviourOps().steerUnitAvoiding, &SteerUnitAvoiding);
}

TEST_F(TargetBehavioursTest, KindsAreInTheTableAndWithoutTargetReleaseAndMostFinish) {
  unit_->target = nullptr;
  for (BehaviourKind kind : kOwnKinds) {
    ASSERT_NE(GetBehaviourAction(ToKind(kind)), nullptr) << ToKind(kind);
    GetBehaviourAction(ToKind(kind))(nullptr);  // no unit: nothing
    ClearDone();
    unit_->padWords[0] = 0x55u;
    unit_->turnLimit = 1.0f;
    Step(kind);
    EXPECT_EQ(unit_->padWords[0], 0u) << ToKind(kind);
    EXPECT_EQ(unit_->turnLimit, hxgl::kTwoPi) << ToKind(kind);
    // The squad line and the follow release without finishing.
    const bool finishes = kind != BehaviourKind::FormationSlotApproach && kind != BehaviourKind::FollowPlayer;
    EXPECT_EQ(Done(), finishes) << ToKind(kind);
  }
}

TEST_F(TargetBehavioursTest, StandOffsFinishAtOnceOutsideTheirBand) {
  JoinRecordingMover();
  for (BehaviourKind kind : {BehaviourKind::CircleTarget, BehaviourKind::CircleTargetB}) {
    for (float distance : {849.0f, 1501.0f}) {
      ClearDone();
      SetElapsed(10);
      TargetAt(distance);
      Step(kind);
      EXPECT_TRUE(Done()) << ToKind(kind) << " at " << distance;
      EXPECT_TRUE(Moves().empty());
    }
  }
  // Past their time they only turn to the target and finish.
  ClearDone();
  TargetAt(1000.0f);
  SetElapsed(181);
  Step(BehaviourKind::CircleTarget);
  EXPECT_TRUE(Done());
  EXPECT_TRUE(Moves().empty());
}

TEST_F(TargetBehavioursTest, FollowPlayerMovesFarAndDrawsInTheBand) {
  JoinRecordingMover();
  Bind(target_);  // the target link must be live; the player is unit 9
  UnitRuntimeRecord& player = Unit(3, 7, 2, 10000.0f, 16000.0f);
  Bind(&player);
  SetPlayers(3);
  unit_->escortedUnit = 150;

  // At 6,000: the unit moves without a draw.
  SetRandomSeed(77);
  Step(BehaviourKind::FollowPlayer);
  EXPECT_EQ(unit_->escortedUnit, 3);
  EXPECT_EQ(GetRandomSeed(), 77u);
  ASSERT_EQ(Moves().size(), 1u);
  EXPECT_FLOAT_EQ(Moves()[0].stop, 3120.0f);
  EXPECT_FALSE(Moves()[0].direct);
  EXPECT_FALSE(Done());

  // At 3,120: one draw at 100 % and the unit stops.
  player.position.z = 10000.0f + 3120.0f;
  Moves().clear();
  Step(BehaviourKind::FollowPlayer);
  EXPECT_NE(GetRandomSeed(), 77u);
  EXPECT_TRUE(Done());
  EXPECT_TRUE(Moves().empty());

  // Nearer: it stops without a draw.
  ClearDone();
  player.position.z = 10000.0f + 3000.0f;
  SetRandomSeed(77);
  Step(BehaviourKind::FollowPlayer);
  EXPECT_EQ(GetRandomSeed(), 77u);
  EXPECT_TRUE(Done());

  // A unit held still (second flag bit 13) only releases.
  ClearDone();
  player.position.z = 16000.0f;
  unit_->flags2 |= kUnitHoldsStill;
  Step(BehaviourKind::FollowPlayer);
  EXPECT_FALSE(Done());
  EXPECT_TRUE(Moves().empty());
}

TEST_F(TargetBehavioursTest, SurroundUsesTheWideRingWhenTheTargetIsNear) {
  Bind(target_);
  TargetAt(500.0f);
  SetElapsed(5);
  GetTargetBehaviourOps().passesSpacingTest = [](const UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& spot) {
    Spots().push_back(HorizontalDistance(spot, unit->target->position));
    return false;
  };
  Spots().clear();
  StandOnArea3();
  Step(BehaviourKind::WalkAroundTarget);
  ASSERT_EQ(Spots().size(), 7u);  // all seven headings tried, none spaced
  // Unit 5: 800 + (5 mod 20) x 10.
  EXPECT_NEAR(Spots()[0], 850.0f, 1.0f);
  // None passed the spacing test: the first usable spot is kept, 45
  // degrees off the way from the target to the unit.
  EXPECT_TRUE((unit_->flags & kUnitSpotChosen) != 0);
  EXPECT_EQ(unit_->kindParameter, 3);
  EXPECT_NEAR(HorizontalDistance(unit_->points[0], target_->position), 850.0f, 1.0f);
  EXPECT_FALSE(Done());
  // Then it walks there and, arrived, finishes.
  JoinRecordingMover();
  MoveAnswer() = false;
  Step(BehaviourKind::WalkAroundTarget);
  ASSERT_EQ(Moves().size(), 1u);
  EXPECT_FLOAT_EQ(Moves()[0].stop, 120.0f);
  EXPECT_TRUE(Done());
}

TEST_F(TargetBehavioursTest, StandOffGoesToTheSideByActorParity) {
  JoinRecordingMover();
  StandOnArea3();
  TargetAt(1000.0f);
  SetElapsed(10);
  Step(BehaviourKind::CircleTarget);
  ASSERT_EQ(Moves().size(), 1u);
  // Unit 5 (odd): the heading from the target to the unit (pi) less pi/6,
  // at the unit's own distance from the target.
  const hxgl::S_VECTOR4 p = Moves()[0].point;
  EXPECT_NEAR(HorizontalDistance(p, target_->position), 1000.0f, 1.0f);
  EXPECT_NEAR(p.x, 10000.0f + 1000.0f * std::sin(hxgl::kPi - hxgl::kPi / 6.0f), 1.0f);
  EXPECT_EQ(Moves()[0].node, 3);
  EXPECT_FALSE(Done());
  // The wide form needs the unit's own node.
  Moves().clear();
  unit_->node = 4;
  Step(BehaviourKind::CircleTargetB);
  EXPECT_TRUE(Moves().empty());
  EXPECT_TRUE(Done());  // facing the target already
}

TEST_F(TargetBehavioursTest, RingHoldsItsDistanceByTheTargetsStance) {
  JoinRecordingMover();
  TargetAt(1000.0f);
  // Steady (the target does not keep its target on players): ring 220 plus
  // the target's approach radius 50.
  Step(BehaviourKind::EngageWalk);
  ASSERT_EQ(Moves().size(), 1u);
  EXPECT_FLOAT_EQ(Moves()[0].stop, 270.0f);
  EXPECT_TRUE(Moves()[0].direct);
  // Not steady: the type's spacing (never below 600) + 100 + 50; a unit
  // with second flag bit 3 is not sent direct.
  Moves().clear();
  target_->flags2 |= kUnitTeamCheck;
  unit_->flags2 |= kUnitTeamCheck;
  Step(BehaviourKind::EngageWalk);
  ASSERT_EQ(Moves().size(), 1u);
  EXPECT_FLOAT_EQ(Moves()[0].stop, 750.0f);
  EXPECT_FALSE(Moves()[0].direct);
}

TEST_F(TargetBehavioursTest, RingFacingAtRestTakesTheFollowUpKind) {
  JoinRecordingMover();
  TargetAt(200.0f);  // inside the steady ring: no move
  GetTargetBehaviourOps().attackRule = [](UnitRuntimeRecord*) { return true; };
  GetTargetBehaviourOps().followUpRule = [](UnitRuntimeRecord*) { return 93; };
  Step(BehaviourKind::EngageWalk);
  EXPECT_TRUE(Moves().empty());
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, 93);
  // Without a follow-up it steps and waits 10 ticks (steady).
  ClearDone();
  GetTargetBehaviourOps().followUpRule = nullptr;
  Step(BehaviourKind::EngageWalk);
  EXPECT_FALSE(Done());
  EXPECT_EQ(unit_->kindCounter, 10u);
}

TEST_F(TargetBehavioursTest, CloseOnTargetApproachesBeyondItsSpreadRange) {
  JoinRecordingMover();
  // Spacing 600; unit 5 adds 5 x 200 / 150 = 6: beyond 706 it approaches.
  TargetAt(707.0f);
  Step(BehaviourKind::EngageTarget);
  ASSERT_EQ(Moves().size(), 1u);
  EXPECT_FLOAT_EQ(Moves()[0].stop, 120.0f);
  EXPECT_TRUE(Moves()[0].direct);  // role 0 without the role rule
  // At 705 it keeps its place: facing the target, it steers in and waits.
  Moves().clear();
  TargetAt(705.0f);
  Step(BehaviourKind::EngageTarget);
  EXPECT_TRUE(Moves().empty());
  EXPECT_EQ(unit_->kindCounter, 30u);
  // While the counter runs nothing happens.
  TargetAt(2000.0f);
  Step(BehaviourKind::EngageTarget);
  EXPECT_TRUE(Moves().empty());
}

TEST_F(TargetBehavioursTest, ApproachStrikesOnlyOnArrival) {
  TargetAt(1000.0f);
  // No mover: the unit cannot get there and must not strike from afar.
  Step(BehaviourKind::RushTarget);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->padWords[0], 0u);
  ClearDone();
  JoinRecordingMover();
  Step(BehaviourKind::RushTarget);
  EXPECT_FALSE(Done());
  ASSERT_EQ(Moves().size(), 1u);
  EXPECT_FLOAT_EQ(Moves()[0].stop, 400.0f);
  MoveAnswer() = false;  // arrived
  Step(BehaviourKind::RushTarget);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->padWords[0], 0x800001u);
}

TEST_F(TargetBehavioursTest, ChargeRunsOnThenHandsOverToTheGuard) {
  JoinRecordingMover();
  MoveAnswer() = false;  // arrived at once
  GetTargetBehaviourOps().actorSpeedFactor = [](int32_t) { return 7; };
  TargetAt(400.0f);
  SetElapsed(10);
  Step(BehaviourKind::PursueTimed);
  EXPECT_TRUE((unit_->flags & kUnitSpotChosen) != 0);
  EXPECT_EQ(unit_->kindCounter, 100u);
  EXPECT_FALSE(Done());
  // The run over, an elite-flagged unit (second flag bit 3) guards next.
  unit_->kindCounter = 0;
  unit_->flags2 |= kUnitTeamCheck;
  Step(BehaviourKind::PursueTimed);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, ToKind(BehaviourKind::HoldAction15));
}

TEST_F(TargetBehavioursTest, StepUnitRandomlyStopsAboveItsWeights) {
  struct Case {
    uint32_t forward, back, left, right;
    bool stops;
  };
  const Case cases[] = {{0, 0, 0, 0, true}, {100, 0, 0, 0, false}, {0, 100, 0, 0, false}, {0, 0, 50, 50, false}};
  for (const Case& c : cases) {
    unit_->turnLimit = 0.5f;
    const uint32_t before = GetRandomSeed();
    StepUnitRandomly(unit_, 0.0f, c.forward, c.back, c.left, c.right);
    EXPECT_NE(GetRandomSeed(), before);  // one draw always
    // A stop drops the turn; a step steers.
    EXPECT_EQ(unit_->turnLimit == hxgl::kTwoPi, c.stops) << c.forward << c.back << c.left << c.right;
  }
}

}  // namespace

namespace {

class SquadBehavioursTest : public TargetBehavioursTest {
 protected:
  void SetUp() override {
    TargetBehavioursTest::SetUp();
    JoinRecordingMover();
    GetTargetBehaviourOps().squadPlace = [](const UnitRuntimeRecord*, const GatherSlot&, hxgl::S_VECTOR4* point,
                                            int32_t* node, float* heading) {
      *point = hxgl::S_VECTOR4{10000.0f, 0.0f, 10500.0f, 1.0f};
      *node = 3;
      *heading = 0.0f;
      return true;
    };
  }
  // Slot 2 of group 7 in `state` with the unit and unit 6 as members,
  // against the target.
  GatherSlot& Slot(int32_t state) {
    GatherSlot& slot = block_->behaviour.gatherSlots[2];
    slot.kind = state;
    slot.group = 7;
    std::fill(std::begin(slot.members), std::end(slot.members), 150);
    std::fill(std::begin(slot.arrived), std::end(slot.arrived), uint8_t{0});
    slot.members[0] = 6;
    slot.members[1] = kUnit;
    slot.memberCount = 2;
    slot.anchorUnit = kTarget;
    slot.started = 0;
    return slot;
  }
};

TEST_F(SquadBehavioursTest, SquadAttackGathersThenLeavesForTheFormationHold) {
  GatherSlot& slot = Slot(1);
  unit_->role = 1;
  Step(BehaviourKind::FormationStep);
  ASSERT_EQ(Moves().size(), 1u);
  EXPECT_FLOAT_EQ(Moves()[0].stop, 200.0f);
  EXPECT_FALSE(Done());
  // Arrived and facing the squad heading: in place.
  MoveAnswer() = false;
  Step(BehaviourKind::FormationStep);
  EXPECT_TRUE((unit_->flags & kUnitSpotChosen) != 0);
  // Its actor busy: it leaves the squad for kind 99.
  Accept(kUnit, kActorEventMounted);
  Step(BehaviourKind::FormationStep);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, ToKind(BehaviourKind::HoldFormationSlot));
  EXPECT_EQ(slot.members[1], 150);
  EXPECT_EQ(slot.memberCount, 1);
}

TEST_F(SquadBehavioursTest, SquadAttackOfAnotherRoleOrWithoutSlotEnds) {
  GatherSlot& slot = Slot(1);
  unit_->role = 2;
  Step(BehaviourKind::FormationStep);
  EXPECT_TRUE(Done());
  EXPECT_EQ(slot.members[1], 150);
  ClearDone();
  unit_->role = 1;
  Slot(0);  // the slot lines up (state 0), it does not attack
  Step(BehaviourKind::FormationStep);
  EXPECT_TRUE(Done());
  EXPECT_TRUE(Moves().empty());
}

TEST_F(SquadBehavioursTest, SquadLineReportsReadyThenFacesOrLeaves) {
  GatherSlot& slot = Slot(0);
  MoveAnswer() = false;  // at its place, facing the squad heading
  Step(BehaviourKind::FormationSlotApproach);
  EXPECT_EQ(slot.arrived[1], 1);
  EXPECT_EQ(slot.arrived[0], 0);
  EXPECT_FALSE(Done());
  // Started: facing within pi/3 goes on to kind 111.
  slot.started = 1;
  unit_->heading = 1.0f;
  Step(BehaviourKind::FormationSlotApproach);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, ToKind(BehaviourKind::FormationMemberFace));
  // Facing away it leaves the squad.
  ClearDone();
  unit_->heading = 2.0f;
  Step(BehaviourKind::FormationSlotApproach);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, kBehaviourNoKind);
  EXPECT_EQ(slot.members[1], 150);
}

TEST_F(TargetBehavioursTest, SupportTakesItsPlaceBehindTheSupportedUnit) {
  JoinRecordingMover();
  TargetAt(1000.0f);
  UnitRuntimeRecord& supported = Unit(3, 7, 1, 10000.0f, 10800.0f);
  supported.target = target_;
  unit_->escortedUnit = 3;
  // The place lies 300 beyond the supported unit from the target: 500 from
  // the unit, so it turns (already facing) and walks in without the mover.
  Step(BehaviourKind::ProtectAlly);
  EXPECT_TRUE(Moves().empty());
  EXPECT_FALSE(Done());
  // Farther: the mover, direct, stopping within 200.
  unit_->position.z = 9000.0f;
  Step(BehaviourKind::ProtectAlly);
  ASSERT_EQ(Moves().size(), 1u);
  EXPECT_FLOAT_EQ(Moves()[0].stop, 200.0f);
  EXPECT_TRUE(Moves()[0].direct);
  EXPECT_NEAR(Moves()[0].point.z, 10500.0f, 1.0f);
  // A supported unit of another group is dropped.
  Group(3, 6, 0, 10000.0f, 10000.0f);
  supported.group = &block_->groups[6];
  Step(BehaviourKind::ProtectAlly);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->escortedUnit, 150);
}

TEST_F(TargetBehavioursTest, GuardSiteKeepsItsReachByType) {
  JoinRecordingMover();
  GetTargetBehaviourOps().sitePlace = [](const UnitRuntimeRecord*, hxgl::S_VECTOR4* point, int32_t* node,
                                         float* heading) {
    *point = hxgl::S_VECTOR4{10000.0f, 0.0f, 12000.0f, 1.0f};
    *node = 3;
    *heading = 0.0f;
    return true;
  };
  struct Case {
    uint8_t type;
    float stop;
  };
  for (const Case c : {Case{2, 570.0f}, Case{15, 770.0f}, Case{14, 570.0f}}) {
    Moves().clear();
    unit_->officerCategory = c.type;
    Step(BehaviourKind::EngagePointWalk);
    ASSERT_EQ(Moves().size(), 1u) << int(c.type);
    EXPECT_FLOAT_EQ(Moves()[0].stop, c.stop);
  }
  // The site rule holding ends the kind at once.
  GetTargetBehaviourOps().siteRule = [](const UnitRuntimeRecord*) { return true; };
  Moves().clear();
  Step(BehaviourKind::EngagePointWalk);
  EXPECT_TRUE(Done());
  EXPECT_TRUE(Moves().empty());
}

TEST_F(TargetBehavioursTest, StrafeKindsNeedTheAttackRuleAndEndWithTheirTurn) {
  JoinRecordingMover();
  MoveAnswer() = false;
  TargetAt(1000.0f);
  SetElapsed(10);
  for (BehaviourKind kind : {BehaviourKind::TimedAttack, BehaviourKind::SideApproach}) {
    ClearDone();
    Step(kind);
    EXPECT_TRUE(Done()) << ToKind(kind);  // no attack rule joined
  }
  GetTargetBehaviourOps().attackRule = [](UnitRuntimeRecord*) { return true; };
  ClearDone();
  unit_->heading = hxgl::kHalfPi;  // already across the way to the target
  Step(BehaviourKind::SideApproach);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->padWords[0], 0x1000002u);
  // The officer form only for officers below id 100.
  ClearDone();
  Row()->officer = 150;
  Step(BehaviourKind::OfficerSideAttack);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->padWords[0], 0u);
  // Within 200 the officer form ends with the strike request.
  ClearDone();
  Row()->officer = 50;
  TargetAt(150.0f);
  Step(BehaviourKind::OfficerSideAttack);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->padWords[0], 0x800001u);
}

}  // namespace

namespace {

TEST_F(TargetBehavioursTest, RetreatBacksAwayThenTakesItsSpot) {
  JoinRecordingMover();
  block_->categories.categories[kCategory].words[UNIT_CATEGORY_HOLD_RANGE] = 2000;  // retreat distance
  TargetAt(1000.0f);
  // Early on: facing the target, it steers away; no search yet.
  SetElapsed(10);
  GetTargetBehaviourOps().homePoint = [](const UnitRuntimeRecord*, hxgl::S_VECTOR4* point) {
    *point = hxgl::S_VECTOR4{10000.0f, 0.0f, 8000.0f, 1.0f};
    return true;
  };
  GetTargetBehaviourOps().findRetreatSpot = [](UnitRuntimeRecord*, hxgl::S_VECTOR4* spot, int32_t* node) {
    *spot = hxgl::S_VECTOR4{10000.0f, 0.0f, 9000.0f, 1.0f};
    *node = 4;
    return true;
  };
  Step(BehaviourKind::MeleeExchange);
  EXPECT_TRUE(Moves().empty());
  EXPECT_FALSE(Done());
  // Later the spot is stored and walked to.
  SetElapsed(61);
  Step(BehaviourKind::MeleeExchange);
  ASSERT_EQ(Moves().size(), 1u);
  EXPECT_EQ(Moves()[0].node, 4);
  EXPECT_EQ(unit_->kindParameter, 4);
  EXPECT_TRUE((unit_->flags & kUnitSpotChosen) != 0);
  // There, facing the target, it finishes.
  MoveAnswer() = false;
  Step(BehaviourKind::MeleeExchange);
  EXPECT_TRUE(Done());
  // Beyond its retreat distance it ends at once.
  ClearDone();
  unit_->flags &= ~kUnitSpotChosen;
  TargetAt(2500.0f);
  Step(BehaviourKind::MeleeExchange);
  EXPECT_TRUE(Done());
}

TEST_F(TargetBehavioursTest, BackOffLeavesNearTargetsByChance) {
  JoinRecordingMover();
  TargetAt(700.0f);
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t x) { return x % 100u < 20u; }));
  Step(BehaviourKind::PursuePlayerAndGrab);
  EXPECT_TRUE(Done());
  EXPECT_TRUE(Moves().empty());
  // Otherwise it moves to 400 (600 for types 14 and 15) and finishes.
  ClearDone();
  unit_->officerCategory = 15;
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t x) { return x % 100u >= 20u; }));
  Step(BehaviourKind::PursuePlayerAndGrab);
  EXPECT_TRUE(Done());
  ASSERT_EQ(Moves().size(), 1u);
  EXPECT_FLOAT_EQ(Moves()[0].stop, 600.0f);
  EXPECT_FALSE(Moves()[0].direct);
}

TEST_F(TargetBehavioursTest, FlankNeedsItsPartnerOnTheSameBoundTarget) {
  JoinRecordingMover();
  TargetAt(1000.0f);
  UnitRuntimeRecord& partner = Unit(3, 7, 1, 10200.0f, 10000.0f);
  partner.target = target_;
  unit_->escortedUnit = 3;
  // The target is not bound to an actor: the partner is dropped.
  Step(BehaviourKind::FormationAttack);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->escortedUnit, 150);
  EXPECT_TRUE(Moves().empty());
  // Bound, without the flank rule: halfway in, at most 300, direct.
  ClearDone();
  Bind(target_);
  unit_->escortedUnit = 3;
  Step(BehaviourKind::FormationAttack);
  ASSERT_EQ(Moves().size(), 1u);
  EXPECT_NEAR(Moves()[0].point.z, 10300.0f, 1.0f);
  EXPECT_FLOAT_EQ(Moves()[0].stop, 300.0f);
  EXPECT_TRUE(Moves()[0].direct);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->escortedUnit, 150);
}

TEST_F(TargetBehavioursTest, CircleAroundABoundTargetByDistance) {
  TargetAt(300.0f);
  Bind(target_);
  SetElapsed(10);
  // Unit 5: 5 x 100 / 150 + 350 = 353; nearer, it steers away and waits.
  Step(BehaviourKind::CloseInAndStrike);
  EXPECT_EQ(unit_->kindCounter, 30u);
  EXPECT_FALSE(Done());
  // Past 120 ticks the kind ends.
  SetElapsed(121);
  Step(BehaviourKind::CloseInAndStrike);
  EXPECT_TRUE(Done());
}

}  // namespace

namespace {

TEST_F(TargetBehavioursTest, StepUnitRandomlyPicksByTheDraw) {
  // Forward weight 50: a draw of 50 or more stops the unit, below steers.
  for (const bool low : {true, false}) {
    SetRandomSeed(SeedWhoseDrawIs([low](uint32_t x) { return (x % 100u < 50u) == low; }));
    unit_->turnLimit = 0.5f;
    StepUnitRandomly(unit_, 0.0f, 50, 0, 0, 0);
    EXPECT_EQ(unit_->turnLimit == hxgl::kTwoPi, !low) << low;
  }
}

}  // namespace

namespace {

TEST_F(TargetBehavioursTest, KeepSiteRangeClosesOnItsSiteWithoutATargetUnit) {
  JoinRecordingMover();
  unit_->target = nullptr;
  GetTargetBehaviourOps().sitePlace = [](const UnitRuntimeRecord*, hxgl::S_VECTOR4* point, int32_t* node,
                                         float* heading) {
    *point = hxgl::S_VECTOR4{10000.0f, 0.0f, 11051.0f, 1.0f};
    *node = 6;
    *heading = 0.0f;
    return true;
  };
  // Range: the spacing 600 + 350; beyond it + 100 the unit goes there.
  Step(BehaviourKind::EngagePoint);
  ASSERT_EQ(Moves().size(), 1u);
  EXPECT_EQ(Moves()[0].node, 6);
  EXPECT_FLOAT_EQ(Moves()[0].stop, 120.0f);
  EXPECT_FALSE(Done());
  GetTargetBehaviourOps().siteRule = [](const UnitRuntimeRecord*) { return true; };
  Step(BehaviourKind::EngagePoint);
  EXPECT_TRUE(Done());
}

}  // namespace

namespace {

// Route nodes in state 6 and above are out of play: the stand-off and the
// surround ring never send a unit onto one.
TEST_F(TargetBehavioursTest, NodesOutOfPlayAreNoPlaceToStand) {
  JoinRecordingMover();
  StandOnArea3();
  for (const int32_t state : {6, 9}) {
    data_->routeNodes[3].state = state;
    Moves().clear();
    ClearDone();
    TargetAt(1000.0f);
    SetElapsed(10);
    Step(BehaviourKind::CircleTarget);
    EXPECT_TRUE(Moves().empty()) << state;

    Bind(target_);
    TargetAt(500.0f);
    ClearDone();
    unit_->flags &= ~kUnitSpotChosen;
    Step(BehaviourKind::WalkAroundTarget);
    EXPECT_EQ(unit_->flags & kUnitSpotChosen, 0u) << state;
    EXPECT_TRUE(Done()) << state;
  }
}

}  // namespace
