/*
 * Checks how a unit's behaviour kind is routed to the handler tables of its range. The transition
 * calls answer the next kind and leave storing it to the caller, while DispatchUnitAction runs the
 * stored kind's action and answers nothing. Two traces tell the tests what ran: the context's
 * rangeRecords slot of the range reached, and the pad fields, which an action that ran has reset.
 * A unit step asks for the transition first, stores the answer, clears the done flag and then runs
 * the action.
 */
#include "game/battle/behaviour/behaviour_dispatch.h"

#include <gtest/gtest.h>

#include "engine/core/math/math_constants.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "tests/support/battle_behaviour_fixture.h"

namespace {

using K = BehaviourKind;

class BehaviourDispatchTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    // Empty slots let a test read any record found later as the work of its own dispatch.
    for (UnitRuntimeRecord*& range : context_->rangeRecords) range = nullptr;
  }

  // A pad that no neutral reset leaves behind.
  void DirtyPad() {
    // Every value here differs from what PadIsNeutral wants, so a neutral pad afterwards means
    // that an action handler ran.
    unit_->padWords[0] = 0x2000004u;
    unit_->padWords[1] = 0x20u;
    unit_->turnLimit = 0.5f;
    unit_->turnStep = 7;
    unit_->flags |= kBehaviourTurning | kBehaviourKeepRequest;
  }
  bool PadIsNeutral() const {
    return unit_->padWords[0] == 0 && unit_->padWords[1] == 0 && unit_->turnLimit == hxgl::kTwoPi &&
           unit_->turnStep == 0 && (unit_->flags & (kBehaviourTurning | kBehaviourKeepRequest)) == 0;
  }
};

TEST_F(BehaviourDispatchTest, TransitionHandsTheRecordToItsRangeOnly) {
  struct Case {
    K kind;
    BEHAVIOUR_RANGE_ID range;
  };
  // One kind for each range that DispatchUnitTransition serves; the attached range is handled
  // apart below.
  const Case cases[] = {{K::HoldAction9, BEHAVIOUR_RANGE_OWN},
                        {K::ApproachAttack, BEHAVIOUR_RANGE_TARGET_UNIT},
                        {K::AttackTowardPoint, BEHAVIOUR_RANGE_TARGET_POINT}};
  for (const Case& c : cases) {
    for (UnitRuntimeRecord*& range : context_->rangeRecords) range = nullptr;
    SetKind(c.kind);
    DispatchUnitTransition(context_);
    for (int32_t r = 0; r < kSimBehaviourRanges; ++r) {
      EXPECT_EQ(context_->rangeRecords[r], r == c.range ? unit_ : nullptr) << "kind " << ToKind(c.kind) << " range " << r;
    }
  }
  // The attached kinds answer 0 without running their handler.
  for (UnitRuntimeRecord*& range : context_->rangeRecords) range = nullptr;
  SetKind(K::FollowPlayer);
  unit_->controller = 2;
  EXPECT_EQ(DispatchUnitTransition(context_), 0);
  EXPECT_EQ(context_->rangeRecords[BEHAVIOUR_RANGE_ATTACHED], nullptr);
  // CallBehaviourTransition does run the handler: with controller 2 and the done flag unset,
  // FollowPlayer stays at 136 and its range slot is filled.
  EXPECT_EQ(CallBehaviourTransition(context_), 136);
  EXPECT_EQ(context_->rangeRecords[BEHAVIOUR_RANGE_ATTACHED], unit_);
}

TEST_F(BehaviourDispatchTest, KindsOutOfRangeAreReturnedAndRunNothing) {
  // 137 is the first number past the last kind and -1 lies below the first. Such a number comes
  // back as it is, so a caller that stores the answer changes nothing.
  for (int32_t kind : {137, 138, 5000, -1}) {
    unit_->kind = kind;
    DirtyPad();
    EXPECT_EQ(DispatchUnitTransition(context_), kind);
    EXPECT_EQ(CallBehaviourTransition(context_), kind);
    DispatchUnitAction(context_, kind);
    EXPECT_FALSE(PadIsNeutral()) << "kind " << kind;
  }
  for (UnitRuntimeRecord* range : context_->rangeRecords) EXPECT_EQ(range, nullptr);
}

