/*
 * Runs single frames of the attack and approach behaviours on one unit and its target, and checks
 * what each frame leaves behind. A test brings the records to a known state with Fresh, then adds
 * its own distance, actor state and hooks, and calls the action or transition looked up by kind.
 * The outcome is read from the request word in padWords[0], the done bit, the pending kind or the
 * kind returned. The order matters, because Fresh would overwrite a distance, flag or elapsed time
 * set before it. The hooks in GetAttackApproachOps outlive a test, so the fixture resets them at
 * both ends.
 */
#include "game/battle/behaviour/attack_approach_actions.h"

#include <gtest/gtest.h>

#include <bit>

#include "engine/core/math/math_constants.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/record_sync.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/turn_hold_actions.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/sim_list.h"
#include "tests/support/battle_target_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

using K = BehaviourKind;

// Unit 5 faces its target 1,000 ahead (+z), both on area 3; the type's
// attack range reaches it.
class AttackApproachTest : public BattleTargetTest {
 protected:
  // The base SetUp comes first, since the loop below already works on data_. Both route nodes of
  // every grid cell become 3, so the unit and the target share an area wherever a test puts them.
  void SetUp() override {
    BattleTargetTest::SetUp();
    for (BattleGridCell& cell : data_->grid) {
      cell.routeNodes[0] = 3;
      cell.routeNodes[1] = 3;
      cell.kind = 0;
    }
    SetRanges(0, 1000);
    GetAttackApproachOps() = AttackApproachOps{};
  }
  void TearDown() override {
    GetAttackApproachOps() = AttackApproachOps{};
    BattleTargetTest::TearDown();
  }
  // Resets only what is listed here. Hooks, ranges, army flags, group data, targetPoint and
  // coolDown keep their values from one case to the next, so a test that changes them must set
  // them again itself.
  void Fresh() {
    unit_->flags = kUnitRuntimeActive;
    unit_->flags2 = 0;
    unit_->node = 3;
    unit_->heading = 0.0f;
    unit_->target = target_;
    unit_->pendingKind = kBehaviourNoKind;
    // A full turn serves as a mark: a test that finds another value afterwards knows that the
    // action has set a turn limit.
    unit_->turnLimit = hxgl::kTwoPi;
    unit_->padWords[0] = 0;
    unit_->padWords[1] = 0;
    unit_->kindScratch = 0;
    target_->node = 3;
    target_->flags = kUnitRuntimeActive;
    TargetAt(1000.0f);
    Action(kUnit).events = 0;
    SetElapsed(0);
  }
  // Distances are measured along +z from (10000, 10000), where the unit stands, so a target placed
  // here is straight ahead at heading 0. It moves target_ itself and works even when unit_->target
  // is null.
  void TargetAt(float distance) { target_->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 10000.0f + distance, 1.0f}; }
  void Step(K kind) {
    unit_->kind = ToKind(kind);
    // The call gets the address of a local copy, so unit_ keeps pointing at the record whatever
    // the action does with the pointer.
    UnitRuntimeRecord* range = unit_;
    GetBehaviourAction(ToKind(kind))(&range);
  }
  // Returns the kind that the transition of StandAndStrike picks. The choice is not written back
  // here, so unit_->kind stays StandAndStrike unless the transition changes it.
  int32_t Choose() {
    unit_->kind = ToKind(K::StandAndStrike);
    UnitRuntimeRecord* range = unit_;
    return GetBehaviourTransition(ToKind(K::StandAndStrike))(&range);
  }
  bool Done() const { return (unit_->flags & kBehaviourDone) != 0; }
};

