/*
 * Steps the target, guard, grab and point behaviour actions one decision at a time on a fixture
 * unit and checks what each leaves in the unit's record. A test arranges positions, ranges, actor
 * events, elapsed time or the random seed, looks the action up in the behaviour table and calls
 * it, then reads the two pad words, the turn limit, the counter, the flags and the pending kind.
 * Steps within a test share one unit, so what one step leaves is the next one's starting state
 * unless the test resets it. Much of the order of lines therefore matters.
 */
#include "game/battle/behaviour/target_actions.h"

#include <gtest/gtest.h>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/target_services.h"
#include "tests/support/battle_target_fixture.h"

namespace {

// The accessors read the same record the action writes, so a check has to come before the next
// Step, which may overwrite it.
class TargetActionsTest : public BattleTargetTest {
 protected:
  // One step of `kind`'s action entry of the table on the unit.
  void Step(BehaviourKind kind) {
    // The kind goes into the record as well as into the table lookup, so an action that reads its
    // unit's kind finds the one being stepped.
    unit_->kind = ToKind(kind);
    // Actions take the address of a unit pointer. Passing a local copy means that nothing an
    // action does to that pointer can move unit_.
    UnitRuntimeRecord* range = unit_;
    GetBehaviourAction(ToKind(kind))(&range);
  }
  bool Done() const { return (unit_->flags & kBehaviourDone) != 0; }
  // Clears only the done bit and the pending kind. Pad words, counter, phase flags, turn limit and
  // target survive, and tests that need them fresh must set them themselves.
  void ClearDone() {
    unit_->flags &= ~kBehaviourDone;
    unit_->pendingKind = kBehaviourNoKind;
  }
  uint32_t Request() const { return unit_->padWords[0]; }
  uint32_t Parameter() const { return unit_->padWords[1]; }
  bool Turning() const { return (unit_->flags & kBehaviourTurning) != 0; }
};

TEST_F(TargetActionsTest, EveryKindOfTheseHandlersIsInTheTable) {
  const BehaviourKind kinds[] = {
      BehaviourKind::OfficerSpecialAttack, BehaviourKind::HoldGuard,        BehaviourKind::HoldGuardWatch,
      BehaviourKind::AimedShotClass15,     BehaviourKind::TeamCheckRequest, BehaviourKind::FacePlayerUnit,
      BehaviourKind::StandAndStrike,       BehaviourKind::AimedShot,        BehaviourKind::Standoff,
      BehaviourKind::HoldFormationSlot,    BehaviourKind::FaceAndReact,     BehaviourKind::HoldGuardB,
      BehaviourKind::HoldGuardUntilAction21, BehaviourKind::FaceTargetReact, BehaviourKind::StopTarget,
      BehaviourKind::FaceStrikeTurn,       BehaviourKind::WaitReaction117,  BehaviourKind::GrabHold,
      BehaviourKind::WaitReaction119,      BehaviourKind::GrabThrow,        BehaviourKind::WaitReaction121,
      BehaviourKind::GrabCarry,            BehaviourKind::PostAction5,      BehaviourKind::WaitReaction124,
      BehaviourKind::UpdateTimedEntries,   BehaviourKind::FacePointReact,   BehaviourKind::AimedShotAtPoint,
      BehaviourKind::StandoffAtPoint,      BehaviourKind::WaitReactionAtPoint, BehaviourKind::GrabCarryAtPoint,
      BehaviourKind::StandBy,
  };
  // EXPECT_NE reports a missing entry by its kind number and carries on with the remaining kinds.
  for (BehaviourKind kind : kinds) {
    EXPECT_NE(GetBehaviourAction(ToKind(kind)), nullptr) << ToKind(kind);
  }
  // A null range pointer is no unit.
  for (BehaviourKind kind : kinds) GetBehaviourAction(ToKind(kind))(nullptr);
}

TEST_F(TargetActionsTest, KindsWithoutTheirTargetResetAndFinish) {
  const BehaviourKind kinds[] = {
      BehaviourKind::StandAndStrike, BehaviourKind::AimedShot,       BehaviourKind::Standoff,
      BehaviourKind::FaceAndReact,   BehaviourKind::FaceTargetReact, BehaviourKind::FaceStrikeTurn,
      BehaviourKind::WaitReaction117, BehaviourKind::WaitReaction124, BehaviourKind::GrabThrow,
      BehaviourKind::GrabCarry,      BehaviourKind::UpdateTimedEntries, BehaviourKind::StopTarget,
      BehaviourKind::AimedShotClass15, BehaviourKind::HoldGuardUntilAction21,
  };
  // The target stays null for the whole loop, so the missing target is what ends each kind.
  unit_->target = nullptr;
  for (BehaviourKind kind : kinds) {
    ClearDone();
    // Both values are planted so that the reset shows: the request has to fall from 0x55 to 0, and
    // the turn limit has to open from 1 radian to a full turn.
    unit_->padWords[0] = 0x55u;
    unit_->turnLimit = 1.0f;
    Step(kind);
    EXPECT_TRUE(Done()) << ToKind(kind);
    EXPECT_EQ(Request(), 0u) << ToKind(kind);
    EXPECT_EQ(unit_->turnLimit, hxgl::kTwoPi) << ToKind(kind);
  }
}

TEST_F(TargetActionsTest, PointKindsFinishOnASettledPoint) {
  const BehaviourKind kinds[] = {BehaviourKind::FacePointReact, BehaviourKind::AimedShotAtPoint,
                                 BehaviourKind::StandoffAtPoint, BehaviourKind::WaitReactionAtPoint,
                                 BehaviourKind::GrabCarryAtPoint};
  // With no target unit, the point is the only thing left to act on. Since it already belongs to
  // the unit's own side, nothing remains to be done there.
  unit_->target = nullptr;
  SetObject(2, 10000.0f, 12000.0f, 0);  // the unit's own side
  unit_->targetPoint = 2;
  for (BehaviourKind kind : kinds) {
    ClearDone();
    unit_->padWords[0] = 0x55u;
    Step(kind);
    EXPECT_TRUE(Done()) << ToKind(kind);
    EXPECT_EQ(Request(), 0u) << ToKind(kind);
  }
}

TEST_F(TargetActionsTest, AimedShotDrawsWithOneSpreadUntilEvent40) {
  // The seed is searched for by the draw it gives, so the test does not depend on a particular
  // seed number. A remainder of 9 by 11 has to end up as 4 in kindParameter.
  const uint32_t seed = SeedWhoseDrawIs([](uint32_t r) { return r % 11 == 9; });  // spread +4 degrees
  SetRandomSeed(seed);
  Step(BehaviourKind::AimedShot);
  EXPECT_EQ(unit_->kindParameter, 4);
  EXPECT_NE(unit_->flags & kBehaviourPhase, 0u);
  EXPECT_EQ(Request(), 0x4000u);
  EXPECT_EQ(Parameter(), 0x20u);
  // The target lies straight ahead at direction 0, so the limit is the spread alone: 4 degrees,
  // about 0.07 radians.
  EXPECT_NEAR(unit_->turnLimit, 4.0f * hxgl::kDegToRad, 1e-5f);
  EXPECT_FALSE(Turning());
  EXPECT_FALSE(Done());
  // Later decisions keep the spread and draw nothing more.
  const uint32_t afterFirst = GetRandomSeed();
  unit_->padWords[0] = 0x4000u;
  Step(BehaviourKind::AimedShot);
  EXPECT_EQ(GetRandomSeed(), afterFirst);
  EXPECT_EQ(unit_->kindParameter, 4);
  EXPECT_FALSE(Done());
  // Drawn: the release.
  Accept(kUnit, kActorEventDrawn);
  Step(BehaviourKind::AimedShot);
  // The release adds 0x800001 to the 0x4000 already held, the same bits FaceStrikeTurn requests
  // for its strike.
  EXPECT_EQ(Request(), 0x804001u);
  EXPECT_EQ(Parameter(), 0x20u);
  EXPECT_EQ(unit_->turnLimit, hxgl::kTwoPi);
  EXPECT_TRUE(Done());
}

TEST_F(TargetActionsTest, AimedShotAtAStandingBoundTargetHasNoSpread) {
  Bind(target_);
  Accept(kTarget, kActorEventStance);
  // The seed is compared as well because a spread of 0 could also come from a draw. An unchanged
  // seed proves that none was made.
  const uint32_t seed = GetRandomSeed();
  Step(BehaviourKind::AimedShot);
  EXPECT_EQ(unit_->kindParameter, 0);
  EXPECT_EQ(GetRandomSeed(), seed);
}

TEST_F(TargetActionsTest, StandoffWaitsByDifficulty) {
  struct Case {
    int32_t word13;
    uint32_t low;
    uint32_t high;
  };
  // A draw that is not 0 in either range, so no standoff ends at once.
  const uint32_t seed = SeedWhoseDrawIs([](uint32_t r) { return r % 60 >= 1 && r % 60 < 30; });
  // One seed serves all three ranges: a remainder by 60 that is below 30 is also the remainder by
  // 30. With 17, for instance, both the 30-wide and the 60-wide range see 17.
  for (const Case c : {Case{5, 0, 30}, Case{0, 180, 240}, Case{3, 30, 90}}) {
    SetModeWords(0, c.word13);
    SetRandomSeed(seed);
    ClearDone();
    // Clearing the phase flag sends the next case through the first phase again, which is where
    // the counter is set.
    unit_->flags &= ~kBehaviourPhase;
    Accept(kUnit, kActorEventStance);
    Step(BehaviourKind::Standoff);
    EXPECT_NE(unit_->flags & kBehaviourPhase, 0u);
    EXPECT_GE(unit_->kindCounter, c.low) << c.word13;
    EXPECT_LT(unit_->kindCounter, c.high) << c.word13;
    EXPECT_FALSE(Done());
  }
  // Without the stance event the first phase waits.
  Action(kUnit).events = 0;
  // The previous case left the phase flag and a counter behind. Both are cleared so that only the
  // missing event can hold the unit back.
  unit_->flags &= ~kBehaviourPhase;
  unit_->kindCounter = 0;
  Step(BehaviourKind::Standoff);
  EXPECT_EQ(unit_->flags & kBehaviourPhase, 0u);
  EXPECT_FALSE(Done());
}

TEST_F(TargetActionsTest, StandoffEndsInAMeleeOrAShot) {
  SetRanges(1200, 500);
  // Setting the phase flag with a counter of 0 starts the unit at the end of its wait, so one step
  // reaches the decision.
  unit_->flags |= kBehaviourPhase;
  unit_->kindCounter = 0;
  Step(BehaviourKind::Standoff);  // within the hold range
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, ToKind(BehaviourKind::MeleeExchange));
  ClearDone();
  // The target stands 1,000 away. That was inside the first range of 1,200; now it is outside 200
  // but inside the second range of 3,000, which makes the shot the choice.
  SetRanges(200, 3000);
  unit_->flags2 = kUnitLongReach;
  Step(BehaviourKind::Standoff);
  EXPECT_EQ(unit_->pendingKind, ToKind(BehaviourKind::AimedShot));
  ClearDone();
  unit_->flags2 = 0;  // no height reach: finished without a next kind
  Step(BehaviourKind::Standoff);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, kBehaviourNoKind);
}

