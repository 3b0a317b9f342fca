/*
 * Checks, with GoogleTest, how battle units judge places and choose headings: closed cells, rays,
 * ground height, detours round walls, turns in place and mount holds. The tests write straight
 * into the fixture's units and grid and install small stage callbacks, so that one cell, wall or
 * height decides the answer. HeadingWalls keeps its state in function statics that outlive a test,
 * so the blocked list must be set or cleared before a test relies on it. Random behaviour is
 * pinned by seeding the shared generator, replaying the draw, then comparing the generator's state
 * or next value, which makes an extra draw fail.
 */
#include "game/battle/behaviour/heading_place_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"

#include "game/battle/behaviour/record_sync.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/sim/sim_list.h"
#include "tests/support/battle_target_fixture.h"

namespace {

using HeadingPlaceTest = BattleTargetTest;

TEST_F(HeadingPlaceTest, ClosedCellsFollowTheStageButNotTheFirstAreaOfASharedCell) {
  const hxgl::S_VECTOR4 p{10100.0f, 0.0f, 11100.0f, 1.0f};
  EXPECT_FALSE(IsPointCellBlocked(p));
  // Stage cells are 250 units wide here: 10100 / 250 gives 40 and 11100 / 250 gives 44, so p falls
  // in the closed cell, while x = 10300 gives 41 and stays open.
  simServices_->isStageCellBlocked = [](int32_t x, int32_t z) { return x == 40 && z == 44; };
  EXPECT_TRUE(IsPointCellBlocked(p));
  EXPECT_FALSE(IsPointCellBlocked({10300.0f, 0.0f, 11100.0f, 1.0f}));
  // A shared cell is never blocked by the stage.
  BattleGridCell& cell = data_->grid[11 * 128 + 10];
  // The grid cell is 1000 units wide, so the same point lies in column 10 of row 11. Two different
  // route nodes together with this kind make the cell shared, and that outranks the stage
  // callback, which still reports it closed.
  cell.kind = 5;
  cell.routeNodes[0] = 3;
  cell.routeNodes[1] = 4;
  EXPECT_FALSE(IsPointCellBlocked(p));
  // A target high up in a closed cell is out of reach.
  cell.kind = 0;
  // The stage callback still closes this cell, so only height separates the two checks: 350 is out
  // of reach and 250 is not, which puts the limit between them.
  target_->position = hxgl::S_VECTOR4{10100.0f, 350.0f, 11100.0f, 1.0f};
  EXPECT_FALSE(IsTargetReachable(target_, unit_));
  target_->position.y = 250.0f;
  EXPECT_TRUE(IsTargetReachable(target_, unit_));
}

TEST_F(HeadingPlaceTest, AreaUnderAPointAndCoarseCells) {
  data_->grid[11 * 128 + 10].routeNodes[0] = 6;
  data_->grid[11 * 128 + 10].routeNodes[1] = 6;
  EXPECT_EQ(FindRouteNodeAt({10500.0f, 0.0f, 11500.0f, 1.0f}), 6);
  // Coarse cells are also 250 wide: 10010, 10240 and 10249 all divide to 40, while 10250 starts
  // cell 41. The differing y of 9 shows that height plays no part.
  EXPECT_TRUE(IsSameCoarseCell({10010.0f, 0.0f, 10010.0f, 1.0f}, {10240.0f, 9.0f, 10249.0f, 1.0f}));
  EXPECT_FALSE(IsSameCoarseCell({10010.0f, 0.0f, 10010.0f, 1.0f}, {10250.0f, 0.0f, 10010.0f, 1.0f}));
}

TEST_F(HeadingPlaceTest, ReleasingATargetLeavesItsAttackersAndThePlayersCount) {
  int32_t storage[4] = {};
  UseSimListStorage(&target_->list, storage, 4);
  PushSimList(&target_->list, 12 | (3 << 16));
  // An entry holds the attacker's index in its low 16 bits. The unit's own entry goes in second,
  // after the unrelated attacker 12, so the release has to find it by index and leave 12 in place.
  PushSimList(&target_->list, kUnit | (3 << 16));
  target_->flags2 |= kUnitRuntimeKeepsAttackers;
  Bind(target_);
  SetPlayers(150, kTarget);
  // Static so that the lambda can reach the array without a capture; the values would survive a
  // repeated run, hence the explicit reset.
  static int32_t changes[2];
  changes[0] = changes[1] = 0;
  simServices_->addPlayerAttackers = [](int32_t player, int32_t delta) { changes[player] += delta; };
  unit_->role = 0;
  unit_->flags |= kUnitRuntimeHasTarget;
  unit_->coolDown = 7;
  ReleaseRuntimeTargets(unit_);
  EXPECT_EQ(target_->list.count, 1);
  EXPECT_EQ(storage[0] & 0xFFFF, 12);
  EXPECT_EQ(changes[0], 0);
  EXPECT_EQ(changes[1], -1);
  EXPECT_EQ(unit_->target, nullptr);
  EXPECT_EQ(unit_->flags & kUnitRuntimeHasTarget, 0u);
  EXPECT_EQ(unit_->coolDown, 0);
  // Without a target only the unit's own fields change.
  ReleaseRuntimeTargets(unit_);
  EXPECT_EQ(changes[1], -1);
  ReleaseRuntimeTargets(nullptr);
  // The list points at the local storage array, so it is detached before that array goes out of
  // scope.
  target_->list = SimList{};
}

// The stage's wall trace blocks rays whose heading is one of the listed
// angles; it keeps the last segment it was asked about.
struct HeadingWalls {
  static std::vector<float>& Blocked() {
    static std::vector<float> angles;
    return angles;
  }
  static hxgl::S_VECTOR4& LastEnd() {
    static hxgl::S_VECTOR4 end{};
    return end;
  }
  static int32_t& LastMode() {
    static int32_t mode = -1;
    return mode;
  }
  static bool Trace(const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, int32_t, int32_t mode, float) {
    LastEnd() = *to;
    LastMode() = mode;
    // With x as the first argument, heading 0 points along +z and positive angles swing towards
    // +x.
    const float angle = std::atan2(to->x - from->x, to->z - from->z);
    for (float blocked : Blocked()) {
      // Comparing through AngleDifference makes headings on either side of pi match, and the
      // tolerance absorbs the rounding from rebuilding the angle out of end points.
      if (std::fabs(AngleDifference(angle, blocked)) < 1e-3f) return true;
    }
    return false;
  }
};

TEST_F(HeadingPlaceTest, AvoidedHeadingsTurnOneWayBySide) {
  HeadingWalls::Blocked().clear();
  actorServices_->stageGridSegmentBlocked = &HeadingWalls::Trace;
  constexpr float kQuarter = 0.7853982f;
  // A free way is kept and leaves the avoided bit alone.
  unit_->flags &= ~kUnitHeadingAvoided;
  EXPECT_FLOAT_EQ(AvoidObstacleHeading(unit_, 0.5f), 0.5f);
  EXPECT_EQ(unit_->flags & kUnitHeadingAvoided, 0u);

  struct Case {
    const char* name;
    int32_t side;
    std::vector<float> blocked;
    float expected;
  };
  // The search starts at the first blocked angle and steps by pi/4 in the direction the side
  // picks. In the first row 0 and -pi/4 are blocked, so -pi/2 is the first free heading; in the
  // last, 3.0 steps past pi and the expected result is brought back by 2 pi to about -1.71.
  const Case cases[] = {
      {"side bit 0 clear turns clockwise", 0, {0.0f, -kQuarter}, -2.0f * kQuarter},
      {"side bit 0 set turns counter-clockwise", 1, {0.0f}, kQuarter},
      {"wrapping past pi", 1, {3.0f, 3.0f + kQuarter - 2.0f * hxgl::kPi}, 3.0f + 2.0f * kQuarter - 2.0f * hxgl::kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_->units[kUnit].side = c.side;
    HeadingWalls::Blocked() = c.blocked;
    unit_->flags &= ~kUnitHeadingAvoided;
    EXPECT_NEAR(AvoidObstacleHeading(unit_, c.blocked[0]), c.expected, 1e-4f);
    EXPECT_NE(unit_->flags & kUnitHeadingAvoided, 0u);
  }

  // Boxed in: one draw gives an angle in [-pi, pi).
  HeadingWalls::Blocked().clear();
  // Eight headings pi/4 apart cover the full circle from 0.2, so no step of the search finds a
  // free way.
  for (int32_t i = 0; i < 8; ++i) HeadingWalls::Blocked().push_back(0.2f + static_cast<float>(i) * kQuarter);
  SetRandomSeed(1234);
  // Takes the draw in advance; reseeding then hands the same value to the function. A draw of
  // 32768 would map to heading 0.
  const uint32_t draw = NextRandom();
  SetRandomSeed(1234);
  const float angle = AvoidObstacleHeading(unit_, 0.2f);
  EXPECT_FLOAT_EQ(angle, static_cast<float>(draw) * 2.0f * hxgl::kPi / 65536.0f - hxgl::kPi);
  // Exactly one draw was taken.
  const uint32_t after = NextRandom();
  SetRandomSeed(1234);
  NextRandom();
  EXPECT_EQ(after, NextRandom());
}

// A seed whose next draw does (or does not) give the in-place turn's one
// chance in five.
uint32_t SeedWithTurnDraw(bool turns) {
  for (uint32_t seed = 1;; ++seed) {
    SetRandomSeed(seed);
    // Residues 80 to 99 hit, which is 20 in 100. The generator is left one draw further on, so
    // callers must seed it again with the returned value.
    if ((NextRandom() % 100u > 79u) == turns) return seed;
  }
}

TEST_F(HeadingPlaceTest, AnInPlaceTurnTakesOneDrawInFiveAndMoreThanAQuarterTurn) {
  constexpr float kWanted = 1.0f;
  struct Case {
    const char* name;
    bool draws;
    float heading;
    bool guard;
    bool turns;
  };
  // The wanted heading is 1.0, so the rows differ from it by 1.0 or 0.5 radians; the threshold
  // lies between those, well below a right angle of 1.57.
  const Case cases[] = {
      {"a hitting draw and a wide angle", true, 0.0f, false, true},
      {"a guard keeps its request marked", true, 0.0f, true, true},
      {"a missing draw", false, 0.0f, false, false},
      {"within a quarter turn", true, 0.5f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unit_->heading = c.heading;
    // A full circle serves as the untouched value: a turn replaces it with the wanted heading, and
    // a refusal must leave it alone.
    unit_->turnLimit = 2.0f * hxgl::kPi;
    unit_->flags = kUnitRuntimeActive;
    unit_->flags2 = c.guard ? kBehaviourHoldsTurn : 0u;
    const uint32_t seed = SeedWithTurnDraw(c.draws);
    SetRandomSeed(seed);
    NextRandom();
    const uint32_t afterOneDraw = GetRandomSeed();
    SetRandomSeed(seed);
    EXPECT_EQ(MaybeTurnInPlace(unit_, kWanted), c.turns);
    EXPECT_EQ(GetRandomSeed(), afterOneDraw) << "the draw is taken whatever the angle";
    EXPECT_FLOAT_EQ(unit_->turnLimit, c.turns ? kWanted : 2.0f * hxgl::kPi);
    const uint32_t marks = kBehaviourTurning | kBehaviourKeepRequest;
    EXPECT_EQ(unit_->flags & marks, c.turns && c.guard ? marks : 0u);
  }
}

TEST_F(HeadingPlaceTest, RaysReachTheStageTraceUnclamped) {
  HeadingWalls::Blocked().clear();
  actorServices_->stageGridSegmentBlocked = &HeadingWalls::Trace;
  const hxgl::S_VECTOR4 p{500.0f, 10.0f, 500.0f, 1.0f};
  EXPECT_FALSE(IsRayBlocked(p, hxgl::kPi, 1000.0f));
  EXPECT_EQ(HeadingWalls::LastMode(), 2);
  // From z = 500, heading pi over 1000 units ends at z = -500, outside the world, and the trace
  // must receive that end as it is.
  EXPECT_NEAR(HeadingWalls::LastEnd().z, -500.0f, 1e-2f);
  EXPECT_FLOAT_EQ(HeadingWalls::LastEnd().y, 10.0f);
  HeadingWalls::Blocked() = {hxgl::kPi};
  EXPECT_TRUE(IsRayBlocked(p, hxgl::kPi, 1000.0f));
}

// The ground under a point is the highest of the collision surface (only
// above 0), the terrain and the stage's height objects, never below 0;
// outside the battle world it is 0 whatever lies there.
TEST_F(HeadingPlaceTest, TheGroundHeightIsTheHighestOfTheStagesHeights) {
  struct Case {
    const char* name;
    float collision, terrain, stage;
    hxgl::S_VECTOR4 point;
    float height;
  };
  // The rows expect exact equality, since the chosen height is passed through without arithmetic.
  const hxgl::S_VECTOR4 inside{500.0f, 10.0f, 500.0f, 1.0f};
  const Case cases[] = {
      {"the terrain", 0.0f, 120.0f, 0.0f, inside, 120.0f},
      {"a deck over the terrain", 300.0f, 120.0f, 0.0f, inside, 300.0f},
      {"a height object over both", 300.0f, 120.0f, 450.0f, inside, 450.0f},
      {"all below 0", -50.0f, -20.0f, -5.0f, inside, 0.0f},
      {"a negative collision answer is no surface", -50.0f, 30.0f, 0.0f, inside, 30.0f},
      {"below the world's floor", 300.0f, 120.0f, 450.0f, {500.0f, -1.0f, 500.0f, 1.0f}, 0.0f},
      {"past the world's end", 300.0f, 120.0f, 450.0f, {128000.0f, 10.0f, 500.0f, 1.0f}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Static so that the captureless lambdas can read the current row's heights.
    static float collision, terrain, stage;
    collision = c.collision;
    terrain = c.terrain;
    stage = c.stage;
    actorServices_->collisionHeightAt = [](const hxgl::S_VECTOR4*) { return collision; };
    actorServices_->terrainHeightAt = [](const hxgl::S_VECTOR4*) { return terrain; };
    actorServices_->stageGridHeightAt = [](const hxgl::S_VECTOR4*) { return stage; };
    EXPECT_EQ(GetBattleGroundHeight(c.point), c.height);
  }
}

TEST_F(HeadingPlaceTest, HeightReachMargins) {
  block_->categories.categories[kCategory].words[0] = 1000;
  unit_->position.y = 100.0f;
  struct Case {
    const char* name;
    bool active;
    bool longReach;
    float height;
    float margin;
  };
  // The reach is 1000 and the unit stands at 100. Height 600 is 500 above it, leaving 1000 - 500 =
  // 500; height 1500 is 1400 above, so the margin stops at 0. For -20000 the same sum would give
  // 21100, but the result is held at 10000. The answer -1 marks a unit that has no such reach, as
  // distinct from one whose margin is used up.
  const Case cases[] = {
      {"inactive", false, true, 0.0f, -1.0f},
      {"without the reach bit", true, false, 0.0f, -1.0f},
      {"a little above", true, true, 600.0f, 500.0f},
      {"beyond the reach", true, true, 1500.0f, 0.0f},
      {"far below", true, true, -20000.0f, 10000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unit_->flags = c.active ? (unit_->flags | kUnitRuntimeActive) : (unit_->flags & ~kUnitRuntimeActive);
    unit_->flags2 = c.longReach ? kUnitLongReach : 0u;
    EXPECT_FLOAT_EQ(GetHeightReachMargin(unit_, c.height), c.margin);
  }
}

// The mount hold needs an active elite unit that is mounted and riding an
// actor of the mount range; a unit that rides nothing never holds.
TEST_F(HeadingPlaceTest, AMountHoldNeedsAnEliteRiderOnAMount) {
  constexpr int32_t kRidingEvent = 16;
  struct Case {
    const char* name;
    bool active;
    bool elite;
    bool mounted;
    bool riding;
  };
  // The first four rows each drop one condition. The last meets all four flags and still expects
  // false, because accepting the riding event does not by itself supply an actor to ride.
  const Case cases[] = {
      {"not mounted", true, true, false, true},
      {"mounted but not riding", true, true, true, false},
      {"not elite", true, false, true, true},
      {"inactive", false, true, true, true},
      {"riding no actor at all", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unit_->flags = c.active ? (unit_->flags | kUnitRuntimeActive) : (unit_->flags & ~kUnitRuntimeActive);
    unit_->flags2 = c.elite ? kUnitElite : 0u;
    // Events accepted for the previous row would otherwise carry over and make this one look
    // mounted or riding.
    Action(kUnit).events = 0;
    if (c.mounted) Accept(kUnit, kActorEventMounted);
    if (c.riding) Accept(kUnit, kRidingEvent);
    EXPECT_FALSE(IsMountHoldWanted(unit_));
  }
  EXPECT_FALSE(IsMountHoldWanted(nullptr));
}

}  // namespace