TEST_F(AttackApproachTest, ApproachAndStrikeKindsDifferOnlyInTheirWordAndBackOff) {
  struct Case {
    K kind;
    float distance;
    uint32_t word;
    bool done;
  };
  const Case cases[] = {
      {K::ApproachAttack, 1000.0f, kRequestStrikeA, true},
      {K::ApproachAttackKeepDistance, 1000.0f, kRequestStrikeA, true},
      {K::ApproachTurnAttack, 1000.0f, kRequestTurnStrike, true},
      // Within 100 kinds 76 and 77 first step back (the second stance);
      // kind 75 strikes.
      {K::ApproachAttack, 50.0f, kRequestStrikeA, true},
      {K::ApproachAttackKeepDistance, 50.0f, 0x2000u, false},
      {K::ApproachTurnAttack, 50.0f, 0x2000u, false},
  };
  for (const Case& c : cases) {
    Fresh();
    TargetAt(c.distance);
    Step(c.kind);
    EXPECT_EQ(unit_->padWords[0], c.word) << ToKind(c.kind) << " at " << c.distance;
    EXPECT_EQ(Done(), c.done) << ToKind(c.kind) << " at " << c.distance;
  }
  // Out of time, or with a target that cannot be struck: done, pad reset.
  for (K kind : {K::ApproachAttack, K::ApproachAttackKeepDistance, K::ApproachTurnAttack}) {
    Fresh();
    // This has to follow Fresh, which sets the elapsed time back to 0.
    SetElapsed(121);
    Step(kind);
    EXPECT_TRUE(Done());
    EXPECT_EQ(unit_->padWords[0], 0u);
    Fresh();
    data_->units[kTarget].strength = 0.0f;
    Step(kind);
    EXPECT_TRUE(Done());
    // Fresh does not touch the unit data, so without this the next kind would start with a target
    // that cannot be struck.
    data_->units[kTarget].strength = 100.0f;
  }
  // Out of range the unit approaches and the kind goes on.
  Fresh();
  SetRanges(0, 100);
  Step(K::ApproachAttack);
  EXPECT_FALSE(Done());
  // The approach has set its own turn limit in place of the one from Fresh, which shows that the
  // unit was steered and not just left undone.
  EXPECT_NE(unit_->turnLimit, hxgl::kTwoPi);
}

TEST_F(AttackApproachTest, StrikeByTheStrikeEntry) {
  struct Case {
    const char* what;
    uint64_t events;
    uint32_t armyFlags;
    bool allowed;
    bool switches;
    bool done;
    uint32_t word;
    int32_t pending;
  };
  // The shift is made in 64 bits, as wide as the events field of the cases, so a state number
  // above 31 would still give its bit.
  constexpr uint64_t kReady = uint64_t{1} << kActorStateReady;
  constexpr uint64_t kCharging = uint64_t{1} << kActorStateCharging;
  const Case cases[] = {
      {"a charging actor turns on", kCharging, 0, true, false, false, kRequestTurnStrike, 137},
      {"an actor not ready ends", 0, 0, true, false, true, 0, 137},
      {"an army without charges guards", kReady, kArmyAiNoCharge, true, false, false, kRequestGuard, 137},
      {"no strike allowed: a turn, done", kReady, 0, false, false, true, 0, 137},
      {"the switch to the officer's attack", kReady, 0, true, true, true, 0, 79},
  };
  for (const Case& c : cases) {
    Fresh();
    Action(kUnit).events = c.events;
    unit_->group->army->flags = c.armyFlags;
    // Each hook is cleared before the row sets it, or a row would inherit the one before: the row
    // without a permitted strike follows three rows that allow it.
    GetAttackApproachOps().strikeAllowed = nullptr;
    if (c.allowed) GetAttackApproachOps().strikeAllowed = [](const UnitRuntimeRecord*) { return true; };
    GetAttackApproachOps().switchesToOfficerAttack = nullptr;
    if (c.switches) GetAttackApproachOps().switchesToOfficerAttack = [](const UnitRuntimeRecord*) { return true; };
    Step(K::MeleeCombo);
    EXPECT_EQ(Done(), c.done) << c.what;
    EXPECT_EQ(unit_->padWords[0], c.word) << c.what;
    EXPECT_EQ(unit_->pendingKind, c.pending) << c.what;
  }
  // The army record is shared and not reset by Fresh, so its flags are cleared by hand.
  unit_->group->army->flags = 0;
  // A charging actor keeps its turn without starting a new one.
  Fresh();
  Action(kUnit).events = kCharging;
  // With the bit already set the word stays 0, whereas the first row of the table, charging
  // without it, asked for kRequestTurnStrike.
  unit_->flags |= kUnitChargeTurning;
  Step(K::MeleeCombo);
  EXPECT_EQ(unit_->padWords[0], 0u);
  EXPECT_NE(unit_->flags & kUnitChargeTurning, 0u);
  // Leaving the charge clears bit 13.
  Action(kUnit).events = kReady;
  // There is no Fresh before this step, because the turning bit has to carry over from the charge
  // for its clearing to show.
  Step(K::MeleeCombo);
  EXPECT_EQ(unit_->flags & kUnitChargeTurning, 0u);
}