TEST_F(BehaviourDispatchTest, NoContextOrNoCurrentUnitIsNoKind) {
  EXPECT_EQ(DispatchUnitTransition(nullptr), kBehaviourNoKind);
  EXPECT_EQ(CallBehaviourTransition(nullptr), kBehaviourNoKind);
  // Kind 0 is a valid kind, so only the missing context can stop this call.
  DispatchUnitAction(nullptr, 0);
  context_->current = nullptr;
  EXPECT_EQ(DispatchUnitTransition(context_), kBehaviourNoKind);
  DispatchUnitAction(context_, 0);
  for (UnitRuntimeRecord* range : context_->rangeRecords) EXPECT_EQ(range, nullptr);
}

TEST_F(BehaviourDispatchTest, ActionRunsTheStoredKindsEntryInTheRangeGiven) {
  SetKind(K::ApproachAttack);
  DirtyPad();
  DispatchUnitAction(context_, ToKind(K::ApproachAttack));
  EXPECT_TRUE(PadIsNeutral());
  EXPECT_EQ(context_->rangeRecords[BEHAVIOUR_RANGE_TARGET_UNIT], unit_);
  EXPECT_EQ(unit_->kind, ToKind(K::ApproachAttack)) << "an action never changes the kind";

  // Another kind of the same range selects the same table: the stored
  // kind's entry runs.
  DirtyPad();
  DispatchUnitAction(context_, ToKind(K::GrabHold));
  EXPECT_TRUE(PadIsNeutral());
}

TEST_F(BehaviourDispatchTest, ActionOfAnotherRangeThanTheStoredKindRunsNothing) {
  struct Case {
    K stored;
    K given;
    BEHAVIOUR_RANGE_ID givenRange;
  };
  const Case cases[] = {{K::StandBy, K::HoldAction9, BEHAVIOUR_RANGE_OWN},
                        {K::HoldAction9, K::StandBy, BEHAVIOUR_RANGE_ATTACHED},
                        {K::GrabCarryAtPoint, K::UpdateTimedEntries, BEHAVIOUR_RANGE_TARGET_UNIT}};
  for (const Case& c : cases) {
    SetKind(c.stored);
    DirtyPad();
    // The given kind picks the table and the stored kind picks the entry, so both must lie in one
    // range; otherwise neither the pad nor the range slot may change.
    DispatchUnitAction(context_, ToKind(c.given));
    EXPECT_FALSE(PadIsNeutral()) << "stored " << ToKind(c.stored) << " given " << ToKind(c.given);
    EXPECT_EQ(context_->rangeRecords[c.givenRange], nullptr);
  }
}

TEST_F(BehaviourDispatchTest, TransitionOfTheOldKindThenActionOfTheNewInOneStep) {
  // A finished kind 76 hands over to 78; the unit step stores 78 and runs
  // its action in the same frame.
  SetKind(K::ApproachAttackKeepDistance);
  // The target has to be live as well: kind 76 asks for it before it looks at the done flag, and
  // would answer 0 without one.
  SetLiveTarget(true);
  SetDone(true);
  const int32_t next = DispatchUnitTransition(context_);
  ASSERT_EQ(next, ToKind(K::MeleeCombo));
  unit_->kind = next;
  // The done flag belonged to the old kind. With it cleared, the strike pause answered at the end
  // proves that the new kind's action set the flag itself.
  unit_->flags &= ~kBehaviourDone;
  DirtyPad();
  DispatchUnitAction(context_, next);
  // The strike of an actor that is not ready ends at once, its pad reset.
  EXPECT_TRUE(PadIsNeutral());
  EXPECT_EQ(DispatchUnitTransition(context_), ToKind(K::StrikePause)) << "done: on to the strike pause";
}

}  // namespace