TEST_F(TargetActionsTest, WaitReactionWaitsForItsCounter) {
  unit_->role = 1;
  unit_->reactionInterval = 100;
  unit_->flags2 = kUnitLongReach;
  SetRanges(200, 3000);
  // All-zero reaction bytes rule out a reaction, although role, interval, reach and ranges would
  // allow the shot.
  SetReactionByte(kCategory, 0, {0, 0, 0, 0});
  unit_->kindCounter = 12;
  unit_->padWords[0] = 0x55u;
  Step(BehaviourKind::WaitReaction117);
  EXPECT_EQ(Request(), 0x55u);
  // The action does not count down by itself. The counter falls in StepSimulationRecords, which
  // this test does not run, so later steps set it to 0 by hand.
  EXPECT_EQ(unit_->kindCounter, 12u);
  EXPECT_FALSE(Done());
  // At 0 it re-checks and, finding nothing, waits 30 more.
  unit_->kindCounter = 0;
  // Kinds 117, 119 and 121 take turns here, one per stage, and the expectations treat them as
  // following the same rule.
  Step(BehaviourKind::WaitReaction119);
  EXPECT_EQ(Request(), 0u);
  EXPECT_EQ(unit_->kindCounter, 30u);
  EXPECT_FALSE(Done());
  // A reaction found ends the wait with it.
  SetReactionByte(kCategory, 0, {100, 100, 100, 100});
  unit_->kindCounter = 0;
  Step(BehaviourKind::WaitReaction121);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, ToKind(BehaviourKind::AimedShot));
}