TEST_F(AttackApproachTest, TheOfficersAttackChoosesOnceAndReplays) {
  // Not an officer's row: done.
  Fresh();
  Row()->officer = 500;
  Step(K::OfficerCharge);
  EXPECT_TRUE(Done());
  Row()->officer = 50;
  // The categories' choice 1 takes the second word and marks the choice.
  Fresh();
  GetAttackApproachOps().officerStrikeChoice = [](const UnitRuntimeRecord*) { return 1; };
  Step(K::OfficerCharge);
  EXPECT_FALSE(Done());
  EXPECT_EQ(unit_->padWords[0], kRequestTurnStrike);
  EXPECT_NE(unit_->flags & kBehaviourPhase, 0u);
  // It replays on later frames; a striking actor marks the strike running.
  unit_->padWords[0] = 0;
  // The record is carried over without Fresh, so the phase bit still marks the choice as made. The
  // word was cleared just above, so finding it again proves that this frame wrote it.
  Accept(kUnit, kActorStateStriking);
  Step(K::OfficerCharge);
  EXPECT_EQ(unit_->padWords[0], kRequestTurnStrike);
  EXPECT_NE(unit_->flags & kUnitOfficerStriking, 0u);
  // A busy actor keeps choice 0 without facing or asking the categories.
  Fresh();
  Accept(kUnit, kActorStateBusy);
  unit_->heading = 2.0f;
  Step(K::OfficerCharge);
  // The hook would still answer 1 and lead to kRequestTurnStrike. The first word and a scratch of
  // 0 therefore show that it was not asked.
  EXPECT_EQ(unit_->padWords[0], kRequestStrikeA);
  EXPECT_EQ(unit_->kindScratch, 0);
}

TEST_F(AttackApproachTest, AttackOrGuardByTheEngagedState) {
  struct Case {
    const char* what;
    bool engaged;
    bool canStrike;
    uint32_t word;
    bool done;
  };
  const Case cases[] = {{"free: the attack word, goes on", false, false, kRequestAttack, false},
                        {"engaged and able to strike", true, true, kRequestStrikeA, true},
                        {"engaged and not able to strike", true, false, kRequestGuard, true}};
  for (const Case& c : cases) {
    Fresh();
    if (c.engaged) Accept(kUnit, kActorStateEngaged);
    // The row that cannot strike comes right after the one that can; without this it would still
    // find the other's hook and strike instead of guarding.
    GetAttackApproachOps().canStrike = nullptr;
    if (c.canStrike) GetAttackApproachOps().canStrike = [](int32_t, int32_t) { return true; };
    Step(K::AttackRequest2000004);
    EXPECT_EQ(unit_->padWords[0], c.word) << c.what;
    EXPECT_EQ(Done(), c.done) << c.what;
  }
}

TEST_F(AttackApproachTest, ReturningToTheGroupThenFacing) {
  Fresh();
  // The group stands 2,000 ahead of the unit on the same node, so the first step has a way to go.
  // Below, the group is put on the unit's own position, which leaves only the facing to be done.
  unit_->group->position = hxgl::S_VECTOR4{10000.0f, 0.0f, 12000.0f, 1.0f};
  unit_->group->node = 3;
  Step(K::ReturnToGroup);
  EXPECT_FALSE(Done());  // on its way
  Fresh();
  unit_->group->position = unit_->position;
  unit_->heading = 2.0f;
  Step(K::ReturnToGroup);
  EXPECT_FALSE(Done());  // turning to its target
  // The heading is set by hand instead of waiting for the turn; the target lies at heading 0, so
  // the next step finds both conditions met.
  unit_->heading = 0.0f;
  Step(K::ReturnToGroup);
  EXPECT_TRUE(Done());
}

