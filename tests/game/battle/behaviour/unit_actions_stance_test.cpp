// The gestures, stances and pauses: the pad stances the handler families
// share and the action handlers of the own kinds that hold action events,
// press fixed requests or face something, on a unit bound to a test actor.

#include "game/battle/behaviour/unit_actions_stance.h"

#include <gtest/gtest.h>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/gather_slots.h"
#include "game/battle/sim/mount_record.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/data/state/character_record.h"
#include "tests/support/battle_unit_step_fixture.h"

namespace {

using K = BehaviourKind;

constexpr float kPiOver8 = 0.39269909262657166f;

// Tests the shared pad stances by calling them directly and the stance kinds through the behaviour
// table, on unit 5 of group 10. The wait between frames is not run; tests stand in for it by
// overwriting padWords[0]. The request word loses its low bits there while the parameter word
// stays, so a held stance is recognised from what is left and is not pressed again.
// ResetBehaviourState wipes that memory between two scenarios, and events are granted with Accept
// and dropped by zeroing Action().events.
class StanceActionTest : public BattleBehaviourTest {
 protected:
  static constexpr int32_t kUnitIndex = 5;
  static constexpr int32_t kPlayerIndex = 9;
  static constexpr int32_t kRow = 120;

  void SetUp() override {
    BattleBehaviourTest::SetUp();
    if (GetCharacterTable() == nullptr) {
      ASSERT_TRUE(AllocateCharacterTable());
      // Set after the assertion, so TearDown does not release a table whose allocation failed.
      ownsTable_ = true;
    }
    group_ = &Group(3, 10);
    ResetUnitRuntimeRecord(&block_->units[kUnitIndex], kUnitIndex);
    unit_ = &Unit(kUnitIndex, 10, 1, 10000.0f, 10000.0f);
    // Handlers find the unit's class through its master row, so the unit must point at the row
    // that SetClass writes.
    data_->units[kUnitIndex].masterRow = kRow;
    // Must exceed every wait passed to Elapsed, because the entry time is an unsigned difference.
    block_->tick = 10000;
    unit_->kindEnteredAt = block_->tick;
    range_ = unit_;
  }

  void TearDown() override {
    if (ownsTable_) ReleaseCharacterTable();
    BattleBehaviourTest::TearDown();
  }

  void Elapsed(uint32_t ticks) { unit_->kindEnteredAt = block_->tick - ticks; }
  bool Done() const { return (unit_->flags & kBehaviourDone) != 0; }
  bool Phase() const { return (unit_->flags & kBehaviourPhase) != 0; }
  bool Turning() const { return (unit_->flags & kBehaviourTurning) != 0; }
  bool KeepsRequest() const { return (unit_->flags & kBehaviourKeepRequest) != 0; }
  uint32_t Request() const { return unit_->padWords[0]; }
  uint32_t Parameter() const { return unit_->padWords[1]; }
  // One handler call with no frame step: the tick stays, and the pad, flags and scratch byte
  // change only through the handler or the test.
  void Run(K kind) {
    unit_->kind = ToKind(kind);
    GetBehaviourAction(ToKind(kind))(&range_);
  }
  // Writes the table row and not the unit, so other units given the same row, such as 77 and 40
  // below, share the class.
  void SetClass(int8_t c) { GetCharacterRecord(GetCharacterTable(), kRow)->byte32 = c; }
  // A player's unit at (x, z) and the unit's nearest player set to it.
  UnitRuntimeRecord& NearPlayer(float x, float z) {
    UnitRuntimeRecord& player = Unit(kPlayerIndex, 10, 2, x, z);
    // Both the record's own index and the player table are set, since some handlers read the one
    // and some the other.
    unit_->nearestPlayerUnit = kPlayerIndex;
    SetPlayers(kPlayerIndex);
    return player;
  }