TEST_F(TargetActionsTest, FaceStrikeTurnStrikesInReachWithoutTurning) {
  SetRanges(200, 800);
  // The target is 500 away straight along +z, within the 800 set above, so only the heading
  // differs between the two cases.
  target_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 10500.0f, 1.0f};
  struct Case {
    float heading;
    uint32_t request;
  };
  // Being 0.3 radians off still gives the strike, while 0.5 gives the other request. Both finish
  // the kind in one step.
  for (const Case c : {Case{0.3f, 0x800001u}, Case{0.5f, 0x4000008u}}) {
    ClearDone();
    unit_->heading = c.heading;
    // Earlier calls are dropped so that the emptiness check below speaks for this step alone.
    Input(kUnit).calls.clear();
    Step(BehaviourKind::FaceStrikeTurn);
    EXPECT_EQ(Request(), c.request) << c.heading;
    EXPECT_FALSE(Turning());
    EXPECT_TRUE(Done());
    EXPECT_TRUE(Input(kUnit).calls.empty());
  }
  // Out of reach (another area): turned away it turns; facing it starts
  // the turn request.
  ClearDone();
  // The distance is still 500. The differing area alone puts the target out of reach.
  target_->destinationArea = 9;
  unit_->heading = 1.0f;
  Step(BehaviourKind::FaceStrikeTurn);
  EXPECT_FALSE(Done());
  // The direction is a world angle, not one relative to the unit: it is 0, toward +z, although the
  // unit's heading is 1.0.
  EXPECT_NEAR(Input(kUnit).subDirection, 0.0f, 1e-5f);
  unit_->heading = 0.1f;
  Step(BehaviourKind::FaceStrikeTurn);
  EXPECT_TRUE(Done());
  EXPECT_EQ(Request(), 0x1000002u);
  EXPECT_TRUE(Turning());
  EXPECT_NE(unit_->flags & kBehaviourPhase2, 0u);
  // Past 120 ticks the kind is over.
  ClearDone();
  // One tick past the limit of 120. The request falls to 0 although the step before had started a
  // turn.
  SetElapsed(121);
  Step(BehaviourKind::FaceStrikeTurn);
  EXPECT_TRUE(Done());
  EXPECT_EQ(Request(), 0u);
}

