#include "game/battle/behaviour/turn_hold_actions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/mount_record.h"
#include "tests/support/battle_target_fixture.h"

namespace {

using K = BehaviourKind;

// Unit 5 on area 3, where every grid cell lies; the stage blocks every
// coarse cell while `walled` is set.
class TurnHoldActionsTest : public BattleTargetTest {
 protected:
  void SetUp() override {
    BattleTargetTest::SetUp();
    savedFlags_ = GetGameModeState()->flagsA.load();
    GetGameModeState()->flagsA.store(0);
    for (BattleGridCell& cell : data_->grid) {
      cell.routeNodes[0] = 3;
      cell.routeNodes[1] = 3;
      cell.kind = 0;
    }
    unit_->node = 3;
    Walled() = false;
    simServices_->isStageCellBlocked = [](int32_t, int32_t) { return Walled(); };
    GetTurnHoldOps() = TurnHoldOps{};
  }
  void TearDown() override {
    GetTurnHoldOps() = TurnHoldOps{};
    GetGameModeState()->flagsA.store(savedFlags_);
    BattleTargetTest::TearDown();
  }
  static bool& Walled() {
    static bool walled = false;
    return walled;
  }
  void Step(K kind) {
    unit_->kind = ToKind(kind);
    UnitRuntimeRecord* range = unit_;
    GetBehaviourAction(ToKind(kind))(&range);
  }
  bool Done() const { return (unit_->flags & kBehaviourDone) != 0; }
  void Fresh() {
    unit_->flags = kUnitRuntimeActive;
    unit_->flags2 = 0;
    unit_->kindCounter = 0;
    unit_->turnLimit = hxgl::kTwoPi;
    unit_->padWords[0] = 0;
    Action(kUnit).events = 0;
    SetElapsed(0);
  }
  uint32_t savedFlags_ = 0;
};

TEST_F(TurnHoldActionsTest, ARandomHeadingIsOneDrawWithinMinusPiToPi) {
  SetRandomSeed(7);
  for (int32_t i = 0; i < 720; ++i) {
    const uint32_t before = GetRandomSeed();
    const float angle = DrawRandomHeading();
    const uint32_t after = GetRandomSeed();
    EXPECT_GT(angle, -hxgl::kPi);
    EXPECT_LE(angle, hxgl::kPi);
    SetRandomSeed(before);
    NextRandom();
    EXPECT_EQ(GetRandomSeed(), after) << "one draw";
  }
  // 180 degrees is pi itself, not -pi.
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t v) { return v % 360u == 180u; }));
  EXPECT_FLOAT_EQ(DrawRandomHeading(), hxgl::kPi);
}

TEST_F(TurnHoldActionsTest, RoamingOffAClosedCell) {
  // A cell the unit may stay on ends the kind.
  Fresh();
  Step(K::EscapeBlockedCell);
  EXPECT_TRUE(Done());
  // Walled in without a free point: a random heading and a pause of 60.
  Fresh();
  Walled() = true;
  Step(K::EscapeBlockedCell);
  EXPECT_FALSE(Done());
  EXPECT_EQ(unit_->kindCounter, 60u);
  // While the pause runs nothing is drawn or ordered.
  const uint32_t seed = GetRandomSeed();
  unit_->turnLimit = 1.25f;
  Step(K::EscapeBlockedCell);
  EXPECT_EQ(GetRandomSeed(), seed);
  EXPECT_FLOAT_EQ(unit_->turnLimit, 1.25f);
  // A closed area (state 5) ends the kind even on a closed cell.
  Fresh();
  GetRouteNodeRecord(3)->state = 5;
  Step(K::EscapeBlockedCell);
  EXPECT_TRUE(Done());
}

TEST_F(TurnHoldActionsTest, HoldingAHeading) {
  struct Case {
    const char* what;
    uint32_t modeFlags;
    bool blocking;
    uint32_t elapsed;
    float turn;
    bool walled;
    bool done;
  };
  const Case cases[] = {
      {"game-mode flag 4", 4, false, 0, 0.5f, true, true},
      {"an actor in its blocking state", 0, true, 0, 0.5f, true, true},
      {"past 30 ticks", 0, false, 31, 0.5f, true, true},
      {"no turn angle", 0, false, 0, hxgl::kTwoPi, true, true},
      {"on a cell it may stay on", 0, false, 0, 0.5f, false, true},
      {"on a closed cell it keeps steering", 0, false, 30, 0.5f, true, false},
  };
  for (const Case& c : cases) {
    Fresh();
    unit_->flags |= kUnitFacingFlag;
    GetGameModeState()->flagsA.store(c.modeFlags);
    if (c.blocking) Accept(kUnit, kActorStateBlocking);
    SetElapsed(c.elapsed);
    unit_->turnLimit = c.turn;
    Walled() = c.walled;
    Step(K::Action15Move);
    EXPECT_EQ(Done(), c.done) << c.what;
    EXPECT_EQ(unit_->flags & kUnitFacingFlag, 0u) << c.what;
    if (c.done) {
      EXPECT_EQ(unit_->turnLimit, hxgl::kTwoPi) << c.what;
    }
  }
}

TEST_F(TurnHoldActionsTest, TurningAsideBy90To134DegreesAndStoringTheAngle) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    Fresh();
    unit_->heading = 3.0f;
    unit_->flags2 = kUnitStoresTurnDegrees;
    unit_->flags |= kUnitAsideFlag;
    SetRandomSeed(seed);
    Step(K::Action15RandomTurn);
    ASSERT_FALSE(Done());
    EXPECT_EQ(unit_->flags & kUnitAsideFlag, 0u);
    if ((unit_->flags & kBehaviourPhase) == 0) continue;  // the first draw turned it in place
    ASSERT_GE(unit_->kindParameter, 0);
    ASSERT_LE(unit_->kindParameter, 359);
    const float stored = static_cast<float>(unit_->kindParameter) * hxgl::kPi / 180.0f;
    const float apart = AngleDifference(stored, 3.0f) * 180.0f / hxgl::kPi;
    EXPECT_GE(apart, 89.0f) << seed;
    EXPECT_LE(apart, 135.0f) << seed;
  }
}