TEST_F(AttackApproachTest, TheDuelAdvancesOrHolds) {
  struct Case {
    const char* what;
    bool duelState;
    float distance;
    uint32_t before;
    uint32_t word;
    bool done;
  };
  const Case cases[] = {
      {"not in the duel state", false, 1000.0f, 0, 0, true},
      {"far: advance", true, 1000.0f, 0, kRequestDuelAdvance, false},
      {"far with a duel mode already set", true, 1000.0f, 0x4000001u, 0x4000001u, false},
      {"near: hold", true, 150.0f, 0, kRequestDuelHold, false},
  };
  for (const Case& c : cases) {
    Fresh();
    if (c.duelState) Accept(kUnit, kActorStateDuel);
    TargetAt(c.distance);
    // Written after Fresh, which zeroes the word. In the third row the same distance would give
    // kRequestDuelAdvance, but the duel word already there must survive.
    unit_->padWords[0] = c.before;
    Step(K::OfficerFacingAttack);
    EXPECT_EQ(unit_->padWords[0], c.word) << c.what;
    EXPECT_EQ(Done(), c.done) << c.what;
  }
}

TEST_F(AttackApproachTest, TheSquadsMembersKeepItsHeading) {
  GatherSlot& slot = block_->behaviour.gatherSlots[0];
  slot.kind = 1;
  slot.group = 7;
  for (int32_t& member : slot.members) member = kBattleNoUnit;
  // The unit sits at index 4 with empty places before it, so the search for its slot must not stop
  // at the first empty member.
  slot.members[4] = kUnit;
  // The squad's heading, 0.5 radians, is kept as the bits of a float in an integer field; a plain
  // conversion would store 0.
  slot.spareWord = std::bit_cast<int32_t>(0.5f);
  Fresh();
  Step(K::FormationMemberFace);
  EXPECT_FALSE(Done());
  slot.members[4] = kBattleNoUnit;
  Step(K::FormationMemberFace);
  EXPECT_TRUE(Done());
}

TEST_F(AttackApproachTest, Kinds112And115AreTheSame) {
  for (K kind : {K::ApproachSameLayerStrike, K::ApproachSameLayerStrikeB}) {
    struct Case {
      float heading;
      uint32_t word;
    };
    // At heading 0 the unit faces its target and strikes; 1 radian off it guards instead. Both end
    // the kind.
    for (const Case& c : {Case{0.0f, kRequestStrikeA}, Case{1.0f, kRequestGuard}}) {
      Fresh();
      unit_->heading = c.heading;
      Step(kind);
      EXPECT_EQ(unit_->padWords[0], c.word) << ToKind(kind) << " heading " << c.heading;
      EXPECT_TRUE(Done());
    }
    // Another node: it approaches without running, not done.
    Fresh();
    target_->node = 4;
    Step(kind);
    EXPECT_FALSE(Done()) << ToKind(kind);
  }
}

TEST_F(AttackApproachTest, ForcedAttackAndTurnAtAPoint) {
  SetObject(6, 10000.0f, 10300.0f, 1);
  // No forced target: done.
  for (K kind : {K::AttackTowardPoint, K::MeleeAtPoint}) {
    Fresh();
    // Fresh leaves targetPoint alone, so the missing target has to be stated here.
    unit_->targetPoint = kUnitNoTargetPoint;
    Step(kind);
    EXPECT_TRUE(Done()) << ToKind(kind);
  }
  // Within the range + 400, facing: the strike word, done.
  Fresh();
  // Object 6 stands 300 ahead of the unit, well inside 1000 + 400.
  unit_->targetPoint = 6;
  Step(K::AttackTowardPoint);
  EXPECT_EQ(unit_->padWords[0], kRequestStrikeA);
  EXPECT_TRUE(Done());
  // Kind 129: a ready actor whose entry strikes goes on; without the
  // strike it steers and is done.
  Fresh();
  unit_->targetPoint = 6;
  Accept(kUnit, kActorStateReady);
  GetAttackApproachOps().strikeAllowed = [](const UnitRuntimeRecord*) { return true; };
  GetAttackApproachOps().performStrike = [](UnitRuntimeRecord*, float) { return true; };
  Step(K::MeleeAtPoint);
  EXPECT_FALSE(Done());
  // Only this hook changes between the two steps, so the strike alone decides whether the kind
  // goes on.
  GetAttackApproachOps().performStrike = nullptr;
  Step(K::MeleeAtPoint);
  EXPECT_TRUE(Done());
}