TEST_F(TargetActionsTest, GuardsHoldWhileTheTargetHoldsNearby) {
  Step(BehaviourKind::HoldGuard);
  EXPECT_EQ(Request(), 0x10000020u);
  EXPECT_TRUE(Done());
  // A hold already taken stays as it is.
  ClearDone();
  // Only 0x10000000 is set, without the 0x20 of a fresh hold. The step must not add 0x20, as that
  // would start the hold again.
  unit_->padWords[0] = 0x10000000u;
  Step(BehaviourKind::HoldGuardB);
  EXPECT_EQ(Request(), 0x10000000u);
  EXPECT_TRUE(Done());
  // Kind 108: the target's event 21 within its close range + 200.
  block_->categories.categories[0].words[UNIT_CATEGORY_CLOSE_RANGE] = 900;
  // Category 0 selects the row given a close range of 900, so the limit is 900 + 200 = 1,100. The
  // target at 1,000 is inside it.
  target_->officerCategory = 0;
  Accept(kTarget, kActorEventHolding);
  ClearDone();
  ResetBehaviourState(unit_, 0, 0);
  Step(BehaviourKind::HoldGuardUntilAction21);
  EXPECT_EQ(Request(), 0x10000020u);
  EXPECT_FALSE(Done());
  // Now 1,200 away, past the limit of 1,100, so the hold is dropped even though the target's event
  // is still set.
  target_->position.z = 11200.0f;
  Step(BehaviourKind::HoldGuardUntilAction21);
  EXPECT_EQ(Request(), 0u);
  EXPECT_TRUE(Done());
  // The army's hold flag keeps the hold whatever the target does.
  ClearDone();
  // The target stays at 1,200, where the last step gave up, so only the army's flag can bring the
  // hold back.
  block_->armies[3].flags |= kArmyAiHoldGuard;
  Step(BehaviourKind::HoldGuardUntilAction21);
  EXPECT_EQ(Request(), 0x10000020u);
  EXPECT_FALSE(Done());
}

TEST_F(TargetActionsTest, GuardWatchCountersOrWaits) {
  SetRanges(200, 600);
  // 10 ticks is still within the watch time; the 90 set further down is past it.
  SetElapsed(10);
  // No counter (officer 300 without the flag): re-check in 30, hold.
  Row()->officer = 300;
  Step(BehaviourKind::HoldGuardWatch);
  EXPECT_EQ(unit_->kindCounter, 30u);
  EXPECT_EQ(Request(), 0x10000020u);
  EXPECT_FALSE(Done());
  // After the watch time a target that does not hold close is let go.
  SetElapsed(90);
  Step(BehaviourKind::HoldGuardWatch);
  EXPECT_EQ(Request(), 0u);
  EXPECT_FALSE(Done());
  // A counter found ends the kind with it.
  Row()->officer = 50;
  data_->units[kUnit].strength = 20.0f;
  unit_->gauge = 50;
  unit_->reactionInterval = 100;
  SetReactionByte(kCategory, 2, {255, 255, 255, 255});
  SetModeWords(0, 5);
  target_->position.z = 10600.0f;
  // The first step left 30 here. Putting it back to 0 makes the re-check due in this very step.
  unit_->kindCounter = 0;
  Step(BehaviourKind::HoldGuardWatch);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, ToKind(BehaviourKind::OfficerCharge));
  // The hold is still requested in the step that hands over to the charge.
  EXPECT_EQ(Request(), 0x10000020u);
  // The unit's own stance event ends it.
  ClearDone();
  Accept(kUnit, kActorEventStance);
  Step(BehaviourKind::HoldGuardWatch);
  EXPECT_TRUE(Done());
}

TEST_F(TargetActionsTest, FormationSlotHoldsAroundItsAnchor) {
  GatherSlot& slot = block_->behaviour.gatherSlots[1];
  // An emptied slot has no members, so the unit cannot find itself in it.
  ResetGatherSlot(&slot);
  // Not a member: finished.
  Step(BehaviourKind::HoldFormationSlot);
  EXPECT_TRUE(Done());
  slot.kind = 1;
  slot.group = 7;
  // The unit sits at place 4, not 0, so the action has to search for it. Unit 30 is there to show
  // that leaving takes away one member, not the whole slot.
  slot.members[4] = kUnit;
  slot.members[5] = 30;
  slot.memberCount = 2;
  slot.anchorUnit = kTarget;
  unit_->role = 1;
  Accept(kUnit, kActorEventDrawn);
  ClearDone();
  Step(BehaviourKind::HoldFormationSlot);
  // This is the guard hold 0x10000020 together with the drawn weapon's 0x4000.
  EXPECT_EQ(Request(), 0x10004020u);
  EXPECT_EQ(Parameter(), 0x20u);
  EXPECT_FALSE(Done());
  // The hold is kept, not started again, while the slot waits.
  EndBehaviourStep(unit_);
  Step(BehaviourKind::HoldFormationSlot);
  // EndBehaviourStep stands for the end of a frame. Of the old request only the held bit
  // 0x10000000 remains, and the step must not ask for 0x4020 again.
  EXPECT_EQ(Request(), 0x10000000u);
  EXPECT_EQ(Parameter(), 0x20u);
  slot.started = 1;
  Step(BehaviourKind::HoldFormationSlot);
  // Once the slot has started, the turn request 0x1000002 joins the hold and the draw: 0x10000020
  // + 0x4000 + 0x1000002.
  EXPECT_EQ(Request(), 0x11004022u);
  ASSERT_EQ(FacedPoints().size(), 1u);
  EXPECT_EQ(FacedPoints()[0].first, kUnit);
  EXPECT_EQ(FacedPoints()[0].second.z, 11000.0f);
  // Another role leaves the slot.
  unit_->role = 0;
  Step(BehaviourKind::HoldFormationSlot);
  EXPECT_TRUE(Done());
  // 150 is one past the last unit, 149, and marks an empty place. The count has to fall with it,
  // from 2 to 1.
  EXPECT_EQ(slot.members[4], 150);
  EXPECT_EQ(slot.memberCount, 1);
}

