/*
 * Checks the tables behind the 137 behaviour kinds and the next kind that each transition answers.
 * The first tests look at ranges, handler pointers and memory layout without any unit. The others
 * put a kind, a done flag, a pending kind and a target into the fixture's unit record, call the
 * dispatch and compare the number returned; a kind that goes on running usually answers its own
 * number. The dispatch does not store that number, so one record serves many cases, but each case
 * must set again whatever an earlier one changed. Army, master row, tick and mode flags are
 * further inputs.
 */
#include "game/battle/behaviour/behaviour_kinds.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>

#include "engine/core/math/math_constants.h"
#include "game/battle/behaviour/behaviour_dispatch.h"
#include "tests/support/battle_behaviour_fixture.h"

namespace {

using K = BehaviourKind;

// ------------------------------------------------------------- table shape

TEST(BehaviourKindTableTest, KindsFallIntoFourRangesAndOutOfRangeReadsAsNone) {
  // The pairs are the first and last kind of each range, so a border moved by one fails. The
  // ranges hold 71, 55, 9 and 2 kinds, which add up to 137.
  struct Case {
    int32_t kind;
    BEHAVIOUR_RANGE_ID range;
  };
  const Case cases[] = {
      {0, BEHAVIOUR_RANGE_OWN},           {70, BEHAVIOUR_RANGE_OWN},
      {71, BEHAVIOUR_RANGE_TARGET_UNIT},  {125, BEHAVIOUR_RANGE_TARGET_UNIT},
      {126, BEHAVIOUR_RANGE_TARGET_POINT}, {134, BEHAVIOUR_RANGE_TARGET_POINT},
      {135, BEHAVIOUR_RANGE_ATTACHED},    {136, BEHAVIOUR_RANGE_ATTACHED},
      {137, BEHAVIOUR_RANGE_NONE},        {-1, BEHAVIOUR_RANGE_NONE},
      {100000, BEHAVIOUR_RANGE_NONE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetBehaviourRange(c.kind), c.range) << "kind " << c.kind;
  }
  EXPECT_EQ(kBehaviourKinds, 137);
  EXPECT_EQ(kBehaviourNoKind, ToKind(K::None));
  // Records are compared against the one constant and handlers answer the other, so the two must
  // stay equal.
  EXPECT_EQ(kBehaviourNoKind, kUnitNoBehaviourKind) << "the record's none value and the kinds' agree";
  EXPECT_EQ(ToKind(K::FollowPlayer), 136);
  EXPECT_EQ(ToKind(K::EngagePoint), 126);
  EXPECT_EQ(ToKind(K::EngageTarget), 71);
}

TEST(BehaviourKindTableTest, EveryKindHasBothEntriesAndNoneHasNeither) {
  for (int32_t kind = 0; kind < kBehaviourKinds; ++kind) {
    EXPECT_NE(GetBehaviourTransition(kind), nullptr) << "kind " << kind;
    EXPECT_NE(GetBehaviourAction(kind), nullptr) << "kind " << kind;
  }
  // -1 and 137 are the nearest numbers outside the tables; 1 << 30 is far outside. A lookup has to
  // check its bounds on both sides before it indexes, and answers null.
  for (int32_t kind : {-1, 137, 138, 1 << 30}) {
    EXPECT_EQ(GetBehaviourTransition(kind), nullptr) << "kind " << kind;
    EXPECT_EQ(GetBehaviourAction(kind), nullptr) << "kind " << kind;
  }
}

TEST(BehaviourKindTableTest, EightTablesLieInTheirStaticOrderWithOneEntryPerKind) {
  using T = BehaviourHandlerTables;
  // Only the sizes matter here, so a temporary will do. The sum is 71 + 55 + 9 + 2; a kind added
  // to one table but not to its partner breaks one of the two sums.
  EXPECT_EQ(std::size(T{}.ownTransitions) + std::size(T{}.targetTransitions) + std::size(T{}.pointTransitions) +
                std::size(T{}.attachedTransitions),
            137u);
  EXPECT_EQ(std::size(T{}.ownActions) + std::size(T{}.targetActions) + std::size(T{}.pointActions) +
                std::size(T{}.attachedActions),
            137u);
  // The order is not pairwise throughout: point transitions, target transitions, point actions and
  // target actions are interleaved. Reordering the members of the struct fails the ascending check
  // below.
  const size_t offsets[] = {offsetof(T, ownTransitions),   offsetof(T, ownActions),
                            offsetof(T, pointTransitions), offsetof(T, targetTransitions),
                            offsetof(T, pointActions),     offsetof(T, targetActions),
                            offsetof(T, attachedTransitions), offsetof(T, attachedActions)};
  for (size_t i = 1; i < std::size(offsets); ++i) EXPECT_LT(offsets[i - 1], offsets[i]) << "table " << i;
  // 137 transitions and 137 actions, one pointer each: there is no room for padding or for a
  // further member.
  EXPECT_EQ(sizeof(T), 2 * 137 * sizeof(void*));
}

TEST(BehaviourKindTableTest, KindsWithOneRuleShareOneBodyThroughTheirOwnEntries) {
  // The four reaction waits share one transition body.
  for (K kind : {K::WaitReaction119, K::WaitReaction121, K::WaitReaction124}) {
    // Equal pointers mean one function serves both kinds, so a change to it changes every kind
    // that shares it. Such a body has to take the number to stay at from the record, not from a
    // constant.
    EXPECT_EQ(GetBehaviourTransition(ToKind(kind)), GetBehaviourTransition(ToKind(K::WaitReaction117)));
  }
  EXPECT_EQ(GetBehaviourTransition(ToKind(K::HoldAction9)), GetBehaviourTransition(ToKind(K::HoldAction7Facing)));
  EXPECT_EQ(GetBehaviourTransition(ToKind(K::CloseInAndStrike)), GetBehaviourTransition(ToKind(K::CircleTarget)));
  // Same outcome, different rule: "done: 0" against "done: pending or 0".
  EXPECT_NE(GetBehaviourTransition(ToKind(K::HoldAction9)), GetBehaviourTransition(ToKind(K::HoldAction25)));
  // The guard kinds keep without a target under their army's guard hold.
  EXPECT_NE(GetBehaviourTransition(ToKind(K::HoldGuard)), GetBehaviourTransition(ToKind(K::ApproachAttack)));
}

// ------------------------------------------------------------- transitions

class BehaviourTransitionTest : public BehaviourTest {};

// Where a kind needs a live target, that is asked before the done flag: ApproachAttack done
// without a target gives 0, not 32. A pending kind counts only once the kind is done: HoldAction25
// with 45 pending stays at 3 while it runs and gives 45 afterwards.
TEST_F(BehaviourTransitionTest, PatternsOfDoneFlagPendingKindAndTarget) {
  // The pending number goes into the record unchecked, so a row can hold one that names no kind.
  // An expected value equal to the kind's own number means that it stays.
  struct Case {
    K kind;
    bool done;
    int32_t pending;
    bool target;
    int32_t expected;
  };
  constexpr int32_t kNone = kBehaviourNoKind;
  const Case cases[] = {
      {K::HoldAction9, false, kNone, false, 2},
      {K::HoldAction9, true, 45, false, 0},  // done: 0 ignores a pending kind
      {K::HoldAction25, true, 45, false, 45},
      {K::HoldAction25, true, kNone, false, 0},
      {K::HoldAction25, true, 300, false, 0},  // a pending kind out of range is none
      {K::HoldAction25, true, -4, false, 0},
      {K::HoldAction25, false, 45, false, 3},
      {K::DodgeRival, true, kNone, false, 32},
      {K::StepAwayFromUnit, true, kNone, false, 32},
      {K::Stop, false, kNone, false, 0},  // always 0
      {K::UseCarriedItem, true, kNone, false, 71},
      {K::UseItemKind51, true, 49, false, 49},
      {K::HoldRequest, true, kNone, false, 32},
      {K::ShootAtEnemyGroup, true, kNone, false, 0},
      {K::MoveWithGroup, true, kNone, false, 0},
      {K::MoveWithGroup, false, kNone, true, 9},
      {K::RejoinGroup, false, kNone, true, 0},  // a live target ends it
      {K::RejoinGroup, false, kNone, false, 24},
      {K::RejoinGroup, true, kNone, false, 0},
      {K::CloseInAndStrike, false, kNone, false, 0},
      {K::CloseInAndStrike, true, kNone, true, 71},
      {K::CircleTarget, false, kNone, true, 74},
      {K::ApproachAttack, true, kNone, false, 0},  // needs target comes first
      {K::ApproachAttack, true, kNone, true, 32},
      {K::ApproachAttack, false, kNone, true, 75},
      {K::ApproachAttackKeepDistance, true, kNone, true, 78},
      {K::MeleeCombo, true, 79, true, 79},
      {K::MeleeCombo, true, kNone, true, 32},
      {K::AimedShotClass15, false, kNone, true, 87},  // one step, then 87
      {K::AimedShotClass15, true, kNone, true, 71},
      {K::AimedShotClass15, false, kNone, false, 0},
      {K::PairWithAlly, true, kNone, false, 71},  // no target needed
      {K::FormationStep, true, 110, false, 110},
      {K::HoldFormationSlot, true, kNone, false, 32},
      {K::AimedShot, true, kNone, true, 97},
      {K::TimedAttack, true, kNone, true, 0},
      {K::StopTarget, false, kNone, false, 71},  // always 71
      {K::GrabThrow, true, kNone, true, 123},
      {K::PostAction5, true, kNone, true, 71},
      {K::PostAction5, true, kNone, false, 0},
      {K::PostAction5, false, kNone, false, 123},
      {K::WaitReaction124, true, 96, true, 96},
      {K::UpdateTimedEntries, true, kNone, true, 32},
  };
  // The record is carried from case to case, so all four inputs are written every time, including
  // the false and empty ones.
  for (const Case& c : cases) {
    SetKind(c.kind);
    SetDone(c.done);
    unit_->pendingKind = c.pending;
    SetLiveTarget(c.target);
    EXPECT_EQ(DispatchUnitTransition(context_), c.expected)
        << "kind " << ToKind(c.kind) << " done " << c.done << " pending " << c.pending << " target " << c.target;
  }
}

// Every kind's row, for an officer unit of role 0 with a live target near
// it, an army with no order and no flags: what it answers while running,
// once done, and once done with a kind pending (kind 79's leader takes no
// action event 20, so it ends). Kinds 0, 71, 72 and 101 take the idle
// and engagement decisions, which their own tests cover.
TEST_F(BehaviourTransitionTest, EveryKindsRowWhileRunningDoneAndDoneWithAPendingKind) {
  // One kind's answers in three situations. With takesPending set, a finished kind hands over to
  // the pending kind; without it, the pending kind is ignored and the done answer stands. Kind 88
  // has {87, 71, P}: it gives 87 while running, 71 once done, and 50 once done with 50 pending.
  struct KindRow {
    int32_t running;
    int32_t done;
    bool takesPending;
  };
  constexpr int32_t kStays = -1;    // the kind's own number
  constexpr int32_t kDecides = -2;  // a decision with its own tests
  constexpr bool P = true;
  constexpr bool X = false;
  // Indexed by kind.
  const KindRow rows[kBehaviourKinds] = {
      {kDecides, kDecides, X},                                                               // 0
      {kStays, 0, P},      {kStays, 0, X},      {kStays, 0, P},      {kStays, 0, X},        // 1..4
      {kStays, 0, X},      {0, 0, X},           {kStays, 0, X},      {kStays, 0, X},        // 5..8
      {kStays, 0, X},      {kStays, 0, X},      {kStays, 12, X},     {kStays, 0, X},        // 9..12
      {kStays, 0, X},                                                                        // 13
      // 14..22 and 40..42: no spot named, so the passage is given up.
      {0, 0, X},           {0, 0, X},           {0, 0, X},           {0, 0, X},             // 14..17
      {0, 0, X},           {0, 0, X},           {0, 0, X},           {0, 0, X},             // 18..21
      {0, 0, X},                                                                             // 22
      {0, 0, X},           {0, 0, X},           {kStays, 0, X},      {kStays, 0, X},        // 23..26
      {kStays, 0, X},      {kStays, 0, X},      {kStays, 32, P},     {kStays, 32, X},       // 27..30
      {kStays, 32, X},     {kStays, 72, X},     {kStays, 0, X},      {kStays, 0, X},        // 31..34
      {kStays, 0, X},      {kStays, 0, X},      {kStays, 32, X},     {kStays, 0, X},        // 35..38
      {kStays, 0, X},                                                                        // 39
      {0, 0, X},           {0, 0, X},           {0, 0, X},                                  // 40..42
      {kStays, 0, X},      {kStays, 0, X},      {kStays, 0, P},      {kStays, 0, X},        // 43..46
      {kStays, 0, X},      {kStays, 71, P},     {kStays, 71, P},     {kStays, 71, P},       // 47..50
      {kStays, 71, P},     {kStays, 0, X},      {kStays, 0, P},      {kStays, 0, P},        // 51..54
      {kStays, 0, X},      {kStays, 32, X},     {kStays, 0, P},      {kStays, 0, P},        // 55..58
      {kStays, 0, P},      {0, 0, X},           {kStays, 0, X},      {kStays, 0, P},        // 59..62
      {kStays, 0, P},      {kStays, 0, P},      {kStays, 0, X},      {kStays, 0, X},        // 63..66
      {kStays, 0, P},      {kStays, 0, P},      {kStays, 0, P},      {kStays, 0, P},        // 67..70
      {kDecides, kDecides, X}, {kDecides, kDecides, X}, {kStays, 71, X}, {kStays, 71, X},   // 71..74
      {kStays, 32, X},     {kStays, 78, X},     {kStays, 78, X},     {kStays, 32, P},       // 75..78
      {kStays, 0, X},      {kStays, 32, X},     {kStays, 32, X},     {kStays, 32, X},       // 79..82
      {kStays, 84, X},     {kStays, 32, P},     {kStays, 32, X},     {kStays, 71, X},       // 83..86
      {kStays, 71, P},     {87, 71, P},         {kStays, 71, P},     {kStays, 71, P},       // 87..90
      {kStays, 71, X},     {kStays, 71, P},     {kStays, 71, P},     {kStays, 71, X},       // 91..94
      {kStays, 71, X},     {kStays, 97, X},     {kStays, 71, P},     {kStays, 71, P},       // 95..98
      {kStays, 32, X},     {kStays, 71, P},     {kDecides, kDecides, X}, {kStays, 71, X},   // 99..102
      {kStays, 0, X},      {kStays, 0, X},      {kStays, 106, X},    {kStays, 32, X},       // 103..106
      {kStays, 108, X},    {kStays, 32, X},     {kStays, 71, P},     {kStays, 71, P},       // 107..110
      {kStays, 32, X},     {kStays, 32, X},     {kStays, 71, P},     {71, 71, X},           // 111..114
      {kStays, 32, X},     {kStays, 32, X},     {kStays, 71, P},     {kStays, 32, X},       // 115..118
      {kStays, 71, P},     {kStays, 123, X},    {kStays, 71, P},     {kStays, 32, X},       // 119..122
      {kStays, 71, X},     {kStays, 71, P},     {kStays, 32, X},                            // 123..125
      // 126..134: no target point, so the point is settled.
      {0, 0, X},           {0, 0, X},           {0, 0, X},           {0, 0, X},             // 126..129
      {0, 0, X},           {0, 0, X},           {0, 0, X},           {0, 0, X},             // 130..133
      {0, 0, X},                                                                             // 134
      {0, 0, X},           {0, 0, X},                                                        // 135, 136
  };
  // An id of at most 99 makes the row an officer's. With a higher id and no officer flag, the
  // officer kinds would answer 0 and their rows would not hold.
  Row()->officer = 40;
  unit_->role = 0;
  // The same tick as kindEnteredAt below, so no time has passed and kinds with a time limit do not
  // run out.
  block_->tick = 1000;
  unit_->position = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  // Near enough that kind 113, which gives way when its target is too far off, keeps running.
  target_->position = hxgl::S_VECTOR4{100.0f, 0.0f, 0.0f, 1.0f};
  // No row has 50 as its done answer, so getting 50 shows that the pending kind was taken. Kind 50
  // itself is the exception, since there it is also the kind's own number.
  constexpr int32_t kPending = 50;
  for (int32_t kind = 0; kind < kBehaviourKinds; ++kind) {
    const KindRow& row = rows[kind];
    if (row.running == kDecides) continue;
    // Turns the marker into the real number: kind 9 with kStays expects 9.
    const int32_t running = row.running == kStays ? kind : row.running;
    const int32_t done = row.done == kStays ? kind : row.done;
    const int32_t donePending = row.takesPending ? kPending : done;
    // The three arrays are read side by side: running, done, and done with a pending kind.
    const int32_t pendings[] = {kBehaviourNoKind, kBehaviourNoKind, kPending};
    const bool doneFlags[] = {false, true, true};
    const int32_t expected[] = {running, done, donePending};
    for (int i = 0; i < 3; ++i) {
      unit_->kind = kind;
      unit_->kindEnteredAt = 1000;
      // The assignment drops all other flag bits, the done bit among them, so SetDone has to come
      // after it.
      unit_->flags = kUnitRuntimeActive;
      // Kinds that end reset the challenged or the escorted unit to none, so both are filled again
      // before each call.
      unit_->challengedUnit = 12;
      unit_->escortedUnit = 12;
      SetDone(doneFlags[i]);
      unit_->pendingKind = pendings[i];
      SetLiveTarget(true);
      EXPECT_EQ(DispatchUnitTransition(context_), expected[i])
          << "kind " << kind << " done " << doneFlags[i] << " pending " << pendings[i];
    }
  }
}

TEST_F(BehaviourTransitionTest, AnInactiveTargetIsNoTarget) {
  SetKind(K::ApproachAttack);
  SetLiveTarget(true);
  // The record still points at the target; only its active bit is gone. A live target needs both,
  // and code that tested the pointer alone would answer 75 here.
  target_->flags = 0;
  EXPECT_EQ(DispatchUnitTransition(context_), 0);
  EXPECT_FALSE(HasLiveTarget(unit_));
  EXPECT_FALSE(HasLiveTarget(nullptr));
}

TEST_F(BehaviourTransitionTest, ArmyOrderAndArmyFlagsKeepTheirKinds) {
  // Order and army flags belong to the unit's army, unitFlags to the unit itself. The done flag
  // and the target are varied as well, to show which of them a kind ignores.
  struct Case {
    K kind;
    int32_t order;
    uint32_t armyFlags;
    uint32_t unitFlags;
    bool done;
    bool target;
    int32_t expected;
  };
  // Three rules. The retreat kind lasts as long as the retreat order does, unless the unit has no
  // next area. Kind 60 lasts as long as its army flag is set. For the guard kinds the hold flag
  // stands in for a live target, while the done flag still moves them on: 83 to 84, and 84 to 32.
  const Case cases[] = {
      {K::RetreatWithArmy, kArmyOrderRetreat, 0, 0, true, false, 6},  // stays whatever its done flag
      {K::RetreatWithArmy, kArmyOrderRetreat, 0, kBehaviourNoNextArea, false, false, 0},
      {K::RetreatWithArmy, 17, 0, 0, false, false, 0},
      {K::ArmyFlag25Hold, 0, kArmyAiTurnInPlace, 0, true, false, 60},
      {K::ArmyFlag25Hold, 0, 0, 0, false, false, 0},
      {K::HoldGuard, 0, kArmyAiHoldGuard, 0, false, false, 83},  // guard hold needs no target
      {K::HoldGuard, 0, kArmyAiHoldGuard, 0, true, false, 84},
      {K::HoldGuard, 0, 0, 0, false, false, 0},
      {K::HoldGuard, 0, 0, 0, true, true, 84},
      {K::HoldGuardWatch, 0, kArmyAiHoldGuard, 0, true, false, 32},
      {K::HoldGuardB, 0, 0, 0, true, true, 108},
      {K::HoldGuardUntilAction21, 0, 0, 0, false, false, 0},
      {K::HoldGuardUntilAction21, 0, kArmyAiHoldGuard, 0, true, false, 32},
  };
  for (const Case& c : cases) {
    SetKind(c.kind);
    army_->order = c.order;
    army_->flags = c.armyFlags;
    // Written before SetDone, because the assignment would wipe a done bit set earlier.
    unit_->flags = kUnitRuntimeActive | c.unitFlags;
    SetDone(c.done);
    SetLiveTarget(c.target);
    EXPECT_EQ(DispatchUnitTransition(context_), c.expected) << "kind " << ToKind(c.kind) << " order " << c.order;
  }
  // Without a group (or army) the army's kinds end.
  unit_->group = nullptr;
  // The flag that would keep kind 60 is set, so an answer of 0 can only come from the missing
  // group: the army is reached through it.
  army_->flags = kArmyAiTurnInPlace;
  SetKind(K::ArmyFlag25Hold);
  EXPECT_EQ(DispatchUnitTransition(context_), 0);
  SetKind(K::HoldGuard);
  EXPECT_EQ(DispatchUnitTransition(context_), 0) << "no army: the guard needs its target";
}

TEST_F(BehaviourTransitionTest, StrikePauseFollowsUpByRole) {
  struct Case {
    uint8_t role;
    int32_t expected;
  };
  // The roles fall into three groups, answering 72, 93 and 101; any other role listed gives 0.
  // Role 255, the largest a byte holds, has to be handled without reading outside a table.
  const Case cases[] = {{0, 72},  {5, 72},  {8, 72}, {10, 72}, {11, 72}, {1, 93}, {4, 93},
                        {7, 101}, {12, 101}, {2, 0},  {13, 0},  {26, 0},  {255, 0}};
  SetKind(K::StrikePause);
  SetLiveTarget(true);
  for (const Case& c : cases) {
    unit_->role = c.role;
    SetDone(false);
    // The role matters only at the end: while the pause runs, all of these roles stay at 32.
    EXPECT_EQ(DispatchUnitTransition(context_), 32) << "role " << int{c.role} << " not done";
    SetDone(true);
    EXPECT_EQ(DispatchUnitTransition(context_), c.expected) << "role " << int{c.role};
  }
  unit_->role = 0;
  // The done flag is still set from the loop, so the lost target alone turns the 72 of role 0 into
  // 0.
  SetLiveTarget(false);
  EXPECT_EQ(DispatchUnitTransition(context_), 0) << "no live target";
}

// Kind 11 runs for 180 ticks: at 179 it stays, or moves to 12 if done, and at 180 it answers 0
// even if done. Kind 12 has no such limit, as its case with 1000 elapsed ticks shows. Mode flag 4
// ends both at once.
TEST_F(BehaviourTransitionTest, TimedFacingMeasuresFromEntryAndStopsUnderModeFlag4) {
  block_->tick = 1000;
  struct Case {
    K kind;
    uint32_t enteredAt;
    bool done;
    uint32_t modeFlags;
    int32_t expected;
  };
  const Case cases[] = {
      {K::FaceFocusStaggered, 1000 - 179, false, 0, 11},
      {K::FaceFocusStaggered, 1000 - 179, true, 0, 12},
      {K::FaceFocusStaggered, 1000 - 180, false, 0, 0},
      {K::FaceFocusStaggered, 1000 - 180, true, 0, 0},  // time first
      {K::FaceFocusStaggered, 1000, true, 4, 0},
      {K::FaceFocusStaggered, 0xFFFFFFF0u, false, 0, 0},  // 1,016 ticks across the wrap
      {K::FaceFocusTimed, 0, false, 0, 12},
      {K::FaceFocusTimed, 0, true, 0, 0},
      {K::FaceFocusTimed, 1000, false, 4, 0},
  };
  for (const Case& c : cases) {
    SetKind(c.kind);
    unit_->kindEnteredAt = c.enteredAt;
    SetDone(c.done);
    // The mode state is shared by the whole program and is not part of the unit record, so each
    // case stores its own flags, zero included.
    GetGameModeState()->flagsA.store(c.modeFlags);
    EXPECT_EQ(DispatchUnitTransition(context_), c.expected)
        << "kind " << ToKind(c.kind) << " entered " << c.enteredAt << " done " << c.done;
  }
}

TEST_F(BehaviourTransitionTest, ElapsedTicksWrapWithTheCounter) {
  block_->tick = 5;
  unit_->kindEnteredAt = 0xFFFFFFFBu;
  // Unsigned subtraction does the work: 5 - 0xFFFFFFFB is 10 modulo 2^32. A signed or widened
  // difference would make a kind entered just before the wrap look wrong.
  EXPECT_EQ(GetKindElapsedTicks(unit_), 10u);
  EXPECT_EQ(GetKindElapsedTicks(nullptr), 0u);
}

TEST_F(BehaviourTransitionTest, KindsThatLeaveClearTheirFieldsOnlyWhenTheyLeave) {
  SetKind(K::TimedAction5Or41);
  // Bits 14 and 15 are the ones this kind clears when it leaves. Bit 16 is their neighbour, set
  // only to catch a mask that is too wide.
  unit_->flags |= (1u << 14) | (1u << 15) | (1u << 16);
  EXPECT_EQ(DispatchUnitTransition(context_), 10);
  EXPECT_EQ(unit_->flags & (3u << 14), 3u << 14) << "kept while the kind runs";
  SetDone(true);
  EXPECT_EQ(DispatchUnitTransition(context_), 0);
  EXPECT_EQ(unit_->flags & (3u << 14), 0u);
  EXPECT_NE(unit_->flags & (1u << 16), 0u) << "other bits are left";

  // A new record holds no challenged unit; the challenged and the escorted
  // unit are let go when their kinds end.
  EXPECT_EQ(block_->units[kTargetUnit].challengedUnit, kBattleNoUnit);
  struct Case {
    K kind;
    // A pointer to member lets one loop check a different field of the record for each kind.
    int32_t UnitRuntimeRecord::*field;
    int32_t next;
  };
  const Case cases[] = {{K::ChallengeUnit, &UnitRuntimeRecord::challengedUnit, 0},
                        {K::AccompanyUnit, &UnitRuntimeRecord::escortedUnit, 32}};
  for (const Case& c : cases) {
    SetKind(c.kind);
    SetDone(false);
    unit_->*c.field = 12;
    EXPECT_EQ(DispatchUnitTransition(context_), ToKind(c.kind));
    EXPECT_EQ(unit_->*c.field, 12) << "kind " << ToKind(c.kind);
    // Same record, same field: only the done flag has changed since the call above, so the
    // clearing belongs to leaving and not to every call.
    SetDone(true);
    EXPECT_EQ(DispatchUnitTransition(context_), c.next);
    EXPECT_EQ(unit_->*c.field, kBattleNoUnit) << "kind " << ToKind(c.kind);
  }
}

// The officer kinds are for the officers of ids up to 99 (the ones the
// choice rules send there); a higher id needs the row's officer flag (bit 7
// of its byte 63, bit 31 of the flag word).
TEST_F(BehaviourTransitionTest, OfficerKindsNeedAnOfficerRow) {
  struct Case {
    int16_t officer;
    uint32_t rowFlags;
    int32_t masterRow;
    bool officerRow;
  };
  // 99 and 100 mark the limit, and a negative id counts as below it. With 0x80000000 a higher id
  // passes, while the next lower bit, 0x40000000, does not help. In the last two rows officer 50
  // fails because master rows -1 and 2360 give no officer row, so the id alone is not enough.
  const Case cases[] = {
      {99, 0, kMasterRow, true},           {0, 0, kMasterRow, true},
      {-1, 0, kMasterRow, true},           {100, 0, kMasterRow, false},
      {150, 0, kMasterRow, false},         {2102, 0, kMasterRow, false},
      {2103, 0, kMasterRow, false},        {150, 0x80000000u, kMasterRow, true},
      {2102, 0x80000000u, kMasterRow, true}, {150, 0x40000000u, kMasterRow, false},
      {50, 0, -1, false},                  {50, 0, 2360, false},
  };
  for (const Case& c : cases) {
    Row()->officer = c.officer;
    Row()->flags = c.rowFlags;
    data_->units[kUnit].masterRow = c.masterRow;
    EXPECT_EQ(IsOfficerUnitRow(unit_), c.officerRow) << "officer " << c.officer << " row " << c.masterRow;
    SetKind(K::OfficerSpecialAttack);
    SetDone(true);
    // Kind by kind the needs differ: the special attack is finished without a target and still
    // gives 32, so a 0 here comes from the row. The side attack below is given a target for the
    // same reason.
    SetLiveTarget(false);
    EXPECT_EQ(DispatchUnitTransition(context_), c.officerRow ? 32 : 0) << "officer " << c.officer;
    SetKind(K::OfficerSideAttack);
    SetLiveTarget(true);
    EXPECT_EQ(DispatchUnitTransition(context_), c.officerRow ? 106 : 0) << "officer " << c.officer;
  }
  // The last case left a master row that fails the test. Without these three lines the officer
  // check would answer 0 and hide the target rule tested next.
  Row()->officer = 40;
  Row()->flags = 0;
  data_->units[kUnit].masterRow = kMasterRow;
  SetKind(K::OfficerFacingAttack);
  SetLiveTarget(false);
  EXPECT_EQ(DispatchUnitTransition(context_), 0) << "needs its target too";
  SetLiveTarget(true);
  // Running with both needs met, kind 106 answers its own number.
  SetDone(false);
  EXPECT_EQ(DispatchUnitTransition(context_), 106);
}

TEST_F(BehaviourTransitionTest, FaceTargetReactFallsBackBeyondTheEngageRange) {
  constexpr uint8_t kCategory = 4;
  block_->categories.categories[kCategory].words[UNIT_CATEGORY_ENGAGE_RANGE] = 1000;
  // A range below 600 is raised to 600: with 100 stored, a target at 600 is still in range and one
  // at 700 is not.
  block_->categories.categories[kCategory + 1].words[UNIT_CATEGORY_ENGAGE_RANGE] = 100;  // raised to 600
  unit_->position = hxgl::S_VECTOR4{5000.0f, 0.0f, 5000.0f, 1.0f};
  SetKind(K::FaceTargetReact);
  SetLiveTarget(true);
  struct Case {
    uint8_t category;
    float dx;
    float dy;
    bool done;
    int32_t expected;
  };
  // The limit itself is in range: at 1000 the kind stays at 113, at 1001 it falls back to 71. Once
  // done it gives 71 however near the target is.
  const Case cases[] = {
      {kCategory, 600.0f, 0.0f, false, 113},   {kCategory, 600.0f, 800.0f, false, 113},  // x/z only
      {kCategory, 1000.0f, 0.0f, false, 113},  {kCategory, 1001.0f, 0.0f, false, 71},
      {kCategory, 10.0f, 0.0f, true, 71},      {kCategory + 1, 600.0f, 0.0f, false, 113},
      {kCategory + 1, 700.0f, 0.0f, false, 71},
  };
  for (const Case& c : cases) {
    unit_->officerCategory = c.category;
    // 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, so dx is the whole ground
    // distance: 1000 puts the target 600 away in x and 800 in z.
    target_->position = hxgl::S_VECTOR4{5000.0f + c.dx * 0.6f, c.dy, 5000.0f + c.dx * 0.8f, 1.0f};
    SetDone(c.done);
    EXPECT_EQ(DispatchUnitTransition(context_), c.expected) << "category " << int{c.category} << " d " << c.dx;
  }
}

TEST_F(BehaviourTransitionTest, AttachedKindsFollowTheirController) {
  struct Case {
    K kind;
    int32_t controller;
    bool done;
    int32_t expected;
  };
  // Controller 0 ends both kinds with 0, whatever the done flag. Kind 135 stays under controllers
  // 1 and 2 and ignores the flag too, while 136 under controller 2 goes back to 135 once it is
  // done.
  const Case cases[] = {
      {K::StandBy, 2, true, 135}, {K::StandBy, 1, false, 135}, {K::StandBy, 0, false, 0},
      {K::FollowPlayer, 0, true, 0}, {K::FollowPlayer, 2, true, 135}, {K::FollowPlayer, 2, false, 136},
  };
  for (const Case& c : cases) {
    SetKind(c.kind);
    unit_->controller = c.controller;
    SetDone(c.done);
    // Called directly, since the ordinary dispatch answers 0 for this range without running the
    // handler. The second call, on the same record, confirms that.
    EXPECT_EQ(CallBehaviourTransition(context_), c.expected) << "kind " << ToKind(c.kind);
    EXPECT_EQ(DispatchUnitTransition(context_), 0) << "the controller-1 dispatch never reaches them";
  }
}

}  // namespace