  bool ownsTable_ = false;
  GroupAiRecord* group_ = nullptr;
  UnitRuntimeRecord* unit_ = nullptr;
  UnitRuntimeRecord* range_ = nullptr;
};

// ----------------------------------------------------------------- pad stances

TEST_F(StanceActionTest, GuardStancePressesItsRequestThenTurnsOnceTheStanceIsTaken) {
  HoldGuardStance(unit_, 1.0f);
  // The press is bit 28 together with bit 5. Bit 28 is what survives the wait, so finding it alone
  // later means the stance has been taken.
  EXPECT_EQ(Request(), 0x10000020u);
  EXPECT_EQ(Parameter(), 0u);
  EXPECT_TRUE(KeepsRequest());
  EXPECT_FALSE(Turning());
  EXPECT_FLOAT_EQ(unit_->turnLimit, hxgl::kTwoPi);
  // The wait masks the request to its high bits: the stance was taken.
  unit_->padWords[0] = 0x10000000u;
  // A nonzero step shows that starting the turn restarts it from 0.
  unit_->turnStep = 7;
  HoldGuardStance(unit_, 1.0f);
  EXPECT_TRUE(Turning());
  EXPECT_FLOAT_EQ(unit_->turnLimit, 1.0f);
  EXPECT_EQ(unit_->turnStep, 0);
  EXPECT_EQ(Request(), 0x10000000u) << "the taken stance is kept";
  // Another bit-28 request is left as it is, without a turn.
  unit_->padWords[0] = 0x10000400u;
  unit_->flags &= ~kBehaviourKeepRequest;
  HoldGuardStance(unit_, 1.0f);
  EXPECT_EQ(Request(), 0x10000400u);
  EXPECT_FALSE(Turning());
  EXPECT_FALSE(KeepsRequest());
}

TEST_F(StanceActionTest, BlockStancesPressOnceAndDifferOnlyInTheTurn) {
  HoldBlockStance(unit_);
  EXPECT_EQ(Request(), 0x20000u);
  EXPECT_EQ(Parameter(), 0x100u);
  EXPECT_TRUE(KeepsRequest());
  EXPECT_FALSE(Turning());
  unit_->padWords[0] = 0;  // masked by the wait; the parameter keeps 0x100
  HoldBlockFacing(unit_, -2.0f);
  // The block has no surviving request bit. Its parameter 0x100 is the memory that it is held,
  // which is why an empty request must not bring a second press.
  EXPECT_EQ(Request(), 0u) << "a held block is not pressed again";
  EXPECT_TRUE(Turning());
  EXPECT_FLOAT_EQ(unit_->turnLimit, -2.0f);
}

TEST_F(StanceActionTest, GuardStanceFacingTakesTheSecondStanceUnlessTheAiSteersABoundUnit) {
  GuardStanceFacing(unit_, 0.5f);
  EXPECT_EQ(Request(), 0x2000u);
  EXPECT_EQ(Parameter(), 0x10u);
  EXPECT_FALSE(Turning());
  unit_->padWords[0] = 0;  // the wait's mask
  GuardStanceFacing(unit_, 0.5f);
  EXPECT_TRUE(Turning());
  EXPECT_FLOAT_EQ(unit_->turnLimit, 0.5f);

  // Without this the parameter 0x10 of the earlier stance would make the next call turn instead of
  // press.
  ResetBehaviourState(unit_, 0, 0);
  // Mode bit 2 alone changes nothing; the switch to the guard stance also needs the unit to be
  // bound to an actor, which the next step adds.
  SetModeFlags(2, 0);
  GuardStanceFacing(unit_, 0.5f);
  EXPECT_EQ(Request(), 0x2000u) << "a unit not bound to an actor keeps the second stance";
  ResetBehaviourState(unit_, 0, 0);
  unit_->flags |= kUnitRuntimeActorBound;
  GuardStanceFacing(unit_, 0.5f);
  EXPECT_EQ(Request(), 0x10000020u);
}

TEST_F(StanceActionTest, IdleHoldPressesItsRequestOnlyForAGroupThatFoundNoTarget) {
  unit_->padWords[0] = 0x123u;
  unit_->flags |= kBehaviourTurning;
  HoldInputIdle(unit_);
  EXPECT_EQ(Request(), 0u);
  EXPECT_FALSE(KeepsRequest());
  // This group flag decides between a plain pad reset and the idle press.
  group_->flags |= 0x1000u;
  HoldInputIdle(unit_);
  EXPECT_EQ(Request(), 0x8000u);
  EXPECT_EQ(Parameter(), 0x40u);
  EXPECT_TRUE(KeepsRequest());
  // Parameter 0x40 is still there, so the idle hold counts as pressed already.
  unit_->padWords[0] = 0;
  HoldInputIdle(unit_);
  EXPECT_EQ(Request(), 0u) << "a held idle parameter is not pressed again";
  // Losing the group clears the parameter too, so the hold is forgotten and would be pressed anew.
  unit_->group = nullptr;
  HoldInputIdle(unit_);
  EXPECT_EQ(Parameter(), 0u) << "no group: the pad reset";
}

TEST_F(StanceActionTest, TurnStartSetsTheTurnRequestAndOnlyTheTurningBit) {
  unit_->turnStep = 3;
  // Set first to show that the turn start clears it.
  unit_->flags |= kBehaviourKeepRequest;
  StartBehaviourTurn(unit_, 2.5f);
  EXPECT_EQ(Request(), 0x1000002u);
  EXPECT_EQ(Parameter(), 0u);
  EXPECT_FLOAT_EQ(unit_->turnLimit, 2.5f);
  EXPECT_EQ(unit_->turnStep, 0);
  EXPECT_TRUE(Turning());
  EXPECT_FALSE(KeepsRequest()) << "the turn start is not a kept request";
}

TEST_F(StanceActionTest, TurnToStoredAngleTakesTheHeadingOnceTheActorAnswers) {
  unit_->heading = 1.25f;
  unit_->turnLimit = 0.5f;
  unit_->turnStep = 3;
  unit_->padWords[0] = 0x10000020u;
  unit_->flags |= kBehaviourKeepRequest;
  // A refusal must leave request and stored angle untouched, so the caller can try again on a
  // later frame.
  EXPECT_FALSE(TurnToStoredAngle(unit_)) << "the actor does not answer event 7";
  EXPECT_EQ(Request(), 0x10000020u);
  EXPECT_FLOAT_EQ(unit_->turnLimit, 0.5f);
  Accept(kUnitIndex, 7);
  EXPECT_TRUE(TurnToStoredAngle(unit_));
  // The unit's current heading replaces the stored 0.5, so the turn keeps it facing where it
  // already looks.
  EXPECT_FLOAT_EQ(unit_->turnLimit, 1.25f);
  EXPECT_EQ(unit_->turnStep, 0);
  EXPECT_EQ(Request(), 0u);
  EXPECT_EQ(Parameter(), 0u);
  EXPECT_TRUE(Turning());
  EXPECT_FALSE(KeepsRequest());
}

TEST_F(StanceActionTest, NullRecordsAreIgnored) {
  HoldGuardStance(nullptr, 0.0f);
  HoldBlockStance(nullptr);
  HoldBlockFacing(nullptr, 0.0f);
  GuardStanceFacing(nullptr, 0.0f);
  HoldInputIdle(nullptr);
  StartBehaviourTurn(nullptr, 0.0f);
  FinishBehaviourKind(nullptr);
  EXPECT_FALSE(UnitAccepts(nullptr, 5));
  EXPECT_EQ(GetUnitWeaponType(nullptr), -1);
  // Handlers receive a pointer to a pointer, so either level may be null, and both are tried.
  UnitRuntimeRecord* none = nullptr;
  ActionIdle(&none);
  ActionChangeRoleByActor(&none);
  ActionIdle(nullptr);
}

// ---------------------------------------------------------------- the table

TEST_F(StanceActionTest, EveryGestureKindHasItsOwnActionInTheTable) {
  for (int32_t kind : {0, 2, 3, 4, 5, 10, 11, 12, 13, 23, 26, 27, 28, 29, 31, 32, 35, 36, 48, 55, 56, 64, 65, 69}) {
    EXPECT_NE(GetBehaviourAction(kind), nullptr) << "kind " << kind;
  }
  // Sharing is intended for these two kinds, so a change to one stop changes the other.
  EXPECT_EQ(GetBehaviourAction(23), GetBehaviourAction(27)) << "the stops share one body";
}

// ------------------------------------------------------------- the idle kind

TEST_F(StanceActionTest, IdleFacesTheNearestPlayerAndFinishesOnlyWhenFacing) {
  NearPlayer(10000.0f, 12000.0f);  // straight ahead on +z: angle 0
  // 1.0 is outside the tolerance of pi/8, about 0.393, and the 0.3 used further down is inside it.
  unit_->heading = 1.0f;
  unit_->gimmickIndex = 4;
  Run(K::Idle);
  EXPECT_FALSE(Done()) << "still turning";
  EXPECT_FLOAT_EQ(Input(kUnitIndex).subDirection, 0.0f) << "the turn goes to the leader's input";
  // The unit lets go of its gimmick and timed entry on the way into the idle body, even while it
  // is still turning.
  EXPECT_EQ(unit_->gimmickIndex, -1);
  EXPECT_EQ(unit_->timedEntryIndex, -1);
  unit_->heading = 0.3f;  // within pi/8
  Run(K::Idle);
  EXPECT_TRUE(Done());
}

TEST_F(StanceActionTest, IdleLeavesGuardsAndRole21AloneAndResetsFrozenUnits) {
  struct Case {
    uint8_t role;
    uint32_t flags2;
    uint32_t modeA;
    bool reset;
  };
  // The first two rows clear the pad and stop there; the last two return without touching it.
  const Case cases[] = {
      {23, 0, 0, true},          // no strength left
      {0, 0, 0x100000u, true},   // the battle paused for a scene
      {21, 0, 0, false},         // stands its post
      {0, 1u << 8, 0, false},    // a guard
  };
  for (const Case& c : cases) {
    SetModeFlags(c.modeA, 0);
    unit_->role = c.role;
    unit_->flags2 = c.flags2;
    unit_->padWords[0] = 0x777u;
    unit_->gimmickIndex = 3;
    unit_->flags &= ~kBehaviourDone;
    Run(K::Idle);
    EXPECT_EQ(Request(), c.reset ? 0u : 0x777u) << "role " << int{c.role};
    // The idle body would have set this to -1, so an unchanged 3 shows that all four cases leave
    // before it.
    EXPECT_EQ(unit_->gimmickIndex, 3) << "role " << int{c.role};
    EXPECT_FALSE(Done());
  }
}

TEST_F(StanceActionTest, IdleHoldsThePadAfter180TicksAndRole26WithoutItsPlayer) {
  group_->flags |= 0x1000u;
  // The comparison is strict: 180 ticks still give the plain reset and 181 give the hold.
  Elapsed(180);
  Run(K::Idle);
  EXPECT_EQ(Request(), 0u) << "180 ticks are not yet above 180";
  Elapsed(181);
  Run(K::Idle);
  EXPECT_EQ(Request(), 0x8000u);

  // Clears the parameter left by the hold above; otherwise the hold would count as pressed and the
  // request would stay 0.
  ResetBehaviourState(unit_, 0, 0);
  Elapsed(0);
  unit_->role = 26;
  Run(K::Idle);
  EXPECT_EQ(Request(), 0x8000u) << "army 3 is no player's army: hold";
}

TEST_F(StanceActionTest, IdleRole26TurnsToItsPlayersActorBeforeFallingThrough) {
  // Army 140 belongs to player 0, so this time role 26 has a player to look at.
  Group(140, 20);
  unit_->group = &block_->groups[20];
  unit_->role = 26;
  Unit(kPlayerIndex, 20, 2, 12000.0f, 10000.0f);  // on +x: angle pi/2
  SetPlayers(kPlayerIndex);
  unit_->heading = 0.0f;
  // Past the 180 ticks after which idle units hold, so the empty request shows that the turn comes
  // first.
  Elapsed(181);
  group_->flags |= 0x1000u;
  Run(K::Idle);
  EXPECT_FLOAT_EQ(Input(kUnitIndex).subDirection, hxgl::kHalfPi) << "turns to the player's actor";
  EXPECT_EQ(Request(), 0u) << "turning: no idle hold";
  Elapsed(0);
  group_->flags &= ~0x1000u;
  unit_->padWords[0] = 0x55u;
  unit_->heading = hxgl::kHalfPi;
  Run(K::Idle);
  // Once the unit faces the player, the handler goes on to the usual idle path, which clears the
  // planted request.
  EXPECT_EQ(Request(), 0u) << "facing: on to the pad reset";
  EXPECT_FALSE(Done());
}

// ------------------------------------------------------------- event holds

TEST_F(StanceActionTest, EventHoldsPressTheirRequestWhileTheEventHoldsAndEndWithout) {
  struct Case {
    K kind;
    int32_t event;
    uint32_t elapsed;
    uint32_t request;
  };
  // Kind 9 presses from tick 60 on, with 59 as the last quiet tick. The other two press on entry.
  const Case cases[] = {
      {K::HoldAction9, 9, 0, 0u},                // quiet for the first 60 ticks
      {K::HoldAction9, 9, 59, 0u},
      {K::HoldAction9, 9, 60, 0x2000004u},
      {K::HoldAction37, 37, 0, 0x800001u},
      {K::HoldAction15, 15, 0, 0x2000004u},
  };
  for (const Case& c : cases) {
    Action(kUnitIndex).events = 0;
    Accept(kUnitIndex, c.event);
    unit_->flags &= ~kBehaviourDone;
    // A stale request on each round, so a 0 means that the handler cleared the pad and not that it
    // did nothing.
    unit_->padWords[0] = 0x99u;
    Elapsed(c.elapsed);
    Run(c.kind);
    EXPECT_EQ(Request(), c.request) << "kind " << ToKind(c.kind) << " at " << c.elapsed;
    EXPECT_FALSE(Done()) << "kind " << ToKind(c.kind);
    // Dropping the event is what ends these kinds, whatever time has passed.
    Action(kUnitIndex).events = 0;
    Run(c.kind);
    EXPECT_TRUE(Done()) << "kind " << ToKind(c.kind) << " without its event";
    EXPECT_EQ(Request(), 0u);
  }
}

TEST_F(StanceActionTest, HoldAction7TurnsToItsOwnHeadingWithoutARequest) {
  Accept(kUnitIndex, 7);
  unit_->heading = -1.25f;
  unit_->flags |= kBehaviourKeepRequest;
  unit_->padWords[0] = 0x10u;
  Run(K::HoldAction7Facing);
  // The turn target is the unit's own heading, so the unit holds its direction while event 7
  // lasts.
  EXPECT_FLOAT_EQ(unit_->turnLimit, -1.25f);
  EXPECT_TRUE(Turning());
  EXPECT_FALSE(KeepsRequest());
  EXPECT_EQ(Request(), 0u);
  EXPECT_FALSE(Done());
}

TEST_F(StanceActionTest, HoldAction25EvadesWhileItsEventHoldsThenMayProposeTheCloseFacing) {
  // The random seed is global, so it is saved here and put back at the end for the tests that
  // follow.
  const uint32_t savedSeed = GetRandomSeed();
  // The evasion step: a random heading (236 degrees from this seed) with
  // the guard request.
  Accept(kUnitIndex, 25);
  SetRandomSeed(12345);
  Run(K::HoldAction25);
  EXPECT_FALSE(Done());
  EXPECT_EQ(Request(), 0x10000020u);
  // The drawn 236 degrees wrap into the half-open turn: 236 - 360 = -124 degrees, about -2.16
  // radians.
  EXPECT_NEAR(unit_->turnLimit, (236.0f - 360.0f) * hxgl::kDegToRad, 1e-5f);

  // Without the event the kind ends; an ordinary unit proposes nothing.
  Action(kUnitIndex).events = 0;
  Run(K::HoldAction25);
  EXPECT_TRUE(Done());
  EXPECT_EQ(Request(), 0u) << "the pad is reset";
  EXPECT_EQ(unit_->pendingKind, kBehaviourNoKind);

  // A top-level unit of AI level 15 whose actor accepts event 2 proposes
  // kind 31 when the draw (0 from seed 0) is below 50.
  unit_->flags &= ~kBehaviourDone;
  // The proposal needs this flag, the AI level, event 2 and a lucky draw together; the run above
  // had none of them set up and proposed nothing.
  unit_->flags2 |= kUnitTeamCheck;
  unit_->aiLevel = 15;
  Accept(kUnitIndex, 2);
  SetRandomSeed(0);
  Run(K::HoldAction25);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, ToKind(K::FaceCloseTarget));
  SetRandomSeed(savedSeed);
}

