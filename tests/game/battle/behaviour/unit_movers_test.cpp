#include "game/battle/behaviour/unit_movers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/battle_sim_block.h"
#include "tests/support/battle_target_fixture.h"

namespace {

class UnitMoversTest : public BattleTargetTest {
 protected:
  // Every grid cell in area 3, so a point in area 3 has a straight way.
  void StandOnArea3() {
    for (BattleGridCell& cell : data_->grid) {
      cell.routeNodes[0] = 3;
      cell.routeNodes[1] = 3;
      cell.kind = 0;
    }
  }
};

TEST_F(UnitMoversTest, ArrivalIsTheNodeAndTheStopDistance) {
  unit_->node = 3;
  const hxgl::S_VECTOR4 point{10000.0f, 0.0f, 10100.0f, 1.0f};
  EXPECT_FALSE(MoveUnitToward(unit_, point, 3, 100.0f, true));  // exactly at the stop distance
  EXPECT_TRUE(MoveUnitToward(unit_, point, 4, 100.0f, true));   // another node: still on its way
  EXPECT_TRUE(MoveUnitToward(unit_, point, 3, 99.0f, false));
  EXPECT_FALSE(MoveUnitToward(nullptr, point, 3, 0.0f, true));
}

TEST_F(UnitMoversTest, HeldUnitCannotMove) {
  unit_->flags2 |= kUnitHeldInPlace;
  const hxgl::S_VECTOR4 far{10000.0f, 0.0f, 20000.0f, 1.0f};
  EXPECT_FALSE(MoveUnitToward(unit_, far, 3, 120.0f, true));
  unit_->flags &= ~kUnitRuntimeActive;  // only an active unit is held
  EXPECT_TRUE(MoveUnitToward(unit_, far, 3, 120.0f, true));
}

TEST_F(UnitMoversTest, ShorthandsGoToTheGroupAndTheTarget) {
  unit_->target = nullptr;
  EXPECT_FALSE(MoveUnitToTarget(unit_, 120.0f, true));
  unit_->target = target_;
  target_->node = unit_->node;
  EXPECT_TRUE(MoveUnitToTarget(unit_, 120.0f, true));     // 1,000 away
  EXPECT_FALSE(MoveUnitToTarget(unit_, 1000.0f, true));  // within the stop distance
  unit_->group->position = unit_->position;
  unit_->group->node = unit_->node;
  EXPECT_FALSE(MoveUnitToGroup(unit_, 10.0f, true));
  unit_->group = nullptr;
  EXPECT_FALSE(MoveUnitToGroup(unit_, 10.0f, true));
}

}  // namespace

namespace {

// With no way on toward another node the planner hands back the unit's
// own spot: the unit stops there rather than turning to heading 0.
TEST_F(UnitMoversTest, NoWayOnStopsTheUnitWithoutAHeading) {
  unit_->node = 3;
  unit_->heading = 1.0f;
  unit_->turnLimit = 0.5f;
  unit_->padWords[0] = 0x55u;
  const hxgl::S_VECTOR4 west{2000.0f, 0.0f, 10000.0f, 1.0f};
  for (int32_t node : {4, 77}) {
    EXPECT_TRUE(MoveUnitToward(unit_, west, node, 120.0f, false)) << node;
    EXPECT_EQ(unit_->turnLimit, hxgl::kTwoPi) << node;
    EXPECT_EQ(unit_->padWords[0], 0u) << node;
  }
}

}  // namespace