TEST_F(TargetActionsTest, OfficerSpecialAttackTurnsWithItsRequest) {
  Accept(kUnit, kActorEventSpecial);
  // The target is moved to +x, a quarter turn from the unit's heading, which is where the limit of
  // half pi comes from.
  target_->position = hxgl::S_VECTOR4{11000.0f, 0.0f, 10000.0f, 1.0f};
  unit_->kindParameter = 0;
  Step(BehaviourKind::OfficerSpecialAttack);
  EXPECT_EQ(Request(), 0x4000008u);
  EXPECT_NEAR(unit_->turnLimit, hxgl::kHalfPi, 1e-5f);
  EXPECT_TRUE(Turning());
  EXPECT_FALSE(Done());
  // The charged form is kept too: while the special (behaviour 3) is
  // active it is left alone, once it is over the charge starts.
  unit_->kindParameter = 1;
  Step(BehaviourKind::OfficerSpecialAttack);
  EXPECT_EQ(Request(), 0x4000008u);
  ResetBehaviourState(unit_);
  Step(BehaviourKind::OfficerSpecialAttack);
  // The charge adds 0x8000010 to the 0x4000008 of the plain form.
  EXPECT_EQ(Request(), 0xc000018u);
  EXPECT_TRUE(Turning());
  // Past 180 ticks, or a row that fails the officer check: finished.
  SetElapsed(181);
  Step(BehaviourKind::OfficerSpecialAttack);
  EXPECT_TRUE(Done());
  EXPECT_EQ(Request(), 0u);
  ClearDone();
  // Elapsed time goes back to 0 so that only the officer check can end the kind this time.
  SetElapsed(0);
  Row()->officer = 500;
  Step(BehaviourKind::OfficerSpecialAttack);
  EXPECT_TRUE(Done());
}

TEST_F(TargetActionsTest, AimedShotOfClass15ShootsWithinReach) {
  SetElapsed(5);
  Step(BehaviourKind::AimedShotClass15);  // category 2
  EXPECT_TRUE(Done());
  ClearDone();
  unit_->officerCategory = 15;
  // 900 away is close enough to shoot, while the 1,500 used below only allows aiming.
  target_->position.z = 10900.0f;
  Step(BehaviourKind::AimedShotClass15);
  // The turn request 0x1000002 and the draw 0x4000 go out together in one step.
  EXPECT_EQ(Request(), 0x1004002u);
  EXPECT_EQ(Parameter(), 0x20u);
  EXPECT_EQ(unit_->pendingKind, ToKind(BehaviourKind::StrikePause));
  EXPECT_NEAR(Input(kUnit).subDirection, 0.0f, 1e-5f);
  ClearDone();
  target_->position.z = 11500.0f;  // aims, does not shoot yet
  ResetBehaviourState(unit_, 0, 0);
  Step(BehaviourKind::AimedShotClass15);
  EXPECT_FALSE(Done());
  EXPECT_EQ(Request(), 0u);
}

TEST_F(TargetActionsTest, FacingAPlayersUnit) {
  Unit(1, 8, 2, 11000.0f, 10000.0f);
  Bind(&block_->units[1]);
  SetPlayers(1);
  unit_->nearestPlayerUnit = 1;
  // The player's unit stands at +x, so this heading already faces it and the request can come in
  // the first step.
  unit_->heading = hxgl::kHalfPi;
  Step(BehaviourKind::FacePlayerUnit);
  EXPECT_EQ(Request(), 0x1000002u);
  EXPECT_EQ(unit_->pendingKind, ToKind(BehaviourKind::StrikePause));
  // A busy player is not faced.
  ClearDone();
  simServices_->isPlayerBusy = [](int32_t) { return true; };
  Step(BehaviourKind::FacePlayerUnit);
  EXPECT_TRUE(Done());
  EXPECT_EQ(Request(), 0u);
  // Neither is a unit that no player has.
  ClearDone();
  simServices_->isPlayerBusy = [](int32_t) { return false; };
  // 150 is no unit, so unit 1 is no longer a player's although nearestPlayerUnit still names it.
  SetPlayers(150);
  Step(BehaviourKind::FacePlayerUnit);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, kBehaviourNoKind);
}