TEST_F(StanceActionTest, TimedAction5Or41WaitsThenPressesThenHoldsEvent38) {
  Accept(kUnitIndex, 5);
  Elapsed(59);
  Run(K::TimedAction5Or41);
  EXPECT_EQ(Request(), 0u) << "too early";
  EXPECT_FALSE(Phase());
  // The first tick at which the press is allowed; 59 was still too early.
  Elapsed(60);
  Run(K::TimedAction5Or41);
  EXPECT_EQ(Request(), 0x10000u);
  EXPECT_EQ(Parameter(), 128u);
  EXPECT_TRUE(Phase());
  // Event 5 is swapped for 38: once the phase is set, the kind lives on event 38 and ends when it
  // goes.
  Action(kUnitIndex).events = 0;
  Accept(kUnitIndex, 38);
  Run(K::TimedAction5Or41);
  EXPECT_FALSE(Done()) << "event 38 holds";
  EXPECT_EQ(Request(), 0x10000u) << "nothing while it holds";
  Action(kUnitIndex).events = 0;
  Run(K::TimedAction5Or41);
  EXPECT_TRUE(Done());

  // Clearing the phase as well starts the kind over, so the 180 tick limit is checked on the
  // waiting stage and not after a press.
  unit_->flags &= ~(kBehaviourDone | kBehaviourPhase);
  Accept(kUnitIndex, 41);
  Elapsed(181);
  Run(K::TimedAction5Or41);
  EXPECT_TRUE(Done()) << "past 180 ticks";
  EXPECT_FALSE(Phase());
}