// A started aside turn steers toward the stored whole degrees, whatever
// count of turns the record holds, and never toward the "no turn" 2*pi.
TEST_F(TurnHoldActionsTest, TheStoredAsideAngleIsReducedToOneTurn) {
  struct Case {
    int32_t degrees;
    float heading;
  };
  const Case cases[] = {
      {90, hxgl::kPi / 2.0f}, {450, hxgl::kPi / 2.0f}, {720, 0.0f},          {360, 0.0f},
      {-90, -hxgl::kPi / 2.0f}, {-450, -hxgl::kPi / 2.0f}, {1000, -80.0f * hxgl::kPi / 180.0f},
  };
  for (const Case& c : cases) {
    Fresh();
    unit_->flags2 = kUnitStoresTurnDegrees;
    unit_->flags |= kBehaviourPhase;
    unit_->kindParameter = c.degrees;
    Step(K::Action15RandomTurn);
    EXPECT_FALSE(Done()) << c.degrees;
    EXPECT_GT(unit_->turnLimit, -hxgl::kPi) << c.degrees;
    EXPECT_LE(unit_->turnLimit, hxgl::kPi) << c.degrees;
    EXPECT_NEAR(unit_->turnLimit, c.heading, 1e-5f) << c.degrees;
  }
}

TEST_F(TurnHoldActionsTest, TurningAsideEndsAndStandsDown) {
  // 61 ticks end the kind, unless the angle is stored (120).
  Fresh();
  SetElapsed(61);
  Step(K::Action15RandomTurn);
  EXPECT_TRUE(Done());
  Fresh();
  unit_->flags2 = kUnitStoresTurnDegrees;
  SetElapsed(61);
  Step(K::Action15RandomTurn);
  EXPECT_FALSE(Done());
  // A ready actor on a first draw below 20 with second flag bit 2 stands
  // down instead of turning aside.
  static int32_t stoodDown = 0;
  stoodDown = 0;
  GetTurnHoldOps().standDown = [](UnitRuntimeRecord*) { ++stoodDown; };
  Fresh();
  unit_->flags2 = kUnitStandsDown;
  Accept(kUnit, kActorStateReady);
  SetRandomSeed(SeedWhoseDrawIs([](uint32_t v) { return v % 100u < 20u; }));
  Step(K::Action15RandomTurn);
  EXPECT_EQ(stoodDown, 1);
  EXPECT_EQ(unit_->flags & kBehaviourPhase, 0u);
}

// Without a stand-in the stand-down is the real one: the mount the unit
// rides is asked to go back (its flag 0x400), no other mount is touched,
// and a unit without a mount changes nothing.
TEST_F(TurnHoldActionsTest, StandingDownAsksTheRiddenMountToGoBack) {
  for (const uint8_t mount : {uint8_t{7}, kUnitNoMount}) {
    for (MountRecord& m : block_->mounts) m.flags = 0;
    Fresh();
    unit_->mount = mount;
    unit_->flags2 = kUnitStandsDown;
    Accept(kUnit, kActorStateReady);
    SetRandomSeed(SeedWhoseDrawIs([](uint32_t v) { return v % 100u < 20u; }));
    Step(K::Action15RandomTurn);
    EXPECT_EQ(unit_->flags & kBehaviourPhase, 0u) << int{mount};
    for (int32_t i = 0; i < kSimMounts; ++i) {
      const bool asked = (block_->mounts[i].flags & kMountRequestState8) != 0;
      EXPECT_EQ(asked, mount == 7 && i == 7) << int{mount} << " mount " << i;
    }
  }
}

TEST_F(TurnHoldActionsTest, BriefHoldAndLookingAround) {
  struct Case {
    const char* what;
    uint32_t elapsed;
    int32_t event;
    bool done;
    bool turning;
  };
  const Case cases[] = {{"past 60 ticks", 61, -1, true, false},
                        {"a ready actor", 0, kActorStateReady, true, false},
                        {"a busy actor resets its pad", 0, kActorStateBusy, false, false},
                        {"otherwise it turns to its heading", 60, -1, false, true}};
  for (const Case& c : cases) {
    Fresh();
    unit_->heading = 0.7f;
    SetElapsed(c.elapsed);
    if (c.event >= 0) Accept(kUnit, c.event);
    Step(K::HoldAction10Or9);
    EXPECT_EQ(Done(), c.done) << c.what;
    EXPECT_EQ((unit_->flags & kBehaviourTurning) != 0, c.turning) << c.what;
  }
  // Kind 60 looks around every 300 ticks and never ends by itself.
  Fresh();
  Step(K::ArmyFlag25Hold);
  EXPECT_EQ(unit_->kindCounter, 300u);
  EXPECT_FALSE(Done());
  const uint32_t seed = GetRandomSeed();
  Step(K::ArmyFlag25Hold);
  EXPECT_EQ(GetRandomSeed(), seed);
  // A unit that holds still drops its turn and words, not done.
  Fresh();
  unit_->flags2 = 0x2000u;
  unit_->turnLimit = 1.0f;
  unit_->padWords[0] = 7;
  Step(K::ArmyFlag25Hold);
  EXPECT_EQ(unit_->turnLimit, hxgl::kTwoPi);
  EXPECT_EQ(unit_->padWords[0], 0u);
  EXPECT_FALSE(Done());
}

}  // namespace