TEST_F(TargetActionsTest, GrabHoldLastsUntilEvent42OrItsTime) {
  // 60 ticks is inside the time limit; the 121 used at the end is just past 120. That last step
  // ends on time and requests nothing, unlike the release.
  SetElapsed(60);
  Step(BehaviourKind::GrabHold);
  EXPECT_EQ(Request(), 0x4000u);
  EXPECT_EQ(Parameter(), 0x20u);
  EXPECT_FALSE(Done());
  Accept(kUnit, kActorEventRelease);
  Step(BehaviourKind::GrabHold);
  EXPECT_EQ(Request(), 0x4000008u);
  EXPECT_EQ(Parameter(), 0u);
  EXPECT_TRUE(Done());
  ClearDone();
  SetElapsed(121);
  Step(BehaviourKind::GrabHold);
  EXPECT_EQ(Request(), 0u);
  EXPECT_TRUE(Done());
}

TEST_F(TargetActionsTest, GrabThrowStoresItsCarryPointThenReleases) {
  // The first step only records the target's place as the carry point and sets the phase flag.
  // Aiming and release belong to later steps.
  Step(BehaviourKind::GrabThrow);
  EXPECT_NE(unit_->flags & kBehaviourPhase, 0u);
  EXPECT_EQ(unit_->carryPoint.z, 11000.0f);
  EXPECT_EQ(unit_->carryPoint.w, 1.0f);
  EXPECT_FALSE(Done());
  // Aimed (the actor faces +z) but not released yet.
  Step(BehaviourKind::GrabThrow);
  EXPECT_FALSE(Done());
  Accept(kUnit, kActorEventRelease);
  // The aim is taken from the actor's rotation, not from the record's heading. At 1.0 radian off
  // the release event alone is not enough; at 0.1 the throw goes through.
  UnitActor(kUnit)->GetPosition()->Rotation.y = 1.0f;  // aim off the point
  Step(BehaviourKind::GrabThrow);
  EXPECT_FALSE(Done());
  UnitActor(kUnit)->GetPosition()->Rotation.y = 0.1f;
  Step(BehaviourKind::GrabThrow);
  EXPECT_EQ(Request(), 0x4000008u);
  EXPECT_TRUE(Done());
}

TEST_F(TargetActionsTest, GrabCarryEndsWhenTheActorLooksAway) {
  UnitActor(kUnit)->GetPosition()->Rotation.y = 1.0f;  // more than pi/4 off
  Step(BehaviourKind::GrabCarry);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->flags & kBehaviourPhase, 0u);
  EXPECT_EQ(unit_->target, nullptr);  // the target is let go
  // The failed step let the target go, so it has to be put back before the kind can be tried
  // again.
  unit_->target = target_;
  ClearDone();
  UnitActor(kUnit)->GetPosition()->Rotation.y = 0.0f;
  Step(BehaviourKind::GrabCarry);
  EXPECT_NE(unit_->flags & kBehaviourPhase, 0u);
  Accept(kUnit, kActorEventRelease);
  Step(BehaviourKind::GrabCarry);
  EXPECT_EQ(Request(), 0x4000008u);
  EXPECT_EQ(unit_->pendingKind, ToKind(BehaviourKind::StrikePause));
  // A carrier row turns toward its point instead of giving up.
  ClearDone();
  unit_->flags &= ~kBehaviourPhase;
  // This type code makes the row a carrier. The actor is again 1.0 radian off, the same angle that
  // ended the kind above, so the row is what makes it turn instead.
  Row()->typeCode = 189;
  unit_->heading = 1.0f;
  UnitActor(kUnit)->GetPosition()->Rotation.y = 1.0f;
  Step(BehaviourKind::GrabCarry);
  EXPECT_FALSE(Done());
  EXPECT_EQ(unit_->flags & kBehaviourPhase, 0u);
  EXPECT_NEAR(Input(kUnit).subDirection, 0.0f, 1e-5f);
}

TEST_F(TargetActionsTest, TimedEntryMarksTheTargetOnce) {
  unit_->padWords[0] = 0x99u;
  Step(BehaviourKind::UpdateTimedEntries);
  ASSERT_EQ(TimedEntries().size(), 1u);
  const TimedEntryCall& call = TimedEntries()[0];
  EXPECT_EQ(call.from.y, 400.0f);
  EXPECT_EQ(call.to.z, 11000.0f);
  EXPECT_EQ(call.frames, 300);
  EXPECT_EQ(call.variant, 7);
  EXPECT_EQ(call.sideCode, 3);
  // Marking the target leaves the pad alone, so the planted 0x99 survives.
  EXPECT_EQ(Request(), 0x99u);
  EXPECT_EQ(unit_->pendingKind, ToKind(BehaviourKind::StrikePause));
  // A side-1 unit marks with code 2; past 300 ticks nothing is marked.
  ClearDone();
  data_->units[kUnit].side = 1;
  Step(BehaviourKind::UpdateTimedEntries);
  EXPECT_EQ(TimedEntries().back().sideCode, 2);
  ClearDone();
  SetElapsed(301);
  Step(BehaviourKind::UpdateTimedEntries);
  // Still the two entries of the earlier steps: the late step finishes without adding a third.
  EXPECT_EQ(TimedEntries().size(), 2u);
  EXPECT_TRUE(Done());
}