TEST_F(StanceActionTest, HoldAction15WithoutItsEventCallsTheMount) {
  unit_->mount = 12;
  MountRecord* mount = GetMountRecord(12);
  ASSERT_NE(mount, nullptr);
  mount->flags = 0;
  // Another owner is planted, so the change to unit 5 shows that the call claimed the mount.
  mount->ownerUnit = 150;
  Run(K::HoldAction15);
  EXPECT_TRUE(Done());
  // Bit 9 marks the mount as called.
  EXPECT_NE(mount->flags & (1u << 9), 0u);
  EXPECT_EQ(mount->ownerUnit, kUnitIndex);

  // The AI steering a bound unit does not call it; no mount is no call.
  mount->flags = 0;
  mount->ownerUnit = 150;
  // As with the guard stance, the AI mode and a bound actor are both needed to suppress the call.
  SetModeFlags(2, 0);
  unit_->flags |= kUnitRuntimeActorBound;
  Run(K::HoldAction15);
  EXPECT_EQ(mount->ownerUnit, 150);
  unit_->mount = kUnitNoMount;
  // The mode is cleared again, so the missing mount is the one reason left for not calling.
  SetModeFlags(0, 0);
  Run(K::HoldAction15);
  EXPECT_EQ(mount->ownerUnit, 150);
  EXPECT_TRUE(Done());
}