TEST_F(AttackApproachTest, PursuitChoice) {
  struct Case {
    const char* what;
    bool target;
    float distance;
    bool done;
    int32_t pending;
    int32_t next;
  };
  // A finished kind hands over to its pending kind, here 50, while 137 stands for none and gives
  // 71. An unfinished kind ignores that and goes by the target: none gives 0, one at 5000 gives 71
  // and one at 500 gives 93.
  const Case cases[] = {
      {"no target", false, 500.0f, false, 137, 0},
      {"beyond the pursuit distance", true, 5000.0f, false, 137, 71},
      {"running", true, 500.0f, false, 137, 93},
      {"done with a pending kind", true, 500.0f, true, 50, 50},
      {"done", true, 500.0f, true, 137, 71},
  };
  for (const Case& c : cases) {
    Fresh();
    if (!c.target) unit_->target = nullptr;
    TargetAt(c.distance);
    if (c.done) unit_->flags |= kBehaviourDone;
    unit_->pendingKind = c.pending;
    EXPECT_EQ(Choose(), c.next) << c.what;
  }
}

TEST_F(AttackApproachTest, AnAmbushJoinsTheGroupsSquad) {
  Fresh();
  unit_->officerCategory = 1;
  data_->groups[7].weaponClass = 9;
  Bind(target_);
  GatherSlot& slot = block_->behaviour.gatherSlots[0];
  slot.kind = 1;
  slot.group = 7;
  slot.started = 0;
  slot.spareByte = 0;
  for (int32_t& member : slot.members) member = kBattleNoUnit;
  slot.memberCount = 1;
  slot.members[0] = 20;
  // The squad's anchor, unit 11, becomes the target of a unit that joins, in place of the one
  // Fresh gave it.
  slot.anchorUnit = 11;
  slot.meetingPoint = unit_->position;
  // The target it leaves lists it among its attackers.
  int32_t storage[4] = {};
  UseSimListStorage(&target_->list, storage, 4);
  // An entry holds the unit's index in its low 16 bits and another value, here 3, above them. Unit
  // 12 is listed first so that the test can see that only the leaving unit's entry goes.
  PushSimList(&target_->list, 12 | (3 << 16));
  PushSimList(&target_->list, kUnit | (3 << 16));
  target_->flags2 |= kUnitRuntimeKeepsAttackers;
  unit_->flags &= ~kUnitRuntimeHasTarget;
  // These values only have to differ from 0 and from kUnitNoTargetPoint, so that the checks below
  // can see joining reset them.
  unit_->coolDown = 7;
  unit_->targetPoint = 3;
  EXPECT_EQ(Choose(), ToKind(K::FormationStep));
  EXPECT_EQ(unit_->target, &block_->units[11]);
  EXPECT_NE(unit_->flags & kUnitRuntimeHasTarget, 0u);
  EXPECT_EQ(unit_->coolDown, 0);
  EXPECT_EQ(unit_->targetPoint, kUnitNoTargetPoint);
  ASSERT_EQ(target_->list.count, 1) << "the squad's target replaces the old one in its attacker list too";
  EXPECT_EQ(storage[0] & 0xFFFF, 12);
  // The list points into the local storage array, so it is detached before that array goes out of
  // scope while the record lives on.
  target_->list = SimList{};
  target_->flags2 &= ~kUnitRuntimeKeepsAttackers;
  // A started slot, or one too far away, is not joined.
  unit_->target = target_;
  slot.started = 1;
  EXPECT_FALSE(CheckAmbush(unit_));
  // Each refusal is undone before the next is set up, so every check fails for one reason only.
  slot.started = 0;
  slot.meetingPoint.z += 2500.0f;
  EXPECT_FALSE(CheckAmbush(unit_));
  // Another type never ambushes.
  slot.meetingPoint = unit_->position;
  data_->groups[7].weaponClass = 10;
  EXPECT_FALSE(CheckAmbush(unit_));
}