TEST_F(TargetActionsTest, FaceTargetReactTurnsOrReacts) {
  unit_->heading = 2.0f;
  Step(BehaviourKind::FaceTargetReact);
  EXPECT_FALSE(Done());
  EXPECT_EQ(unit_->kindCounter, 0u);
  // Now the unit faces its target, but its role and reaction values are not yet set up for a
  // reaction. It clears its request and keeps waiting.
  unit_->heading = 0.0f;
  unit_->padWords[0] = 0x55u;
  Step(BehaviourKind::FaceTargetReact);
  EXPECT_EQ(Request(), 0u);
  EXPECT_FALSE(Done());
  unit_->role = 1;
  unit_->reactionInterval = 100;
  unit_->flags2 = kUnitLongReach;
  SetRanges(200, 3000);
  SetReactionByte(kCategory, 0, {100, 100, 100, 100});
  Step(BehaviourKind::FaceTargetReact);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, ToKind(BehaviourKind::AimedShot));
}

TEST_F(TargetActionsTest, StandAndStrikeSideStepsWhileItCannotReact) {
  unit_->role = 2;  // a role without reactions: the side step's draws stand alone
  unit_->heading = 2.0f;
  unit_->kindCounter = 9;
  Step(BehaviourKind::StandAndStrike);
  // Turning throws away the remaining wait of 9. Once the unit faces the target, the same 9 is
  // left standing.
  EXPECT_EQ(unit_->kindCounter, 0u);  // turning
  unit_->heading = 0.0f;
  unit_->kindCounter = 9;
  Step(BehaviourKind::StandAndStrike);
  EXPECT_EQ(unit_->kindCounter, 9u);  // waiting
  // Counter 0, no reaction: a side step (one draw) and 30 more. The step
  // (a draw below 50: to the right) takes the second stance first.
  unit_->kindCounter = 0;
  const uint32_t seed = SeedWhoseDrawIs([](uint32_t r) { return r % 100 < 50; });
  SetRandomSeed(seed);
  Step(BehaviourKind::StandAndStrike);
  EXPECT_EQ(unit_->kindCounter, 30u);
  EXPECT_NE(GetRandomSeed(), seed);
  EXPECT_EQ(Request(), 0x2000u);
  EXPECT_EQ(Parameter(), 0x10u);
  EXPECT_FALSE(Turning());
  // Once the stance is taken (the unit step has masked the request away)
  // the step turns to the right of the target.
  unit_->padWords[0] = 0;
  unit_->kindCounter = 0;
  // The same seed is set again so that the same side is drawn. Otherwise the step could go left
  // and the expected turn would not hold.
  SetRandomSeed(seed);
  Step(BehaviourKind::StandAndStrike);
  EXPECT_TRUE(Turning());
  EXPECT_NEAR(unit_->turnLimit, hxgl::kHalfPi, 1e-5f);
  // A unit that may not side-step resets instead, without a draw.
  unit_->flags2 = kUnitNoSideStep;
  unit_->kindCounter = 0;
  unit_->padWords[0] = 0x55u;
  // The seed is remembered to prove that the side step is skipped before its draw, not drawn and
  // then dropped.
  const uint32_t held = GetRandomSeed();
  Step(BehaviourKind::StandAndStrike);
  EXPECT_EQ(GetRandomSeed(), held);
  EXPECT_EQ(Request(), 0u);
  EXPECT_EQ(unit_->kindCounter, 30u);
}

TEST_F(TargetActionsTest, FaceAndReactWalksAroundABoundTargetByChance) {
  Bind(target_);
  target_->position.z = 10500.0f;
  // A remainder by 100 below 20 starts the walk; 20 or more gives the side step and a wait of 30.
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t r) { return r % 100 < 20; }));
  Step(BehaviourKind::FaceAndReact);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, ToKind(BehaviourKind::WalkAroundTarget));
  ClearDone();
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t r) { return r % 100 >= 20; }));
  Step(BehaviourKind::FaceAndReact);
  EXPECT_FALSE(Done());
  EXPECT_EQ(unit_->kindCounter, 30u);
  EXPECT_EQ(Request(), 0x10000020u) << "the half side step takes the guard stance";
}

TEST_F(TargetActionsTest, TeamCheckRequestGoesToUnitsOfAnAffinityClass) {
  unit_->flags2 |= kUnitTeamCheck;
  struct Case {
    uint8_t colour;
    bool requests;
  };
  // Colours 0, 1 and 2 are accepted. 3 is the first value outside, and 255 is the largest the byte
  // can hold.
  for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, false}, Case{255, false}}) {
    ClearDone();
    unit_->padWords[0] = 0x55u;
    unit_->padWords[1] = 0;
    data_->units[kUnit].colour = c.colour;
    Step(BehaviourKind::TeamCheckRequest);
    EXPECT_TRUE(Done()) << int{c.colour};
    EXPECT_EQ(Request(), c.requests ? 0x8004010u : 0x55u) << int{c.colour};
    EXPECT_EQ(Parameter(), c.requests ? 0x20u : 0u) << int{c.colour};
    EXPECT_EQ(unit_->pendingKind, c.requests ? ToKind(BehaviourKind::StrikePause) : kBehaviourNoKind)
        << int{c.colour};
  }
  // Without the team-check bit, or without a live target: the pad stays.
  data_->units[kUnit].colour = 1;
  // Each pass spoils one condition. The second restores the team-check bit before it removes the
  // target, so the two causes are tested apart.
  for (int32_t spoil = 0; spoil < 2; ++spoil) {
    ClearDone();
    unit_->padWords[0] = 0x55u;
    if (spoil == 0) unit_->flags2 &= ~kUnitTeamCheck;
    if (spoil == 1) {
      unit_->flags2 |= kUnitTeamCheck;
      unit_->target = nullptr;
    }
    Step(BehaviourKind::TeamCheckRequest);
    EXPECT_TRUE(Done());
    EXPECT_EQ(Request(), 0x55u) << spoil;
  }
}