// ------------------------------------------------------------- facing kinds

TEST_F(StanceActionTest, FaceFocusStaggeredWaitsItsUnitIndexMod120) {
  struct Case {
    int32_t unit;
    uint32_t elapsed;
    bool done;
  };
  // Heading 0 and no target: nothing to face, so done once the wait ends.
  const Case cases[] = {{119, 118, false}, {119, 119, true}, {120, 0, true}, {5, 4, false}, {5, 5, true}};
  for (const Case& c : cases) {
    unit_->unit = c.unit;
    // Bit 19 is set on each round and must be gone after the run, also in the rounds that are
    // still waiting.
    unit_->flags = (unit_->flags | (1u << 19)) & ~kBehaviourDone;
    Elapsed(c.elapsed);
    Run(K::FaceFocusStaggered);
    EXPECT_EQ(Done(), c.done) << "unit " << c.unit << " after " << c.elapsed;
    EXPECT_EQ(unit_->flags & (1u << 19), 0u);
  }
}

TEST_F(StanceActionTest, FaceFocusStaggeredTurnsToItsTargetThenToItsGroupsFocus) {
  UnitRuntimeRecord& target = Unit(7, 10, 1, 12000.0f, 10000.0f);  // on +x
  unit_->target = &target;
  unit_->heading = 0.0f;
  // Unit 5 waits 5 ticks, so the facing starts at once.
  Elapsed(5);  // unit 5's stagger
  Run(K::FaceFocusStaggered);
  EXPECT_FALSE(Done());
  EXPECT_FLOAT_EQ(Input(kUnitIndex).subDirection, hxgl::kHalfPi) << "turns toward the target";
  unit_->heading = hxgl::kHalfPi;
  Run(K::FaceFocusStaggered);
  EXPECT_TRUE(Done());

  unit_->flags &= ~kBehaviourDone;
  // The focus is a fallback: the engaged group is looked at only when the unit has no target of
  // its own. It stands 2000 behind, at angle pi.
  unit_->target = nullptr;
  GroupAiRecord& enemy = Group(4, 11, 1, 10000.0f, 8000.0f);  // behind: angle pi
  enemy.position = hxgl::S_VECTOR4{10000.0f, 0.0f, 8000.0f, 1.0f};
  group_->engagedGroup = &enemy;
  Run(K::FaceFocusStaggered);
  EXPECT_FALSE(Done());
  EXPECT_FLOAT_EQ(Input(kUnitIndex).subDirection, hxgl::kPi) << "turns toward the engaged group";
  unit_->heading = hxgl::kPi;
  Run(K::FaceFocusStaggered);
  EXPECT_TRUE(Done());
}

TEST_F(StanceActionTest, FaceFocusTimedEndsAtOnceWithScratch0UnlessTheCombatLockExtendsIt) {
  Elapsed(0);  // the frame the kind is entered
  // The scratch byte counts periods of 60 ticks. With 0 the time is already up on entry.
  unit_->kindScratch = 0;
  Run(K::FaceFocusTimed);
  EXPECT_TRUE(Done());

  unit_->flags &= ~kBehaviourDone;
  group_->flags |= 0x2000u;
  // While the group's lock flag is set, its counter of 2 raises the scratch byte from 0 to 2, and
  // the kind gets time to run.
  group_->combatLockCounter = 2;
  Run(K::FaceFocusTimed);
  EXPECT_FALSE(Done());
  EXPECT_EQ(unit_->kindScratch, 2);
  EXPECT_TRUE(Phase()) << "facing its own heading: the block stance is taken";
  EXPECT_EQ(Request(), 0x20000u);
  EXPECT_EQ(Parameter(), 0x100u);

  // A scratch byte of 1 faces for 60 ticks: the 60th ends the kind.
  group_->flags &= ~0x2000u;
  unit_->flags &= ~kBehaviourPhase;
  unit_->kindScratch = 1;
  Elapsed(59);
  Run(K::FaceFocusTimed);
  EXPECT_FALSE(Done());
  Elapsed(60);
  Run(K::FaceFocusTimed);
  EXPECT_TRUE(Done());
}