// Without a squad of its group the ambush opens a free slot on the target,
// but only past every test: the distance, the group's losses, the 5 in 100
// draw and the sight from 130 above the unit (the shot test: its stage
// wall trace blocks it).
TEST_F(AttackApproachTest, AnAmbushWithoutASquadOpensOneWhenTheTargetIsInSight) {
  // The hooks are lambdas without captures, so they can read only variables with static storage.
  // Their values outlast a row, and each row sets them anew.
  static bool walled = false;
  static int32_t losses = 0;
  ScopedServices<&GetActorServices, &InstallActorServices> actors;
  actors->stageGridSegmentBlocked = [](const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*, int32_t, int32_t, float) {
    return walled;
  };
  GetAttackApproachOps().groupLosses = [](const UnitRuntimeRecord*) { return losses; };
  // The seeds are searched for by the draw they give, which makes the chance fixed: a remainder of
  // 0 to 4 passes and 5 to 99 fails.
  const uint32_t hit = SeedWhoseDrawIs([](uint32_t r) { return r % 100 < 5; });
  const uint32_t miss = SeedWhoseDrawIs([](uint32_t r) { return r % 100 >= 5; });
  // Every row after the first differs from it in a single value, so each refusal belongs to one
  // test. The losses needed lie between the two values used: 5 is enough and 4 is not.
  struct Case {
    const char* what;
    float distance;
    int32_t losses;
    uint32_t seed;
    bool walled;
    bool opens;
  } const cases[] = {
      {"in sight", 3000.0f, 5, hit, false, true},
      {"too near", 1500.0f, 5, hit, false, false},
      {"too far", 8500.0f, 5, hit, false, false},
      {"few losses", 3000.0f, 4, hit, false, false},
      {"the draw fails", 3000.0f, 5, miss, false, false},
      {"a wall between", 3000.0f, 5, hit, true, false},
  };
  for (const Case& c : cases) {
    Fresh();
    unit_->officerCategory = 1;
    data_->groups[7].weaponClass = 28;
    Bind(target_);
    // An earlier row may have opened a slot for group 7, and the ambush would then find a squad to
    // join instead of opening one.
    for (GatherSlot& slot : block_->behaviour.gatherSlots) {
      ResetGatherSlot(&slot);
      slot.timer = 60;
    }
    TargetAt(c.distance);
    losses = c.losses;
    walled = c.walled;
    // Seeded last, directly before the check, so that no other draw can use up the chosen number.
    SetRandomSeed(c.seed);
    EXPECT_EQ(CheckAmbush(unit_), c.opens) << c.what;
    const GatherSlot& first = block_->behaviour.gatherSlots[0];
    EXPECT_EQ(first.group == 7, c.opens) << c.what;
    if (c.opens) {
      EXPECT_EQ(first.anchorUnit, kTarget);
      EXPECT_EQ(first.members[0], kUnit);
    }
  }
  // The losses are the lost count of the unit's group record: the count,
  // plus one for an occupied leader slot that is not a unit.
  GetAttackApproachOps().groupLosses = AttackApproachOps{}.groupLosses;
  // With the default hook back, the three rows give 5 + 0 = 5, 4 + 0 = 4 and 4 + 1 = 5 losses, and
  // only the sums of 5 open a slot.
  struct Count {
    int32_t reserve;
    uint32_t occupied;
    bool opens;
  } const counts[] = {{5, 0u, true}, {4, 0u, false}, {4, 1u, true}};
  for (const Count& n : counts) {
    Fresh();
    unit_->officerCategory = 1;
    data_->groups[7].weaponClass = 28;
    data_->groups[7].reserveCount = n.reserve;
    data_->groups[7].occupiedMask = n.occupied;
    // Bit 0 of occupiedMask is the leader's slot. With no bound bit beside it the slot counts as
    // occupied by something other than a unit, which adds the one loss.
    data_->groups[7].boundMask = 0;
    Bind(target_);
    for (GatherSlot& slot : block_->behaviour.gatherSlots) {
      ResetGatherSlot(&slot);
      slot.timer = 60;
    }
    TargetAt(3000.0f);
    walled = false;
    SetRandomSeed(hit);
    EXPECT_EQ(GetUnitGroupLostCount(unit_), n.reserve + static_cast<int32_t>(n.occupied));
    EXPECT_EQ(CheckAmbush(unit_), n.opens) << n.reserve << " " << n.occupied;
  }
  EXPECT_EQ(GetUnitGroupLostCount(nullptr), 0);
}

}  // namespace