TEST_F(TargetActionsTest, PointKindsAimAndWaitAtTheirPoint) {
  unit_->target = nullptr;
  SetObject(2, 11000.0f, 10000.0f, 1);
  unit_->targetPoint = 2;
  Step(BehaviourKind::AimedShotAtPoint);
  // A point gets no spread, so the turn limit is the plain quarter turn to +x.
  EXPECT_EQ(unit_->kindParameter, 0);
  EXPECT_NEAR(unit_->turnLimit, hxgl::kHalfPi, 1e-5f);
  EXPECT_EQ(Request(), 0x4000u);
  Accept(kUnit, kActorEventDrawn);
  Step(BehaviourKind::AimedShotAtPoint);
  EXPECT_EQ(Request(), 0x804001u);
  EXPECT_TRUE(Done());
  // The wait at a point: no reaction (role 2) waits 30 more.
  ClearDone();
  unit_->role = 2;
  Step(BehaviourKind::WaitReactionAtPoint);
  EXPECT_EQ(unit_->kindCounter, 30u);
  EXPECT_FALSE(Done());
  // Facing the point from afar it reacts into the aimed shot at it.
  ClearDone();
  unit_->heading = hxgl::kHalfPi;
  unit_->kindCounter = 0;
  // The point moves from 1,000 to 3,000 away in the same direction, so the heading set above still
  // faces it.
  SetObject(2, 13000.0f, 10000.0f, 1);
  Step(BehaviourKind::FacePointReact);
  EXPECT_FALSE(Done());  // role 2 has no reaction: a side step
  EXPECT_EQ(unit_->kindCounter, 30u);
  unit_->role = 1;
  unit_->reactionInterval = 100;
  unit_->flags2 = kUnitLongReach;
  SetRanges(200, 3000);
  SetReactionByte(kCategory, 0, {100, 100, 100, 100});
  unit_->target = target_;  // the reaction is measured on a target
  unit_->kindCounter = 0;
  Step(BehaviourKind::FacePointReact);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, ToKind(BehaviourKind::AimedShotAtPoint));
}

TEST_F(TargetActionsTest, StandoffAtPointUsesWord12) {
  unit_->target = nullptr;
  SetObject(2, 14000.0f, 10000.0f, 1);
  unit_->targetPoint = 2;
  unit_->heading = hxgl::kHalfPi;
  Accept(kUnit, kActorEventStance);
  // The first argument is word 12 and the second word 13. With word 13 at 0 a plain standoff waits
  // 180 ticks or more, so a counter below 30 shows that word 12 was used.
  SetModeWords(5, 0);
  Step(BehaviourKind::StandoffAtPoint);
  EXPECT_LT(unit_->kindCounter, 30u);
  unit_->kindCounter = 0;
  unit_->flags2 = kUnitLongReach;
  // The point is 4,000 away, so the second range is raised to 5,000 to bring it within reach of
  // the shot.
  SetRanges(200, 5000);
  Step(BehaviourKind::StandoffAtPoint);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, ToKind(BehaviourKind::AimedShotAtPoint));
}

TEST_F(TargetActionsTest, SmallKindsOfOneStep) {
  Step(BehaviourKind::PostAction5);
  EXPECT_FALSE(Done());
  Accept(kUnit, kActorEventStance);
  Step(BehaviourKind::PostAction5);
  EXPECT_TRUE(Done());
  ClearDone();
  unit_->padWords[0] = 0x55u;
  // The team-check bit is not set on this unit, so the kind finishes without touching the pad.
  Step(BehaviourKind::TeamCheckRequest);
  EXPECT_TRUE(Done());
  EXPECT_EQ(Request(), 0x55u);
  ClearDone();
  Step(BehaviourKind::StopTarget);
  EXPECT_TRUE(Done());
  EXPECT_EQ(Request(), 0u);
  // Stand-by faces the rival, else resets.
  Unit(2, 8, 1, 10000.0f, 9000.0f);
  // The rival stands at z 9,000, directly behind the unit at 10,000, hence the direction of pi.
  unit_->rivalUnit = 2;
  Step(BehaviourKind::StandBy);
  EXPECT_NEAR(Input(kUnit).subDirection, hxgl::kPi, 1e-5f);
  // 150 means no rival, which leaves the stand-by with nothing to face.
  unit_->rivalUnit = 150;
  unit_->padWords[0] = 0x55u;
  Step(BehaviourKind::StandBy);
  EXPECT_EQ(Request(), 0u);
}

}  // namespace