TEST_F(StanceActionTest, FaceFocusTimedBlockStanceTurnsWithThePhaseAndResetsWithoutEvents5Or39) {
  // Three periods give 180 ticks and the test stays on the entry tick, so time does not end the
  // kind.
  unit_->kindScratch = 3;
  UnitRuntimeRecord& target = Unit(7, 10, 1, 12000.0f, 10000.0f);  // angle pi/2
  unit_->target = &target;
  unit_->heading = 0.0f;
  unit_->padWords[0] = 0x42u;
  Run(K::FaceFocusTimed);
  EXPECT_EQ(Request(), 0u) << "neither event 5 nor 39: reset, then still turning";
  EXPECT_FALSE(Phase());
  unit_->heading = hxgl::kHalfPi;
  Run(K::FaceFocusTimed);
  EXPECT_TRUE(Phase());
  // The run that takes the block does not turn yet; turning starts on the next one, once the block
  // is held.
  EXPECT_FALSE(Turning());
  unit_->padWords[0] = 0;  // the wait's mask
  // Event 5 keeps the pad from being reset, so the parameter survives and the block turns. Without
  // it the parameter would be lost and the block pressed again.
  Accept(kUnitIndex, 5);
  Run(K::FaceFocusTimed);
  EXPECT_TRUE(Turning());
  EXPECT_FLOAT_EQ(unit_->turnLimit, hxgl::kHalfPi) << "the block turns with the target";
  EXPECT_EQ(Parameter(), 0x100u) << "event 5 keeps the held block";
}

TEST_F(StanceActionTest, FaceFocusTimedEliteOrEvent15TakesAStanceAwayFromItsHeading) {
  unit_->kindScratch = 3;
  unit_->heading = 0.5f;
  unit_->flags2 |= 1u << 2;  // elite
  Run(K::FaceFocusTimed);
  EXPECT_EQ(Request(), 0x2000u) << "the second stance";
  // Stands for the wait having cleared the request; the parameter left behind makes the next run
  // turn.
  unit_->padWords[0] = 0;
  Run(K::FaceFocusTimed);
  // 0.5 + pi is about 3.64, which wraps to about -2.64: directly away from the heading.
  EXPECT_FLOAT_EQ(unit_->turnLimit, WrapAngleOnce(0.5f + hxgl::kPi));

  ResetBehaviourState(unit_, 0, 0);
  // The elite bit is removed, so event 15 alone selects the guard stance.
  unit_->flags2 = 0;
  Accept(kUnitIndex, 15);
  Run(K::FaceFocusTimed);
  EXPECT_EQ(Request(), 0x10000020u) << "event 15: the guard stance";
}

TEST_F(StanceActionTest, TurnAwayFromPlayerHoldsAGuardTowardThePlayerFor30Ticks) {
  NearPlayer(10000.0f, 12000.0f);  // ahead of the unit
  Accept(kUnitIndex, 15);
  // Planted as already taken, so the first run turns at once and its angle can be read.
  unit_->padWords[0] = 0x10000000u;  // the stance taken
  Run(K::TurnAwayFromPlayer);
  EXPECT_FALSE(Done());
  // From the player to the unit is pi; plus pi wraps to 0: toward the player.
  EXPECT_NEAR(unit_->turnLimit, 0.0f, 1e-5f);
  // The limit of 30 ticks is inclusive, and 31 is the first tick past it.
  Elapsed(31);
  Run(K::TurnAwayFromPlayer);
  EXPECT_TRUE(Done());

  unit_->flags &= ~kBehaviourDone;
  Elapsed(0);
  Action(kUnitIndex).events = 0;
  Run(K::TurnAwayFromPlayer);
  EXPECT_TRUE(Done()) << "without event 15";
}

TEST_F(StanceActionTest, DodgeRivalPressesTheGuardAndEndsAfter90Ticks) {
  // The guard is held without a turn, so a turning flag left from before must be cleared.
  unit_->flags |= kBehaviourTurning;
  Elapsed(90);
  Run(K::DodgeRival);
  EXPECT_EQ(Request(), 0x10000020u);
  EXPECT_FALSE(Turning());
  EXPECT_FALSE(Done());
  Elapsed(91);
  // Tick 90 still guards; 91 ends the kind.
  Run(K::DodgeRival);
  EXPECT_TRUE(Done());
}

TEST_F(StanceActionTest, FaceCloseTargetTurnsTowardATargetWithin500) {
  // Exactly 500 away still counts as close, while the 501 tried below does not.
  UnitRuntimeRecord& target = Unit(7, 10, 1, 10500.0f, 10000.0f);  // 500 on +x
  unit_->target = &target;
  Run(K::FaceCloseTarget);
  EXPECT_TRUE(Done());
  EXPECT_EQ(Request(), 0x1000002u);
  EXPECT_FLOAT_EQ(unit_->turnLimit, hxgl::kHalfPi);
  EXPECT_TRUE(Turning());

  unit_->flags &= ~kBehaviourDone;
  target.position.x = 10501.0f;
  Run(K::FaceCloseTarget);
  EXPECT_TRUE(Done());
  EXPECT_EQ(Request(), 0u) << "too far: only done";
  target.flags &= ~kUnitRuntimeActive;
  // Well within range, so the cleared active flag is the only reason the target is passed over.
  target.position.x = 10100.0f;
  Run(K::FaceCloseTarget);
  EXPECT_EQ(Request(), 0u) << "an inactive target is none";
}

TEST_F(StanceActionTest, ChallengeTurnsAwayFromTheChallengedUnitThenPresses) {
  Unit(7, 10, 1, 10000.0f, 12000.0f);  // ahead; away from it is pi
  unit_->challengedUnit = 7;
  unit_->heading = 0.0f;
  unit_->padWords[0] = 0x31u;
  Run(K::ChallengeUnit);
  EXPECT_FLOAT_EQ(Input(kUnitIndex).subDirection, hxgl::kPi) << "turning away";
  EXPECT_FALSE(Done());
  // A value the handler would overwrite if it still steered. Finding it unchanged proves that no
  // turn was sent.
  Input(kUnitIndex).subDirection = -1.0f;
  unit_->padWords[0] = 0x31u;
  unit_->heading = hxgl::kPi;
  Run(K::ChallengeUnit);
  EXPECT_EQ(Request(), 0u);
  EXPECT_FLOAT_EQ(Input(kUnitIndex).subDirection, -1.0f) << "facing away: no turn";
  EXPECT_FALSE(Done());

  // From here the kind behaves like the timed press: 60 ticks and an accepted event bring the
  // request, then event 38 must hold or the kind ends.
  Elapsed(60);
  Accept(kUnitIndex, 41);
  Run(K::ChallengeUnit);
  EXPECT_EQ(Request(), 0x10000u);
  EXPECT_EQ(Parameter(), 128u);
  EXPECT_TRUE(Phase());
  Action(kUnitIndex).events = 0;
  Run(K::ChallengeUnit);
  EXPECT_TRUE(Done()) << "event 38 does not hold";
}

