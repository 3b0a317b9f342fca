#include "game/battle/behaviour/mount_moves.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/battle/behaviour/mount_states.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "tests/support/battle_mount_fixture.h"

namespace {

constexpr uint32_t kWalkWord = 0x10000020u;

// Mount 4 at (20500, 20500) facing +z, on area 3 whose point lies 5,000
// ahead.
class MountMovesTest : public BattleMountTest {
 protected:
  void SetUp() override {
    BattleMountTest::SetUp();
    GetMountMoveOps() = MountMoveOps{};
    Walled() = false;
    simServices_->isStageCellBlocked = [](int32_t, int32_t) { return Walled(); };
    mount_ = &Mount(4);
    mount_->facing = 0.0f;
    RouteNode(3).position[0] = 20500.0f;
    RouteNode(3).position[2] = 25500.0f;
  }
  void TearDown() override {
    GetMountMoveOps() = MountMoveOps{};
    BattleMountTest::TearDown();
  }
  static bool& Walled() {
    static bool walled = false;
    return walled;
  }
  BattleRouteNodeRecord& RouteNode(int32_t node) { return data_->routeNodes[node]; }
  void Run(int32_t state) { Run(state, GetMountStepOps()); }
  void Run(int32_t state, const MountStepOps& ops) {
    mount_->state = state;
    MountEntryHandlers()[state](mount_, ops);
  }
  bool Done() const { return (mount_->flags & kMountStateDone) != 0; }
  bool Walking() const { return mount_->padWords[0] == kWalkWord; }
  bool Turning() const { return (mount_->flags & kMountKeepTurnTarget) != 0 && mount_->turnTarget != hxgl::kTwoPi; }
  void Fresh() {
    mount_->flags = 0;
    mount_->padWords[0] = 0;
    mount_->turnTarget = hxgl::kTwoPi;
    mount_->facing = 0.0f;
    mount_->stateEnteredAt = block_->tick;
    Walled() = false;
  }
  // The owner, unit 30 of group 1, at (x, z) on area 3.
  UnitRuntimeRecord& OwnerAt(float x, float z) {
    Group(1, 1);
    UnitRuntimeRecord& owner = Unit(30, 1, 1, x, z);
    owner.node = 3;
    mount_->ownerUnit = 30;
    return owner;
  }
  MountRecord* mount_ = nullptr;
};

TEST_F(MountMovesTest, TheMoversWalkTurnOrArrive) {
  struct Case {
    const char* what;
    bool probe;
    float facing;
    bool walled;
    bool walks;
  };
  const Case cases[] = {
      {"plain, narrow: walks", false, 0.2f, false, true},
      {"plain, wide: turns", false, 1.5f, false, false},
      {"plain ignores the probe", false, 0.2f, true, true},
      {"probe clear, narrow: walks", true, 0.2f, false, true},
      {"probe clear, wide: turns", true, 1.5f, false, false},
      {"probe blocked: turns", true, 0.2f, true, false},
  };
  const hxgl::S_VECTOR4 ahead{20500.0f, 0.0f, 23000.0f, 1.0f};
  // The goal itself as the path point: behind closed cells the planner
  // would ask for the heading to be turned (APathStepWithoutAnOpenWay...);
  // and no random turn in place (AMountMayTurnInPlaceBeforeItMoves).
  GetMountMoveOps().nextPathPoint = nullptr;
  GetMountMoveOps().avoidCollision = nullptr;
  for (const Case& c : cases) {
    Fresh();
    mount_->facing = c.facing;
    Walled() = c.walled;
    const bool moving = c.probe ? MoveFreeActorToward(mount_, ahead, 3, 120.0f)
                                : MoveFreeActorTowardPlain(mount_, ahead, 3, 120.0f);
    EXPECT_TRUE(moving) << c.what;
    EXPECT_EQ(Walking(), c.walks) << c.what;
    EXPECT_EQ(Turning(), !c.walks) << c.what;
  }
  // Arrival: the area under the mount within the arrive distance.
  Fresh();
  EXPECT_FALSE(MoveFreeActorToward(mount_, ahead, 3, 2500.0f));
  EXPECT_TRUE(MoveFreeActorToward(mount_, ahead, 4, 2500.0f));  // not its area
  // A path point already reached stops the mount, still on its way.
  GetMountMoveOps().nextPathPoint = [](MountRecord* m, const hxgl::S_VECTOR4&, int32_t, hxgl::S_VECTOR4* out,
                                       int32_t* node, bool* adjust) {
    *out = m->position;
    *node = 3;
    *adjust = false;
    return true;
  };
  mount_->padWords[0] = kWalkWord;
  EXPECT_TRUE(MoveFreeActorToward(mount_, ahead, 3, 120.0f));
  EXPECT_EQ(mount_->padWords[0], 0u);
  EXPECT_EQ(mount_->turnTarget, hxgl::kTwoPi);
  // The avoidance takes the step of either mover.
  GetMountMoveOps().nextPathPoint = nullptr;
  GetMountMoveOps().avoidCollision = [](MountRecord*, float) { return true; };
  for (bool probe : {true, false}) {
    Fresh();
    EXPECT_TRUE(probe ? MoveFreeActorToward(mount_, ahead, 3, 120.0f) : MoveFreeActorTowardPlain(mount_, ahead, 3, 120.0f));
    EXPECT_FALSE(Walking()) << "probe " << probe;
    EXPECT_FALSE(Turning()) << "probe " << probe;
  }
}

// A path step that found no open way nearer than its point asks for the
// heading to be turned: ChooseMountHeading, which with every cell closed
// ends on one drawn heading. Without the request the plain mover walks
// straight at the point and draws nothing.
TEST_F(MountMovesTest, APathStepWithoutAnOpenWayTurnsTheHeading) {
  static bool asks = false;
  GetMountMoveOps().nextPathPoint = [](MountRecord*, const hxgl::S_VECTOR4&, int32_t, hxgl::S_VECTOR4* out,
                                       int32_t* node, bool* adjust) {
    *out = hxgl::S_VECTOR4{20500.0f, 0.0f, 23000.0f, 1.0f};
    *node = 3;
    *adjust = asks;
    return true;
  };
  GetMountMoveOps().avoidCollision = nullptr;
  const hxgl::S_VECTOR4 goal{20500.0f, 0.0f, 25000.0f, 1.0f};
  for (const bool ask : {false, true}) {
    Fresh();
    Walled() = true;
    asks = ask;
    SetRandomSeed(91);
    EXPECT_TRUE(MoveFreeActorTowardPlain(mount_, goal, 3, 120.0f)) << ask;
    EXPECT_EQ(GetRandomSeed() != 91u, ask) << "only the turned heading draws";
  }
}

// The movers' own avoidance is the mount steering's random turn in place:
// one draw always; 90 or more with the way more than pi/4 off the facing
// turns the mount where it stands (the keep flag cleared), any other draw
// leaves the wide turn to the mover (the keep flag set).
TEST_F(MountMovesTest, AMountMayTurnInPlaceBeforeItMoves) {
  GetMountMoveOps().nextPathPoint = nullptr;
  const hxgl::S_VECTOR4 ahead{20500.0f, 0.0f, 23000.0f, 1.0f};
  enum class Ends { InPlace, Turning, Walking };
  struct Case {
    const char* what;
    float facing;
    bool high;  // the draw is 90 or more
    Ends ends;
  } const cases[] = {
      {"the draw turns it in place", 1.5f, true, Ends::InPlace},
      {"another draw leaves the turn to the mover", 1.5f, false, Ends::Turning},
      {"within pi/4 it walks on", 0.2f, true, Ends::Walking},
  };
  for (const bool probe : {true, false}) {
    for (const Case& c : cases) {
      Fresh();
      mount_->facing = c.facing;
      SeedNextDraw([&c](uint32_t r) { return (r % 100 >= 90) == c.high; });
      const uint32_t seed = GetRandomSeed();
      EXPECT_TRUE(probe ? MoveFreeActorToward(mount_, ahead, 3, 120.0f) : MoveFreeActorTowardPlain(mount_, ahead, 3, 120.0f))
          << c.what;
      EXPECT_NE(GetRandomSeed(), seed) << c.what;
      EXPECT_EQ(Walking(), c.ends == Ends::Walking) << c.what;
      EXPECT_EQ(Turning(), c.ends == Ends::Turning) << c.what;
      if (c.ends == Ends::InPlace) {
        EXPECT_NEAR(mount_->turnTarget, 0.0f, 0.01f) << c.what;
        EXPECT_EQ(mount_->flags & kMountKeepTurnTarget, 0u) << c.what;
      }
    }
  }
}

TEST_F(MountMovesTest, WanderingPicksAPoint500AheadAndEnds) {
  Fresh();
  mount_->targetPoint = mount_->position;  // nearer than 200: a new point
  Run(1);
  EXPECT_FALSE(Done());
  EXPECT_NEAR(std::hypot(mount_->targetPoint.x - 20500.0f, mount_->targetPoint.z - 20500.0f), 500.0f, 1.0f);
  const float heading = std::atan2(mount_->targetPoint.x - 20500.0f, mount_->targetPoint.z - 20500.0f);
  EXPECT_LE(std::fabs(heading), 120.0f * hxgl::kPi / 180.0f);
  // Past 120 ticks the wander ends.
  block_->tick += 121;
  Run(1);
  EXPECT_TRUE(Done());
}

TEST_F(MountMovesTest, FollowingTheOwner) {
  Fresh();
  Run(2);
  EXPECT_TRUE(Done());  // no owner
  Fresh();
  OwnerAt(20500.0f, 24000.0f);
  Run(2);
  EXPECT_FALSE(Done());  // on its way
  EXPECT_TRUE(Walking());
  // Beside the owner (a player's that passes the follow test and asked
  // for it) it faces the owner, turning back at most ten times.
  Fresh();
  UnitRuntimeRecord& owner = OwnerAt(20500.0f, 20700.0f);
  owner.flags |= kUnitRuntimeActorBound;
  GetMountMoveOps().passesFollowTest = [](const UnitRuntimeRecord*) { return true; };
  GetMountMoveOps().ownerPlayerOptionBit2 = [](const UnitRuntimeRecord*) { return true; };
  Run(2);
  EXPECT_FALSE(Done());
  EXPECT_TRUE(Turning());
  EXPECT_NEAR(mount_->turnTarget, 0.0f, 1e-3f);
  int32_t frames = 0;
  while (!Done() && frames < 20) {
    Run(2);
    ++frames;
  }
  EXPECT_EQ(frames, 11);
  // Without the player's option it is done at once.
  Fresh();
  GetMountMoveOps().ownerPlayerOptionBit2 = nullptr;
  Run(2);
  EXPECT_TRUE(Done());
}

TEST_F(MountMovesTest, FleeingThenTurningToTheOwner) {
  Fresh();
  OwnerAt(20500.0f, 22000.0f);
  Run(3);
  EXPECT_FALSE(Done());
  EXPECT_TRUE(Turning());  // away from the owner: a turn wider than pi/4
  EXPECT_GT(std::fabs(mount_->turnTarget), hxgl::kHalfPi);
  // Past 120 ticks: facing away it turns to the owner; facing it, done.
  Fresh();
  block_->tick += 121;
  mount_->stateEnteredAt = block_->tick - 121;
  mount_->facing = hxgl::kPi;
  Run(3);
  EXPECT_FALSE(Done());
  EXPECT_NEAR(mount_->turnTarget, 0.0f, 1e-3f);
  mount_->facing = 0.0f;
  Run(3);
  EXPECT_TRUE(Done());
}

TEST_F(MountMovesTest, ApproachNodeAndReturnRules) {
  // Approach: an owner bound to an actor, or one near and reachable, ends it.
  Fresh();
  UnitRuntimeRecord& owner = OwnerAt(20500.0f, 24000.0f);
  Run(4);
  EXPECT_TRUE(Done());  // same area, within 5,000
  Fresh();
  owner.position.z = 40000.0f;
  Run(4);
  EXPECT_FALSE(Done());
  EXPECT_TRUE(Walking());
  Fresh();
  owner.flags |= kUnitRuntimeActorBound;
  Run(4);
  EXPECT_TRUE(Done());
  // To the node: a full node (count 24) is done; a low one walks to its point.
  Fresh();
  RouteNode(3).area = 24;
  Run(7);
  EXPECT_TRUE(Done());
  Fresh();
  RouteNode(3).area = 3;
  Run(7);
  EXPECT_FALSE(Done());
  EXPECT_TRUE(Walking());
  // Return: a mount with an army is done; one without whose cell test
  // holds is released.
  Fresh();
  Run(8);
  EXPECT_TRUE(Done());
  Fresh();
  mount_->ownerArmy = 250;
  GetMountMoveOps().cellTest = [](const MountRecord*) { return true; };
  Run(8);
  EXPECT_TRUE(Done());
  EXPECT_NE(mount_->flags & kMountRelease, 0u);
  // Owned by a local player's unit it heads for a gathering node instead.
  simServices_->playerUnit = [](int32_t player) { return player == 1 ? int32_t{30} : int32_t{kBattleNoUnit}; };
  for (const int32_t owner : {30, 31}) {
    Fresh();
    mount_->ownerArmy = 250;
    mount_->ownerUnit = owner;
    EXPECT_EQ(MountRidesWithLocalPlayer(mount_), owner == 30) << owner;
    Run(8);
    EXPECT_EQ(Done(), owner != 30) << owner;
    EXPECT_EQ((mount_->flags & kMountRelease) != 0, owner != 30) << owner;
  }
  EXPECT_FALSE(MountRidesWithLocalPlayer(nullptr));
  // To the base: only from a gate or wall node (or the tested state).
  Fresh();
  Run(5);
  EXPECT_TRUE(Done());
}

// The approach to a far owner is the one free-actor move that probes the
// ground ahead: a wall there turns the record instead of walking it on,
// where the other kinds' plain moves would walk.
TEST_F(MountMovesTest, ApproachTurnsBeforeAWallAheadWhereTheOtherKindsWalk) {
  GetMountMoveOps().nextPathPoint = nullptr;
  GetMountMoveOps().avoidCollision = nullptr;
  OwnerAt(20500.0f, 40000.0f);
  for (const bool walled : {false, true}) {
    Fresh();
    mount_->facing = 0.2f;
    Walled() = walled;
    Run(4);
    EXPECT_FALSE(Done()) << "walled " << walled;
    EXPECT_EQ(Walking(), !walled) << "walled " << walled;
    EXPECT_EQ(Turning(), walled) << "walled " << walled;
  }
  // The same wall ahead does not stop a plain move toward the node's point.
  Fresh();
  mount_->facing = 0.2f;
  Walled() = true;
  RouteNode(3).area = 3;
  Run(7);
  EXPECT_TRUE(Walking());
}

// To the base of a gate or wall node: the base's point when a base owns
// the node, else a free point near the node; with neither it stops short
// of done. To a free cell: only while the cell test holds; a free cell is
// faced, none sends the mount to its node's point.
TEST_F(MountMovesTest, ToTheBaseAndToAFreeCell) {
  static hxgl::S_VECTOR4 freePoint{};
  static bool hasFreePoint = false;
  MountStepOps ops = GetMountStepOps();
  ops.findFreePointFrom = [](const uint8_t*, const hxgl::S_VECTOR4&, int32_t area, hxgl::S_VECTOR4* out,
                             int32_t* outArea) {
    if (hasFreePoint) {
      *out = freePoint;
      *outArea = area;
    }
    return hasFreePoint;
  };
  BattleBaseRecord& base = data_->bases[2];
  base.position[0] = 20500.0f;
  base.position[1] = 0.0f;
  base.position[2] = 30000.0f;
  base.routeNode = kArea;
  struct Case {
    const char* what;
    int32_t nodeState;
    uint8_t owningBase;
    bool freePoint;
    bool walks;
    bool done;
  };
  const Case toBase[] = {
      {"ordinary node: done", 2, 2, true, false, true},
      {"gate node owned by a base: to the base", kRouteNodeGateState, 2, false, true, false},
      {"wall node, no base: to a free point", kRouteNodeWallState, kBattleBases, true, true, false},
      {"gate node, no base, no point: stops", kRouteNodeGateState, kBattleBases, false, false, false},
  };
  for (const Case& c : toBase) {
    Fresh();
    RouteNode(3).state = c.nodeState;
    RouteNode(3).base = c.owningBase;
    hasFreePoint = c.freePoint;
    freePoint = hxgl::S_VECTOR4{20500.0f, 0.0f, 24000.0f, 1.0f};
    Run(5, ops);
    EXPECT_EQ(Walking(), c.walks) << c.what;
    EXPECT_EQ(Done(), c.done) << c.what;
  }
  RouteNode(3).state = 2;

  Fresh();
  hasFreePoint = true;
  Run(6, ops);
  EXPECT_TRUE(Done()) << "no cell test: done";
  GetMountMoveOps().cellTest = [](const MountRecord*) { return true; };
  Fresh();
  freePoint = hxgl::S_VECTOR4{21500.0f, 0.0f, 20500.0f, 1.0f};
  Run(6, ops);
  EXPECT_FALSE(Done());
  EXPECT_TRUE(Turning()) << "a free cell is faced";
  EXPECT_NEAR(mount_->turnTarget, HorizontalAngleTo(freePoint, mount_->position), 1e-5f);
  Fresh();
  hasFreePoint = false;
  Run(6, ops);
  EXPECT_FALSE(Done());
  EXPECT_TRUE(Walking()) << "no free cell: to the node's point";
}

}  // namespace