namespace {

// The way ahead of the unit is barred in every direction: it stands on a
// ledge 1,000 above the ground, so every step ahead drops. The point lies
// 1,000 ahead (+z) in the unit's node.
class BlockedMoverTest : public UnitMoversTest {
 protected:
  void SetUp() override {
    UnitMoversTest::SetUp();
    StandOnArea3();
    unit_->position.y = 1000.0f;
    unit_->node = 3;
    unit_->padWords[0] = 0x55u;
    GetUnitMoverOps() = UnitMoverOps{};
  }
  void TearDown() override {
    GetUnitMoverOps() = UnitMoverOps{};
    UnitMoversTest::TearDown();
  }
  static constexpr hxgl::S_VECTOR4 kAhead{10000.0f, 0.0f, 11000.0f, 1.0f};
};

TEST_F(BlockedMoverTest, ABlockedWayTurnsInPlaceOrStopsForTheSimpleMover) {
  struct Case {
    const char* what;
    float heading;
    bool mounted;
    bool needsSimple;
    bool onItsWay;
    uint32_t pad;        // the request word left on the pad
    bool keepsRequest;   // the turning step keeps its request
    bool stopped;        // flag word 0x200000
  };
  const Case cases[] = {
      {"a wide turn is made in place, the word emptied", hxgl::kHalfPi, false, false, true, 0u, false, false},
      {"a narrow turn on foot takes the plain turn", 0.2f, false, false, true, 0u, false, false},
      {"a mounted unit starts a turning step", 0.2f, true, false, true, 0x1000002u, false, false},
      {"a mounted unit that needs the simple mover stops", 0.2f, true, true, false, 0x55u, false, true},
  };
  for (const Case& c : cases) {
    unit_->heading = c.heading;
    unit_->padWords[0] = 0x55u;
    unit_->flags = kUnitRuntimeActive;
    Action(kUnit).events = c.mounted ? uint64_t{1} << kActorEventMounted : 0;
    GetUnitMoverOps().needsSimpleMover = nullptr;
    if (c.needsSimple) GetUnitMoverOps().needsSimpleMover = [](const UnitRuntimeRecord*) { return true; };
    EXPECT_EQ(MoveUnitToward(unit_, kAhead, 3, 120.0f, false), c.onItsWay) << c.what;
    EXPECT_EQ(unit_->padWords[0], c.pad) << c.what;
    EXPECT_EQ((unit_->flags & kBehaviourKeepRequest) != 0, c.keepsRequest) << c.what;
    EXPECT_EQ((unit_->flags & kUnitMoverStopped) != 0, c.stopped) << c.what;
    if (c.onItsWay) {
      EXPECT_LT(std::fabs(unit_->turnLimit), 0.5f) << c.what;  // toward the path point ahead
    }
  }
}

// The mounted unit's turning step is the plain turn start: it does not
// take the actor's special mode over into the unit's flags, which the
// strike kinds read as their charge turn.
TEST_F(BlockedMoverTest, AMountedTurningStepLeavesTheActorsModeAlone) {
  simServices_->actorMode = [](int32_t) { return int32_t{2}; };
  unit_->heading = 0.2f;
  unit_->flags = kUnitRuntimeActive;
  Action(kUnit).events = uint64_t{1} << kActorEventMounted;
  EXPECT_TRUE(MoveUnitToward(unit_, kAhead, 3, 120.0f, false));
  EXPECT_EQ(unit_->padWords[0], 0x1000002u);
  EXPECT_EQ(unit_->flags & kBehaviourActorSpecialMode, 0u);
}

TEST_F(UnitMoversTest, AWallAheadWithoutADropLeavesTheWayFree) {
  // The stage's wall trace stops every ray, but no step ahead drops or
  // crosses a closed link: the heading is requested with an empty word.
  actorServices_->stageGridSegmentBlocked = [](const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*, int32_t, int32_t,
                                               float) { return true; };
  StandOnArea3();
  unit_->node = 3;
  unit_->heading = 0.2f;
  unit_->padWords[0] = 0x55u;
  const hxgl::S_VECTOR4 ahead{10000.0f, 0.0f, 11000.0f, 1.0f};
  EXPECT_TRUE(MoveUnitToward(unit_, ahead, 3, 120.0f, false));
  EXPECT_EQ(unit_->padWords[0], 0u);
  EXPECT_NE(unit_->flags & kBehaviourTurning, 0u);
  EXPECT_LT(std::fabs(unit_->turnLimit), 0.5f);
}

TEST_F(BlockedMoverTest, TheCollisionAvoidanceOfAMountedUnitTakesOverTheStep) {
  Accept(kUnit, kActorEventMounted);
  GetUnitMoverOps().avoidCollision = [](UnitRuntimeRecord*, float) { return true; };
  EXPECT_TRUE(MoveUnitToward(unit_, kAhead, 3, 120.0f, false));
  EXPECT_EQ(unit_->turnLimit, hxgl::kTwoPi);  // nothing else was ordered
  EXPECT_EQ(unit_->padWords[0], 0x55u);
  // On foot the avoidance is not asked.
  Action(kUnit).events = 0;
  unit_->heading = 0.2f;
  EXPECT_TRUE(MoveUnitToward(unit_, kAhead, 3, 120.0f, false));
  EXPECT_LT(std::fabs(unit_->turnLimit), 0.5f);
}

TEST_F(UnitMoversTest, TheSimpleAndPlainMoversAtAPathPointAlreadyReached) {
  // Toward another node there is no way on: the planner gives the unit's
  // own spot. The simple mover ends the kind there; the plain mover and
  // the full one only stop the unit.
  unit_->node = 3;
  const hxgl::S_VECTOR4 west{2000.0f, 0.0f, 10000.0f, 1.0f};
  struct Case {
    const char* what;
    bool simpleBit;
    bool plain;
    bool done;
  };
  const Case cases[] = {{"the full mover", false, false, false},
                        {"second flag bit 21 takes the simple mover", true, false, true},
                        {"the plain mover ignores bit 21", true, true, false}};
  for (const Case& c : cases) {
    unit_->flags = kUnitRuntimeActive;
    unit_->flags2 = c.simpleBit ? kUnitUsesSimpleMover : 0u;
    const bool moving = c.plain ? MoveUnitTowardPlain(unit_, west, 4, 120.0f) : MoveUnitToward(unit_, west, 4, 120.0f, true);
    EXPECT_TRUE(moving) << c.what;
    EXPECT_EQ((unit_->flags & kBehaviourDone) != 0, c.done) << c.what;
    EXPECT_EQ(unit_->turnLimit, hxgl::kTwoPi) << c.what;
  }
  // Arrival answers false on every mover.
  unit_->flags2 = 0;
  EXPECT_FALSE(MoveUnitTowardSimple(unit_, unit_->position, 3, 10.0f));
  EXPECT_FALSE(MoveUnitTowardPlain(unit_, unit_->position, 3, 10.0f));
}

TEST_F(UnitMoversTest, TheSimpleMoverTurnsPlainlyTowardAFarPoint) {
  StandOnArea3();
  unit_->node = 3;
  unit_->flags2 = kUnitUsesSimpleMover;
  unit_->padWords[0] = 0x55u;
  unit_->heading = 1.0f;
  const hxgl::S_VECTOR4 ahead{10000.0f, 0.0f, 11000.0f, 1.0f};
  EXPECT_TRUE(MoveUnitToward(unit_, ahead, 3, 120.0f, true));
  EXPECT_LT(std::fabs(unit_->turnLimit), 0.5f);
  EXPECT_EQ(unit_->padWords[0], 0u);  // the plain turn, not a run
}

// A mounted unit's own avoidance is the random turn in place: one draw in
// five above 79 turns a unit more than pi/4 off its way where it stands
// (SetHoldTurn: no pending turn marker); any other draw leaves the free way
// to the requested heading (the turn marker set). On foot nothing is drawn.
TEST_F(UnitMoversTest, AMountedUnitMayTurnInPlaceBeforeItMoves) {
  StandOnArea3();
  GetUnitMoverOps() = UnitMoverOps{};
  const hxgl::S_VECTOR4 ahead{10000.0f, 0.0f, 11000.0f, 1.0f};
  const uint32_t turns = SeedWhoseDrawIs([](uint32_t r) { return r % 100 > 79; });
  const uint32_t stays = SeedWhoseDrawIs([](uint32_t r) { return r % 100 <= 79; });
  struct Case {
    const char* what;
    bool mounted;
    float heading;
    uint32_t seed;
    bool pendingTurn;
    bool draws;
  } const cases[] = {
      {"the draw turns it in place", true, hxgl::kHalfPi, turns, false, true},
      {"another draw requests the heading", true, hxgl::kHalfPi, stays, true, true},
      {"within pi/4 the draw does not turn it", true, 0.2f, turns, true, true},
      {"on foot nothing is drawn", false, hxgl::kHalfPi, turns, true, false},
  };
  for (const Case& c : cases) {
    unit_->node = 3;
    unit_->flags = kUnitRuntimeActive;
    unit_->heading = c.heading;
    Action(kUnit).events = c.mounted ? uint64_t{1} << kActorEventMounted : 0;
    SetRandomSeed(c.seed);
    EXPECT_TRUE(MoveUnitToward(unit_, ahead, 3, 120.0f, false)) << c.what;
    EXPECT_EQ((unit_->flags & kBehaviourTurning) != 0, c.pendingTurn) << c.what;
    EXPECT_LT(std::fabs(unit_->turnLimit), 0.5f) << c.what;
    EXPECT_EQ(GetRandomSeed() != c.seed, c.draws) << c.what;
  }
}

// When the planner finds no open way nearer than the point itself (here:
// the unit's own coarse cell is taken), the heading straight at it is
// turned around the obstacles: with a wall in every direction none of the
// turned tries passes, the heading is drawn and the unit's turned-aside
// flag is set. With its own cell free the planner finds a way, and the
// same walls leave the heading straight at the point.
TEST_F(UnitMoversTest, AHeadingWithoutAnOpenWayIsTurnedAroundTheObstacles) {
  actorServices_->stageGridSegmentBlocked = [](const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*, int32_t, int32_t,
                                               float) { return true; };
  StandOnArea3();
  const hxgl::S_VECTOR4 ahead{10000.0f, 0.0f, 11000.0f, 1.0f};
  const CoarseCell own = CoarseCellAt(unit_->position);
  for (const bool taken : {false, true}) {
    unit_->node = 3;
    unit_->flags = kUnitRuntimeActive;
    unit_->heading = 0.0f;
    block_->workArea[own.z * (kSimOccupancySide / 8) + own.x / 8] = taken ? static_cast<uint8_t>(1u << (own.x % 8)) : 0;
    SetRandomSeed(77);
    EXPECT_TRUE(MoveUnitToward(unit_, ahead, 3, 120.0f, false)) << taken;
    EXPECT_EQ((unit_->flags & kUnitHeadingAvoided) != 0, taken) << taken;
    EXPECT_EQ(GetRandomSeed() != 77u, taken) << "only the drawn heading steps the generator";
    if (!taken) {
      EXPECT_LT(std::fabs(unit_->turnLimit), 0.5f);
    }
  }
}

}  // namespace