TEST_F(StanceActionTest, ChallengeEndsWithoutAChallengedUnitPast180TicksOrWithoutRetirement) {
  struct Case {
    int32_t challenged;
    uint32_t elapsed;
    uint32_t modeA;
  };
  // One reason to end in each row: 150 and -3 name no unit, 181 is past the time limit, and mode 4
  // rules the challenge out although unit 7 exists.
  const Case cases[] = {{150, 0, 0}, {-3, 10, 0}, {7, 181, 0}, {7, 0, 4}};
  Unit(7, 10, 1);
  for (const Case& c : cases) {
    SetModeFlags(c.modeA, 0);
    unit_->challengedUnit = c.challenged;
    unit_->flags &= ~kBehaviourDone;
    Elapsed(c.elapsed);
    Run(K::ChallengeUnit);
    EXPECT_TRUE(Done()) << c.challenged << " " << c.elapsed << " " << c.modeA;
  }
}

// ---------------------------------------------------------- stops and pauses

TEST_F(StanceActionTest, StopsAndPausesFinishAsTheirKindsSay) {
  // All three stops clear the pad and finish in the same run, with no wait and no event.
  for (K kind : {K::Stop, K::StopOnce, K::StopRole13}) {
    unit_->flags &= ~kBehaviourDone;
    unit_->padWords[0] = 5;
    Run(kind);
    EXPECT_TRUE(Done());
    EXPECT_EQ(Request(), 0u);
  }
  unit_->flags &= ~kBehaviourDone;
  // The pause lasts until event 5 is accepted.
  Run(K::StrikePause);
  EXPECT_FALSE(Done());
  Accept(kUnitIndex, 5);
  Run(K::StrikePause);
  EXPECT_TRUE(Done());

  unit_->flags &= ~kBehaviourDone;
  Run(K::HoldRequest);
  EXPECT_TRUE(Done());
  // The press and the done flag come together, so the request outlives the kind that made it.
  EXPECT_EQ(Request(), 0x10000020u);
}

TEST_F(StanceActionTest, OrderWaitsEndWhenTheArmysOrderChanges) {
  ArmyAiRecord& army = block_->armies[3];
  // 17 is the halt order. The first kind waits while it stands; the hold further down waits under
  // order 20 and is ended by the halt.
  army.order = 17;
  Run(K::WaitArmyHalted);
  EXPECT_FALSE(Done());
  army.order = 5;
  Run(K::WaitArmyHalted);
  EXPECT_TRUE(Done());

  unit_->flags &= ~kBehaviourDone;
  army.order = 20;
  Run(K::HoldOrderPosition);
  EXPECT_FALSE(Done());
  army.order = 17;
  Run(K::HoldOrderPosition);
  EXPECT_TRUE(Done());
}

TEST_F(StanceActionTest, HoldAction2PressesUntilEvent2ThenProposesTheStrikePause) {
  // 180 is the last tick on which the kind still presses.
  Elapsed(180);
  Run(K::HoldAction2);
  EXPECT_EQ(Request(), 0x2000004u);
  EXPECT_TRUE(KeepsRequest());
  EXPECT_FALSE(Done());
  Accept(kUnitIndex, 2);
  Run(K::HoldAction2);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, ToKind(K::StrikePause));

  unit_->flags &= ~kBehaviourDone;
  unit_->pendingKind = kBehaviourNoKind;
  // Event 2 still holds, so without the time limit this run would propose the pause again.
  Elapsed(181);
  Run(K::HoldAction2);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, kBehaviourNoKind) << "too late";
}

// ------------------------------------------------------ role and item kinds

TEST_F(StanceActionTest, ChangeRoleByActorSetsRoleAndCategoryTogether) {
  SetClass(1);
  // 9 is neither of the two results, so both fields must have been written.
  unit_->role = 9;
  unit_->officerCategory = 9;
  Run(K::ChangeRoleByActor);
  EXPECT_TRUE(Done());
  // Role and category get the same number: 1 when the actor answers no, 0 when it answers yes or
  // there is no actor.
  EXPECT_EQ(unit_->role, 1) << "the actor answers no";
  EXPECT_EQ(unit_->officerCategory, 1);
  EXPECT_EQ(unit_->pendingKind, ToKind(K::StrikePause));
  EXPECT_EQ(Request(), 0x8000010u);
  EXPECT_TRUE(KeepsRequest());

  // Without an actor the answer is yes: 0.
  unit_->flags &= ~kBehaviourDone;
  unit_->unit = 77;
  // The class is read through the new index's row, so unit 77 needs the row as well.
  data_->units[77].masterRow = kRow;
  Run(K::ChangeRoleByActor);
  EXPECT_EQ(unit_->role, 0);
  EXPECT_EQ(unit_->officerCategory, 0);
}

TEST_F(StanceActionTest, ChangeRoleToOrdinaryLeavesTheGroupsFormationSlot) {
  SetClass(1);
  group_->group = 10;
  GatherSlot& formation = block_->behaviour.gatherSlots[2];
  ResetGatherSlot(&formation);
  formation.group = 10;
  // Only slots of kind 0 are left on a change to ordinary. The second slot has the same group and
  // member but kind 1, to show that the kind is checked.
  formation.kind = 0;
  formation.members[0] = 40;
  formation.members[1] = 77;
  formation.memberCount = 2;
  GatherSlot& other = block_->behaviour.gatherSlots[3];
  ResetGatherSlot(&other);
  other.group = 10;
  other.kind = 1;
  other.members[0] = 77;
  other.memberCount = 1;

  // Unit 77 has no actor: f is 0, an ordinary soldier.
  unit_->unit = 77;
  data_->units[77].masterRow = kRow;
  Run(K::ChangeRoleByActor);
  EXPECT_EQ(unit_->role, 0);
  // 150 marks an empty member place. The member is blanked where it stood and the count goes from
  // 2 to 1.
  EXPECT_EQ(formation.members[1], 150) << "out of the kind-0 slot";
  EXPECT_EQ(formation.memberCount, 1);
  EXPECT_EQ(formation.group, 10) << "a slot with members stays";
  EXPECT_EQ(other.members[0], 77) << "slots of other kinds keep it";

  // The last member leaving resets the slot.
  unit_->flags &= ~kBehaviourDone;
  unit_->unit = 40;
  data_->units[40].masterRow = kRow;
  Run(K::ChangeRoleByActor);
  EXPECT_EQ(formation.memberCount, 0);
  // 600 is the reset value of the slot's group: with no members left, the slot is free for another
  // group.
  EXPECT_EQ(formation.group, 600);

  // A unit whose actor answers no (f 1) stays in its slot.
  ResetGatherSlot(&formation);
  formation.group = 10;
  formation.kind = 0;
  // The bound unit's actor answers no, so its role becomes 1 and it must keep its place.
  formation.members[0] = kUnitIndex;
  formation.memberCount = 1;
  unit_->unit = kUnitIndex;
  unit_->flags &= ~kBehaviourDone;
  Run(K::ChangeRoleByActor);
  EXPECT_EQ(unit_->role, 1);
  EXPECT_EQ(formation.memberCount, 1);
}

TEST_F(StanceActionTest, ChangeRoleAndPromotionLeaveOtherClassesAndLateUnitsAlone) {
  struct Case {
    K kind;
    int8_t cls;
    uint32_t elapsed;
    uint8_t category;
  };
  // A category of 9 in the last column means unchanged. The class must be 1 for the role change
  // and 14 for the promotion, which raises the category to 15. The row at 181 ticks has the right
  // class but comes too late.
  const Case cases[] = {
      {K::ChangeRoleByActor, 2, 0, 9},   {K::ChangeRoleByActor, 1, 181, 9},
      {K::ChangeRoleByActor, -1, 0, 9},  {K::PromoteCategory14, 14, 0, 15},
      {K::PromoteCategory14, 13, 0, 9},  {K::PromoteCategory14, 60, 0, 9},
  };
  for (const Case& c : cases) {
    SetClass(c.cls);
    unit_->officerCategory = 9;
    unit_->flags &= ~kBehaviourDone;
    Elapsed(c.elapsed);
    Run(c.kind);
    // Finishing does not depend on success; units that do not qualify are done as well.
    EXPECT_TRUE(Done());
    EXPECT_EQ(unit_->officerCategory, c.category) << "class " << int{c.cls};
  }
}

TEST_F(StanceActionTest, UseCarriedItemEndsWithoutAProposalForUnmarkedAndEmptyHandedUnits) {
  Run(K::UseCarriedItem);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, kBehaviourNoKind);
  unit_->flags &= ~kBehaviourDone;
  // The flag marks the unit as a carrier, but it has nothing in hand, so there is still no item to
  // propose.
  data_->units[kUnitIndex].flags |= 0x20;
  Run(K::UseCarriedItem);
  EXPECT_TRUE(Done());
  EXPECT_EQ(unit_->pendingKind, kBehaviourNoKind);
}

TEST_F(StanceActionTest, CarriedItemsProposeTheirItemKindOrWait) {
  struct Case {
    int32_t item;
    uint32_t itemFlags;
    bool done;
    int32_t pending;
  };
  // Items 8 and 11 propose kind 49, 12 and 13 kind 50, 17 and 19 kind 51. A pending 137 means no
  // proposal. Item 35, and item 9 with flag 0x2 or 0x4, leave the kind unfinished so that it is
  // tried again, while flag 0x1 does not hold item 9 back.
  const Case cases[] = {
      {8, 0, true, 49},   {11, 0, true, 49},  {12, 0, true, 50},   {13, 0, true, 50},
      {14, 0, true, 137}, {16, 0, true, 137}, {17, 0, true, 51},   {19, 0, true, 51},
      {7, 0, true, 137},  {20, 0, true, 137}, {34, 0, true, 137},  {35, 0, false, 137},
      {9, 0x2, false, 137}, {9, 0x4, false, 137}, {9, 0x1, true, 49}, {-1, 0, true, 137},
  };
  for (const Case& c : cases) {
    // Both bits carry over between calls, so they are cleared to let each row show its own result.
    unit_->flags &= ~(kBehaviourDone | 0x10000000u);
    unit_->pendingKind = kBehaviourNoKind;
    ApplyCarriedItem(unit_, c.item, c.itemFlags);
    EXPECT_EQ(Done(), c.done) << "item " << c.item;
    EXPECT_EQ(unit_->pendingKind, c.pending) << "item " << c.item;
    // Bit 28 of the flags goes with a proposal: it is set exactly in the rows that name a kind.
    EXPECT_EQ((unit_->flags & 0x10000000u) != 0, c.pending != 137) << "item " << c.item;
  }
  ApplyCarriedItem(nullptr, 8, 0);
}

}  // namespace
